/*
 * Keeps the redraw set under one mutex, so add, clear and the queries are safe to call from any
 * thread. take copies every queued view out and empties the set in one locked step, so each view
 * is handed over only once.
 */
#include "editor/frame/redraw_queue.h"

namespace editor {

void RedrawQueue::add(VSTGUI::CView* view) {
    if (view == nullptr) return;
    std::lock_guard lock(mutex_);
    views_.insert(view);
}

std::vector<VSTGUI::CView*> RedrawQueue::take() {
    std::lock_guard lock(mutex_);
    std::vector<VSTGUI::CView*> out(views_.begin(), views_.end());
    views_.clear();
    return out;
}

void RedrawQueue::clear() {
    std::lock_guard lock(mutex_);
    views_.clear();
}

bool RedrawQueue::contains(const VSTGUI::CView* view) const {
    std::lock_guard lock(mutex_);
    return views_.count(const_cast<VSTGUI::CView*>(view)) != 0;
}

std::size_t RedrawQueue::size() const {
    std::lock_guard lock(mutex_);
    return views_.size();
}

} // namespace editor
