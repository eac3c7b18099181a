#pragma once
// Printing to PDF: the lines and pages of a list job on A4 in a monospaced Japanese font,
// and cassette labels as J-cards, drawn with cairo and pango. Texts arrive as Shift-JIS
// and are converted here. A document is written under a temporary name and takes its
// file's name only when it is complete, so a failed job leaves no half-written file.

#include <memory>
#include <string>
#include <vector>

namespace velm {

// "%n" in a file name becomes the job number (1, 2, ... within the run).
std::string PdfFileName(const std::string& pattern, int job);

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

// One J-card: the text lines of a label form (Shift-JIS), the title and the date.
struct JCard {
  std::vector<std::string> lines;
  std::string title;
  std::string date;
};
// Writes the J-cards onto A4 pages, as many as fit on a page; false on a failure.
bool WriteJCards(const std::string& path, const std::vector<JCard>& cards);

// The J-card's panels in points from the card's left edge: front, spine, back flap.
constexpr double JCARD_POINTS_PER_INCH = 72.0;
constexpr double JCARD_HEIGHT = 4.0 * JCARD_POINTS_PER_INCH;
constexpr double JCARD_FRONT = 2.5 * JCARD_POINTS_PER_INCH;
constexpr double JCARD_SPINE = 0.5 * JCARD_POINTS_PER_INCH;
constexpr double JCARD_FLAP = 1.0 * JCARD_POINTS_PER_INCH;
constexpr double JCARD_BLEED = JCARD_POINTS_PER_INCH / 8;

}  // namespace velm
