#include "ui/line_editor.h"

#include <functional>
#include <random>

#include "input_method/input_method.h"
#include "tests/support/screen_fixture.h"
#include "core/text_util.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class LineEditorTest : public test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    field_state_reset();
    fep_reset();
  }
  void TearDown() override {
    field_state_reset();
    ScreenTest::TearDown();
  }
  // Types Shift-JIS text and special keys; `keys` are KeyCodes (special keys as 0x7Fxx).
  void Type(std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys) device.PushKey(k);
  }
  void Type(const std::string& sjis) { device.PushText(sjis); }
  std::string Edit(int w, const std::string& text, int mode = INSERT_MODE) {
    std::string t = text;
    EXPECT_EQ(line_edit(10, 5, w, t, TEXT_FIELD_TERMINATORS, mode), 0);
    return t;
  }
  std::string Restricted(int w, const std::string& text, int classes, const char* allowed) {
    std::string t = text;
    EXPECT_EQ(line_edit_restricted(10, 5, w, t, classes, allowed, CODE_FIELD_TERMINATORS, INSERT_MODE), 0);
    return t;
  }
};

TEST_F(LineEditorTest, BufferIsExactlyWBytes) {
  Type({key::RETURN});
  EXPECT_EQ(Edit(6, "ABC"), "ABC   ");
  Type({key::RETURN});
  EXPECT_EQ(Edit(4, "ABCDEFG"), "ABCD");
  Type({key::RETURN});
  EXPECT_EQ(Edit(5, "AB漢字"_sj), "AB漢 "_sj);  // a lead byte in the last column becomes a blank
  EXPECT_EQ(Text(5, 10, 5), "AB漢 "_sj);
}

// End (SHIFT+HOME/CLR) goes behind the last character, so typing there appends; in a
// full field it stays on the last character, never on a second byte.
TEST_F(LineEditorTest, EndGoesBehindTheLastCharacter) {
  Type({key::SHIFT_HOME_CLR});
  Type("X");
  Type({key::RETURN});
  EXPECT_EQ(Edit(8, "AB漢"_sj), "AB漢X   "_sj);
  Type({key::SHIFT_HOME_CLR});
  Type({key::DEL});
  Type({key::RETURN});
  EXPECT_EQ(Edit(6, "ABCD漢"_sj), "ABCD  ");  // full: on the last character, which DEL removes
  Type({key::SHIFT_HOME_CLR});
  Type("Z");
  Type({key::RETURN});
  EXPECT_EQ(Edit(6, ""), "Z     ");
}

TEST_F(LineEditorTest, TypingAndTheDoubleByteRules) {
  Type("ABC漢"_sj);
  Type({key::RETURN});
  EXPECT_EQ(Edit(4, ""), "ABC ");  // a double-byte character at W - 1 is ignored

  Type("X");
  Type({key::RETURN});
  EXPECT_EQ(Edit(4, "AB漢"_sj), "XAB ");  // full in insert mode: the cut character falls off

  Type({key::INS});
  Type("X");
  Type({key::RETURN});
  EXPECT_EQ(Edit(4, "漢AB"_sj), "X AB");  // overwrite on a lead byte

  Type({key::INS});
  Type("字"_sj);
  Type({key::RETURN});
  EXPECT_EQ(Edit(6, "A漢BC"_sj), "字 BC "_sj);  // overwrite where a double-byte character starts next

  Type("漢字"_sj);
  Type({key::RETURN});
  EXPECT_EQ(Edit(6, "AB"), "漢字AB"_sj);

  Type({key::RIGHT, key::RIGHT, key::BS, key::RETURN});
  EXPECT_EQ(Edit(4, "A漢"_sj), "A   ");  // BS takes both bytes
  Type({key::RIGHT, key::DEL, key::RETURN});
  EXPECT_EQ(Edit(4, "A漢B"_sj), "AB  ");
  Type({key::RIGHT, key::RIGHT, key::LEFT, key::LEFT});
  Type("Z");
  Type({key::RETURN});
  EXPECT_EQ(Edit(6, "漢AB"_sj), "Z漢AB "_sj);

  Type("XY");
  Type({key::HOME_CLR, key::RETURN});
  EXPECT_EQ(Edit(6, "ABC"), "ABC   ");  // all changes undone

  Type("\x85\x60");  // the NEC half-width form of A
  Type({key::RETURN});
  EXPECT_EQ(Edit(3, ""), "A  ");
}

TEST_F(LineEditorTest, CursorRightInARestrictedFieldStopsAtABlank) {
  Type({key::RIGHT, key::RIGHT, key::RIGHT, key::RIGHT});
  Type("Z");
  Type({key::RETURN});
  EXPECT_EQ(Restricted(6, "AB CD", charclass::DIGITS | charclass::UPPER, CODE_CHARACTERS), "ABZ CD");
  Type({key::RIGHT, key::RIGHT, key::RIGHT, key::RIGHT});
  Type("Z");
  Type({key::RETURN});
  EXPECT_EQ(Edit(6, "AB CD"), "AB CZD");  // the free editor goes on past the blank
}

TEST_F(LineEditorTest, ClassesAndFolding) {
  Type("ab1!?漢ｱ\\"_sj);
  Type({key::RETURN});
  EXPECT_EQ(Restricted(10, "", charclass::DIGITS | charclass::UPPER, FILE_NAME_CHARACTERS), "AB1!\\     ");
  Type("AbC ･"_sj);
  Type({key::RETURN});
  EXPECT_EQ(Restricted(6, "", charclass::UPPER | charclass::LOWER, CODE_CHARACTERS), "AbC･  "_sj);
  Type("Ab ﾃ-"_sj);
  Type({key::RETURN});
  EXPECT_EQ(Restricted(6, "", charclass::LOWER | charclass::BLANK | charclass::KATAKANA | charclass::SYMBOLS, ""),
            "ab ﾃ- "_sj);
}

TEST_F(LineEditorTest, TerminatorsByCodeByte) {
  std::string t = "AB";
  uint8_t terminator = 0;
  Type({key::F1, KeyCode(FKey(9))});  // f･1 is not listed; f･9 is
  EXPECT_EQ(line_edit(0, 5, 4, t, TEXT_FIELD_TERMINATORS, INSERT_MODE, &terminator), 255);
  EXPECT_EQ(terminator, 0x29);
  Type(")");  // a typed ")" is a character, not f･9
  Type({key::ESC});
  EXPECT_EQ(line_edit(0, 5, 4, t, TEXT_FIELD_TERMINATORS, INSERT_MODE, &terminator), 255);
  EXPECT_EQ(terminator, 0x1B);
  EXPECT_EQ(t, ")AB ");
  EXPECT_EQ(console_state().cursor.underline, false);  // block cursor on leaving
}

TEST_F(LineEditorTest, HistoryRecallWithFourTabs) {
  FieldState& f = field_state();
  f.textHistory[0] = "a";
  f.textHistory[1] = "b";
  f.textHistory[2] = "c";
  f.textHistory[3] = "d";
  std::string text = "t";
  std::vector<std::string> shown;
  f.observer = [&](const std::string& buffer, int) { shown.push_back(buffer); };
  Type({key::TAB, key::TAB, key::TAB, key::TAB, key::RETURN});
  EXPECT_EQ(text_field(0, 5, 4, text, INSERT_MODE), 13);
  ASSERT_GE(shown.size(), 5u);
  EXPECT_EQ(Text(5, 0, 4), "t   ");
  EXPECT_EQ(text, "t   ");
  f.observer = nullptr;
  EXPECT_EQ(f.textHistory[0], "t   ");
  EXPECT_EQ(f.textHistory[1], "a");
  EXPECT_EQ(f.textHistory[3], "c");
}

TEST_F(LineEditorTest, HistoryTabsShowTheSlotsInOrder) {
  FieldState& f = field_state();
  const char* slots[4] = {"A1", "B2", "C3", "D4"};
  for (int i = 0; i < 4; ++i) f.codeHistory[i] = slots[i];
  std::string text = "T";
  Type({key::TAB, key::TAB, key::TAB, key::TAB, key::RETURN});
  EXPECT_EQ(code_field(0, 6, 2, text, charclass::DIGITS | charclass::UPPER, CODE_CHARACTERS, INSERT_MODE), 13);
  // The field as shown before each key: the own text, then a, b, c and the own text again.
  std::vector<std::string> shown;
  for (const auto& frame : device.frames) {
    std::string field = test::GridText(frame, 6, 0, 2);
    if (shown.empty() || shown.back() != field) shown.push_back(field);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"T ", "A1", "B2", "C3", "T "}));
  EXPECT_EQ(text, "T ");
  EXPECT_EQ(f.codeHistory[0], "T ");
  EXPECT_EQ(f.codeHistory[1], "A1");
  EXPECT_EQ(f.codeHistory[3], "C3");  // slot 4 held "T " instead of "D4" before the shift
}

TEST_F(LineEditorTest, EscapeLeavesTheCallersTextAndTheInputMethodFollowsTheSetting) {
  std::string text = "漢字"_sj;
  bool onWhileEditing = false;
  field_state().observer = [&](const std::string&, int) { onWhileEditing = onWhileEditing || fep_state().on; };
  Type("XYZ");
  Type({key::ESC});
  EXPECT_EQ(text_field(0, 7, 6, text, INSERT_MODE), 27);
  EXPECT_EQ(text, "漢字"_sj);
  EXPECT_EQ(Text(7, 0, 6), "漢字  "_sj);
  EXPECT_TRUE(onWhileEditing);
  EXPECT_FALSE(fep_state().on);

  fep_state().kanaKanjiControl = 1;  // "しない"
  onWhileEditing = false;
  Type({key::RETURN});
  text_field(0, 7, 6, text, INSERT_MODE);
  EXPECT_FALSE(onWhileEditing);
  EXPECT_EQ(fep_state().onRequests, 1);
}

TEST_F(LineEditorTest, RecordField) {
  std::string text = "OLD";
  field_state().recordLastValue = "LAST";
  Type({key::TAB});
  Type("X");
  Type({key::UP});
  EXPECT_EQ(record_field(0, 8, 6, text, charclass::DIGITS | charclass::UPPER, CODE_CHARACTERS, INSERT_MODE),
            0x7F65);
  EXPECT_EQ(text, "XLAST ");
  EXPECT_EQ(field_state().recordLastValue, "XLAST ");
  Type("Q");
  Type({key::ESC});
  EXPECT_EQ(record_field(0, 8, 6, text, charclass::UPPER, "", INSERT_MODE), 27);
  EXPECT_EQ(text, "XLAST ");
  Type({key::SHIFT_F1});
  EXPECT_EQ(record_field(0, 8, 6, text, charclass::UPPER, "", INSERT_MODE), key::SHIFT_F1);
  Type({key::RETURN});
  EXPECT_EQ(record_field(0, 8, 6, text, charclass::UPPER, "", INSERT_MODE), 13);
}

TEST_F(LineEditorTest, NumberFields) {
  NumberField f{1, 99, 5, 0, 2};
  Type("100");
  Type({key::RETURN});
  EXPECT_EQ(number_field(40, 10, f), 13);
  EXPECT_EQ(f.value, 10);
  EXPECT_EQ(device.bells, 1);  // the third digit
  EXPECT_EQ(Text(10, 40, 2), "10");

  NumberField zero{1, 99, 0, 0, 2};
  Type({key::RETURN});
  EXPECT_EQ(number_field(40, 10, zero), 13);  // 0 is the default: accepted
  NumberField tab{1, 99, 42, 0, 2};
  Type({key::TAB, key::RETURN});
  EXPECT_EQ(number_field(40, 10, tab), 13);
  EXPECT_EQ(tab.value, 0);

  NumberField range{5, 50, 7, 1, 3};
  device.bells = 0;
  Type("60");
  Type({key::RETURN});  // out of range: refused with a beep, and the next digit starts anew
  Type("25");
  Type({key::RETURN});
  EXPECT_EQ(number_field(40, 10, range), 13);
  EXPECT_EQ(range.value, 25);
  EXPECT_EQ(device.bells, 1);
  Type({key::BS, key::BS});  // BS with nothing typed: 0 and a beep
  Type({key::RETURN, key::TAB, key::RETURN});
  EXPECT_EQ(number_field(40, 10, range), 13);
  EXPECT_EQ(range.value, 1);
  EXPECT_EQ(device.bells, 4);

  NumberField esc{1, 9, 3, 1, 1};
  Type("7");
  Type({key::ESC});
  EXPECT_EQ(number_field(40, 10, esc), 27);
  EXPECT_EQ(esc.value, 7);  // stored also on ESC

  NumberField keys{1, 500, 120, 1, 4};
  Type({KeyCode(FKey(9))});  // f･9: cleared, editing goes on
  Type("33");
  Type({key::RETURN});
  EXPECT_EQ(number_field_keys(40, 10, keys), 13);
  EXPECT_EQ(keys.value, 33);
  Type({KeyCode(FKey(10))});  // f･10 leaves
  EXPECT_EQ(number_field_keys(40, 10, keys), 27);
  Type(")-");  // typed characters are not terminators
  Type({key::ESC});
  EXPECT_EQ(number_field_keys(40, 10, keys), 27);
}

// While a field waits for a key the title bar's clock keeps running and the cursor stays
// in the field; keys already typed are taken without showing the screen in between.
TEST_F(LineEditorTest, TheClockRunsWhileEveryFieldWaits) {
  struct Case {
    const char* name;
    std::function<void()> edit;  // an edit at column 10, row 5, cursor at its start
  };
  const Case cases[] = {
      {"line_edit", [] { std::string t = "AB"; line_edit(10, 5, 6, t, TEXT_FIELD_TERMINATORS, INSERT_MODE); }},
      {"line_edit_restricted", [] {
         std::string t = "AB";
         line_edit_restricted(10, 5, 6, t, charclass::UPPER, "", CODE_FIELD_TERMINATORS, INSERT_MODE);
       }},
      {"number_edit", [] {
         NumberField n{0, 99, 5, 0, 2};
         number_edit(10, 5, n, "\x1b");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.frames.clear();
    device.PushPause(5);
    device.PushKey(key::RETURN);
    c.edit();
    const std::string now = clock_text();
    ASSERT_FALSE(device.frames.empty());
    EXPECT_EQ(test::GridText(device.frames.back(), 0, 61, 19), now);
    EXPECT_EQ(device.cursor.column, 10);
    EXPECT_EQ(device.cursor.row, 5);

    // Typed ahead: nothing is shown until the edit ends, not even the next second.
    device.clock += 5;
    const int renders = device.renders;
    for (KeyCode k : {KeyCode('1'), KeyCode(key::RETURN)}) device.PushTypedAhead(k);
    c.edit();
    EXPECT_EQ(device.renders, renders);
    EXPECT_EQ(Text(0, 61, 19), now);
  }
}

TEST_F(LineEditorTest, NoKeySequenceSplitsACharacterOrOverfillsTheBuffer) {
  std::mt19937 random(2026);
  const std::vector<std::string> pieces = {
      "A", "z", " ", "ｱ"_sj, "漢"_sj, "字"_sj, "\x81\x40", "\x85\x60", "\x83", "\x1b", "\t", "\x08",
  };
  const KeyCode specials[] = {key::INS, key::DEL, key::LEFT, key::RIGHT, key::HOME_CLR, key::F1};
  int checked = 0;
  field_state().observer = [&](const std::string& buffer, int p) {
    ++checked;
    ASSERT_GE(p, 0);
    ASSERT_LT(p, static_cast<int>(buffer.size()));
    ASSERT_NE(char_kind_at(buffer.c_str(), p), 2) << "cursor on a trail byte";
    for (size_t i = 0; i < buffer.size();) {
      if (is_lead_byte(static_cast<unsigned char>(buffer[i]))) {
        ASSERT_LT(i + 1, buffer.size()) << "a lead byte in the last column";
        ASSERT_NE(buffer[i + 1], '\0');
        i += 2;
      } else {
        ++i;
      }
    }
  };
  for (int round = 0; round < 200; ++round) {
    int w = 1 + static_cast<int>(random() % 12);
    for (int k = 0; k < 60; ++k) {
      if (random() % 4 == 0) {
        device.PushKey(specials[random() % 6]);
      } else {
        device.PushText(pieces[random() % pieces.size()]);
      }
    }
    device.PushKey(key::RETURN);
    std::string text = round % 2 ? "漢字AB漢"_sj : "";
    bool restricted = round % 3 == 0;
    for (int calls = 0; calls < 100 && !device.script.empty(); ++calls) {
      int r = restricted ? line_edit_restricted(0, 5, w, text, charclass::UPPER | charclass::DIGITS, CODE_CHARACTERS,
                                                "\x1b", round % 2)
                         : line_edit(0, 5, w, text, "\t", round % 2);
      ASSERT_EQ(text.size(), static_cast<size_t>(w));
      if (r == 0) break;
      if (device.script.empty()) break;
    }
    device.script.clear();
  }
  EXPECT_GT(checked, 5000);
}

}  // namespace
}  // namespace velm
