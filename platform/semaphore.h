// A counting semaphore for hand-overs between an audio thread and a worker: posting takes no
// lock and wakes a waiter with one system call at most, so the audio thread can post inside
// its processing call.
#pragma once

#include <cerrno>
#include <ctime>
#include <semaphore.h>
#include <stdexcept>

namespace platform {

class Semaphore {
  public:
    explicit Semaphore(unsigned initial = 0) {
        if (sem_init(&semaphore_, 0, initial) != 0) throw std::runtime_error("Semaphore creation error");
    }
    ~Semaphore() { sem_destroy(&semaphore_); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // false only when the count would overflow. [any thread]
    bool post() { return sem_post(&semaphore_) == 0; }
    // Waits until a post is available and takes it. [not audio]
    void wait() {
        while (sem_wait(&semaphore_) != 0 && errno == EINTR) {
        }
    }
    // Takes a post when one is available within the time-out (0: at once); true when taken.
    // [any thread]
    bool wait_for(int timeout_ms) {
        if (timeout_ms <= 0) return sem_trywait(&semaphore_) == 0;
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_sec += timeout_ms / 1000;
        until.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
        if (until.tv_nsec >= 1000000000L) {
            until.tv_sec += 1;
            until.tv_nsec -= 1000000000L;
        }
        int result = 0;
        while ((result = sem_clockwait(&semaphore_, CLOCK_MONOTONIC, &until)) != 0 && errno == EINTR) {
        }
        return result == 0;
    }

  private:
    sem_t semaphore_;
};

} // namespace platform
