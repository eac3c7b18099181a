/*
 * Collects a list job's text into pages of UTF-8 lines and, at the end, passes them to a drawing
 * module loaded on demand. The paper and offset setters change one shared options object, which
 * the list document reads only when it finishes, so they must run before that. The remaining
 * functions choose the output name, check whether it may be written and tell the user the result.
 */
#include "print/pdf_renderer.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "core/program_module.h"
#include "print/pdf_drawing.h"
#include "storage/file_access.h"
#include "core/user_port.h"
#include "core/text_util.h"
#include "core/sjis/sjis_convert.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

// Points are 1/72 inch: 210 mm * 72 / 25.4 = 595.28 and 297 mm gives 841.89.
constexpr double kA4Width = 595.28, kA4Height = 841.89;

}  // namespace

PdfOptions& pdf_options() {
  static PdfOptions options;
  return options;
}

std::string PdfTarget(const std::string& path) { return WriteTargetOf(path); }

const char* const PDF_NO_FONT_MESSAGE = "PDF用の日本語ﾌｫﾝﾄがありません。"_sj;

// A module that fails to load gives the same answer as a missing font; the load error is dropped.
bool HaveJapaneseFont() {
  std::string error;
  const PdfBackend* backend = LoadPdfBackend(&error);
  return backend && backend->haveJapaneseFont();
}

const PdfBackend* LoadPdfBackend(std::string* error) {
  return ProgramModuleTable<PdfBackend>("velm-pdf.so", "velm_pdf_backend", error);
}

bool SetPdfPaper(const std::string& name) {
  std::string n = name;
  // tolower needs a non-negative value, so bytes above 0x7F go through unsigned char first.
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

// Both numbers are checked before either is stored, so a refused text leaves the options as they
// were. "2,-1.5" gives about 5.67 and -4.25 points.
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

std::string PdfFileName(const std::string& pattern, int job) {
  std::string name = pattern;
  const std::string number = std::to_string(job);
  // The search resumes behind the inserted digits, and each "%n" gets the same number.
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
    // lstat also sees a symbolic link whose target is missing, so that name counts as taken.
    // INT_MAX ends the loop before ++job could overflow.
    if (lstat(name.c_str(), &st) != 0 || job == INT_MAX) {
      *jobCounter = job;
      return name;
    }
  }
}

std::string PdfTargetRefusal(const std::string& path) { return WriteRefusalText(WriteTargetOf(path)); }

namespace {

// A file name from the command line, for the screen: Shift-JIS, cut to fit a line.
// The widest text of a box or of the status row: the screen's 80 columns less 4.
constexpr int BOX_TEXT_COLUMNS = 76;

std::string ShownName(const std::string& path, int columns) {
  int replaced = 0;
  // A path that is not valid UTF-8 is taken to be Shift-JIS already.
  std::string sjis = terminal::IsValidUtf8(path) ? terminal::SjisFromUtf8(path, &replaced) : path;
  std::vector<char> cut(sjis.size() + 1);
  copy_columns(cut.data(), sjis.c_str(), columns);
  return cut.data();
}

}  // namespace

void ShowPdfError(const std::string& path, const std::string& reason) {
  std::string second = path;
  if (!reason.empty()) second += " (" + reason + ")";
  ReportError("PDFﾌｧｲﾙを書き込めませんでした。"_sj, ShownName(second, BOX_TEXT_COLUMNS).c_str());
}

void ShowPdfWritten(const std::string& path, int pages) {
  const std::string tail = " (" + std::to_string(pages) + " ﾍﾟｰｼﾞ)"_sj;
  // The 5 is the length of "PDF: ". Half-width kana take one byte and one column in Shift-JIS, so
  // the tail's size is its width: for 3 pages it is 10, leaving the name 61 columns.
  const std::string text = "PDF: " + ShownName(path, BOX_TEXT_COLUMNS - 5 - static_cast<int>(tail.size())) + tail;
  User().KeepStatusRow();
  User().StatusLine(text.c_str());
  User().AwaitKey();
  User().EndStatus();
}

PdfListDocument::PdfListDocument(std::string path, int linesPerPage, int charsPerLine)
    : path_(std::move(path)), linesPerPage_(std::max(linesPerPage, 10)), charsPerLine_(std::max(charsPerLine, 40)) {
  // There is at least one page from the start, so pages_.back() is valid everywhere.
  pages_.emplace_back();
}

PdfListDocument::~PdfListDocument() = default;

void PdfListDocument::Text(const std::string& sjis) {
  line_ += terminal::Utf8FromSjis(sjis);
  lineBold_ = lineBold_ || bold_;
}
// Without the clamp a negative count would turn into a huge size_t.
void PdfListDocument::Spaces(int n) { line_.append(static_cast<size_t>(std::max(n, 0)), ' '); }
void PdfListDocument::Bold(bool on) { bold_ = on; }

// The page is checked before a line is added, so a page filled exactly opens no empty one after
// it. Pending text goes into the first line; the others are blank.
void PdfListDocument::NewLines(int n) {
  for (int i = 0; i < n; ++i) {
    // A page that is full goes on on the next one, as paper would.
    if (static_cast<int>(pages_.back().size()) >= linesPerPage_) pages_.emplace_back();
    pages_.back().push_back(PdfListLine{line_, lineBold_});
    line_.clear();
    lineBold_ = false;
  }
}

void PdfListDocument::FormFeed() {
  if (!line_.empty()) NewLines(1);
  pages_.emplace_back();
}

bool PdfListDocument::Finish() {
  // Text without a line end still gets its line. Empty pages left by closing form feeds are then
  // dropped, though one page stays even for an empty job.
  if (!line_.empty()) NewLines(1);
  while (pages_.size() > 1 && pages_.back().empty()) pages_.pop_back();
  if (!PdfTargetRefusal(path_).empty()) return false;
  std::string error;
  const PdfBackend* backend = LoadPdfBackend(&error);
  return backend && backend->writeList(PdfTarget(path_), pages_, linesPerPage_, charsPerLine_, pdf_options());
}

}  // namespace velm
