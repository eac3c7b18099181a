#pragma once
// The system mode settings screen: backup files, screen colours, search code, database
// sorting and the input method's kana-kanji control.

namespace velm {

// Edits the five modes of the settings record: 0, or the result of a failed save or reload.
int EditModeSettings();

}  // namespace velm
