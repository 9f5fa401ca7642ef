// The X11 back end: a child window in the host's parent window that shows the frame's image,
// popup menus as override-redirect windows, and files dropped through XDND. Events are read
// without waiting, inside the editor's idle on the host's thread.
#include "gui/platform_window.h"

#include "gui/frame.h"
#include "gui/popup_menu.h"
#include "gui/x11_drop_target.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace VSTGUI {

namespace {

// The host's window is another client's: asked through XCB, whose error comes back here
// instead of to the process-wide Xlib handler (whose default ends the host).
bool window_exists(Display* display, Window window) {
    xcb_connection_t* connection = XGetXCBConnection(display);
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, static_cast<xcb_window_t>(window)), &error);
    std::free(reply);
    std::free(error);
    return reply != nullptr;
}

long buttons_from_state(unsigned state) {
    long b = 0;
    if (state & Button1Mask) b |= kLButton;
    if (state & Button2Mask) b |= kMButton;
    if (state & Button3Mask) b |= kRButton;
    if (state & ShiftMask) b |= kShift;
    if (state & ControlMask) b |= kControl;
    if (state & Mod1Mask) b |= kAlt;
    return b;
}

long modifiers_from_state(unsigned state) {
    return buttons_from_state(state) & (kShift | kControl | kAlt);
}

class X11Window : public PlatformWindow {
  public:
    X11Window(CFrame& frame, Display* display, Window parent) : frame_(frame), display_(display) {
        const int screen = DefaultScreen(display_);
        window_ = XCreateSimpleWindow(display_, parent, 0, 0, static_cast<unsigned>(frame.size.width()),
                                      static_cast<unsigned>(frame.size.height()), 0, 0, 0);
        XSelectInput(display_, window_,
                     ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                         KeyReleaseMask | StructureNotifyMask);
        dropTarget_ = std::make_unique<X11DropTarget>(display_, window_, frame_);
        XMapWindow(display_, window_);
        surface_ = cairo_xlib_surface_create(display_, window_, DefaultVisual(display_, screen),
                                             static_cast<int>(frame.size.width()),
                                             static_cast<int>(frame.size.height()));
        XFlush(display_);
    }

    ~X11Window() override {
        close_popups();
        cairo_surface_destroy(surface_);
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }

    void* handle() const override { return reinterpret_cast<void*>(window_); }

    void present(cairo_surface_t* image, const std::vector<CRect>& rects) override {
        cairo_t* cr = cairo_create(surface_);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        for (const CRect& r : rects)
            cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface_);
        XFlush(display_);
    }

    void resize(long width, long height) override {
        XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
        cairo_xlib_surface_set_size(surface_, static_cast<int>(width), static_cast<int>(height));
        XFlush(display_);
    }

    void pumpEvents() override {
        std::vector<CRect> exposed;
        while (XPending(display_) > 0) {
            XEvent e;
            XNextEvent(display_, &e);
            if (e.type == Expose && e.xexpose.window == window_) {
                exposed.emplace_back(e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                                     e.xexpose.y + e.xexpose.height);
            } else if (e.type == Expose) {
                draw_popups();
            } else {
                dispatch(e);
            }
        }
        if (!exposed.empty()) present(frame_.getImage()->surface(), exposed);
    }

    void popupsChanged() override {
        PopupMenu* popup = frame_.getPopup();
        const size_t wanted = popup ? popup->levels().size() : 0;
        while (popups_.size() > wanted) {
            XDestroyWindow(display_, popups_.back());
            popups_.pop_back();
        }
        if (wanted == 0) {
            release_grabs();
            XFlush(display_);
            return;
        }
        int rootX = 0, rootY = 0;
        Window child;
        XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &rootX, &rootY, &child);
        for (size_t i = 0; i < wanted; ++i) {
            const CRect& r = popup->levels()[i].rect;
            if (i >= popups_.size() || levelRects_.size() <= i || !(levelRects_[i] == r)) {
                if (i < popups_.size()) {
                    XDestroyWindow(display_, popups_[i]);
                } else {
                    popups_.push_back(0);
                }
                XSetWindowAttributes a{};
                a.override_redirect = True;
                // Keys too: with the pointer over a submenu its window gets them (Escape closes).
                a.event_mask =
                    ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
                popups_[i] =
                    XCreateWindow(display_, DefaultRootWindow(display_), rootX + static_cast<int>(r.left),
                                  rootY + static_cast<int>(r.top), static_cast<unsigned>(r.width()),
                                  static_cast<unsigned>(r.height()), 0, CopyFromParent, InputOutput,
                                  CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
                XMapRaised(display_, popups_[i]);
            }
        }
        levelRects_.clear();
        for (const auto& level : popup->levels())
            levelRects_.push_back(level.rect);
        if (!grabbed_) {
            // Clicks outside the menus must reach us to close them.
            grabbed_ =
                XGrabPointer(display_, window_, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                             GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
        }
        if (!keyboardGrabbed_) {
            // A host keeps the keyboard focus on a window of its own (GTK on a hidden focus
            // window), so key presses never reach ours or the menus'. While a menu is open, as
            // every toolkit's menus do, the keys come to us (Escape closes it); closing the menu,
            // or the window going away, gives them back. When another client holds the keyboard
            // the menu still answers the mouse and the keys a host hands over (effEditKeyDown).
            keyboardGrabbed_ = XGrabKeyboard(display_, window_, False, GrabModeAsync, GrabModeAsync,
                                             CurrentTime) == GrabSuccess;
        }
        draw_popups();
    }

  private:
    void draw_popups() {
        PopupMenu* popup = frame_.getPopup();
        if (!popup) return;
        const int screen = DefaultScreen(display_);
        for (size_t i = 0; i < popups_.size() && i < popup->levels().size(); ++i) {
            const CRect& r = popup->levels()[i].rect;
            COffscreenContext image(&frame_, r.width(), r.height(), kWhiteCColor);
            popup->draw(&image, i, CPoint(0, 0));
            cairo_surface_t* s =
                cairo_xlib_surface_create(display_, popups_[i], DefaultVisual(display_, screen),
                                          static_cast<int>(r.width()), static_cast<int>(r.height()));
            cairo_t* cr = cairo_create(s);
            cairo_set_source_surface(cr, image.surface(), 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_destroy(s);
        }
        XFlush(display_);
    }

    void close_popups() {
        for (Window w : popups_)
            XDestroyWindow(display_, w);
        popups_.clear();
        levelRects_.clear();
        release_grabs();
    }

    void release_grabs() {
        if (grabbed_) XUngrabPointer(display_, CurrentTime);
        if (keyboardGrabbed_) XUngrabKeyboard(display_, CurrentTime);
        grabbed_ = keyboardGrabbed_ = false;
    }

    // The event's point in frame coordinates.
    CPoint frame_point(Window w, int x, int y) const {
        for (size_t i = 0; i < popups_.size() && i < levelRects_.size(); ++i)
            if (popups_[i] == w) return CPoint(levelRects_[i].left + x, levelRects_[i].top + y);
        return CPoint(x, y);
    }

    void dispatch(XEvent& e) {
        switch (e.type) {
        case ButtonPress: {
            const unsigned b = e.xbutton.button;
            CPoint where = frame_point(e.xbutton.window, e.xbutton.x, e.xbutton.y);
            const long mods = modifiers_from_state(e.xbutton.state);
            if (b >= 4 && b <= 7) {
                if (b <= 5) frame_.onWheel(where, b == 4 ? 1.f : -1.f, mods);
                return;
            }
            long buttons = mods | (b == 1 ? kLButton : b == 3 ? kRButton : kMButton);
            if (b == lastButton_ && e.xbutton.time - lastTime_ < 400 &&
                std::abs(where.h - lastPoint_.h) < 4 && std::abs(where.v - lastPoint_.v) < 4)
                buttons |= kDoubleClick;
            lastButton_ = b;
            lastTime_ = e.xbutton.time;
            lastPoint_ = where;
            frame_.onMouseDown(where, buttons);
            return;
        }
        case ButtonRelease: {
            if (e.xbutton.button >= 4 && e.xbutton.button <= 7) return;
            CPoint where = frame_point(e.xbutton.window, e.xbutton.x, e.xbutton.y);
            const unsigned b = e.xbutton.button;
            frame_.onMouseUp(where, modifiers_from_state(e.xbutton.state) | (b == 1   ? kLButton
                                                                             : b == 3 ? kRButton
                                                                                      : kMButton));
            return;
        }
        case MotionNotify: {
            CPoint where = frame_point(e.xmotion.window, e.xmotion.x, e.xmotion.y);
            frame_.onMouseMoved(where, buttons_from_state(e.xmotion.state));
            return;
        }
        case KeyPress:
        case KeyRelease: {
            char text[8] = {};
            KeySym sym = 0;
            XLookupString(&e.xkey, text, sizeof text - 1, &sym, nullptr);
            VstKeyCode key;
            key.modifier = static_cast<unsigned char>(((e.xkey.state & ShiftMask) ? MODIFIER_SHIFT : 0) |
                                                      ((e.xkey.state & ControlMask) ? MODIFIER_CONTROL : 0) |
                                                      ((e.xkey.state & Mod1Mask) ? MODIFIER_ALTERNATE : 0));
            switch (sym) {
            case XK_BackSpace:
                key.virt = VKEY_BACK;
                break;
            case XK_Tab:
                key.virt = VKEY_TAB;
                break;
            case XK_Return:
                key.virt = VKEY_RETURN;
                break;
            case XK_KP_Enter:
                key.virt = VKEY_ENTER;
                break;
            case XK_Escape:
                key.virt = VKEY_ESCAPE;
                break;
            case XK_Delete:
                key.virt = VKEY_DELETE;
                break;
            case XK_Left:
                key.virt = VKEY_LEFT;
                break;
            case XK_Right:
                key.virt = VKEY_RIGHT;
                break;
            case XK_Up:
                key.virt = VKEY_UP;
                break;
            case XK_Down:
                key.virt = VKEY_DOWN;
                break;
            case XK_Home:
                key.virt = VKEY_HOME;
                break;
            case XK_End:
                key.virt = VKEY_END;
                break;
            default:
                // The key's own character also with Control held (Ctrl+A is 'a' with the control
                // modifier, as VST hosts hand it over, not the control code XLookupString makes).
                key.character = sym >= XK_space && sym <= XK_asciitilde ? static_cast<long>(sym)
                                                                        : static_cast<unsigned char>(text[0]);
            }
            if (e.type == KeyPress)
                frame_.onKeyDown(key);
            else
                frame_.onKeyUp(key);
            return;
        }
        case ClientMessage:
            dropTarget_->clientMessage(e.xclient);
            return;
        case SelectionNotify:
            dropTarget_->selectionNotify(e.xselection);
            return;
        default:
            return;
        }
    }

    CFrame& frame_;
    Display* display_;
    Window window_ = 0;
    cairo_surface_t* surface_ = nullptr;
    std::unique_ptr<X11DropTarget> dropTarget_;
    std::vector<Window> popups_;
    std::vector<CRect> levelRects_;
    bool grabbed_ = false;
    bool keyboardGrabbed_ = false;
    unsigned lastButton_ = 0;
    Time lastTime_ = 0;
    CPoint lastPoint_;
};

} // namespace

std::unique_ptr<PlatformWindow> createPlatformWindow(CFrame& frame, void* parent) {
    const Window parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
    if (!parentWindow) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    // A pointer that names no window leaves the frame off-screen.
    if (!window_exists(display, parentWindow)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<X11Window>(frame, display, parentWindow);
}

} // namespace VSTGUI
