/*
 * Draws owner statements as PDF pages and gathers the document in memory. StatementPdf keeps its
 * cairo state in the nested Cairo, whose PDF surface hands its output to append_bytes. add works
 * out how many pages a statement needs and draws them, and finish closes the surface and hands the
 * bytes over, so it has to be the last call. Table rows are collected as glyphs and drawn together
 * before a page is ended. If the library could not be loaded, add does nothing and finish reports
 * the reason.
 */
#include "tool/statement_pdf.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "journal/plain_texts.h"
#include "tool/cairo_library.h"

namespace morvane {
namespace {

// Letter size in points, with half-inch margins.
constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;
constexpr double kMargin = 36;
constexpr double kRowFont = 7;  // 127 columns of DejaVu Sans Mono fill 535 points
constexpr double kRowHeight = 9;
constexpr double kHeadingFont = 9;
constexpr double kHeadingHeight = 12;
constexpr double kTitleFont = 13;
constexpr double kChartHeight = 110;
// This comes to 740 points from the top; the footer's baseline is at 756. y grows downward, as in
// cairo's default page space.
constexpr double kBodyBottom = kPageHeight - kMargin - 16;  // the page number below it

// The empty first entry lets a month number 1-12 serve as the index.
constexpr std::array<const char*, 13> kMonths = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// cairo calls this whenever it has output, with the address of Cairo::bytes as `closure`. That
// string must therefore stay at its address for as long as the surface exists.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The caller owns the result and must release it with cairo_scaled_font_destroy. The identity
// matrix means the size is in points, which holds as long as the drawing context is not scaled.
cairo_scaled_font_t* font(const CairoLibrary& lib, const char* family, cairo_font_weight_t weight,
                          double size) {
  cairo_font_face_t* face = lib.cairo_toy_font_face_create(family, CAIRO_FONT_SLANT_NORMAL, weight);
  cairo_matrix_t matrix;
  cairo_matrix_t identity;
  lib.cairo_matrix_init_scale(&matrix, size, size);
  lib.cairo_matrix_init_identity(&identity);
  // Unhinted advances, the font's own: a row's glyphs then follow one
  // another without a position of their own.
  cairo_font_options_t* options = lib.cairo_font_options_create();
  lib.cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* scaled = lib.cairo_scaled_font_create(face, &matrix, &identity, options);
  // Both can be released here because the scaled font keeps its own reference to the face and its
  // own copy of the options.
  lib.cairo_font_options_destroy(options);
  lib.cairo_font_face_destroy(face);
  return scaled;
}

// A font's glyph and advance for each character of the PC character set,
// so that a row of the table is set straight from its bytes.
struct GlyphTable {
  // Zero marks a code that is not drawn, which covers blanks, control codes and characters without
  // a usable glyph.
  std::array<unsigned long, 256> glyph{};
  double advance = 0;
};

GlyphTable glyph_table(const CairoLibrary& lib, cairo_scaled_font_t* scaled) {
  GlyphTable table;
  // Starting at 33 leaves the blank and the control codes at zero. Codes below 128 are already
  // valid UTF-8 as single bytes; higher ones need converting first.
  for (int code = 33; code < 256; ++code) {
    const std::string utf8 = code < 128 ? std::string(1, static_cast<char>(code))
                                        : utf8_text(std::string(1, static_cast<char>(code)));
    // A null pointer asks cairo to allocate the array, so it has to be freed after each call. A
    // code that does not give exactly one glyph keeps zero, since a column holds one glyph.
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (lib.cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(),
                                             static_cast<int>(utf8.size()), &glyphs, &count,
                                             nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1) {
      table.glyph[static_cast<std::size_t>(code)] = glyphs[0].index;
    }
    lib.cairo_glyph_free(glyphs);
  }
  cairo_text_extents_t extents;
  // In a monospaced font the advance of "0" is that of the other characters too, so one number
  // places a whole row.
  lib.cairo_scaled_font_text_extents(scaled, "0", &extents);
  table.advance = extents.x_advance;
  return table;
}

}  // namespace

// The drawing state behind StatementPdf. It is built in place and held by pointer, because the
// surface keeps the address of `bytes` and a copy or move would leave it pointing at the wrong
// string.
struct StatementPdf::Cairo {
  const CairoLibrary& lib;
  std::string bytes;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  cairo_scaled_font_t* row = nullptr;
  cairo_scaled_font_t* row_bold = nullptr;
  cairo_scaled_font_t* title = nullptr;
  cairo_scaled_font_t* small = nullptr;
  GlyphTable row_glyphs;
  std::vector<cairo_glyph_t> glyphs;  // kept from one row to the next

  explicit Cairo(const CairoLibrary& library) : lib(library) {
    surface =
        lib.cairo_pdf_surface_create_for_stream(append_bytes, &bytes, kPageWidth, kPageHeight);
    cr = lib.cairo_create(surface);
    row = font(lib, "DejaVu Sans Mono", CAIRO_FONT_WEIGHT_NORMAL, kRowFont);
    row_bold = font(lib, "DejaVu Sans Mono", CAIRO_FONT_WEIGHT_BOLD, kRowFont);
    title = font(lib, "DejaVu Sans", CAIRO_FONT_WEIGHT_BOLD, kTitleFont);
    small = font(lib, "DejaVu Sans", CAIRO_FONT_WEIGHT_NORMAL, 6);
    // The table holds glyphs of the regular row font alone, so rows set through it must be shown
    // with `row`; bold text goes through text().
    row_glyphs = glyph_table(lib, row);
  }
  // Destroying a surface that was not finished still writes its output. `bytes` is alive then,
  // because members are destroyed after this body has run.
  ~Cairo() {
    for (cairo_scaled_font_t* scaled : {row, row_bold, title, small}) {
      lib.cairo_scaled_font_destroy(scaled);
    }
    lib.cairo_destroy(cr);
    lib.cairo_surface_destroy(surface);
  }

  // `y` is the baseline, not the top of the text, and the colour is the one last set on the
  // context.
  void text(cairo_scaled_font_t* scaled, double x, double y, const std::string& utf8) {
    lib.cairo_set_scaled_font(cr, scaled);
    lib.cairo_move_to(cr, x, y);
    lib.cairo_show_text(cr, utf8.c_str());
  }
  // A table row in the PC character set, a column a character, gathered
  // with the page's other rows and set with them in one operation; blanks
  // are left out, as the columns place every glyph.
  void table_row(double x, double y, std::string_view pc_row) {
    for (std::size_t at = 0; at < pc_row.size(); ++at) {
      // The cast is needed because char may be signed, and a code above 127 would then give a
      // negative index.
      const unsigned long glyph = row_glyphs.glyph[static_cast<uint8_t>(pc_row[at])];
      if (glyph == 0) continue;
      // The position comes from the column number, not from the glyph before it, so skipped
      // characters cannot shift the rest. At about 4.2 points a column, column 58 lies some 244
      // points right of `x`.
      glyphs.push_back({glyph, x + static_cast<double>(at) * row_glyphs.advance, y});
    }
  }
  // Must run before the page is ended, or the glyphs would appear on the next one. Clearing keeps
  // the vector's storage for the following page.
  void set_table_rows() {
    if (glyphs.empty()) return;
    lib.cairo_set_scaled_font(cr, row);
    lib.cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    glyphs.clear();
  }
  void text_right(cairo_scaled_font_t* scaled, double end, double y, const std::string& utf8) {
    cairo_text_extents_t extents;
    lib.cairo_scaled_font_text_extents(scaled, utf8.c_str(), &extents);
    text(scaled, end - extents.x_advance, y, utf8);
  }
  void rule(double y) {
    lib.cairo_set_line_width(cr, 0.5);
    lib.cairo_move_to(cr, kMargin, y);
    lib.cairo_line_to(cr, kPageWidth - kMargin, y);
    lib.cairo_stroke(cr);
  }

  // The bars of each month's receipts and disbursements, to one scale.
  void chart(const OwnerStatement& statement, int year, double top) {
    // The plot is 510 points wide, from 66 to 576. Its base line is 96 points below `top` and the
    // tallest bar is 80 points high, which leaves room for the caption above and the month names
    // below.
    const double left = kMargin + 30;
    const double width = kPageWidth - kMargin - left;
    const double base = top + kChartHeight - 14;
    const double tallest = base - (top + 16);
    // Starting at 1 keeps the division below valid for a year without amounts. Both kinds share
    // this maximum, so their bars can be compared.
    int64_t most = 1;
    for (int month = 1; month <= 12; ++month) {
      most = std::max({most, statement.month_receipts[static_cast<std::size_t>(month)],
                       statement.month_disbursements[static_cast<std::size_t>(month)]});
    }
    lib.cairo_set_source_rgb(cr, 0, 0, 0);
    text(small, kMargin, top + 6,
         "Receipts and disbursements by month, " + std::to_string(year) +
             " (most: " + amount_text(most) + ")");
    // A month gets 42.5 points: 5.1 of space, two bars of about 14.9, and the remainder as space
    // before the next month.
    const double step = width / 12;
    const double bar = step * 0.35;
    for (int month = 1; month <= 12; ++month) {
      const double x = left + step * (month - 1) + step * 0.12;
      const std::array<int64_t, 2> sums = {
          statement.month_receipts[static_cast<std::size_t>(month)],
          statement.month_disbursements[static_cast<std::size_t>(month)]};
      for (std::size_t side = 0; side < 2; ++side) {
        // With a maximum of 200000 cents, a month of 50000 gets 80 * 50000 / 200000 = 20 points. A
        // negative sum is drawn with no height, as the bars have no room below the base line.
        const double height = tallest * static_cast<double>(std::max<int64_t>(sums[side], 0)) /
                              static_cast<double>(most);
        if (side == 0) {
          lib.cairo_set_source_rgb(cr, 0.20, 0.50, 0.25);
        } else {
          lib.cairo_set_source_rgb(cr, 0.75, 0.25, 0.20);
        }
        // y grows downward, so the rectangle starts at its upper edge and reaches down to the base
        // line. The factor 0.95 leaves a thin gap between the bars.
        lib.cairo_rectangle(cr, x + static_cast<double>(side) * bar, base - height, bar * 0.95,
                            height);
        lib.cairo_fill(cr);
      }
      lib.cairo_set_source_rgb(cr, 0, 0, 0);
      text(small, x + bar * 0.5, base + 8, kMonths[static_cast<std::size_t>(month)]);
    }
    lib.cairo_set_line_width(cr, 0.5);
    lib.cairo_move_to(cr, left, base);
    lib.cairo_line_to(cr, kPageWidth - kMargin, base);
    lib.cairo_stroke(cr);
    // The legend.
    const double legend = kPageWidth - kMargin - 120;
    lib.cairo_set_source_rgb(cr, 0.20, 0.50, 0.25);
    lib.cairo_rectangle(cr, legend, top, 6, 6);
    lib.cairo_fill(cr);
    lib.cairo_set_source_rgb(cr, 0.75, 0.25, 0.20);
    lib.cairo_rectangle(cr, legend + 50, top, 6, 6);
    lib.cairo_fill(cr);
    // Black has to be set again here, because the table rows gathered by add are drawn after the
    // chart in the current colour.
    lib.cairo_set_source_rgb(cr, 0, 0, 0);
    text(small, legend + 9, top + 6, "Receipts");
    text(small, legend + 59, top + 6, "Disbursements");
  }
};

StatementPdf::StatementPdf(int year) : year_(year) {
  // A null library leaves cairo_ empty and the reason in error_, which finish passes on; the
  // constructor itself does not report the failure.
  if (const CairoLibrary* library = cairo_library(error_))
    cairo_ = std::make_unique<Cairo>(*library);
}

// Defined here and not in the header because unique_ptr needs the complete Cairo type to delete
// it.
StatementPdf::~StatementPdf() = default;

void StatementPdf::add(const StatementRows& rows, const OwnerStatement& statement) {
  if (!cairo_) return;
  Cairo& c = *cairo_;
  const std::string title = utf8_text(rows.heading.empty() ? "" : rows.heading[0]);
  const std::string property = utf8_text(rows.heading.size() > 1 ? rows.heading[1] : "");
  const std::string header = utf8_text(rows.table_header);
  const double heading_top = kMargin + kTitleFont + 6;
  // The rows each page holds: below the heading (and on the first page the
  // other heading rows and the chart) and the table's header.
  const double first_top = heading_top + kHeadingHeight * static_cast<double>(rows.heading.size()) +
                           kChartHeight + kRowHeight * 2;
  const double other_top = heading_top + kHeadingHeight + kRowHeight * 2;
  const auto per_page = [](double top) {
    return static_cast<std::size_t>((kBodyBottom - top) / kRowHeight);
  };
  const std::size_t body = rows.table.size() + rows.closing.size();
  const std::size_t first_rows = per_page(first_top);
  const std::size_t other_rows = per_page(other_top);
  // Rounds the remaining rows up to whole pages. With 55 and 72 rows a page, 127 rows give 1 + (72
  // + 71) / 72 = 2 pages and 128 rows give 3. The count is needed up front for "Page 1 of 3".
  const std::size_t pages =
      body <= first_rows ? 1 : 1 + (body - first_rows + other_rows - 1) / other_rows;

  // Runs across the pages through the table's rows and then the closing rows as one sequence, so a
  // page break can fall inside either.
  std::size_t next = 0;
  for (std::size_t page = 1; page <= pages; ++page) {
    c.lib.cairo_set_source_rgb(c.cr, 0, 0, 0);
    c.text(c.title, kMargin, kMargin + kTitleFont, title);
    double y = heading_top + kHeadingFont;
    if (page == 1) {
      // Row 0 is left out because the title has already been drawn in its own font.
      for (std::size_t i = 1; i < rows.heading.size(); ++i, y += kHeadingHeight) {
        c.table_row(kMargin, y, rows.heading[i]);
      }
      c.chart(statement, year_, y);
      y += kChartHeight;
    } else {
      c.table_row(kMargin, y, rows.heading[1] + " (continued)");
      y += kHeadingHeight;
    }
    y += kRowHeight;
    c.text(c.row_bold, kMargin, y, header);
    c.rule(y + 2.5);
    y += kRowHeight;
    // The room must be the same figure the page count was worked out from, or rows would be left
    // over after the last page.
    const std::size_t room = page == 1 ? first_rows : other_rows;
    for (std::size_t i = 0; i < room && next < body; ++i, ++next, y += kRowHeight) {
      const std::string& row =
          next < rows.table.size() ? rows.table[next] : rows.closing[next - rows.table.size()];
      c.table_row(kMargin, y, row);
    }
    // Sends the page's gathered rows, heading rows included, before cairo_show_page starts a new
    // page.
    c.set_table_rows();
    c.text_right(c.small, kPageWidth - kMargin, kPageHeight - kMargin,
                 "Page " + std::to_string(page) + " of " + std::to_string(pages));
    c.text(c.small, kMargin, kPageHeight - kMargin, property);
    c.lib.cairo_show_page(c.cr);
  }
}

bool StatementPdf::finish(std::string& bytes, std::string& error) {
  if (!cairo_) {
    error = error_;
    return false;
  }
  Cairo& c = *cairo_;
  // Finishing writes the end of the document through append_bytes, so `bytes` is incomplete before
  // it. The status is read afterwards so that errors from this last write are seen too.
  c.lib.cairo_surface_finish(c.surface);
  const cairo_status_t status = c.lib.cairo_surface_status(c.surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = c.lib.cairo_status_to_string(status);
    return false;
  }
  // The bytes are moved out and the surface is closed, so nothing can be added after this call.
  bytes = std::move(c.bytes);
  return true;
}

}  // namespace morvane
