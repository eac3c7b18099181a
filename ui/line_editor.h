#pragma once
// One-row input fields: the Shift-JIS line editor (free text and restricted), whole
// numbers, and the fields the screens call with their histories.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/key_table.h"

namespace velm {

constexpr int INSERT_MODE = 0, OVERWRITE_MODE = 1;  // an editor's mode at its start

// Character classes of the restricted editor.
namespace charclass {
constexpr int DIGITS = 0x01, UPPER = 0x02, LOWER = 0x04, BLANK = 0x08, KATAKANA = 0x10, SYMBOLS = 0x20;
}
// The lists of further bytes the screens allow.
extern const char FILE_NAME_CHARACTERS[];  // "$&#%'-@_^(){}~!.\:"
extern const char* const CODE_CHARACTERS;       // "!#$%&'()-^@_~{}.,;:･/"

// Terminator lists: control bytes as themselves, special keys by their code byte.
extern const char TEXT_FIELD_TERMINATORS[];  // ESC, TAB, f･9, f･10
extern const char CODE_FIELD_TERMINATORS[];  // ESC, TAB

// The editors' results: RETURN, or a listed terminator (which goes to *terminator).
constexpr int EDIT_RETURN = 0, EDIT_TERMINATOR = 255;

// The editors: `text` is the caller's text; on leaving it holds exactly W bytes (padded
// with blanks). EDIT_RETURN, or EDIT_TERMINATOR for a listed terminator.
int line_edit(int c, int r, int w, std::string& text, const char* terminators, int mode,
              uint8_t* terminator = nullptr);
// The same taking only single-byte characters of `classes` (charclass bits) and the
// bytes of `allowed`.
int line_edit_restricted(int c, int r, int w, std::string& text, int classes, const char* allowed,
                         const char* terminators, int mode, uint8_t* terminator = nullptr);

// A whole number of at most `digits` digits, accepted between minimum and maximum (or
// when it is the default).
struct NumberField {
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t value = 0;
  int32_t defaultValue = 0;
  int16_t digits = 1;
};
// Edits field.value at (c, r): EDIT_RETURN for an acceptable value, EDIT_TERMINATOR for a
// listed terminator (ESC whatever the value).
int number_edit(int c, int r, NumberField& field, const char* terminators, uint8_t* terminator = nullptr);

// A free-text field with its history (TAB brings the earlier texts; the input method is
// on while it runs): key::RETURN with the text taken, or key::ESC with the text as it was.
int text_field(int c, int r, int w, std::string& text, int mode);
// The same for a code field of the restricted editor, with a history of its own.
int code_field(int c, int r, int w, std::string& text, int classes, const char* allowed, int mode);
// A field of a record's page: key::RETURN, key::ESC or key::SPECIAL | the code byte of the
// special key that ended it (the text taken); TAB brings the last value back.
int record_field(int c, int r, int w, std::string& text, int classes, const char* allowed, int mode);
// number_edit ended by RETURN or ESC: key::RETURN or key::ESC.
int number_field(int c, int r, NumberField& field);
// The same where f･9 and f･14 clear the field and f･10 and f･15 end it as ESC.
int number_field_keys(int c, int r, NumberField& field);

// What the field of a place is and what the keys that end it do there, for HELP in the
// editors that run while it lives (the innermost one counts). An editor's HELP lists its
// own editing keys and the keys of its terminator list, each with the description
// given here for it (else a general one); a terminator described without a text only
// restarts the edit and is left out.
class FieldHelp {
 public:
  explicit FieldHelp(const char* title, std::vector<KeyEntry> ends = {});  // in force from now on
  ~FieldHelp();  // the one around it in force again
  FieldHelp(const FieldHelp&) = delete;
  FieldHelp& operator=(const FieldHelp&) = delete;
};

// A field's HELP table, titled by the innermost FieldHelp: `own` (its editing keys), then
// each key of `ends` with the description a FieldHelp gives it (else the one paired
// with it), and HELP.
KeyTable field_help_keys(std::vector<KeyEntry> own, const std::vector<std::pair<KeyCode, const char*>>& ends);
// The tables HELP shows in the editors: the line editor with `terminators`, and the
// number editor.
KeyTable line_editor_keys(const char* terminators);
KeyTable number_editor_keys(const char* terminators);  // see line_editor_keys

// The fields' state: the two four-slot histories and the record field's last value.
struct FieldState {
  std::string textHistory[4];
  std::string codeHistory[4];
  std::string recordLastValue;
  // Tests: called after every key the line editor acts on, with its buffer and cursor.
  std::function<void(const std::string& buffer, int p)> observer;
  // The FieldHelp notes alive, innermost last.
  std::vector<std::pair<const char*, std::vector<KeyEntry>>> helps;
};
FieldState& field_state();  // the one state of the program
void field_state_reset();   // the state of a fresh start (tests)

}  // namespace velm
