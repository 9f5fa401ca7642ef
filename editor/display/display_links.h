// What the IR display needs of the engine and of the editor, as two small interfaces, so that
// the display can be built and tested on its own; the engine's side is a slice of the editor's
// interface to the effect.
#pragma once

#include "gui/geometry.h"

#include <array>
#include <memory>

class biquad_filter;

namespace browser {
class SlotEngine;
}

namespace VSTGUI {
class CControl;
}

namespace display {

constexpr int kDisplayPoints = 565;
constexpr int kIrChannels = 4;
constexpr int kBands = 5;
using DisplayArrays = std::array<std::array<float, kDisplayPoints>, kIrChannels>;

// The engine's side. [UI]
class DisplaySource {
  public:
    virtual ~DisplaySource() = default;
    virtual float get_parameter(int index) = 0;
    // The engine's own setParameter (the host is not told).
    virtual void set_parameter(int index, float value) = 0;
    // Copies of the IR1 display arrays (A-L, A-R, B-L, B-R), taken under the vis data lock.
    virtual void copy_ir1_display(DisplayArrays& out) = 0;
    // The settings of the IR1 band filters (channel 0) into the copies, under the same lock.
    virtual void copy_ir1_bands(biquad_filter* const* copies) = 0;
    // Filter mode of an IR1 band (0 low-pass, 1 high-pass, 2 low shelf, 3 high shelf, 4 peak).
    virtual int ir1_band_mode(int band) = 0;
    virtual bool mixdown_preview() = 0;
    virtual int ir1_length_ms() = 0;
    virtual int ir2_length_ms() = 0;
    // The setting "SRNorm" is 1 (host rate dependent).
    virtual bool host_rate_dependent() = 0;
    virtual int internal_sample_rate() = 0;
    // Where dropped files go.
    virtual browser::SlotEngine& slots() = 0;
};

// The editor's side. [UI]
class DisplayEditor {
  public:
    virtual ~DisplayEditor() = default;
    // Bottom of the level scale in dB (negative).
    virtual int get_vis_db() = 0;
    // IR1 channel shown: 0 all, 1 A-L, 2 A-R, 3 B-L, 4 B-R.
    virtual int selected_ir_channel() = 0;
    virtual void set_selected_ir_channel(int channel) = 0;
    // The channel labels are shown and clickable.
    virtual bool channel_selection_enabled() = 0;
    virtual bool auto_pair() = 0;
    // The value a control of the editor shows (3 IR1 on/off, 23 IR1 EQ on/off); 0 when the
    // control is not built.
    virtual float shown_value(long tag) = 0;
    // Repaints the control at the next idle (the editor's redraw queue).
    virtual void queue_redraw(VSTGUI::CControl* control) = 0;
    // The IR file browser's row refresh.
    virtual void refresh_browser_rows() = 0;
    // Colour scheme entry 7..23 (the first scheme by default). Entries 10, 11 and 16 are alpha
    // levels only, held in their alpha byte.
    virtual VSTGUI::CColor scheme_colour(int entry);
};

// The first colour scheme's entries 0..23 (only 7..23 are the display's).
VSTGUI::CColor default_scheme_colour(int entry);

} // namespace display
