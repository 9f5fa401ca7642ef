#include "irfile/wir.h"

#include "irfile/file_checks.h"

#include <algorithm>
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

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

SF_VIRTUAL_IO virtual_io() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = virtual_file_get_length;
    io.seek = virtual_file_seek;
    io.read = virtual_file_read;
    io.write = virtual_file_write;
    io.tell = virtual_file_tell;
    return io;
}

bool is_wir_candidate(const std::string& path, std::int64_t size) {
    return size >= 1 && check_filename_extension(path, ".wir");
}

} // namespace

sf_count_t virtual_file_get_length(void* user) {
    return as_file(user).length;
}

sf_count_t virtual_file_seek(sf_count_t offset, int whence, void* user) {
    virtual_file& file = as_file(user);
    sf_count_t position = file.position;
    switch (whence) {
    case SEEK_SET:
        position = offset;
        break;
    case SEEK_CUR:
        position += offset;
        break;
    case SEEK_END:
        position = file.length + offset;
        break;
    default:
        break;
    }
    file.position = std::clamp<sf_count_t>(position, 0, file.length);
    return file.position;
}

sf_count_t virtual_file_read(void* destination, sf_count_t count, void* user) {
    virtual_file& file = as_file(user);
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
    if (size < 35) return;
    std::memcpy(image, "RIFF", 4);
    std::memcpy(image + 8, "WAVE", 4);
    image[34] = 32;
}

void SoundStream::open_file(const std::string& path) {
    close();
    info_ = SF_INFO{};
    handle_ = sf_open(path.c_str(), SFM_READ, &info_);
}

void SoundStream::open_image(std::vector<unsigned char> image, sf_count_t reported_length) {
    close();
    image_ = std::move(image);
    const auto held = static_cast<sf_count_t>(image_.size());
    file_ = virtual_file{image_.data(), reported_length < 0 ? held : reported_length, 0, held};
    info_ = SF_INFO{};
    info_.format = 0;
    SF_VIRTUAL_IO io = virtual_io();
    handle_ = sf_open_virtual(&io, SFM_READ, &info_, &file_);
}

void SoundStream::close() {
    if (handle_ != nullptr) sf_close(handle_);
    handle_ = nullptr;
    image_.clear();
    image_.shrink_to_fit();
    file_ = virtual_file{};
}

int allocate_memory_load_wir_sndfile(const std::string& path, SoundStream& stream) {
    const std::int64_t size = get_file_size(path);
    if (!is_wir_candidate(path, size)) return -1;
    if (size > kMaxWirImageBytes) return -2;
    std::vector<unsigned char> image;
    try {
        image.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return -2;
    }
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return -3;
    if (std::fread(image.data(), 1, image.size(), file.get()) != image.size()) return -4;
    file.reset();
    modify_wir_data_header(image.data(), image.size());
    stream.open_image(std::move(image));
    return 0;
}

int populate_wir_sndfile_stats(const std::string& path, SF_INFO* info) {
    const std::int64_t size = get_file_size(path);
    if (!is_wir_candidate(path, size)) return -1;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return -3;
    std::vector<unsigned char> header(kWirHeaderBytes);
    if (std::fread(header.data(), 1, header.size(), file.get()) != header.size()) return -4;
    file.reset();
    modify_wir_data_header(header.data(), header.size());
    // Reported at the whole file's length so that the frame count comes out right; reads stop
    // at the 44 bytes held.
    SoundStream stream;
    stream.open_image(std::move(header), static_cast<sf_count_t>(size));
    *info = stream.info();
    return 0;
}

} // namespace irfile
