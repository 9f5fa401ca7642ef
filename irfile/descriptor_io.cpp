/*
 * Backs libsndfile's virtual I/O with a descriptor_file. Each callback gets the struct back
 * through libsndfile's user pointer and reads or updates its position and length. open_descriptor
 * fills the struct from fstat and hands libsndfile the callback table, so every later read, write,
 * seek and tell goes through that one struct. Reads and writes pass the struct's position
 * explicitly.
 */
#include "irfile/descriptor_io.h"

#include "platform/limited_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace irfile {

namespace {

descriptor_file& as_file(void* user) {
    return *static_cast<descriptor_file*>(user);
}

sf_count_t length_of(void* user) {
    return as_file(user).length;
}

sf_count_t seek(sf_count_t offset, int whence, void* user) {
    return seek_descriptor_file(as_file(user), offset, whence);
}

sf_count_t read(void* destination, sf_count_t count, void* user) {
    descriptor_file& file = as_file(user);
    auto* bytes = static_cast<char*>(destination);
    sf_count_t done = 0;
    // pread may return fewer bytes than asked. The loop retries on EINTR and stops at end of file
    // (0) or on another error, returning the short count.
    while (done < count) {
        const ssize_t n = ::pread(file.fd, bytes + done, static_cast<std::size_t>(count - done),
                                  static_cast<off_t>(file.position + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    // The position advances only by what was read, so a read past the end leaves it where it was.
    file.position += done;
    return done;
}

sf_count_t write(const void* source, sf_count_t count, void* user) {
    descriptor_file& file = as_file(user);
    if (count <= 0) return 0;
    // Below the file-size limit: an exported IR too large for it fails as on a full disk.
    const auto done = static_cast<sf_count_t>(platform::write_within_size_limit(
        file.fd, source, static_cast<std::size_t>(count), static_cast<off_t>(file.position)));
    file.position += done;
    // The length grows only when a write ends past the old end: length 100 and 20 bytes written at
    // 90 give 110.
    file.length = std::max(file.length, file.position);
    return done;
}

sf_count_t tell(void* user) {
    return as_file(user).position;
}

} // namespace

std::optional<sf_count_t> seek_target(sf_count_t position, sf_count_t length, sf_count_t offset, int whence) {
    sf_count_t base = 0;
    switch (whence) {
    case SEEK_SET:
        return offset;
    case SEEK_CUR:
        base = position;
        break;
    case SEEK_END:
        base = length;
        break;
    default:
        // An unknown whence keeps the current position.
        return position;
    }
    sf_count_t target = 0;
    // A sum that would wrap is reported as no target instead of a wrapped position.
    if (__builtin_add_overflow(base, offset, &target)) return std::nullopt;
    return target;
}

sf_count_t seek_descriptor_file(descriptor_file& file, sf_count_t offset, int whence) {
    const std::optional<sf_count_t> target = seek_target(file.position, file.length, offset, whence);
    // A negative target, e.g. SEEK_CUR of -50 from position 20, is refused with -1.
    if (!target || *target < 0) return -1;
    file.position = *target;
    return file.position;
}

SNDFILE* open_descriptor(descriptor_file& file, int fd, int mode, SF_INFO& info) {
    struct stat status {};
    // A failed fstat leaves the length 0; the position always starts at 0.
    file = descriptor_file{fd, ::fstat(fd, &status) == 0 ? static_cast<sf_count_t>(status.st_size) : 0, 0};
    SF_VIRTUAL_IO io{};
    io.get_filelen = length_of;
    io.seek = seek;
    io.read = read;
    io.write = write;
    io.tell = tell;
    return sf_open_virtual(&io, mode, &info, &file);
}

} // namespace irfile
