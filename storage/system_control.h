#pragma once
// The settings record of the program, kept in memory for the whole run and stored in the
// 2048-byte settings file DAXOMSYS.DAT of the current directory.
//
// The record keeps every byte of the file (`bytes`); the named fields below are read from
// and written into it at their offsets, so reserved bytes and blocks owned by other
// modules travel unchanged.

#include <cstdint>
#include <vector>

#include "core/correction.h"

namespace velm {

constexpr int SYSTEM_CONTROL_BYTES = 2048;  // the size of the record and of its file
extern const char SYSTEM_CONTROL_FILE[];  // "DAXOMSYS.DAT"

// Offsets of the fields and blocks in the record (the words are 16-bit).
namespace sysoff {
constexpr int BACKUP_FILES = 128, CRT_MODE = 130, SEARCH_CODE_MODE = 132, DATABASE_SORT = 134,
              QUIET_SCREEN = 136, NO_EXIT_MESSAGE = 138, RESERVED_140 = 140, CLOCK_MODE = 144,
              KANA_KANJI_CONTROL = 158;
constexpr int SYSTEM_DATA_PATH = 320, SYSTEM_ADD_DATA_PATH = 384, TEXT_ADD_DATA_PATH = 448,
              LIBRARY_PATH = 512, TEXT_TEMP_PATH = 576, SECOND_TEMP_PATH = 640, PATH_BYTES = 64;
constexpr int PRINTER_SETTINGS = 768, DISTRIBUTION_SETTINGS = 832, USER_BLOCK = 896,
              USER_IDENTIFIER = 900, IDENTIFIER_SCRAMBLED = 932;
constexpr int REFERENCE_DISC_TIME = 1024, MACHINE_TIME = 1028, CORRECTION_RATIO = 1032;
constexpr int LABEL_SETTINGS = 1056, LABEL_SETTINGS_BYTES = 192, LABEL_PRESET_NUMBER = 1248,
              LABEL_PRESETS = 1250;
}  // namespace sysoff

// The settings' backup choice, also the `direct` of the saves: through a .BAK, or the file
// written directly.
constexpr int SAVE_WITH_BACKUP = 0, SAVE_DIRECT = 1;

// The settings record: its bytes as the file holds them, read and written by field.
struct SystemControl {
  uint8_t bytes[SYSTEM_CONTROL_BYTES] = {};
  // The correction block as numbers, kept equal to its bytes by the settings code, so that
  // ApplyCorrection reads the ratio from here.
  CorrectionBlock correction;

  int16_t Word(int offset) const;           // the 16-bit word at an offset
  void SetWord(int offset, int16_t value);  // written there
  int32_t Long(int offset) const;           // the 32-bit word at an offset
  void SetLong(int offset, int32_t value);  // written there
  const char* Text(int offset) const;  // NUL-terminated within its 64-byte slot
  // The slot of `size` bytes cleared and the text put in (at most size - 1 bytes of it).
  void SetText(int offset, int size, const char* text);

  // The named fields, read from the bytes.
  int16_t backupFiles() const { return Word(sysoff::BACKUP_FILES); }
  int16_t crtMode() const { return Word(sysoff::CRT_MODE); }
  int16_t searchCodeMode() const { return Word(sysoff::SEARCH_CODE_MODE); }
  int16_t databaseSort() const { return Word(sysoff::DATABASE_SORT); }
  int16_t quietScreen() const { return Word(sysoff::QUIET_SCREEN); }
  int16_t noExitMessage() const { return Word(sysoff::NO_EXIT_MESSAGE); }
  int16_t clockMode() const { return Word(sysoff::CLOCK_MODE); }
  int16_t kanaKanjiControl() const { return Word(sysoff::KANA_KANJI_CONTROL); }
  const char* systemDataPath() const { return Text(sysoff::SYSTEM_DATA_PATH); }
  const char* systemAddDataPath() const { return Text(sysoff::SYSTEM_ADD_DATA_PATH); }
  const char* textAddDataPath() const { return Text(sysoff::TEXT_ADD_DATA_PATH); }
  const char* userIdentifier() const { return Text(sysoff::USER_IDENTIFIER); }
  // The blocks other modules own, in place.
  uint8_t* PrinterSettings() { return bytes + sysoff::PRINTER_SETTINGS; }
  uint8_t* DistributionSettings() { return bytes + sysoff::DISTRIBUTION_SETTINGS; }
  uint8_t* LabelSettings() { return bytes + sysoff::LABEL_SETTINGS; }

  // The correction block's numbers to and from its bytes.
  void CorrectionFromBytes();
  void CorrectionToBytes();
};

// The one settings record of the program (its correction block is the one ApplyCorrection
// uses).
SystemControl& system_control();

// Tests and start-up: the scramble setting (on unless -NOTCIPHER) lives with the data
// files; the settings file uses it too.
// Start-up: the settings file offered to be made with the defaults when missing, then
// loaded (its failure ends the run's settings). 0, or the error.
int OpenSystemControl();
// The record filled with every default and saved. 0, or the save's error.
int SetSystemDefaults();
// The settings file read into the record (a damaged one may be replaced by its .BAK);
// with `fatal`, a failure says the settings are not valid. 0, or the error after its box.
int LoadSystemControl(int fatal);
// The record written to its file (crash-safe) after ConfirmSave. 0, or -1 / the file error
// after its box.
int SaveSystemControl();
// SaveSystemControl through a backup unless `direct` is SAVE_DIRECT, the save's warnings
// shown after it. 0, or the error after its box.
int SaveSystemControlSafely(int direct);
// The bytes a save would write now, without a question.
std::vector<uint8_t> SettingsFileBytes();
// The record with every default, without writing it.
void FillSystemDefaults(SystemControl* s);

}  // namespace velm
