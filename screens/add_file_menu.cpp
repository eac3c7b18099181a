#include "screens/add_file_menu.h"

#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <new>
#include <cstdlib>

#include "screens/bulk_register.h"
#include "screens/file_names.h"
#include "screens/addition_list.h"
#include "database/music_import.h"
#include "database/record_lists.h"
#include "database/text_io.h"
#include "storage/file_access.h"
#include "core/sjis/sjis_convert.h"
#include "ui/path_field.h"
#include "core/text_util.h"
#include "storage/data_file.h"
#include "storage/system_control.h"
#include "ui/dialog.h"
#include "ui/key_table.h"
#include "ui/screen_lines.h"
#include "ui/window.h"
#include "core/sjis/sjis_literal.h"
#include "core/user_port.h"
using velm::operator""_sj;

namespace velm {
namespace {

const char* const kEntries[5] = {"ｼｽﾃﾑﾃﾞｰﾀ作成"_sj, "ﾃｷｽﾄ読み込み"_sj, "音楽ﾌｧｲﾙ読込"_sj, "CD 読み込み"_sj, "終        了"_sj};
// The menu's entries in their order.
enum AddFileEntry { ADDITION_LIST_ENTRY, TEXT_ENTRY, MUSIC_FILES_ENTRY, DISC_ENTRY, END_ENTRY };
const char* const kBar[10] = {" 終了"_sj, "", "", "", "", "", "", "", "", ""};

// The paths last used by the two music entries, for the whole run: host paths in UTF-8, as
// typed (a name may hold characters Shift-JIS lacks); never stored in a file.
struct MusicPaths {
  std::string files, disc;
};
MusicPaths g_musicPaths;

// A typed path (UTF-8) for the file system: "~" as the home folder; relative paths stay
// relative to the data folder, where velm works.
std::string HostPathOf(const std::string& typed) {
  std::string path = typed;
  const size_t first = path.find_first_not_of(' ');
  path = first == std::string::npos ? "" : path.substr(first);
  while (!path.empty() && path.back() == ' ') path.pop_back();
  if (path == "~" || path.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    if (home && *home) path = std::string(home) + path.substr(1);
  }
  return path;
}

// The path window of a music entry: the full width of the screen, scrolling; false on ESC
// or an empty path.
bool AskPath(const char* title, std::string* utf8) {
  Window w = box_window(0, 2, SCREEN_COLUMNS, 3, attr::PANEL);
  w.title = title;
  std::unique_ptr<SavedArea> save;
  if (text_wind_open_saved(w, save) != 0) return false;
  std::string text = *utf8;
  const int ended = path_field_utf8(2, 3, SCREEN_COLUMNS - 4, PATH_MAX - 1, text);
  text_wind_close_saved(w, save);
  if (ended != key::RETURN || HostPathOf(text).empty()) return false;
  *utf8 = text;
  return true;
}

// The keyboard during an import: ESC, heard while a reader works, ends that reader at
// once; the question whether to stop follows with the counts.
struct ImportKeys {
  bool escape = false;

  // Reads the keys typed; true when one of them is ESC.
  bool StopKey() {
    while (!escape && User().KeyWaiting()) escape = User().ReadWaitingKey() == ABORT_KEY;
    return escape;
  }

  // The counts on row 22 (folders and files found during the folder walk, then files seen
  // and tracks read); after ESC, "処理を中止します。": false when the user says yes.
  bool ShowProgress(const MusicImport& m) {
    char line[80];
    // Both lines as wide, so that the second covers the first.
    if (m.walking) {
      std::snprintf(line, sizeof line, "ﾌｫﾙﾀﾞ=[%5d]  ﾌｧｲﾙ=[%5d]"_sj, m.foldersWalked, m.filesFound);
    } else {
      std::snprintf(line, sizeof line, "ﾌｧｲﾙ=[%5d]  曲=[%5d]   "_sj, m.filesSeen, m.filesSeen - m.unreadable);
    }
    put_text_at(2, 22, line);
    console_flush();
    if (!StopKey()) return true;
    escape = false;
    return ask_yes_no_at(20, 12, "処理を中止します。"_sj) != 1;
  }
};

// The records read go to the top of the addition list in their order, as many as it
// takes; the list is saved as the text import saves it. The counts are shown at the end.
int TakeMusic(MusicImport& m) {
  const int room = ListCapacity(ADD_) - 1 - last_used_slot(ADD_);
  bool full = false;
  if (static_cast<int>(m.records.size()) > room) {
    m.records.resize(static_cast<size_t>(std::max(room, 0)));
    full = true;
  }
  insert_at_top(ADD_, m.records);
  int tracks = 0;
  for (const CdRecord& r : m.records) tracks += r.infoAttribute == 0 ? 1 : 0;
  if (full) error_box("すべてのﾃﾞｰﾀを登録出来ませんでした！"_sj);
  char counts[80];
  std::snprintf(counts, sizeof counts, "曲=[%4d]  読めないﾌｧｲﾙ=[%4d]  置き換えた文字=[%4d]"_sj, tracks, m.unreadable,
                m.replaced);
  // With unreadable files, the first one's reason and how many more follow the heading.
  char heading[100];
  if (m.unreadable > 1) {
    std::snprintf(heading, sizeof heading, "追加ﾃﾞｰﾀに読み込みました。 (%s 他%d)"_sj, m.firstReason.c_str(), m.unreadable - 1);
  } else if (m.unreadable == 1) {
    std::snprintf(heading, sizeof heading, "追加ﾃﾞｰﾀに読み込みました。 (%s)"_sj, m.firstReason.c_str());
  } else {
    std::snprintf(heading, sizeof heading, "%s", "追加ﾃﾞｰﾀに読み込みました。"_sj);
  }
  message_box(20, 10, attr::NOTICE_BOX, 4, heading, counts);
  return SaveListWithBackup(ADD_, system_control().backupFiles());
}

// The records taken into the addition list, then the question whether they go on into
// the database; the addition list's save status.
int TakeMusicAndOfferRegistration(MusicImport& m) {
  const int saved = TakeMusic(m);
  if (saved == 0) offer_import_registration(static_cast<int>(m.records.size()));
  return saved;
}

// The lists an import works on: the database (for the record checks; its failure does not
// stop the import) and the addition list, created when it has no file. 0 or its status.
int LoadImportLists() {
  int loaded = 0;
  if (!data_file_state().loaded[DATA]) LoadDefaultList(DATA, &loaded);
  return LoadDefaultList(ADD_, &loaded);
}

// An import's message: its reason on the second line where it gives one (a device, why an
// image does not read), else the path typed.
void ShowImportFailure(const std::string& failure, const std::string& detail, const std::string& typed) {
  char shown[2 * SCREEN_COLUMNS];
  copy_columns(shown, terminal::SjisFromUtf8(detail.empty() ? typed : detail, nullptr).c_str(), SCREEN_COLUMNS - 4);
  error_box(failure.c_str(), shown);
}

// The audio-file and disc entries share this: the path, the lists, the reading, the list.
int MusicImportEntry(bool disc) {
  std::string& remembered = disc ? g_musicPaths.disc : g_musicPaths.files;
  if (disc && remembered.empty()) remembered = DefaultCdDevice();
  std::string typed = remembered;
  if (!AskPath(disc ? "CDﾄﾞﾗｲﾌﾞ / CDｲﾒｰｼﾞ(.cue .toc .nrg)"_sj : "ﾌｫﾙﾀﾞ / 音楽ﾌｧｲﾙ / ﾌﾟﾚｲﾘｽﾄ(.m3u)"_sj, &typed)) return 0;
  remembered = typed;
  const std::string path = HostPathOf(typed);
  if (int r = LoadImportLists(); r != 0) return r;
  wait_box(0, 0, 1, attr::NOTICE_BOX, 4);
  std::unique_ptr<SavedArea> row22 = save_area(0, 22, SCREEN_COLUMNS, 1);
  MusicImport m;
  ImportKeys keys;
  MusicPort port;
  port.progress = [&keys](const MusicImport& now) { return keys.ShowProgress(now); };
  port.stopKey = [&keys] { return keys.StopKey(); };
  std::string failure;
  try {
    failure = disc ? ReadDisc(path, &m, port) : ReadAudioFiles(path, &m, port);
  } catch (const std::bad_alloc&) {
    // A playlist or folder too large for memory: what was read is dropped, velm goes on.
    if (row22) restore_area(*row22);
    wait_box(0, 0, 0, 0, 0);
    memory_notice();
    return 0;
  }
  if (row22) restore_area(*row22);
  wait_box(0, 0, 0, 0, 0);
  if (!failure.empty()) {
    ShowImportFailure(failure, m.messageDetail, typed);
    return 0;
  }
  return TakeMusicAndOfferRegistration(m);
}

// The end of a CSV import, as a music import ends: the records read, the lines refused
// and the characters replaced. Not after a file that could not be opened at all.
void ShowCsvCounts(int read) {
  const CsvImportState& c = csv_import_state();
  if (read != 0 && c.validLines == 0 && c.refused == 0) return;
  char counts[80];
  std::snprintf(counts, sizeof counts, "ﾃﾞｰﾀ=[%4d]  読めない行=[%4d]  置き換えた文字=[%4d]"_sj, c.imported, c.refused,
                c.replaced);
  message_box(20, 10, attr::NOTICE_BOX, 4, "追加ﾃﾞｰﾀに読み込みました。"_sj, counts);
}

}  // namespace

int text_import() {
  std::string& remembered = remembered_file_name(text_file_names().import, "CD_00001.TXT");
  std::string name = remembered;
  if (file_name_window(2, 2, FILE_READ, 64, name) != key::RETURN || name.empty()) return 0;
  remembered = name;
  int r = LoadImportLists();
  if (r != 0) return r;
  wait_box(0, 0, 1, attr::NOTICE_BOX, 4);
  std::unique_ptr<SavedArea> row22 = save_area(0, 22, SCREEN_COLUMNS, 1);
  const int read = read_csv(name.c_str());
  if (row22) restore_area(*row22);
  r = SaveListWithBackup(ADD_, system_control().backupFiles());
  wait_box(0, 0, 0, 0, 0);
  ShowCsvCounts(read);
  return r;
}

int add_file_menu() {
  Window w = menu_window(2, 2, 16, 7);
  MenuList l = menu_list(12, 5, kEntries);
  static const char* const kHelp[5] = {"追加ﾃﾞｰﾀの一覧を開きます。"_sj, "ﾃｷｽﾄ(CSV)ﾌｧｲﾙを追加ﾃﾞｰﾀに読み込みます。"_sj,
                                       "音楽ﾌｧｲﾙ、ﾌｫﾙﾀﾞ、M3U を追加ﾃﾞｰﾀに読み込みます。"_sj,
                                       "CD ﾄﾞﾗｲﾌﾞかｲﾒｰｼﾞを追加ﾃﾞｰﾀに読み込みます。"_sj, "ﾒｲﾝﾒﾆｭｰに戻ります。"_sj};
  const KeyTable keys = menu_keys("追加ﾌｧｲﾙ"_sj, kEntries, 5, "ﾒｲﾝﾒﾆｭｰに戻ります。"_sj, kHelp);
  w.help = &keys;
  int status = 0;
  for (;;) {
    text_wind_open(w);
    text_wind_data_print(w, l);
    command_bar_draw(kBar, attr::COMMAND_BAR);
    text_wind_hot_keys(0x1F);
    text_wind_exit_keys(0x1);
    KeyCode k = text_wind_select(w, l);
    w.markedEntry = -1;
    if (k != key::RETURN || l.current == END_ENTRY) break;
    text_wind_close(w);
    if (l.current == ADDITION_LIST_ENTRY) {
      clear_from_row(1);
      int entry = 0;
      ListResult result = ListResult::CLOSED;
      status = addition_list(0, 3, LIST_EDIT, &entry, &result);
      clear_from_row(1);
    } else if (l.current == TEXT_ENTRY) {
      status = text_import();
    } else {
      status = MusicImportEntry(l.current == DISC_ENTRY);
    }
  }
  text_wind_close(w);
  row23_clear();
  return status;
}

}  // namespace velm
