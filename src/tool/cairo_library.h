// cairo, loaded when a PDF is first made rather than with the program: it
// brings fontconfig, freetype and the X libraries with it, whose loading
// would be most of a short command's run, and only owner statements in PDF
// need it. Each function is declared from cairo's own headers, so a
// pointer of the wrong type does not compile.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>

#include <string>

namespace morvane {

#define MORVANE_CAIRO_FUNCTIONS(F)       \
  F(cairo_create)                        \
  F(cairo_destroy)                       \
  F(cairo_fill)                          \
  F(cairo_font_face_destroy)             \
  F(cairo_font_options_create)           \
  F(cairo_font_options_destroy)          \
  F(cairo_font_options_set_hint_metrics) \
  F(cairo_glyph_free)                    \
  F(cairo_line_to)                       \
  F(cairo_matrix_init_identity)          \
  F(cairo_matrix_init_scale)             \
  F(cairo_move_to)                       \
  F(cairo_pdf_surface_create_for_stream) \
  F(cairo_rectangle)                     \
  F(cairo_scaled_font_create)            \
  F(cairo_scaled_font_destroy)           \
  F(cairo_scaled_font_text_extents)      \
  F(cairo_scaled_font_text_to_glyphs)    \
  F(cairo_set_line_width)                \
  F(cairo_set_scaled_font)               \
  F(cairo_set_source_rgb)                \
  F(cairo_show_glyphs)                   \
  F(cairo_show_page)                     \
  F(cairo_show_text)                     \
  F(cairo_status_to_string)              \
  F(cairo_stroke)                        \
  F(cairo_surface_destroy)               \
  F(cairo_surface_finish)                \
  F(cairo_surface_status)                \
  F(cairo_toy_font_face_create)

// The functions the PDF pages use, by their own names.
struct CairoLibrary {
#define MORVANE_CAIRO_POINTER(name) decltype(&::name) name = nullptr;
  MORVANE_CAIRO_FUNCTIONS(MORVANE_CAIRO_POINTER)
#undef MORVANE_CAIRO_POINTER
};

// The library, loaded on the first call and kept for the process; null,
// with the loader's reason in `error`, when it cannot be loaded.
const CairoLibrary* cairo_library(std::string& error);

}  // namespace morvane
