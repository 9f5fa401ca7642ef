#include "editor/unbuilt_pages/page_builder.h"

#include "editor/pages/builders/page_builders.h"
#include "editor/unbuilt_pages/delay_notes.h"
#include "editor/unbuilt_pages/value_texts.h"
#include "plugin/parameter_ids.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace unbuilt_pages {

using namespace VSTGUI;

namespace {

constexpr long kMeterSegments = 2000;
constexpr long kDisplayStyle = 1;
constexpr CCoord kSliderHandleRoom = 9; // the handle stops this far before the right edge
constexpr CCoord kSwitchFrame = 32;

// Loads each image once for one build and releases them all at its end.
class PageImages {
  public:
    PageImages() = default;
    PageImages(const PageImages&) = delete;
    PageImages& operator=(const PageImages&) = delete;
    ~PageImages() {
        for (auto& [id, bitmap] : loaded_)
            bitmap->forget();
    }
    CBitmap* get(int id) {
        if (id <= 0) return nullptr;
        auto found = loaded_.find(id);
        if (found != loaded_.end()) return found->second;
        auto* bitmap = new CBitmap(CResourceDescription(id));
        loaded_.emplace(id, bitmap);
        return bitmap;
    }
    CCoord width(int id) { return id > 0 ? get(id)->getWidth() : 0; }
    CCoord height(int id) { return id > 0 ? get(id)->getHeight() : 0; }

  private:
    std::map<int, CBitmap*> loaded_;
};

struct Geometry {
    PageImages& images;
    CCoord page_width;
    CCoord cell() { return images.width(kKnobCellImage); }
    CCoord resolve(const Coord& c) {
        return c.c + c.cells * cell() + (c.widths ? c.widths * images.width(c.of_image) : 0);
    }
};

CRect rectangle(const Control& row, Geometry& g) {
    const CCoord x = g.resolve(row.x), y = g.resolve(row.y);
    const CCoord W = g.cell();
    const CCoord wi = g.images.width(row.image), hi = g.images.height(row.image);
    switch (row.box) {
    case Box::KnobCell:
        return CRect(x, y, x + W, y + W);
    case Box::SmallKnob: {
        const CCoord w = g.images.width(kSmallKnobImage);
        const CCoord d = (W - w) / 2;
        return CRect(x + d, y + d, x + d + w, y + d + w);
    }
    case Box::Image:
        return CRect(x, y, x + wi, y + hi);
    case Box::ImageHalf:
        return CRect(x, y, x + wi, y + hi / 2);
    case Box::ImageThird:
        return CRect(x, y, x + wi, y + hi / 3);
    case Box::KnobFrame:
        return CRect(x, y, x + wi, y + hi / kKnobFrames);
    case Box::CentredInCell: {
        const CCoord left = x + W / 2 - wi / 2, top = y + W / 2 - wi / 2;
        return CRect(left, top, left + wi, top + hi / 2);
    }
    case Box::FromRightEdge: {
        const CCoord left = g.page_width - 1 - wi;
        return CRect(left, y, left + wi, y + hi / 2);
    }
    case Box::ImageAbove:
        return CRect(x, y - hi, x + wi, y);
    case Box::Rect:
        return CRect(x, y, g.resolve(row.right), g.resolve(row.bottom));
    case Box::ToPageRight:
        return CRect(x, y, g.page_width, g.resolve(row.bottom));
    case Box::AfterImageHalf:
        return CRect(x, y, std::min(x + row.right.c, g.page_width), y + g.images.height(row.image2) / 2);
    }
    return CRect(x, y, x, y);
}

CHoriTxtAlign alignment(Align align) {
    switch (align) {
    case Align::Left:
        return kLeftText;
    case Align::Right:
        return kRightText;
    case Align::Centre:
        break;
    }
    return kCenterText;
}

// Every text view of these pages: small font, black on white, white frame, opaque.
void style_text(CParamDisplay* view, const Control& row) {
    view->setFont(kNormalFontSmall);
    view->setFontColor(kBlackCColor);
    view->setBackColor(kWhiteCColor);
    view->setFrameColor(kWhiteCColor);
    view->setTransparency(false);
    view->setHoriAlign(alignment(row.align));
}

// The IR2 name labels: the IR page's texts for the second slot.
std::pair<std::string, std::string> ir2_names(const PageValues& v) {
    return editor::pages::ir_label_texts(2, v.ir2_a_path, v.ir2_b_path, v.ir2_topology);
}

float ir2_band_reading(const IrBandReading& band, int field) {
    switch (field) {
    case kReadingFreq:
        return band.freq_hz;
    case kReadingFreqEnd:
        return band.freq_end_hz;
    case kReadingGain:
        return band.gain_db;
    case kReadingGainEnd:
        return band.gain_end_db;
    case kReadingQ:
        return band.q;
    default:
        return 0.f;
    }
}

float post_band_reading(const PostBandReading& band, int field) {
    switch (field) {
    case kReadingFreq:
        return band.freq_hz;
    case kReadingFreqMod:
        return band.freq_mod_hz;
    case kReadingFreqModPhase:
        return band.freq_mod_phase;
    case kReadingGain:
        return band.gain_db;
    case kReadingGainMod:
        return band.gain_mod_db;
    case kReadingGainModPhase:
        return band.gain_mod_phase;
    case kReadingQ:
        return band.q;
    default:
        return 0.f;
    }
}

std::size_t band_slot(int band) {
    return static_cast<std::size_t>(std::clamp(band, 0, kBands - 1));
}

CView* make_view(const Control& row, const CRect& box, PageImages& images, CControlListener* listener,
                 const PageValues& values) {
    CBitmap* image = images.get(row.image);
    switch (row.kind) {
    case Kind::Knob:
        return new CAnimKnob(box, listener, row.tag, kKnobFrames, images.height(row.image) / kKnobFrames,
                             image);
    case Kind::OnOffButton:
        return new COnOffButton(box, listener, row.tag, image, 0);
    case Kind::MovieBitmap:
        return new CMovieBitmap(box, listener, row.tag, row.frames, images.height(row.image) / row.frames,
                                image);
    case Kind::VerticalSwitch:
        return new CVerticalSwitch(box, listener, row.tag, row.frames, kSwitchFrame, row.frames, image);
    case Kind::HorizontalSlider:
        return new CHorizontalSlider(box, listener, row.tag, static_cast<long>(box.left),
                                     static_cast<long>(box.right - kSliderHandleRoom), images.get(row.image2),
                                     image, CPoint(0, 0), VSTGUI::kLeft);
    case Kind::OptionMenu:
        return new COptionMenu(box, listener, row.tag, image, nullptr, row.menu_style);
    case Kind::ValueDisplay:
        return new CParamDisplay(box, nullptr, kDisplayStyle);
    case Kind::TextLabel:
        return new CTextLabel(box, label_text(row, values).c_str());
    case Kind::TempoField:
        if (values.ableton_live) return new CTextLabel(box, "BPM");
        return new CTextEdit(box, listener, row.tag, "BPM");
    case Kind::VuMeter:
        return new CVuMeter(box, image, images.get(row.image2), kMeterSegments, kVertical);
    }
    return nullptr;
}

void configure(CView* view, const Control& row, const PageValues& values) {
    if (auto* text = dynamic_cast<CParamDisplay*>(view)) {
        const bool styled = row.kind == Kind::ValueDisplay || row.kind == Kind::TextLabel ||
                            row.kind == Kind::TempoField ||
                            (row.kind == Kind::OptionMenu && !(row.menu_style & kNoTextStyle));
        if (styled) style_text(text, row);
        if (row.converter != Converter::None) text->setStringConvert(converter_function(row.converter));
    }
    if (auto* menu = dynamic_cast<COptionMenu*>(view))
        for (const char* entry : row.entries)
            menu->addEntry(entry);
    auto* control = dynamic_cast<CControl*>(view);
    if (!control) return;
    const bool ranged =
        row.kind == Kind::Knob || row.kind == Kind::MovieBitmap || row.kind == Kind::VerticalSwitch;
    if (ranged) {
        control->setMin(0.f);
        control->setMax(1.f);
    }
    if (row.has_default) control->setDefaultValue(row.default_value);
    if (row.value.source != Source::None) control->setValue(starting_value(row, values));
    if (row.redraw_after_value) control->invalid();
}

// The field shows the stored tempo; the engine then applies it and writes what the delay took.
void show_tempo(CView* view, const Control& row, const PageValues& values, const BuildHooks& hooks) {
    const DelayChannel& channel =
        values.delays[static_cast<std::size_t>(row.value.index)][static_cast<std::size_t>(row.value.field)];
    const std::string text = tempo_text(channel.tempo_bpm);
    if (auto* edit = dynamic_cast<CTextEdit*>(view))
        edit->setText(text.c_str());
    else if (auto* label = dynamic_cast<CTextLabel*>(view))
        label->setText(text.c_str());
    if (hooks.apply_delay_tempo)
        hooks.apply_delay_tempo(row.value.index, row.value.field, channel.tempo_bpm, view);
}

// Whether a row's view shows parameter `index`: its value reads it, or it follows it.
bool shows(const Control& row, int index) {
    const Source s = row.value.source;
    const bool reads = s == Source::Parameter || s == Source::SquaredTimesIr2 ||
                       s == Source::SquaredTimesIr2Env || s == Source::TopologyEntry;
    return (reads && row.value.index == index) || row.follows == index;
}

} // namespace

float starting_value(const Control& row, const PageValues& v) {
    const Value& rule = row.value;
    const float p = v.parameter(rule.index);
    switch (rule.source) {
    case Source::None:
    case Source::Zero:
        return 0.f;
    case Source::Parameter:
        return rule.scale * p + rule.offset;
    case Source::SquaredTimesIr2:
        return p * p * v.ir2_length_ms;
    case Source::SquaredTimesIr2Env:
        return p * p * v.ir2_envelope_ms;
    case Source::TopologyEntry:
        return p == 0.f ? 0.f : (p == 1.f ? 2.f : 1.f);
    case Source::Ir2Band:
        return ir2_band_reading(v.ir2_bands[band_slot(rule.index)], rule.field);
    case Source::PostBand:
        return post_band_reading(v.post_bands[band_slot(rule.index)], rule.field);
    case Source::Ir2Normalisation:
        return v.ir2_normalisation_gain;
    case Source::Ir2EqViewPosition:
        return v.ir2_eq_view_position;
    case Source::Lfo1Rate:
        return v.lfo1_rate_hz;
    case Source::Lfo2Rate:
        return v.lfo2_rate_hz;
    case Source::Lfo3Stored:
        return v.lfo3_rate_stored;
    case Source::NoteMenuIndex: {
        const DelayChannel& channel = v.delays[static_cast<std::size_t>(std::clamp(rule.index, 0, 2))]
                                              [rule.field == kRightChannel ? 1u : 0u];
        return static_cast<float>(delay_menu_index(channel.numerator, channel.denominator));
    }
    }
    return 0.f;
}

std::string label_text(const Control& row, const PageValues& v) {
    switch (row.label) {
    case LabelText::Empty:
        return {};
    case LabelText::Fixed:
        return row.text ? row.text : "";
    case LabelText::Ir2AName:
        return ir2_names(v).first;
    case LabelText::Ir2BName:
        return ir2_names(v).second;
    case LabelText::Ir2BandMode:
        return v.ir2_bands[band_slot(row.value.index)].mode_text;
    case LabelText::PostBandMode:
        return v.post_bands[band_slot(row.value.index)].mode_text;
    case LabelText::ChainState:
        return v.parameter(row.value.index) > 0.f ? "Chain IR1/IR2" : "Chain inactive";
    }
    return {};
}

std::string tempo_text(float tempo) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(tempo));
    return text;
}

CControl* BuiltPage::control(long tag) const {
    if (tag == kNoTag) return nullptr;
    for (const BuiltView& built : views)
        if (auto* c = dynamic_cast<CControl*>(built.view); c && built.row->tag == tag && c->getTag() == tag)
            return c;
    return nullptr;
}

std::vector<CView*> BuiltPage::showing(int index) const {
    std::vector<CView*> found;
    for (const BuiltView& built : views)
        if (shows(*built.row, index)) found.push_back(built.view);
    return found;
}

std::vector<CView*> refresh_parameter(const BuiltPage& page, int index, const PageValues& values) {
    std::vector<CView*> set;
    for (const BuiltView& built : page.views) {
        const Control& row = *built.row;
        if (!shows(row, index)) continue;
        if (auto* label = dynamic_cast<CTextLabel*>(built.view)) {
            label->setText(label_text(row, values).c_str());
        } else if (auto* control = dynamic_cast<CControl*>(built.view)) {
            float value = starting_value(row, values);
            if (row.value.source == Source::Ir2Normalisation && values.parameter(plugin::kIRNorm2) == 0.f)
                value = 0.f;
            control->setValue(value);
        }
        set.push_back(built.view);
    }
    return set;
}

BuiltPage build_page(const Page& page, CViewContainer* container, CControlListener* listener,
                     const PageValues& values, const BuildHooks& hooks) {
    PageImages images;
    for (int id : page.images)
        images.get(id);
    Geometry geometry{images, container->size.width()};
    BuiltPage built;
    built.views.reserve(page.controls.size());
    for (const Control& row : page.controls) {
        const CRect box = rectangle(row, geometry);
        CView* view = make_view(row, box, images, listener, values);
        configure(view, row, values);
        container->addView(view);
        if (row.kind == Kind::TempoField) show_tempo(view, row, values, hooks);
        built.views.push_back({&row, view});
    }
    return built;
}

} // namespace unbuilt_pages
