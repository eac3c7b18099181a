/*
 * Keeps the outcome of the last file operation in one shared state, g_files: a number, a name and
 * the system's reason. Fail and Succeed record an outcome there, and Warn queues the lesser
 * problems of a save that still went through. The Show functions turn that state into error boxes,
 * and ShowSaveWarnings also empties the queue.
 */
#include "storage/file_errors.h"

#include <locale.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/text_util.h"
#include "core/user_port.h"
#include "storage/file_layer.h"
#include "storage/record_store.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

// Indexed by error number, so position is meaning: entry 31 is the disk-full text for DISK_FULL.
// An entry inserted in the middle would shift every later message.
const char* const FILE_ERROR_MESSAGES[file_error::COUNT] = {
    "正常"_sj, "書き込み禁止です！"_sj, "ドライブ指定が違います！"_sj, "ドライブの準備ができていません！"_sj,
    "無効なコマンドです！"_sj, "データエラーです！"_sj, "要求形式が違います！"_sj, "シークエラーです！"_sj,
    "このディスクは扱えません！"_sj, "セクタが見つかりません！"_sj, "用紙がありません！"_sj,
    "書込みができません！"_sj, "読取りができません！"_sj, "エラーです。(0x0C)"_sj, "エラーです。(0x0D)"_sj,
    "エラーです。(0x0E)"_sj, "不正なデイスクの交換です！"_sj, "その他デイスクのエラーです！"_sj,
    "ファイル追加オープンできません！"_sj, "ファイル読込オープンできません！"_sj,
    "ファイル書込オープンできません！"_sj, "ファイル読書オープンできません！"_sj,
    "ファイル書込オープンできません！(ﾃｷｽﾄ)"_sj, "ファイル追加オープンできません！(ﾃｷｽﾄ)"_sj,
    "ファイル読込オープンできません！(ﾃｷｽﾄ)"_sj, "ファイルクローズエラーです！"_sj,
    "ファイル読み込エラーです！"_sj, "ファイル書込みエラーです！"_sj, "ファイルシークエラーです！"_sj,
    "ファイルが見つかりません！"_sj, "ディレクトリが見つかりません！"_sj, "ディスクがいっぱいです！"_sj,
    "ディレクトリ作成エラーです！"_sj, "ディレクトリ削除エラーです！"_sj, "ファイル削除エラーです！"_sj,
    "ファイル日時取得エラーです！"_sj, "ファイル日時設定エラーです！"_sj, "ファイル属性取得エラーです！"_sj,
    "ファイル属性設定エラーです！"_sj, "ディスク空きエリア取得エラーです！"_sj,
    "ファイル初期化サイズ０エラーです！"_sj, "ファイル名変更エラーです！"_sj,
    "バックアップファイル作成エラーです！"_sj, "バックアップファイルの復活エラーです！"_sj,
    "オリジナルファイル作成エラーです！"_sj, "オリジナルファイルの復活エラーです！"_sj,
    "文字列など作成ワークをオーバしました！"_sj, "ファイルヘッダーが不正です！"_sj,
    "コピー元とコピー先のファイル名が同じです！"_sj, "コピー先ファイルサイズエラーです！"_sj,
};

namespace file_layer {

FileLayerState g_files;

// kNotRegular is the layer's own code, so it is caught before the errno lookup.
std::string ReasonText(int reason) {
  if (reason == 0) return "";
  if (reason == kNotRegular) return "Not a regular file";
  return SystemErrorText(reason);
}

// Returns n so that a caller can record and return in one statement. A null name keeps the earlier
// one, while a reason of 0 clears the old reason text.
int Fail(int n, const char* name, int reason) {
  g_files.error = n;
  g_files.reason = ReasonText(reason);
  if (name) g_files.errorName = name;
  return n;
}

int Succeed() {
  g_files.error = 0;
  return 0;
}

// Something a save that was done could not do, for the box after it (once per file and text).
void Warn(const char* path, const char* message, const std::string& reason) {
  SaveWarning w{path ? path : "", message};
  // Added before the comparison below, so one message with two different reasons counts as two
  // warnings.
  if (!reason.empty()) w.text += " (" + reason + ")";
  for (const SaveWarning& seen : g_files.warnings)
    if (seen.name == w.name && seen.text == w.text) return;
  g_files.warnings.push_back(w);
}

// Reads errno as it stands, so call it before anything else can change it.
bool DiskFullErrno() { return errno == ENOSPC || errno == EDQUOT; }

}  // namespace file_layer

using namespace file_layer;

int LastFileError() { return g_files.error; }

// Swaps only the number; name and reason stay, so a caller can put the previous number back.
int SetFileError(int n) {
  int previous = g_files.error;
  g_files.error = n;
  return previous;
}

void NoteFileName(const char* text) { g_files.errorName = text ? text : ""; }
// The pointer holds only until the name next changes.
const char* FileErrorName() { return g_files.errorName.c_str(); }

const char* FileErrorText(int n) {
  if (n < 0 || n >= file_error::COUNT) return "ファイルエラー番号エラー！"_sj;
  return FILE_ERROR_MESSAGES[n];
}

const char* FileErrorReason() { return g_files.reason.c_str(); }

std::string SystemErrorText(int error) {
  // Created once and kept for the life of the process; if that fails, strerror answers in the
  // current locale.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c ? strerror_l(error, c) : std::strerror(error);
}

void ShowFileError() {
  // The message, and after it the system's reason where there is one, so that a refused
  // permission reads differently from a full disk.
  std::string second = FileErrorText(g_files.error);
  // Succeed leaves the old reason in place, so the number is tested too.
  if (g_files.error != 0 && !g_files.reason.empty()) second += " (" + g_files.reason + ")";
  char cut[2 * ERROR_BOX_COLUMNS + 2];
  copy_columns(cut, second.c_str(), ERROR_BOX_COLUMNS);
  ReportError(g_files.errorName.c_str(), cut);
}

void ShowStoreError(int list) {
  char text[128];
  // List 3 shows as "( 3)"; longer text is cut to 127 bytes.
  std::snprintf(text, sizeof text, "%s (%2d)", StoreErrorText().c_str(), list);
  ReportError(text, nullptr);
}

void ShowSaveWarnings() {
  std::vector<SaveWarning> warnings;
  // Emptied before the first box opens, so a warning added meanwhile waits for the next call and
  // cannot disturb this loop.
  warnings.swap(g_files.warnings);
  for (const SaveWarning& w : warnings) {
    char cut[2 * ERROR_BOX_COLUMNS + 2];
    copy_columns(cut, w.text.c_str(), ERROR_BOX_COLUMNS);
    ReportError(w.name.c_str(), cut);
  }
}

}  // namespace velm
