// What the frame needs of a window system: a child window that shows the frame's image,
// delivers its events, and shows open popup menus. The X11 back end implements it.
#pragma once

#include "gui/geometry.h"

#include <memory>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class CFrame;

// [UI]
class PlatformWindow {
  public:
    virtual ~PlatformWindow() = default;
    // The child window's id (an X11 Window).
    virtual void* handle() const = 0;
    // Copies the given rectangles of the frame's image to the window.
    virtual void present(cairo_surface_t* image, const std::vector<CRect>& rects) = 0;
    // Delivers pending window events to the frame, without waiting.
    virtual void pumpEvents() = 0;
    virtual void resize(long width, long height) = 0;
    // The open popup menus changed (opened, closed, hovered): show them as they are now.
    virtual void popupsChanged() = 0;
};

// A child window of `parent` (an X11 Window id) for the frame; null when no display can be
// opened or the parent is not a window.
std::unique_ptr<PlatformWindow> createPlatformWindow(CFrame& frame, void* parent);

} // namespace VSTGUI
