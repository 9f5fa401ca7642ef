// The controls of each page, as the binding, the dispatch and the engine's threads find them
// after building. Null until the page is built; the editor forgets them when its window
// closes (the frame owns the views).
#pragma once

#include "editor/frame/editor_tags.h"
#include "gui/clickable_controls.h"
#include "gui/vstgui.h"

#include <array>

namespace editor::pages {

constexpr int kBands = 5;
constexpr int kOctaves = 9;
constexpr int kPrograms = 48;

// A program line of the presets page: a text that reports clicks with its tag (a click selects
// its program).
using ProgramLine = VSTGUI::CTextClickableLabel;

struct IrPageControls {
    // Knobs by parameter: pre-delay, crop start/end, length, attack, decay, sustain, hold,
    // release, IR gain, mix.
    VSTGUI::CAnimKnob* pre_delay = nullptr;
    VSTGUI::CAnimKnob* crop_start = nullptr;
    VSTGUI::CAnimKnob* crop_end = nullptr;
    VSTGUI::CAnimKnob* length = nullptr;
    VSTGUI::CAnimKnob* attack = nullptr;
    VSTGUI::CAnimKnob* decay = nullptr;
    VSTGUI::CAnimKnob* sustain = nullptr;
    VSTGUI::CAnimKnob* hold = nullptr;
    VSTGUI::CAnimKnob* release = nullptr;
    VSTGUI::CAnimKnob* ir_gain = nullptr;
    VSTGUI::CAnimKnob* mix = nullptr;
    VSTGUI::COnOffButton* reverse = nullptr;
    VSTGUI::COnOffButton* normalise = nullptr;
    std::array<VSTGUI::COnOffButton*, 3> shape_invert{}; // attack, decay, release
    VSTGUI::COnOffButton* on_off = nullptr;
    VSTGUI::COnOffButton* mix_lock = nullptr;
    std::array<VSTGUI::CHorizontalSlider*, 3> shape{}; // attack, decay, release
    VSTGUI::CMovieBitmap* topology_display = nullptr;
    // Value fields of tags 496..505 (typed entry, or display-only under Ableton Live).
    std::array<VSTGUI::CParamDisplay*, 10> fields{};
    VSTGUI::CParamDisplay* mix_display = nullptr;
    VSTGUI::COptionMenu* topology_menu = nullptr;
    std::array<VSTGUI::CVuMeter*, 2> meters{};
    // File buttons of row A and row B: clear, previous, eject, next.
    std::array<std::array<VSTGUI::COnOffButton*, 4>, 2> file_buttons{};
    VSTGUI::CTextLabel* ir_a_label = nullptr;
    VSTGUI::CTextLabel* ir_b_label = nullptr;
    VSTGUI::CMovieBitmap* busy_lamp = nullptr;
    VSTGUI::COptionMenu* reset_menu = nullptr;
};

struct EqContainerControls {
    VSTGUI::COnOffButton* eq_on_off = nullptr;
    VSTGUI::CAnimKnob* view_position = nullptr;
    VSTGUI::CTextLabel* view_position_label = nullptr;
    VSTGUI::CMovieBitmap* busy_lamp = nullptr;
};

struct EqBandControls {
    VSTGUI::CAnimKnob* freq = nullptr;
    VSTGUI::CAnimKnob* freq_target = nullptr;
    VSTGUI::CAnimKnob* freq_start = nullptr;
    VSTGUI::CAnimKnob* freq_end = nullptr;
    VSTGUI::CAnimKnob* gain = nullptr;
    VSTGUI::CAnimKnob* gain_target = nullptr;
    VSTGUI::CAnimKnob* gain_start = nullptr;
    VSTGUI::CAnimKnob* gain_end = nullptr;
    VSTGUI::CAnimKnob* q = nullptr;
    VSTGUI::CVerticalSwitch* mode = nullptr;
    VSTGUI::COnOffButton* on_off = nullptr;
    // Fields 522 + 9i .. 530 + 9i: freq, target, start, end, gain, target, start, end, Q.
    std::array<VSTGUI::CParamDisplay*, 9> fields{};
    VSTGUI::CTextLabel* mode_label = nullptr;
    VSTGUI::COnOffButton* freq_shape = nullptr;
    VSTGUI::COnOffButton* gain_shape = nullptr;
};

struct AllBandsControls {
    std::array<VSTGUI::COnOffButton*, kBands> on_off{};
    std::array<VSTGUI::CHorizontalSlider*, kBands> gain{};
    std::array<VSTGUI::CParamDisplay*, kBands> gain_field{};
    std::array<VSTGUI::CHorizontalSlider*, kBands> freq{};
    std::array<VSTGUI::CParamDisplay*, kBands> freq_field{};
    std::array<VSTGUI::CHorizontalSlider*, kBands> q{};
    std::array<VSTGUI::CParamDisplay*, kBands> q_field{};
    std::array<VSTGUI::COptionMenu*, kBands> note_menu{};
    // The octave submenus, read by the note handler: [band][octave].
    std::array<std::array<VSTGUI::COptionMenu*, kOctaves>, kBands> octave_menu{};
    std::array<VSTGUI::COptionMenu*, kBands> mode_menu{};
};

struct SettingsControls {
    VSTGUI::COptionMenu* sample_rate = nullptr; // 334
    VSTGUI::COptionMenu* latency = nullptr;     // 333
    VSTGUI::COptionMenu* auto_pair = nullptr;   // 338
    VSTGUI::COptionMenu* home_folder = nullptr; // 335
    VSTGUI::COptionMenu* dials = nullptr;       // 339
    VSTGUI::COptionMenu* wet_lock = nullptr;    // 336
    VSTGUI::COptionMenu* ir_display = nullptr;  // 341
    VSTGUI::CMovieBitmap* busy_lamp = nullptr;
};

struct PresetsControls {
    VSTGUI::COnOffButton* previous = nullptr;
    VSTGUI::COnOffButton* next = nullptr;
    VSTGUI::CParamDisplay* name_field = nullptr; // a CTextEdit, or a CTextLabel under Ableton Live
    std::array<VSTGUI::COnOffButton*, kPrograms> radios{};
    std::array<ProgramLine*, kPrograms> lines{};
    VSTGUI::COptionMenu* preset_menu = nullptr;   // 583
    VSTGUI::COptionMenu* current_menu = nullptr;  // 584
    VSTGUI::COptionMenu* swap_menu = nullptr;     // 585
    VSTGUI::COptionMenu* bank_menu = nullptr;     // 586
    VSTGUI::COptionMenu* recent_menu = nullptr;   // 587
    VSTGUI::COptionMenu* recent_remove = nullptr; // 588
    VSTGUI::COptionMenu* user_banks = nullptr;    // 589
    VSTGUI::COptionMenu* user_set = nullptr;      // 590
    VSTGUI::COptionMenu* user_clear = nullptr;    // 591
    VSTGUI::COptionMenu* factory_menu = nullptr;  // 592
    VSTGUI::COptionMenu* initial_bank = nullptr;  // 337
};

struct CompactBarControls {
    VSTGUI::CMovieButton* show_pane = nullptr;   // 595
    VSTGUI::COptionMenu* program_menu = nullptr; // 594
    VSTGUI::COnOffButton* previous = nullptr;    // 568
    VSTGUI::COnOffButton* next = nullptr;        // 569
    VSTGUI::CTextLabel* name_label = nullptr;
    // Entries before the first program in the program menu: 4 with the bank entries, else 0.
    int program_offset = 0;
};

} // namespace editor::pages
