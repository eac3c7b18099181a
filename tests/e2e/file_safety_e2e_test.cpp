// Writing files through velm never harms what is already there: a refused database save
// through a link, a pdf: target that is a FIFO, numbered PDF names over two runs, and an
// import of a large CSV file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/e2e/velm_files.h"
#include "tests/e2e/velm_walk.h"

namespace velm::test {
namespace {

namespace fs = std::filesystem;

// Builds a minimal record: the artist is fixed and the fields not set here keep the defaults of
// FileRecord.
FileRecord Track(const std::string& barcode, const std::string& title, int seconds) {
  FileRecord r;
  r.barcode = barcode;
  r.title = title;
  r.artist = "ARTIST";
  r.time = seconds;
  return r;
}

// The peak resident memory of a running process in kB (VmHWM), or -1.
long PeakKilobytes(pid_t pid) {
  // The kernel writes the line as "VmHWM:", blanks, a number and "kB"; substr(6) drops the label,
  // and stol skips the blanks and stops at the unit. A process that has ended has no status file,
  // so the loop reads nothing and the result is -1.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

class FileSafetyWalk : public VelmWalk {
 protected:
  // A folder whose working set holds four tracks, for the result screen.
  std::string ResultFolder(const std::string& name) {
    std::string dir = MakeVelmFolder(name);
    std::vector<FileRecord> set;
    // Gives TRK01 with 200 seconds up to TRK04 with 230, all with an empty barcode.
    for (int i = 0; i < 4; ++i) set.push_back(Track("", "TRK0" + std::to_string(i + 1), 200 + 10 * i));
    WriteDataFile(dir + "/CD_SYS/CD_SHUF.VLM", 2, set);
    WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {});
    return dir;
  }
  // The result screen from the main menu, past the message of a missed window.
  void OpenResult() {
    // A failed ASSERT leaves only this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    Type("1");
    ASSERT_TRUE(t->WaitForText("振り分けﾃﾞｰﾀ"));
    t->Settle();
    Fn(6);
    ASSERT_TRUE(t->WaitForText("[ 振り分け結果 ]"));
    t->Settle();
    // The message does not come up every time, and when it does it must be closed before the next
    // key can reach the screen.
    if (Shows("何かキーを押して下さい。")) Enter();
  }
  void PrintResult() {
    Fn(2);
    ASSERT_TRUE(t->WaitForText("印刷します。"));
    Type("y");
  }
};

TEST_F(FileSafetyWalk, ARefusedDatabaseSaveThroughALinkChangesNothing) {
  std::string dir = MakeVelmFolder("savelink");
  std::vector<FileRecord> data = {Track("4901111111111", "ABBEY ROAD", 2820)};
  WriteDataFile(dir + "/CD_SYS/CD_DEL.VLM", 4, {});
  WriteDataFile(dir + "/CD_SYS/CD_NEW.VLM", 6, {});
  fs::create_directory(dir + "/elsewhere");
  const std::string target = dir + "/elsewhere/CD_DATA.VLM";
  WriteDataFile(target, 1, data);
  // Takes write permission from the file behind the link, so opening it for writing fails with
  // "Permission denied". The test has to run as an ordinary user, since root may write regardless
  // of the mode.
  chmod(target.c_str(), 0444);
  fs::create_symlink(target, dir + "/CD_SYS/CD_DATA.VLM");
  // Any recognisable bytes will do: the text is only compared at the end, to show that the refused
  // save did not renew the backup.
  WriteBytes(dir + "/CD_SYS/CD_DATA.BAK", "the backup of an earlier save");
  const std::string before = ReadBytes(target);

  Launch(dir);
  Type("2");
  ASSERT_TRUE(t->WaitForText("ABBEY ROAD"));
  t->Settle();
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("終了します  S.登録終了  Q.破棄終了"));
  Type("s");
  ASSERT_TRUE(t->WaitForText("登録終了します！"));
  Type("y");
  ASSERT_TRUE(t->WaitForText("ファイル書込オープンできません！ (Permission denied)"));
  EXPECT_TRUE(Shows("CD_DATA.VLM"));
  Enter();
  // Back on the list, the user leaves without saving.
  ASSERT_TRUE(t->WaitForText("ABBEY ROAD"));
  t->Settle();
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("終了します  S.登録終了  Q.破棄終了"));
  Type("q");
  ASSERT_TRUE(t->WaitForText("破棄終了します！"));
  Type("y");
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();

  // is_symlink looks at the link itself. A save that renamed a new file over this path would leave
  // a regular file here, even with the target intact.
  EXPECT_TRUE(fs::is_symlink(dir + "/CD_SYS/CD_DATA.VLM"));
  EXPECT_EQ(fs::read_symlink(dir + "/CD_SYS/CD_DATA.VLM").string(), target);
  EXPECT_EQ(ReadBytes(target), before);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(ReadBytes(dir + "/CD_SYS/CD_DATA.BAK"), "the backup of an earlier save");
  for (const auto& e : fs::directory_iterator(dir + "/CD_SYS"))
    EXPECT_EQ(e.path().filename().string().find(".velm-"), std::string::npos) << e.path();
}

TEST_F(FileSafetyWalk, APdfTargetThatIsAFifoIsRefusedAndVelmGoesOn) {
  std::string dir = ResultFolder("pdffifo");
  const std::string fifo = dir + "/LIST.pdf";
  // Nobody reads from this FIFO, so a plain blocking open for writing would hang velm instead of
  // giving the message awaited below.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  Launch(dir, {"-END", "-NOTCIPHER", "-lp=pdf:" + fifo});
  ASSERT_NO_FATAL_FAILURE(OpenResult());
  PrintResult();
  ASSERT_TRUE(t->WaitForText("PDFﾌｧｲﾙを書き込めませんでした。"));
  EXPECT_TRUE(Shows("(Not a regular file)"));
  Enter();
  t->Settle();
  EXPECT_TRUE(Shows("[ 振り分け結果 ]"));
  ASSERT_NO_FATAL_FAILURE(LeaveResultAndQuit());
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(FileSafetyWalk, NumberedPdfNamesNeverOverwriteAnEarlierRun) {
  std::string dir = ResultFolder("pdfnumbers");
  // The folder is made once and shared by both runs, so the second finds RESULT-1.pdf and has to
  // turn %n into 2.
  const std::vector<std::string> args = {"-END", "-NOTCIPHER", "-lp=pdf:" + dir + "/RESULT-%n.pdf"};
  std::string first;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    Launch(dir, args);
    ASSERT_NO_FATAL_FAILURE(OpenResult());
    PrintResult();
    const std::string name = dir + "/RESULT-" + std::to_string(run) + ".pdf";
    ASSERT_TRUE(t->WaitForText("PDF: "));
    EXPECT_TRUE(Shows("RESULT-" + std::to_string(run) + ".pdf (1 ﾍﾟｰｼﾞ)")) << t->Row(22);
    Key(VTERM_KEY_ESCAPE);  // the key after the notice is the screen's own
    ASSERT_TRUE(t->WaitForText("振り分けﾃﾞｰﾀ"));
    t->Settle();
    Key(VTERM_KEY_ESCAPE);
    Type("q");
    ASSERT_TRUE(t->WaitForText("最適化処理"));
    Quit();
    ASSERT_TRUE(fs::exists(name));
    if (run == 1) first = ReadBytes(name);
  }
  EXPECT_EQ(ReadBytes(dir + "/RESULT-1.pdf"), first);
  // Two runs use up just the numbers 1 and 2.
  EXPECT_FALSE(fs::exists(dir + "/RESULT-3.pdf"));
}

TEST_F(FileSafetyWalk, ALargeCsvFileIsImportedInBoundedMemory) {
  std::string dir = MakeVelmFolder("largecsv");
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {});
  // 256 MB of valid lines: the addition list of -d1 takes 200 of them.
  {
    std::FILE* f = std::fopen((dir + "/CD_TXT/CD_00001.TXT").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // A line has 52 bytes, so the block has 520,000, and 517 copies pass 256 MB: over five million
    // lines, with barcodes that repeat after each 10,000.
    std::string block;
    for (int i = 0; i < 10000; ++i)
      block += "\"49" + std::to_string(10000000 + i) + "\",,,\"TITLE\",\"ARTIST\",4:30,0,0,0,1,1,0,0\r\n";
    while (std::ftell(f) < 256L * 1024 * 1024) std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
  }
  Launch(dir, {"-END", "-NOTCIPHER", "-d1"});
  // The baseline, taken before the import, keeps velm's own size out of the limit.
  const long startKb = PeakKilobytes(t->pid());
  Type("3");
  ASSERT_TRUE(t->WaitForText("ﾃｷｽﾄ読み込み"));
  Type("2");
  ASSERT_TRUE(t->WaitForText("ﾌｧｲﾙ名(READ)"));
  Enter();
  ASSERT_TRUE(t->WaitForText("追加ﾃﾞｰﾀﾌｧｲﾙを新規作成します。"));
  Type("y");
  ASSERT_TRUE(t->WaitForText("すべてのﾃﾞｰﾀを登録出来ませんでした！", 20000));
  // Read while velm still runs, as its /proc entry goes with it. The value is a high-water mark,
  // so memory already freed still counts.
  const long peakKb = PeakKilobytes(t->pid());
  Enter();
  ASSERT_TRUE(t->WaitForText("追加ﾃﾞｰﾀに読み込みました。"));
  Enter();
  ASSERT_TRUE(t->WaitForText("ｼｽﾃﾑﾃﾞｰﾀ作成"));
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();
  // Without this check, two failed readings of -1 would differ by 0 and pass the limit.
  ASSERT_GT(startKb, 0);
  // The limit of 64 MB is a quarter of the file, so holding the whole text in memory would break
  // it.
  EXPECT_LT(peakKb - startKb, 64 * 1024) << "peak " << peakKb << " kB, at start " << startKb << " kB";
  auto added = ReadDataFile(dir + "/CD_ADD/CD_ADD.VLM");
  EXPECT_EQ(added.size(), 200u);
}

}  // namespace
}  // namespace velm::test
