// libsndfile's virtual I/O over a file descriptor its caller owns. libsndfile never sees the
// descriptor, so it never closes it: sf_open_fd in libsndfile 1.2.0 closes a descriptor it
// failed to open even when told not to, and the owner's own close then closes whatever that
// number has become meanwhile on another thread of the host (a file, a socket).
#pragma once

#include <sndfile.h>

#include <optional>

namespace irfile {

struct descriptor_file {
    int fd = -1;
    sf_count_t length = 0;   // the file's length: its size when opened, grown by writes
    sf_count_t position = 0; // never below 0
};

// The position a virtual I/O seek asks for (SEEK_SET, SEEK_CUR or SEEK_END; another `whence`
// stays put), before the caller's own limits; nothing when the sum overflows (a header may
// hand any 64-bit offset), which the seek refuses as lseek does: -1, the position unchanged.
std::optional<sf_count_t> seek_target(sf_count_t position, sf_count_t length, sf_count_t offset, int whence);

// The virtual I/O's seek: the new position, or -1 with the position unchanged for a target
// before the file's start or past what an offset can hold (as lseek; beyond the end is
// allowed, where reads find nothing). [the stream's thread]
sf_count_t seek_descriptor_file(descriptor_file& file, sf_count_t offset, int whence);

// Opens `fd` (read or write, as `mode`) through the virtual I/O; `file` must outlive the
// stream. Null when libsndfile refuses (sf_error(nullptr) says why); the descriptor is left
// open either way. [any thread, never the audio thread]
SNDFILE* open_descriptor(descriptor_file& file, int fd, int mode, SF_INFO& info);

} // namespace irfile
