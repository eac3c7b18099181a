#include "print/pdf_renderer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// An A4 PDF surface on the temporary name; nullptr (and no file) when it cannot be made.
cairo_surface_t* OpenDocument(const std::string& temporary) {
  cairo_surface_t* surface = cairo_pdf_surface_create(temporary.c_str(), kA4Width, kA4Height);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_destroy(surface);
  std::remove(temporary.c_str());
  return nullptr;
}

// Finishes the document and gives it its name; an existing PDF keeps its permission bits.
bool Complete(cairo_surface_t* surface, const std::string& temporary, const std::string& target) {
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  struct stat old;
  if (ok && stat(target.c_str(), &old) == 0) chmod(temporary.c_str(), old.st_mode & 07777);
  if (ok && std::rename(temporary.c_str(), target.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}

// A line of text at (x, y) (its top), in the font at `size` points.
void DrawText(cairo_t* cr, const std::string& utf8, double x, double y, double size, bool bold = false) {
  if (utf8.empty()) return;
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string(kFont);
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, utf8.c_str(), -1);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
}

int Columns(const std::string& sjis) { return static_cast<int>(sjis.size()); }

}  // namespace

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
  const std::string target = LinkTarget(path_);
  const std::string temporary = TemporaryName(target);
  cairo_surface_t* surface = OpenDocument(temporary);
  if (!surface) return false;
  cairo_t* cr = cairo_create(surface);
  const double lineHeight = (kA4Height - 2 * kMargin) / linesPerPage_;
  // The characters per line fill the width: a column is half the font size.
  const double size = std::min(2 * (kA4Width - 2 * kMargin) / charsPerLine_, lineHeight * 0.95);
  for (const auto& page : pages_) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    double y = kMargin;
    for (const Line& line : page) {
      DrawText(cr, line.text, kMargin, y, size, line.bold);
      y += lineHeight;
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  return Complete(surface, temporary, target);
}

int WriteJCards(const std::string& path, const std::vector<JCard>& cards) {
  if (!PdfTargetRefusal(path).empty()) return 0;
  const std::string target = LinkTarget(path);
  const std::string temporary = TemporaryName(target);
  cairo_surface_t* surface = OpenDocument(temporary);
  if (!surface) return 0;
  cairo_t* cr = cairo_create(surface);
  const double width = JCARD_FRONT + JCARD_SPINE + JCARD_FLAP;
  const double cellHeight = JCARD_HEIGHT + 2 * JCARD_BLEED + 24;  // room for the marks
  const int perPage = std::max(1, static_cast<int>((kA4Height - 2 * kMargin) / cellHeight));
  const double x0 = (kA4Width - width) / 2;
  for (size_t i = 0; i < cards.size(); ++i) {
    if (i > 0 && i % static_cast<size_t>(perPage) == 0) cairo_show_page(cr);
    const JCard& card = cards[i];
    const double y0 = kMargin + 12 + JCARD_BLEED + static_cast<double>(i % static_cast<size_t>(perPage)) * cellHeight;
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.3);
    // The bleed, light; the card's edge and its folds are marked outside it.
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_rectangle(cr, x0 - JCARD_BLEED, y0 - JCARD_BLEED, width + 2 * JCARD_BLEED, JCARD_HEIGHT + 2 * JCARD_BLEED);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    const double mark = 9;
    for (double x : {x0, x0 + width}) {  // crop marks at the four corners
      for (double y : {y0, y0 + JCARD_HEIGHT}) {
        const double outY = y == y0 ? y0 - JCARD_BLEED - mark : y0 + JCARD_HEIGHT + JCARD_BLEED;
        cairo_move_to(cr, x, outY);
        cairo_rel_line_to(cr, 0, mark);
        const double outX = x == x0 ? x0 - JCARD_BLEED - mark : x0 + width + JCARD_BLEED;
        cairo_move_to(cr, outX, y);
        cairo_rel_line_to(cr, mark, 0);
      }
    }
    cairo_stroke(cr);
    const double dash[] = {2, 2};
    cairo_set_dash(cr, dash, 2, 0);
    for (double x : {x0 + JCARD_FRONT, x0 + JCARD_FRONT + JCARD_SPINE}) {  // fold marks
      cairo_move_to(cr, x, y0 - JCARD_BLEED - mark);
      cairo_rel_line_to(cr, 0, mark);
      cairo_move_to(cr, x, y0 + JCARD_HEIGHT + JCARD_BLEED);
      cairo_rel_line_to(cr, 0, mark);
    }
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    // The front panel: the form's lines, sized so that the longest fits.
    int columns = 20;
    for (const std::string& line : card.lines) columns = std::max(columns, Columns(line));
    const double inner = JCARD_FRONT - 12;
    const double rows = std::max<double>(static_cast<double>(card.lines.size()), 20);
    const double size = std::min(2 * inner / columns, (JCARD_HEIGHT - 16) / rows);
    double y = y0 + 8;
    for (const std::string& line : card.lines) {
      DrawText(cr, terminal::Utf8FromSjis(line), x0 + 6, y, size);
      y += size * 1.15;
    }
    // The spine: the title and the date, turned to read upwards.
    cairo_save(cr);
    cairo_translate(cr, x0 + JCARD_FRONT + JCARD_SPINE / 2 - 6, y0 + JCARD_HEIGHT - 8);
    cairo_rotate(cr, -1.5707963267948966);
    DrawText(cr, terminal::Utf8FromSjis(card.title + "  " + card.date), 0, 0, 10);
    cairo_restore(cr);
    // The back flap: the date.
    DrawText(cr, terminal::Utf8FromSjis(card.date), x0 + JCARD_FRONT + JCARD_SPINE + 6, y0 + 8, 8);
  }
  cairo_show_page(cr);
  cairo_destroy(cr);
  if (!Complete(surface, temporary, target)) return 0;
  return static_cast<int>((cards.size() + static_cast<size_t>(perPage) - 1) / static_cast<size_t>(perPage));
}

}  // namespace velm
