// libsndfile's virtual I/O over a file descriptor its caller owns. libsndfile never sees the
// descriptor, so it never closes it: sf_open_fd in libsndfile 1.2.0 closes a descriptor it
// failed to open even when told not to, and the owner's own close then closes whatever that
// number has become meanwhile on another thread of the host (a file, a socket).
#pragma once

#include <sndfile.h>

namespace irfile {

struct descriptor_file {
    int fd = -1;
    sf_count_t length = 0;   // the file's length: its size when opened, grown by writes
    sf_count_t position = 0; // never below 0
};

// Opens `fd` (read or write, as `mode`) through the virtual I/O; `file` must outlive the
// stream. Null when libsndfile refuses (sf_error(nullptr) says why); the descriptor is left
// open either way. [any thread, never the audio thread]
SNDFILE* open_descriptor(descriptor_file& file, int fd, int mode, SF_INFO& info);

} // namespace irfile
