// Feeds one input to the PDF text drawing (PdfText of the PDF module, linked in): the
// first bytes choose the font size, the weight, a width and a narrowing, the rest is text,
// Shift-JIS as list pages bring it (converted as the renderer converts it) or UTF-8, one
// text a line. Each text is measured, drawn plain, narrowed and cut with "…", fitted to
// the width, and all of them drawn as lines, on a page of a PDF that is thrown away. Run
// as `pdf_fuzz FILE...`, or `pdf_fuzz --make-seeds DIR`.
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/sjis/sjis_convert.h"
#include "fuzz/fuzz_main.h"
#include "print/pdf_drawing.h"

namespace {

constexpr size_t kMaxLines = 16;  // enough for every path; more only slows each case
constexpr int kPagesPerDocument = 1000;

cairo_status_t Discard(void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_SUCCESS; }

// The text of the input after its four control bytes, as the UTF-8 that PdfText takes.
std::string TextOf(const std::string& bytes, bool sjis) {
  const std::string text = bytes.size() > 4 ? bytes.substr(4) : "";
  if (!sjis && velm::terminal::IsValidUtf8(text)) return text;
  return velm::terminal::Utf8FromSjis(text);
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size() && lines.size() < kMaxLines) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void RunOne(const std::string& bytes) {
  auto control = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
  const double size = 4 + control(0) % 17;                // 4 to 20 pt
  const bool bold = control(1) & 1, sjis = control(1) & 2;
  const double width = control(2);                        // 0 to 255 pt
  const double scaleX = 0.5 + (control(3) % 64) / 63.0;   // 0.5 to 1.5
  const std::vector<std::string> lines = LinesOf(TextOf(bytes, sjis));

  // One document for many cases, each a page of its own: the end of a document (where
  // cairo embeds the fonts) is cairo's work, not ours, and would cost most of the time.
  static cairo_surface_t* surface = nullptr;
  static int pages = 0;
  if (!surface || ++pages == kPagesPerDocument) {
    if (surface) {
      cairo_surface_finish(surface);
      cairo_surface_destroy(surface);
    }
    surface = cairo_pdf_surface_create_for_stream(Discard, nullptr, 595.28, 841.89);
    pages = 0;
  }
  cairo_t* cr = cairo_create(surface);
  {
    velm::PdfText text(cr);
    text.Font(size, bold);
    std::vector<double> tops;
    double y = 10;
    for (const std::string& line : lines) {
      text.Width(line);
      text.Draw(line, 10, y);
      text.Draw(line, 10, y, scaleX, width);
      text.DrawFitted(line, 300, y, width);
      tops.push_back(y);
      y += size;
    }
    text.Font(size * 0.8, !bold);
    text.DrawLines(lines, tops, 20);
    text.Flush();
  }
  cairo_show_page(cr);
  cairo_destroy(cr);
}

void Seed(const std::string& dir, const char* name, const std::string& bytes) {
  std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--make-seeds") == 0) {
    std::filesystem::create_directories(argv[2]);
    // Lines of a list page and of a J-card: half- and full-width Shift-JIS, blanks, a
    // title too long for its column, and UTF-8 with characters the font lacks.
    Seed(argv[2], "list.txt",
         std::string("\x06\x02\x78\x20", 4) + "  1 \x83\x5E\x83\x43\x83\x67\x83\x8B  \xB1\xB0\xC1\xBD\xC4   4:10\n"
                                              "Printed by VELM Version 1.08\n\x82\xA0\x81\x40\x88\x9F\n");
    Seed(argv[2], "card.txt",
         std::string("\x04\x01\x30\x3F", 4) +
             "\xE3\x82\xBF\xE3\x82\xA4\xE3\x83\x88\xE3\x83\xAB A very long title that does not fit\n"
             "\xEF\xBC\xA1\xE9\x9D\xA2  29:58 / 30:00\n\xF0\x9F\x8E\xB5 \xE2\x80\xA6\xCC\x81x\n");
    return 0;
  }
  if (!velm::HaveJapaneseFontHere()) return 0;  // nothing would be drawn
  return velm::fuzz::RunInputs(argc, argv, [] {}, RunOne);
}
