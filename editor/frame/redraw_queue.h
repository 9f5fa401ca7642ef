// The editor's hand-over points between threads.
//
// RedrawQueue: views waiting to be invalidated by the next idle, each once however often it was
// queued (a set under a lock; only the user-interface thread adds and drains in practice).
// PendingIndices: parameter indices whose controls must be refreshed, recorded by any thread
// (the audio thread included) without a lock or an allocation and taken by the idle.
// PendingTasks: small editor jobs (lamps, labels, browser refresh...) raised the same way.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

namespace VSTGUI {
class CView;
}

namespace editor {

class RedrawQueue {
  public:
    // [any thread] Null is ignored.
    void add(VSTGUI::CView* view);
    // [UI] Takes every queued view out; the caller invalidates them outside the lock.
    std::vector<VSTGUI::CView*> take();
    // [any thread] Forgets every queued view (the views are about to be released).
    void clear();
    bool contains(const VSTGUI::CView* view) const;
    std::size_t size() const;

  private:
    mutable std::mutex mutex_;
    std::set<VSTGUI::CView*> views_;
};

// Parameter indices 0..count-1.
template <int Count> class PendingIndices {
  public:
    static constexpr int kCount = Count;
    // [any thread, audio included] Out-of-range indices are ignored.
    void mark(int index) {
        if (index < 0 || index >= Count) return;
        flags_[static_cast<std::size_t>(index)].store(true, std::memory_order_relaxed);
        any_.store(true, std::memory_order_release);
    }
    // [UI] Calls apply(index) for every marked index, in increasing order, clearing each first.
    template <class Apply> void drain(Apply&& apply) {
        if (!any_.exchange(false, std::memory_order_acquire)) return;
        for (int i = 0; i < Count; ++i)
            if (flags_[static_cast<std::size_t>(i)].exchange(false, std::memory_order_acq_rel)) apply(i);
    }
    bool marked(int index) const {
        return index >= 0 && index < Count &&
               flags_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
    }
    void clear() {
        any_.store(false);
        for (auto& f : flags_)
            f.store(false, std::memory_order_relaxed);
    }

  private:
    std::array<std::atomic<bool>, Count> flags_{};
    std::atomic<bool> any_{false};
};

// A set of task bits.
class PendingTasks {
  public:
    void raise(std::uint32_t bits) { bits_.fetch_or(bits, std::memory_order_acq_rel); } // [any thread]
    std::uint32_t take() { return bits_.exchange(0, std::memory_order_acq_rel); }       // [UI]
    bool raised(std::uint32_t bits) const { return (bits_.load() & bits) != 0; }

  private:
    std::atomic<std::uint32_t> bits_{0};
};

} // namespace editor
