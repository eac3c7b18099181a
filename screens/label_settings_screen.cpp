#include "screens/label_settings_screen.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screens/file_names.h"
#include "screens/label_image_screen.h"
#include "screens/label_print_dialog.h"
#include "screens/screen_stack.h"
#include "screens/settings_screen_parts.h"
#include "storage/system_control.h"
#include "storage/unsaved_work.h"
#include "ui/dialog.h"
#include "ui/screen_lines.h"
#include "ui/settings_form.h"
#include "ui/window.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

const char* const LABEL_PRESET_NAMES[LABEL_PRESET_COUNT] = {"ｼﾝｸﾞﾙﾃﾞｰﾀ1"_sj, "ｼﾝｸﾞﾙﾃﾞｰﾀ2"_sj, "ｱﾙﾊﾞﾑﾃﾞｰﾀ1"_sj, "ｱﾙﾊﾞﾑﾃﾞｰﾀ2"_sj};

namespace {

int g_currentField[3] = {0, 0, 0};

// The three screens: the general settings and the layouts of the two forms.
enum LabelScreen { GENERAL_SCREEN = 0, VERTICAL_SCREEN = 1, HORIZONTAL_SCREEN = 2 };

// What sets a screen apart: its title, its frame's height, the width of its fields' label
// cells and the row of its leave question.
struct ScreenLook {
  const char* title;
  int frameHeight, labelWidth, leaveRow;
};
const ScreenLook kScreens[3] = {
    {"[ ラベル印刷コントロール設定１ ]"_sj, 11, 16, 15},
    {"[ ラベル印刷コントロール設定２(縦) ]"_sj, 14, 20, 18},
    {"[ ラベル印刷コントロール設定３(横) ]"_sj, 14, 20, 18},
};

// The two entries of the preset menu's first question: read a preset or write one.
enum PresetDirection { READ_PRESET = 0, WRITE_PRESET = 1 };

// How one screen's form ends: the editing is over, or a screen follows (another one or
// the same).
enum FormEnd { EDITING_DONE = 0, SCREEN_FOLLOWS = 1 };

const char* const kNoYes[2] = {"なし"_sj, "あり"_sj};
const char* const kModels[2] = {"LIPS-Ⅲ"_sj, "ESC/Page"};
const char* const kSizes[3] = {"通常"_sj, "縮小"_sj, "拡大"_sj};
const char* const kSubTitles[3] = {"A面"_sj, "SIDE-A", "A:"};

// A field of a label settings screen: its name, written one column into its label cell,
// and the form's field.
struct LabelField {
  const char* name;
  FormField field;
};

// The fields of one screen, each made from its name's place (column and row), the column
// of its value and the value itself; the label cells are `labelWidth` wide.
struct FieldMaker {
  int labelWidth;

  // A number of `digits` columns, entered within 0..999.
  LabelField Number(const char* name, int column, int row, int valueColumn, int digits, int16_t* value) const {
    FormField f = WordField(FieldKind::NUMBER, {column - 1, row, labelWidth}, row, value);
    f.column = valueColumn;
    f.digits = digits;
    f.maximum = 999;
    return {name, f};
  }
  // One of `words`, each `wordWidth` columns in a cell of two more from one column before
  // the value column.
  template <int N>
  LabelField Choice(const char* name, int column, int row, int valueColumn, int wordWidth,
                    const char* const (&words)[N], int16_t* value) const {
    FormField f = WordField(FieldKind::CHOICE, {column - 1, row, labelWidth}, row, value);
    f.column = valueColumn - 1;
    f.count = N;
    f.cellWidth = wordWidth + 2;
    f.words = words;
    return {name, f};
  }
  // A text of at most `width` characters shown and entered at (valueColumn, valueRow).
  template <size_t N>
  LabelField Text(const char* name, int column, int row, int valueColumn, int valueRow, int width,
                  char (&text)[N]) const {
    FormField f;
    f.kind = FieldKind::TEXT;
    f.label = {column - 1, row, labelWidth};
    f.column = valueColumn;
    f.row = valueRow;
    f.digits = width;
    f.text = [&text] { return std::string(text); };
    f.setText = [&text, width](const std::string& typed) {
      std::memset(text, 0, N);
      std::strncpy(text, typed.c_str(), static_cast<size_t>(width));
    };
    return {name, f};
  }
};

// Screen 1, in cursor order.
std::vector<LabelField> GeneralFields(LabelSettings& s) {
  const FieldMaker at{kScreens[GENERAL_SCREEN].labelWidth};
  return {
      at.Choice("機種"_sj, 4, 6, 23, 8, kModels, &s.model),
      at.Choice("印刷ｻｲｽﾞ"_sj, 4, 7, 23, 4, kSizes, &s.printSize),
      at.Number("横幅文字数"_sj, 4, 8, 23, 3, &s.lineWidth),
      at.Number("縦ﾀｲﾄﾙ迄の改行"_sj, 4, 9, 23, 3, &s.verticalTitleFeeds),
      at.Number("横ﾀｲﾄﾙ迄の改行"_sj, 4, 10, 23, 3, &s.horizontalTitleFeeds),
      at.Choice("ｻﾌﾞﾀｲﾄﾙ種類"_sj, 4, 11, 23, 6, kSubTitles, &s.subTitleKind),
      at.Text("ﾗﾍﾞﾙﾀｲﾄﾙ"_sj, 4, 12, 10, 13, 60, s.labelTitle),
      at.Choice("ﾀｲﾄﾙ印刷"_sj, 47, 6, 66, 4, kNoYes, &s.printTitle),
      at.Number("ﾀｲﾄﾙ左側ｽﾍﾟｰｽ"_sj, 47, 7, 66, 3, &s.titleLeftSpace),
      at.Number("ﾀｲﾄﾙ文字数"_sj, 47, 8, 66, 3, &s.titleChars),
      at.Choice("日付印刷"_sj, 47, 9, 66, 4, kNoYes, &s.printDate),
      at.Choice("日付入力"_sj, 47, 10, 66, 4, kNoYes, &s.askDate),
      at.Choice("ﾀｲﾄﾙ入力"_sj, 47, 11, 66, 4, kNoYes, &s.askTitle),
  };
}

// Screens 2 and 3 (a form's layout), in cursor order: side A and side B of each setting.
std::vector<LabelField> LayoutFields(LabelFormLayout& l) {
  const FieldMaker at{kScreens[VERTICAL_SCREEN].labelWidth};
  return {
      at.Number("A面ｻﾌﾞﾀｲﾄﾙ迄の改行"_sj, 4, 6, 27, 3, &l.a.subTitleFeeds),
      at.Number("B面ｻﾌﾞﾀｲﾄﾙ迄の改行"_sj, 4, 7, 27, 3, &l.b.subTitleFeeds),
      at.Choice("A面ｻﾌﾞﾀｲﾄﾙ印刷"_sj, 4, 8, 27, 4, kNoYes, &l.a.printSubTitle),
      at.Choice("B面ｻﾌﾞﾀｲﾄﾙ印刷"_sj, 4, 9, 27, 4, kNoYes, &l.b.printSubTitle),
      at.Number("A面ｻﾌﾞﾀｲﾄﾙ左側ｽﾍﾟｰｽ"_sj, 4, 10, 27, 3, &l.a.subTitleLeftSpace),
      at.Number("B面ｻﾌﾞﾀｲﾄﾙ左側ｽﾍﾟｰｽ"_sj, 4, 11, 27, 3, &l.b.subTitleLeftSpace),
      at.Number("A面ﾃﾞｰﾀ迄の改行"_sj, 4, 12, 27, 3, &l.a.dataFeeds),
      at.Number("B面ﾃﾞｰﾀ迄の改行"_sj, 4, 13, 27, 3, &l.b.dataFeeds),
      at.Number("A面ﾃﾞｰﾀ左側ｽﾍﾟｰｽ"_sj, 4, 14, 27, 3, &l.a.dataLeftSpace),
      at.Number("B面ﾃﾞｰﾀ左側ｽﾍﾟｰｽ"_sj, 4, 15, 27, 3, &l.b.dataLeftSpace),
      at.Choice("A面番号印刷"_sj, 44, 6, 67, 4, kNoYes, &l.a.printNumber),
      at.Choice("B面番号印刷"_sj, 44, 7, 67, 4, kNoYes, &l.b.printNumber),
      at.Number("A面ﾀｲﾄﾙ 印刷文字"_sj, 44, 8, 67, 2, &l.a.trackTitleChars),
      at.Number("B面ﾀｲﾄﾙ 印刷文字"_sj, 44, 9, 67, 2, &l.b.trackTitleChars),
      at.Number("A面ｱｰﾁｽﾄ印刷文字"_sj, 44, 10, 67, 2, &l.a.artistChars),
      at.Number("B面ｱｰﾁｽﾄ印刷文字"_sj, 44, 11, 67, 2, &l.b.artistChars),
      at.Choice("A面ｱｰﾁｽﾄ印刷"_sj, 44, 12, 67, 4, kNoYes, &l.a.printArtist),
      at.Choice("B面ｱｰﾁｽﾄ印刷"_sj, 44, 13, 67, 4, kNoYes, &l.b.printArtist),
      at.Choice("A面演奏時間印刷"_sj, 44, 14, 67, 4, kNoYes, &l.a.printTime),
      at.Choice("B面演奏時間印刷"_sj, 44, 15, 67, 4, kNoYes, &l.b.printTime),
  };
}

// The screens' working state for one EditLabelSettings call.
struct Editor {
  LabelSettings work;
  LabelScreen screen = GENERAL_SCREEN;
  bool drawNext = true;  // the next screen is drawn in full (else its form simply goes on)
  bool fromPrintQuestion = false;
  const DistributionResult* result = nullptr;
  std::vector<LabelField> fields;  // the current screen's

  const ScreenLook& Look() const { return kScreens[screen]; }
  LabelFormLayout& Layout() { return screen == VERTICAL_SCREEN ? work.verticalLayout : work.horizontalLayout; }

  void Draw() {
    clear_from_row(1);
    blank_rect(0, 1, SCREEN_COLUMNS, 22);
    DrawSettingsTitle(Look().title);
    char preset[32];
    int number = system_control().Word(sysoff::LABEL_PRESET_NUMBER);
    std::snprintf(preset, sizeof preset, "[ %s ]",
                  LABEL_PRESET_NAMES[number >= 0 && number < LABEL_PRESET_COUNT ? number : 0]);
    put_text_at(40, 2, preset);
    frame_draw(0, 4, 80, Look().frameHeight, "", attr::PANEL);
    for (const LabelField& f : fields) put_text_at(f.field.label.column + 1, f.field.label.row, f.name);
    key_table_bars(Keys(nullptr), attr::COMMAND_BAR, attr::COMMAND_BAR2);
  }

  // Ends the form for screen `next`, drawn in full when it is another one (or `redraw`).
  KeyStep Follow(LabelScreen next, bool redraw = false) {
    drawNext = redraw || next != screen;
    screen = next;
    return Leave(SCREEN_FOLLOWS);
  }

  // The screen's keys. F6 to F8 go to their screen, a chosen preset (F9) to screen 1;
  // `leave` (when given) asks the leave question.
  KeyTable Keys(std::function<KeyStep()> leave) {
    std::vector<KeyEntry> extra = {
        {{FKey(6)}, "設定１"_sj, "基本の設定画面へ移ります。"_sj, [this] { return Follow(GENERAL_SCREEN); }},
        {{FKey(7)}, "設定２"_sj, "縦型ﾗﾍﾞﾙの設定画面へ移ります。"_sj, [this] { return Follow(VERTICAL_SCREEN); }},
        {{FKey(8)}, "設定３"_sj, "横型ﾗﾍﾞﾙの設定画面へ移ります。"_sj, [this] { return Follow(HORIZONTAL_SCREEN); }},
        {{FKey(9)}, "ﾃﾞｰﾀ"_sj, "登録した設定を読み込み、または登録します。"_sj,
         [this] { return Presets() ? Follow(GENERAL_SCREEN, true) : Stay(); }},
        {{FKey(10)}, "初期値"_sj, "この画面の設定を初期値に戻します。"_sj,
         [this] { return Defaults() ? RedrawAll() : Stay(); }},
    };
    if (fromPrintQuestion) {
      auto withResult = [this] { return result != nullptr; };
      extra.push_back({{FKey(3)}, " ﾗﾍﾞﾙ"_sj, "この設定でﾗﾍﾞﾙを印刷します。"_sj,
                       [this] {
                         AroundCurrent([&](LabelSettings* s) { StartLabelPrint(s, *result); });
                         return Stay();
                       },
                       withResult});
      for (LabelForm form : {VERTICAL_FORM, HORIZONTAL_FORM}) {
        const bool vertical = form == VERTICAL_FORM;
        extra.push_back({{vertical ? ShiftFKey(3) : CtrlFKey(3)}, nullptr,
                         vertical ? "縦型ﾗﾍﾞﾙの印刷ｲﾒｰｼﾞを表示します。"_sj : "横型ﾗﾍﾞﾙの印刷ｲﾒｰｼﾞを表示します。"_sj,
                         [this, form] {
                           AroundCurrent([&](LabelSettings* s) { ShowLabelImage(*s, *result, label_date(), form); });
                           return Stay();
                         },
                         withResult});
      }
    }
    return form_keys("ﾗﾍﾞﾙ印刷設定"_sj, true, true, std::move(leave), extra);
  }

  // True when the screen's settings went back to their defaults.
  bool Defaults() {
    if (ask_confirm_at_row(12, "初期化します。"_sj) != 1) return false;
    if (screen == GENERAL_SCREEN) {
      SetLabelGeneralDefaults(&work);
    } else {
      SetLabelFormDefaults(&Layout(), screen == HORIZONTAL_SCREEN);
    }
    return true;
  }

  // The preset menu; true when it ended with a preset chosen.
  bool Presets() {
    int direction = READ_PRESET;
    if (read_write_menu(62, 19, &direction) != key::RETURN) return false;
    static const char* const kEntries[LABEL_PRESET_COUNT] = {"1:ｼﾝｸﾞﾙﾃﾞｰﾀ1"_sj, "2:ｼﾝｸﾞﾙﾃﾞｰﾀ2"_sj, "3:ｱﾙﾊﾞﾑﾃﾞｰﾀ1"_sj,
                                                             "4:ｱﾙﾊﾞﾑﾃﾞｰﾀ2"_sj};
    Window w = menu_window(62, 17, 16, 6);
    int current = system_control().Word(sysoff::LABEL_PRESET_NUMBER);
    w.cursorRow = static_cast<int16_t>(current < 0 || current >= LABEL_PRESET_COUNT ? 0 : current);
    MenuList l = menu_list(12, LABEL_PRESET_COUNT, kEntries);
    std::unique_ptr<SavedArea> save;
    if (text_wind_open_saved(w, save) != 0) return false;
    text_wind_data_print(w, l);
    text_wind_hot_keys(0xF);
    bool chosen = text_wind_select(w, l) == key::RETURN;
    if (chosen) {
      SystemControl& sc = system_control();
      sc.SetWord(sysoff::LABEL_PRESET_NUMBER, l.current);
      uint8_t* preset = sc.bytes + sysoff::LABEL_PRESETS + l.current * sysoff::LABEL_SETTINGS_BYTES;
      if (direction == READ_PRESET) {
        DecodeLabelSettings(preset, &work);
      } else {
        EncodeLabelSettings(work, preset);
      }
    }
    text_wind_close_saved(w, save);
    return chosen;
  }

  // Copies the working copy into the current settings around a print or an image.
  void AroundCurrent(const std::function<void(LabelSettings*)>& action) {
    EncodeLabelSettings(work, system_control().LabelSettings());
    LabelSettings current = work;
    action(&current);
    EncodeLabelSettings(current, system_control().LabelSettings());
    work = current;
  }

  // One screen's form, drawn first when drawNext says so: SCREEN_FOLLOWS, or EDITING_DONE
  // when the leave question ends the editing.
  int Run(const std::function<int()>& askLeave) {
    fields = screen == GENERAL_SCREEN ? GeneralFields(work) : LayoutFields(Layout());
    if (drawNext) Draw();
    Form form;
    for (const LabelField& f : fields) form.fields.push_back(f.field);
    form.keys = Keys([&askLeave] { return askLeave() < 0 ? Stay() : Leave(EDITING_DONE); });
    form.current = &g_currentField[screen];
    form.drawScreen = [this] { Draw(); };
    return run_form(form);
  }
};

}  // namespace

int EditLabelSettings(LabelSettingsOpener opener, const DistributionResult* result) {
  int loaded = LoadSystemControl(0);
  if (loaded != 0) return loaded;
  PushScreen();
  Editor e;
  e.work = CurrentLabelSettings();
  e.fromPrintQuestion = opener == FROM_PRINT_QUESTION;
  e.result = result;
  int outcome = 0;
  bool saveFailed = false;
  auto askLeave = [&] {
    return form_ask_leave(
        e.Look().leaveRow, &saveFailed,
        [&] {
          EncodeLabelSettings(e.work, system_control().LabelSettings());
          return outcome = SaveSystemControlSafely(system_control().backupFiles());
        },
        [&] {
          outcome = LoadSystemControl(0);
          return 0;  // leaves, whatever the reload gave
        },
        true);
  };
  // Edits not yet saved are kept if the program must end now.
  PendingSettingsEdits pending([&e] { EncodeLabelSettings(e.work, system_control().LabelSettings()); });
  while (e.Run(askLeave) == SCREEN_FOLLOWS) {
  }
  PopScreen();
  return outcome;
}

}  // namespace velm
