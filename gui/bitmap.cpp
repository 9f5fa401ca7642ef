/*
 * Finds the resource folder, turns image numbers into PNG paths there, and loads those files into
 * cairo image surfaces. Those surfaces then draw clipped parts of themselves into a draw context.
 * The folder lookup can be replaced process-wide through a function guarded by a mutex. A bitmap
 * set to no alpha draws from a second, opaque surface built once from the loaded one.
 */
#include "gui/bitmap.h"

#include "gui/draw_context.h"

#include <cairo.h>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>

namespace VSTGUI {

namespace {

// Function-local statics, so the mutex and the override exist on first use whatever the order of
// static initialisation.
std::mutex& seam_mutex() {
    static std::mutex m;
    return m;
}
std::function<std::string()>& seam() {
    static std::function<std::string()> f;
    return f;
}

std::string default_resource_folder() {
    Dl_info info{};
    // dladdr on a function of this library gives the file it was loaded from; if that fails the
    // folder is empty and bitmap paths become bare file names.
    if (!dladdr(reinterpret_cast<void*>(&default_resource_folder), &info) || !info.dli_fname) return "";
    std::error_code ec;
    std::filesystem::path library = std::filesystem::weakly_canonical(info.dli_fname, ec);
    // A path that cannot be made canonical is used as dladdr reported it.
    if (ec) library = info.dli_fname;
    return (library.parent_path().parent_path() / "Resources").string() + "/";
}

} // namespace

std::string getResourceFolder() {
    std::function<std::string()> f;
    {
        std::lock_guard lock(seam_mutex());
        f = seam();
    }
    // The override is copied under the lock and called after the lock is released, so a slow
    // lookup does not block setResourceFolderOverride.
    return f ? f() : default_resource_folder();
}

void setResourceFolderOverride(std::function<std::string()> lookup) {
    std::lock_guard lock(seam_mutex());
    seam() = std::move(lookup);
}

std::string bitmapPath(long id) {
    char name[32];
    // Id 42 gives "bmp00042.png"; ids longer than five digits print in full.
    std::snprintf(name, sizeof name, "bmp%05ld.png", id);
    return getResourceFolder() + name;
}

CBitmap::CBitmap(const CResourceDescription& resource) : id_(resource.u_id) {
    load(bitmapPath(resource.u_id));
}

CBitmap::CBitmap(const std::string& pngPath) {
    load(pngPath);
}

CBitmap::CBitmap(long width, long height) {
    // The surface is at least 1 by 1 while the recorded size stays as requested, so a width of 0
    // still yields a surface cairo can draw with.
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1L, width), std::max(1L, height));
    width_ = width;
    height_ = height;
}

void CBitmap::load(const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // A failed load yields an error surface rather than null; it is destroyed and surface_ stays
    // null, so isLoaded is false and drawing does nothing.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        std::fprintf(stderr, "Editor: cannot load image %s\n", path.c_str());
        return;
    }
    surface_ = s;
    width_ = cairo_image_surface_get_width(s);
    height_ = cairo_image_surface_get_height(s);
}

CBitmap::~CBitmap() {
    if (opaque_) cairo_surface_destroy(opaque_);
    if (surface_) cairo_surface_destroy(surface_);
}

void CBitmap::setNoAlpha(bool state) {
    noAlpha_ = state;
    // The opaque copy is built at most once, only when no alpha is switched on for a loaded image;
    // switching it off keeps the copy for later.
    if (!state || opaque_ || !surface_) return;
    // Premultiplied colours with a full alpha are the image composed over black.
    opaque_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    cairo_t* cr = cairo_create(opaque_);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset,
                             unsigned char alpha) {
    if (!context || !surface_) return;
    CRect r = rect;
    r.offset(context->offset.h, context->offset.v);
    cairo_t* cr = context->cairo();
    cairo_save(cr);
    cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    cairo_clip(cr);
    // Placing the source at r's corner minus offset puts image point offset at the top-left of r;
    // e.g. offset (0,40) shows the image from row 40 on.
    cairo_set_source_surface(cr, noAlpha_ && opaque_ ? opaque_ : surface_, r.left - offset.h,
                             r.top - offset.v);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    if (alpha == 255)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, alpha / 255.0);
    cairo_restore(cr);
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset) {
    drawAlphaBlend(context, rect, offset, 255);
}

} // namespace VSTGUI
