/*
 * Draws the IR1 display into a kept off-screen image and turns mouse, wheel and drop input into
 * parameter changes. draw repaints that image only while the out-of-date mark can be taken, then
 * copies it to the screen; repaint picks the IR view or the EQ view by display mode. Parameters
 * are read and written through the linked source, and colours come from the linked editor or from
 * the default scheme. hit_band stores the band under the pointer in selected_band_; onMouseMoved
 * drags that band after onMouseDown has set it. onMouseDown calls beginEdit, and onMouseUp or the
 * Control-click branch calls endEdit.
 */
#include "editor/display/vis_panel.h"

#include "dsp/biquad_filter.h"
#include "dsp/value_mappings.h"
#include "editor/browser/file_name_rules.h"
#include "editor/browser/slot_selection.h"
#include "gui/bitmap.h"
#include "gui/draw_context.h"
#include "irfile/buffer_ops.h"
#include "platform/notice_queue.h"
#include "plugin/ir_export.h"
#include "plugin/parameter_ids.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

using namespace VSTGUI;

namespace display {

namespace {

using namespace plugin; // the parameter names: kIROnOff1, kAttack1, kIR1Flt ...
// These helpers turn a band number (0 to kBands - 1) into the parameter index of one of its fields
// through ir1_band; the handles, the hit test and the mouse code all go through them.
int band_on_index(int b) {
    return ir1_band(b, kBandOn);
}
int band_mode_index(int b) {
    return ir1_band(b, kBandMode);
}
int band_freq_index(int b) {
    return ir1_band(b, kBandFreq);
}
int band_gain_index(int b) {
    return ir1_band(b, kBandGain);
}
int band_q_index(int b) {
    return ir1_band(b, kBandQ);
}
// The topology parameter is compared with this value by exact equality; when it matches, all five
// channel rows can be picked instead of three.
constexpr float kTrueStereo = 0.5f;
// The Alt-click mode cycle in onMouseDown skips this band index.
constexpr int kPeakOnlyBand = 2; // band 3 has only the peak mode

// Bounds the repaint loop in draw: if the out-of-date mark is still there after a pass, the loop
// runs again, up to this many passes.
constexpr int kMaxPasses = 10;
constexpr CColor kScaleTextColour{30, 30, 30, 255};
constexpr int kSmoothingAlpha = 80;
constexpr int kCurveShadeAlpha = 60;
// The right end of the EQ frequency axis when the source is not host-rate dependent.
constexpr double kDefaultMaxFrequency = 22050.0;
// Each frequency gets a tick on the EQ view's middle line; only 100, 1000 and 10000 also get a
// label.
constexpr std::array<int, 20> kGridFrequencies = {100,  200,  300,  400,  500,   600,  700,
                                                  800,  900,  1000, 2000, 3000,  4000, 5000,
                                                  6000, 7000, 8000, 9000, 10000, 20000};
// Appended to the exception text shown in the notice box after a failed repaint.
constexpr const char* kDrawContext = ": Editor: Draw ir vis area";

// Colour scheme entries of the display.
enum Entry {
    kScale = 7,
    kEnvelopeOn = 8,
    kEnvelopeOff = 9,
    kColumnAlphaOn = 10,
    kColumnAlphaOff = 11,
    kColumnOn = 12,
    kColumnOff = 13,
    kEqCurveOn = 14,
    kEqCurveOff = 15,
    kEqFillAlpha = 16,
    kFillActive = 17,
    kOutlineActive = 18,
    kOutlineInactive = 19,
    kFillInactive = 20,
    kLabelText = 21,
    kHandleOffFill = 22,
    kLabelBox = 23,
};

// The alpha is clamped because callers pass computed coverage values; for example 300 becomes 255
// and -5 becomes 0.
CColor with_alpha(CColor c, int alpha) {
    c.alpha = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
    return c;
}

// Draws with whatever frame colour the context holds at the time, so callers set the colour first.
void line(CDrawContext* c, long x0, long y0, long x1, long y1) {
    c->moveTo(CPoint(x0, y0));
    c->lineTo(CPoint(x1, y1));
}

// The envelope shape value: (0.5 + 0.5 cos(pi v + pi))^0.15, in single precision.
float shape(float v) {
    // Worked values: v = 0 gives cos(pi) = -1 and 0; v = 1 gives 1; v = 0.5 gives 0.5^0.15, about
    // 0.90. The curve rises steeply near 0.
    const float argument = static_cast<float>(std::numbers::pi * v + std::numbers::pi);
    return std::pow(0.5f + 0.5f * std::cos(argument), 0.15f);
}

// Inverse of the mid-pointed gain mapping (pointer y to gain value).
float gain_value(double ratio) {
    // Callers pass 1 - y / (h - 16), so the top row of the plot gives ratio 1 and the baseline
    // gives ratio 0.
    return log_unextend_low_unity_range_mid_pointed(static_cast<float>(ratio));
}

// The level of one band's view response at z, in dB (-1000 for |H| = 0).
double band_level_db(const biquad_filter& band, std::complex<double> z) {
    // Evaluates H(z) = (b0 z^2 + b1 z + b2) / (z^2 + a1 z + a2) with z on the unit circle; the
    // denominator's leading coefficient is taken as one. A magnitude of 2 gives about 6.02 dB, and
    // -1000 stands in for log10(0).
    const auto& c = band.get_view_coeffs_norm(); // a0, a1, a2, b0, b1, b2
    const std::complex<double> numerator =
        static_cast<double>(c[3]) * z * z + static_cast<double>(c[4]) * z + static_cast<double>(c[5]);
    const std::complex<double> denominator =
        z * z + static_cast<double>(c[1]) * z + static_cast<double>(c[2]);
    const double magnitude = std::abs(numerator / denominator);
    return magnitude == 0.0 ? -1000.0 : 20.0 * std::log10(magnitude);
}

} // namespace

// colour() reaches this whenever an editor is linked, so panels with and without an editor get the
// same scheme.
VSTGUI::CColor DisplayEditor::scheme_colour(int entry) {
    return default_scheme_colour(entry);
}

CColor default_scheme_colour(int entry) {
    // Entries that are switched on share the green, and those that are switched off share the
    // grey.
    const CColor green{145, 186, 67, 240}, grey{180, 180, 180, 220};
    switch (entry) {
    case kScale:
        return {130, 130, 130, 255};
    case kEnvelopeOn:
    case kColumnOn:
    case kEqCurveOn:
    case kOutlineActive:
        return green;
    case kEnvelopeOff:
    case kColumnOff:
    case kEqCurveOff:
    case kOutlineInactive:
        return grey;
    // Entries that hold an alpha level only keep it in their alpha byte.
    case kColumnAlphaOn:
        return {0, 0, 0, 175};
    case kColumnAlphaOff:
        return {0, 0, 0, 120};
    case kEqFillAlpha:
        return {0, 0, 0, 170};
    case kFillActive:
        return {195, 236, 117, 255};
    case kFillInactive:
        return {220, 220, 220, 220};
    case kLabelText:
        return kBlackCColor;
    case kHandleOffFill:
    case kLabelBox:
        return kWhiteCColor;
    default:
        return kBlackCColor;
    }
}

// Source, editor and image all start null; the links are set afterwards through
// set_parent_this_plugin and set_editor_parent, and the image is made on the first draw.
CVisPanel::CVisPanel(const CRect& r, CControlListener* listener, long tag, CBitmap* background)
    : IrDisplayBase(r, listener, tag, background) {}

// The copy shares the original's links, selected band and kept image.
CVisPanel::CVisPanel(const CVisPanel& other)
    : IrDisplayBase(other.size, other.getListener(), other.getTag(), other.getBackground()),
      source_(other.source_), editor_(other.editor_), image_(other.image_),
      selected_band_(other.selected_band_) {
    // The shared image gets one more reference here, and the destructor's forget releases it.
    if (image_) image_->remember();
    // The out-of-date mark is taken only when the original is already up to date, so the copy
    // starts in the same state as the image it shares.
    if (!other.is_oc_dirty()) take_oc_dirty();
    set_display_mode(other.display_mode());
    setValue(other.getValue());
}

// Releases this panel's reference to the kept image.
CVisPanel::~CVisPanel() {
    if (image_) image_->forget();
}

bool CVisPanel::isTypeOf(const char* name) const {
    return std::strcmp(name, "CVisPanel") == 0 || IrDisplayBase::isTypeOf(name);
}

// Without an editor the default scheme is used, so a panel can still draw its scale colours.
CColor CVisPanel::colour(int entry) const {
    return editor_ ? editor_->scheme_colour(entry) : default_scheme_colour(entry);
}

// Without a source every parameter reads 0, and set_param does nothing.
float CVisPanel::param(int index) const {
    return source_ ? source_->get_parameter(index) : 0.0f;
}

void CVisPanel::set_param(int index, float value) {
    if (source_) source_->set_parameter(index, value);
}

// Mouse and wheel points arrive in frame coordinates; subtracting the panel's top-left corner
// gives panel coordinates, where (0, 0) is the panel's corner.
CPoint CVisPanel::local(const CPoint& where) const {
    return CPoint(where.h - size.left, where.v - size.top);
}

// ---- Drawing

void CVisPanel::draw(CDrawContext* context) {
    // The image is made once, at the panel's size, and kept until the destructor; later draws
    // reuse it.
    if (!image_) image_ = new COffscreenContext(getFrame(), width(), height(), kWhiteCColor);
    std::string failure;
    int passes = 0;
    // When the mark cannot be taken, no pass runs and the kept image is copied as it is.
    while (passes < kMaxPasses && take_oc_dirty()) {
        ++passes;
        try {
            repaint(image_);
        } catch (const std::exception& e) {
            failure = e.what();
            break;
        }
    }
    if (failure.empty()) image_->copyFrom(context, size, CPoint(0, 0));
    setDirty(false);
    // A notice, after the paint: never from inside the drawing itself.
    if (!failure.empty()) MessageBoxA(nullptr, (failure + kDrawContext).c_str(), platform::kCaption, 0);
}

// Clears the image to white, lays the background bitmap over it, and sets the font and line
// defaults that both views start from.
void CVisPanel::repaint(COffscreenContext* image) {
    image->offset = CPoint(0, 0);
    image->setFillColor(kWhiteCColor);
    image->fillRect(CRect(0, 0, width(), height()));
    if (CBitmap* background = getBackground()) background->draw(image, CRect(0, 0, width(), height()));
    image->setFont(kNormalFontSmaller);
    image->setFontColor(kScaleTextColour);
    image->setLineWidth(1);
    // Both view functions use source_ and editor_ directly, so without both links only the
    // background is drawn; modes other than kModeIr1 and kModeIr1Eq also draw only the background.
    if (!source_ || !editor_) return;
    if (display_mode() == kModeIr1) draw_ir_view(image);
    if (display_mode() == kModeIr1Eq) draw_eq_view(image);
}

void CVisPanel::draw_ir_view(COffscreenContext* c) {
    // There is one column per pixel right of kDrawOrigin; for example, w = 600 gives n = 566.
    const long w = width(), h = height();
    const int n = static_cast<int>(std::max<long>(w - kDrawOrigin, 0));
    if (n == 0) return;
    const bool ir_on = editor_->shown_value(kIROnOff1) != 0.0f;
    // The floor must lie below 0 dB for the level scale to have a height.
    const float floor_db = static_cast<float>(std::min(editor_->get_vis_db(), -1));

    // 1-3. The envelope's y per column, unless the envelope is flat or a mixdown is shown.
    const float attack = param(kAttack1), decay = param(kDecay1), sustain = param(kSustain1),
                hold = param(kHold1);
    // When the envelope is flat, or a mixdown preview is shown, every column keeps 1.0 and no
    // curve is drawn; the level columns are then capped only at h - 17.
    const bool flat =
        attack == 0.0f && ((sustain == 1.0f && hold == 1.0f) || (decay == 1.0f && sustain == 1.0f));
    const bool curve = !source_->mixdown_preview() && !flat;
    std::vector<float> column(static_cast<size_t>(n), 1.0f);
    int end_column = n;
    if (curve) {
        const float release = param(kRelease1);
        // Attack, decay, hold and release are squared and sustain is used as it is; only the three
        // shaped stages get inversions, and the last two are 0.
        const float stages[5] = {attack * attack, decay * decay, sustain, hold * hold, release * release};
        const float shapes[3] = {shape(param(kAtk1Shp)), shape(param(kDec1Shp)), shape(param(kRel1Shp))};
        const float inversions[5] = {param(kAtk1ShpI), param(kDec1ShpI), param(kRel1ShpI), 0.0f, 0.0f};
        irfile::compute_adshr_envelope(column.data(), n, stages, shapes, inversions);
        // This is the floor as a linear amplitude; for example -60 dB gives 0.001. Values at or
        // below it are pinned to the floor.
        const float threshold = std::pow(10.0f, floor_db / 20.0f);
        const float bottom = static_cast<float>(h - 17);
        for (float& y : column) {
            const float level = y > threshold ? 20.0f * std::log10(y) : floor_db;
            // Maps dB to a pixel row, with 0 dB at row 0 and the floor at bottom. For example, h =
            // 200, floor -60 and level -30 give 183 * (1 - 30/60) = 91.5.
            y = bottom * (1.0f - (level - floor_db) / -floor_db);
        }
        // The curve and the smoothing stop at the first column after 0 that reaches the bottom; if
        // none does, end_column stays n.
        for (int i = 1; i < n; ++i)
            if (column[static_cast<size_t>(i)] >= bottom) {
                end_column = i;
                break;
            }

        // 4. The envelope curve, anti-aliased by hand.
        const CColor base = colour(ir_on ? kEnvelopeOn : kEnvelopeOff);
        // p holds the previous column's row; it starts at the first column's row, so the first
        // step is a small one.
        int p = static_cast<int>(column[0]) + 1;
        for (int i = 0; i <= std::min(end_column, n - 1); ++i) {
            const float y = column[static_cast<size_t>(i)];
            const int q = static_cast<int>(y) + 1;
            const long x = i + kDrawOrigin;
            int shade_from;
            // For a step of one row or less, the row is split between two pixels by its fraction.
            // For example, y = 40.25 gives q = 41, alpha 191 at row 41 and alpha 63 at row 42.
            if (std::abs(p - q) <= 1) {
                const float f = std::clamp(y + 1.0f, 0.0f, static_cast<float>(h));
                const int low = static_cast<int>(255.0f * (f - std::floor(f)));
                const int high = f == std::floor(f) ? 255 : static_cast<int>(255.0f * (std::ceil(f) - f));
                c->drawPoint(CPoint(x, q + 1), with_alpha(base, low));
                c->drawPoint(CPoint(x, q), with_alpha(base, high));
                shade_from = q;
            } else {
                const int lo = std::min(p, q), hi = std::max(p, q), s = hi - lo;
                for (int k = 0; k <= s; ++k) {
                    const int yk = p > q ? q + k : q - k;
                    const float t = static_cast<float>(k) / static_cast<float>(s);
                    c->drawPoint(CPoint(x - 1, yk), with_alpha(base, static_cast<int>(255.0f * t)));
                    c->drawPoint(CPoint(x, yk), with_alpha(base, static_cast<int>(255.0f * (1.0f - t))));
                }
                shade_from = hi;
            }
            // A faint line runs from four rows under the curve, stopped at the baseline, up to q.
            c->setFrameColor(with_alpha(base, kCurveShadeAlpha));
            line(c, x, std::min<long>(shade_from + 4, h - 16), x, q);
            p = q;
        }
    }

    // 5. The two traces, copied under the engine's lock.
    DisplayArrays arrays{};
    source_->copy_ir1_display(arrays);
    // Channel 0 is the All row: left takes the larger of arrays 0 and 2 and right the larger of
    // arrays 1 and 3. Channel k above 0 uses array k - 1 for both, in the label order.
    const int channel = std::clamp(editor_->selected_ir_channel(), 0, kIrChannels);
    std::array<float, kDisplayPoints> left{}, right{};
    for (int i = 0; i < kDisplayPoints; ++i) {
        const auto k = static_cast<size_t>(i);
        if (channel == 0) {
            left[k] = std::max(arrays[0][k], arrays[2][k]);
            right[k] = std::max(arrays[1][k], arrays[3][k]);
        } else {
            left[k] = right[k] = arrays[static_cast<size_t>(channel - 1)][k];
        }
    }

    // 6. Level columns, capped by the envelope; the arrays end at 565 columns.
    const CColor column_colour = with_alpha(colour(ir_on ? kColumnOn : kColumnOff),
                                            colour(ir_on ? kColumnAlphaOn : kColumnAlphaOff).alpha);
    const CColor smoothing = with_alpha(column_colour, kSmoothingAlpha);
    const int columns = std::min(n, kDisplayPoints);
    const float base_line = static_cast<float>(h - 16);
    long previous_top = h - 16;
    for (int i = 0; i < columns; ++i) {
        const auto k = static_cast<size_t>(i);
        // The cap is the envelope's height above the baseline; truncated trace values are limited
        // to it, so the columns never rise over the curve.
        const float cap = base_line - column[k];
        const int l = static_cast<int>(std::min(static_cast<float>(static_cast<int>(left[k])), cap));
        const int r = static_cast<int>(std::min(static_cast<float>(static_cast<int>(right[k])), cap));
        const long top = (h - 16) - std::max(l, r);
        const long x = i + kDrawOrigin;
        // A column is drawn only when the taller trace is more than one pixel high.
        if (top < h - 17) {
            c->setFrameColor(column_colour);
            line(c, x, h - 16, x, top + 1);
        }
        // From column 2 up to two columns before end_column, a translucent connector joins the
        // previous top to this one.
        if (i + 2 < end_column && i >= 2) {
            c->setFrameColor(smoothing);
            line(c, x - 1, previous_top, x - 1, top + 1);
            line(c, x, top + 1, x, top);
        }
        previous_top = top;
    }

    // 7. dB scale.
    c->setFrameColor(colour(kScale));
    c->setFontColor(kScaleTextColour);
    CRect label(0, 2, kDrawOrigin, 10);
    c->drawString("0 dB", label, 0, kRightText);
    // This is the label spacing; for example, h = 200 gives 38 - 3 = 35 pixels. With a floor of
    // -60, the labels read -12, -24 and so on down to -60.
    const long step = static_cast<long>((h - 8) / 5.0) - 3;
    for (int k = 1; k <= 5; ++k) {
        label.offset(0, step);
        char text[32];
        // The cast truncates toward zero; for example, with a floor of -7 the first label reads -1
        // dB.
        std::snprintf(text, sizeof text, "%i dB", static_cast<int>(k * floor_db / 5.0));
        c->drawString(text, label, 0, kRightText);
    }

    // 8. Time scale.
    double seconds = source_->ir1_length_ms() / 1000.0;
    // In a mixdown preview the scale covers the longer of the two IRs, and a negative length is
    // shown as 0.
    if (source_->mixdown_preview())
        seconds = std::max(source_->ir1_length_ms(), source_->ir2_length_ms()) / 1000.0;
    seconds = std::max(seconds, 0.0);
    // a is a quarter of the plot width. After the fourth label the box moves 30 pixels back, so
    // the left-aligned end label stays inside the panel.
    const long a = (w - kDrawOrigin) / 4;
    CRect time(16, h - 11, 16 + 50, h - 11 + 8);
    for (int k = 0; k <= 4; ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f sec", k * 0.25 * seconds);
        c->drawString(text, time, 0, k == 4 ? kLeftText : kCenterText);
        time.offset(a, 0);
        if (k == 3) time.offset(-30, 0);
    }

    // 9. Axes and ticks.
    line(c, kDrawOrigin, h - 16, w, h - 16);
    line(c, kDrawOrigin, 0, kDrawOrigin, h - 12);
    // These are the five tick positions matching the time labels, each nudged by a pixel or two.
    for (long x : {34L, 35 + a, 36 + 2 * a, 37 + 3 * a, 33 + 4 * a})
        line(c, x, h - 18, x, h - 12);

    // 10. Channel labels.
    if (editor_->channel_selection_enabled())
        draw_ir_selection_labels(c, 1, editor_->selected_ir_channel(), param(kIROnOff1) != 1.0f,
                                 param(kIRTplgy1) == kTrueStereo);
}

void CVisPanel::draw_eq_view(COffscreenContext* c) {
    const long w = width(), h = height();
    const int n = static_cast<int>(std::max<long>(w - kDrawOrigin, 0));
    // The frame colour is saved because the scale and the handles change it; it is restored at the
    // end.
    const CColor frame_before = c->getFrameColor();

    // 1. Copies of the band filters, taken under the engine's lock.
    std::array<std::unique_ptr<biquad_filter>, kBands> bands;
    std::array<biquad_filter*, kBands> pointers{};
    for (size_t b = 0; b < bands.size(); ++b) {
        bands[b] = std::make_unique<biquad_filter>();
        pointers[b] = bands[b].get();
    }
    source_->copy_ir1_bands(pointers.data());
    const CColor curve = colour(editor_->shown_value(kIR1Flt) != 0.0f ? kEqCurveOn : kEqCurveOff);
    const CColor fill = with_alpha(curve, colour(kEqFillAlpha).alpha);

    // 2-5. Response per column.
    const double max_frequency = source_->host_rate_dependent()
                                     ? static_cast<double>(source_->internal_sample_rate() / 2)
                                     : kDefaultMaxFrequency;
    // Band 0's sample rate is used for all bands, and 44100 is used when that rate is not
    // positive.
    const double rate = static_cast<double>(bands[0]->get_freq_fs());
    const long middle = (h - 16) / 2;
    int p = 0;
    for (int i = 0; i < n; ++i) {
        // t runs from 0 to (n - 1) / n, and each column's frequency comes from t through
        // log_extend_low_unity_range, scaled by max_frequency.
        const double t = static_cast<double>(i) / static_cast<double>(n);
        const double f = max_frequency * log_extend_low_unity_range(static_cast<float>(t));
        const double omega = 2.0 * std::numbers::pi * f / (rate > 0.0 ? rate : 44100.0);
        const std::complex<double> z(std::cos(omega), std::sin(omega));
        double sum = 0.0;
        for (const auto& band : bands)
            sum += band_level_db(*band, z) / -40.0;
        const int y = static_cast<int>(std::clamp<long>(
            static_cast<long>(static_cast<double>(h - 18) * sum + static_cast<double>(middle)), 0, h - 16));
        // Setting p to the first column's row keeps the first column out of the run branch.
        if (i == 0) p = y;
        const long x = i + kDrawOrigin;
        if (std::abs(p - y) <= 1) {
            // For small steps, the point and its fill are drawn only while the summed level stays
            // within ±40 dB, that is while sum is between -1 and 1.
            if (sum > -1.0 && sum < 1.0) {
                // This is the unrounded row, split over rows y and y - 1 by its fraction, as in
                // the IR view.
                const double exact =
                    std::clamp(std::floor((h - 16) * 0.5) + (h - 18) * sum, 0.0, static_cast<double>(h - 16));
                c->drawPoint(CPoint(x, y),
                             with_alpha(curve, static_cast<int>(255.0 * (exact - std::floor(exact)))));
                c->drawPoint(CPoint(x, y - 1),
                             with_alpha(curve, static_cast<int>(255.0 * (std::ceil(exact) - exact))));
                c->setFrameColor(fill);
                line(c, x, h - 16, x, y);
            }
        } else {
            // For a bigger step the ramp is drawn in column x - 1 only, followed by the fill line
            // at x.
            const int s = std::abs(p - y);
            for (int k = 0; k <= s; ++k) {
                const double ratio = static_cast<double>(k) / s;
                if (p > y)
                    c->drawPoint(CPoint(x - 1, y + k), with_alpha(curve, static_cast<int>(255.0 * ratio)));
                else
                    c->drawPoint(CPoint(x - 1, y - k),
                                 with_alpha(curve, static_cast<int>(255.0 * (1.0 - ratio))));
            }
            c->setFrameColor(fill);
            line(c, x, h - 16, x, y);
        }
        p = y;
    }

    // 7. Scale.
    c->setFrameColor(colour(kScale));
    c->setFontColor(kScaleTextColour);
    line(c, kDrawOrigin, middle, w, middle);
    line(c, kDrawOrigin, 0, kDrawOrigin, h - 16);
    CRect label(0, 2, kDrawOrigin, 10);
    // This spaces nine labels from +20 down to -20 dB; for example, h = 200 gives 19 + 2 = 21
    // pixels.
    const long step = static_cast<long>((h - 16 - 8) / 9.0) + 2;
    for (int db = 20; db >= -20; db -= 5) {
        char text[32];
        std::snprintf(text, sizeof text, "%i dB", db);
        c->drawString(text, label, 0, kRightText);
        label.offset(0, step);
    }

    // 8. Frequency grid.
    for (int frequency : kGridFrequencies) {
        // Each tick's column is the frequency's fraction of max_frequency passed through
        // log_unextend_low_unity_range and scaled by n.
        const long x =
            kDrawOrigin +
            static_cast<long>(static_cast<double>(n) *
                              log_unextend_low_unity_range(static_cast<float>(frequency / max_frequency)));
        line(c, x, middle - 2, x, middle + 6);
        char text[32] = {};
        // The text stays empty for the other grid frequencies, so they get a tick but no label.
        if (frequency == 100) std::snprintf(text, sizeof text, "%i Hz", frequency);
        if (frequency == 1000 || frequency == 10000)
            std::snprintf(text, sizeof text, "%i kHz", frequency / 1000);
        if (text[0]) c->drawString(text, CRect(x - 15, middle + 8, x - 15 + 35, middle + 18), 0, kCenterText);
    }

    // 9. Handles.
    draw_handles(c);
    c->setFrameColor(frame_before);
}

// Slots other than 1 and 2 draw nothing, and the draw mode is restored afterwards. The box sits at
// fixed pixel positions whatever the panel size, with rows 14 pixels apart from 109, the same rows
// onMouseDown tests.
void CVisPanel::draw_ir_selection_labels(COffscreenContext* c, int slot, int selected, bool slotOff,
                                         bool trueStereo) {
    if (slot != 1 && slot != 2) return;
    const CDrawMode mode = c->getDrawMode();
    c->setDrawMode(kAntialias);
    const CColor box = colour(kLabelBox);
    c->setFillColor(with_alpha(box, 100));
    c->setFrameColor(with_alpha(box, 150));
    c->drawRect(CRect(528, 107, 584, 177), kDrawFilledAndStroked);
    static constexpr const char* kTexts[5] = {"IR%d: All", "IR%d-A: L", "IR%d-A: R", "IR%d-B: L",
                                              "IR%d-B: R"};
    c->setFont(kNormalFontVerySmall);
    const CColor white_fill = with_alpha(kWhiteCColor, 150);
    for (int k = 0; k < 5; ++k) {
        const long top = 109 + 14 * k;
        // Without true stereo, rows 3 and 4 are greyed and never show as selected.
        const bool unselectable = !trueStereo && k >= 3;
        CColor dot_fill = white_fill, outline = colour(slotOff ? kOutlineInactive : kOutlineActive);
        CColor text_colour = colour(kLabelText);
        if (unselectable) {
            outline = colour(kOutlineInactive);
            text_colour = colour(kOutlineInactive);
        } else if (k == selected) {
            dot_fill = colour(slotOff ? kFillInactive : kFillActive);
        }
        c->setFillColor(dot_fill);
        c->setFrameColor(outline);
        c->drawEllipse(CRect(572, top, 582, top + 10), kDrawFilledAndStroked);
        char text[32];
        // The slot number fills the format; for example, slot 1 and row 1 give "IR1-A: L".
        std::snprintf(text, sizeof text, kTexts[k], slot);
        c->setFontColor(text_colour);
        c->drawString(text, CRect(530, top, 570, top + 12), 0, kLeftText);
    }
    c->setDrawMode(mode);
}

void CVisPanel::draw_handles(COffscreenContext* c) {
    const long w = width(), h = height();
    const CDrawMode mode = c->getDrawMode();
    c->setDrawMode(kAntialias);
    c->setFont(kNormalFontVerySmall);
    // W and H are the plot's width and height below the time scale.
    const long W = w - kDrawOrigin, H = h - 16;
    const bool eq_on = editor_->shown_value(kIR1Flt) > 0.0f;
    for (int b = 0; b < kBands; ++b) {
        CColor outline = colour(eq_on ? kOutlineActive : kOutlineInactive);
        CColor fill = with_alpha(colour(eq_on ? kFillActive : kFillInactive), 150);
        const float on = param(band_on_index(b));
        if (on == 0.0f) fill = with_alpha(colour(kHandleOffFill), 180);
        const float frequency = param(band_freq_index(b)), gain = param(band_gain_index(b));
        // The frequency parameter (0 to 1) is scaled across W, and 6 is taken off to centre the
        // 13-pixel circle. The result is kept between kDrawOrigin and w - 13; for example, w = 600
        // and 0.5 give 283 + 34 - 6 = 311.
        const long hx = std::max<long>(
            kDrawOrigin, std::min<long>(static_cast<long>(frequency * W + kDrawOrigin) - 6, w - 13));
        long hy = std::max<long>(
            0, std::min<long>(
                   static_cast<long>((1.0f - log_extend_low_unity_range_mid_pointed(gain)) * H) - 6, H - 13));
        const int band_mode = source_->ir1_band_mode(b);
        if (band_mode == biquad_filter::kLowPass || band_mode == biquad_filter::kHighPass)
            hy = static_cast<long>(H * 0.5) - 6;
        c->setFillColor(fill);
        c->setFrameColor(outline);
        c->drawEllipse(CRect(hx, hy, hx + 13, hy + 13), kDrawFilledAndStroked);
        // A band that is switched on gets five rings, each with alpha divided by 1.8; an outline
        // alpha of 240 gives 133, 73, 40, 22 and 12. The number is centred in the last ring.
        const int rings = on == 1.0f ? 5 : 1;
        int alpha = outline.alpha;
        CRect ring;
        for (int k = 0; k < rings; ++k) {
            alpha = static_cast<int>(alpha / 1.8);
            c->setFrameColor(with_alpha(outline, alpha));
            ring = CRect(hx - 1 - k, hy - 1 - k, hx + 14 + k, hy + 14 + k);
            c->drawEllipse(ring, kDrawStroked);
        }
        char text[8];
        std::snprintf(text, sizeof text, "%d", b + 1);
        c->setFontColor(colour(kLabelText));
        c->drawString(text, ring, 0, kCenterText);
    }
    c->setDrawMode(mode);
}

// ---- Mouse, wheel and drop

int CVisPanel::hit_band(const CPoint& where) {
    // All bands are tested in order, so where handles overlap, the highest-numbered match wins.
    selected_band_ = -1;
    const double w = static_cast<double>(width()), h = static_cast<double>(height());
    const double x = static_cast<double>(where.h), y = static_cast<double>(where.v);
    // span uses kInputOrigin and must match the mapping in onMouseMoved.
    const double span = w - kInputOrigin, gain_span = h - 16;
    for (int b = 0; b < kBands; ++b) {
        const float frequency = param(band_freq_index(b));
        // Without a source the mode is taken as peaking, so the gain parameter is used.
        const int band_mode = source_ ? source_->ir1_band_mode(b) : biquad_filter::kPeaking;
        const float gain = band_mode == biquad_filter::kLowPass || band_mode == biquad_filter::kHighPass
                               ? 0.5f
                               : param(band_gain_index(b));
        // The window is 16 pixels wide. For example, w = 600 and x = 300 accept frequencies
        // between 262/570 ≈ 0.460 and 278/570 ≈ 0.488.
        const bool in_x = (x - 38) / span < frequency && frequency < (x - 22) / span;
        // The window spans rows y - 8 to y + 8, converted to gain values with gain_value; low-pass
        // and high-pass bands are tested at gain 0.5.
        const bool in_y =
            gain_value(1.0 - (y + 8) / gain_span) < gain && gain < gain_value(1.0 - (y - 8) / gain_span);
        if (in_x && in_y) selected_band_ = b;
    }
    return selected_band_;
}

void CVisPanel::switch_band_on(int band) {
    // Only values of exactly 0 are written, so an already-on band or EQ is not set again.
    if (param(band_on_index(band)) == 0.0f) set_param(band_on_index(band), 1.0f);
    if (param(kIR1Flt) == 0.0f) set_param(kIR1Flt, 1.0f);
}

CMouseEventResult CVisPanel::onMouseDown(CPoint& where, const long& buttons) {
    const CPoint at = local(where);
    // 1. Channel labels (IR view).
    if (editor_ && editor_->channel_selection_enabled() && display_mode() == kModeIr1 && getBackground()) {
        const int rows = param(kIRTplgy1) == kTrueStereo ? 5 : 3;
        for (int k = 0; k < rows; ++k) {
            const long top = 109 + 14 * k;
            if (at.h > 572 && at.h < 624 && at.v > top && at.v < top + 12) {
                editor_->set_selected_ir_channel(k);
                set_oc_dirty();
                editor_->queue_redraw(this);
                break;
            }
        }
    }
    // This is reached after the label test, so outside the EQ view a label click still returns not
    // handled.
    if (display_mode() != kModeIr1Eq) return kMouseEventNotHandled;

    // 3-6. Handle actions.
    const int band = getBackground() ? hit_band(at) : (selected_band_ = -1);
    if (band >= 0) {
        // The buttons can combine; for example, Left plus Alt both switches the band on and cycles
        // its mode.
        if (buttons & kLButton) switch_band_on(band);
        if ((buttons & kAlt) && band != kPeakOnlyBand) {
            // The mode cycles 0 → 0.5 → 1 → 0, since k = int(2 * value) gives 0, 1 or 2.
            const int k = static_cast<int>(2.0f * param(band_mode_index(band)));
            set_param(band_mode_index(band), k < 2 ? static_cast<float>(k + 1) * 0.5f : 0.0f);
        }
        // Right click flips the on value between 0 and 1.
        if (buttons & kRButton) set_param(band_on_index(band), 1.0f - param(band_on_index(band)));
    }

    // 7. The edit gesture.
    if (!getBackground()) return kMouseEventNotHandled;
    // The edit opened here is closed by onMouseUp, or by endEdit in the Control-click branch.
    beginEdit();
    // Exactly Control plus Left resets the control's value to its default; no moved or up events
    // follow, so the edit is closed here.
    if (buttons == (kControl | kLButton)) {
        setValue(getDefaultValue());
        notify();
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // The first drag step is applied at once for the same point.
    return onMouseMoved(where, buttons);
}

CMouseEventResult CVisPanel::onMouseMoved(CPoint& where, const long& buttons) {
    if (display_mode() != kModeIr1Eq) return kMouseEventHandled;
    // Right button, any modifier or a double-click ends the drag step without changing anything.
    if (buttons & (kRButton | kShift | kControl | kAlt | kDoubleClick)) return kMouseEventNotHandled;
    const CPoint at = local(where);
    // selected_band_ comes from hit_band in onMouseDown or onWheel; -1 means no drag.
    if ((buttons & kLButton) && getBackground() && selected_band_ >= 0) {
        const long w = width(), h = height();
        if (at.h >= kInputOrigin && at.h <= w) {
            // This maps the same span that hit_band uses; for example, w = 600 and x = 315 give
            // 0.5.
            const float v = static_cast<float>(at.h - kInputOrigin) / static_cast<float>(w - kInputOrigin);
            if (v >= 0.0f && v <= 1.0f) set_param(band_freq_index(selected_band_), v);
        }
        // Without a source the mode is taken as low pass, so the gain is never written.
        const int band_mode = source_ ? source_->ir1_band_mode(selected_band_) : biquad_filter::kLowPass;
        const bool has_gain = band_mode == biquad_filter::kLowShelf ||
                              band_mode == biquad_filter::kHighShelf || band_mode == biquad_filter::kPeaking;
        if (has_gain && at.v >= 0 && at.v <= h - 16) {
            const float g = gain_value(1.0 - static_cast<double>(at.v) / static_cast<double>(h - 16));
            if (g >= 0.0f && g <= 1.0f) set_param(band_gain_index(selected_band_), g);
        }
    }
    return kMouseEventHandled;
}

// Closes the edit that onMouseDown opened.
CMouseEventResult CVisPanel::onMouseUp(CPoint&, const long&) {
    endEdit();
    return kMouseEventHandled;
}

bool CVisPanel::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (!getMouseEnabled()) return false;
    // The control's own wheel bookkeeping.
    const float increment = (buttons & kShift) ? getWheelInc() * 0.1f : getWheelInc();
    setValue(getValue() + distance * increment);
    bounceValue();
    beginEdit();
    if (display_mode() == kModeIr1Eq) {
        // The hit test also updates selected_band_, which a following drag will use.
        const int band = getBackground() ? hit_band(local(where)) : (selected_band_ = -1);
        if (band >= 0) {
            const float q = param(band_q_index(band));
            // Q moves by distance / 300 and is kept within 0 to 1; for example, a distance of 3
            // adds 0.01.
            set_param(band_q_index(band), std::min(1.0f, std::max(0.0f, q + distance / 300.0f)));
            switch_band_on(band);
        }
    }
    endEdit();
    return true;
}

namespace {
// A file of an IR audio kind, first in the drag.
bool drags_an_ir_file(CDragContainer* drag) {
    // Only the first item of the drag is looked at, and it must be a file.
    if (!drag || drag->getCount() < 1 || drag->getType(0) != CDragContainer::kFile) return false;
    const std::string& path = drag->item(0);
    return path.size() >= 5 && plugin::render::is_audio_file_name(path);
}
} // namespace

bool CVisPanel::acceptsDrop(CDragContainer* drag, const CPoint&) {
    return drags_an_ir_file(drag) && browser::fits_path_field(drag->item(0));
}

bool CVisPanel::onDrop(CDragContainer* drag, const CPoint&) {
    if (!drags_an_ir_file(drag)) return false;
    // The path is refused if it is shorter than five characters or is not an audio file name by
    // the render rules.
    const std::string& path = drag->item(0);
    // Only the IR view with both links loads anything; on success the browser rows are refreshed.
    if (display_mode() == kModeIr1 && source_ && editor_) {
        // A path too long for the field is refused here with a notice.
        if (!browser::load_dropped_ir1_file(source_->slots(), path, editor_->auto_pair())) return false;
        editor_->refresh_browser_rows();
        return true;
    }
    // Outside the IR view, or without both links, nothing is loaded and the result only says
    // whether the path fits the field.
    return browser::fits_path_field(path);
}

} // namespace display
