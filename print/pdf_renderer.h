#pragma once
// Printing to PDF: the lines and pages of a list job on A4 in a monospaced Japanese font,
// and cassette labels as J-cards, drawn with cairo and pango. Texts arrive as Shift-JIS
// and are converted here. A document is written under a temporary name and takes its
// file's name only when it is complete, so a failed job leaves no half-written file.

#include <memory>
#include <string>
#include <vector>

namespace velm {

// How PDF pages are laid out, from the command line: the paper, where cards are moved to
// for printers that place them off, and whether crop and fold marks are drawn.
struct PdfOptions {
  double paperWidth = 595.28, paperHeight = 841.89;  // points; A4 by default
  double offsetX = 0, offsetY = 0;                    // points, may be negative
  bool marks = true;
};
// The options of the run.
PdfOptions& pdf_options();
// "a4" or "letter" (any case); false for another name.
bool SetPdfPaper(const std::string& name);
// "X,Y" in millimetres; false when it does not read as two numbers.
bool SetPdfOffset(const std::string& text);

// Whether fontconfig has a font for Japanese text ("漢"); printing to PDF needs one, and
// says so without it instead of drawing empty boxes.
bool HaveJapaneseFont();
// The error box's text when there is no such font.
extern const char* const PDF_NO_FONT_MESSAGE;
// The file a document lands in: a symbolic link is followed to its target (also one that
// does not exist yet), so that the link stays a link.
std::string PdfTarget(const std::string& path);

// A line of a list page: UTF-8 text, and whether it is printed bold.
struct PdfListLine {
  std::string text;
  bool bold = false;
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

// A list job's pages, collected as the job prints them and written at its end.
class PdfListDocument {
 public:
  // linesPerPage and charsPerLine from the printer settings size the text.
  PdfListDocument(std::string path, int linesPerPage, int charsPerLine);
  ~PdfListDocument();
  void Text(const std::string& sjis);  // appended to the line, converted to UTF-8
  void Spaces(int n);                  // `n` blanks appended to the line
  // Ends `n` lines; a full page goes on on the next, as paper would.
  void NewLines(int n);
  void FormFeed();     // ends the line that holds text and the page
  void Bold(bool on);  // a line with any text printed bold is bold
  // Writes the file; false when it could not be written (nothing is left under its name).
  bool Finish();
  int pages() const { return static_cast<int>(pages_.size()); }  // the pages so far
  const std::string& path() const { return path_; }               // the file it is written to

 private:
  std::string path_;
  int linesPerPage_, charsPerLine_;
  std::vector<std::vector<PdfListLine>> pages_;
  std::string line_;
  bool bold_ = false, lineBold_ = false;
};


}  // namespace velm
