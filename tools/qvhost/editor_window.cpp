/*
 * Shows the plug-in's editor in a plain X11 window so it can be saved as PNG images, either whole
 * or one tab at a time. EditorWindow opens the display, creates and maps a parent window at the
 * size the editor reports, asks the plug-in to open its editor into it, and undoes all three in
 * its destructor. idle makes the editor's idle calls and resizes the parent whenever the editor
 * reports another size. write_png copies the parent's pixels into a cairo surface through
 * XGetImage. snapshot_editor_pages clicks each tab with a synthetic left click, lets the editor
 * settle, and then saves that page.
 */
#include "tools/qvhost/editor_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace qvhost {

namespace {
Display* dpy(void* d) {
    return static_cast<Display*>(d);
}
// Each idle pass is followed by a kIdleGap sleep, so the 8 settle passes give the editor at least
// 160 ms to draw.
constexpr int kSettleIdles = 8;
constexpr auto kIdleGap = std::chrono::milliseconds(20);
} // namespace

EditorWindow::EditorWindow(HostedPlugin& plugin) : plugin_(plugin) {
    if (!(plugin.record().flags & vst::effFlagsHasEditor))
        throw std::runtime_error("the plug-in has no editor");
    // Every failure after this point closes the display before throwing, because the destructor
    // does not run when the constructor throws.
    display_ = XOpenDisplay(nullptr);
    if (!display_) throw std::runtime_error("no X display (set DISPLAY, or run under xvfb-run)");
    vst::ERect* rect = nullptr;
    // A null rect, left when the plug-in fills in nothing, counts as no size.
    plugin.dispatch(vst::effEditGetRect, 0, 0, &rect);
    width_ = rect ? rect->right - rect->left : 0;
    height_ = rect ? rect->bottom - rect->top : 0;
    if (width_ <= 0 || height_ <= 0) {
        XCloseDisplay(dpy(display_));
        throw std::runtime_error("the editor reports no size");
    }
    Display* d = dpy(display_);
    parent_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width_),
                                  static_cast<unsigned>(height_), 0, 0, 0);
    // The parent is mapped and synced before effEditOpen, so the editor is handed a window that
    // already exists on the server.
    XMapWindow(d, parent_);
    XSync(d, False);
    if (!plugin.dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(parent_))) {
        XDestroyWindow(d, parent_);
        XCloseDisplay(d);
        throw std::runtime_error("the editor did not open");
    }
    // The editor may report a different size once it is open, and the window follows it at once.
    follow_size_request();
}

EditorWindow::~EditorWindow() {
    // The editor is closed before its parent window is destroyed.
    plugin_.dispatch(vst::effEditClose);
    Display* d = dpy(display_);
    XDestroyWindow(d, parent_);
    XSync(d, False);
    XCloseDisplay(d);
}

void EditorWindow::follow_size_request() {
    vst::ERect* rect = nullptr;
    plugin_.dispatch(vst::effEditGetRect, 0, 0, &rect);
    if (!rect) return;
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    // When the size is unchanged, the resize and sync are skipped.
    if (w == width_ && h == height_) return;
    width_ = w;
    height_ = h;
    XResizeWindow(dpy(display_), parent_, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSync(dpy(display_), False);
}

void EditorWindow::idle(int times) {
    for (int i = 0; i < times; ++i) {
        plugin_.dispatch(vst::effEditIdle);
        XSync(dpy(display_), False);
        follow_size_request();
        std::this_thread::sleep_for(kIdleGap);
    }
}

unsigned long EditorWindow::editor_window() const {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy(display_), parent_, &root, &parent, &children, &count)) return 0;
    // XQueryTree lists children from bottom to top, so the last one is the topmost and is taken as
    // the editor's window. The result is 0 when the parent has no child.
    const Window child = count > 0 ? children[count - 1] : 0;
    if (children) XFree(children);
    return child;
}

void send_left_click(void* display, unsigned long window, int x, int y) {
    Display* d = dpy(display);
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = d;
        e.xbutton.window = window;
        e.xbutton.root = DefaultRootWindow(d);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = Button1;
        // The release carries Button1Mask in its state because the button was down when it
        // happened; the press carries none.
        e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        e.xbutton.same_screen = True;
        // The event is sent straight to the window, so no real pointer has to be over it.
        XSendEvent(d, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
        XSync(d, False);
    }
}

void EditorWindow::click(int x, int y) {
    // The click goes to the editor's own child window when there is one, with coordinates relative
    // to it; otherwise it goes to the parent.
    send_left_click(display_, editor_window() ? editor_window() : parent_, x, y);
    idle(2);
}

bool EditorWindow::write_png(const std::string& path) {
    Display* d = dpy(display_);
    // The whole parent is captured at the current width and height, including the editor's window
    // drawn inside it.
    XImage* image = XGetImage(d, parent_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                              AllPlanes, ZPixmap);
    if (!image) return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] =
                static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xffffff);
    // cairo requires the surface to be marked dirty after its data is written directly, before the
    // surface is used.
    cairo_surface_mark_dirty(surface);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    XDestroyImage(image);
    return ok;
}

void snapshot_editor(HostedPlugin& plugin, const std::string& path) {
    EditorWindow window(plugin);
    window.idle(kSettleIdles);
    if (!window.write_png(path)) throw std::runtime_error("cannot write " + path);
}

namespace {

// Where the editor's tabs sit: three main tabs of 90 pixels centred over 599 pixels from x 12,
// y 7; two lower tabs likewise from y 407 (tabs 18 pixels high).
struct EditorTab {
    int x, y;
    const char* name;
    bool lower;
};
// Each point is the centre of a tab. For example, ir-edit is at x 12 + (599 − 270) / 2 + 45 = 221
// (rounded down) and y 7 + 18 / 2 = 16. The lower pair is centred the same way over 180 pixels,
// giving x 266 and y 416.
constexpr EditorTab kEditorTabs[] = {{221, 16, "ir-edit", false},
                                     {311, 16, "ir-eq", false},
                                     {401, 16, "settings", false},
                                     {266, 416, "browser", true},
                                     {356, 416, "presets", true}};

std::string page_file(const std::string& prefix, const EditorTab& tab) {
    return prefix + "-" + tab.name + ".png";
}

} // namespace

// Every page is listed, lower tabs included, whether or not a capture writes it, so the write
// checks cover them all.
std::vector<std::string> editor_page_files(const std::string& prefix) {
    std::vector<std::string> files;
    for (const EditorTab& tab : kEditorTabs)
        files.push_back(page_file(prefix, tab));
    return files;
}

std::vector<std::string> snapshot_editor_pages(HostedPlugin& plugin, const std::string& prefix) {
    constexpr int kPaneShownHeight = 731;
    EditorWindow window(plugin);
    window.idle(kSettleIdles);
    std::vector<std::string> written;
    for (const EditorTab& tab : kEditorTabs) {
        // Lower tabs are skipped when the window is shorter than kPaneShownHeight. Fewer pages may
        // then be written than editor_page_files lists, and the returned list names only the pages
        // written.
        if (tab.lower && window.height() < kPaneShownHeight) continue;
        window.click(tab.x, tab.y);
        window.idle(kSettleIdles);
        const std::string path = page_file(prefix, tab);
        if (!window.write_png(path)) throw std::runtime_error("cannot write " + path);
        written.push_back(path);
    }
    return written;
}

} // namespace qvhost
