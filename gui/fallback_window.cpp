/*
 * Shows a FallbackDialog in a top-level X window on an XCB connection of its own, and runs a small
 * event loop until the dialog has an outcome. `run` opens the window, lets an optional driver post
 * inputs, then loops: it applies posted inputs, drains X events, repaints when `dirty_` is set,
 * and otherwise sleeps in poll on the X socket and an optional stop descriptor. Each input,
 * whether from keys, clicks, the close button or a driver, goes through `apply`, which marks the
 * window dirty when the dialog changed. The dialog is drawn into an offscreen image and then
 * copied whole onto the window's cairo surface.
 */
#include "gui/fallback_window.h"

#include <cairo-xcb.h>
#include <cairo.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <array>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace VSTGUI {

namespace {

// XCB replies and events are allocated with malloc and belong to the caller, so they are released
// with free.
template <typename T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

// The bit X sets in an event's type when another client sent it with SendEvent.
constexpr uint8_t kSentEvent = 0x80;
// ICCCM WM_SIZE_HINTS: its length in 32-bit fields and the flags used here.
constexpr size_t kSizeHintsFields = 18;
constexpr uint32_t kProgramPosition = 1u << 2;
constexpr uint32_t kProgramMinSize = 1u << 4;
constexpr uint32_t kProgramMaxSize = 1u << 5;
constexpr int kPropertyFormat32 = 32;
constexpr int kPropertyFormat8 = 8;
constexpr xcb_button_t kLeftButton = 1;
// Keyboard map columns: shifted, and the third level (AltGr) two groups further on.
constexpr size_t kShiftedColumn = 1;
constexpr size_t kThirdLevelColumn = 4;

// Asks the server for an atom by name, creating it when absent, and blocks for the reply; a failed
// request gives XCB_ATOM_NONE.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    const auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Finds the visual type of the screen's root visual, which cairo's XCB surface needs; null when
// the setup does not list it.
xcb_visualtype_t* find_visual(xcb_screen_t* screen) {
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == screen->root_visual) return visuals.data;
    return nullptr;
}

} // namespace

// Everything the window holds on the X side: the connection, its screen and visual, the atoms of
// the close protocol, the keyboard map and the two drawing targets. The keyboard map is one flat
// array of `keysymsPerKeycode` entries per key code, starting at `minKeycode`.
struct FallbackWindow::Connection {
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_visualtype_t* visual = nullptr;
    xcb_atom_t protocols = XCB_ATOM_NONE, deleteWindow = XCB_ATOM_NONE;
    xcb_keycode_t minKeycode = 0;
    size_t keysymsPerKeycode = 0;
    std::vector<xcb_keysym_t> keysyms;
    cairo_surface_t* surface = nullptr;
    COffscreenContext* image = nullptr;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // Releases in dependency order: the offscreen image, then the window's surface and cairo's
    // device, and only then the connection they both use.
    ~Connection() {
        if (image) image->forget();
        if (surface) {
            // cairo keeps a device per XCB connection, found by the connection's address, until
            // it is finished: a later window whose connection happens to get the same address
            // would otherwise meet this one's screens there (cairo then aborts the process).
            cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(surface));
            cairo_surface_destroy(surface);
            cairo_device_finish(device);
            cairo_device_destroy(device);
        }
        if (connection) xcb_disconnect(connection);
    }
};

FallbackWindow::FallbackWindow(FallbackDialog& dialog)
    : dialog_(dialog), x_(std::make_unique<Connection>()) {}

FallbackWindow::~FallbackWindow() {
    // The window is destroyed only if it was created, the server has not reported it destroyed,
    // and the connection can still carry the request.
    if (window_ && !windowGone_ && !xcb_connection_has_error(x_->connection)) {
        // The surface goes before its window.
        if (x_->surface) {
            // Finishing the surface ends cairo's use of the window before the server destroys it;
            // the connection itself is closed afterwards, when `x_` is destroyed.
            cairo_surface_finish(x_->surface);
        }
        xcb_destroy_window(x_->connection, window_);
        xcb_flush(x_->connection);
    }
}

// Returns false when no display, screen or visual is found or the window cannot be created; the
// connection opened so far is still closed by the Connection's destructor.
bool FallbackWindow::open() {
    int screenNumber = 0;
    x_->connection = xcb_connect(nullptr, &screenNumber);
    xcb_connection_t* c = x_->connection;
    if (xcb_connection_has_error(c)) return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto screens = xcb_setup_roots_iterator(setup);
    // `screenNumber` is the default screen that xcb_connect chose; the roots are walked to it.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) return false;
    x_->screen = screens.data;
    x_->visual = find_visual(x_->screen);
    if (!x_->visual) return false;

    const auto width = static_cast<uint16_t>(dialog_.width()),
               height = static_cast<uint16_t>(dialog_.height());
    // Centres the window, clamped at 0 when the screen is smaller: a 1920-pixel-wide screen and a
    // 400-pixel dialog give x = 760.
    const auto x = static_cast<int16_t>(std::max(0, (x_->screen->width_in_pixels - width) / 2));
    const auto y = static_cast<int16_t>(std::max(0, (x_->screen->height_in_pixels - height) / 2));
    window_ = xcb_generate_id(c);
    const uint32_t values[] = {x_->screen->white_pixel, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS |
                                                            XCB_EVENT_MASK_BUTTON_PRESS |
                                                            XCB_EVENT_MASK_BUTTON_RELEASE |
                                                            XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    const auto created = xcb_create_window_checked(
        c, XCB_COPY_FROM_PARENT, window_, x_->screen->root, x, y, width, height, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, x_->visual->visual_id, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // The checked request makes creation failures show here instead of arriving later as an event;
    // `window_` goes back to 0 so the destructor never destroys it.
    if (XcbReply<xcb_generic_error_t> error(xcb_request_check(c, created), &std::free); error) {
        window_ = 0;
        return false;
    }

    // The window manager's title, close button, fixed size and dialog decoration.
    const std::string title = dialog_.title().empty() ? "Quorvellane Vesk" : dialog_.title();
    const auto titleLength = static_cast<uint32_t>(title.size());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                        kPropertyFormat8, titleLength, title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, intern(c, "_NET_WM_NAME"),
                        intern(c, "UTF8_STRING"), kPropertyFormat8, titleLength, title.data());
    x_->protocols = intern(c, "WM_PROTOCOLS");
    x_->deleteWindow = intern(c, "WM_DELETE_WINDOW");
    // Listing WM_DELETE_WINDOW makes the window manager send a client message on close instead of
    // killing the connection; handle_events looks for exactly these two atoms.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, x_->protocols, XCB_ATOM_ATOM, kPropertyFormat32, 1,
                        &x_->deleteWindow);
    const xcb_atom_t dialogType = intern(c, "_NET_WM_WINDOW_TYPE_DIALOG");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, intern(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                        kPropertyFormat32, 1, &dialogType);
    std::array<uint32_t, kSizeHintsFields> hints{};
    // WM_SIZE_HINTS fields are flags, x, y, width, height, then minimum and maximum sizes; minimum
    // and maximum both equal to the dialog's size ask the window manager for a fixed size.
    hints[0] = kProgramPosition | kProgramMinSize | kProgramMaxSize;
    hints[1] = static_cast<uint32_t>(x);
    hints[2] = static_cast<uint32_t>(y);
    hints[3] = hints[5] = hints[7] = width;
    hints[4] = hints[6] = hints[8] = height;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        kPropertyFormat32, static_cast<uint32_t>(hints.size()), hints.data());

    // The keyboard map, to read typed characters from key codes.
    x_->minKeycode = setup->min_keycode;
    // One row per key code from min to max inclusive, e.g. 8 to 255 gives 248 rows.
    const auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    XcbReply<xcb_get_keyboard_mapping_reply_t> keyboard(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr),
        &std::free);
    // Without a keyboard map `keysymsPerKeycode` stays 0, and key_input then ignores every key.
    if (keyboard) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keyboard.get());
        x_->keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(keyboard.get()));
        x_->keysymsPerKeycode = keyboard->keysyms_per_keycode;
    }

    x_->surface = cairo_xcb_surface_create(c, window_, x_->visual, width, height);
    x_->image = new COffscreenContext(nullptr, width, height, kWhiteCColor);
    xcb_map_window(c, window_);
    // The first frame is drawn before the window appears, so it is never seen blank.
    present();
    // A round trip: the window is mapped once this returns.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return !xcb_connection_has_error(c);
}

// Nothing is drawn once the window is gone or the connection has failed; `dirty_` then stays set,
// but run leaves its loop on those conditions anyway.
void FallbackWindow::present() {
    if (windowGone_ || xcb_connection_has_error(x_->connection)) return;
    dialog_.draw(*x_->image);
    cairo_surface_flush(x_->image->surface());
    cairo_t* cr = cairo_create(x_->surface);
    cairo_set_source_surface(cr, x_->image->surface(), 0, 0);
    // SOURCE replaces the window's pixels with the image's instead of blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(x_->surface);
    xcb_flush(x_->connection);
    dirty_ = false;
}

bool FallbackWindow::write_png(const std::string& path) const {
    return x_->image && x_->image->writePng(path);
}

// Maps a key code and modifier state to a keysym, then to a dialog input. With 7 keysyms per code
// and minimum code 8, code 38 starts at entry (38 - 8) * 7 = 210.
std::optional<DialogInput> FallbackWindow::key_input(uint8_t keycode, uint16_t state) const {
    const size_t per = x_->keysymsPerKeycode;
    if (per == 0 || keycode < x_->minKeycode) return std::nullopt;
    const size_t row = static_cast<size_t>(keycode - x_->minKeycode) * per;
    if (row + per > x_->keysyms.size()) return std::nullopt;
    // Columns past the per-code count read as 0, meaning no symbol.
    auto at = [&](size_t column) { return column < per ? x_->keysyms[row + column] : xcb_keysym_t{0}; };
    size_t base = 0;
    // With Mod5 (AltGr), the third-level group is used only when the key defines a symbol there.
    if ((state & XCB_MOD_MASK_5) && at(kThirdLevelColumn) != 0) base = kThirdLevelColumn;
    const xcb_keysym_t plain = at(base);
    const bool letter = plain >= 'a' && plain <= 'z';
    // Caps Lock flips Shift only for lowercase letters: Shift with Lock on 'a' gives 'a', while on
    // '1' it still gives the shifted symbol.
    const bool shifted = ((state & XCB_MOD_MASK_SHIFT) != 0) != (letter && (state & XCB_MOD_MASK_LOCK) != 0);
    // A key with no shifted symbol falls back to its plain one.
    const xcb_keysym_t sym = shifted && at(base + kShiftedColumn) != 0 ? at(base + kShiftedColumn) : plain;
    return dialog_input_for_keysym(sym);
}

// Only an input the dialog reports as handled causes a repaint.
void FallbackWindow::apply(const DialogInput& input) {
    if (dialog_.handle(input)) dirty_ = true;
}

// Drains every event already queued without blocking; run sleeps in poll between calls.
void FallbackWindow::handle_events() {
    xcb_connection_t* c = x_->connection;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
        XcbReply<xcb_generic_event_t> event(raw, &std::free);
        // Synthetic events are recognised by the sent bit and dropped for keys and buttons, so
        // another client cannot type or click into the dialog.
        const bool sent = (event->response_type & kSentEvent) != 0;
        switch (event->response_type & ~kSentEvent) {
        case 0: // an error of one of our requests (our window may be gone): nothing to do
            break;
        case XCB_EXPOSE:
            // Expose events come in series; only the last one, with count 0, schedules a repaint,
            // and the repaint covers the whole window.
            if (reinterpret_cast<xcb_expose_event_t*>(raw)->count == 0) dirty_ = true;
            break;
        case XCB_KEY_PRESS: {
            if (sent) break;
            const auto* key = reinterpret_cast<xcb_key_press_event_t*>(raw);
            if (key->event != window_) break;
            if (auto input = key_input(key->detail, key->state)) apply(*input);
            break;
        }
        case XCB_BUTTON_PRESS: {
            const auto* button = reinterpret_cast<xcb_button_press_event_t*>(raw);
            // Only the left button is tracked; its press point is kept until release.
            if (sent || button->event != window_ || button->detail != kLeftButton) break;
            pressedAt_ = CPoint(button->event_x, button->event_y);
            break;
        }
        case XCB_BUTTON_RELEASE: {
            const auto* button = reinterpret_cast<xcb_button_release_event_t*>(raw);
            // A release without a recorded press, such as one whose press went to another window,
            // is ignored.
            if (sent || button->event != window_ || button->detail != kLeftButton || !pressedAt_) break;
            // A click is a press and a release on the same button.
            const CPoint released(button->event_x, button->event_y);
            for (const auto& b : dialog_.buttons())
                if (b.rect.pointInside(*pressedAt_) && b.rect.pointInside(released))
                    apply({DialogInput::Type::Click, {}, released});
            pressedAt_.reset();
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            // The window manager's close button comes from another client: only this message is taken.
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(raw);
            if (message->window == window_ && message->format == kPropertyFormat32 &&
                message->type == x_->protocols && message->data.data32[0] == x_->deleteWindow)
                apply({DialogInput::Type::Close, {}, {}});
            break;
        }
        // The window was destroyed behind the dialog's back: it is closed as declined and the
        // destructor then skips destroying it.
        case XCB_DESTROY_NOTIFY:
            if (reinterpret_cast<xcb_destroy_notify_event_t*>(raw)->window == window_) {
                windowGone_ = true;
                apply({DialogInput::Type::Close, {}, {}});
            }
            break;
        default:
            break;
        }
    }
}

std::optional<FallbackDialog::Outcome> FallbackWindow::run(FallbackDialog& dialog, int stop_fd,
                                                           DialogDriver* driver) {
    // The window lives only for this call; its destructor tears down the X resources on every
    // return path.
    FallbackWindow window(dialog);
    if (!window.open()) return std::nullopt;
    // The driver sees the window after it is mapped and drawn, and may post inputs that the first
    // pass of the loop applies.
    if (driver) driver->shown(window);
    xcb_connection_t* c = window.x_->connection;
    for (;;) {
        // Posted inputs stop being applied once one of them gives the dialog an outcome.
        while (!window.posted_.empty() && !dialog.outcome()) {
            window.apply(window.posted_.front());
            window.posted_.pop_front();
        }
        window.handle_events();
        if (dialog.outcome() || window.windowGone_ || xcb_connection_has_error(c)) break;
        if (window.dirty_) {
            // Drawing talks to the server and may read events into XCB's own queue, where a
            // poll of the socket would never see them: handle them before sleeping.
            window.present();
            continue;
        }
        std::array<pollfd, 2> fds{pollfd{xcb_get_file_descriptor(c), POLLIN, 0}, pollfd{stop_fd, POLLIN, 0}};
        // A negative stop_fd is left out of poll.
        const nfds_t watched = stop_fd >= 0 ? 2 : 1;
        // An interrupted poll is not an error: the loop simply starts again.
        if (poll(fds.data(), watched, -1) < 0 && errno != EINTR) break;
        // Any activity on the stop descriptor ends the dialog as declined, without reading from
        // it.
        if (watched == 2 && fds[1].revents != 0) break;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
    }
    // Every way out of the loop without an outcome, such as a stop, a lost window or a broken
    // connection, counts as Declined.
    return dialog.outcome().value_or(FallbackDialog::Outcome::Declined);
}

} // namespace VSTGUI
