#pragma once
// Printing to PDF: the lines and pages of a list job on A4 in a monospaced Japanese font,
// and cassette labels as J-cards, drawn with cairo and pango. Texts arrive as Shift-JIS
// and are converted here. A document is written under a temporary name and takes its
// file's name only when it is complete, so a failed job leaves no half-written file.

#include <cairo.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;


namespace velm {

// How PDF pages are laid out, from the command line: the paper, where cards are moved to
// for printers that place them off, and whether crop and fold marks are drawn.
struct PdfOptions {
  double paperWidth = 595.28, paperHeight = 841.89;  // points; A4 by default
  double offsetX = 0, offsetY = 0;                    // points, may be negative
  bool marks = true;
};
PdfOptions& pdf_options();
// "a4" or "letter" (any case); false for another name.
bool SetPdfPaper(const std::string& name);
// "X,Y" in millimetres; false when it does not read as two numbers.
bool SetPdfOffset(const std::string& text);

// A document being written: its pages go to a temporary file beside the target (a link is
// followed to its target), which takes the target's name only when it is complete.
struct PdfDocument {
  std::string target, temporary;
  cairo_surface_t* surface = nullptr;
};
// nullptr surface (and no file) when it cannot be made.
PdfDocument OpenPdfDocument(const std::string& path);
// Finishes the document and gives it its name; false (and no file left) on a failure.
bool CompletePdfDocument(PdfDocument& document);
// Whether fontconfig has a font for Japanese text ("漢"); printing to PDF needs one, and
// says so without it instead of drawing empty boxes.
bool HaveJapaneseFont();
extern const char PDF_NO_FONT_MESSAGE[];

// UTF-8 text on a page through one pango layout for the whole document, in the
// monospaced Japanese font, with glyph positions unrounded so that measured widths are the
// drawn ones. Positions are the top left of the text's line box.
class PdfText {
 public:
  explicit PdfText(cairo_t* cr);
  ~PdfText();
  PdfText(const PdfText&) = delete;
  PdfText& operator=(const PdfText&) = delete;
  void Font(double size, bool bold = false);
  double Width(const std::string& utf8);
  // Drawn scaled horizontally by scaleX; with maxWidth (> 0, before scaling) cut with "…".
  void Draw(const std::string& utf8, double x, double y, double scaleX = 1, double maxWidth = 0);
  // Drawn within `width`: as it is when it fits, else narrowed down to kNarrowest, else
  // narrowed that far and cut with "…".
  void DrawFitted(const std::string& utf8, double x, double y, double width);
  // Lines of the current font, each at x and its own top, drawn as one text object.
  void DrawLines(const std::vector<std::string>& lines, const std::vector<double>& tops, double x);
  static constexpr double kNarrowest = 0.75;

 private:
  struct FontFace {
    cairo_font_face_t* face = nullptr;
    double baselinePerPoint = 0;  // below the top of a line, for each point of size
  };
  struct GlyphRun {
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    cairo_text_cluster_flags_t flags{};
    double width = 0;
  };
  void Set(const std::string& utf8, double maxWidth);
  bool Glyphs(const std::string& utf8, GlyphRun* run);
  std::string Ellipsized(const std::string& utf8, const GlyphRun& run, double maxWidth);
  cairo_t* cr_;
  PangoLayout* layout_;
  PangoFontDescription* font_;
  cairo_font_options_t* options_;
  std::map<bool, FontFace> faces_;  // by weight: bold or not
  FontFace* face_ = nullptr;
  double size_ = -1;
  bool bold_ = false;
};

// "%n" in a file name becomes the job number.
std::string PdfFileName(const std::string& pattern, int job);
// The file of the next job: with "%n", the lowest number after *jobCounter whose file does
// not exist yet (so that no earlier run's document is overwritten), which becomes the
// counter; without it, the name itself.
std::string NextPdfFileName(const std::string& pattern, int* jobCounter);
// Why a document may not be written under this name ("" when it may): a directory,
// device, FIFO or socket in its place, a file its owner may not write, or a folder that
// does not take files. A symbolic link is judged by its target, which is written.
std::string PdfTargetRefusal(const std::string& path);
// The PDF error box: the name and the reason on its second line.
void ShowPdfError(const std::string& path, const std::string& reason);
// "PDF: NAME (N ﾍﾟｰｼﾞ)" on row 22 until the next key, which is left for the screen.
void ShowPdfWritten(const std::string& path, int pages);

class PdfListDocument {
 public:
  // linesPerPage and charsPerLine from the printer settings size the text.
  PdfListDocument(std::string path, int linesPerPage, int charsPerLine);
  ~PdfListDocument();
  void Text(const std::string& sjis);
  void Spaces(int n);
  void NewLines(int n);
  void FormFeed();
  void Bold(bool on);
  // Writes the file; false when it could not be written (nothing is left under its name).
  bool Finish();
  int pages() const { return static_cast<int>(pages_.size()); }
  const std::string& path() const { return path_; }

 private:
  struct Line {
    std::string text;  // UTF-8
    bool bold = false;
  };
  std::string path_;
  int linesPerPage_, charsPerLine_;
  std::vector<std::vector<Line>> pages_;
  std::string line_;
  bool bold_ = false, lineBold_ = false;
};


}  // namespace velm
