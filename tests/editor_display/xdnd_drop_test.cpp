// A file dragged from another X client (as a file manager does, through XDND) and dropped on
// the IR display becomes the IR1-A file; a drag source that is no window, or that closes its
// window mid-drag, ends the drag and never the process. Skipped when no X server can start.
#include <gtest/gtest.h> // before Xlib, whose macros clash with it

#include "display_fixture.h"
#include "plugin/parameter_ids.h"
#include "test_support.h"
#include "xvfb.h"

#include <X11/Xatom.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace VSTGUI;

struct NoEditor : VSTGUIEditorInterface {};

// The drag source: owns the XDND selection and answers its conversion with a URI list; with
// `type_list` it offers more than three types, listed in its XdndTypeList.
class DragSource {
  public:
    DragSource(Display* display, std::string uri_list, bool type_list = false)
        : d_(display), uris_(std::move(uri_list)), type_list_(type_list) {
        window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 10, 10, 0, 0, 0);
        selection_ = XInternAtom(d_, "XdndSelection", False);
        uri_type_ = XInternAtom(d_, "text/uri-list", False);
        if (type_list_) {
            const Atom types[] = {XInternAtom(d_, "text/plain", False), XInternAtom(d_, "UTF8_STRING", False),
                                  XInternAtom(d_, "x-special/gnome-copied-files", False), uri_type_};
            XChangeProperty(d_, window_, XInternAtom(d_, "XdndTypeList", False), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(types), 4);
        }
        XSetSelectionOwner(d_, selection_, window_, CurrentTime);
        XSync(d_, False);
    }
    // XdndEnter: the URI list among the first three types, or in the type list.
    void enter(Window target) {
        send(target, "XdndEnter", (5L << 24) | (type_list_ ? 1 : 0), type_list_ ? 0 : uri_type(), 0, 0);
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
            } else if (e.type == ClientMessage &&
                       e.xclient.message_type == XInternAtom(d_, "XdndStatus", False)) {
                ++statuses_;
                status_accepts_ = e.xclient.data.l[1] & 1;
                status_action_ = static_cast<Atom>(e.xclient.data.l[4]);
            }
        }
        return finished_;
    }
    // XdndStatus answers so far, and what the last one said.
    int statuses() const { return statuses_; }
    bool status_accepts() const { return status_accepts_; }
    Atom status_action() const { return status_action_; }
    // Closes the source's window as a file manager may mid-drag; later messages still name it.
    void vanish() {
        XDestroyWindow(d_, window_);
        XSync(d_, False);
    }
    bool accepted() const { return accepted_; }
    long uri_type() const { return static_cast<long>(uri_type_); }

  private:
    Display* d_;
    std::string uris_;
    bool type_list_;
    Window window_;
    Atom selection_, uri_type_;
    bool finished_ = false, accepted_ = false;
    int statuses_ = 0;
    bool status_accepts_ = false;
    Atom status_action_ = None;
};

class XdndDrop : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!server_.display()) GTEST_SKIP() << "no X server could be started";
        const char* previous = std::getenv("DISPLAY");
        had_display_ = previous != nullptr;
        saved_ = previous ? previous : "";
        setenv("DISPLAY", server_.name().c_str(), 1);
        Display* d = server_.display();
        // Below the display (599 x 200) a strip that takes no drop.
        const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 599, 260, 0, 0, 0);
        XMapWindow(d, parent);
        XSync(d, False);
        dir_.write("Hall_L.wav");
        dir_.write("Hall_R.wav");
        source_.slots_engine.parameters[plugin::kIRTplgy1] = 0.5f; // true stereo
        frame_ = new CFrame(CRect(0, 0, 599, 260), reinterpret_cast<void*>(parent), &host_);
        panel_ = qvtest::make_panel(source_, editor_);
        panel_->remember(); // the frame takes one reference, the test keeps its own
        frame_->addView(panel_.get());
        ASSERT_TRUE(frame_->hasWindow());
        target_ = static_cast<Window>(reinterpret_cast<uintptr_t>(frame_->getSystemWindow()));
        idle();
        other_ = XOpenDisplay(server_.name().c_str());
        ASSERT_NE(other_, nullptr);
    }
    void TearDown() override {
        if (other_) XCloseDisplay(other_);
        if (frame_) frame_->forget();
        if (!server_.display()) return;
        if (had_display_)
            setenv("DISPLAY", saved_.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    void idle() {
        for (int i = 0; i < 5; ++i) {
            frame_->idle();
            XSync(server_.display(), False);
        }
    }
    void move(DragSource& drag, long x, long y, Time time = CurrentTime) {
        drag.send(target_, "XdndPosition", 0, (x << 16) | y, static_cast<long>(time),
                  static_cast<long>(XInternAtom(other_, "XdndActionCopy", False)));
    }
    void enter_and_move(DragSource& drag) {
        drag.enter(target_);
        move(drag, 100, 100);
        idle();
    }
    // Moves to (x, y) and serves the source until the editor has answered that position with
    // what it knows of the files (or 5 s pass); true when the answer accepts a copy.
    bool answer_at(DragSource& drag, long x, long y) {
        const int before = drag.statuses();
        move(drag, x, y);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The first position is refused until the files are known; their arrival answers again.
        const int wanted = before == 0 ? 2 : 1;
        while (drag.statuses() < before + wanted && std::chrono::steady_clock::now() < deadline) {
            frame_->idle();
            drag.serve();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_GE(drag.statuses(), before + wanted) << "no answer to the position";
        const bool copy = drag.status_action() == XInternAtom(other_, "XdndActionCopy", False);
        EXPECT_EQ(drag.status_accepts(), copy) << "an accepted drop names the copy, a refused one None";
        if (!drag.status_accepts()) {
            EXPECT_EQ(drag.status_action(), static_cast<Atom>(None));
        }
        return drag.status_accepts() && copy;
    }
    // Drops and serves the conversion until the editor finishes the drag (or 5 s pass).
    void drop(DragSource& drag, Time time = CurrentTime) {
        drag.send(target_, "XdndDrop", 0, static_cast<long>(time), 0, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!drag.serve() && std::chrono::steady_clock::now() < deadline) {
            frame_->idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::string hall_uri() const { return "file://" + dir_.str() + "/Hall_L.wav\r\n"; }

    qvtest::Xvfb server_;
    qvtest::TempDir dir_;
    qvtest::FakeSource source_;
    qvtest::FakeEditor editor_;
    NoEditor host_;
    CFrame* frame_ = nullptr;
    std::unique_ptr<display::CVisPanel, qvtest::PanelDeleter> panel_;
    Window target_ = 0;
    Display* other_ = nullptr;
    bool had_display_ = false;
    std::string saved_;
};

TEST_F(XdndDrop, AFileDroppedOnTheDisplayLoadsAsIr1A) {
    {
        DragSource drag(other_, hall_uri());
        enter_and_move(drag);
        drop(drag);
        EXPECT_TRUE(drag.accepted());
    }
    EXPECT_EQ(source_.slots_engine.path(browser::Slot::Ir1A), dir_.str() + "/Hall_L.wav");
    EXPECT_EQ(source_.slots_engine.path(browser::Slot::Ir1B), dir_.str() + "/Hall_R.wav");
    EXPECT_EQ(source_.slots_engine.commands(), (std::vector<int>{310, 310}));
}

// The editor answers a drag source with events sent to its window; an error there used to reach
// Xlib's default handler, which ends the process.
TEST_F(XdndDrop, ASourceWithoutAWindowEndsTheDragAndTheEditorLives) {
    for (const bool before_enter : {true, false}) {
        SCOPED_TRACE(before_enter ? "no window from the start" : "window closed mid-drag");
        {
            DragSource gone(other_, hall_uri());
            if (before_enter) gone.vanish();
            enter_and_move(gone);
            if (!before_enter) gone.vanish();
            gone.send(target_, "XdndDrop", 0, CurrentTime, 0, 0);
            idle();
        }
        EXPECT_EQ(source_.slots_engine.path(browser::Slot::Ir1A), "");
        EXPECT_TRUE(source_.slots_engine.commands().empty());
    }
    // The editor still takes the next drag.
    DragSource drag(other_, hall_uri());
    enter_and_move(drag);
    drop(drag);
    EXPECT_TRUE(drag.accepted());
    EXPECT_EQ(source_.slots_engine.path(browser::Slot::Ir1A), dir_.str() + "/Hall_L.wav");
}

// Each position is answered with whether a drop there would be taken: an IR audio file over
// the display is accepted as a copy, anywhere else or any other file refused (action None), as
// drag sources expect; the files are asked for once per drag, also from a source that lists
// its types in XdndTypeList.
TEST_F(XdndDrop, PositionsAreAnsweredWithWhetherTheDropWouldBeTaken) {
    {
        DragSource drag(other_, hall_uri());
        drag.enter(target_);
        EXPECT_TRUE(answer_at(drag, 100, 100));
        EXPECT_FALSE(answer_at(drag, 100, 230)) << "below the display";
        EXPECT_TRUE(answer_at(drag, 300, 150));
        drag.send(target_, "XdndLeave", 0, 0, 0, 0);
    }
    {
        DragSource listed(other_, hall_uri(), true);
        listed.enter(target_);
        EXPECT_TRUE(answer_at(listed, 100, 100));
        listed.send(target_, "XdndLeave", 0, 0, 0, 0);
    }
    dir_.write("notes.txt");
    DragSource text(other_, "file://" + dir_.str() + "/notes.txt\r\n");
    text.enter(target_);
    EXPECT_FALSE(answer_at(text, 100, 100));
    drop(text); // a source that drops anyway is finished as refused
    EXPECT_FALSE(text.accepted());
    EXPECT_EQ(source_.slots_engine.path(browser::Slot::Ir1A), "");
    EXPECT_TRUE(source_.slots_engine.commands().empty());
}

// What a drop brings is bounded: a URI list beyond its size is refused whole.
TEST_F(XdndDrop, AnOversizedUriListIsRefused) {
    std::string huge;
    while (huge.size() < 300 * 1024)
        huge += hall_uri();
    DragSource drag(other_, huge);
    enter_and_move(drag);
    drop(drag);
    EXPECT_FALSE(drag.accepted());
    EXPECT_EQ(source_.slots_engine.path(browser::Slot::Ir1A), "");
}

// The X server's clock is 32 bits: times with the top bit set (half of its 49.7-day cycle)
// reach the editor sign-extended in the drag's client messages but not in the answer to its
// request. Times on both sides of the top bit and of the wrap.
constexpr Time kServerTimes[] = {0x1000, 0x7fffffff, 0x80000000, 0x80001000, 0xfffff000};

// A drop is taken whatever the server's clock reads, with the files asked for at the drag's
// first position or only at its drop (a drag without positions lands where the last one was,
// over the display); the drag source gets its XdndStatus and XdndFinished.
TEST_F(XdndDrop, ADropIsTakenAtEveryServerTime) {
    int drops = 0;
    for (const Time time : kServerTimes) {
        for (const bool moved : {true, false}) {
            SCOPED_TRACE(testing::Message() << std::hex << "time 0x" << time
                                            << (moved ? ", asked at the position" : ", asked at the drop"));
            const std::string name = "Hall" + std::to_string(++drops);
            dir_.write(name + "_L.wav");
            dir_.write(name + "_R.wav");
            DragSource drag(other_, "file://" + dir_.str() + "/" + name + "_L.wav\r\n");
            drag.enter(target_);
            if (moved) {
                move(drag, 100, 100, time);
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                // Refused until the files are here, then accepted.
                while (!drag.status_accepts() && std::chrono::steady_clock::now() < deadline) {
                    frame_->idle();
                    drag.serve();
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                EXPECT_TRUE(drag.status_accepts()) << "no XdndStatus accepting the drop";
            }
            drop(drag, time);
            EXPECT_TRUE(drag.serve()) << "no XdndFinished";
            EXPECT_TRUE(drag.accepted());
            EXPECT_EQ(source_.slots_engine.path(browser::Slot::Ir1A), dir_.str() + "/" + name + "_L.wav");
        }
    }
}

// A drag source answers the conversion of its files late, after its drag has left and the next
// drag has asked for its own: that answer (its time is the earlier request's) is not taken for
// the next drag's files, and the next drag's own answer is, whatever the server's clock reads.
TEST_F(XdndDrop, ALateAnswerOfAnEarlierDragIsNotTakenForTheNextOne) {
    dir_.write("Room_L.wav");
    constexpr Time kLater = 0x1000;
    for (const Time time : kServerTimes) {
        const Time next_time = (time + kLater) & 0xffffffff; // across the wrap from the last one
        SCOPED_TRACE(testing::Message() << std::hex << "times 0x" << time << ", 0x" << next_time);
        // The earlier source on a connection of its own, so that it answers only its own requests.
        const std::unique_ptr<Display, decltype(&XCloseDisplay)> early_client(
            XOpenDisplay(server_.name().c_str()), &XCloseDisplay);
        ASSERT_NE(early_client, nullptr);
        DragSource early(early_client.get(), hall_uri());
        early.enter(target_);
        move(early, 100, 100, time);
        idle(); // the editor asks for the earlier drag's files
        early.send(target_, "XdndLeave", 0, 0, 0, 0);
        DragSource next(other_, "file://" + dir_.str() + "/Room_L.wav\r\n");
        next.enter(target_);
        move(next, 100, 100, next_time);
        idle(); // and for the next drag's
        early.serve();
        idle();
        drop(next);
        EXPECT_TRUE(next.accepted());
        EXPECT_EQ(source_.slots_engine.path(browser::Slot::Ir1A), dir_.str() + "/Room_L.wav");
        source_.slots_engine.store_slot_path(browser::Slot::Ir1A, "");
    }
}

// A path the IR path field cannot hold (300 bytes or more) is refused while dragging, as the
// drop refuses it (with a notice, for a source that drops anyway); one a byte shorter is taken.
TEST_F(XdndDrop, APathLongerThanTheFieldIsRefusedWhileDragging) {
    qvtest::ScopedScriptedSink sink;
    for (const size_t length : {size_t{299}, size_t{300}}) {
        SCOPED_TRACE(length);
        const std::string folder = "/" + std::string(150, 'a');
        const std::string path = folder + "/" + std::string(length - folder.size() - 5, 'b') + ".wav";
        ASSERT_EQ(path.size(), length);
        DragSource drag(other_, "file://" + path + "\r\n");
        drag.enter(target_);
        EXPECT_EQ(answer_at(drag, 100, 100), length < 300);
        if (length < 300) {
            drag.send(target_, "XdndLeave", 0, 0, 0, 0);
            continue;
        }
        drop(drag);
        EXPECT_FALSE(drag.accepted());
        EXPECT_EQ(sink->messages().size(), 1u);
    }
    EXPECT_EQ(source_.slots_engine.path(browser::Slot::Ir1A), "");
    EXPECT_TRUE(source_.slots_engine.commands().empty());
}

} // namespace
