// The about box: an invisible hot spot (tag 308) whose left click shows an image with the
// version, plug-in format and channel layout, and the processing latency; a left click on the
// box closes it. The texts are composed at every draw from the engine's state.
#pragma once

#include "gui/buttons.h"

#include <string>

namespace editor {
class EffectForEditor;
}

namespace about {

constexpr long kTagAboutHotSpot = 308;
constexpr int kAboutBitmap = 131;
// The hot spot's rectangle in window coordinates.
inline VSTGUI::CRect hot_spot_rect() {
    return VSTGUI::CRect(533, 179, 605, 190);
}

// What the about box shows of the engine.
struct AboutInfo {
    int vendor_version = 1300;
    bool vstau_host = false;
    bool au_wrapper = false;
    bool rtas_wrapper = false;
    int channel_format = 2; // 0 mono to mono, 1 mono to stereo, 2 stereo
    bool zero_latency = false;
    int base_block = 0;      // B: the latency is 2B samples
    int sample_rate = 44100; // internal rate
};

AboutInfo about_info(editor::EffectForEditor& effect); // [UI]
// "Version 1.300 (64-bit VST)" with the format and the layout suffix.
std::string about_version_line(const AboutInfo& info);
// "Zero latency mode active", or "Delay of 2B samples, x.xxms".
std::string about_latency_line(const AboutInfo& info);

// The box: the image and the two text lines. [UI]
class CDefaultSplashScreenView_ext1 : public VSTGUI::CControl {
  public:
    CDefaultSplashScreenView_ext1(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener,
                                  VSTGUI::CBitmap* background, const VSTGUI::CPoint& offset);
    CDefaultSplashScreenView_ext1(const CDefaultSplashScreenView_ext1& other);
    ~CDefaultSplashScreenView_ext1() override;

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;
    bool isTypeOf(const char* name) const override;
    VSTGUI::CView* newCopy() const override { return new CDefaultSplashScreenView_ext1(*this); }
    void set_plugin_ptr_info(editor::EffectForEditor* effect, void* editor);

  private:
    editor::EffectForEditor* effect_ = nullptr;
    void* editor_ = nullptr; // the owning editor, not used by the drawing
    VSTGUI::CPoint offset_;
};

// The hot spot, whose modal view is a CDefaultSplashScreenView_ext1. [UI]
class CSplashScreen_ext1 : public VSTGUI::CSplashScreen {
  public:
    CSplashScreen_ext1(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, long tag,
                       VSTGUI::CBitmap* background, VSTGUI::CRect& toDisplay, const VSTGUI::CPoint& offset);
    ~CSplashScreen_ext1() override;
    void set_plugin_ptr_info(editor::EffectForEditor* effect, void* editor);
};

// The box's rectangle for a window background `windowWidth` wide: bitmap 131's size, centred
// across the window, its top at (423 - h) / 2 + 50.
VSTGUI::CRect about_box_rect(long windowWidth, long boxWidth, long boxHeight);

} // namespace about
