// The X11 back end: a child window in the host's parent window that shows the frame's image,
// popup menus as override-redirect windows, and files dropped through XDND. Events are read
// without waiting, inside the editor's idle on the host's thread. Xlib only reads the events
// and their keys; every request goes through checked XCB requests (gui/x11_requests.h): the
// host may destroy its window, and ours with it, before it closes the editor or never close it.
#include "gui/platform_window.h"

#include "gui/frame.h"
#include "gui/popup_menu.h"
#include "gui/x11_drop_target.h"
#include "gui/x11_requests.h"
#include "gui/x11_time.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VSTGUI {

namespace {

// A second press of the same button this soon and this near is a double click.
constexpr std::int32_t kDoubleClickMs = 400;
constexpr CCoord kDoubleClickDistance = 4;

const xcb_screen_t* screen_of(Display* display) {
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(XGetXCBConnection(display)));
    for (int i = 0; i < DefaultScreen(display) && screens.rem; ++i)
        xcb_screen_next(&screens);
    return screens.rem ? screens.data : nullptr;
}

// Our window in the host's, mapped; 0 when the host's is no window (or is gone).
xcb_window_t create_child(xcb_connection_t* connection, const xcb_screen_t& screen, xcb_window_t parent,
                          const CRect& size) {
    const xcb_window_t window = xcb_generate_id(connection);
    // The screen's own depth and visual, whatever the host's window has: the images sent to it
    // are made for them.
    const uint32_t values[] = {screen.black_pixel, screen.black_pixel,
                               XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                   XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                   XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                   XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                               screen.default_colormap};
    CheckedRequests requests(connection);
    requests.add(xcb_create_window_checked(
        connection, screen.root_depth, window, parent, 0, 0, static_cast<uint16_t>(size.width()),
        static_cast<uint16_t>(size.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
        XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values));
    requests.add(xcb_map_window_checked(connection, window));
    if (requests.succeeded()) return window;
    requests.add(xcb_destroy_window_checked(connection, window)); // made before the parent went
    return 0;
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

// What a query of our window's attributes tells.
struct WindowState {
    bool exists = false;
    bool viewable = false;
};

class X11Window : public PlatformWindow {
  public:
    // `window` is ours, made (and mapped) in the host's window by createPlatformWindow.
    X11Window(CFrame& frame, Display* display, const xcb_screen_t& screen, xcb_window_t window)
        : frame_(frame), displayOwner_(display, &XCloseDisplay), display_(display),
          connection_(XGetXCBConnection(display)), screen_(screen), window_(window),
          uploader_(connection_, screen) {
        dropTarget_ = std::make_unique<X11DropTarget>(display_, window_, frame_);
    }

    ~X11Window() override {
        close_popups();
        dropTarget_.reset();
        if (!gone_) {
            CheckedRequests requests(connection_);
            requests.add(xcb_destroy_window_checked(connection_, window_));
        }
    }

    void* handle() const override { return reinterpret_cast<void*>(static_cast<uintptr_t>(window_)); }

    void present(cairo_surface_t* image, const std::vector<CRect>& rects) override {
        if (gone_) return;
        CheckedRequests requests(connection_);
        for (const CRect& r : rects)
            uploader_.put(window_, image, r, r.getTopLeft(), requests);
        if (!requests.succeeded()) request_failed();
    }

    void resize(long width, long height) override {
        if (gone_) return;
        const uint32_t size[] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
        CheckedRequests requests(connection_);
        requests.add(xcb_configure_window_checked(connection_, window_,
                                                  XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size));
        if (!requests.succeeded()) request_failed();
    }

    void pumpEvents() override {
        // The host may have hidden or destroyed its window since the last idle: open menus close
        // with it, before a click queued meanwhile can reach them.
        if (!gone_ && !popups_.empty()) {
            const WindowState state = window_state();
            if (!state.exists)
                lost();
            else if (!state.viewable)
                close_menus();
        }
        std::vector<CRect> exposed;
        bool popupsExposed = false;
        while (XPending(display_) > 0) {
            XEvent e;
            XNextEvent(display_, &e);
            if (e.type == DestroyNotify) {
                if (e.xdestroywindow.window == window_) lost();
            } else if (e.type == Expose && e.xexpose.window == window_) {
                exposed.emplace_back(e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                                     e.xexpose.y + e.xexpose.height);
            } else if (e.type == Expose) {
                popupsExposed = true;
            } else {
                dispatch(e);
            }
        }
        if (popupsExposed) draw_popups();
        if (!exposed.empty()) present(frame_.getImage()->surface(), exposed);
    }

    void popupsChanged() override {
        PopupMenu* popup = frame_.getPopup();
        if (gone_) {
            close_popups();
            if (popup) frame_.closePopup(); // a menu without a window to show it
            return;
        }
        const size_t wanted = popup ? popup->levels().size() : 0;
        CheckedRequests requests(connection_);
        while (popups_.size() > wanted) {
            requests.add(xcb_destroy_window_checked(connection_, popups_.back()));
            popups_.pop_back();
        }
        levelRects_.resize(popups_.size());
        if (wanted == 0) {
            release_grabs(requests);
            requests.succeeded();
            return;
        }
        const bool opening = popups_.empty();
        if (opening) {
            const std::optional<CPoint> origin = origin_on_root();
            if (!origin) return lost();
            origin_ = *origin;
        }
        for (size_t i = 0; i < wanted; ++i) {
            const CRect& r = popup->levels()[i].rect;
            if (i < popups_.size() && levelRects_[i] == r) continue;
            if (i < popups_.size()) {
                requests.add(xcb_destroy_window_checked(connection_, popups_[i]));
            } else {
                popups_.push_back(0);
                levelRects_.emplace_back();
            }
            popups_[i] = create_popup(r, requests);
            levelRects_[i] = r;
        }
        // Once per opening: a grab refused (another client holds it) is not asked for again at
        // every move of the highlight.
        if (opening && !take_grabs()) return;
        draw_popups(requests);
        // Only our own menu windows are named here: an error means another client destroyed one.
        if (!requests.succeeded()) close_menus();
    }

    CRect screenArea() override {
        if (gone_) return CRect();
        const std::optional<CPoint> origin = origin_on_root();
        if (!origin) return CRect();
        return CRect(-origin->h, -origin->v, screen_.width_in_pixels - origin->h,
                     screen_.height_in_pixels - origin->v);
    }

    // The keys the server's modifier map makes Control, against the keyboard's state: asked
    // together, one round trip. Neither request names a window.
    std::optional<bool> isControlKeyDown() override {
        const auto mappingCookie = xcb_get_modifier_mapping(connection_);
        const auto keymapCookie = xcb_query_keymap(connection_);
        xcb_generic_error_t* error = nullptr;
        std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> mapping(
            xcb_get_modifier_mapping_reply(connection_, mappingCookie, &error), &std::free);
        std::free(error);
        error = nullptr;
        std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> keymap(
            xcb_query_keymap_reply(connection_, keymapCookie, &error), &std::free);
        std::free(error);
        if (!mapping || !keymap) return std::nullopt;
        // The map holds keycodes_per_modifier keys for each of the eight modifiers in the order
        // of their mask bits (Shift, Lock, Control, ...); 0 fills a row.
        constexpr int kControlRow = 2;
        const int perModifier = mapping->keycodes_per_modifier;
        if (xcb_get_modifier_mapping_keycodes_length(mapping.get()) < (kControlRow + 1) * perModifier)
            return std::nullopt;
        const xcb_keycode_t* control =
            xcb_get_modifier_mapping_keycodes(mapping.get()) + kControlRow * perModifier;
        return std::any_of(control, control + perModifier, [&](xcb_keycode_t key) {
            return key != 0 && (keymap->keys[key / 8] & (1u << (key % 8))) != 0;
        });
    }

  private:
    // Our window's place on the screen; nothing when it is gone.
    std::optional<CPoint> origin_on_root() {
        xcb_generic_error_t* error = nullptr;
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
            xcb_translate_coordinates_reply(
                connection_, xcb_translate_coordinates(connection_, window_, screen_.root, 0, 0), &error),
            &std::free);
        std::free(error);
        if (!reply) return std::nullopt;
        return CPoint(reply->dst_x, reply->dst_y);
    }

    WindowState window_state() {
        xcb_generic_error_t* error = nullptr;
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window_),
                                            &error),
            &std::free);
        std::free(error);
        if (!reply) return WindowState{};
        return WindowState{true, reply->map_state == XCB_MAP_STATE_VIEWABLE};
    }

    // A request naming our window failed: it is gone with the host's, or the server refused the
    // request for another reason (the window is then kept).
    void request_failed() {
        if (!window_state().exists) lost();
    }

    // Our window is gone: nothing is shown any more, and open menus close.
    void lost() {
        gone_ = true;
        close_menus();
    }

    // Closes the frame's menus (their windows go through popupsChanged), or windows left over.
    void close_menus() {
        if (frame_.getPopup())
            frame_.closePopup();
        else
            close_popups();
    }

    xcb_window_t create_popup(const CRect& r, CheckedRequests& requests) {
        const xcb_window_t popup = xcb_generate_id(connection_);
        // Keys too: with the pointer over a submenu its window gets them (Escape closes).
        const uint32_t values[] = {screen_.white_pixel, 1,
                                   XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                       XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                       XCB_EVENT_MASK_KEY_PRESS};
        requests.add(xcb_create_window_checked(
            connection_, screen_.root_depth, popup, screen_.root, static_cast<int16_t>(origin_.h + r.left),
            static_cast<int16_t>(origin_.v + r.top), static_cast<uint16_t>(r.width()),
            static_cast<uint16_t>(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_.root_visual,
            XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values));
        const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
        requests.add(xcb_configure_window_checked(connection_, popup, XCB_CONFIG_WINDOW_STACK_MODE, above));
        requests.add(xcb_map_window_checked(connection_, popup));
        return popup;
    }

    // Takes the pointer and the keyboard for the open menus. False when the menus were closed
    // instead: our window is gone or cannot be seen.
    bool take_grabs() {
        // Clicks outside the menus must reach us to close them.
        xcb_generic_error_t* error = nullptr;
        std::unique_ptr<xcb_grab_pointer_reply_t, decltype(&std::free)> pointer(
            xcb_grab_pointer_reply(connection_,
                                   xcb_grab_pointer(connection_, 1, window_,
                                                    XCB_EVENT_MASK_BUTTON_PRESS |
                                                        XCB_EVENT_MASK_BUTTON_RELEASE |
                                                        XCB_EVENT_MASK_POINTER_MOTION,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                                                    XCB_NONE, XCB_CURRENT_TIME),
                                   &error),
            &std::free);
        std::free(error);
        if (!pointer) {
            lost();
            return false;
        }
        if (pointer->status == XCB_GRAB_STATUS_NOT_VIEWABLE) {
            close_menus();
            return false;
        }
        grabbed_ = pointer->status == XCB_GRAB_STATUS_SUCCESS;
        // A host keeps the keyboard focus on a window of its own (GTK on a hidden focus window),
        // so key presses never reach ours or the menus'. While a menu is open, as every toolkit's
        // menus do, the keys come to us (Escape closes it); closing the menu, or the window going
        // away, gives them back. When another client holds the keyboard the menu still answers
        // the mouse and the keys a host hands over (effEditKeyDown).
        std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> keyboard(
            xcb_grab_keyboard_reply(connection_,
                                    xcb_grab_keyboard(connection_, 0, window_, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    &error),
            &std::free);
        std::free(error);
        keyboardGrabbed_ = keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS;
        return true;
    }

    void draw_popups() {
        CheckedRequests requests(connection_);
        draw_popups(requests);
        if (!requests.succeeded()) close_menus();
    }

    void draw_popups(CheckedRequests& requests) {
        PopupMenu* popup = frame_.getPopup();
        if (!popup) return;
        for (size_t i = 0; i < popups_.size() && i < popup->levels().size(); ++i) {
            const CRect& r = popup->levels()[i].rect;
            COffscreenContext image(&frame_, r.width(), r.height(), kWhiteCColor);
            popup->draw(&image, i, CPoint(0, 0));
            uploader_.put(popups_[i], image.surface(), CRect(0, 0, r.width(), r.height()), CPoint(0, 0),
                          requests);
        }
    }

    void close_popups() {
        CheckedRequests requests(connection_);
        for (xcb_window_t w : popups_)
            requests.add(xcb_destroy_window_checked(connection_, w));
        popups_.clear();
        levelRects_.clear();
        release_grabs(requests);
    }

    // Ungrabbing names no window and cannot fail; checked all the same, with the others.
    void release_grabs(CheckedRequests& requests) {
        if (grabbed_) requests.add(xcb_ungrab_pointer_checked(connection_, XCB_CURRENT_TIME));
        if (keyboardGrabbed_) requests.add(xcb_ungrab_keyboard_checked(connection_, XCB_CURRENT_TIME));
        grabbed_ = keyboardGrabbed_ = false;
    }

    bool ours(Window w) const {
        return w == window_ || std::find(popups_.begin(), popups_.end(), w) != popups_.end();
    }

    // The event's point in frame coordinates.
    CPoint frame_point(Window w, int x, int y) const {
        for (size_t i = 0; i < popups_.size() && i < levelRects_.size(); ++i)
            if (popups_[i] == w) return CPoint(levelRects_[i].left + x, levelRects_[i].top + y);
        return CPoint(x, y);
    }

    void dispatch(XEvent& e) {
        const bool input = e.type == ButtonPress || e.type == ButtonRelease || e.type == MotionNotify ||
                           e.type == KeyPress || e.type == KeyRelease;
        // Input queued for a menu window that has closed since reaches no one.
        if (input && !ours(e.xany.window)) return;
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
            const XTime time = x_time(e.xbutton.time);
            const std::int32_t since = x_time_since(time, lastTime_);
            if (b == lastButton_ && since >= 0 && since < kDoubleClickMs &&
                std::abs(where.h - lastPoint_.h) < kDoubleClickDistance &&
                std::abs(where.v - lastPoint_.v) < kDoubleClickDistance)
                buttons |= kDoubleClick;
            lastButton_ = b;
            lastTime_ = time;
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
    // Closed last: every member below talks through it.
    std::unique_ptr<Display, decltype(&XCloseDisplay)> displayOwner_;
    Display* display_;
    xcb_connection_t* connection_;
    const xcb_screen_t& screen_;
    xcb_window_t window_;
    ImageUploader uploader_;
    std::unique_ptr<X11DropTarget> dropTarget_;
    // The menus' windows, one per level, and the level rectangles they were made for.
    std::vector<xcb_window_t> popups_;
    std::vector<CRect> levelRects_;
    CPoint origin_; // our window's place on the screen when the menus opened
    // The grabs the server gave us for the open menus.
    bool grabbed_ = false;
    bool keyboardGrabbed_ = false;
    bool gone_ = false; // our window was destroyed (with the host's)
    unsigned lastButton_ = 0;
    XTime lastTime_ = 0;
    CPoint lastPoint_;
};

} // namespace

std::unique_ptr<PlatformWindow> createPlatformWindow(CFrame& frame, void* parent) {
    const auto parentWindow = static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(parent));
    if (!parentWindow) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    // A pointer that names no window leaves the frame off-screen.
    const xcb_screen_t* screen = screen_of(display);
    const xcb_window_t window =
        screen ? create_child(XGetXCBConnection(display), *screen, parentWindow, frame.size) : 0;
    if (!window) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<X11Window>(frame, display, *screen, window);
}

} // namespace VSTGUI
