#include "print/list_printer.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "print/result_print.h"
#include "tests/print/print_fixture.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class ListPrinterTest : public test::PrintTest {
 protected:
  // Four tracks of 100, 200, 300 and 400 s: two on side A, one on side B, one not recorded;
  // printed 74 columns wide.
  static DistributionResult FourTrackResult() {
    DistributionResult r;
    r.count = 4;
    for (int i = 0; i < 4; ++i) {
      r.records[i] = Record("B");
      std::snprintf(r.records[i].title, sizeof r.records[i].title, "曲名%d"_sj, i);
      std::strcpy(r.records[i].artist, "ARTIST");
      r.records[i].time = 100 * (i + 1);
      r.order[i] = static_cast<int16_t>(i);
    }
    r.countA = 2;
    r.sideA[0] = 1;
    r.sideA[1] = 2;
    r.countB = 1;
    r.sideB[0] = 3;
    r.countNotRecorded = 1;
    r.notRecorded[0] = 4;
    PrinterSettings s = LoadPrinterSettings();
    s.charsPerLine = 74;
    StorePrinterSettings(s);
    return r;
  }
};

std::string VerticalFormat(int pairsBefore, int pairsAfter) {
  std::string s = "\x1b" "A" "\x1d" "A" + std::string(1, '\0');
  s += std::string(2 * pairsBefore, '\0');
  s += "C" + std::string(1, '\0');
  s += std::string(2 * pairsAfter, '\0');
  s += "A" + std::string(1, '\0') + "\x1e";
  return s;
}

TEST_F(ListPrinterTest, OpeningSendsEachModelsInitialisation) {
  struct Case { int model, paper, lines, pageBreak; std::string bytes; };
  const Case cases[] = {
      {PR_201H, 67, 67, 0, VerticalFormat(65, 1)},
      {PR_201H, 67, 66, 0, VerticalFormat(64, 2)},
      {PR_201H, 60, 67, 0, "\x1b" "A"},
      {LBP_406E, 67, 67, 0, "\x1b<\x1b%1\x1b?f1\x1b?o1"},
      {EMULATION, 67, 67, 0, "\x1b" "A"},
      {ESC_P, 67, 67, 0, "\x1b" "2"},
  };
  for (const auto& c : cases) {
    Settings(c.model, c.paper, c.lines, c.pageBreak);
    Printed().clear();
    ASSERT_EQ(OpenPrinter(LoadPrinterSettings()), 0);
    EndPrint(LoadPrinterSettings(), 0);  // ends the job (and sends its form feed)
    EXPECT_EQ(Printed(), c.bytes + "\x0c") << c.model << " " << c.lines;
  }
  // LBP-406E with a page left open: initialised once for the run.
  Settings(LBP_406E, 67, 67, 1);
  Printed().clear();
  OpenPrinter(LoadPrinterSettings());
  EndPrint(LoadPrinterSettings(), 0);
  OpenPrinter(LoadPrinterSettings());
  EndPrint(LoadPrinterSettings(), 0);
  EXPECT_EQ(Printed(), "\x1b<\x1b%1\x1b?f1\x1b?o1");
}

TEST_F(ListPrinterTest, KanjiInAndOutPerModel) {
  for (int model : {PR_201H, LBP_406E, EMULATION, ESC_P}) {
    Settings(model, 60, 67);  // PR_201H: no vertical format
    OpenPrinter(LoadPrinterSettings());
    Printed().clear();
    PrintText("ABC漢D"_sj);
    std::string expected = model == ESC_P
                               ? Bytes({'A', 'B', 'C', 0x1c, 'K', 0x1c, '&', 0x1b, 'P', 0x1c, 'S', 6, 6, 0x34, 0x41,
                                        0x1c, '.', 'D', 0x1c, '.'})
                               : Bytes({'A', 'B', 'C', 0x1b, 'K', 0x1c, 'B', 0x34, 0x41, 0x1b, 'H', 'D', 0x1b, 'H'});
    EXPECT_EQ(Printed(), expected) << model;
    SetBold(true);
    SetBold(false);
    EXPECT_EQ(Printed().substr(expected.size()),
              model == ESC_P ? std::string("\x1b" "E" "\x1b" "F") : std::string("\x1b!\x1b\x22"));
    EndPrint(LoadPrinterSettings(), 0);
  }
}

TEST_F(ListPrinterTest, SeventyRecordsOnPagesOfSixtySevenLines) {
  for (int i = 0; i < 70; ++i) {
    CdRecord r = Record(("49" + std::to_string(i)).c_str());
    std::strcpy(r.title, "タイトル"_sj);
    Put(DATA, i * 3, r);  // with empty slots between
  }
  Settings(LBP_406E, 67, 67, 0);
  ASSERT_EQ(PrintRecordList(DATA, 500, 0), 0);
  const std::string& out = Printed();
  ASSERT_EQ(Count(out, "\x0c"), 2);  // the page break and the end of the job
  std::string page1 = out.substr(0, out.find('\x0c'));
  std::string page2 = out.substr(out.find('\x0c') + 1);
  std::regex body("\r\n  +[0-9]+ 49[0-9]+ ");
  auto bodyLines = [&](const std::string& page) {
    return static_cast<int>(std::distance(std::sregex_iterator(page.begin(), page.end(), body), std::sregex_iterator()));
  };
  EXPECT_EQ(bodyLines(page1), 62);
  EXPECT_EQ(bodyLines(page2), 8);
  EXPECT_NE(page1.find("Page -    1 -"), std::string::npos);
  EXPECT_NE(page2.find("Page -    2 -"), std::string::npos);
  EXPECT_EQ(Count(out, "Printed by VELM Version 1.08"), 2);
  // Header: a line feed, 37 blanks and the date, then a line without a shuffle number.
  EXPECT_EQ(page1.substr(13, 39), "\r\n" + std::string(37, ' '));  // after the 13 bytes of LBP-406E
  EXPECT_EQ(list_printer_state().pendingLines, 0);
}

TEST_F(ListPrinterTest, APageLeftOpenIsEndedByTheNextList) {
  Put(DATA, 0, Record("1"));
  Settings(LBP_406E, 67, 67, 1);
  ASSERT_EQ(PrintRecordList(DATA, 10, 0), 0);
  EXPECT_EQ(Count(Printed(), "\x0c"), 0);
  EXPECT_EQ(list_printer_state().pendingLines, 3 + 1 + 2);
  Printed().clear();
  ASSERT_EQ(PrintRecordList(DATA, 10, 0), 0);
  EXPECT_EQ(Printed()[0], '\x0c');  // EndPage first: LBP-406E feeds the page out

  ResetListPrinterForTesting();
  Settings(PR_201H, 67, 67, 1);
  ASSERT_EQ(PrintRecordList(DATA, 10, 0), 0);
  Printed().clear();
  ASSERT_EQ(PrintRecordList(DATA, 10, 0), 0);
  EXPECT_EQ(Count(Printed(), "\x0c"), 0);  // PR-201H with the page filling the form: no feed
  EXPECT_EQ(list_printer_state().pendingLines, 6);
}

TEST_F(ListPrinterTest, ListLinesOfEachType) {
  CdRecord r = Record("4988001234567");
  std::strcpy(r.userCode, "USER-1");
  std::strcpy(r.title, "とても長い曲のタイトルです"_sj);
  std::strcpy(r.artist, "ARTIST");
  r.time = 270;
  r.trackPosition = 2;
  r.trackCount = 12;
  r.kind = 1;
  r.infoAttribute = 2;
  r.rentalStartDate = 19970301;
  SetTimeZone(true);
  r.deletedAt = 856742400;
  EXPECT_EQ(FormatListLine(r, 0, 0),
            "    1 4988001234567  とても長い曲のタ** ARTIST              4:30  2/12 1 2"_sj);
  EXPECT_EQ(FormatListLine(r, 9, 1), "   10 とても長い曲のタイ** ARTIST              4:30  2/12 1997/02/24 09:00"_sj);
  EXPECT_EQ(FormatListLine(r, 9, 4), "   10 とても長い曲のタイ** ARTIST              4:30  2/12 1997/03/01"_sj);
  EXPECT_EQ(FormatListLine(r, 9, 2), "   10 とても長い曲のタイ** ARTIST              4:30  2/12 ----/--/-- --:--"_sj);
  device.lockState = shift::CAPS;
  EXPECT_EQ(FormatListLine(r, 0, 0).substr(0, 21), "    1 USER-1         ");
}

TEST_F(ListPrinterTest, CapsLockAsksFirstAndPrintsTheUserCode) {
  CdRecord r = Record("BARCODE1");
  std::strcpy(r.userCode, "UCODE1");
  Put(DATA, 0, r);
  device.lockState = shift::CAPS;
  device.PushKey('n');
  EXPECT_EQ(PrintRecordList(DATA, 5, 0), 0);
  EXPECT_TRUE(Shown("CAPSｷｰがﾛｯｸされていますのでﾕｰｻﾞｰｺｰﾄﾞで印刷します."_sj));
  EXPECT_TRUE(Printed().empty());
  device.PushKey('y');
  EXPECT_EQ(PrintRecordList(DATA, 5, 0), 0);
  EXPECT_NE(Printed().find("UCODE1"), std::string::npos);
  EXPECT_EQ(Printed().find("BARCODE1"), std::string::npos);
}

TEST_F(ListPrinterTest, NotReadyAskAndEscapeStops) {
  printer_targets().memoryNotReady = true;
  device.PushKey('c');
  EXPECT_EQ(PrintRecordList(DATA, 5, 0), -1);
  EXPECT_TRUE(Shown("プリンターの準備がまだのようです。"_sj));
  EXPECT_TRUE(Printed().empty());
  EXPECT_EQ(Text(22), std::string(80, ' '));  // the status row is back

  printer_targets().memoryNotReady = false;
  for (int i = 0; i < 20; ++i) Put(DATA, i, Record("R"));
  device.PushTypedAhead(key::ESC);
  device.PushKey('y');
  EXPECT_EQ(PrintRecordList(DATA, 20, 0), 0);
  EXPECT_TRUE(Shown("印刷を中止します！"_sj));
  EXPECT_EQ(Count(Printed(), "    R "), 0);  // stopped before the first line
  EXPECT_EQ(Count(Printed(), "Printed by VELM"), 1);  // the footer all the same
}

// A print tells the port its count, its message and its stop question without places of
// its own: the port keeps where they go.
TEST_F(ListPrinterTest, TheJobTellsThePortItsCountMessageAndStopQuestion) {
  struct RecordingPort : QuietUserPort {
    std::vector<std::string> counts, messages, questions;
    void StatusCount(const char* text) override { counts.push_back(text); }
    void StatusMessage(const char* text) override { messages.push_back(text); }
    bool JobStopRequested(const char* question) override {
      questions.push_back(question);
      return questions.size() == 3;
    }
  } port;
  for (int i = 0; i < 5; ++i) Put(DATA, i, Record("R"));
  SetUserPort(&port);
  EXPECT_EQ(PrintRecordList(DATA, 5, 0), 0);
  DistributionResult result;
  result.count = 1;
  ClearRecord(&result.records[0]);
  result.countA = 1;
  result.sideA[0] = 1;
  EXPECT_EQ(PrintResult(result, 0), 0);
  SetUserPort(nullptr);
  EXPECT_EQ(port.counts, (std::vector<std::string>{"[    1]", "[    2]"}));  // the third asked to stop
  EXPECT_EQ(port.questions, std::vector<std::string>(3, "印刷を中止します！"_sj));
  EXPECT_EQ(port.messages, std::vector<std::string>{"印刷中です."_sj});
}

TEST_F(ListPrinterTest, PrintQuestionWithSettings) {
  int screens = 0;
  list_printer_state().settingsScreen = [&] { ++screens; };
  device.PushKeys({'s', 'y'});
  EXPECT_EQ(AskPrint("印刷します。"_sj), 1);
  EXPECT_EQ(screens, 1);
  device.PushKey(key::ESC);
  EXPECT_EQ(AskPrint("印刷します。"_sj), 0);
}

TEST_F(ListPrinterTest, DistributionResultPrint) {
  DistributionResult r = FourTrackResult();
  ASSERT_EQ(PrintResult(r, 7), 0);
  const std::string& out = Printed();
  EXPECT_NE(out.find(std::string(58, ' ') + "SHUFFLE No=[    7]"), std::string::npos);
  // "  %2d %-30s %-22s %5s %-8s %2d", cut at 74 columns: the registration number falls off.
  EXPECT_NE(out.find("\r\n   1 \x1bK\x1c" "B"), std::string::npos);
  // Each line ends with the kanji-out code of its text.
  EXPECT_NE(out.find(" 1:40     1:40 \x1bH\r\n"), std::string::npos);
  EXPECT_NE(out.find(" 3:20     5:00 \x1bH\r\n"), std::string::npos);  // 100 + 200 on side A
  EXPECT_NE(out.find(" 5:00     5:00 \x1bH\r\n"), std::string::npos);  // side B's total starts again
  EXPECT_NE(out.find(" 6:40     6:40 \x1bH\r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\n\r\n\x1bK\x1c" "B"), std::string::npos);  // a blank line before 未収録
  EXPECT_EQ(Count(out, "\x0c"), 1);
}

TEST_F(ListPrinterTest, DistributionResultPrintWithTheLeaderAndGaps) {
  DistributionResult r = FourTrackResult();
  r.padding = {5, 2};  // a leader of 5 s before each side, 2 s between tracks
  ASSERT_EQ(PrintResult(r, 7), 0);
  const std::string& out = Printed();
  EXPECT_NE(out.find(" 1:40     1:45 \x1bH\r\n"), std::string::npos);  // 5 + 100
  EXPECT_NE(out.find(" 3:20     5:07 \x1bH\r\n"), std::string::npos);  // + 2 + 200 on side A
  EXPECT_NE(out.find(" 5:00     5:05 \x1bH\r\n"), std::string::npos);  // side B: its own leader
  EXPECT_NE(out.find(" 6:40     6:40 \x1bH\r\n"), std::string::npos);  // not recorded: no silence
}

class TargetTest : public test::PrintTest {
 protected:
  test::TempWorkDir dir;
};

TEST_F(TargetTest, FileAndCommandTargetsReceiveTheExactStream) {
  printer_targets().list = ParsePrinterTarget("PRINTER.PRN");
  Settings(ESC_P, 67, 67, 0);
  OpenPrinter(LoadPrinterSettings());
  PrintText("漢"_sj);
  EndPrint(LoadPrinterSettings(), 0);
  EXPECT_EQ(dir.Read("PRINTER.PRN"), Bytes({0x1b, '2', 0x1c, 'K', 0x1c, '&', 0x1b, 'P', 0x1c, 'S', 6, 6, 0x34, 0x41, 0x1c, '.', 0x0c}));
  OpenPrinter(LoadPrinterSettings());
  EndPrint(LoadPrinterSettings(), 0);
  EXPECT_EQ(dir.Read("PRINTER.PRN").size(), 17u + 3u);  // appended

  printer_targets().list = ParsePrinterTarget("CMD:cp /dev/stdin " + dir.path() + "/PIPED.PRN");
  ASSERT_EQ(printer_targets().list.kind, PrinterTargetSpec::COMMAND);
  OpenPrinter(LoadPrinterSettings());
  PrintText("ABC");
  EndPrint(LoadPrinterSettings(), 0);
  EXPECT_EQ(dir.Read("PIPED.PRN"), "\x1b" "2ABC\x1c.\x0c");
}

TEST_F(TargetTest, TargetsThatCannotBeOpenedAreNotReady) {
  for (const char* target : {"NO_DIR/X.PRN", "CMD:/no/such/program", "/dev/no-such-printer"}) {
    printer_targets().list = ParsePrinterTarget(target);
    device.PushKeys({'r', 'c'});  // retry once, then cancel
    EXPECT_EQ(OpenPrinter(LoadPrinterSettings()), 1) << target;
    EXPECT_TRUE(device.script.empty()) << target;
  }
}

// Whether a process whose command line holds `text` runs.
bool ProcessRuns(const std::string& text) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string line;
    try {
      std::ifstream in(entry.path() / "cmdline", std::ios::binary);
      line.assign(std::istreambuf_iterator<char>(in), {});
    } catch (const std::ios_base::failure&) {
      continue;  // the process ended while its line was read: it does not run
    }
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST_F(TargetTest, AJobGivesUpWhenThePrinterStopsTakingBytesAndEndsTheWholeCommand) {
  // A command that never reads, and that has started another process of its own.
  printer_targets().list.kind = PrinterTargetSpec::COMMAND;
  printer_targets().list.command = {"sh", "-c", "sleep 31.4159 & exec sleep 30"};
  // A limit long beside the machine's own delays, so that a second wait at closing
  // (which would take as long again) stands out even on a loaded machine.
  printer_targets().writeTimeoutMs = 1500;
  PrintJob job(false);
  ASSERT_TRUE(job.Start());
  for (int i = 0; i < 300000; ++i) job.Put('x');  // more than a pipe holds
  EXPECT_TRUE(job.failed());
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  EXPECT_FALSE(job.Finish());
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds = (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
  EXPECT_LT(seconds, 1.0);  // no second time limit when closing
  // The whole group ends; a loaded machine may take a moment to reap it.
  bool gone = false;
  for (int i = 0; i < 50 && !gone; ++i) {
    gone = !ProcessRuns("31.4159");
    if (!gone) usleep(100000);
  }
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace velm
