#pragma once
// One-row input fields: the Shift-JIS line editor (free text and restricted), whole
// numbers, and the fields the screens call with their histories.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/key_table.h"

namespace velm {

constexpr int INSERT_MODE = 0, OVERWRITE_MODE = 1;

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

// The editors: `text` is the caller's text; on leaving it holds exactly W bytes (padded
// with blanks). 0 for RETURN, 255 for a listed terminator, which goes to *terminator.
int line_edit(int c, int r, int w, std::string& text, const char* terminators, int mode,
              uint8_t* terminator = nullptr);
int line_edit_restricted(int c, int r, int w, std::string& text, int classes, const char* allowed,
                         const char* terminators, int mode, uint8_t* terminator = nullptr);

struct NumberField {
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t value = 0;
  int32_t defaultValue = 0;
  int16_t digits = 1;
};
int number_edit(int c, int r, NumberField& field, const char* terminators, uint8_t* terminator = nullptr);

// 13 or 27.
int text_field(int c, int r, int w, std::string& text, int mode);
int code_field(int c, int r, int w, std::string& text, int classes, const char* allowed, int mode);
// 13, 27 or 0x7F00 | the code byte of the special key that ended it.
int record_field(int c, int r, int w, std::string& text, int classes, const char* allowed, int mode);
int number_field(int c, int r, NumberField& field);
int number_field_keys(int c, int r, NumberField& field);

// What the field of a place is and what the keys that end it do there, for HELP in the
// editors that run while it lives (the innermost one counts). An editor's HELP lists its
// own editing keys and the keys of its terminator list, each with the description
// given here for it (else a general one); a terminator described without a text only
// restarts the edit and is left out.
class FieldHelp {
 public:
  explicit FieldHelp(const char* title, std::vector<KeyEntry> ends = {});
  ~FieldHelp();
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
KeyTable number_editor_keys(const char* terminators);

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
FieldState& field_state();
void field_state_reset();

}  // namespace velm
