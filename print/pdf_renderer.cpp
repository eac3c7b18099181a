#include "print/pdf_renderer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "storage/file_access.h"
#include "ui/console.h"
#include "ui/dialog.h"
#include "ui/screen_lines.h"
#include "ui/text_util.h"
#include "ui/console/sjis_convert.h"

namespace velm {
namespace {

constexpr double kA4Width = 595.28, kA4Height = 841.89, kMargin = 36;
const char kFont[] = "IPAGothic";  // monospaced: a half-width character is half an em

// A temporary name beside the file; renamed over it once the document is complete.
std::string TemporaryName(const std::string& path) { return path + ".velm-" + std::to_string(getpid()) + ".tmp"; }

// The file a document lands in: a symbolic link is followed to its target (also one that
// does not exist yet), so that the link stays a link.
std::string LinkTarget(const std::string& path) {
  std::string target = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    char link[PATH_MAX];
    ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
    if (n <= 0) return target;
    link[n] = '\0';
    if (link[0] == '/') {
      target = link;
    } else {
      size_t slash = target.rfind('/');
      target = slash == std::string::npos ? std::string(link) : target.substr(0, slash + 1) + link;
    }
  }
  return target;
}

}  // namespace

PdfOptions& pdf_options() {
  static PdfOptions options;
  return options;
}

bool SetPdfPaper(const std::string& name) {
  std::string n = name;
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (n == "a4") {
    pdf_options().paperWidth = kA4Width;
    pdf_options().paperHeight = kA4Height;
  } else if (n == "letter") {
    pdf_options().paperWidth = 612;
    pdf_options().paperHeight = 792;
  } else {
    return false;
  }
  return true;
}

bool SetPdfOffset(const std::string& text) {
  char* end = nullptr;
  const double x = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != ',') return false;
  const char* second = end + 1;
  const double y = std::strtod(second, &end);
  if (end == second || *end != '\0' || std::abs(x) > 100 || std::abs(y) > 100) return false;
  pdf_options().offsetX = x * 72 / 25.4;
  pdf_options().offsetY = y * 72 / 25.4;
  return true;
}

PdfDocument OpenPdfDocument(const std::string& path) {
  PdfDocument d;
  d.target = LinkTarget(path);
  d.temporary = TemporaryName(d.target);
  cairo_surface_t* surface =
      cairo_pdf_surface_create(d.temporary.c_str(), pdf_options().paperWidth, pdf_options().paperHeight);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    d.surface = surface;
  } else {
    cairo_surface_destroy(surface);
    std::remove(d.temporary.c_str());
  }
  return d;
}

bool CompletePdfDocument(PdfDocument& d) {
  cairo_surface_finish(d.surface);
  const bool ok = cairo_surface_status(d.surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(d.surface);
  d.surface = nullptr;
  // An existing document keeps its permission bits.
  struct stat old;
  if (ok && stat(d.target.c_str(), &old) == 0) chmod(d.temporary.c_str(), old.st_mode & 07777);
  if (ok && std::rename(d.temporary.c_str(), d.target.c_str()) == 0) return true;
  std::remove(d.temporary.c_str());
  return false;
}

const char PDF_NO_FONT_MESSAGE[] = "PDF用の日本語ﾌｫﾝﾄがありません。";

bool HaveJapaneseFont() {
  static const bool have = [] {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFont));
    FcCharSet* chars = FcCharSetCreate();
    FcCharSetAddChar(chars, 0x6F22);  // 漢
    FcPatternAddCharSet(pattern, FC_CHARSET, chars);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool covers = false;
    FcCharSet* found = nullptr;
    if (match && FcPatternGetCharSet(match, FC_CHARSET, 0, &found) == FcResultMatch)
      covers = FcCharSetHasChar(found, 0x6F22);
    if (match) FcPatternDestroy(match);
    FcCharSetDestroy(chars);
    FcPatternDestroy(pattern);
    return covers;
  }();
  return have;
}

PdfText::PdfText(cairo_t* cr) : cr_(cr), layout_(pango_cairo_create_layout(cr)) {
  // Glyph positions unrounded, so that what is measured is what is drawn.
  PangoContext* context = pango_layout_get_context(layout_);
  pango_context_set_round_glyph_positions(context, FALSE);
  options_ = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options_, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options_, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options_);
  font_ = pango_font_description_from_string(kFont);
}

PdfText::~PdfText() {
  for (auto& [key, face] : faces_) cairo_font_face_destroy(face.face);
  cairo_font_options_destroy(options_);
  pango_font_description_free(font_);
  g_object_unref(layout_);
}

void PdfText::Font(double size, bool bold) {
  if (size == size_ && bold == bold_) return;
  size_ = size;
  bold_ = bold;
  pango_font_description_set_absolute_size(font_, size * PANGO_SCALE);
  pango_font_description_set_weight(font_, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout_, font_);
  // The font's own face (bold synthesised as pango does it) and where its baseline lies
  // below the top of a line, for the direct path: found once for each weight, at 10 pt,
  // since both scale with the size.
  auto found = faces_.find(bold);
  if (found == faces_.end()) {
    FontFace f;
    PangoFontDescription* probe = pango_font_description_copy(font_);
    pango_font_description_set_absolute_size(probe, 10 * PANGO_SCALE);
    PangoContext* context = pango_layout_get_context(layout_);
    if (PangoFont* font = pango_font_map_load_font(pango_context_get_font_map(context), context, probe)) {
      cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
      if (scaled) f.face = cairo_font_face_reference(cairo_scaled_font_get_font_face(scaled));
      g_object_unref(font);
    }
    pango_layout_set_font_description(layout_, probe);
    pango_layout_set_text(layout_, "A", 1);
    pango_layout_set_width(layout_, -1);
    f.baselinePerPoint = static_cast<double>(pango_layout_get_baseline(layout_)) / PANGO_SCALE / 10;
    pango_layout_set_font_description(layout_, font_);
    pango_font_description_free(probe);
    found = faces_.emplace(bold, f).first;
  }
  face_ = &found->second;
}

void PdfText::Set(const std::string& utf8, double maxWidth) {
  pango_layout_set_text(layout_, utf8.c_str(), static_cast<int>(utf8.size()));
  if (maxWidth > 0) {
    pango_layout_set_width(layout_, static_cast<int>(maxWidth * PANGO_SCALE));
    pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
  } else {
    pango_layout_set_width(layout_, -1);
    pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_NONE);
  }
}

bool PdfText::Glyphs(const std::string& utf8, GlyphRun* run) {
  // The direct path: the font's glyphs for each character, without shaping. Texts of
  // this program are Japanese and Latin in one monospaced font, which needs none; a
  // character the font lacks goes the way of pango, which finds another font for it.
  if (!face_ || !face_->face || utf8.empty()) return false;
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  cairo_set_font_face(cr_, face_->face);
  cairo_set_font_size(cr_, size_);
  cairo_set_font_options(cr_, options_);
  cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr_);
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  cairo_text_cluster_t* clusters = nullptr;
  int clusterCount = 0;
  cairo_text_cluster_flags_t flags{};
  bool ok = cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs,
                                             &count, &clusters, &clusterCount, &flags) == CAIRO_STATUS_SUCCESS;
  for (int i = 0; ok && i < count; ++i) ok = glyphs[i].index != 0;
  if (ok) {
    run->glyphs.assign(glyphs, glyphs + count);
    run->clusters.assign(clusters, clusters + clusterCount);
    run->flags = flags;
    cairo_text_extents_t last{};
    if (count > 0) cairo_scaled_font_glyph_extents(scaled, &glyphs[count - 1], 1, &last);
    run->width = count > 0 ? glyphs[count - 1].x + last.x_advance : 0;
  }
  cairo_glyph_free(glyphs);
  cairo_text_cluster_free(clusters);
  cairo_restore(cr_);
  return ok;
}

double PdfText::Width(const std::string& utf8) {
  GlyphRun run;
  if (Glyphs(utf8, &run)) return run.width;
  pango_cairo_update_layout(cr_, layout_);
  Set(utf8, 0);
  PangoRectangle logical;
  pango_layout_get_extents(layout_, nullptr, &logical);
  return static_cast<double>(logical.width) / PANGO_SCALE;
}

// The text cut at a character boundary so that it and "…" fit within maxWidth.
std::string PdfText::Ellipsized(const std::string& utf8, const GlyphRun& run, double maxWidth) {
  static const std::string kEllipsis = "\xE2\x80\xA6";
  if (run.width <= maxWidth) return utf8;
  const double room = maxWidth - Width(kEllipsis);
  size_t bytes = 0, glyph = 0;
  for (const cairo_text_cluster_t& c : run.clusters) {
    const size_t nextGlyph = glyph + static_cast<size_t>(c.num_glyphs);
    const double end = nextGlyph < run.glyphs.size() ? run.glyphs[nextGlyph].x : run.width;
    if (end > room) break;
    bytes += static_cast<size_t>(c.num_bytes);
    glyph = nextGlyph;
  }
  return utf8.substr(0, bytes) + kEllipsis;
}

void PdfText::Draw(const std::string& utf8, double x, double y, double scaleX, double maxWidth) {
  if (utf8.empty()) return;
  GlyphRun run;
  if (Glyphs(utf8, &run)) {
    std::string shown = utf8;
    if (maxWidth > 0 && run.width > maxWidth) {
      shown = Ellipsized(utf8, run, maxWidth);
      if (!Glyphs(shown, &run)) return;
    }
    cairo_save(cr_);
    cairo_translate(cr_, x, y + face_->baselinePerPoint * size_);
    if (scaleX != 1) cairo_scale(cr_, scaleX, 1);
    cairo_set_font_face(cr_, face_->face);
    cairo_set_font_size(cr_, size_);
    cairo_set_font_options(cr_, options_);
    cairo_show_text_glyphs(cr_, shown.data(), static_cast<int>(shown.size()), run.glyphs.data(),
                           static_cast<int>(run.glyphs.size()), run.clusters.data(),
                           static_cast<int>(run.clusters.size()), run.flags);
    cairo_restore(cr_);
    return;
  }
  // Laid out in the page's space, then drawn under the narrowing scale, so that glyphs and
  // their advances narrow together.
  pango_cairo_update_layout(cr_, layout_);
  Set(utf8, maxWidth);
  cairo_save(cr_);
  cairo_move_to(cr_, x, y);
  if (scaleX != 1) cairo_scale(cr_, scaleX, 1);
  pango_cairo_show_layout(cr_, layout_);
  cairo_restore(cr_);
}

void PdfText::DrawLines(const std::vector<std::string>& lines, const std::vector<double>& tops, double x) {
  // The glyphs of all the lines in one run: a page of a list is one text object.
  std::string text;
  GlyphRun all, run;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    if (!Glyphs(lines[i], &run)) {
      Draw(lines[i], x, tops[i]);
      continue;
    }
    // Blanks draw nothing: they are left out of the run (readers see the gap), which
    // keeps a page of padded columns small.
    size_t byte = 0, glyph = 0;
    for (const cairo_text_cluster_t& c : run.clusters) {
      const bool blank = c.num_bytes == 1 && lines[i][byte] == ' ';
      if (!blank) {
        for (int k = 0; k < c.num_glyphs; ++k) {
          cairo_glyph_t g = run.glyphs[glyph + static_cast<size_t>(k)];
          g.x += x;
          g.y += tops[i] + face_->baselinePerPoint * size_;
          all.glyphs.push_back(g);
        }
        all.clusters.push_back(c);
        text.append(lines[i], byte, static_cast<size_t>(c.num_bytes));
      }
      byte += static_cast<size_t>(c.num_bytes);
      glyph += static_cast<size_t>(c.num_glyphs);
    }
  }
  if (all.glyphs.empty()) return;
  cairo_save(cr_);
  cairo_set_font_face(cr_, face_->face);
  cairo_set_font_size(cr_, size_);
  cairo_set_font_options(cr_, options_);
  cairo_show_text_glyphs(cr_, text.data(), static_cast<int>(text.size()), all.glyphs.data(),
                         static_cast<int>(all.glyphs.size()), all.clusters.data(), static_cast<int>(all.clusters.size()),
                         cairo_text_cluster_flags_t{});
  cairo_restore(cr_);
}

void PdfText::DrawFitted(const std::string& utf8, double x, double y, double width) {
  const double natural = Width(utf8);
  if (natural <= width) {
    Draw(utf8, x, y);
  } else if (natural * kNarrowest <= width) {
    Draw(utf8, x, y, width / natural);
  } else {
    Draw(utf8, x, y, kNarrowest, width / kNarrowest);
  }
}

std::string PdfFileName(const std::string& pattern, int job) {
  std::string name = pattern;
  const std::string number = std::to_string(job);
  for (size_t at = name.find("%n"); at != std::string::npos; at = name.find("%n", at + number.size()))
    name.replace(at, 2, number);
  return name;
}

std::string NextPdfFileName(const std::string& pattern, int* jobCounter) {
  if (pattern.find("%n") == std::string::npos) {
    ++*jobCounter;
    return pattern;
  }
  // The lowest number from the counter on whose file does not exist yet: earlier runs'
  // documents are never overwritten.
  for (int job = *jobCounter + 1;; ++job) {
    std::string name = PdfFileName(pattern, job);
    struct stat st;
    if (lstat(name.c_str(), &st) != 0 || job == INT_MAX) {
      *jobCounter = job;
      return name;
    }
  }
}

std::string PdfTargetRefusal(const std::string& path) {
  const std::string target = LinkTarget(path);
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return SystemErrorText(EISDIR);
    if (!S_ISREG(st.st_mode)) return "Not a regular file";
    if (!(st.st_mode & S_IWUSR) || access(target.c_str(), W_OK) != 0) return SystemErrorText(EACCES);
  }
  size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  if (access(folder.c_str(), W_OK | X_OK) != 0) return SystemErrorText(errno);
  return "";
}

namespace {

// A file name from the command line, for the screen: Shift-JIS, cut to fit a line.
std::string ShownName(const std::string& path, int columns) {
  int replaced = 0;
  std::string sjis = terminal::IsValidUtf8(path) ? terminal::SjisFromUtf8(path, &replaced) : path;
  std::vector<char> cut(sjis.size() + 1);
  copy_columns(cut.data(), sjis.c_str(), columns);
  return cut.data();
}

}  // namespace

void ShowPdfError(const std::string& path, const std::string& reason) {
  std::string second = path;
  if (!reason.empty()) second += " (" + reason + ")";
  message_box(20, 10, 0x40, 4, "PDFﾌｧｲﾙを書き込めませんでした。", ShownName(second, SCREEN_COLUMNS - 4).c_str());
}

void ShowPdfWritten(const std::string& path, int pages) {
  const std::string tail = " (" + std::to_string(pages) + " ﾍﾟｰｼﾞ)";
  const std::string text = "PDF: " + ShownName(path, SCREEN_COLUMNS - 4 - 5 - static_cast<int>(tail.size())) + tail;
  row_save(22);
  status_line_show(2, 22, 0xE5, text.c_str());
  while (!wait_for_key(milliseconds_to_next_second())) update_clock();
  row_restore(22);
}

PdfListDocument::PdfListDocument(std::string path, int linesPerPage, int charsPerLine)
    : path_(std::move(path)), linesPerPage_(std::max(linesPerPage, 10)), charsPerLine_(std::max(charsPerLine, 40)) {
  pages_.emplace_back();
}

PdfListDocument::~PdfListDocument() = default;

void PdfListDocument::Text(const std::string& sjis) {
  line_ += terminal::Utf8FromSjis(sjis);
  lineBold_ = lineBold_ || bold_;
}
void PdfListDocument::Spaces(int n) { line_.append(static_cast<size_t>(std::max(n, 0)), ' '); }
void PdfListDocument::Bold(bool on) { bold_ = on; }

void PdfListDocument::NewLines(int n) {
  for (int i = 0; i < n; ++i) {
    // A page that is full goes on on the next one, as paper would.
    if (static_cast<int>(pages_.back().size()) >= linesPerPage_) pages_.emplace_back();
    pages_.back().push_back({line_, lineBold_});
    line_.clear();
    lineBold_ = false;
  }
}

void PdfListDocument::FormFeed() {
  if (!line_.empty()) NewLines(1);
  pages_.emplace_back();
}

bool PdfListDocument::Finish() {
  if (!line_.empty()) NewLines(1);
  while (pages_.size() > 1 && pages_.back().empty()) pages_.pop_back();
  if (!PdfTargetRefusal(path_).empty()) return false;
  PdfDocument document = OpenPdfDocument(path_);
  if (!document.surface) return false;
  cairo_t* cr = cairo_create(document.surface);
  {
    PdfText text(cr);
    const double width = pdf_options().paperWidth, height = pdf_options().paperHeight;
    const double lineHeight = (height - 2 * kMargin) / linesPerPage_;
    // The characters per line fill the width: a column is half the font size.
    const double size = std::min(2 * (width - 2 * kMargin) / charsPerLine_, lineHeight * 0.95);
    for (const auto& page : pages_) {
      cairo_set_source_rgb(cr, 0, 0, 0);
      // The plain lines of the page in one text object, the bold ones in another.
      for (bool bold : {false, true}) {
        std::vector<std::string> lines;
        std::vector<double> tops;
        double y = kMargin;
        for (const Line& line : page) {
          if (line.bold == bold && !line.text.empty()) {
            lines.push_back(line.text);
            tops.push_back(y);
          }
          y += lineHeight;
        }
        text.Font(size, bold);
        text.DrawLines(lines, tops, kMargin);
      }
      cairo_show_page(cr);
    }
  }
  cairo_destroy(cr);
  return CompletePdfDocument(document);
}

}  // namespace velm
