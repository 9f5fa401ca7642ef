#include "platform/limited_write.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {
namespace {

// The bytes a write at `offset` may have before it would cross the file-size limit; all of
// `size` without one. The limit is read for each write: the host may change it at any time.
std::size_t room_below_limit(off_t offset, std::size_t size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return size;
    const auto start = static_cast<rlim_t>(std::max<off_t>(offset, 0));
    if (start >= limit.rlim_cur) return 0;
    return static_cast<std::size_t>(std::min<rlim_t>(size, limit.rlim_cur - start));
}

} // namespace

std::size_t write_within_size_limit(int fd, const void* data, std::size_t size, off_t offset) {
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const off_t at = offset + static_cast<off_t>(done);
        const std::size_t room = room_below_limit(at, size - done);
        if (room == 0) {
            errno = EFBIG;
            break;
        }
        const ssize_t n = ::pwrite(fd, bytes + done, room, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        if (n == 0) {
            errno = ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace platform
