/*
 * Asks for a file name in a small window and passes it to the CSV or distribution text writer.
 * g_names keeps a name for each export, so the next question starts from the last answer.
 * Cancelling, an empty name or a refused one ends an export with 0 and writes nothing.
 */
#include "database/file_names.h"

#include <memory>
#include <vector>

#include "database/text_io.h"
#include "storage/data_file.h"
#include "ui/dialog.h"
#include "ui/line_editor.h"
#include "ui/text_util.h"
#include "ui/window.h"

namespace velm {
namespace {

TextFileNames g_names;

std::string& Remembered(std::string& name, const char* file) {
  // The default is built on first use: the data directory, a backslash and the file, or the bare
  // file when there is no directory.
  if (name.empty()) {
    std::string dir = DataDirectory(3);
    name = (dir.empty() ? "" : dir + "\\") + file;
  }
  return name;
}

// Asks for a name on the remembered one; true with the name when it ended with Enter.
bool AskWriteName(std::string& remembered, std::string* name) {
  std::string edited = remembered;
  if (file_name_window(2, 20, 1, 64, edited) != 13 || edited.empty()) return false;
  // Kept before the check, so a refused name comes up again for correction.
  remembered = edited;
  if (CheckUserFileName(edited.c_str(), true, true) != 0) return false;
  *name = edited;
  return true;
}

}  // namespace

TextFileNames& text_file_names() { return g_names; }

int file_name_window(int column, int row, int direction, int width, std::string& name) {
  Window w;
  // Clears the lowest bit to start on an even column: 21 becomes 20.
  w.column = static_cast<int16_t>(column & ~1);
  w.row = static_cast<int16_t>(row);
  w.width = static_cast<int16_t>(width + 4);
  w.height = 3;
  w.frameAttribute = w.titleAttribute = 0xE1;
  w.title = direction == 0 ? "ﾌｧｲﾙ名(READ)" : "ﾌｧｲﾙ名(WRITE)";
  std::unique_ptr<SavedArea> save;
  // A window that does not open reports Esc, which callers take as cancelled.
  if (text_wind_open_saved(w, save) != 0) return 27;
  int key = code_field(w.column + 2, w.row + 1, width, name,
                       charclass::DIGITS | charclass::UPPER | charclass::SYMBOLS, "", INSERT_MODE);
  // remove_all_blanks works in place on a C string, hence the terminated copy.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  remove_all_blanks(buffer.data());
  name = buffer.data();
  text_wind_close_saved(w, save);
  return key;
}

int text_export(int kind, int count) {
  if (data_file_state().scramble) return 0;
  std::string name;
  if (!AskWriteName(Remembered(g_names.exportName, "CD_00001.TXT"), &name)) return 0;
  return write_csv(name.c_str(), kind, count);
}

int distribution_text_export(const DistributionResult& result) {
  if (data_file_state().scramble) return 0;
  std::string name;
  if (!AskWriteName(Remembered(g_names.listing, "SHUF_001.PDT"), &name)) return 0;
  return write_distribution_text(name.c_str(), result);
}

}  // namespace velm
