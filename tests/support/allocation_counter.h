// Counts the calls of operator new made on one thread while armed: the audio path must not
// allocate. The test program that uses it gets a counting global operator new (every form,
// with the matching deletes) that otherwise behaves as the standard one.
#pragma once

#include <cstddef>

namespace qvtest {

// Arms counting on the calling thread for the life of the object; other threads never count.
class ScopedAllocationCount {
  public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();
    ScopedAllocationCount(const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator=(const ScopedAllocationCount&) = delete;
    // Allocations on this thread since construction.
    std::size_t count() const;

  private:
    std::size_t start_;
};

} // namespace qvtest
