// The "1-5" page: all five IR1 EQ bands in rows, built column by column. Its controls carry
// tags of their own that the editor maps onto the band parameters.
#include "editor/converters/editor_string_conversions_unicode.h"
#include "editor/pages/builders/page_builders.h"
#include "irfile/levels.h"
#include "plugin/parameter_ids.h"

#include <cstdio>

namespace editor::pages {

using namespace VSTGUI;

namespace {

constexpr long kOnOffTag = 383, kGainTag = 388, kFreqTag = 393, kQTag = 398, kModeTag = 403;
constexpr long kGainFieldTag = 507, kFreqFieldTag = 512, kQFieldTag = 517;
constexpr long kNoteMenuTag = 742, kOctaveMenuTag = 797;
constexpr long kSliderHandleImage = 193, kWideTrackImage = 194, kQTrackImage = 195, kModeMenuImage = 196,
               kNoteMenuImage = 199;
constexpr CCoord kRowStep = 16;
constexpr int kNotes = 12;

constexpr const char* kNotePatterns[kNotes] = {
    "A%d (%.1fHz)",  "A#%d (%.1fHz)", "B%d (%.1fHz)", "C%d (%.1fHz)",  "C#%d (%.1fHz)", "D%d (%.1fHz)",
    "D#%d (%.1fHz)", "E%d (%.1fHz)",  "F%d (%.1fHz)", "F#%d (%.1fHz)", "G%d (%.1fHz)",  "G#%d (%.1fHz)"};

CCoord row_top(int i) {
    return static_cast<CCoord>(i) * kRowStep;
}

CHorizontalSlider* slider(CViewContainer* page, PageContext& context, long tag, CCoord x, CCoord y,
                          long track, float value) {
    BitmapSlots& images = context.bitmaps;
    const CRect rect = rect_at(x, y, images.width(track), images.height(track));
    auto* s =
        new CHorizontalSlider(rect, context.listener, tag, static_cast<long>(rect.left),
                              static_cast<long>(rect.right - kSliderHandleRoom),
                              images.get(kSliderHandleImage), images.get(track), CPoint(0, 0), kSliderStyle);
    s->setValue(value);
    s->setDefaultValue(0.5f);
    return add(page, s);
}

} // namespace

float note_frequency(int note, int octave) {
    return irfile::convert_note_to_frequency(note, octave);
}

std::string octave_entry_text(int octave) {
    char text[64];
    std::snprintf(text, sizeof text, "A%d (%.1fHz) to G#%d (%.1fHz)", octave,
                  static_cast<double>(note_frequency(0, octave)), octave,
                  static_cast<double>(note_frequency(kNotes - 1, octave)));
    return text;
}

std::string note_entry_text(int note, int octave) {
    if (note < 0 || note >= kNotes) return "";
    char text[32];
    std::snprintf(text, sizeof text, kNotePatterns[note], octave,
                  static_cast<double>(note_frequency(note, octave)));
    return text;
}

void build_all_bands_page(CViewContainer* page, PageContext& context, AllBandsControls& controls) {
    BitmapSlots& images = context.bitmaps;
    PageEngine& engine = context.engine;
    const CCoord W = images.width(kKnobCellImage);
    auto p = [&](long index) { return engine.get_parameter(static_cast<int>(index)); };
    std::array<BandReading, kBands> readings;
    for (int i = 0; i < kBands; ++i)
        readings[static_cast<std::size_t>(i)] = engine.ir1_band(i);

    for (int i = 0; i < kBands; ++i) {
        auto* button = add_button(page, context, kOnOffTag + i, 45, 24 + row_top(i), kRadioImage);
        button->setDefaultValue(0.0f);
        button->setValue(p(plugin::ir1_band(i, plugin::kBandOn)));
        controls.on_off[static_cast<std::size_t>(i)] = button;
    }
    for (int i = 0; i < kBands; ++i)
        controls.gain[static_cast<std::size_t>(i)] =
            slider(page, context, kGainTag + i, 65, 28 + row_top(i), kWideTrackImage,
                   p(plugin::ir1_band(i, plugin::kBandGain)));
    for (int i = 0; i < kBands; ++i)
        controls.gain_field[static_cast<std::size_t>(i)] = add_value_field(
            page, context, kGainFieldTag + i, CRect(153, 24 + row_top(i), 157 + W, 40 + row_top(i)),
            readings[static_cast<std::size_t>(i)].gain, string_convert_gain);
    for (int i = 0; i < kBands; ++i)
        controls.freq[static_cast<std::size_t>(i)] =
            slider(page, context, kFreqTag + i, 203, 28 + row_top(i), kWideTrackImage,
                   p(plugin::ir1_band(i, plugin::kBandFreq)));
    for (int i = 0; i < kBands; ++i)
        controls.freq_field[static_cast<std::size_t>(i)] = add_value_field(
            page, context, kFreqFieldTag + i, CRect(289, 24 + row_top(i), 296 + W, 40 + row_top(i)),
            readings[static_cast<std::size_t>(i)].freq, string_convert_freq);
    for (int i = 0; i < kBands; ++i)
        controls.q[static_cast<std::size_t>(i)] =
            slider(page, context, kQTag + i, 348, 28 + row_top(i), kQTrackImage,
                   p(plugin::ir1_band(i, plugin::kBandQ)));
    for (int i = 0; i < kBands; ++i)
        controls.q_field[static_cast<std::size_t>(i)] = add_value_field(
            page, context, kQFieldTag + i, CRect(390, 24 + row_top(i), 396 + W, 40 + row_top(i)),
            readings[static_cast<std::size_t>(i)].q, string_convert_q);

    CBitmap* note_image = images.get(kNoteMenuImage);
    for (int i = 0; i < kBands; ++i) {
        const CRect rect = rect_at(336, 26 + row_top(i), note_image->getWidth(), note_image->getHeight());
        auto* menu =
            new COptionMenu(rect, context.listener, kNoteMenuTag + i, note_image, nullptr, kImageOnlyMenu);
        for (int o = 0; o < kOctaves; ++o) {
            auto* octave = new COptionMenu(rect, context.listener, kOctaveMenuTag + kOctaves * i + o, nullptr,
                                           nullptr, kImageOnlyMenu);
            controls.octave_menu[static_cast<std::size_t>(i)][static_cast<std::size_t>(o)] = octave;
            menu->addEntry(octave, octave_entry_text(o).c_str());
            for (int n = 0; n < kNotes; ++n)
                octave->addEntry(note_entry_text(n, o).c_str());
            octave->forget(); // the note menu keeps it
        }
        menu->setBackColor(kWhiteCColor);
        menu->setFrameColor(kWhiteCColor);
        controls.note_menu[static_cast<std::size_t>(i)] = add(page, menu);
    }

    CBitmap* mode_image = images.get(kModeMenuImage);
    for (int i = 0; i < kBands; ++i) {
        const CRect rect = rect_at(436, 26 + row_top(i), mode_image->getWidth(), mode_image->getHeight());
        COptionMenu* menu = nullptr;
        if (i < 2)
            menu = make_menu(context, kModeTag + i, rect, mode_image, kTextMenu,
                             {"Peak     ", "L. Cut     ", "L. Shelf     "});
        else if (i == 2)
            menu = make_menu(context, kModeTag + i, rect, mode_image, kTextMenu, {"Peak     "});
        else
            menu = make_menu(context, kModeTag + i, rect, mode_image, kTextMenu,
                             {"Peak     ", "H. Cut     ", "H. Shelf     "});
        style_text(menu, context.colours, kRightText);
        // The menu takes the integer part of twice the mode value and ignores one naming no entry.
        menu->setValue(2.0f * p(plugin::ir1_band(i, plugin::kBandMode)));
        menu->invalid();
        controls.mode_menu[static_cast<std::size_t>(i)] = add(page, menu);
    }
    images.release_all();
}

} // namespace editor::pages
