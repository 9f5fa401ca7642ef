// Shared by the chorus and stereo delay tests.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace delay_line_fixtures {

// The text of the std::runtime_error an action throws, or "" when it throws none.
inline std::string failure_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// Two zeroed channels of n samples and the pointer array processing takes.
struct StereoBuffers {
    std::vector<float> left, right;
    float* pointers[2];
    explicit StereoBuffers(int n) : left(n, 0.0f), right(n, 0.0f), pointers{left.data(), right.data()} {}
    float** get() { return pointers; }
};

} // namespace delay_line_fixtures
