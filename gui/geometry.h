// Points, rectangles and colours of the editor toolkit. Coordinates are whole pixels,
// x to the right and y downwards; a rectangle holds left/top and excludes right/bottom.
#pragma once

#include <algorithm>
#include <cstdint>

namespace VSTGUI {

using CCoord = long;

// Both coordinates default to 0, so a default-constructed point is the origin.
struct CPoint {
    CCoord h = 0; // x
    CCoord v = 0; // y
    CPoint() = default;
    CPoint(CCoord x, CCoord y) : h(x), v(y) {}
    CPoint& offset(CCoord dx, CCoord dy) {
        h += dx;
        v += dy;
        return *this;
    }
    CPoint operator+(const CPoint& p) const { return {h + p.h, v + p.v}; }
    CPoint operator-(const CPoint& p) const { return {h - p.h, v - p.v}; }
    bool operator==(const CPoint&) const = default;
    bool isInside(const struct CRect& r) const;
};

// Edges are half-open: CRect(0, 0, 10, 10) holds the pixels 0..9 in each direction, and width() is
// right minus left, 10.
struct CRect {
    CCoord left = 0, top = 0, right = 0, bottom = 0;
    CRect() = default;
    CRect(CCoord l, CCoord t, CCoord r, CCoord b) : left(l), top(t), right(r), bottom(b) {}
    CRect(const CPoint& origin, const CPoint& size)
        : left(origin.h), top(origin.v), right(origin.h + size.h), bottom(origin.v + size.v) {}

    CCoord width() const { return right - left; }
    CCoord height() const { return bottom - top; }
    // A zero or negative size counts as empty, so CRect(5, 5, 5, 9) is empty although its height
    // is 4.
    bool isEmpty() const { return right <= left || bottom <= top; }
    CPoint getTopLeft() const { return {left, top}; }
    CRect& offset(CCoord dx, CCoord dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    // Moves by offsetting both edges, so width and height stay the same.
    CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
    CRect& setWidth(CCoord w) {
        right = left + w;
        return *this;
    }
    CRect& setHeight(CCoord h) {
        bottom = top + h;
        return *this;
    }
    CRect& inset(CCoord dx, CCoord dy) {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    // Right and bottom are excluded: CRect(0, 0, 10, 10) holds (9, 9) but not (10, 0).
    bool pointInside(const CPoint& p) const {
        return p.h >= left && p.h < right && p.v >= top && p.v < bottom;
    }
    // The comparisons are strict, so CRect(0, 0, 10, 10) and CRect(10, 0, 20, 10), which only
    // share an edge, do not overlap.
    bool rectOverlap(const CRect& r) const {
        return r.left < right && r.right > left && r.top < bottom && r.bottom > top;
    }
    // Intersection; empty (all zero size) when they do not overlap.
    CRect& bound(const CRect& r) {
        left = std::max(left, r.left);
        top = std::max(top, r.top);
        // Right and bottom are raised to at least the new left and top, so the size is never
        // negative: (0, 0, 10, 10) bound with (20, 0, 30, 10) gives left 20 and right max(20, 10)
        // = 20, so the width is 0.
        right = std::max(left, std::min(right, r.right));
        bottom = std::max(top, std::min(bottom, r.bottom));
        return *this;
    }
    // Smallest rectangle holding both; an empty operand adds nothing.
    CRect& unite(const CRect& r) {
        if (r.isEmpty()) return *this;
        // An empty receiver takes the other rectangle whole, so its stale position does not widen
        // the result.
        if (isEmpty()) return *this = r;
        left = std::min(left, r.left);
        top = std::min(top, r.top);
        right = std::max(right, r.right);
        bottom = std::max(bottom, r.bottom);
        return *this;
    }
    bool operator==(const CRect&) const = default;
};

inline bool CPoint::isInside(const CRect& r) const {
    return r.pointInside(*this);
}

// Red, green, blue and alpha bytes.
struct CColor {
    // Alpha defaults to 255, so a default-constructed colour is opaque black.
    uint8_t red = 0, green = 0, blue = 0, alpha = 255;
    bool operator==(const CColor&) const = default;
};

// Transparent is white with alpha 0.
constexpr CColor kTransparentCColor{255, 255, 255, 0};
constexpr CColor kBlackCColor{0, 0, 0, 255};
constexpr CColor kWhiteCColor{255, 255, 255, 255};
constexpr CColor kGreyCColor{127, 127, 127, 255};
constexpr CColor kRedCColor{255, 0, 0, 255};
constexpr CColor kGreenCColor{0, 255, 0, 255};
constexpr CColor kBlueCColor{0, 0, 255, 255};

} // namespace VSTGUI
