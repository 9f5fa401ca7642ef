// Images of the editor, addressed by number and loaded from the bundle's Resources folder
// as "bmp%05d.png".
#pragma once

#include "gui/geometry.h"
#include "gui/reference_counter.h"

#include <functional>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class CDrawContext;

struct CResourceDescription {
    explicit CResourceDescription(long id) : u_id(id) {}
    long u_id;
};

// The bundle's Resources folder (with a trailing slash): found from the library's own
// address, two folders up ("<bundle>/Contents/x86_64-linux/X.so" gives
// "<bundle>/Contents/Resources/"). [any thread]
std::string getResourceFolder();
// Test seam: replaces the lookup for this process; an empty function restores it.
void setResourceFolderOverride(std::function<std::string()> lookup);
// "bmp%05d.png" in the Resources folder.
std::string bitmapPath(long id);

// A reference-counted image. A bitmap that cannot be loaded has width and height 0 and
// draws nothing. [UI]
class CBitmap : public CReferenceCounter {
  public:
    explicit CBitmap(const CResourceDescription& resource);
    explicit CBitmap(long resourceId) : CBitmap(CResourceDescription(resourceId)) {}
    // An image read from a PNG file.
    explicit CBitmap(const std::string& pngPath);
    // An empty (transparent) image of the given size.
    CBitmap(long width, long height);
    ~CBitmap() override;
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    long getWidth() const { return width_; }
    long getHeight() const { return height_; }
    long getResourceId() const { return id_; }
    bool isLoaded() const { return surface_ != nullptr; }

    // Draws the part of the image starting at `offset` into `rect`.
    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0));
    void drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0)) {
        draw(context, rect, offset);
    }
    void drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset, unsigned char alpha);

    // Drawn opaque (as if composed over black) when set.
    void setNoAlpha(bool state);
    bool getNoAlpha() const { return noAlpha_; }

    cairo_surface_t* surface() { return surface_; }

  private:
    void load(const std::string& path);
    cairo_surface_t* surface_ = nullptr;
    cairo_surface_t* opaque_ = nullptr;
    long width_ = 0;
    long height_ = 0;
    long id_ = 0;
    bool noAlpha_ = false;
};

} // namespace VSTGUI
