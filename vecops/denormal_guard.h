// Denormals treated as zero and flushed to zero (DAZ and FTZ in MXCSR) for the life of the
// guard, on the calling thread; the previous mode is restored after.
#pragma once

#include <xmmintrin.h>

namespace vecops {

class ScopedDenormalGuard {
  public:
    ScopedDenormalGuard() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero); }
    ~ScopedDenormalGuard() { _mm_setcsr(saved_); }
    ScopedDenormalGuard(const ScopedDenormalGuard&) = delete;
    ScopedDenormalGuard& operator=(const ScopedDenormalGuard&) = delete;

    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;

  private:
    unsigned saved_;
};

} // namespace vecops
