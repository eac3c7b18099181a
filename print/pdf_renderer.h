#pragma once
// Printing to PDF: the lines and pages of a list job on A4 in a monospaced Japanese font,
// and cassette labels as J-cards, drawn with cairo and pango. Texts arrive as Shift-JIS
// and are converted here. A document is written under a temporary name and takes its
// file's name only when it is complete, so a failed job leaves no half-written file.

#include <memory>
#include <string>
#include <vector>

namespace velm {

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

// One J-card: the text lines of a label form (Shift-JIS), the title and the date.
struct JCard {
  std::vector<std::string> lines;
  std::string title;
  std::string date;
};
// Writes the J-cards onto A4 pages, as many as fit on a page: the number of pages, or 0
// on a failure.
int WriteJCards(const std::string& path, const std::vector<JCard>& cards);

// The J-card's panels in points from the card's left edge: front, spine, back flap.
constexpr double JCARD_POINTS_PER_INCH = 72.0;
constexpr double JCARD_HEIGHT = 4.0 * JCARD_POINTS_PER_INCH;
constexpr double JCARD_FRONT = 2.5 * JCARD_POINTS_PER_INCH;
constexpr double JCARD_SPINE = 0.5 * JCARD_POINTS_PER_INCH;
constexpr double JCARD_FLAP = 1.0 * JCARD_POINTS_PER_INCH;
constexpr double JCARD_BLEED = JCARD_POINTS_PER_INCH / 8;

}  // namespace velm
