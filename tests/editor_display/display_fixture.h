// A display with a plain (white) background between a stand-in engine and editor.
#pragma once

#include "../editor_browser/support/recording_engine.h"
#include "dsp/biquad_filter.h"
#include "editor/display/vis_panel.h"
#include "gui/vstgui.h"

#include <array>
#include <map>
#include <memory>

namespace qvtest {

// Stands in for the plugin: parameters pass through the RecordingEngine, while the display arrays,
// the five bands and their modes are public fields that tests fill before drawing.
class FakeSource : public display::DisplaySource {
  public:
    // Each band starts at 44100 Hz with its toggle at zero, and every mode starts as peaking, so a
    // test that touches nothing sees five matching bands.
    FakeSource() {
        for (auto& band : bands) {
            band = std::make_unique<biquad_filter>();
            band->set_freq_fs(44100.0f);
            band->set_toggle(0.0f);
            band->compute_coeffs_view(0.0f, 1000.0f);
        }
        modes.fill(biquad_filter::kPeaking);
    }
    float get_parameter(int index) override { return slots_engine.parameters[index]; }
    void set_parameter(int index, float value) override { slots_engine.set_parameter(index, value); }
    // Counts each copy, so a test can tell a repaint that read the arrays again from one that
    // reused the kept image.
    void copy_ir1_display(display::DisplayArrays& out) override {
        ++display_copies;
        out = arrays;
    }
    // copies must point to at least five filters; each one takes the settings of the band with the
    // same index.
    void copy_ir1_bands(biquad_filter* const* copies) override {
        for (size_t b = 0; b < bands.size(); ++b)
            copies[b]->copy_settings(bands[b].get());
    }
    // band is cast to an index without a check, so it must lie in 0..4.
    int ir1_band_mode(int band) override { return modes[static_cast<size_t>(band)]; }
    bool mixdown_preview() override { return mixdown; }
    int ir1_length_ms() override { return length_ms; }
    int ir2_length_ms() override { return 0; }
    bool host_rate_dependent() override { return false; }
    int internal_sample_rate() override { return 44100; }
    browser::SlotEngine& slots() override { return slots_engine; }

    RecordingEngine slots_engine;
    display::DisplayArrays arrays{};
    std::array<std::unique_ptr<biquad_filter>, 5> bands;
    std::array<int, 5> modes{};
    bool mixdown = false;
    int length_ms = 2000;
    int display_copies = 0;
};

class FakeEditor : public display::DisplayEditor {
  public:
    int get_vis_db() override { return vis_db; }
    int selected_ir_channel() override { return channel; }
    void set_selected_ir_channel(int c) override { channel = c; }
    bool channel_selection_enabled() override { return channel_selection; }
    bool auto_pair() override { return pair; }
    // operator[] on the map inserts 0.0f for any tag not yet present; only tags 3 and 23 start at
    // 1.0f.
    float shown_value(long tag) override { return shown[tag]; }
    // Redraw requests and browser refreshes are only counted, for tests to compare.
    void queue_redraw(VSTGUI::CControl*) override { ++redraws; }
    void refresh_browser_rows() override { ++browser_refreshes; }

    int vis_db = -120;
    int channel = 0;
    bool channel_selection = true;
    bool pair = true;
    std::map<long, float> shown{{3, 1.0f}, {23, 1.0f}};
    int redraws = 0;
    int browser_refreshes = 0;
};

// The panel of the editor's size (599 x 200) with a white background image.
struct PanelDeleter {
    // Releases the panel's reference through forget instead of deleting it.
    void operator()(VSTGUI::CView* view) const { view->forget(); }
};
// The panel gets raw pointers to source and editor, so both must outlive it; the test's own
// reference to the background bitmap is dropped once the panel holds it.
inline std::unique_ptr<display::CVisPanel, PanelDeleter> make_panel(FakeSource& source, FakeEditor& editor,
                                                                    long width = 599, long height = 200) {
    auto* background = new VSTGUI::CBitmap(width, height);
    auto* panel = new display::CVisPanel(VSTGUI::CRect(0, 0, width, height), nullptr, display::kTagVisPanel,
                                         background);
    background->forget();
    panel->set_parent_this_plugin(&source);
    panel->set_editor_parent(&editor);
    return std::unique_ptr<display::CVisPanel, PanelDeleter>(panel);
}

} // namespace qvtest
