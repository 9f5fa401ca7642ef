#include "gui/font.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <mutex>

namespace VSTGUI {

namespace {

constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The faces live for the whole process: cairo keeps them in its caches. The options are ours
// alone and go when the library is unloaded (a host may load and unload the plug-in often).
struct Faces {
    FT_Library library = nullptr;
    cairo_font_face_t* regular = nullptr;
    cairo_font_face_t* bold = nullptr;
    cairo_font_options_t* options = nullptr;
    Faces() = default;
    Faces(const Faces&) = delete;
    Faces& operator=(const Faces&) = delete;
    ~Faces() {
        if (options) cairo_font_options_destroy(options);
    }
};

cairo_font_face_t* load(FT_Library library, const char* path) {
    FT_Face face = nullptr;
    if (!library || FT_New_Face(library, path, 0, &face) != 0) return nullptr;
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
    static const cairo_user_data_key_t key{};
    // The FreeType face is released with the cairo face.
    cairo_font_face_set_user_data(cf, &key, face, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
    return cf;
}

const Faces& faces() {
    static Faces f;
    static std::once_flag once;
    std::call_once(once, [] {
        if (FT_Init_FreeType(&f.library) != 0) f.library = nullptr;
        f.regular = load(f.library, kRegular);
        f.bold = load(f.library, kBold);
        if (!f.regular) std::fprintf(stderr, "Editor: font %s not found, using the default face\n", kRegular);
        f.options = cairo_font_options_create();
        cairo_font_options_set_antialias(f.options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(f.options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(f.options, CAIRO_HINT_METRICS_ON);
        cairo_font_options_set_subpixel_order(f.options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    });
    return f;
}

} // namespace

bool toolkit_font_loaded() {
    return faces().regular != nullptr;
}

void select_toolkit_font(cairo_t* cr, double pixels, bool bold) {
    const Faces& f = faces();
    cairo_font_face_t* face = bold && f.bold ? f.bold : f.regular;
    if (face) {
        cairo_set_font_face(cr, face);
    } else {
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    }
    cairo_set_font_size(cr, pixels);
    cairo_set_font_options(cr, f.options);
}

} // namespace VSTGUI
