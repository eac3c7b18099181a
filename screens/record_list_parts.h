#pragma once
// What the record list screens share besides the list view: the entry under the cursor,
// the question below a list, the list's printout, and the texts of a list's bottom line.

#include <string>

#include "screens/list_view.h"

namespace velm {

// Whether the entry under the cursor of `v` holds a record.
bool list_entry_used(const ListView& v);
// A yes/no question at row 17, under the lists; true for yes.
bool ask_below_list(const char* message, const char* message2 = nullptr);
// Ctrl+F8: the printout of `count` slots of list `kind` in `lineType`'s form, after the
// question, with f･8 marked while it is asked.
void print_list_asked(int kind, int count, int lineType);
// `text` on the bottom frame line of the list's window, `offset` columns in.
void list_bottom_text(const ListView& v, int offset, const char* text);
// `text` cut to `width` columns and padded, in brackets: "[ text ]".
std::string bracketed_text(const char* text, int width);
// The count of entries a search found, as the bottom line shows it.
std::string found_count_text(int count);

}  // namespace velm
