/*
 * Gives settings screens their title, their leave question and fields tied directly to a 16-bit
 * word.
 */
#include "screens/settings_screen_parts.h"

#include "screens/screen_colours.h"
#include "storage/system_control.h"
#include "ui/screen_lines.h"
#include "ui/settings_form.h"

namespace velm {

void DrawSettingsTitle(const char* text) {
  set_attribute(attr::SETTINGS_TITLE);
  put_text_at(2, 2, text);
  reset_attribute();
}

int AskSettingsLeave(int row, bool* saveFailed, const std::function<int()>& save) {
  return form_ask_leave(row, saveFailed, save, [] { return LoadSystemControl(0); });
}

KeyStep LeaveStepOf(int answer) { return answer < 0 ? Stay() : Leave(answer); }

// Both lambdas keep the pointer, so the word must outlive the form; a value set is cut to 16 bits.
FormField WordField(FieldKind kind, FormPlace label, int row, int16_t* value) {
  FormField f;
  f.kind = kind;
  f.label = label;
  f.row = row;
  f.get = [value] { return *value; };
  f.set = [value](int32_t v) { *value = static_cast<int16_t>(v); };
  return f;
}

}  // namespace velm
