// An Xvfb server on a free display for tests that need a real X server; display() is null
// when none could be started (the test then skips).
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace qvtest {

class Xvfb {
  public:
    Xvfb() {
        for (int n = 91; n < 130 && !display_; ++n) {
            if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
                std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
                continue;
            name_ = ":" + std::to_string(n);
            std::string program = "Xvfb";
            std::string screen = "640x480x24";
            std::vector<char*> argv = {
                program.data(),           name_.data(),  const_cast<char*>("-screen"),
                const_cast<char*>("0"),   screen.data(), const_cast<char*>("-nolisten"),
                const_cast<char*>("tcp"), nullptr};
            if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) {
                pid_ = 0;
                return;
            }
            // Bounded wait for the server to answer.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!display_ && std::chrono::steady_clock::now() < deadline) {
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = 0; // it exited: try the next number
                    break;
                }
                display_ = XOpenDisplay(name_.c_str());
                if (!display_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!display_ && pid_) stop();
        }
    }
    ~Xvfb() {
        if (display_) XCloseDisplay(display_);
        stop();
    }
    Display* display() const { return display_; }
    const std::string& name() const { return name_; }

  private:
    void stop() {
        if (!pid_) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    pid_t pid_ = 0;
    Display* display_ = nullptr;
    std::string name_;
};

} // namespace qvtest
