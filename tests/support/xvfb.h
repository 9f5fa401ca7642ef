// Xvfb servers for tests that need a real X server. The server picks a free display number
// itself (-displayfd), so tests that run at the same time never share or stop each other's.
#pragma once

#include <X11/Xlib.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace qvtest {

class XvfbServer {
  public:
    explicit XvfbServer(const char* screen_size = "800x800x24", bool with_shared_memory = false) {
        const char* previous = std::getenv("DISPLAY");
        had_ = previous != nullptr;
        saved_ = previous ? previous : "";
        int fds[2];
        if (pipe(fds) != 0) return;
        // The server gets the pipe's end as descriptor 3 and no other descriptor of the test's:
        // one it kept open (a death test's pipe) would hold up whoever reads it.
        constexpr int kServerFd = 3;
        const std::string fd_text = std::to_string(kServerFd);
        std::string program = "Xvfb", screen = screen_size;
        std::vector<char*> argv = {program.data(),
                                   const_cast<char*>("-displayfd"),
                                   const_cast<char*>(fd_text.c_str()),
                                   const_cast<char*>("-screen"),
                                   const_cast<char*>("0"),
                                   screen.data(),
                                   const_cast<char*>("-noreset"),
                                   const_cast<char*>("-nolisten"),
                                   const_cast<char*>("tcp")};
        // -noreset: a server that resets after its last client leaves refuses connections meanwhile.
        // cairo keeps a block per process when it uses shared memory, which the leak check reports.
        if (!with_shared_memory) {
            argv.push_back(const_cast<char*>("-extension"));
            argv.push_back(const_cast<char*>("MIT-SHM"));
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], kServerFd);
        posix_spawn_file_actions_addclosefrom_np(&actions, kServerFd + 1);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (pid_) read_display_number(fds[0]);
        close(fds[0]);
        if (ready_) {
            setenv("DISPLAY", name_.c_str(), 1);
        } else {
            stop();
        }
    }
    ~XvfbServer() {
        if (had_)
            setenv("DISPLAY", saved_.c_str(), 1);
        else
            unsetenv("DISPLAY");
        stop();
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool ready() const { return ready_; }
    const std::string& name() const { return name_; }

  private:
    // The server writes its display number and a newline once it accepts connections.
    void read_display_number(int fd) {
        constexpr int kStartTimeoutMs = 10000;
        std::string number;
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, kStartTimeoutMs) > 0) {
            char c = 0;
            if (read(fd, &c, 1) != 1) break;
            if (c == '\n') {
                ready_ = !number.empty();
                break;
            }
            number += c;
        }
        if (ready_) name_ = ":" + number;
    }
    void stop() {
        if (!pid_) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

    pid_t pid_ = 0;
    bool ready_ = false;
    bool had_ = false;
    std::string name_, saved_;
};

// A server with a connection of the test's own; display() is null when none could be started
// (the test then skips).
class Xvfb {
  public:
    Xvfb() : server_("640x480x24", true) {
        if (server_.ready()) display_ = XOpenDisplay(server_.name().c_str());
    }
    ~Xvfb() {
        if (display_) XCloseDisplay(display_);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    Display* display() const { return display_; }
    const std::string& name() const { return server_.name(); }

  private:
    XvfbServer server_;
    Display* display_ = nullptr;
};

} // namespace qvtest
