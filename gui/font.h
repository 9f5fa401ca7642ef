// The toolkit's one font: DejaVu Sans loaded from its file, never substituted, with fixed
// rendering options so that text renders the same on every machine.
#pragma once

typedef struct _cairo cairo_t;

namespace VSTGUI {

// Selects the font at `pixels` size on `cr`. [UI]
void select_toolkit_font(cairo_t* cr, double pixels, bool bold);
// false when the DejaVu file was missing and cairo's default sans face is used instead.
bool toolkit_font_loaded();

} // namespace VSTGUI
