// The X11 back end: a child window in the host's parent window that shows the frame's image,
// popup menus as override-redirect windows, and files dropped through XDND. Events are read
// without waiting, inside the editor's idle on the host's thread.
#include "gui/platform_window.h"

#include "gui/frame.h"
#include "gui/popup_menu.h"

#include <X11/Xatom.h>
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

// Requests that name another client's window can fail at any time (the window may close).
// Xlib would hand such an error to the process-wide handler, whose default ends the host, so
// they go out as checked XCB requests whose errors come back to the caller alone; the host's
// own handler stays as it was.
using XcbError = std::unique_ptr<xcb_generic_error_t, decltype(&std::free)>;

XcbError check(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
    return XcbError(xcb_request_check(connection, cookie), &std::free);
}

bool window_exists(Display* display, Window window) {
    xcb_connection_t* connection = XGetXCBConnection(display);
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, static_cast<xcb_window_t>(window)), &error);
    std::free(reply);
    std::free(error);
    return reply != nullptr;
}

// What a drop may bring: the URI list's bytes and the files taken from it.
constexpr long kMaxUriListBytes = 256 * 1024;
constexpr size_t kMaxDroppedFiles = 64;
constexpr int kXdndFormat = 32;
constexpr int kUriListFormat = 8;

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

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The local file paths of a text/uri-list.
std::vector<std::string> paths_from_uri_list(const std::string& list) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < list.size()) {
        size_t end = list.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = list.size();
        std::string uri = list.substr(pos, end - pos);
        pos = list.find_first_not_of("\r\n", end);
        if (pos == std::string::npos) pos = list.size();
        if (uri.empty() || uri[0] == '#' || uri.rfind("file://", 0) != 0) continue;
        std::string rest = uri.substr(7);
        const size_t slash = rest.find('/');
        if (slash == std::string::npos) continue;
        rest = rest.substr(slash); // drop the host part
        if (out.size() == kMaxDroppedFiles) break;
        std::string path;
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
                path += static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
                i += 2;
            } else {
                path += rest[i];
            }
        }
        out.push_back(path);
    }
    return out;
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
        atoms_.aware = XInternAtom(display_, "XdndAware", False);
        atoms_.enter = XInternAtom(display_, "XdndEnter", False);
        atoms_.position = XInternAtom(display_, "XdndPosition", False);
        atoms_.status = XInternAtom(display_, "XdndStatus", False);
        atoms_.leave = XInternAtom(display_, "XdndLeave", False);
        atoms_.drop = XInternAtom(display_, "XdndDrop", False);
        atoms_.finished = XInternAtom(display_, "XdndFinished", False);
        atoms_.selection = XInternAtom(display_, "XdndSelection", False);
        atoms_.copy = XInternAtom(display_, "XdndActionCopy", False);
        atoms_.uriList = XInternAtom(display_, "text/uri-list", False);
        atoms_.property = XInternAtom(display_, "QV_DROP", False);
        const long version = 5;
        XChangeProperty(display_, window_, atoms_.aware, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&version), 1);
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
            xdnd(e.xclient);
            return;
        case SelectionNotify:
            dropped(e.xselection);
            return;
        default:
            return;
        }
    }

    // A source that is gone (or never existed) ends the drag.
    void send_to_source(Atom type, long l1, long l2, long l4) {
        xcb_client_message_event_t reply{};
        reply.response_type = XCB_CLIENT_MESSAGE;
        reply.format = kXdndFormat;
        reply.window = static_cast<xcb_window_t>(dndSource_);
        reply.type = static_cast<xcb_atom_t>(type);
        reply.data.data32[0] = static_cast<uint32_t>(window_);
        reply.data.data32[1] = static_cast<uint32_t>(l1);
        reply.data.data32[2] = static_cast<uint32_t>(l2);
        reply.data.data32[4] = static_cast<uint32_t>(l4);
        xcb_connection_t* connection = XGetXCBConnection(display_);
        const auto cookie = xcb_send_event_checked(connection, 0, reply.window, XCB_EVENT_MASK_NO_EVENT,
                                                   reinterpret_cast<const char*>(&reply));
        if (check(connection, cookie)) dndSource_ = 0;
    }

    void xdnd(const XClientMessageEvent& m) {
        if (m.format != kXdndFormat) return;
        const auto source = static_cast<Window>(m.data.l[0]);
        if (m.message_type == atoms_.enter) {
            dndSource_ = source;
        } else if (source == 0 || source != dndSource_) {
            return; // messages of a drag that did not enter here, or of another one
        } else if (m.message_type == atoms_.position) {
            const int rootX = static_cast<int>((m.data.l[2] >> 16) & 0xffff),
                      rootY = static_cast<int>(m.data.l[2] & 0xffff);
            int x = 0, y = 0;
            Window child;
            XTranslateCoordinates(display_, DefaultRootWindow(display_), window_, rootX, rootY, &x, &y,
                                  &child);
            dropPoint_ = CPoint(x, y);
            send_to_source(atoms_.status, 1, 0, static_cast<long>(atoms_.copy)); // accepted, copy
        } else if (m.message_type == atoms_.drop) {
            XConvertSelection(display_, atoms_.selection, atoms_.uriList, atoms_.property, window_,
                              static_cast<Time>(m.data.l[2]));
            XFlush(display_);
        } else if (m.message_type == atoms_.leave) {
            dndSource_ = 0;
        }
    }

    // The source's answer to our conversion: only a URI list of bounded size on our own property
    // is read; anything else finishes the drag as refused.
    void dropped(const XSelectionEvent& s) {
        if (s.requestor != window_) return;
        bool accepted = false;
        if (s.property == atoms_.property && s.target == atoms_.uriList) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            constexpr long kLongs = kMaxUriListBytes / 4;
            const bool read =
                XGetWindowProperty(display_, window_, s.property, 0, kLongs, True, AnyPropertyType, &type,
                                   &format, &count, &after, &data) == Success;
            if (read && data && type == atoms_.uriList && format == kUriListFormat && after == 0) {
                auto paths = paths_from_uri_list(std::string(reinterpret_cast<const char*>(data), count));
                if (!paths.empty()) {
                    CDragContainer drag(std::move(paths));
                    accepted = frame_.onDrop(&drag, dropPoint_);
                }
            }
            if (data) XFree(data);
            if (read && after > 0) XDeleteProperty(display_, window_, s.property);
        }
        if (dndSource_)
            send_to_source(atoms_.finished, accepted ? 1 : 0, accepted ? static_cast<long>(atoms_.copy) : 0,
                           0);
        dndSource_ = 0;
    }

    struct Atoms {
        Atom aware, enter, position, status, leave, drop, finished, selection, copy, uriList, property;
    };

    CFrame& frame_;
    Display* display_;
    Window window_ = 0;
    cairo_surface_t* surface_ = nullptr;
    Atoms atoms_{};
    std::vector<Window> popups_;
    std::vector<CRect> levelRects_;
    bool grabbed_ = false;
    bool keyboardGrabbed_ = false;
    Window dndSource_ = 0;
    CPoint dropPoint_;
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
