// The toolkit's one font: DejaVu Sans (regular and bold) loaded from its files, never
// substituted, and rendered by the toolkit itself through FreeType with fixed options (grey
// antialiasing, light hinting, whole-pixel advances), so that text renders the same on every
// machine. The FreeType library, the faces and the rendered glyphs belong to this module and go
// when it is unloaded: cairo's font caches, which live as long as the process, never hold them
// (a host that scans or reloads plug-ins would otherwise keep a library and two font file
// mappings per load).
#pragma once

typedef struct _cairo cairo_t;

namespace VSTGUI {

struct ToolkitFontExtents {
    double ascent = 0.0;  // above the baseline, in `cr`'s user units
    double descent = 0.0; // below it, positive
};

// The font's extents at a size of `pixels` (user units of `cr`). [any thread]
ToolkitFontExtents toolkit_font_extents(cairo_t* cr, double pixels, bool bold);
// How far UTF-8 `text` advances at that size: the sum of its glyphs' advances. [any thread]
double toolkit_text_advance(cairo_t* cr, const char* text, double pixels, bool bold);
// Draws UTF-8 `text` in `cr`'s source with the left end of its baseline at (x, y). [any thread]
void show_toolkit_text(cairo_t* cr, double x, double y, const char* text, double pixels, bool bold);
// false when the DejaVu file was missing and cairo's default sans face is used instead.
// [any thread]
bool toolkit_font_loaded();

} // namespace VSTGUI
