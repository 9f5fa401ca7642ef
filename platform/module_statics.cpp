#include "platform/module_statics.h"

#include <atomic>

namespace platform {

namespace {

// Constant-initialised and trivially destroyed: valid through every static destructor.
constinit std::atomic<int> open_effects{0};

} // namespace

OpenEffect::OpenEffect() {
    open_effects.fetch_add(1);
}

OpenEffect::~OpenEffect() {
    open_effects.fetch_sub(1);
}

bool any_effect_open() {
    return open_effects.load() > 0;
}

} // namespace platform
