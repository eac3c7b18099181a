// Printing to PDF: list pages on A4 and cassette labels as J-cards, checked with the
// poppler tools; the pages are also written as PNG under the build folder to look at.
#include <sys/stat.h>

#include <cstdio>
#include <array>
#include <filesystem>
#include <regex>

#include "print/label_printer.h"
#include "print/list_printer.h"
#include "print/pdf_renderer.h"
#include "tests/print/print_fixture.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

using test::Shell;

class PdfTest : public test::PrintTest {
 protected:
  void Pictures(const std::string& pdf, const std::string& name) {
    std::filesystem::create_directories(PDF_PNG_DIR);
    Shell("pdftoppm -png -r 60 " + pdf + " " + std::string(PDF_PNG_DIR) + "/" + name);
  }
  test::TempWorkDir dir;
};

TEST_F(PdfTest, AListJobOfTwoPagesOnA4WithItsLinesInOrder) {
  Settings(LBP_406E, 30, 30);
  for (int i = 0; i < 40; ++i) {
    CdRecord r = Record(("49" + std::to_string(100 + i)).c_str());
    std::snprintf(r.title, sizeof r.title, "TITLE%03d", i);
    std::strcpy(r.artist, "アーチスト"_sj);
    r.time = 200 + i;
    Put(DATA, i, r);
  }
  printer_targets().list = ParsePrinterTarget("pdf:" + dir.path() + "/LIST-%n.pdf");
  ASSERT_EQ(printer_targets().list.kind, PrinterTargetSpec::PDF);
  device.PushKey(key::RETURN);  // ends the notice of the written file
  ASSERT_EQ(PrintRecordList(DATA, 40, 0), 0);
  const std::string pdf = dir.path() + "/LIST-1.pdf";
  EXPECT_TRUE(Shown("PDF: " + pdf + " (2 ﾍﾟｰｼﾞ)"_sj));
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const std::string info = Shell("pdfinfo " + pdf);
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +2\n"))) << info;
  EXPECT_NE(info.find("595.28 x 841.89 pts (A4)"), std::string::npos) << info;
  const std::string text = Shell("pdftotext -layout " + pdf + " -");
  size_t at = 0;
  for (int i = 0; i < 40; ++i) {
    char title[16];
    std::snprintf(title, sizeof title, "TITLE%03d", i);
    size_t next = text.find(title, at);
    ASSERT_NE(next, std::string::npos) << title;
    at = next;
  }
  EXPECT_NE(text.find(std::string("アーチスト")), std::string::npos);
  EXPECT_NE(text.find("Printed by VELM Version 1.08"), std::string::npos);
  EXPECT_TRUE(std::regex_search(text, std::regex("Page - +2 -")));
  EXPECT_EQ(Printed(), "");  // no printer codes anywhere
  Pictures(pdf, "list");
  // The next job gets the next number; no temporary file is left.
  device.PushKey(key::RETURN);
  ASSERT_EQ(PrintRecordList(DATA, 5, 0), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/LIST-2.pdf"));
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".velm-"), std::string::npos) << e.path();
}

TEST_F(PdfTest, AFileThatCannotBeWrittenLeavesNothing) {
  printer_targets().list = ParsePrinterTarget("pdf:" + dir.path() + "/NO/SUCH/DIR/X.pdf");
  Put(DATA, 0, Record("1"));
  device.PushKey(key::RETURN);
  PrintRecordList(DATA, 1, 0);
  EXPECT_TRUE(Shown("PDFﾌｧｲﾙを書き込めませんでした。"_sj));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/NO"));
  EXPECT_EQ(PdfFileName("A-%n-%n.pdf", 7), "A-7-7.pdf");
}

// A pdf: target that is not a regular file, or a file its owner may not write, is refused
// before anything is drawn and stays as it was; a link is written through to its target.
TEST_F(PdfTest, OnlyRegularFilesAreWrittenAndLinksAreWrittenThrough) {
  namespace fs = std::filesystem;
  Put(DATA, 0, Record("1"));
  const std::string d = dir.path();
  ASSERT_EQ(mkfifo((d + "/fifo.pdf").c_str(), 0644), 0);
  fs::create_directory(d + "/folder.pdf");
  dir.Write("readonly.pdf", "old");
  chmod((d + "/readonly.pdf").c_str(), 0444);
  const struct {
    const char* name;
    const char* reason;
  } refused[] = {
      {"fifo.pdf", "(Not a regular file)"},
      {"folder.pdf", "(Is a directory)"},
      {"readonly.pdf", "(Permission denied)"},
      {"/dev/null", "(Not a regular file)"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const std::string path = c.name[0] == '/' ? std::string(c.name) : d + "/" + c.name;
    printer_targets().list = ParsePrinterTarget("pdf:" + path);
    device.frames.clear();
    device.PushKey(key::RETURN);
    EXPECT_EQ(PrintRecordList(DATA, 1, 0), -1);
    EXPECT_TRUE(Shown("PDFﾌｧｲﾙを書き込めませんでした。"_sj));
    EXPECT_TRUE(Shown(c.reason));
  }
  EXPECT_TRUE(fs::is_fifo(d + "/fifo.pdf"));
  EXPECT_TRUE(fs::is_directory(d + "/folder.pdf"));
  EXPECT_EQ(dir.Read("readonly.pdf"), "old");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  // Through a link: the link stays, its target becomes the document and keeps its mode.
  dir.Write("real.pdf", "old");
  chmod((d + "/real.pdf").c_str(), 0600);
  fs::create_symlink("real.pdf", d + "/link.pdf");
  printer_targets().list = ParsePrinterTarget("pdf:" + d + "/link.pdf");
  device.PushKey(key::RETURN);
  ASSERT_EQ(PrintRecordList(DATA, 1, 0), 0);
  EXPECT_TRUE(fs::is_symlink(d + "/link.pdf"));
  EXPECT_EQ(dir.Read("real.pdf").substr(0, 5), "%PDF-");
  EXPECT_EQ(fs::status(d + "/real.pdf").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// The document is drawn into a new file of a random name beside its target, made without
// following links: a link planted where a temporary name could be guessed is left as it
// is, and the file it points to is not written. A new document gets the usual mode.
TEST_F(PdfTest, ALinkPlantedAtAGuessableTemporaryNameIsNotFollowed) {
  namespace fs = std::filesystem;
  Put(DATA, 0, Record("1"));
  const std::string d = dir.path();
  dir.Write("victim", "only for root");
  chmod((d + "/victim").c_str(), 0600);
  const std::string planted = d + "/doc.pdf.velm-" + std::to_string(getpid()) + ".tmp";
  fs::create_symlink(d + "/victim", planted);
  printer_targets().list = ParsePrinterTarget("pdf:" + d + "/doc.pdf");
  device.PushKey(key::RETURN);
  const mode_t mask = umask(022);
  ASSERT_EQ(PrintRecordList(DATA, 1, 0), 0);
  umask(mask);
  EXPECT_EQ(dir.Read("victim"), "only for root");
  EXPECT_TRUE(fs::is_symlink(planted));
  EXPECT_EQ(fs::read_symlink(planted), d + "/victim");
  EXPECT_EQ(dir.Read("doc.pdf").substr(0, 5), "%PDF-");
  EXPECT_EQ(fs::status(d + "/doc.pdf").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  int others = 0;
  for (const auto& e : fs::directory_iterator(d)) others += e.path().filename().string().find(".velm-") != std::string::npos;
  EXPECT_EQ(others, 1);  // the planted link only
}

// "%n" never overwrites an earlier run's document: each job takes the lowest number from
// the job counter on whose file does not exist yet.
TEST_F(PdfTest, NumberedNamesSkipEarlierRunsDocuments) {
  dir.Write("lists-1.pdf", "first run");
  dir.Write("lists-3.pdf", "first run, third job");
  int counter = 0;
  EXPECT_EQ(NextPdfFileName("lists-%n.pdf", &counter), "lists-2.pdf");
  dir.Write("lists-2.pdf", "now written");
  EXPECT_EQ(NextPdfFileName("lists-%n.pdf", &counter), "lists-4.pdf");
  EXPECT_EQ(counter, 4);
  EXPECT_EQ(NextPdfFileName("plain.pdf", &counter), "plain.pdf");
}

}  // namespace
}  // namespace velm
