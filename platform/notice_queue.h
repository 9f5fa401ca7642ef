// Message boxes and the notice queue: notices raised on any thread (the audio thread too) go
// into a fixed queue and reach a sink on a thread of their own; questions block their caller.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

// ---- Message boxes. Type 1 asks "No"/"Yes" and blocks (1 for Yes, 0 for No or when it
// cannot be asked); any other type shows a notice and returns 0 at once, from any thread.
int MessageBoxA(void* owner, const char* text, const char* caption, int type);

namespace platform {

// The caption of the product's message boxes.
inline constexpr const char* kCaption = "Pallisandrex: Quorvellane Vesk";
// How long a notice stays on the desktop when nobody closes it.
inline constexpr std::chrono::seconds kNoticeTime{5};

// Where message boxes go. The default sink writes notices to stderr and, when a display is
// set, shows them without blocking through zenity, else kdialog, else the installed desktop
// fallback; its questions ask the same way, else answer No. A question offers "No" as its
// default and counts only a known "Yes" (kdialog's yes/no boxes cannot default to No: it asks
// with a list of the two answers, "No" chosen); a notice closes itself after kNoticeTime (a
// kdialog notice, which has no time-out of its own, is stopped then). A notice's program runs
// detached, so it lives its time whatever the plug-in or its host does meanwhile, unloading or
// ending, and nothing of it is left running after that time. Tests install a scripted sink.
class MessageSink {
  public:
    virtual ~MessageSink() = default;
    virtual void notice(std::string_view caption, std::string_view text) = 0;
    virtual bool question(std::string_view caption, std::string_view text) = 0;
};

// nullptr restores the default sink. [any thread]
void set_message_sink(std::shared_ptr<MessageSink> sink);
std::shared_ptr<MessageSink> default_message_sink();
// The default sink's kind with another program in zenity's place; without need_display it
// runs the program even where no display is set (tests use a stand-in program, and a shorter
// notice time).
std::shared_ptr<MessageSink> make_desktop_message_sink(std::string program, bool need_display,
                                                       std::chrono::seconds notice_time = kNoticeTime);

// Notices are queued without allocating and delivered by a thread of their own, so that the
// audio thread never waits on a display. Starts that thread ahead of the first notice.
void prepare_message_boxes();
// Blocks until every queued notice has reached the sink (tests, shut-down).
void flush_notices();
// Notices dropped because the queue was full (a notice then tells how many, once there is
// room).
unsigned long dropped_notices();

} // namespace platform
