// What the frame needs of a window system: a child window that shows the frame's image,
// delivers its events, and shows open popup menus. The X11 back end implements it. The host's
// window, and with it this one, may be hidden or destroyed at any time: the window then shows
// nothing more and closes its menus, and no request about it can end or stall the process.
#pragma once

#include "gui/geometry.h"

#include <memory>
#include <optional>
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
    // The open popup menus changed (opened, closed, hovered): show them as they are now. Menus
    // that cannot be shown (the window is hidden or gone) are closed through the frame.
    virtual void popupsChanged() = 0;
    // The screen in frame coordinates, where popup menus must fit; empty when not known.
    virtual CRect screenArea() = 0;
    // Whether a Control key is down on the keyboard now, as the server knows it; nothing when
    // it cannot tell.
    virtual std::optional<bool> isControlKeyDown() = 0;
};

// A child window of `parent` (an X11 Window id) for the frame; null when no display can be
// opened or the parent is not a window.
std::unique_ptr<PlatformWindow> createPlatformWindow(CFrame& frame, void* parent);

} // namespace VSTGUI
