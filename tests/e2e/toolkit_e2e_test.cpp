// A menu and a question box in a real terminal, as a person sees and answers them.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/terminal_harness.h"

namespace velm::test {
namespace {

TEST(ToolkitE2E, MenuAndQuestionBox) {
  TerminalSession t(TOOLKIT_DEMO_PATH, {}, MakeTempDir("toolkit"));
  ASSERT_TRUE(t.WaitForText("最適化処理"));
  t.Settle();
  // Frame in box-drawing characters, entries at their columns, the bar in reverse.
  EXPECT_EQ(t.Row(2).substr(0, 2 + 3 * 14), "  ┌────────────┐");
  EXPECT_EQ(t.Row(3), "  │ 最適化処理 │");
  EXPECT_EQ(t.Row(4), "  │ ﾃﾞｰﾀ  登録 │");
  EXPECT_TRUE(t.Cell(3, 4).reverse);
  EXPECT_EQ(t.Cell(3, 4).foreground, 3);  // yellow bar
  EXPECT_EQ(t.Row(1), "  [ ﾃﾞｰﾀ登録 ]");
  EXPECT_EQ(t.Row(23).substr(0, 3 + 1 + 1 + 6), "   1 終了");
  EXPECT_TRUE(t.Cell(23, 4).reverse);

  t.SendKey(VTERM_KEY_DOWN);
  t.Settle();
  EXPECT_FALSE(t.Cell(3, 4).reverse && t.Cell(3, 4).foreground == 3);
  EXPECT_EQ(t.Cell(4, 4).foreground, 3);

  t.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.WaitForText("よろしいですか？  Y.はい  N.いいえ"));
  t.Settle();
  EXPECT_NE(t.Row(13).find("ﾃﾞｰﾀ  登録"), std::string::npos);
  t.SendKey(VTERM_KEY_RIGHT);
  t.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.WaitForText("選択=1 結果=0"));
  // The box is gone and the menu under it is whole again.
  EXPECT_EQ(t.Screen().find("よろしいですか"), std::string::npos);
  EXPECT_EQ(t.Row(3), "  │ 最適化処理 │");

  t.SendText("3");  // hot key
  ASSERT_TRUE(t.WaitForText("よろしいですか？"));
  t.SendText("y");
  ASSERT_TRUE(t.WaitForText("選択=2 結果=1"));

  t.SendText("q");
  int status = -1;
  ASSERT_TRUE(t.WaitForExit(&status));
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(t.AltScreen());
}

TEST(ToolkitE2E, JapaneseTextTypedIntoATextField) {
  TerminalSession t(TOOLKIT_DEMO_PATH, {"field"}, MakeTempDir("field"));
  ASSERT_TRUE(t.WaitForText("ﾀｲﾄﾙ名を入力して下さい。"));
  t.SendText("漢字ｶﾅab😀c");  // the emoji has no Shift-JIS form: dropped
  ASSERT_TRUE(t.WaitForText("漢字ｶﾅabc"));
  EXPECT_EQ(t.Cells(5, 10, 20), "漢字ｶﾅabc" + std::string(11, ' '));
  EXPECT_TRUE(t.CursorVisible());
  t.SendKey(VTERM_KEY_LEFT);
  t.SendKey(VTERM_KEY_LEFT);
  t.SendKey(VTERM_KEY_LEFT);
  t.SendText("の");
  t.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.WaitForText("BYTES="));
  // 漢 字 ｶ ﾅ の a b c, then blanks to 20 bytes.
  EXPECT_NE(t.Screen().find("BYTES=8ABF8E9AB6C582CC616263202020202020202020"), std::string::npos) << t.Row(22);
  EXPECT_EQ(t.Cells(5, 10, 20), std::string(20, ' '));  // the next, empty edit
  t.SendKey(VTERM_KEY_ESCAPE);
  int status = -1;
  ASSERT_TRUE(t.WaitForExit(&status));
  EXPECT_EQ(status, 0);
}

TEST(ToolkitE2E, SaveUnderAChosenNameWithAMemoAndReadItBackFromTheFileList) {
  std::string dir = MakeTempDir("files");
  std::filesystem::create_directory(dir + "/CD_SYS");
  TerminalSession t(TOOLKIT_DEMO_PATH, {"files"}, dir);
  // Menus and boxes drop keys typed ahead of them, so each answer waits for its question.
  auto await = [&](const std::string& text) {
    bool shown = t.WaitForText(text);
    t.Settle();
    return shown;
  };
  auto typeName = [&](const std::string& name) {
    t.SendFunctionKey(9);  // type a name over the offered one
    ASSERT_TRUE(await("ﾌｧｲﾙ名(WRITE)"));
    for (int i = 0; i < 20; ++i) t.SendKey(VTERM_KEY_DEL);
    t.SendText(name);
  };
  ASSERT_TRUE(await("1:読込み"));
  t.SendText("2");
  ASSERT_TRUE(await("CDﾃﾞｰﾀﾌｧｲﾙ選択"));
  // The program's own database file is refused.
  typeName("cd_sys\\cd_data.vlm");
  ASSERT_TRUE(await("CD_SYS\\CD_DATA.VLM")) << t.Screen();  // folded to upper case
  t.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(await("このﾌｧｲﾙ名はｼｽﾃﾑで使用しています！中止します。"));
  t.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(await("1回 結果=-1 キー=13 件数=1")) << t.Screen();
  EXPECT_FALSE(std::filesystem::exists(dir + "/CD_SYS/CD_DATA.VLM"));

  ASSERT_TRUE(await("1:読込み"));
  t.SendText("2");
  ASSERT_TRUE(await("CDﾃﾞｰﾀﾌｧｲﾙ選択"));
  typeName("cd_sys\\mine.vlm");
  ASSERT_TRUE(await("CD_SYS\\MINE.VLM"));
  t.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(await("ﾌｧｲﾙﾒﾓ"));
  t.SendText("ｶｾｯﾄ用 MEMO");
  t.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(await("2回 結果=0 キー=13 件数=1"));
  ASSERT_TRUE(std::filesystem::exists(dir + "/CD_SYS/MINE.VLM"));

  // The list now holds the file with its memo; Enter picks it and Enter takes its name.
  ASSERT_TRUE(await("1:読込み"));
  t.SendText("1");
  ASSERT_TRUE(await("MINE    .VLM"));
  EXPECT_NE(t.Screen().find("ｶｾｯﾄ用 MEMO"), std::string::npos) << t.Screen();
  t.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(await("ﾌｧｲﾙ名(READ)"));
  t.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(await("3回 結果=0 キー=13 件数=1"));

  ASSERT_TRUE(await("1:読込み"));
  t.SendKey(VTERM_KEY_ESCAPE);
  int status = -1;
  ASSERT_TRUE(t.WaitForExit(&status));
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace velm::test
