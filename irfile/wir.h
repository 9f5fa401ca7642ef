// WIR files: a WAV-like image with its own magic numbers. The image is read whole, its header
// patched into a 32-bit float RIFF/WAVE header, and libsndfile reads it from memory.
#pragma once

#include "irfile/descriptor_io.h"
#include "platform/paths.h"

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace irfile {

// WIR samples are stored 100 times too loud.
constexpr float kWirSampleScale = 0.01f;
// No WIR image above this is read: the longest IR that loads (10,584,000 frames of four 32-bit
// channels) with room for its header and other chunks.
constexpr std::int64_t kMaxWirImageBytes = std::int64_t{10'584'000} * 4 * 4 + (1 << 20);

// The memory behind libsndfile's virtual I/O.
struct virtual_file {
    const unsigned char* data = nullptr;
    sf_count_t length = 0;   // bytes reported as the file's length
    sf_count_t position = 0; // kept within 0..length
    sf_count_t held = 0;     // bytes actually at data; reads never go past them
};

// libsndfile's virtual I/O callbacks over a virtual_file given as user data. A seek keeps
// within the image; one whose target overflows fails (-1) and leaves the position.
sf_count_t virtual_file_get_length(void* user);
sf_count_t virtual_file_seek(sf_count_t offset, int whence, void* user);
sf_count_t virtual_file_read(void* destination, sf_count_t count, void* user);
sf_count_t virtual_file_write(const void* source, sf_count_t count, void* user);
sf_count_t virtual_file_tell(void* user);

// Patches a WIR header into a RIFF/WAVE header of 32-bit samples (images of 35 bytes or more).
void modify_wir_data_header(unsigned char* image, std::size_t size);

// An open libsndfile stream with whatever it reads from: a file, or an image in memory (kept
// for as long as the stream). Closes the stream before it frees the image.
class SoundStream {
  public:
    SoundStream() = default;
    ~SoundStream() { close(); }
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // Opens an already opened regular file through libsndfile (which reads through its
    // descriptor and never closes it; the stream owns the file from now on). The handle stays null when
    // libsndfile refuses; sf_error(nullptr) then says why.
    void open_file(platform::ReadableFile file);
    // Takes the image and opens it through the virtual I/O; `reported_length` is the length
    // the stream sees (the image's size unless given).
    void open_image(std::vector<unsigned char> image, sf_count_t reported_length = -1);
    void close();

    SNDFILE* handle() const { return handle_; }
    SF_INFO& info() { return info_; }
    const SF_INFO& info() const { return info_; }
    bool is_open() const { return handle_ != nullptr; }

  private:
    platform::ReadableFile file_handle_;
    std::vector<unsigned char> image_;
    virtual_file file_;
    descriptor_file descriptor_;
    SF_INFO info_{};
    SNDFILE* handle_ = nullptr;
};

// Reads a WIR file whole into `stream`: 0 when the image was read and handed to libsndfile
// (which may still refuse it: the stream is then not open); -1 an empty file or a name not
// ending in ".wir"; -2 the image could not be allocated; -3 the file could not be opened or is
// no regular file (a FIFO is refused, never waited on); -4 fewer bytes were read than the
// file's size; -5 the file is larger than any WIR that can load (kMaxWirImageBytes).
// [any thread]
int allocate_memory_load_wir_sndfile(const std::string& path, SoundStream& stream);

// The stream description of a WIR file from its first 44 bytes, for the file browser: rate,
// frames, channels, format. Returns 0, or -1, -3, -4 as above (info then left as it was); the
// file may have any size.
// [any thread]
int populate_wir_sndfile_stats(const std::string& path, SF_INFO* info);

} // namespace irfile
