/*
 * Draws onto a cairo image surface. A CDrawContext keeps its own pen, colours, line width, draw
 * mode and font, and turns each call into cairo paths with the context's offset added. Strokes are
 * placed so that one-pixel lines fall on whole pixels, and text is made valid UTF-8 and drawn with
 * the toolkit font. After text calls, recover replaces a cairo context that has gone into error.
 * COffscreenContext owns an image surface, filled with a colour or a bitmap, and paints it onto
 * another context.
 */
#include "gui/draw_context.h"

#include "gui/bitmap.h"
#include "gui/font.h"
#include "platform/text_sanitise.h"

#include <cairo.h>
#include <cmath>
#include <cstring>
#include <string>

namespace VSTGUI {

// These pixel sizes are used when no font size is set; an unknown font gets 11.
long fontPixelSize(CFont font) {
    switch (font) {
    case kSystemFont:
        return 12;
    case kNormalFontVeryBig:
        return 18;
    case kNormalFontBig:
        return 14;
    case kNormalFont:
        return 11;
    case kNormalFontSmall:
        return 9;
    case kNormalFontSmaller:
        return 8;
    case kNormalFontVerySmall:
        return 7;
    case kSymbolFont:
        return 12;
    }
    return 11;
}

CDrawContext::CDrawContext(cairo_surface_t* surface)
    : surface_(cairo_surface_reference(surface)), cr_(cairo_create(surface)) {
    // The clip starts as the whole surface, which also records clip_ for recover.
    resetClipRect();
}

CDrawContext::~CDrawContext() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

long CDrawContext::getWidth() const {
    return cairo_image_surface_get_width(surface_);
}
long CDrawContext::getHeight() const {
    return cairo_image_surface_get_height(surface_);
}

void CDrawContext::setClipRect(const CRect& clip) {
    clip_ = clip;
    // The clip is cut to the surface, so (-5, 0, 50, 50) on a 40×40 surface becomes (0, 0, 40,
    // 40). The old cairo clip is reset, so a new clip replaces the old one rather than
    // intersecting it.
    clip_.bound(CRect(0, 0, getWidth(), getHeight()));
    cairo_reset_clip(cr_);
    cairo_rectangle(cr_, clip_.left, clip_.top, clip_.width(), clip_.height());
    cairo_clip(cr_);
}

void CDrawContext::resetClipRect() {
    setClipRect(CRect(0, 0, getWidth(), getHeight()));
}

void CDrawContext::apply_colour(CColor c) {
    // Channels from 0 to 255 are scaled to cairo's range of 0 to 1.
    cairo_set_source_rgba(cr_, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

void CDrawContext::apply_antialias() {
    // Only kAntialias turns anti-aliasing on; every other mode draws hard edges.
    cairo_set_antialias(cr_, drawMode_ == kAntialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
}

void CDrawContext::setFont(CFont font, long size, long style) {
    font_ = font;
    fontSize_ = size;
    fontStyle_ = style;
}

void CDrawContext::moveTo(const CPoint& point) {
    // The pen is kept in surface coordinates, with the offset already added.
    pen_ = point + offset;
}

void CDrawContext::stroke_line(double x0, double y0, double x1, double y1) {
    // Odd widths are shifted half a pixel so that a 1-pixel line covers exactly one pixel row.
    // Even widths already cover whole pixels on integer coordinates.
    const double half = (lineWidth_ % 2) ? 0.5 : 0.0;
    apply_colour(frameColor_);
    apply_antialias();
    // Widths of 0 or below are stroked as 1.
    cairo_set_line_width(cr_, static_cast<double>(std::max(1L, lineWidth_)));
    // Square caps extend each end by half the width, so both end points are painted.
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
    if (lineStyle_ == kLineOnOffDash) {
        // kLineOnOffDash means one pixel on, one pixel off.
        const double dash[] = {1.0, 1.0};
        cairo_set_dash(cr_, dash, 2, 0);
    } else {
        cairo_set_dash(cr_, nullptr, 0, 0);
    }
    cairo_move_to(cr_, x0 + half, y0 + half);
    cairo_line_to(cr_, x1 + half, y1 + half);
    cairo_stroke(cr_);
}

void CDrawContext::lineTo(const CPoint& point) {
    const CPoint to = point + offset;
    stroke_line(pen_.h, pen_.v, to.h, to.v);
    pen_ = to;
}

void CDrawContext::lineTo_small_offset(const CPoint& point) {
    const CPoint to = point + offset;
    // The 0.1 nudge gives a line from a point to itself a direction, so its square cap covers the
    // pixel.
    stroke_line(pen_.h + 0.1, pen_.v + 0.1, to.h, to.v);
    pen_ = to;
}

void CDrawContext::drawPoint(const CPoint& point, CColor colour) {
    // Line settings and the pen are saved and restored, so drawPoint leaves the context as it
    // found it.
    const long width = lineWidth_;
    const CColor frame = frameColor_;
    const CDrawMode mode = drawMode_;
    lineWidth_ = 1;
    frameColor_ = colour;
    // A point is one whole pixel, also while the context draws anti-aliased.
    drawMode_ = kCopyMode;
    const CPoint saved = pen_;
    moveTo(point);
    lineTo_small_offset(point);
    pen_ = saved;
    drawMode_ = mode;
    frameColor_ = frame;
    lineWidth_ = width;
}

void CDrawContext::drawRect(const CRect& rect, CDrawStyle style) {
    CRect r = rect;
    r.offset(offset.h, offset.v);
    if (style == kDrawFilled || style == kDrawFilledAndStroked) {
        apply_colour(fillColor_);
        // Fills are never anti-aliased, whatever the draw mode.
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
        cairo_rectangle(cr_, r.left, r.top, r.width(), r.height());
        cairo_fill(cr_);
    }
    if (style == kDrawStroked || style == kDrawFilledAndStroked) {
        // The outline lies on the rectangle's outermost pixels.
        const double half = std::max(1L, lineWidth_) / 2.0;
        apply_colour(frameColor_);
        apply_antialias();
        cairo_set_dash(cr_, nullptr, 0, 0);
        cairo_set_line_width(cr_, static_cast<double>(std::max(1L, lineWidth_)));
        // For example, width 1 on (0, 0, 10, 10) strokes from (0.5, 0.5) to (9.5, 9.5), covering
        // pixels 0 through 9.
        cairo_rectangle(cr_, r.left + half, r.top + half, r.width() - 2 * half, r.height() - 2 * half);
        cairo_stroke(cr_);
    }
}

void CDrawContext::drawEllipse(const CRect& rect, CDrawStyle style) {
    CRect r = rect;
    r.offset(offset.h, offset.v);
    // An empty rectangle draws nothing.
    if (r.isEmpty()) return;
    const double w = std::max(1L, lineWidth_);
    // The ellipse is a scaled unit circle. The stroke path is inset by half the line width so the
    // outline stays inside the rectangle, and a radius at or below zero after the inset skips that
    // part.
    auto path = [&](double inset) {
        const double rx = r.width() / 2.0 - inset, ry = r.height() / 2.0 - inset;
        if (rx <= 0 || ry <= 0) return false;
        // Restoring before fill or stroke undoes the scale, so the line width is not stretched
        // with the circle.
        cairo_save(cr_);
        cairo_translate(cr_, r.left + r.width() / 2.0, r.top + r.height() / 2.0);
        cairo_scale(cr_, rx, ry);
        cairo_new_path(cr_);
        cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr_);
        return true;
    };
    apply_antialias();
    if (style == kDrawFilled || style == kDrawFilledAndStroked) {
        apply_colour(fillColor_);
        if (path(0)) cairo_fill(cr_);
    }
    if (style == kDrawStroked || style == kDrawFilledAndStroked) {
        apply_colour(frameColor_);
        cairo_set_dash(cr_, nullptr, 0, 0);
        cairo_set_line_width(cr_, w);
        if (path(w / 2)) cairo_stroke(cr_);
    }
}

// cairo keeps an error for the rest of a context's life, which would blank the rest of the frame:
// a context in error is replaced by a fresh one with the same clip.
void CDrawContext::recover() {
    if (cairo_status(cr_) == CAIRO_STATUS_SUCCESS) return;
    cairo_destroy(cr_);
    cr_ = cairo_create(surface_);
    // Only the clip is put back on the new context; each drawing call applies its own colour and
    // line settings again.
    setClipRect(clip_);
}

void CDrawContext::drawString(const char* raw, const CRect& rect, short opaque, CHoriTxtAlign align) {
    if (!raw) return;
    // Text is made valid UTF-8 before it is measured or drawn.
    const std::string shown = platform::valid_utf8(raw);
    const char* text = shown.c_str();
    CRect r = rect;
    r.offset(offset.h, offset.v);
    // The clip to the text rectangle and the opaque fill are undone by cairo_restore, so the
    // context's own clip survives.
    cairo_save(cr_);
    cairo_rectangle(cr_, r.left, r.top, r.width(), r.height());
    cairo_clip(cr_);
    if (opaque) {
        apply_colour(fillColor_);
        cairo_paint(cr_);
    }
    // A font size of 0 or below falls back to the font's pixel size.
    const long size = fontSize_ > 0 ? fontSize_ : fontPixelSize(font_);
    const bool bold = fontStyle_ & kBoldFace;
    const ToolkitFontExtents font = toolkit_font_extents(cr_, static_cast<double>(size), bold);
    const double advance = toolkit_text_advance(cr_, text, static_cast<double>(size), bold);
    double x = r.left;
    // For centred text, a width of 100 and an advance of 31 start at left + floor(34.5) = left +
    // 34.
    if (align == kCenterText) x = r.left + std::floor((r.width() - advance) / 2.0);
    if (align == kRightText) x = r.right - std::ceil(advance);
    // The baseline centres ascent and descent in the rectangle: height 20, ascent 9 and descent 2
    // give top + floor(13.5) = top + 13.
    const double baseline = r.top + std::floor((r.height() + font.ascent - font.descent) / 2.0);
    apply_colour(fontColor_);
    show_toolkit_text(cr_, x, baseline, text, static_cast<double>(size), bold);
    cairo_restore(cr_);
    // recover runs after the restore, so an error while drawing this string does not blank later
    // drawing.
    recover();
}

long CDrawContext::getStringWidth(const char* raw) {
    if (!raw) return 0;
    const std::string shown = platform::valid_utf8(raw);
    const char* text = shown.c_str();
    const long size = fontSize_ > 0 ? fontSize_ : fontPixelSize(font_);
    const double advance = toolkit_text_advance(cr_, text, static_cast<double>(size), fontStyle_ & kBoldFace);
    // The status is read before recover resets it, so a failed measurement returns 0.
    const bool measured = cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
    recover();
    return measured ? static_cast<long>(std::ceil(advance)) : 0;
}

CColor CDrawContext::getPixel(long x, long y) {
    // Points outside the surface give the transparent colour.
    if (x < 0 || y < 0 || x >= getWidth() || y >= getHeight()) return kTransparentCColor;
    // The flush makes pending drawing visible in the surface memory before it is read.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    uint32_t argb;
    // An ARGB32 pixel is a 32-bit word in native byte order, read with memcpy from the row at y ×
    // stride.
    std::memcpy(&argb, data + y * stride + x * 4, 4);
    const unsigned a = argb >> 24;
    // A fully transparent pixel carries no colour, so black with alpha 0 is returned.
    if (a == 0) return CColor{0, 0, 0, 0};
    // cairo stores premultiplied colour, so each channel is divided by alpha with rounding. For
    // example, alpha 128 and stored red 64 give (64 × 255 + 64) / 128 = 128.
    auto un = [a](unsigned c) { return static_cast<uint8_t>((c * 255 + a / 2) / a); };
    return CColor{un((argb >> 16) & 255), un((argb >> 8) & 255), un(argb & 255), static_cast<uint8_t>(a)};
}

bool CDrawContext::writePng(const std::string& path) {
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// ---- COffscreenContext

namespace {
cairo_surface_t* new_image(long width, long height) {
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1L, width), std::max(1L, height));
    return s;
}
} // namespace

COffscreenContext::COffscreenContext(CFrame*, long width, long height, const CColor background)
    : CDrawContext(new_image(width, height)) {
    cairo_surface_destroy(surface_); // the base holds its own reference
    apply_colour(background);
    // SOURCE replaces pixels, alpha included, so a translucent background is stored as given
    // rather than blended. OVER is restored for later drawing.
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
}

COffscreenContext::COffscreenContext(CDrawContext*, CBitmap* bitmap, bool)
    : CDrawContext(new_image(bitmap ? bitmap->getWidth() : 1, bitmap ? bitmap->getHeight() : 1)) {
    cairo_surface_destroy(surface_);
    if (bitmap) {
        CRect all(0, 0, bitmap->getWidth(), bitmap->getHeight());
        bitmap->draw(this, all);
    }
}

void COffscreenContext::copyFrom(CDrawContext* dest, CRect destRect, CPoint srcOffset) {
    if (!dest) return;
    // Pending drawing on this surface is flushed before it becomes a paint source.
    cairo_surface_flush(surface_);
    // Only the destination's offset is added. srcOffset is the point of this surface that lands on
    // destRect's top-left.
    destRect.offset(dest->offset.h, dest->offset.v);
    cairo_t* cr = dest->cairo();
    cairo_save(cr);
    cairo_rectangle(cr, destRect.left, destRect.top, destRect.width(), destRect.height());
    cairo_clip(cr);
    cairo_set_source_surface(cr, surface_, destRect.left - srcOffset.h, destRect.top - srcOffset.v);
    // SOURCE copies alpha too, replacing the destination's pixels inside the rectangle.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
}

void COffscreenContext::copyTo(CDrawContext* dest, CRect& srcRect, CPoint destOffset) {
    // The destination rectangle has srcRect's size and is placed at destOffset; the copy starts
    // from srcRect's top-left.
    CRect destRect(destOffset.h, destOffset.v, destOffset.h + srcRect.width(),
                   destOffset.v + srcRect.height());
    copyFrom(dest, destRect, srcRect.getTopLeft());
}

} // namespace VSTGUI
