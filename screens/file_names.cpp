/*
 * Asks for file names and runs the loads, saves and exports that need one. For data files,
 * choose_file_name goes from a directory list to the name window and round again until a name or a
 * cancel results, and LoadOrSaveByName then reads or writes under that name. The text export skips
 * the list and edits a name remembered in g_names for the length of the run.
 */
#include "screens/file_names.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "screens/file_browser.h"
#include "database/text_io.h"
#include "storage/file_access.h"
#include "screens/screen_stack.h"
#include "storage/record_store.h"
#include "storage/data_file.h"
#include "ui/dialog.h"
#include "ui/line_editor.h"
#include "core/text_util.h"
#include "ui/window.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

TextFileNames g_names;

// Asks for a name on the remembered one; true with the name when it ended with Enter.
}  // namespace

// The edit is remembered before it is checked, so a refused name is offered again next time. An
// empty or cancelled entry leaves both strings as they were.
bool ask_export_name(std::string& remembered, std::string* name) {
  std::string edited = remembered;
  if (file_name_window(2, 20, FILE_WRITE, 64, edited) != key::RETURN || edited.empty()) return false;
  remembered = edited;
  if (CheckUserFileName(edited.c_str(), true, true) != 0) return false;
  *name = edited;
  return true;
}

TextFileNames& text_file_names() { return g_names; }

std::string& remembered_file_name(std::string& name, const char* file) {
  if (name.empty()) {
    std::string dir = DataDirectory(3);
    // Without a text directory the bare file name is used: "CD_00001.TXT" stays as it is, while
    // the directory "A:\TXT" makes it "A:\TXT\CD_00001.TXT".
    name = (dir.empty() ? "" : dir + "\\") + file;
  }
  return name;
}

int file_name_window(int column, int row, int direction, int width, std::string& name) {
  Window w;
  // An odd column is rounded down to an even one, so 5 becomes 4. The width has four columns more
  // than the field, which starts two columns in.
  w.column = static_cast<int16_t>(column & ~1);
  w.row = static_cast<int16_t>(row);
  w.width = static_cast<int16_t>(width + 4);
  w.height = 3;
  w.frameAttribute = w.titleAttribute = attr::NORMAL;
  w.title = direction == FILE_READ ? "ﾌｧｲﾙ名(READ)"_sj : "ﾌｧｲﾙ名(WRITE)"_sj;
  std::unique_ptr<SavedArea> save;
  if (text_wind_open_saved(w, save) != 0) return key::ESC;
  const FieldHelp help(w.title, {{{key::RETURN}, nullptr, "このﾌｧｲﾙ名で決めます。"_sj, nullptr}});
  int key = code_field(w.column + 2, w.row + 1, width, name,
                       charclass::DIGITS | charclass::UPPER | charclass::SYMBOLS, "", INSERT_MODE);
  // remove_all_blanks works in place on a C string, hence the copy. It runs whichever key ended
  // the field, so the caller's name loses its blanks after ESC too.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  remove_all_blanks(buffer.data());
  name = buffer.data();
  text_wind_close_saved(w, save);
  return key;
}

int read_write_menu(int column, int row, int* choice) {
  static const char* const kEntries[2] = {"1:読込み"_sj, "2:書込み"_sj};
  Window w = menu_window(column & ~1, row, 12, 4);
  w.cursorRow = static_cast<int16_t>(*choice <= 0 ? 0 : 1);
  MenuList l = menu_list(8, 2, kEntries);
  std::unique_ptr<SavedArea> save;
  if (text_wind_open_saved(w, save) != 0) return key::ESC;
  text_wind_data_print(w, l);
  text_wind_hot_keys(0x3);
  KeyCode k = text_wind_select(w, l);
  text_wind_close_saved(w, save);
  if (k != key::RETURN) return key::ESC;
  *choice = l.current;
  return key::RETURN;
}

int choose_file_name(std::string& path, int kind, int direction) {
  for (;;) {
    // The directory to list: the whole path, the path without its extension, or its
    // directory part, whichever names an existing directory first.
    std::string dir = path;
    size_t slash = path.find_last_of("\\/:");
    // The separator is dropped but a drive's colon is kept: "A:\CD\LIST.DAT" gives "A:\CD", and
    // "A:LIST.DAT" gives "A:".
    std::string dirPart = slash == std::string::npos ? "" : path.substr(0, slash + (path[slash] == ':' ? 1 : 0));
    size_t dot = path.rfind('.');
    // A dot counts as the start of an extension only after the last separator, so "A:\CD.1\LIST"
    // is not cut.
    std::string withoutExt = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
    if (!IsDirectory(dir.c_str())) dir = IsDirectory(withoutExt.c_str()) && !withoutExt.empty() ? withoutExt : dirPart;
    int count = 0;
    if (BuildFileList(dir, kind, &count) != 0) return key::ESC;
    PushScreen();
    int index = 0;
    FileChoice answer = FileChoice::CANCELLED;
    ChooseDataFile(kind, dir, 0, 3, &index, &answer);
    PopScreen();
    if (answer == FileChoice::CANCELLED) return key::ESC;
    // When the user asked to type a name, the old path is what the name window starts from.
    std::string offered = path;
    if (answer == FileChoice::CHOSEN) {
      FileListEntry e;
      if (GetFileListEntry(index, &e) != 0) continue;
      std::string name = e.displayName;
      name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
      bool ends = !dir.empty() && (dir.back() == '\\' || dir.back() == '/' || dir.back() == ':');
      offered = dir.empty() ? name : dir + (ends ? "" : "\\") + name;
    }
    std::string edited = offered;
    int k = file_name_window(2, 20, direction, 64, edited);
    // After ESC the path still takes the chosen entry, so callers must go by the returned key and
    // not by the path.
    path = k == key::RETURN ? edited : offered;
    // A directory typed as the name is listed in the next round.
    if (k == key::RETURN && !path.empty() && IsDirectory(path.c_str())) continue;
    return k;
  }
}

// *key tells the two kinds of -1 apart: it stays ESC until a name is settled, so a failure with
// RETURN comes from the name check, the load or the save.
int LoadOrSaveByName(int kind, bool ask, int mode, int* key) {
  int direction = mode;
  *key = key::ESC;
  if (ask && read_write_menu(16, 19, &direction) != key::RETURN) return -1;
  std::string& path = NamedFilePath(kind);
  // A copy is edited so that a cancel leaves the remembered path alone.
  std::string chosen = path;
  if (choose_file_name(chosen, kind, direction) != key::RETURN) return -1;
  std::vector<char> buffer(chosen.begin(), chosen.end());
  buffer.push_back('\0');
  remove_all_blanks(buffer.data());
  chosen = buffer.data();
  if (chosen.empty()) return -1;
  path = chosen.substr(0, 64);
  *key = key::RETURN;
  if (direction == FILE_READ) {
    int loaded = 0;
    wait_box(0, 0, 1, attr::NOTICE_BOX, 4);
    int result = LoadList(kind, path.c_str(), &loaded);
    wait_box(0, 0, 0, 0, 0);
    return result;
  }
  if (CheckUserFileName(path.c_str(), true, true) != 0) return -1;
  // The flag holds for this one SaveList call and is cleared before the warnings are shown.
  data_file_state().commentFlag = true;
  int result = SaveList(kind, path.c_str());
  data_file_state().commentFlag = false;
  ShowSaveWarnings();
  return result;
}

// A cancelled or refused name also gives 0, so the result alone does not show that a file was
// written.
int text_export(int kind, int count) {
  if (data_file_state().scramble) return 0;
  std::string name;
  if (!ask_export_name(remembered_file_name(g_names.exportName, "CD_00001.TXT"), &name)) return 0;
  return write_csv(name.c_str(), kind, count);
}

}  // namespace velm
