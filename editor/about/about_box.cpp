#include "editor/about/about_box.h"

#include "gui/bitmap.h"
#include "gui/frame.h"
#include "editor/frame/effect_for_editor.h"
#include "plugin/effect_constants.h"

#include <cstdio>
#include <cstring>

using namespace VSTGUI;

namespace about {

namespace {
constexpr long kCompactWindowHeight = 423;
constexpr long kBoxTopMargin = 50;
constexpr long kTextLeft = 4;
constexpr long kFontSize = 10;
} // namespace

AboutInfo about_info(editor::EffectForEditor& effect) {
    AboutInfo info;
    info.vendor_version = plugin::kVendorVersion;
    const plugin::HostKind host = effect.host_kind();
    info.vstau_host = host.vstau_host;
    info.au_wrapper = host.au_wrapper;
    info.rtas_wrapper = host.rtas_wrapper;
    info.channel_format = effect.channel_format();
    info.zero_latency = effect.zero_latency();
    info.base_block = effect.base_block_length();
    info.sample_rate = effect.internal_sample_rate();
    return info;
}

std::string about_version_line(const AboutInfo& info) {
    const char* format = "VST";
    if (info.vstau_host) format = "AU";
    if (info.au_wrapper) format = "Audio Unit";
    if (info.rtas_wrapper) format = "RTAS";
    const char* layout = info.channel_format == 0 ? ", M2M" : info.channel_format == 1 ? ", M2S" : "";
    char text[128];
    std::snprintf(text, sizeof text, "Version %.3f (%s %s)%s", info.vendor_version / 1000.0, "64-bit", format,
                  layout);
    return text;
}

std::string about_latency_line(const AboutInfo& info) {
    if (info.zero_latency) return "Zero latency mode active";
    char text[128];
    // Block and rate are taken as floats but divided in double: a float quotient prints
    // differently at two decimals for some pairs (256 samples at 20641 Hz).
    const double ms = info.sample_rate > 0
                          ? static_cast<double>(static_cast<float>(info.base_block)) * 2000.0 /
                                static_cast<double>(static_cast<float>(info.sample_rate))
                          : 0.0;
    std::snprintf(text, sizeof text, "Delay of %i samples, %.2fms", 2 * info.base_block, ms);
    return text;
}

CRect about_box_rect(long windowWidth, long boxWidth, long boxHeight) {
    const long left = (windowWidth - boxWidth) / 2;
    const long top = (kCompactWindowHeight - boxHeight) / 2 + kBoxTopMargin;
    return CRect(left, top, left + boxWidth, top + boxHeight);
}

// ---- The box

CDefaultSplashScreenView_ext1::CDefaultSplashScreenView_ext1(const CRect& r, CControlListener* listener,
                                                             CBitmap* background, const CPoint& offset)
    : CControl(r, listener, 0, background), offset_(offset) {}

CDefaultSplashScreenView_ext1::CDefaultSplashScreenView_ext1(const CDefaultSplashScreenView_ext1& other)
    : CControl(other), effect_(other.effect_), editor_(other.editor_), offset_(other.offset_) {}

CDefaultSplashScreenView_ext1::~CDefaultSplashScreenView_ext1() = default;

void CDefaultSplashScreenView_ext1::set_plugin_ptr_info(editor::EffectForEditor* effect, void* editor) {
    effect_ = effect;
    editor_ = editor;
}

void CDefaultSplashScreenView_ext1::draw(CDrawContext* context) {
    if (CBitmap* image = getBackground()) image->draw(context, size, offset_);
    setDirty(false);
    if (!effect_) return;
    const AboutInfo info = about_info(*effect_);
    context->setFont(kNormalFont, kFontSize);
    context->setFontColor(kBlackCColor);
    const CRect version(size.left + kTextLeft, size.bottom - 39, size.left + kTextLeft + 200,
                        size.bottom - 39 + 12);
    context->drawString(about_version_line(info).c_str(), version, 0, kLeftText);
    const CRect latency(size.left + kTextLeft, size.bottom - 15, size.left + kTextLeft + 400,
                        size.bottom - 15 + 12);
    context->drawString(about_latency_line(info).c_str(), latency, 0, kLeftText);
}

CMouseEventResult CDefaultSplashScreenView_ext1::onMouseDown(CPoint&, const long& buttons) {
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    if (getListener()) getListener()->valueChanged(this);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool CDefaultSplashScreenView_ext1::isTypeOf(const char* name) const {
    return std::strcmp(name, "CDefaultSplashScreenView_ext1") == 0 || CControl::isTypeOf(name);
}

// ---- The hot spot

CSplashScreen_ext1::CSplashScreen_ext1(const CRect& r, CControlListener* listener, long tag,
                                       CBitmap* background, CRect& toDisplay, const CPoint& offset)
    : CSplashScreen(r, listener, tag, nullptr) {
    modalView_ = new CDefaultSplashScreenView_ext1(toDisplay, this, background, offset);
}

CSplashScreen_ext1::~CSplashScreen_ext1() = default;

void CSplashScreen_ext1::set_plugin_ptr_info(editor::EffectForEditor* effect, void* editor) {
    static_cast<CDefaultSplashScreenView_ext1*>(modalView_)->set_plugin_ptr_info(effect, editor);
}

} // namespace about
