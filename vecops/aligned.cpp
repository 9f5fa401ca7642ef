#include "vecops/aligned.h"

#include <sys/mman.h>
#include <unistd.h>

namespace vecops {

void* map_zeroed_bytes(std::size_t bytes, std::size_t& mapped) noexcept {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t rounded = (bytes + page - 1) / page * page;
    if (rounded < bytes) return nullptr;
    // Not populated: the pages nobody writes stay zero without being resident.
    void* p = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    mapped = rounded;
    return p;
}

void unmap_bytes(void* p, std::size_t mapped) noexcept {
    munmap(p, mapped);
}

} // namespace vecops
