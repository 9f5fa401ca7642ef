// The IR computation thread: sleeps on its event; each signal runs one pass that prepares IR1
// again while IR1 change requests keep arriving, drops IR2 requests, asks the editor for a
// screen update and then lets the audio path unmute the wet signal.
#pragma once

#include "platform/progress_wait.h"
#include "platform/sync_primitives.h"
#include "vecops/stop_request.h"

#include <atomic>
#include <functional>
#include <string>

class VST_Plugin;

class WorkerThread_01 {
  public:
    explicit WorkerThread_01(VST_Plugin* owner);
    // Joins the thread when it still runs (after asking it to end). [owner]
    ~WorkerThread_01();
    WorkerThread_01(const WorkerThread_01&) = delete;
    WorkerThread_01& operator=(const WorkerThread_01&) = delete;

    // Starts the thread at ThreadStaticEntryPoint; false when it could not be started. [owner]
    bool start();
    // Wakes the thread for one pass (signals that arrive during a pass cause one more). [any thread]
    bool trigger_event();
    // Asks the thread to end its pass early and return: the preparation under way stops at
    // its next step (see stop_request). [any thread]
    bool trigger_kill();
    // Waits until the thread has returned. [owner]
    void join();
    bool get_running() const { return running.load(); }
    // What the preparation asks between its steps: requested once trigger_kill was called.
    // Each question counts as the preparation's progress for an offline render waiting for it.
    // Valid while this object lives. [IR thread]
    vecops::StopRequest stop_request() const { return vecops::StopRequest(running, progress); }
    // The same, running `asked` (a test seam, which must outlive the request) at each question.
    vecops::StopRequest stop_request(const std::function<void()>& asked) const {
        return vecops::StopRequest(running, asked, progress);
    }
    bool is_finished() const { return finished.load(); }
    // The thread's scheduling priority as created, or -1 when it cannot be read. [owner]
    int priority();

    static unsigned ThreadStaticEntryPoint(void* self);
    void ThreadEntryPoint();

    std::string name;

  private:
    void pass();

    std::atomic<bool> running{true};
    std::atomic<bool> finished{false};
    platform::Event event;
    VST_Plugin* owner;
    // The owner's count of the preparation's progress.
    platform::ProgressCount* progress;
    platform::Thread thread;
};
