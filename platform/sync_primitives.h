// Windows-style synchronisation on POSIX: recursive critical sections, auto-reset events and
// joined threads, with RAII owners. The rest of the system is written against these names.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <thread>

// ---- Critical sections: one pointer-sized slot owned by the object that uses the lock.
// [any thread]
int InitializeCriticalSection(void** slot);
int EnterCriticalSection(void** slot);
int LeaveCriticalSection(void** slot);
// Frees the mutex and nulls the slot; a second delete does nothing.
void DeleteCriticalSection(void** slot);

// ---- Events: always auto-reset and private to the process. A set with nobody waiting is
// kept for the next wait; any number of sets release exactly one wait.
// [any thread]
void* CreateEvent(void* attributes, int manual_reset, int initial_state, const char* name);
bool SetEvent(void* event);
// A negative time-out waits until set and returns 0; otherwise returns 0 when the event was
// set within the time-out, kWaitTimeout when not.
constexpr int kWaitTimeout = 258;
int WaitForSingleObject(void* event, int timeout_ms);
void CloseHandle(void* event);

// ---- Thread priorities: the POSIX scheduling priority under the thread's current policy.
int GetThreadPriority(pthread_t thread);               // 0 when it cannot be read
int SetThreadPriority(pthread_t thread, int priority); // always 1

namespace platform {

// RAII owner of a critical section; BasicLockable, so std::lock_guard and
// std::unique_lock work with it.
class CriticalSection {
  public:
    CriticalSection() { InitializeCriticalSection(&slot_); }
    ~CriticalSection() { DeleteCriticalSection(&slot_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock() { EnterCriticalSection(&slot_); }
    void unlock() { LeaveCriticalSection(&slot_); }
    bool try_lock();
    void** slot() { return &slot_; }

  private:
    void* slot_ = nullptr;
};

using ScopedLock = std::lock_guard<CriticalSection>;

// RAII owner of an auto-reset event.
class Event {
  public:
    explicit Event(bool initially_set = false)
        : handle_(CreateEvent(nullptr, 0, initially_set ? 1 : 0, nullptr)) {}
    ~Event() { CloseHandle(handle_); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set() { SetEvent(handle_); }
    void wait() { WaitForSingleObject(handle_, -1); }
    // true when the event was set within the time-out (and is now consumed).
    bool wait_for(int timeout_ms) { return WaitForSingleObject(handle_, timeout_ms) == 0; }
    void* handle() const { return handle_; }

  private:
    void* handle_;
};

// A thread that its owner always joins: in the destructor at the latest.
class Thread {
  public:
    Thread() = default;
    ~Thread() { join(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // false when the thread could not be started (or one is already running).
    bool start(std::function<void()> body);
    void join();
    bool joinable() const { return thread_.joinable(); }
    pthread_t native_handle() { return thread_.native_handle(); }

  private:
    std::thread thread_;
};

} // namespace platform
