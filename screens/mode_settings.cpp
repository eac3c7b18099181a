/*
 * Edits five on/off style words of the settings record through a form. The block holding them is
 * copied to a local buffer, and the form's fields read and write that buffer. The settings record
 * changes only when the buffer is copied back, either by the save on leaving or by the
 * pending-edit hook.
 */
#include "screens/mode_settings.h"

#include <cstring>

#include "core/cd_record.h"
#include "screens/settings_screen_parts.h"
#include "storage/system_control.h"
#include "storage/unsaved_work.h"
#include "ui/screen_lines.h"
#include "ui/settings_form.h"
#include "ui/window.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

// The label carries both the caption and the two choice words. The offset counts from the start of
// the settings record, not of the block, and its two-byte word must lie wholly inside the block.
struct ModeRow {
  const char* label;
  int offset;
};
constexpr int kModeCount = 5;
const ModeRow kModeRows[kModeCount] = {
    {"ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ   :   作成   非作成"_sj, sysoff::BACKUP_FILES},
    {"ＣＲＴモード   :   白黒   カラー"_sj, sysoff::CRT_MODE},
    {"検索ｺｰﾄﾞﾓｰﾄﾞ   :   ﾊﾞｰ    ｱｰﾁｽﾄ"_sj, sysoff::SEARCH_CODE_MODE},
    {"CDﾃﾞｰﾀﾍﾞｰｽ並換 :   する   しない"_sj, sysoff::DATABASE_SORT},
    {"かな漢字制御   :   する   しない"_sj, sysoff::KANA_KANJI_CONTROL},
};

// The block of the settings record that holds the modes, edited as one working copy.
constexpr int kModeBlock = sysoff::BACKUP_FILES, kModeBlockBytes = 128;

}  // namespace

int EditModeSettings() {
  SystemControl& sc = system_control();
  uint8_t work[kModeBlockBytes];
  std::memcpy(work, sc.bytes + kModeBlock, sizeof work);
  DrawSettingsTitle("[ システムコントロールモードの設定 ]"_sj);
  frame_draw(0, 4, 80, 9, "", attr::PANEL);
  for (int row = 0; row < kModeCount; ++row) put_text_at(4, 6 + row, kModeRows[row].label);
  Form form;
  for (int row = 0; row < kModeCount; ++row) {
    // Moves the record offset into the working copy: BACKUP_FILES, where the block starts, becomes
    // byte 0 of work.
    uint8_t* word = work + kModeRows[row].offset - kModeBlock;
    FormField f;
    f.kind = FieldKind::CHOICE;
    f.label = {3, 6 + row, 16};
    f.column = 21;
    f.row = 6 + row;
    f.count = 2;
    f.cellWidth = 8;
    // Any value but 0 counts as the second choice, whose cell starts at column 29 (21 + 8); value
    // 0 has the cell at 21.
    f.get = [word] { return GetLe16(word) != 0 ? 1 : 0; };
    f.set = [word](int32_t v) { PutLe16(word, static_cast<int16_t>(v)); };
    form.fields.push_back(f);
  }
  bool saveFailed = false;
  auto apply = [&] { std::memcpy(sc.bytes + kModeBlock, work, sizeof work); };
  form.keys = form_keys("ｼｽﾃﾑｺﾝﾄﾛｰﾙﾓｰﾄﾞの設定"_sj, true, false, [&] {
    return LeaveStepOf(AskSettingsLeave(13, &saveFailed, [&] {
      // Must run before the save, which writes the record and not the working copy.
      apply();
      return SaveSystemControlSafely(sc.backupFiles());
    }));
  });
  form.wrap = false;
  key_table_bars(form.keys, attr::COMMAND_BAR, attr::COMMAND_BAR2);
  // Declared after work and apply, so it is destroyed before the data it uses.
  PendingSettingsEdits pending(apply);
  const int result = run_form(form);
  clear_from_row(1);
  return result;
}

}  // namespace velm
