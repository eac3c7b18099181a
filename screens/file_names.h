#pragma once
// The file-name window and the text exports that ask for a file name.

#include <string>


namespace velm {

// Which way a file name is for (the `direction` and `mode` of the functions below).
enum FileDirection { FILE_READ = 0, FILE_WRITE = 1 };

// Edits `name` in a small window (`direction` a FileDirection); blanks are removed
// afterwards. Returns the key that ended the field (key::RETURN or key::ESC).
int file_name_window(int column, int row, int direction, int width, std::string& name);

// READ or WRITE: key::RETURN with the choice (a FileDirection), or key::ESC.
int read_write_menu(int column, int row, int* choice);
// A file name chosen from the directory list of `path` or typed; path is replaced. The
// key that ended the name's field, or key::ESC when the list was left.
int choose_file_name(std::string& path, int kind, int direction);
// READ or WRITE of a list under a chosen name (ask: offer the READ/WRITE choice first;
// otherwise `mode`, a FileDirection, decides). The result of the load or save, or -1
// with *key = key::ESC when the user cancelled.
int LoadOrSaveByName(int kind, bool ask, int mode, int* key);

// The remembered names of the run: the import, the export and the distribution listing.
struct TextFileNames {
  std::string import, exportName, listing;
};
// The remembered names of the run.
TextFileNames& text_file_names();
// A remembered name, set on its first use to `file` in the text data directory.
std::string& remembered_file_name(std::string& name, const char* file);

// Only while data files are written unscrambled (-NOTCIPHER); otherwise nothing happens.
int text_export(int kind, int count);
// The export's file name, edited from `remembered` (which keeps the edit) and checked as
// a user file name (overwrite asked); false when the user cancels or the name is refused.
bool ask_export_name(std::string& remembered, std::string* name);

}  // namespace velm
