// HELP (Alt+F1) on velm's screens: a panel of the screen's keys in terminal terms, which
// scrolls when it is longer than the screen and leaves the screen exactly as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/velm_files.h"
#include "tests/e2e/velm_walk.h"

namespace velm::test {
namespace {

// Row 23 as a command bar of these ten labels draws it: each label at its slot's column,
// its key digit in the column before; row 24 the vf labels without digits.
std::string BarRow(const std::vector<std::string>& labels, bool digits) {
  static const int kColumns[10] = {4, 11, 18, 25, 32, 42, 49, 56, 63, 70};
  std::string out;
  std::vector<std::string> cells(80, " ");
  for (size_t i = 0; i < labels.size(); ++i) {
    const int slot = digits ? static_cast<int>(i) : static_cast<int>(i) + 5;
    int column = kColumns[slot];
    if (digits) cells[column - 1] = std::to_string((slot + 1) % 10);
    // A kanji or kana takes two cells (the second empty), ASCII and half-width kana one.
    for (size_t at = 0; at < labels[i].size();) {
      const std::string& l = labels[i];
      const unsigned char c = static_cast<unsigned char>(l[at]);
      const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      const bool halfWidthKana = n == 3 && c == 0xEF && (static_cast<unsigned char>(l[at + 1]) == 0xBD ||
                                                         static_cast<unsigned char>(l[at + 1]) == 0xBE);
      cells[column++] = l.substr(at, n);
      if (n >= 3 && !halfWidthKana) cells[column++] = "";
      at += n;
    }
  }
  for (const std::string& c : cells) out += c;
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

class HelpWalk : public VelmWalk {
 protected:
  // Every cell of rows 1 to 24 (row 0 holds the clock): its text, colour and reverse. The
  // right half of a wide character is drawn with its left half's colours; the terminal
  // keeps no colours of its own for it.
  std::vector<std::string> Cells() {
    std::vector<std::string> rows;
    for (int r = 1; r < 25; ++r) {
      std::string row;
      for (int c = 0; c < 80; ++c) {
        ScreenCell cell = t->Cell(r, c);
        row += "|" + cell.text;
        if (!cell.text.empty()) row += (cell.reverse ? "R" : "-") + std::to_string(cell.foreground);
      }
      rows.push_back(row);
    }
    return rows;
  }
  // Opens HELP and collects what the panel shows, page by page, until it stops moving.
  std::string OpenHelpAndReadAll() {
    Fn(1, VTERM_MOD_ALT);
    EXPECT_TRUE(t->WaitForText("ﾍﾙﾌﾟ")) << t->Screen();
    t->Settle();
    std::string seen = t->Screen();
    for (int page = 0; page < 5; ++page) {
      std::string before = t->Screen();
      Key(VTERM_KEY_PAGEDOWN);
      if (t->Screen() == before) break;
      seen += t->Screen();
    }
    return seen;
  }
  void CloseHelp() {
    Key(VTERM_KEY_ESCAPE);
    EXPECT_FALSE(Shows("ﾍﾙﾌﾟ"));
  }
};

TEST_F(HelpWalk, TheDistributionScreenListsItsKeysAndComesBackUnchanged) {
  const std::string dir = MakeVelmFolder("help-distribution");
  const FileRecord track = TrackRecord("4910000000001", "TRK01", 245);
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {track});
  WriteDataFile(dir + "/CD_SYS/CD_SHUF.VLM", 2, {track});
  Launch(dir);
  Type("1");
  ASSERT_TRUE(t->WaitForText("TRK01"));
  t->Settle();
  const std::vector<std::string> before = Cells();
  const std::string help = OpenHelpAndReadAll();
  for (const char* name : {"Shift+F7", "F6", "F11", "Ctrl+F2", "Ctrl+F8", "PageDown", "Alt+F3", "Alt+F5", "Enter",
                           "Esc", "Alt+F1"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
  EXPECT_NE(help.find("残り時間に合う曲"), std::string::npos);
  EXPECT_NE(help.find("振分け"), std::string::npos);  // f･6's command-bar label
  EXPECT_NE(help.find("-notcipher"), std::string::npos);
  CloseHelp();
  const std::vector<std::string> after = Cells();
  for (size_t r = 0; r < before.size(); ++r) EXPECT_EQ(after[r], before[r]) << "row " << r + 1;
  EXPECT_EQ(t->Row(23), BarRow({" 終了", " ﾌｧｲﾙ", " 選択", " 設定", " 抽出", "振分け", " TAPE", " 消去", " 情報", " 新規"}, true));
  EXPECT_EQ(t->Row(24), BarRow({" vf･1", " vf･2", " vf･3", " vf･4", " vf･5"}, false));
  // The screen still runs: f･6 opens the result, whose bars come from its own table.
  Fn(6);
  ASSERT_TRUE(t->WaitForText("[ 振り分け結果 ]"));
  t->Settle();
  EXPECT_EQ(t->Row(23), BarRow({" 終了", " 印刷", " ﾗﾍﾞﾙ", " 設定", "結設定", "振分け", " TAPE", "振分２", "ｼｬｯﾌﾙ", " 終了"}, true));
  EXPECT_EQ(t->Row(24), BarRow({" vf･1", " vf･2", " vf･3", " vf･4", " vf･5"}, false));
}

TEST_F(HelpWalk, TheDatabaseListListsItsKeysAndComesBackUnchanged) {
  const std::string dir = MakeVelmFolder("help-database");
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {TrackRecord("4901111111111", "ABBEY ROAD", 2820, "BEATLES")});
  WriteDataFile(dir + "/CD_SYS/CD_DEL.VLM", 4, {});
  WriteDataFile(dir + "/CD_SYS/CD_NEW.VLM", 6, {});
  Launch(dir);
  Type("2");
  ASSERT_TRUE(t->WaitForText("ABBEY ROAD"));
  t->Settle();
  Key(VTERM_KEY_DOWN);  // the bar away from the first row, to see it kept
  const std::vector<std::string> before = Cells();
  const std::string help = OpenHelpAndReadAll();
  for (const char* name : {"F1 Esc", "F3", "Shift+F4", "Ctrl+F2", "Ctrl+F8", "Delete", "PageDown", "End", "Alt+F1"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
  EXPECT_NE(help.find("JUMP"), std::string::npos);
  EXPECT_NE(help.find("並び換"), std::string::npos);
  CloseHelp();
  const std::vector<std::string> after = Cells();
  for (size_t r = 0; r < before.size(); ++r) EXPECT_EQ(after[r], before[r]) << "row " << r + 1;
  Enter();  // the record page of the second slot opens, as before
  EXPECT_TRUE(t->WaitForText("ﾊﾞｰｺｰﾄﾞ"));
}

TEST_F(HelpWalk, TheMenusAndASettingsFormHaveHelpToo) {
  Launch(MakeVelmFolder("help-settings"));
  std::string help = OpenHelpAndReadAll();  // the main menu
  EXPECT_NE(help.find("ﾒｲﾝﾒﾆｭｰ"), std::string::npos);
  EXPECT_NE(help.find("テープのＡ面とＢ面"), std::string::npos);
  CloseHelp();
  Type("4");
  ASSERT_TRUE(t->WaitForText("ﾌﾟﾘﾝﾀｰ"));
  Type("4");
  ASSERT_TRUE(t->WaitForText("[ プリンター設定 ]"));
  t->Settle();
  Key(VTERM_KEY_DOWN);
  const std::vector<std::string> before = Cells();
  help = OpenHelpAndReadAll();
  for (const char* name : {"Up Down", "Left Right", "Enter", "F1 Esc Q", "Alt+F1"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
  EXPECT_NE(help.find("プリンター設定"), std::string::npos);
  CloseHelp();
  const std::vector<std::string> after = Cells();
  for (size_t r = 0; r < before.size(); ++r) EXPECT_EQ(after[r], before[r]) << "row " << r + 1;
  Key(VTERM_KEY_ESCAPE);  // the form still answers: the leave question
  EXPECT_TRUE(Shows("S.登録終了"));
}

// HELP answers in the places that were silent or wrong: a question box, the settings
// menu (its own leave keys and movement) and the path screen (no Q, the path editor
// described as it is), each panel closing onto the place as it was.
TEST_F(HelpWalk, AQuestionBoxAMenuAndThePathScreenNameTheirOwnKeys) {
  Launch(MakeVelmFolder("help-places"));
  struct Step {
    std::string open;                  // typed to reach the place ("" for Esc)
    std::vector<std::string> present;  // texts the panel shows
    std::vector<std::string> absent;
  };
  const Step steps[] = {
      {"", {"「はい」で答えます", "「いいえ」で答えます", "Left Right", "Esc", "Alt+F1"}, {"F1 Esc"}},
      {"4", {"ｼｽﾃﾑ設定", "F1 Esc Q 0", "Left Right", "PageDown PageUp", "Home End", "ﾌｫﾙﾀﾞを設定"}, {}},
      {"3", {"ｼｽﾃﾑｺﾝﾄﾛｰﾙﾊﾟｽの変更", "F1 Esc", "Home End", "ﾊﾟｽを入力"}, {"F1 Esc Q", "Esc で取り消し"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.open);
    if (s.open.empty()) {
      Key(VTERM_KEY_ESCAPE);
      ASSERT_TRUE(t->WaitForText("システムを終了します"));
    } else {
      Type(s.open);
    }
    t->Settle();
    const std::vector<std::string> before = Cells();
    const std::string help = OpenHelpAndReadAll();
    for (const std::string& text : s.present) EXPECT_NE(help.find(text), std::string::npos) << text << "\n" << help;
    for (const std::string& text : s.absent) EXPECT_EQ(help.find(text), std::string::npos) << text;
    CloseHelp();
    const std::vector<std::string> after = Cells();
    for (size_t r = 0; r < before.size(); ++r) EXPECT_EQ(after[r], before[r]) << "row " << r + 1;
    if (s.open.empty()) Type("n");  // the box still answers: the menu stays
  }
  EXPECT_TRUE(Shows("[ システムコントロールパスの変更 ]"));
}

}  // namespace
}  // namespace velm::test
