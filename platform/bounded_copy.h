// The one bounded string copy: fixed text fields (program names, path fields, host strings,
// queued notices) never receive more than they hold.
#pragma once

#include <cstddef>
#include <cstring>

namespace platform {

// Copies `src` into a field of `size` bytes: at most size - 1 characters, always terminated.
// A null `src` copies "". The two may overlap. Nothing is written when size is 0. [any thread]
inline void copy_bounded(char* dest, std::size_t size, const char* src) {
    if (dest == nullptr || size == 0) return;
    if (src == nullptr) src = "";
    const std::size_t n = strnlen(src, size - 1);
    std::memmove(dest, src, n);
    dest[n] = '\0';
}

} // namespace platform
