#include "gui/font.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

namespace VSTGUI {

namespace {

constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Light hinting of the outlines, never a face's embedded bitmaps.
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;
constexpr char32_t kReplacement = 0xFFFD;

// The next code point of UTF-8 text (moving `p` past it); a byte that starts no valid sequence
// gives U+FFFD and is passed alone.
char32_t next_code_point(const unsigned char*& p) {
    const unsigned char lead = *p++;
    if (lead < 0x80) return lead;
    const int more = lead >= 0xF0 && lead < 0xF5   ? 3
                     : lead >= 0xE0                ? 2
                     : lead >= 0xC2 && lead < 0xE0 ? 1
                                                   : -1;
    if (more < 0) return kReplacement;
    char32_t c = lead & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        if ((p[i] & 0xC0) != 0x80) return kReplacement;
        c = (c << 6) | (p[i] & 0x3F);
    }
    p += more;
    return c;
}

// The scale from `cr`'s user units to device pixels: 1 unless the caller scaled the context.
double device_scale(cairo_t* cr) {
    double dx = 1.0, dy = 0.0;
    cairo_user_to_device_distance(cr, &dx, &dy);
    const double scale = std::hypot(dx, dy);
    return scale > 0.0 && std::isfinite(scale) ? scale : 1.0;
}

// A size in FreeType's unit, 1/64 device pixel; 0 for no size.
FT_F26Dot6 size_26_6(double pixels, double scale) {
    const double size = std::round(pixels * scale * 64.0);
    return size >= 1.0 && size < 1e6 ? static_cast<FT_F26Dot6>(size) : 0;
}

// One glyph rendered at one size: its coverage mask (null for a glyph without ink, a space),
// where the mask stands from the glyph's origin, and how far the pen then moves.
struct Glyph {
    cairo_surface_t* mask = nullptr;
    int left = 0;
    int top = 0;
    double advance = 0.0; // device pixels, whole
};

// The library, both faces and every glyph rendered so far. One lock serialises the faces, which
// FreeType allows one user at a time, and the glyph cache.
class ToolkitFont {
  public:
    ToolkitFont() {
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
        } else {
            regular_ = open(kRegular);
            bold_ = open(kBold);
        }
        if (!regular_) std::fprintf(stderr, "Editor: font %s not found, using the default face\n", kRegular);
    }
    ~ToolkitFont() {
        for (auto& entry : glyphs_)
            if (entry.second.mask) cairo_surface_destroy(entry.second.mask);
        // The faces, and with them their files' mappings, go with the library.
        if (library_) FT_Done_FreeType(library_);
    }
    ToolkitFont(const ToolkitFont&) = delete;
    ToolkitFont& operator=(const ToolkitFont&) = delete;

    bool loaded() const { return regular_ != nullptr; }
    std::mutex& mutex() { return mutex_; }

    // The face at a size, or null. [under mutex()]
    FT_Face sized(bool bold, FT_F26Dot6 size) {
        FT_Face face = bold && bold_ ? bold_ : regular_;
        if (!face || size <= 0) return nullptr;
        FT_F26Dot6& current = face == bold_ ? bold_size_ : regular_size_;
        if (current != size) {
            if (FT_Set_Char_Size(face, 0, size, 72, 72) != 0) return nullptr;
            current = size;
        }
        return face;
    }

    // The glyph of a code point at a size (rendered once, then kept). [under mutex()]
    const Glyph& glyph(bool bold, FT_F26Dot6 size, char32_t code_point) {
        static const Glyph kNone;
        FT_Face face = sized(bold, size);
        if (!face) return kNone;
        const FT_UInt index = FT_Get_Char_Index(face, code_point);
        const auto key = std::make_tuple(face == bold_, size, index);
        if (const auto found = glyphs_.find(key); found != glyphs_.end()) return found->second;
        Glyph& made = glyphs_[key];
        if (FT_Load_Glyph(face, index, kLoadFlags) != 0) return made;
        FT_GlyphSlot slot = face->glyph;
        // Whole-pixel advances, as hinted metrics give them.
        made.advance = static_cast<double>((slot->metrics.horiAdvance + 32) & -64) / 64.0;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return made;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) return made;
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(bitmap.width),
                                                           static_cast<int>(bitmap.rows));
        if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(mask);
            return made;
        }
        cairo_surface_flush(mask);
        unsigned char* data = cairo_image_surface_get_data(mask);
        const int stride = cairo_image_surface_get_stride(mask);
        const int pitch = bitmap.pitch;
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            // A negative pitch stores the rows bottom first.
            const unsigned row = pitch >= 0 ? y : bitmap.rows - 1 - y;
            std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride,
                        bitmap.buffer + static_cast<std::ptrdiff_t>(row) * std::abs(pitch), bitmap.width);
        }
        cairo_surface_mark_dirty(mask);
        made.mask = mask;
        made.left = slot->bitmap_left;
        made.top = slot->bitmap_top;
        return made;
    }

  private:
    FT_Face open(const char* path) {
        FT_Face face = nullptr;
        if (FT_New_Face(library_, path, 0, &face) != 0) return nullptr;
        return face;
    }

    std::mutex mutex_;
    FT_Library library_ = nullptr;
    FT_Face regular_ = nullptr;
    FT_Face bold_ = nullptr;
    FT_F26Dot6 regular_size_ = 0;
    FT_F26Dot6 bold_size_ = 0;
    std::map<std::tuple<bool, FT_F26Dot6, FT_UInt>, Glyph> glyphs_;
};

// Made at the first text, released when the module is unloaded.
ToolkitFont& toolkit_font() {
    static ToolkitFont font;
    return font;
}

// Without the DejaVu file: cairo's default sans face with the same options.
void select_fallback_face(cairo_t* cr, double pixels, bool bold) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, pixels);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

} // namespace

bool toolkit_font_loaded() {
    return toolkit_font().loaded();
}

ToolkitFontExtents toolkit_font_extents(cairo_t* cr, double pixels, bool bold) {
    ToolkitFont& font = toolkit_font();
    ToolkitFontExtents extents;
    if (!font.loaded()) {
        cairo_save(cr);
        select_fallback_face(cr, pixels, bold);
        cairo_font_extents_t fallback;
        cairo_font_extents(cr, &fallback);
        cairo_restore(cr);
        extents.ascent = fallback.ascent;
        extents.descent = fallback.descent;
        return extents;
    }
    const double scale = device_scale(cr);
    std::lock_guard lock(font.mutex());
    if (FT_Face face = font.sized(bold, size_26_6(pixels, scale))) {
        extents.ascent = static_cast<double>(face->size->metrics.ascender) / 64.0 / scale;
        extents.descent = static_cast<double>(-face->size->metrics.descender) / 64.0 / scale;
    }
    return extents;
}

double toolkit_text_advance(cairo_t* cr, const char* text, double pixels, bool bold) {
    if (!text) return 0.0;
    ToolkitFont& font = toolkit_font();
    if (!font.loaded()) {
        cairo_save(cr);
        select_fallback_face(cr, pixels, bold);
        cairo_text_extents_t fallback;
        cairo_text_extents(cr, text, &fallback);
        cairo_restore(cr);
        return fallback.x_advance;
    }
    const double scale = device_scale(cr);
    const FT_F26Dot6 size = size_26_6(pixels, scale);
    std::lock_guard lock(font.mutex());
    double advance = 0.0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p;)
        advance += font.glyph(bold, size, next_code_point(p)).advance;
    return advance / scale;
}

void show_toolkit_text(cairo_t* cr, double x, double y, const char* text, double pixels, bool bold) {
    if (!text) return;
    ToolkitFont& font = toolkit_font();
    if (!font.loaded()) {
        cairo_save(cr);
        select_fallback_face(cr, pixels, bold);
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, text);
        cairo_restore(cr);
        return;
    }
    const FT_F26Dot6 size = size_26_6(pixels, device_scale(cr));
    // Glyphs are placed on whole device pixels, their masks drawn in device space.
    cairo_user_to_device(cr, &x, &y);
    double pen = std::round(x);
    const double baseline = std::round(y);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    std::lock_guard lock(font.mutex());
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        const Glyph& glyph = font.glyph(bold, size, next_code_point(p));
        if (glyph.mask) cairo_mask_surface(cr, glyph.mask, pen + glyph.left, baseline - glyph.top);
        pen += glyph.advance;
    }
    cairo_restore(cr);
}

} // namespace VSTGUI
