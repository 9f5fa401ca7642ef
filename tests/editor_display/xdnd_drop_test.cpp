// A file dragged from another X client (as a file manager does, through XDND) and dropped on
// the IR display becomes the IR1-A file. Skipped when no X server can start.
#include <gtest/gtest.h> // before Xlib, whose macros clash with it

#include "display_fixture.h"
#include "plugin/parameter_ids.h"
#include "test_support.h"
#include "xvfb.h"

#include <X11/Xatom.h>

namespace {

using namespace VSTGUI;

struct NoEditor : VSTGUIEditorInterface {};

// The drag source: owns the XDND selection and answers its conversion with a URI list.
class DragSource {
  public:
    DragSource(Display* display, std::string uri_list) : d_(display), uris_(std::move(uri_list)) {
        window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 10, 10, 0, 0, 0);
        selection_ = XInternAtom(d_, "XdndSelection", False);
        uri_type_ = XInternAtom(d_, "text/uri-list", False);
        XSetSelectionOwner(d_, selection_, window_, CurrentTime);
        XSync(d_, False);
    }
    void send(Window target, const char* message, long l1, long l2, long l3, long l4) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.display = d_;
        e.xclient.window = target;
        e.xclient.message_type = XInternAtom(d_, message, False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(window_);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(d_, target, False, NoEventMask, &e);
        XSync(d_, False);
    }
    // Answers pending selection requests; true once XdndFinished arrived.
    bool serve() {
        while (XPending(d_)) {
            XEvent e;
            XNextEvent(d_, &e);
            if (e.type == SelectionRequest) {
                const XSelectionRequestEvent& r = e.xselectionrequest;
                XChangeProperty(d_, r.requestor, r.property, uri_type_, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uris_.data()),
                                static_cast<int>(uris_.size()));
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = r.requestor;
                reply.xselection.selection = r.selection;
                reply.xselection.target = r.target;
                reply.xselection.property = r.property;
                reply.xselection.time = r.time;
                XSendEvent(d_, r.requestor, False, NoEventMask, &reply);
                XSync(d_, False);
            } else if (e.type == ClientMessage &&
                       e.xclient.message_type == XInternAtom(d_, "XdndFinished", False)) {
                finished_ = true;
                accepted_ = e.xclient.data.l[1] & 1;
            }
        }
        return finished_;
    }
    bool accepted() const { return accepted_; }
    long uri_type() const { return static_cast<long>(uri_type_); }

  private:
    Display* d_;
    std::string uris_;
    Window window_;
    Atom selection_, uri_type_;
    bool finished_ = false, accepted_ = false;
};

TEST(XdndDrop, AFileDroppedOnTheDisplayLoadsAsIr1A) {
    qvtest::Xvfb server;
    if (!server.display()) GTEST_SKIP() << "no X server could be started";
    const char* previous = std::getenv("DISPLAY");
    const std::string saved = previous ? previous : "";
    setenv("DISPLAY", server.name().c_str(), 1);
    Display* d = server.display();
    const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 599, 200, 0, 0, 0);
    XMapWindow(d, parent);
    XSync(d, False);

    qvtest::TempDir dir;
    dir.write("Hall_L.wav");
    dir.write("Hall_R.wav");
    qvtest::FakeSource source;
    source.slots_engine.parameters[plugin::kIRTplgy1] = 0.5f; // true stereo
    qvtest::FakeEditor editor;
    NoEditor host;
    auto* frame = new CFrame(CRect(0, 0, 599, 200), reinterpret_cast<void*>(parent), &host);
    auto panel = qvtest::make_panel(source, editor);
    panel->remember(); // the frame takes one reference, the test keeps its own
    frame->addView(panel.get());
    ASSERT_TRUE(frame->hasWindow());
    const Window target = static_cast<Window>(reinterpret_cast<uintptr_t>(frame->getSystemWindow()));
    for (int i = 0; i < 5; ++i) {
        frame->idle();
        XSync(d, False);
    }

    Display* other = XOpenDisplay(server.name().c_str());
    ASSERT_NE(other, nullptr);
    {
        DragSource drag(other, "file://" + dir.str() + "/Hall_L.wav\r\n");
        drag.send(target, "XdndEnter", 5L << 24, drag.uri_type(), 0, 0);
        drag.send(target, "XdndPosition", 0, (100L << 16) | 100L, CurrentTime,
                  static_cast<long>(XInternAtom(other, "XdndActionCopy", False)));
        for (int i = 0; i < 5; ++i)
            frame->idle();
        drag.send(target, "XdndDrop", 0, CurrentTime, 0, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!drag.serve() && std::chrono::steady_clock::now() < deadline) {
            frame->idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(drag.accepted());
    }
    EXPECT_EQ(source.slots_engine.path(browser::Slot::Ir1A), dir.str() + "/Hall_L.wav");
    EXPECT_EQ(source.slots_engine.path(browser::Slot::Ir1B), dir.str() + "/Hall_R.wav");
    EXPECT_EQ(source.slots_engine.commands(), (std::vector<int>{310, 310}));

    XCloseDisplay(other);
    frame->forget();
    if (saved.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", saved.c_str(), 1);
}

} // namespace
