/*
 * Loads WIR files by reading the whole image into memory, patching its header into RIFF/WAVE with
 * 32-bit samples, and handing it to libsndfile through virtual I/O callbacks over a virtual_file.
 * SoundStream owns whatever its libsndfile handle reads from (a ReadableFile with its descriptor
 * wrapper, or the image with its virtual_file) and closes the handle before releasing either.
 * populate_wir_sndfile_stats follows the same path with only the first 44 bytes, reporting the
 * whole file's length so that libsndfile derives the frame count. open_failure maps a ReadableFile
 * status onto the readers' error codes.
 */
#include "irfile/wir.h"

#include "irfile/descriptor_io.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace irfile {

namespace {

constexpr std::size_t kWirHeaderBytes = 44;

virtual_file& as_file(void* user) {
    return *static_cast<virtual_file*>(user);
}

SF_VIRTUAL_IO virtual_io() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = virtual_file_get_length;
    io.seek = virtual_file_seek;
    io.read = virtual_file_read;
    // The write callback always reports 0 bytes; streams here are opened for reading only.
    io.write = virtual_file_write;
    io.tell = virtual_file_tell;
    return io;
}

// The failure codes of the two readers for an opened (or refused) file.
int open_failure(const platform::ReadableFile& file) {
    using Status = platform::ReadableFile::Status;
    switch (file.status()) {
    case Status::Opened:
        // An opened but empty file gives -1, the same code as a wrong extension.
        return file.size() >= 1 ? 0 : -1;
    case Status::TooLarge:
        return -5;
    case Status::Missing:
    case Status::NotRegular:
    case Status::Unreadable:
        break;
    }
    return -3;
}

} // namespace

sf_count_t virtual_file_get_length(void* user) {
    return as_file(user).length;
}

sf_count_t virtual_file_seek(sf_count_t offset, int whence, void* user) {
    virtual_file& file = as_file(user);
    const std::optional<sf_count_t> target = seek_target(file.position, file.length, offset, whence);
    if (!target) return -1;
    // A target past the end lands at length and one before the start at 0, so the position stays
    // within 0..length.
    file.position = std::clamp<sf_count_t>(*target, 0, file.length);
    return file.position;
}

sf_count_t virtual_file_read(void* destination, sf_count_t count, void* user) {
    virtual_file& file = as_file(user);
    // Reads stop at `held` even when `length` reports more. Example: with a 44-byte header
    // reported at the file's full size, any read from byte 44 on returns 0 bytes.
    const sf_count_t available = std::min(file.length, file.held) - file.position;
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, available));
    if (n > 0) std::memcpy(destination, file.data + file.position, static_cast<std::size_t>(n));
    file.position += n;
    return n;
}

sf_count_t virtual_file_write(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t virtual_file_tell(void* user) {
    return as_file(user).position;
}

void modify_wir_data_header(unsigned char* image, std::size_t size) {
    // Byte 34 must exist. Only the magic at bytes 0..3 and 8..11 and the bits-per-sample byte at
    // 34 of the canonical 44-byte WAV header change; the size fields are kept.
    if (size < 35) return;
    std::memcpy(image, "RIFF", 4);
    std::memcpy(image + 8, "WAVE", 4);
    image[34] = 32;
}

void SoundStream::open_file(platform::ReadableFile file) {
    close();
    // Reset so that libsndfile sees format 0 and detects the format itself.
    info_ = SF_INFO{};
    file_handle_ = std::move(file);
    if (!file_handle_.is_open()) return;
    // The descriptor stays ours (closed after sf_close), whether or not libsndfile takes it.
    handle_ = open_descriptor(descriptor_, file_handle_.descriptor(), SFM_READ, info_);
}

void SoundStream::open_image(std::vector<unsigned char> image, sf_count_t reported_length) {
    close();
    image_ = std::move(image);
    const auto held = static_cast<sf_count_t>(image_.size());
    // file_ points into image_ after the move, so image_ must not change while the handle is open.
    file_ = virtual_file{image_.data(), reported_length < 0 ? held : reported_length, 0, held};
    info_ = SF_INFO{};
    info_.format = 0;
    SF_VIRTUAL_IO io = virtual_io();
    handle_ = sf_open_virtual(&io, SFM_READ, &info_, &file_);
}

void SoundStream::close() {
    // Closed first, because the handle may still read through file_ or through the descriptor.
    if (handle_ != nullptr) sf_close(handle_);
    handle_ = nullptr;
    file_handle_ = platform::ReadableFile();
    image_.clear();
    // Returns the memory of an image of up to kMaxWirImageBytes instead of keeping its capacity.
    image_.shrink_to_fit();
    file_ = virtual_file{};
    descriptor_ = descriptor_file{};
}

int allocate_memory_load_wir_sndfile(const std::string& path, SoundStream& stream) {
    if (!check_filename_extension(path, ".wir")) return -1;
    platform::ReadableFile file(path, kMaxWirImageBytes);
    if (const int failure = open_failure(file); failure != 0) return failure;
    std::vector<unsigned char> image;
    try {
        image.resize(static_cast<std::size_t>(file.size()));
    } catch (const std::bad_alloc&) {
        // A failed allocation becomes -2 instead of escaping.
        return -2;
    }
    const auto wanted = static_cast<std::int64_t>(image.size());
    // Fewer bytes than the size seen at open gives -4.
    if (file.read(image.data(), wanted) != wanted) return -4;
    modify_wir_data_header(image.data(), image.size());
    // Returns 0 even when libsndfile refuses the image; callers check stream.is_open().
    stream.open_image(std::move(image));
    return 0;
}

int populate_wir_sndfile_stats(const std::string& path, SF_INFO* info) {
    if (!check_filename_extension(path, ".wir")) return -1;
    // Any size: only the header is read.
    platform::ReadableFile file(path, INT64_MAX);
    if (const int failure = open_failure(file); failure != 0) return failure;
    std::vector<unsigned char> header(kWirHeaderBytes);
    const auto wanted = static_cast<std::int64_t>(header.size());
    // A file shorter than 44 bytes fails here with -4.
    if (file.read(header.data(), wanted) != wanted) return -4;
    modify_wir_data_header(header.data(), header.size());
    // Reported at the whole file's length so that the frame count comes out right; reads stop
    // at the 44 bytes held.
    SoundStream stream;
    stream.open_image(std::move(header), static_cast<sf_count_t>(file.size()));
    *info = stream.info();
    return 0;
}

} // namespace irfile
