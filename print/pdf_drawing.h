#pragma once
// The PDF module's side: documents drawn with cairo, text through pango and cairo glyphs,
// the list pages and the J-cards. velm reaches it through PdfBackend, loaded from
// ../lib/velm beside the program the first time it prints to PDF.

#include <cairo.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "print/jcard.h"
#include "print/pdf_renderer.h"

typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;

namespace velm {

// What the module gives velm.
struct PdfBackend {
  bool (*haveJapaneseFont)();  // HaveJapaneseFont, answered here
  // Writes the pages to `target` (links already followed); false, and no file, on a failure.
  bool (*writeList)(const std::string& target, const std::vector<std::vector<PdfListLine>>& pages, int linesPerPage,
                    int charsPerLine, const PdfOptions& options);
  // The number of pages written, or 0 on a failure.
  int (*writeJCards)(const std::string& target, const std::vector<JCard>& cards, const PdfOptions& options);
};
// The module, loaded on first use; nullptr (and *error) when it cannot be loaded.
const PdfBackend* LoadPdfBackend(std::string* error);

// A document being written: its pages go to a new file of a random name beside the target,
// which takes the target's name only when it is complete.
struct PdfDocument {
  std::string target, temporary;
  int fd = -1;  // the temporary file
  cairo_surface_t* surface = nullptr;
};
// nullptr surface (and no file) when it cannot be made.
PdfDocument OpenPdfDocument(const std::string& target, const PdfOptions& options);
// Finishes the document and gives it its name; false (and no file left) on a failure.
bool CompletePdfDocument(PdfDocument& document);
// Whether fontconfig, in the module, has a font for Japanese text.
bool HaveJapaneseFontHere();

// UTF-8 text on a page through one pango layout for the whole document, in the
// monospaced Japanese font, with glyph positions unrounded so that measured widths are the
// drawn ones. Positions are the top left of the text's line box. Text is black.
//
// Text the font covers is kept back and drawn by Flush, each size and narrowing as one
// text object: a PDF surface spends most of its time on each drawing call, whatever it
// holds. Flush must come before the page's transformation changes and before a page ends.
class PdfText {
 public:
  explicit PdfText(cairo_t* cr);  // text drawn on `cr`
  ~PdfText();
  PdfText(const PdfText&) = delete;
  PdfText& operator=(const PdfText&) = delete;
  // The font of the texts that follow: its size in points and weight.
  void Font(double size, bool bold = false);
  // The text's width in the current font.
  double Width(const std::string& utf8);
  // Drawn scaled horizontally by scaleX; with maxWidth (> 0, before scaling) cut with "…".
  void Draw(const std::string& utf8, double x, double y, double scaleX = 1, double maxWidth = 0);
  // Drawn within `width`: as it is when it fits, else narrowed down to kNarrowest (in
  // hundredths, rounded down, so that texts narrowed alike share one text object), else
  // narrowed that far and cut with "…".
  void DrawFitted(const std::string& utf8, double x, double y, double width);
  // Lines of the current font, each at x and its own top; blanks are left out.
  void DrawLines(const std::vector<std::string>& lines, const std::vector<double>& tops, double x);
  // Draws the text kept back.
  void Flush();
  static constexpr double kNarrowest = 0.75;  // the narrowest DrawFitted goes

 private:
  struct FontFace {
    cairo_font_face_t* face = nullptr;
    double baselinePerPoint = 0;  // below the top of a line, for each point of size
  };
  struct GlyphRun {
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    double width = 0;
  };
  // Text kept back for one font, size and narrowing: its characters, glyphs and clusters.
  struct Group {
    std::string text;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
  };
  using GroupKey = std::tuple<bool, double, double>;  // bold, size, narrowing
  void Set(const std::string& utf8, double maxWidth);
  cairo_scaled_font_t* Scaled();
  // The glyphs of the text at the origin in the current font, or nullptr when the font
  // lacks a character; the last text's run is kept, since texts are measured, then drawn.
  const GlyphRun* Glyphs(const std::string& utf8);
  std::string Ellipsized(const std::string& utf8, const GlyphRun& run, double maxWidth);
  // Adds the run's glyphs at (x, baseline) narrowed by scaleX; with skipBlanks the
  // clusters of a blank are left out.
  void Keep(const std::string& utf8, const GlyphRun& run, double x, double baseline, double scaleX, bool skipBlanks);
  cairo_t* cr_;
  PangoLayout* layout_;
  PangoFontDescription* font_;
  cairo_font_options_t* options_;
  std::map<bool, FontFace> faces_;  // by weight: bold or not
  std::map<std::pair<bool, double>, cairo_scaled_font_t*> scaled_;
  std::map<GroupKey, Group> groups_;
  FontFace* face_ = nullptr;
  double size_ = -1;
  bool bold_ = false;
  GlyphRun lastRun_;
  std::string lastText_;
  std::pair<bool, double> lastFont_{false, -1};
  bool lastFound_ = false;
};

}  // namespace velm

// The module's entry, which velm looks up when it loads the module.
extern "C" const velm::PdfBackend* velm_pdf_backend();
