// Draws every editor image of the manifest into "bmp%05d.png" files of one folder.
// Usage: qv_imagegen <output folder>
#include "tools/imagegen/manifest.h"

#include "gui/font.h"

#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

using imagegen::Image;
using imagegen::Kind;

// A colour in cairo's 0 to 1 channel range; alpha defaults to opaque, so three-argument
// initialisers give solid colours.
struct Rgb {
    double r, g, b, a = 1.0;
};
// Scales 0..255 channels to cairo's 0..1 range, for example 255 gives 1.0 and 51 gives 0.2; alpha
// is passed through already in 0..1.
constexpr Rgb rgb(int r, int g, int b, double a = 1.0) {
    return {r / 255.0, g / 255.0, b / 255.0, a};
}

// One palette for every image.
const Rgb kWindow = rgb(47, 45, 51);
const Rgb kWindowLine = rgb(70, 67, 76);
const Rgb kWindowText = rgb(193, 190, 195);
const Rgb kPage = rgb(230, 228, 233);
const Rgb kPageEdge = rgb(201, 198, 206);
const Rgb kCaption = rgb(85, 82, 90);
const Rgb kField = rgb(244, 243, 244);
const Rgb kFieldEdge = rgb(178, 175, 182);
const Rgb kFace = rgb(211, 208, 215);
const Rgb kFaceEdge = rgb(142, 138, 148);
const Rgb kGlyph = rgb(60, 58, 64);
const Rgb kAccent = rgb(145, 186, 67);
// Accent for knobs labelled "level"; every other knob uses kAccent.
const Rgb kLevel = rgb(222, 140, 52);
// Also darkened by 0.8 at the bottom of the knob body gradient, and used as the slider handle
// fill.
const Rgb kKnobBody = rgb(58, 56, 62);
const Rgb kTrack = rgb(186, 183, 190);
const Rgb kWhite = rgb(255, 255, 255);

// Makes c the current source; every following fill or stroke uses it until another set or
// cairo_set_source.
void set(cairo_t* cr, const Rgb& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// Adds a closed sub-path only, with arcs going clockwise on screen from the top right corner; the
// caller fills or strokes it. The outline reads as a rounded rectangle only when r is at most half
// of w and h.
void rounded(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// The path is inset by half a pixel so the 1-pixel stroke falls on pixel centres. For example,
// box(0, 0, 20, 10) strokes from 0.5 to 19.5 and stays crisp inside the 20 by 10 cell.
// fill_preserve keeps the path for the stroke.
void box(cairo_t* cr, double x, double y, double w, double h, double r, const Rgb& fill, const Rgb& edge) {
    rounded(cr, x + 0.5, y + 0.5, w - 1, h - 1, r);
    set(cr, fill);
    cairo_fill_preserve(cr);
    set(cr, edge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

enum Align { Left, Centre, Right };

// Places s inside the w by h box. Left starts at x, Centre floors the half gap, and Right ceils
// the advance so the text ends at or before x + w. The baseline centres the ascent and descent
// band: with h = 10, ascent 7 and descent 2, it sits at y + 7.
void text(cairo_t* cr, std::string_view s, double x, double y, double w, double h, double size, const Rgb& c,
          Align align = Centre, bool bold = false) {
    // A null-terminated copy is needed because the toolkit font calls take a C string and a
    // string_view need not end in one.
    const std::string str(s);
    const VSTGUI::ToolkitFontExtents fe = VSTGUI::toolkit_font_extents(cr, size, bold);
    const double advance = VSTGUI::toolkit_text_advance(cr, str.c_str(), size, bold);
    double tx = x;
    if (align == Centre) tx = x + std::floor((w - advance) / 2);
    if (align == Right) tx = x + w - std::ceil(advance);
    set(cr, c);
    VSTGUI::show_toolkit_text(cr, tx, y + std::floor((h + fe.ascent - fe.descent) / 2), str.c_str(), size,
                              bold);
}

// A width-1 line is crisp only on half-pixel coordinates, which is why callers pass values such as
// 33.5.
void line(cairo_t* cr, double x0, double y0, double x1, double y1, const Rgb& c, double width = 1) {
    set(cr, c);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
}

// Fills the closed three-point path in c; the stroke state is left untouched.
void triangle(cairo_t* cr, double x0, double y0, double x1, double y1, double x2, double y2, const Rgb& c) {
    set(cr, c);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// ---- the kinds

// Columns a knob's ring leaves clear on each side of its square: the level meters beside the
// gain knobs stand over the last three columns of the knob's cell.
constexpr double kKnobRingClear = 3.5;
constexpr double kKnobRingWidth = 2.5;

// Frames are stacked top to bottom, frame f starting at y0 = f * frameHeight, and v runs from 0 at
// the first frame to 1 at the last. For example, 101 frames give frame 50 the value 0.5. The last
// frame reaches v = 1 only when im.frames is at least two.
void draw_knob(cairo_t* cr, const Image& im, int frame) {
    const double s = im.width, c = s / 2, y0 = frame * im.frameHeight;
    const double v = frame / double(im.frames - 1);
    const Rgb accent = std::string_view(im.label) == "level" ? kLevel : kAccent;
    const double arcR = s / 2 - kKnobRingClear - kKnobRingWidth / 2, bodyR = arcR - kKnobRingWidth / 2 - 1;
    // cairo angles grow clockwise with y pointing down, so start lies at the lower left and the
    // sweep is 270 degrees. At v = 0.5, end = 1.5 pi, which points straight up.
    const double start = M_PI * 0.75, end = start + M_PI * 1.5 * v; // 225 degrees clockwise on screen
    // Round caps apply to the track, the value arc and the pointer. They are reset to butt at the
    // end because the same context draws every later frame.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, kKnobRingWidth);
    set(cr, kTrack);
    cairo_arc(cr, c, y0 + c, arcR, start, start + M_PI * 1.5);
    cairo_stroke(cr);
    // At v = 0 only the grey track is drawn, so the first frame shows no accent.
    if (v > 0) {
        set(cr, accent);
        cairo_arc(cr, c, y0 + c, arcR, start, end);
        cairo_stroke(cr);
    }
    // The vertical gradient spans just the body disc, lighter at the top and darker at the bottom.
    // The pattern is destroyed after the fill, since the source holds its own reference.
    cairo_pattern_t* body = cairo_pattern_create_linear(0, y0 + c - bodyR, 0, y0 + c + bodyR);
    cairo_pattern_add_color_stop_rgb(body, 0, 0.33, 0.32, 0.35);
    cairo_pattern_add_color_stop_rgb(body, 1, kKnobBody.r * 0.8, kKnobBody.g * 0.8, kKnobBody.b * 0.8);
    cairo_set_source(cr, body);
    cairo_arc(cr, c, y0 + c, bodyR, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    set(cr, kWhite);
    cairo_set_line_width(cr, 2);
    // The pointer runs along the end angle from a quarter of the body radius to 1.5 px inside its
    // rim, so it lines up with the tip of the value arc.
    cairo_move_to(cr, c + std::cos(end) * bodyR * 0.25, y0 + c + std::sin(end) * bodyR * 0.25);
    cairo_line_to(cr, c + std::cos(end) * (bodyR - 1.5), y0 + c + std::sin(end) * (bodyR - 1.5));
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// Draws the named symbol inside the w by h box, with u as the smaller side so shapes keep their
// proportions in non-square boxes. A name that matches no branch draws nothing.
void glyph(cairo_t* cr, std::string_view name, double x, double y, double w, double h, const Rgb& c) {
    const double cx = x + w / 2, cy = y + h / 2, u = std::min(w, h);
    if (name == "eject") {
        triangle(cr, cx, y + u * 0.2, x + w * 0.2, cy + u * 0.1, x + w * 0.8, cy + u * 0.1, c);
        set(cr, c);
        cairo_rectangle(cr, x + w * 0.2, cy + u * 0.2, w * 0.6, u * 0.15);
        cairo_fill(cr);
    } else if (name == "previous") {
        triangle(cr, x + w * 0.28, cy, x + w * 0.72, cy - u * 0.28, x + w * 0.72, cy + u * 0.28, c);
    } else if (name == "next") {
        triangle(cr, x + w * 0.72, cy, x + w * 0.28, cy - u * 0.28, x + w * 0.28, cy + u * 0.28, c);
    } else if (name == "up") {
        triangle(cr, cx, y + h * 0.25, cx - u * 0.35, y + h * 0.72, cx + u * 0.35, y + h * 0.72, c);
    } else if (name == "down") {
        triangle(cr, cx, y + h * 0.75, cx - u * 0.35, y + h * 0.28, cx + u * 0.35, y + h * 0.28, c);
    } else if (name == "clear") {
        line(cr, x + w * 0.3, y + h * 0.3, x + w * 0.7, y + h * 0.7, c, 1.5);
        line(cr, x + w * 0.7, y + h * 0.3, x + w * 0.3, y + h * 0.7, c, 1.5);
    } else if (name == "power") {
        set(cr, c);
        cairo_set_line_width(cr, 1.5);
        // The arc leaves a 1.2 radian opening centred on the top, and the vertical stroke drawn
        // next stands in that gap.
        cairo_arc(cr, cx, cy + u * 0.04, u * 0.27, -M_PI / 2 + 0.6, 3 * M_PI / 2 - 0.6);
        cairo_stroke(cr);
        line(cr, cx, cy - u * 0.32, cx, cy, c, 1.5);
    } else if (name == "lock") {
        set(cr, c);
        // The body runs down from just above the centre; the shackle is the half circle from pi to
        // 2 pi, which is the upper half on screen.
        cairo_rectangle(cr, x + w * 0.2, cy - 0.5, w * 0.6, h * 0.42);
        cairo_fill(cr);
        cairo_set_line_width(cr, 1);
        cairo_arc(cr, cx, cy - 0.5, w * 0.2, M_PI, 2 * M_PI);
        cairo_stroke(cr);
    }
}

// Two frames, with frame 1 on. Labels are checked in order: "power" gives a round button, then
// "invert", "LIN|LOG" and "REV"/"NORM" get special drawings, and any other label goes to glyph as
// a name.
void draw_toggle(cairo_t* cr, const Image& im, int frame) {
    const bool on = frame == 1;
    const double y = frame * im.frameHeight, w = im.width, h = im.frameHeight;
    std::string_view label = im.label;
    const bool round = label == "power";
    const Rgb face = on ? kAccent : kFace, edge = on ? rgb(105, 140, 45) : kFaceEdge;
    const Rgb ink = on ? kWhite : kGlyph;
    if (round) {
        set(cr, face);
        cairo_arc(cr, w / 2, y + h / 2, std::min(w, h) / 2 - 1, 0, 2 * M_PI);
        cairo_fill_preserve(cr);
        set(cr, edge);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        glyph(cr, label, 0, y, w, h, ink);
        return;
    }
    // The corner radius is capped at 3 and at a third of the height, for example h = 7 gives about
    // 2.33.
    box(cr, 0, y, w, h, std::min(3.0, h / 3), face, edge);
    if (label == "invert") {
        // Off: a falling curve; on: the same curve turned over.
        set(cr, ink);
        cairo_set_line_width(cr, 1.2);
        // The curve ends sit 2 px inside the top and bottom and 2.5 px inside the sides; on swaps
        // which end is high.
        cairo_move_to(cr, 2.5, y + (on ? h - 2 : 2));
        cairo_curve_to(cr, w * 0.5, y + (on ? h - 2 : 2), w * 0.5, y + (on ? 2 : h - 2), w - 2.5,
                       y + (on ? 2 : h - 2));
        cairo_stroke(cr);
        return;
    }
    if (label == "LIN|LOG") {
        // One image holds both words: LIN in the off frame and LOG in the on frame.
        text(cr, on ? "LOG" : "LIN", 0, y, w, h, 7, ink, Centre, true);
        return;
    }
    if (label == "REV" || label == "NORM") {
        text(cr, label, 0, y, w, h, 7, ink, Centre, true);
        return;
    }
    glyph(cr, label, 0, y, w, h, ink);
}

// Frame 0 is the unlit grey lamp and any other frame is lit, orange for "busy" and accent
// otherwise. The lit frame gets a translucent highlight offset 1.5 px up and left.
void draw_lamp(cairo_t* cr, const Image& im, int frame) {
    const double y = frame * im.frameHeight, s = im.width;
    const bool busy = std::string_view(im.label) == "busy";
    const Rgb lit = busy ? rgb(240, 120, 40) : kAccent;
    set(cr, frame ? lit : rgb(120, 117, 124));
    cairo_arc(cr, s / 2, y + s / 2, s / 2 - 1.5, 0, 2 * M_PI);
    cairo_fill_preserve(cr);
    set(cr, rgb(70, 68, 74));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (frame) {
        set(cr, rgb(255, 255, 255, 0.55));
        cairo_arc(cr, s / 2 - 1.5, y + s / 2 - 1.5, s / 6, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

// Any nonzero frame adds an accent dot of radius s/2 - 3.5, leaving a 2.5 px white ring inside the
// edge.
void draw_radio(cairo_t* cr, const Image& im, int frame) {
    const double y = frame * im.frameHeight, s = im.width;
    set(cr, kWhite);
    cairo_arc(cr, s / 2, y + s / 2, s / 2 - 1, 0, 2 * M_PI);
    cairo_fill_preserve(cr);
    set(cr, kFaceEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (frame) {
        set(cr, kAccent);
        cairo_arc(cr, s / 2, y + s / 2, s / 2 - 3.5, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

// A filter response glyph: bell, cut or shelf, for the low or the high end.
void filter_glyph(cairo_t* cr, int mode, bool high, double x, double y, double w, double h, const Rgb& c) {
    set(cr, c);
    // mode 0 is a bell, mode 1 falls to the bottom of the box and any other mode stops at 15
    // percent from the top. high chooses which end bends away from the baseline.
    cairo_set_line_width(cr, 1.5);
    // The flat level sits 60 percent down. For example, with y = 3 and h = 14, mid is 11.4, a mode
    // 1 end reaches 17 and a mode 2 end reaches 5.1.
    const double mid = y + h * 0.6;
    if (mode == 0) {
        cairo_move_to(cr, x, mid);
        cairo_curve_to(cr, x + w * 0.35, mid, x + w * 0.4, y, x + w * 0.5, y);
        cairo_curve_to(cr, x + w * 0.6, y, x + w * 0.65, mid, x + w, mid);
    } else {
        const double far = mode == 1 ? y + h : y + h * 0.15;
        double xs[4] = {x, x + w * 0.3, x + w * 0.5, x + w};
        // High: flat from the left, then bending toward far at the right edge. Low: the mirror
        // image, starting at far and flattening out to the right.
        if (high) {
            cairo_move_to(cr, xs[0], mid);
            cairo_curve_to(cr, x + w * 0.45, mid, x + w * 0.65, mid, x + w * 0.7, (mid + far) / 2);
            cairo_line_to(cr, x + w, far);
        } else {
            cairo_move_to(cr, xs[0], far);
            cairo_line_to(cr, x + w * 0.3, (mid + far) / 2);
            cairo_curve_to(cr, x + w * 0.35, mid, x + w * 0.55, mid, xs[3], mid);
        }
    }
    cairo_stroke(cr);
}

// frame indexes both name arrays and selects the glyph mode, so the image must have at most three
// frames. A label of "high" picks the high names, and any other label picks the low ones.
void draw_mode_switch(cairo_t* cr, const Image& im, int frame) {
    static const char* low[] = {"PEAK", "LO CUT", "LO SHELF"};
    static const char* high[] = {"PEAK", "HI CUT", "HI SHELF"};
    const std::string_view kind = im.label;
    const double y = frame * im.frameHeight, w = im.width, h = im.frameHeight;
    box(cr, 0, y, w, h, 3, kField, kFieldEdge);
    // The glyph fills the band from y + 3 to y + 17, and the caption sits below it from y + 19.
    filter_glyph(cr, frame, kind == "high", 6, y + 3, w - 12, 14, kAccent);
    text(cr, kind == "high" ? high[frame] : low[frame], 0, y + 19, w, 11, 7, kCaption, Centre, true);
}

// Frame n shows first[n] above a shared second word, so there are at most three frames.
void draw_topology(cairo_t* cr, const Image& im, int frame) {
    static const char* first[] = {"PARALLEL", "TRUE", "MONO TO"};
    const double y = frame * im.frameHeight, w = im.width, h = im.frameHeight;
    box(cr, 0, y, w, h, 4, kField, kFieldEdge);
    text(cr, first[frame], 0, y + 3, w, 11, 8, kGlyph, Centre, true);
    text(cr, "STEREO", 0, y + 14, w, 11, 8, kGlyph, Centre, true);
}

// Frame 1 is the selected tab, drawn in the page colour. A "top" tab has rounded upper corners and
// is open at its bottom edge; any other tab is mirrored.
void draw_tabs(cairo_t* cr, const Image& im, int frame) {
    const bool selected = frame == 1, top = std::string_view(im.label) == "top";
    const double y = frame * im.frameHeight, w = im.width, h = im.frameHeight;
    const Rgb fill = selected ? kPage : rgb(88, 85, 94);
    const double r = 4;
    set(cr, fill);
    // Clears any path left over, so the first arc starts from the move_to point only.
    cairo_new_path(cr);
    if (top) {
        cairo_move_to(cr, 1, y + h);
        // cairo_arc first draws a straight line from the current point to the arc start, which
        // gives the tab its left side.
        cairo_arc(cr, 1 + r, y + 1 + r, r, M_PI, 3 * M_PI / 2);
        cairo_arc(cr, w - 1 - r, y + 1 + r, r, -M_PI / 2, 0);
        cairo_line_to(cr, w - 1, y + h);
    } else {
        cairo_move_to(cr, 1, y);
        // The negative arcs turn counterclockwise on screen, which rounds the lower corners while
        // the path runs left to right.
        cairo_arc_negative(cr, 1 + r, y + h - 1 - r, r, M_PI, M_PI / 2);
        cairo_arc_negative(cr, w - 1 - r, y + h - 1 - r, r, M_PI / 2, 0);
        cairo_line_to(cr, w - 1, y);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
}

// A field box with a small downward arrow placed 4 to 10 px from the right edge.
void draw_menu_face(cairo_t* cr, const Image& im) {
    const double w = im.width, h = im.height();
    box(cr, 0, 0, w, h, 3, kField, kFieldEdge);
    triangle(cr, w - 10, h / 2 - 2, w - 4, h / 2 - 2, w - 7, h / 2 + 2, kGlyph);
}

void draw_menu_button(cairo_t* cr, const Image& im) {
    const std::string_view label = im.label;
    const double w = im.width, h = im.height();
    // The note head is a circle scaled 1.3 times horizontally. The path keeps its stretched shape
    // after cairo_restore, so the fill after the restore paints an ellipse.
    if (label == "note") {
        set(cr, kGlyph);
        cairo_save(cr);
        cairo_translate(cr, 4, h - 3.5);
        cairo_scale(cr, 1.3, 1);
        cairo_arc(cr, 0, 0, 2.2, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_fill(cr);
        line(cr, 6.5, h - 3.5, 6.5, 1.5, kGlyph, 1.2);
        line(cr, 6.5, 1.5, 9.5, 4, kGlyph, 1.2);
        return;
    }
    // The program menu's left part lies under the program name label: keep it clear.
    const double x0 = label == "PROGRAM" ? 22 : 0;
    // "BROWSER" is a dark button with an upward arrow at the left, and its label is centred in the
    // space to the right of the arrow.
    if (label == "BROWSER") {
        box(cr, 0, 0, w, h, 3, rgb(88, 85, 94), rgb(120, 117, 124));
        triangle(cr, 8, h / 2 + 2, 14, h / 2 + 2, 11, h / 2 - 2, kWindowText);
        text(cr, label, 16, 0, w - 18, h, 8, kWindowText, Centre, true);
        return;
    }
    box(cr, x0, 0, w - x0, h, 3, kFace, kFaceEdge);
    // The text box stops 12 px before the right edge so centred labels clear the arrow drawn next.
    text(cr, label, x0 + 3, 0, w - x0 - 15, h, 8, kGlyph, Centre, true);
    triangle(cr, w - 11, h / 2 - 2, w - 5, h / 2 - 2, w - 8, h / 2 + 2, kGlyph);
}

void draw_slider_track(cairo_t* cr, const Image& im) {
    const double w = im.width, h = im.height();
    // A "vertical" track is 6 px wide and centred across; any other label gives a 4 px tall track
    // centred down.
    if (std::string_view(im.label) == "vertical") {
        box(cr, w / 2 - 3, 0, 6, h, 3, rgb(200, 197, 204), kFaceEdge);
        return;
    }
    box(cr, 0, h / 2 - 2, w, 4, 2, rgb(200, 197, 204), kFaceEdge);
}

void draw_slider_handle(cairo_t* cr, const Image& im) {
    const double w = im.width, h = im.height();
    box(cr, 0, 0, w, h, std::min(2.0, h / 3), kKnobBody, rgb(30, 29, 33));
    // The grip line is drawn only on handles not much wider than tall: 10 by 12 gets one, 20 by 10
    // does not.
    if (w < h + 4) line(cr, w / 2, 2, w / 2, h - 2, kAccent, 1);
}

// Paints the whole surface, lit as a bottom-to-top gradient from accent through yellow at 70
// percent to red, or unlit as flat grey. Translucent lines then follow every 3 px; h = 9 gives
// lines at 3.5 and 6.5.
void draw_meter(cairo_t* cr, const Image& im, bool lit) {
    const double w = im.width, h = im.height();
    if (lit) {
        cairo_pattern_t* p = cairo_pattern_create_linear(0, h, 0, 0);
        cairo_pattern_add_color_stop_rgb(p, 0, kAccent.r, kAccent.g, kAccent.b);
        cairo_pattern_add_color_stop_rgb(p, 0.7, 0.93, 0.82, 0.25);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.92, 0.3, 0.2);
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_pattern_destroy(p);
    } else {
        set(cr, rgb(95, 92, 100));
        cairo_paint(cr);
    }
    for (double y = 3; y < h; y += 3)
        line(cr, 0, y + 0.5, w, y + 0.5, rgb(40, 38, 44, 0.5));
}

// Frame 1 is a page with three accent lines, frame 2 is a folder with a white up arrow, and every
// other frame is a plain folder.
void draw_icons(cairo_t* cr, const Image& im, int frame) {
    const double y = frame * im.frameHeight, s = im.width;
    const Rgb folder = rgb(214, 170, 80), edge = rgb(150, 115, 45);
    if (frame == 1) {
        box(cr, 3, y + 1, s - 6, s - 2, 1, kWhite, kFaceEdge);
        for (int k = 0; k < 3; ++k)
            line(cr, 5, y + 5 + 2.5 * k, s - 5, y + 5 + 2.5 * k, kAccent, 1);
        return;
    }
    box(cr, 1, y + 2, 6, 3, 1, folder, edge);
    box(cr, 1, y + 3, s - 2, s - 5, 1, folder, edge);
    if (frame == 2) triangle(cr, s / 2, y + 5, s / 2 - 3.5, y + 9, s / 2 + 3.5, y + 9, kWhite);
}

// The header is a rounded dark box 48 tall, and the rectangle from y 30 to 48 squares off its
// lower corners so the header meets the body in a straight line.
void draw_about(cairo_t* cr, const Image& im) {
    const double w = im.width, h = im.height();
    box(cr, 0, 0, w, h, 8, rgb(240, 239, 242), rgb(120, 117, 124));
    box(cr, 0, 0, w, 48, 8, kWindow, kWindow);
    set(cr, kWindow);
    cairo_rectangle(cr, 0.5, 30, w - 1, 18);
    cairo_fill(cr);
    text(cr, "QUORVELLANE VESK", 0, 8, w, 20, 16, kWhite, Centre, true);
    text(cr, "Pallisandrex", 0, 28, w, 14, 9, kWindowText, Centre);
    text(cr, "Convolution reverb", 0, 58, w, 16, 11, kGlyph, Centre);
    line(cr, 40, 84.5, w - 40, 84.5, kAccent, 1);
    // Right-aligned within w - 8, which leaves an 8 px margin at the right.
    text(cr, "Click to close", 0, h - 18, w - 8, 12, 8, kCaption, Right);
}

// ---- window and pages

void caption(cairo_t* cr, std::string_view s, double x, double y, double w) {
    // Every caption uses the same 10 px tall band, 7 point bold text, centred across w.
    text(cr, s, x, y, w, 10, 7, kCaption, Centre, true);
}

void brand(cairo_t* cr, double right, double y) {
    // right is the right edge of the text; the 140 px box extends left from it.
    text(cr, "QUORVELLANE VESK", right - 140, y, 140, 12, 8, rgb(120, 117, 124), Right, true);
}

// Paints the whole surface first, then draws a 1 px border on pixel centres.
void page_base(cairo_t* cr, double w, double h) {
    set(cr, kPage);
    cairo_paint(cr);
    set(cr, kPageEdge);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
    cairo_stroke(cr);
}

void field_strip(cairo_t* cr, double x, double y, double w, double h) {
    // A field-coloured strip with an edge lighter than kFieldEdge.
    box(cr, x, y, w, h, 2, kField, rgb(214, 211, 218));
}

// Captions of the pages of the sections this edition does not show (second IR slot, post EQ,
// mixer, choruses, delays): their controls are opaque, so the captions stay clear of them.
bool draw_unbuilt_page(cairo_t* cr, std::string_view page, double w) {
    // k is the width of a knob cell. Captions widen it by 4 on each side, so a cell at 142 gets a
    // caption from 138 to 184.
    const double k = 38;
    // A section's main page: its title at the top left and the brand at the bottom right.
    const auto titled = [&](std::string_view title) {
        text(cr, title, 54, 6, 80, 18, 11, kGlyph, Left, true);
        brand(cr, w - 6, 154);
    };
    const auto over_cells = [&](std::initializer_list<std::pair<const char*, double>> cells, double y) {
        for (const auto& [name, x] : cells)
            caption(cr, name, x - 4, y, k + 8);
    };
    // Returns true when it has drawn the page, which ends draw_page; otherwise it draws nothing
    // and returns false.
    if (page == "ir2") {
        titled("IR 2");
        // START and END stand clear of the reverse button between them.
        caption(cr, "START", 46, 46, 36);
        caption(cr, "END", 107, 46, 35);
        over_cells({{"PRE-DELAY", 4},
                    {"LENGTH", 142},
                    {"ATTACK", 188},
                    {"DECAY", 234},
                    {"SUSTAIN", 280},
                    {"HOLD", 326},
                    {"RELEASE", 372},
                    {"NORM", 418},
                    {"GAIN", 556}},
                   46);
        caption(cr, "TOPOLOGY", 464, 46, 84);
        // Rules at 33.5 are crisp 1 px lines; each section heading sits just under its rule.
        line(cr, 4, 33.5, 180, 33.5, kPageEdge);
        text(cr, "CROP AND STRETCH", 4, 35, 176, 9, 7, kAccent, Left, true);
        line(cr, 188, 33.5, 410, 33.5, kPageEdge);
        text(cr, "ENVELOPE", 188, 35, 222, 9, 7, kAccent, Left, true);
    } else if (page == "ir2eq" || page == "posteq") {
        titled(page == "ir2eq" ? "IR 2 EQ" : "POST EQ");
        if (page == "ir2eq")
            caption(cr, "VIEW", 2, 50, 40);
        else
            over_cells({{"LFO 1", 4}, {"LFO 2", 50}}, 46);
    } else if (page == "postband") {
        over_cells({{"GAIN", 16},
                    {"DEPTH", 62},
                    {"PHASE", 108},
                    {"FREQ", 154},
                    {"DEPTH", 200},
                    {"PHASE", 246},
                    {"Q", 292},
                    {"MODE", 338},
                    {"ON", 384}},
                   15);
        // Two short rules group the DEPTH and PHASE caption pairs, one rule over each pair.
        line(cr, 62, 13.5, 142, 13.5, kPageEdge);
        line(cr, 200, 13.5, 280, 13.5, kPageEdge);
    } else if (page == "mixer") {
        titled("MIXER");
        over_cells({{"LFO 3", 5},
                    {"IR1 GAIN", 51},
                    {"BAL 1", 97},
                    {"MOD", 141},
                    {"PHASE", 187},
                    {"IR2 GAIN", 237},
                    {"BAL 2", 283},
                    {"MOD", 325},
                    {"PHASE", 371},
                    {"IR1/IR2", 421},
                    {"MOD", 465},
                    {"GAIN", 511},
                    {"MIX", 557}},
                   46);
    } else if (page == "chorus" || page == "delay") {
        titled(page == "chorus" ? "CHORUS" : "DELAY");
    } else if (page == "chorusunit") {
        over_cells({{"DRY", 16},
                    {"WET", 62},
                    {"ON", 108},
                    {"FEEDBACK", 200},
                    {"WIDTH", 246},
                    {"DELAY", 292},
                    {"DEPTH", 338},
                    {"RATE", 384}},
                   26);
    } else if (page == "delayunit") {
        over_cells({{"DEPTH", 50},
                    {"RATE", 96},
                    {"FEEDBACK", 142},
                    {"CROSS", 188},
                    {"WET", 234},
                    {"DRY", 280},
                    {"DEPTH", 372},
                    {"RATE", 418},
                    {"FEEDBACK", 464},
                    {"CROSS", 510},
                    {"WET", 556}},
                   28);
        caption(cr, "NOTE", 2, 28, 46);
        caption(cr, "NOTE", 324, 28, 46);
        text(cr, "LEFT", 237, 9, 60, 11, 8, kCaption, Left, true);
        text(cr, "RIGHT", 382, 9, 60, 11, 8, kCaption, Left, true);
    } else {
        // Leaves the page to draw_page's own branches.
        return false;
    }
    return true;
}

// The page base is drawn for every label, so a label that no branch knows yields only the bare
// base.
void draw_page(cairo_t* cr, const Image& im) {
    const std::string_view page = im.label;
    const double w = im.width, h = im.height();
    page_base(cr, w, h);
    const double k = 38;
    if (draw_unbuilt_page(cr, page, w)) return;
    if (page == "ir") {
        text(cr, "IR 1", 54, 6, 80, 18, 11, kGlyph, Left, true);
        const char* names[] = {"PRE-DELAY", "START",   "END",  "LENGTH", "ATTACK",
                               "DECAY",     "SUSTAIN", "HOLD", "RELEASE"};
        // The reverse button stands at (83, 45), over the left part of the crop end knob's
        // caption: that caption is centred on the part of the knob to the button's right.
        constexpr double kReverseRight = 83 + 24;
        // Captions step 46 px. Most span x = 46i to 46i + 46, so PRE-DELAY covers 0 to 46. END (i
        // = 2) spans 108 to 135, since 4 + 92 + 38 - 107 = 27.
        for (int i = 0; i < 9; ++i)
            if (i == 2)
                caption(cr, names[i], kReverseRight + 1, 46, 4 + 46 * i + k - kReverseRight);
            else
                caption(cr, names[i], 4 + 46 * i - 4, 46, k + 8);
        caption(cr, "GAIN", 510, 46, k);
        caption(cr, "MIX", 556, 46, k);
        caption(cr, "TOPOLOGY", 418, 46, 84);
        line(cr, 4, 33.5, 180, 33.5, kPageEdge);
        text(cr, "CROP AND STRETCH", 4, 35, 176, 9, 7, kAccent, Left, true);
        line(cr, 188, 33.5, 410, 33.5, kPageEdge);
        text(cr, "ENVELOPE", 188, 35, 222, 9, 7, kAccent, Left, true);
        text(cr, "SHAPE", 160, 109, 26, 10, 6, kCaption, Left, true);
        // Value fields (drawn transparent over these strips).
        const double xs[] = {3, 49, 95, 140, 185, 231, 277, 323, 369, 507, 553};
        // Eleven strips 43 px wide and 11 tall at y = 99, just below the knob captions.
        for (double x : xs)
            field_strip(cr, x, 60 + k + 1, k + 5, 11);
        // Two full-width strips stacked at y 119 and 134, 4 px clear of the right border.
        field_strip(cr, 54, 81 + k, w - 58, 15);
        field_strip(cr, 54, 96 + k, w - 58, 15);
        brand(cr, w - 6, 154);
    } else if (page == "eq") {
        text(cr, "IR 1 EQ", 54, 6, 80, 18, 11, kGlyph, Left, true);
        caption(cr, "VIEW", 2, 50, 40);
        brand(cr, w - 6, 154);
    } else if (page == "band") {
        const char* names[] = {"FREQ",  "TARGET", "START", "END",  "GAIN", "TARGET",
                               "START", "END",    "Q",     "MODE", "ON"};
        const double xs[] = {14, 60, 106, 152, 198, 244, 290, 336, 382, 428, 474};
        // Eleven captions over cells 46 px apart at y 15, each widened by 4 px per side.
        for (int i = 0; i < 11; ++i)
            caption(cr, names[i], xs[i] - 4, 15, k + 8);
        line(cr, 60, 13.5, 188, 13.5, kPageEdge);
        line(cr, 244, 13.5, 372, 13.5, kPageEdge);
        const double fx[] = {12, 58, 104, 149, 196, 242, 288, 333, 380};
        for (double x : fx)
            field_strip(cr, x, 40 + k + 1, k + 7, 14);
        // A tenth strip at 426, matching the nine in fx.
        field_strip(cr, 426, 40 + k + 1, k + 7, 14);
    } else if (page == "allbands") {
        caption(cr, "ON", 38, 10, 26);
        caption(cr, "GAIN", 65, 10, 130);
        caption(cr, "FREQUENCY", 203, 10, 130);
        caption(cr, "Q", 348, 10, 86);
        caption(cr, "MODE", 436, 10, 72);
        // Rows are 16 px tall from y 24, numbered 1 to 5. Rows with an even index (labels 1, 3 and
        // 5) get a 3 percent dark shade.
        for (int i = 0; i < 5; ++i) {
            const double y = 24 + 16 * i;
            text(cr, std::to_string(i + 1), 24, y, 16, 16, 8, kCaption, Centre, true);
            if (i % 2 == 0) {
                set(cr, rgb(0, 0, 0, 0.03));
                cairo_rectangle(cr, 20, y, 490, 16);
                cairo_fill(cr);
            }
        }
    } else if (page == "settings") {
        text(cr, "SETTINGS", 54, 6, 120, 18, 11, kGlyph, Left, true);
        struct Label {
            const char* text;
            double x, y, w;
        };
        const Label labels[] = {{"SAMPLE RATE", 52, 47, 130},  {"LATENCY", 52, 86, 130},
                                {"TRUE STEREO", 190, 47, 130}, {"IR FOLDER", 190, 86, 130},
                                {"KNOB MODE", 323, 47, 90},    {"WET LOCK", 323, 86, 90},
                                {"IR DISPLAY", 415, 47, 90}};
        for (const Label& l : labels)
            text(cr, l.text, l.x, l.y, l.w, 10, 7, kCaption, Left, true);
        brand(cr, w - 6, 154);
    } else if (page == "browser" || page == "presets") {
        if (page == "browser") {
            // The name column has no caption: its parent row ("Parent directory") stands there.
            const double cols[] = {416, 462, 508, 564};
            const char* names[] = {"RATE", "BITS", "LENGTH", "CH"};
            for (int i = 0; i < 4; ++i)
                text(cr, names[i], cols[i], 44, 60, 10, 7, kCaption, Left, true);
            text(cr, "A  B", 9, 44, 30, 10, 7, kCaption, Left, true);
            // Fifteen rows of 16 px pitch from y 56; the even rows get 15 px stripes, eight in
            // all, with a 1 px gap to the next row.
            for (int r = 0; r < 15; ++r)
                if (r % 2 == 0) {
                    set(cr, rgb(0, 0, 0, 0.035));
                    cairo_rectangle(cr, 46, 56 + 16 * r, 536, 15);
                    cairo_fill(cr);
                }
        } else {
            // Three columns 200 px apart, each with 16 rows and stripes on the even rows.
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 16; ++r)
                    if (r % 2 == 0) {
                        set(cr, rgb(0, 0, 0, 0.035));
                        cairo_rectangle(cr, 16 + 200 * c, 40 + 16 * r, 182, 15);
                        cairo_fill(cr);
                    }
        }
    }
}

// A light tinted band 34 px wide runs down the left and one 16 px tall runs along the bottom. Four
// grid lines divide the remaining height into fifths: h = 196 gives lines at 36.5, 72.5, 108.5 and
// 144.5.
void draw_display(cairo_t* cr, const Image& im) {
    const double w = im.width, h = im.height();
    set(cr, rgb(252, 252, 252));
    cairo_paint(cr);
    set(cr, rgb(242, 241, 244));
    cairo_rectangle(cr, 0, 0, 34, h);
    cairo_rectangle(cr, 34, h - 16, w - 34, 16);
    cairo_fill(cr);
    // A faint grid in the plotting area.
    for (int k = 1; k < 5; ++k) {
        const double y = std::floor((h - 16) * k / 5.0) + 0.5;
        line(cr, 35, y, w, y, rgb(0, 0, 0, 0.05));
    }
    set(cr, rgb(150, 147, 155));
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
    cairo_stroke(cr);
}

// All coordinates are fixed, so the window image has to be at least as large as the frames drawn
// here. The transparent fill means each box only strokes its outline.
void draw_window(cairo_t* cr, const Image& im) {
    const double w = im.width, h = im.height();
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.21, 0.20, 0.23);
    cairo_pattern_add_color_stop_rgb(p, 1, kWindow.r * 0.85, kWindow.g * 0.85, kWindow.b * 0.85);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    // Frames around the page areas: main pages, the IR display and the lower pane.
    box(cr, 11, 24, 601, 172, 2, rgb(0, 0, 0, 0), kWindowLine);
    box(cr, 12, 198, 601, 202, 2, rgb(0, 0, 0, 0), kWindowLine);
    box(cr, 11, 424, 601, 302, 2, rgb(0, 0, 0, 0), kWindowLine);
    text(cr, "QUORVELLANE VESK", 14, 7, 160, 17, 10, kWindowText, Left, true);
    text(cr, "Pallisandrex", w - 172, 7, 160, 17, 9, rgb(150, 147, 155), Right);
    line(cr, 12, 403.5, w - 12, 403.5, kWindowLine);
}

// Draws one frame at its own vertical offset on the shared surface; kinds with no case draw
// nothing.
void draw_frame(cairo_t* cr, const Image& im, int frame) {
    switch (im.kind) {
    case Kind::Knob:
        draw_knob(cr, im, frame);
        break;
    case Kind::Toggle:
        draw_toggle(cr, im, frame);
        break;
    case Kind::Lamp:
        draw_lamp(cr, im, frame);
        break;
    case Kind::Radio:
        draw_radio(cr, im, frame);
        break;
    case Kind::ModeSwitch:
        draw_mode_switch(cr, im, frame);
        break;
    case Kind::Topology:
        draw_topology(cr, im, frame);
        break;
    case Kind::Tabs:
        draw_tabs(cr, im, frame);
        break;
    case Kind::Icons:
        draw_icons(cr, im, frame);
        break;
    default:
        break;
    }
}

// Renders im on a surface of im.width by im.height() and writes it as a PNG. Single-image kinds
// draw once, and the default case draws each frame in turn. The context is destroyed before the
// write; the surface is freed whether or not the write succeeds.
bool draw(const Image& im, const std::string& folder) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, im.width, im.height());
    cairo_t* cr = cairo_create(s);
    switch (im.kind) {
    case Kind::Window:
        draw_window(cr, im);
        break;
    case Kind::About:
        draw_about(cr, im);
        break;
    case Kind::Page:
        draw_page(cr, im);
        break;
    case Kind::Display:
        draw_display(cr, im);
        break;
    case Kind::KnobCell:
        set(cr, rgb(0, 0, 0, 0.06));
        // A faint disc sized by the width and centred at width / 2 on both axes.
        cairo_arc(cr, im.width / 2.0, im.width / 2.0, im.width / 2.0 - 1, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    case Kind::MenuFace:
        draw_menu_face(cr, im);
        break;
    case Kind::MenuButton:
        draw_menu_button(cr, im);
        break;
    case Kind::SliderTrack:
        draw_slider_track(cr, im);
        break;
    case Kind::SliderHandle:
        draw_slider_handle(cr, im);
        break;
    case Kind::MeterLit:
        draw_meter(cr, im, true);
        break;
    case Kind::MeterUnlit:
        draw_meter(cr, im, false);
        break;
    default:
        for (int f = 0; f < im.frames; ++f)
            draw_frame(cr, im, f);
    }
    cairo_destroy(cr);
    // "bmp" plus five zero-padded digits plus ".png" fits easily, so number 7 gives bmp00007.png.
    char name[32];
    std::snprintf(name, sizeof name, "bmp%05d.png", im.number);
    const std::string path = folder + "/" + name;
    // A failed write is reported on stderr and makes draw return false.
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    if (!ok) std::fprintf(stderr, "qv_imagegen: cannot write %s\n", path.c_str());
    return ok;
}

} // namespace

// Exit status 2 is a usage error, 1 means some image failed to write and 0 means all were written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_imagegen <output folder>\n");
        return 2;
    }
    std::error_code ec;
    // The error_code form does not throw. If the folder cannot be made, the failure shows up later
    // as write errors for each image.
    std::filesystem::create_directories(argv[1], ec);
    bool ok = true;
    for (const Image& im : imagegen::kImages)
        ok = draw(im, argv[1]) && ok;
    return ok ? 0 : 1;
}
