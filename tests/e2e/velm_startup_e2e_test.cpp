// velm from a first start in an empty folder to its end, as a person sees it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/e2e/terminal_harness.h"
#include "tests/support/process.h"

namespace velm::test {
namespace {

bool Exists(const std::string& path) {
  // True for files and directories alike; a failed stat of whatever cause counts as absent.
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Answers the questions of a first start and reaches the main menu.
void FirstStart(TerminalSession& t) {
  ASSERT_TRUE(t.WaitForText("ｼｽﾃﾑｺﾝﾄﾛｰﾙﾌｧｲﾙがありません。作成します。"));
  EXPECT_TRUE(t.WaitForText("DAXOMSYS.DAT"));
  t.SendText("y");
  for (const char* dir : {"CD_SYS", "CD_ADD", "CD_TXT"}) {
    // The message below is the same for all three directories, so the name is awaited first: it
    // tells a new question from the one just answered. The questions must come in the order of
    // this list.
    ASSERT_TRUE(t.WaitForText(std::string("│ ") + dir)) << dir;
    EXPECT_TRUE(t.WaitForText("データディレクトリがありません。作成します。"));
    t.SendText("y");
    t.Settle(100);
  }
  // A newly created settings file holds no correction times yet, so the warning belongs to every
  // first start.
  ASSERT_TRUE(t.WaitForText("機械誤差補正時間が設定されていません！"));
  t.SendText("y");
  ASSERT_TRUE(t.WaitForText("最適化処理"));
}

TEST(VelmStartupE2E, FirstStartCreatesSettingsAndDirectoriesThenLeavesWithTheAnimation) {
  std::string dir = MakeTempDir("first");
  // No -END here, which is why the farewell text is expected further down.
  TerminalSession t(VELM_PATH, {}, dir);
  FirstStart(t);
  t.Settle();
  // Menu entry n stands on row n + 2: the first on row 3, the fifth, chosen by typing 5, on row 7.
  EXPECT_EQ(t.Row(3), "  │ 最適化処理 │");
  EXPECT_EQ(t.Row(7), "  │ 終      了 │");
  // Reverse video marks the selected entry, which is the first one at the start.
  EXPECT_TRUE(t.Cell(3, 4).reverse);
  EXPECT_NE(t.Row(0).find("Version 1.08"), std::string::npos);
  EXPECT_NE(t.Row(23).find("1 終了"), std::string::npos);
  EXPECT_TRUE(Exists(dir + "/DAXOMSYS.DAT"));
  EXPECT_EQ(std::filesystem::file_size(dir + "/DAXOMSYS.DAT"), 2048u);
  for (const char* d : {"CD_SYS", "CD_ADD", "CD_TXT"}) EXPECT_TRUE(std::filesystem::is_directory(dir + "/" + d));

  t.SendText("5");  // "終      了": no question
  ASSERT_TRUE(t.WaitForText("お疲れさまでした。 (;_;)/~~"));
  // Leaving by the menu entry asks nothing, while Esc in the next test brings up a question.
  EXPECT_EQ(t.Screen().find("システムを終了します"), std::string::npos);
  int status = -1;
  ASSERT_TRUE(t.WaitForExit(&status, 10000));
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(t.AltScreen());
  EXPECT_TRUE(t.CursorVisible());
}

TEST(VelmStartupE2E, SecondStartAsksOnlyAboutTheCorrectionAndEscAsksBeforeLeaving) {
  std::string dir = MakeTempDir("second");
  {
    // The inner scope destroys this session before another starts in the same folder, so the
    // second start meets only what the first left on disk.
    TerminalSession t(VELM_PATH, {"-END"}, dir);
    FirstStart(t);
    t.SendKey(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitForText("システムを終了します。(-_-)/~~"));
    t.SendText("y");
    int status = -1;
    ASSERT_TRUE(t.WaitForExit(&status));
    EXPECT_EQ(status, 0);
  }
  // The same option as -END, written with a slash and in lower case; the missing farewell at the
  // end of the test shows that it was understood.
  TerminalSession t(VELM_PATH, {"/end"}, dir);
  ASSERT_TRUE(t.WaitForText("機械誤差補正時間が設定されていません！"));
  // The settings file now exists, so its question must not return. The correction times were never
  // entered, so that warning does.
  EXPECT_EQ(t.Screen().find("ｼｽﾃﾑｺﾝﾄﾛｰﾙﾌｧｲﾙ"), std::string::npos);
  t.SendText("y");
  ASSERT_TRUE(t.WaitForText("最適化処理"));
  t.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.WaitForText("システムを終了します。(-_-)/~~"));
  t.SendText("n");  // back to the menu
  // A text's absence cannot be waited for: the screen has to fall quiet before it is searched.
  t.Settle();
  EXPECT_EQ(t.Screen().find("システムを終了します"), std::string::npos);
  EXPECT_EQ(t.Row(3), "  │ 最適化処理 │");
  t.SendKey(VTERM_KEY_DOWN);
  t.SendKey(VTERM_KEY_ENTER);  // no database file yet: declining to create it comes back
  ASSERT_TRUE(t.WaitForText("CDﾃﾞｰﾀﾍﾞｰｽﾃﾞｰﾀﾌｧｲﾙを新規作成します。"));
  t.SendText("n");
  ASSERT_TRUE(t.WaitForText("ﾃﾞｰﾀ  登録"));
  t.Settle();
  EXPECT_EQ(t.Row(4), "  │ ﾃﾞｰﾀ  登録 │");
  EXPECT_FALSE(Exists(dir + "/CD_SYS/CD_DATA.VLM"));
  // F1 raises the same question as Esc, and Enter alone accepts it.
  t.SendFunctionKey(1);
  ASSERT_TRUE(t.WaitForText("システムを終了します。(-_-)/~~"));
  t.SendKey(VTERM_KEY_ENTER);
  int status = -1;
  ASSERT_TRUE(t.WaitForExit(&status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(t.Screen().find("お疲れさまでした"), std::string::npos);  // -END: no animation
}

TEST(VelmStartupE2E, HelpPrintsTheUsageAndTouchesNothing) {
  std::string dir = MakeTempDir("help");
  TerminalSession t(VELM_PATH, {"-h"}, dir);
  int status = -1;
  ASSERT_TRUE(t.WaitForExit(&status));
  // Asking for help ends with status 1, the same as a refused start.
  EXPECT_EQ(status, 1);
  EXPECT_NE(t.Screen().find("Usage : VELM [options]"), std::string::npos);
  EXPECT_NE(t.Screen().find("-d??   * CDﾃﾞｰﾀﾍﾞｰｽ管理数( ?? = 1..20 )"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(VelmStartupE2E, DecliningTheSettingsFileEndsAfterTheMessage) {
  std::string dir = MakeTempDir("decline");
  // 25 lies above the 1..20 that the usage text gives for -d, yet the start still reaches the
  // settings question.
  TerminalSession t(VELM_PATH, {"-d25"}, dir);
  ASSERT_TRUE(t.WaitForText("ｼｽﾃﾑｺﾝﾄﾛｰﾙﾌｧｲﾙがありません。作成します。"));
  t.SendText("n");
  ASSERT_TRUE(t.WaitForText("ファイルが見つかりません！"));
  t.SendText("y");
  ASSERT_TRUE(t.WaitForText("ｼｽﾃﾑｺﾝﾄﾛｰﾙﾃﾞｰﾀ設定が正常ではありません！！"));
  t.SendText("y");
  int status = -1;
  ASSERT_TRUE(t.WaitForExit(&status));
  // Declining is a normal end with status 0, and neither the settings file nor a directory is left
  // behind.
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(VelmStartupE2E, CorrectionTimesSetInTheSystemSettingsEndTheWarning) {
  // With true the folder lacks correction times, as the warning awaited below shows; the plain
  // call leads straight to the main menu.
  std::string dir = MakeVelmFolder("settings", true);
  {
    TerminalSession t(VELM_PATH, {"-END"}, dir);
    ASSERT_TRUE(t.WaitForText("機械誤差補正時間が設定されていません！"));
    t.SendText("y");
    ASSERT_TRUE(t.WaitForText("最適化処理"));
    t.SendText("4");
    ASSERT_TRUE(t.WaitForText("誤差補正  設定"));
    t.SendText("2");
    ASSERT_TRUE(t.WaitForText("[ 誤差補正時間設定 ]"));
    t.SendKey(VTERM_KEY_ENTER);
    // Digits are read as minutes and seconds: 6340 is 63:40, or 3820 seconds, and 6345 is 3825
    // seconds. The screen shows their ratio, 3820 / 3825 = 0.99869.
    t.SendText("6340");
    t.SendKey(VTERM_KEY_ENTER);
    t.Settle();
    t.SendKey(VTERM_KEY_ENTER);
    t.SendText("6345");
    t.SendKey(VTERM_KEY_ENTER);
    ASSERT_TRUE(t.WaitForText("[      0.99869 ]"));
    EXPECT_NE(t.Screen().find("[    63:40 ]"), std::string::npos);
    t.SendKey(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitForText("終了します  S.登録終了  Q.破棄終了"));
    t.SendText("s");
    ASSERT_TRUE(t.WaitForText("ｼｽﾃﾑﾓｰﾄﾞ  設定"));
    t.SendText("q");  // leaves the settings menu
    ASSERT_TRUE(t.WaitForText("最適化処理"));
    t.SendText("5");
    int status = -1;
    ASSERT_TRUE(t.WaitForExit(&status));
    EXPECT_EQ(status, 0);
  }
  // A new process can know the times only from the saved file, so a start without the warning
  // proves that S stored them.
  TerminalSession t(VELM_PATH, {"-END"}, dir);
  ASSERT_TRUE(t.WaitForText("最適化処理"));
  t.Settle();
  EXPECT_EQ(t.Screen().find("機械誤差補正時間が設定されていません！"), std::string::npos);
  t.SendText("5");
  ASSERT_TRUE(t.WaitForExit(nullptr));
}

TEST(VelmStartupE2E, SettingsScreensOpenFromTheMenu) {
  TerminalSession t(VELM_PATH, {"-END"}, MakeVelmFolder("screens"));
  // Leaves a settings screen without saving and waits for the settings menu.
  auto LeaveDiscarding = [&t](const std::string& menuText) {
    t.SendKey(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitForText("終了します  S.登録終了  Q.破棄終了"));
    t.SendText("q");
    ASSERT_TRUE(t.WaitForText(menuText));
  };
  ASSERT_TRUE(t.WaitForText("最適化処理"));
  t.SendText("4");
  ASSERT_TRUE(t.WaitForText("ﾗﾍﾞﾙ印刷  設定"));
  t.SendText("5");
  ASSERT_TRUE(t.WaitForText("[ ラベル印刷コントロール設定１ ]"));
  EXPECT_TRUE(t.WaitForText("[ ｼﾝｸﾞﾙﾃﾞｰﾀ1 ]"));
  t.Settle();
  EXPECT_NE(t.Screen().find("LIPS-Ⅲ"), std::string::npos) << t.Row(6);
  // F7 turns to the second page of the label settings; leaving from there goes straight back to
  // the settings menu, not to page one.
  t.SendFunctionKey(7);
  ASSERT_TRUE(t.WaitForText("[ ラベル印刷コントロール設定２(縦) ]"));
  // An ASSERT inside the lambda returns from the lambda only; this wrapper is what stops the test
  // when a step in it fails. The text passed must belong to the settings menu and not to the
  // screen being left.
  ASSERT_NO_FATAL_FAILURE(LeaveDiscarding("ﾌﾟﾘﾝﾀｰ    設定"));
  t.SendText("4");
  ASSERT_TRUE(t.WaitForText("[ プリンター設定 ]"));
  t.Settle();
  EXPECT_NE(t.Screen().find("LBP_406E"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(LeaveDiscarding("ｼｽﾃﾑﾊﾟｽ   設定"));
  t.SendText("1");
  ASSERT_TRUE(t.WaitForText("[ システムコントロールモードの設定 ]"));
  ASSERT_NO_FATAL_FAILURE(LeaveDiscarding("誤差補正  設定"));
  t.SendText("3");
  ASSERT_TRUE(t.WaitForText("【システムコントロールパス】"));
  t.Settle();
  EXPECT_NE(t.Screen().find("[CD_SYS"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(LeaveDiscarding("ｼｽﾃﾑﾓｰﾄﾞ  設定"));
  // The settings menu itself closes on Esc without a save question.
  t.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.WaitForText("最適化処理"));
  t.SendText("5");
  int status = -1;
  ASSERT_TRUE(t.WaitForExit(&status));
  EXPECT_EQ(status, 0);
}

TEST(VelmStartupE2E, ANamedDataFolderHoldsTheFirstStartAndAMissingOneIsRefused) {
  // Two folders keep the effects apart: velm starts in one and is told by -C to use the other, so
  // anything written to the wrong place shows.
  std::string start = MakeTempDir("startfolder");
  std::string data = MakeTempDir("datafolder");
  {
    TerminalSession t(VELM_PATH, {"-C", data}, start);
    FirstStart(t);
    t.SendText("5");
    int status = -1;
    ASSERT_TRUE(t.WaitForExit(&status, 10000));
    EXPECT_EQ(status, 0);
  }
  EXPECT_EQ(std::filesystem::file_size(data + "/DAXOMSYS.DAT"), 2048u);
  for (const char* d : {"CD_SYS", "CD_ADD", "CD_TXT"}) EXPECT_TRUE(std::filesystem::is_directory(data + "/" + d));
  EXPECT_TRUE(std::filesystem::is_empty(start));

  // Only the last part of the path is missing; velm must refuse it and not create it, even though
  // its parent exists.
  TerminalSession t(VELM_PATH, {"-C", data + "/missing"}, start);
  int status = -1;
  ASSERT_TRUE(t.WaitForExit(&status));
  EXPECT_EQ(status, 1);
  EXPECT_NE(t.Screen().find("ﾃﾞｰﾀﾌｫﾙﾀﾞがありません"), std::string::npos) << t.Screen();
  EXPECT_FALSE(Exists(data + "/missing"));
  EXPECT_TRUE(std::filesystem::is_empty(start));
}

// Unknown options change nothing; velm names them on standard error when it ends, after
// handing the terminal back, and also when it ends before its screen.
TEST(VelmStartupE2E, IgnoredOptionsAreNamedAtTheEnd) {
  // Ignored options are listed in the order given, in upper case and with their own dash or slash.
  // The first lacks one letter of the -NOTCIPHER that VelmWalk passes, so a near miss counts as
  // unknown.
  const std::string named = "velm: ignored option: -NOTCIPER\nvelm: ignored option: /XYZ\n";
  TerminalSession t(VELM_PATH, {"-END", "-notciper", "/xyz"}, MakeVelmFolder("ignored"));
  ASSERT_TRUE(t.WaitForText("最適化処理"));
  // While the screen is up the names must stay off it, or they would spoil the drawing.
  EXPECT_EQ(t.Screen().find("ignored option"), std::string::npos);
  t.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.WaitForText("システムを終了します。(-_-)/~~"));
  t.SendText("y");
  int status = -1;
  ASSERT_TRUE(t.WaitForExit(&status));
  EXPECT_EQ(status, 0);
  EXPECT_NE(t.Screen().find("velm: ignored option: -NOTCIPER"), std::string::npos) << t.Screen();
  EXPECT_NE(t.Screen().find("velm: ignored option: /XYZ"), std::string::npos) << t.Screen();
  // Run outside a terminal session, standard error is captured by itself and can be compared
  // whole; on the terminal above it is mixed with other output and only searched.
  ProcessResult usage = RunProcess(VELM_PATH, {"-h", "-notciper", "/xyz"});
  EXPECT_EQ(usage.status, 1);
  EXPECT_EQ(usage.err, named);
  ProcessResult noTerminal = RunProcess(VELM_PATH, {"-notciper", "/xyz"});
  // The reason for ending comes first and the ignored options follow it.
  EXPECT_EQ(noTerminal.err, "velm: standard input and output must be a terminal\n" + named);
}

// -C without a folder, or with an empty one, is refused on standard error before anything
// starts; the usage text stays on standard output.
TEST(VelmStartupE2E, TheDataFolderOptionNeedsAFolder) {
  std::string start = MakeTempDir("nofolder");
  // Three cases: no value, an empty value, and -C last after a valid option. The first list must
  // name its type, because the loop takes the element type from it and the other braces convert to
  // that.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-C"}, {"-C", ""}, {"-END", "-C"}}) {
    ProcessResult r = RunProcess(VELM_PATH, args);
    EXPECT_EQ(r.status, 1);
    // This run has no terminal, yet the message is about the folder: the option is checked before
    // the terminal is.
    EXPECT_EQ(r.err, "velm: -C needs a folder\n");
    EXPECT_EQ(r.out, "");
    TerminalSession t(VELM_PATH, args, start);
    int status = -1;
    ASSERT_TRUE(t.WaitForExit(&status));
    EXPECT_EQ(status, 1);
    EXPECT_NE(t.Screen().find("velm: -C needs a folder"), std::string::npos) << t.Screen();
  }
  EXPECT_TRUE(std::filesystem::is_empty(start));
  ProcessResult usage = RunProcess(VELM_PATH, {"-?"});
  EXPECT_EQ(usage.status, 1);
  EXPECT_NE(usage.out.find("-C"), std::string::npos);
  // Usage that was asked for goes to standard output alone, so standard error stays empty despite
  // status 1.
  EXPECT_EQ(usage.err, "");
}

}  // namespace
}  // namespace velm::test
