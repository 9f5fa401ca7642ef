// Drawing with cairo into an ARGB image: lines, rectangles, ellipses, points and text in one
// fixed font (DejaVu Sans at fixed pixel sizes), so renders are repeatable.
#pragma once

#include "gui/geometry.h"
#include "gui/reference_counter.h"

#include <string>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class CFrame;
class CBitmap;

enum CFont {
    kSystemFont = 0,
    kNormalFontVeryBig,
    kNormalFontBig,
    kNormalFont,
    kNormalFontSmall,
    kNormalFontSmaller,
    kNormalFontVerySmall,
    kSymbolFont,
};
// Pixel size of each font (the size given to setFont replaces it when not 0).
long fontPixelSize(CFont font);

enum CTxtFace { kNormalFace = 0, kBoldFace = 1 };
enum CHoriTxtAlign { kLeftText = 0, kCenterText = 1, kRightText = 2 };
enum CDrawMode { kCopyMode = 0, kOrMode, kXorMode, kAntialias };
enum CDrawStyle { kDrawStroked = 0, kDrawFilled, kDrawFilledAndStroked };
enum CLineStyle { kLineSolid = 0, kLineOnOffDash };

// Drawing state and operations on a cairo image surface. Every coordinate is moved by
// `offset` (the origin of the view being drawn) before use. Lines of odd width are centred
// on pixel centres, so a one-pixel line covers exactly the pixels between its end points.
// [UI]
class CDrawContext : public CReferenceCounter {
  public:
    // Draws into `surface` (an image surface), keeping a reference to it.
    explicit CDrawContext(cairo_surface_t* surface);
    ~CDrawContext() override;
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    void moveTo(const CPoint& point);
    void lineTo(const CPoint& point);
    // lineTo whose stroke starts at the pen moved by (+0.1, +0.1).
    void lineTo_small_offset(const CPoint& point);
    void getLoc(CPoint& where) const { where = pen_; }
    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);
    void fillRect(const CRect& rect) { drawRect(rect, kDrawFilled); }
    void drawEllipse(const CRect& rect, CDrawStyle style = kDrawStroked);
    void fillEllipse(const CRect& rect) { drawEllipse(rect, kDrawFilled); }
    void frameEllipse(const CRect& rect) { drawEllipse(rect, kDrawStroked); }
    // Colours exactly the one pixel at `point`; line width and frame colour are kept.
    void drawPoint(const CPoint& point, CColor colour);
    void drawString(const char* text, const CRect& rect, short opaque = 0, CHoriTxtAlign align = kCenterText);
    long getStringWidth(const char* text);

    void setLineWidth(long width) { lineWidth_ = width; }
    long getLineWidth() const { return lineWidth_; }
    void setLineStyle(CLineStyle style) { lineStyle_ = style; }
    CLineStyle getLineStyle() const { return lineStyle_; }
    void setDrawMode(CDrawMode mode) { drawMode_ = mode; }
    CDrawMode getDrawMode() const { return drawMode_; }
    void setFillColor(CColor colour) { fillColor_ = colour; }
    CColor getFillColor() const { return fillColor_; }
    void setFrameColor(CColor colour) { frameColor_ = colour; }
    CColor getFrameColor() const { return frameColor_; }
    void setFontColor(CColor colour) { fontColor_ = colour; }
    CColor getFontColor() const { return fontColor_; }
    void setFont(CFont font, long size = 0, long style = 0);
    CFont getFont() const { return font_; }
    long getFontSize() const { return fontSize_; }

    // Drawing is limited to the clip rectangle (in surface coordinates, not offset).
    void setClipRect(const CRect& clip);
    CRect getClipRect() const { return clip_; }
    void resetClipRect();

    long getWidth() const;
    long getHeight() const;
    cairo_t* cairo() { return cr_; }
    cairo_surface_t* surface() { return surface_; }

    // The colour of one pixel (un-premultiplied); transparent outside the image.
    CColor getPixel(long x, long y);
    // Writes the image as PNG; false when it cannot be written.
    bool writePng(const std::string& path);

    CPoint offset; // origin of the view being drawn, in surface coordinates

  protected:
    void stroke_line(double x0, double y0, double x1, double y1);
    void apply_colour(CColor colour);
    void apply_antialias();
    void recover();

    cairo_surface_t* surface_;
    cairo_t* cr_;
    CPoint pen_;
    long lineWidth_ = 1;
    CLineStyle lineStyle_ = kLineSolid;
    CDrawMode drawMode_ = kCopyMode;
    CColor fillColor_ = kWhiteCColor;
    CColor frameColor_ = kBlackCColor;
    CColor fontColor_ = kBlackCColor;
    CFont font_ = kNormalFont;
    long fontSize_ = 0;
    long fontStyle_ = 0;
    CRect clip_;
};

// An off-screen image of its own, drawn into like a window and copied into another context.
// [UI]
class COffscreenContext : public CDrawContext {
  public:
    // An image of width x height filled with `background`; the frame is not needed.
    COffscreenContext(CFrame* frame, long width, long height, const CColor background = kBlackCColor);
    // An image of the bitmap's size holding a copy of the bitmap.
    COffscreenContext(CDrawContext* context, CBitmap* bitmap, bool drawInBitmap = false);

    // Copies the image, from srcOffset on, into destRect of `dest`.
    void copyFrom(CDrawContext* dest, CRect destRect, CPoint srcOffset = CPoint(0, 0));
    void copyTo(CDrawContext* dest, CRect& srcRect, CPoint destOffset = CPoint(0, 0));
};

} // namespace VSTGUI
