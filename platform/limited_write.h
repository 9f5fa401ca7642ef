// Positioned writes that stop at the process's file-size limit (RLIMIT_FSIZE, which batch
// renderers and render farms set) instead of crossing it. A write past the limit raises
// SIGXFSZ, whose default action ends the whole process - the host's; the plug-in may not
// change the host's signal dispositions, so its writes keep below the limit themselves, and one
// that would cross it fails as a full disk does.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace platform {

// Writes the bytes at `offset` of `fd` (retrying short writes and interruptions) without
// moving the descriptor's offset, up to the file-size limit at most. Returns the bytes
// written: all of them, or fewer with errno set when a write failed (ENOSPC for a full disk,
// EFBIG at the limit). [any thread, never the audio thread]
std::size_t write_within_size_limit(int fd, const void* data, std::size_t size, off_t offset);

} // namespace platform
