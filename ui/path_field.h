#pragma once
// A one-row field for a path of any length: it scrolls sideways within its columns, keeps
// case and blanks and takes Shift-JIS text (kanji through the input method).

#include <string>

namespace velm {

// Edits `text` (Shift-JIS) at (column, row) in `columns` columns, up to `maxBytes` bytes.
// Typing inserts at the cursor; BS, DEL, the cursor keys, HOME/CLR (start) and
// SHIFT+HOME/CLR (end) as in the other fields. Returns 13 for Enter, 27 for ESC.
int path_field(int column, int row, int columns, size_t maxBytes, std::string& text);

// The same for a host path kept as UTF-8 (`text` and `maxBytes` in UTF-8): a character
// typed that Shift-JIS lacks ("ö") is kept, and shown as "?".
int path_field_utf8(int column, int row, int columns, size_t maxBytes, std::string& text);

}  // namespace velm
