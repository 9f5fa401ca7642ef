#include "gui/platform_window.h"

namespace VSTGUI {
std::unique_ptr<PlatformWindow> createPlatformWindow(CFrame&, void*) {
    return nullptr;
}
} // namespace VSTGUI
