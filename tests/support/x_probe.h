// What another X client sees of the editor's windows: the menu windows it shows on the screen,
// and whether it holds the pointer or the keyboard. Asked on the test's own connection, between
// two calls of the editor (which makes and destroys its windows before it returns).
#pragma once

#include "gui/geometry.h"

#include <X11/Xlib.h>

#include <vector>

namespace qvtest {

// The override-redirect windows mapped on the screen (menus), in screen coordinates.
inline std::vector<VSTGUI::CRect> shown_menu_windows(Display* d) {
    std::vector<VSTGUI::CRect> shown;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return shown;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, children[i], &a) && a.override_redirect && a.map_state == IsViewable)
            shown.emplace_back(a.x, a.y, a.x + a.width, a.y + a.height);
    }
    if (children) XFree(children);
    return shown;
}

// True when no other client holds the pointer: this one can grab it (and lets it go again).
inline bool pointer_is_free(Display* d) {
    const bool free = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync,
                                   GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    if (free) XUngrabPointer(d, CurrentTime);
    XSync(d, False);
    return free;
}

inline bool keyboard_is_free(Display* d) {
    const bool free = XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync,
                                    CurrentTime) == GrabSuccess;
    if (free) XUngrabKeyboard(d, CurrentTime);
    XSync(d, False);
    return free;
}

} // namespace qvtest
