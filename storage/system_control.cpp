#include "storage/system_control.h"

#include <cstring>

#include "core/cd_record.h"
#include "storage/data_file.h"
#include "storage/data_file_format.h"
#include "storage/file_access.h"
#include "storage/save_guard.h"
#include "storage/scrambler.h"
#include "storage/unsaved_work.h"
#include "core/user_port.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

const char SYSTEM_CONTROL_FILE[] = "DAXOMSYS.DAT";

namespace {

SystemControl& Instance() {
  static SystemControl s;
  static bool bound = [] {
    BindCorrectionBlock(&s.correction);
    return true;
  }();
  (void)bound;
  return s;
}

const char* const kTitle = "システムコントロール"_sj;
const char* const kThirdText = "メモ"_sj;

void WriteHeader(SystemControl& s) {
  EncodeHeader(MakeDataFileHeader(kTitle, kThirdText, 0), s.bytes);
}

// The default label settings block (192 bytes).
void FillLabelDefaults(uint8_t* block) {
  std::memset(block, 0, sysoff::LABEL_SETTINGS_BYTES);
  PutLe16(block + 2, 0);     // printSize
  PutLe16(block + 4, 123);   // lineWidth
  PutLe16(block + 14, 4);    // verticalTitleFeeds
  PutLe16(block + 16, 6);    // horizontalTitleFeeds
  PutLe16(block + 22, 60);   // titleChars
  PutLe16(block + 24, 1);    // printDate
  const int verticalWords[][2] = {{0, 2},  {2, 1},  {10, 1}, {12, 32}, {14, 26}, {16, 1}, {20, 1},
                                  {28, 1}, {30, 32}, {32, 26}, {34, 1}, {36, 1}, {38, 1}};
  for (auto [offset, value] : verticalWords) PutLe16(block + 96 + offset, static_cast<int16_t>(value));
  const int horizontalWords[][2] = {{0, 5}, {2, 1}, {10, 1}, {12, 30}, {20, 1}, {28, 1}, {30, 30}};
  for (auto [offset, value] : horizontalWords) PutLe16(block + 144 + offset, static_cast<int16_t>(value));
}

// What the rest of the program takes from the settings after every load and save.
void HandOnSettings(SystemControl& s) {
  User().TakeScreenSettings(s.crtMode(), s.quietScreen() != 0, s.kanaKanjiControl());
  s.CorrectionFromBytes();
}

void ShowNotValidNotice() {
  ReportError("ｼｽﾃﾑｺﾝﾄﾛｰﾙﾃﾞｰﾀ設定が正常ではありません！！"_sj, "システムを終了します。"_sj);
}

}  // namespace

int16_t SystemControl::Word(int offset) const { return GetLe16(bytes + offset); }
void SystemControl::SetWord(int offset, int16_t value) { PutLe16(bytes + offset, value); }
int32_t SystemControl::Long(int offset) const { return GetLe32(bytes + offset); }
void SystemControl::SetLong(int offset, int32_t value) { PutLe32(bytes + offset, value); }

const char* SystemControl::Text(int offset) const {
  // Every text slot of the record ends with a NUL so that a damaged file cannot run a
  // text past its slot; the last byte of a 64-byte path slot is kept 0 on load.
  return reinterpret_cast<const char*>(bytes + offset);
}

void SystemControl::SetText(int offset, int size, const char* text) {
  std::memset(bytes + offset, 0, size);
  if (text) std::strncpy(reinterpret_cast<char*>(bytes + offset), text, size - 1);
}

void SystemControl::CorrectionFromBytes() {
  correction.referenceDiscTime = Long(sysoff::REFERENCE_DISC_TIME);
  correction.machineTime = Long(sysoff::MACHINE_TIME);
  correction.correctionRatio = GetLeDouble(bytes + sysoff::CORRECTION_RATIO);
}

void SystemControl::CorrectionToBytes() {
  SetLong(sysoff::REFERENCE_DISC_TIME, correction.referenceDiscTime);
  SetLong(sysoff::MACHINE_TIME, correction.machineTime);
  PutLeDouble(bytes + sysoff::CORRECTION_RATIO, correction.correctionRatio);
}

SystemControl& system_control() { return Instance(); }

void FillSystemDefaults(SystemControl* s) {
  std::memset(s->bytes, 0, sizeof s->bytes);
  WriteHeader(*s);
  s->SetText(sysoff::SYSTEM_DATA_PATH, 64, "CD_SYS");
  s->SetText(sysoff::SYSTEM_ADD_DATA_PATH, 64, "CD_ADD");
  s->SetText(sysoff::TEXT_ADD_DATA_PATH, 64, "CD_TXT");
  s->SetText(sysoff::LIBRARY_PATH, 64, "CD_LIB");
  s->SetText(sysoff::TEXT_TEMP_PATH, 64, "T_TMP");
  s->SetText(sysoff::SECOND_TEMP_PATH, 64, "G_TMP");
  uint8_t* printer = s->PrinterSettings();
  const int printerWords[][2] = {{0, 1}, {2, 67}, {4, 67}, {6, 129}, {8, 1}, {12, 1}};
  for (auto [offset, value] : printerWords) PutLe16(printer + offset, static_cast<int16_t>(value));
  uint8_t* distribution = s->DistributionSettings();
  PutLe16(distribution + 14, 1);  // startCountA
  PutLe16(distribution + 16, 1);  // startCountB
  PutLe16(distribution + 22, 1);  // plusOnly
  PutLe32(distribution + 32, 5);  // effectiveDifference
  FillLabelDefaults(s->LabelSettings());
  for (int i = 0; i < 4; ++i)
    std::memcpy(s->bytes + sysoff::LABEL_PRESETS + i * sysoff::LABEL_SETTINGS_BYTES, s->LabelSettings(),
                sysoff::LABEL_SETTINGS_BYTES);
  s->SetWord(sysoff::CLOCK_MODE, 1);
  s->correction = CorrectionBlock{};
  s->CorrectionToBytes();
}

int SetSystemDefaults() {
  FillSystemDefaults(&system_control());
  return SaveSystemControl();
}

int OpenSystemControl() {
  if (!FileExists(SYSTEM_CONTROL_FILE)) {
    int answer = User().Ask(Question::YesNo, 10, "ｼｽﾃﾑｺﾝﾄﾛｰﾙﾌｧｲﾙがありません。作成します。"_sj, SYSTEM_CONTROL_FILE);
    if (answer == ANSWER_YES) {
      int r = SetSystemDefaults();
      ShowSaveWarnings();
      if (r != 0) return r;
    }
  }
  return LoadSystemControl(1);
}

namespace {
int ReadSystemControl(int fatal) {
  SystemControl& s = system_control();
  const int16_t keptNoExit = s.noExitMessage();
  const int16_t kept140 = s.Word(sysoff::RESERVED_140);
  int result = CheckSettingsHeader(SYSTEM_CONTROL_FILE);
  if (result != 0) {
    if (fatal) ShowNotValidNotice();
  } else {
    uint8_t kept[SYSTEM_CONTROL_BYTES];
    std::memcpy(kept, s.bytes, sizeof kept);
    result = ReadWholeFile(SYSTEM_CONTROL_FILE, s.bytes, SYSTEM_CONTROL_BYTES);
    if (result != 0) {
      ShowFileError();
      if (fatal) ShowNotValidNotice();
      std::memcpy(s.bytes, kept, sizeof kept);
    } else {
      if (s.Word(sysoff::IDENTIFIER_SCRAMBLED) != 0) {
        UnscrambleIdentifier(s.bytes + sysoff::USER_IDENTIFIER);
        s.SetWord(sysoff::IDENTIFIER_SCRAMBLED, 0);
      }
      // Text slots always end inside themselves, whatever the file held.
      for (int offset = sysoff::SYSTEM_DATA_PATH; offset <= sysoff::SECOND_TEMP_PATH; offset += 64)
        s.bytes[offset + 63] = 0;
      s.bytes[sysoff::USER_IDENTIFIER + 15] = 0;
    }
  }
  if (GetLe16(s.PrinterSettings() + 12) <= 0) PutLe16(s.PrinterSettings() + 12, 1);
  s.SetWord(sysoff::NO_EXIT_MESSAGE, keptNoExit);
  s.SetWord(sysoff::RESERVED_140, kept140);
  s.SetWord(sysoff::CLOCK_MODE, 1);
  HandOnSettings(s);
  if (result == 0) {
    NoteFileKnown(SYSTEM_CONTROL_FILE);
    MarkSettingsSaved();
  }
  return result;
}

}  // namespace

// The settings file as ExamineDataFile sees a data file: the header's mark and version
// (no kind), and its whole length.
FileState ExamineSettingsFile(const char* path) {
  int32_t size = 0;
  const int error = LastFileError();
  const bool there = FileExists(path) && FileSize(path, &size) == 0;
  SetFileError(error);
  if (!there) return FileState::Unreadable;
  if (size < SYSTEM_CONTROL_BYTES) return FileState::Damaged;
  uint8_t bytes[DATA_FILE_HEADER_BYTES];
  const bool read = ReadAt(path, bytes, sizeof bytes, 0) == 0;
  SetFileError(error);
  if (!read) return FileState::Unreadable;
  DataFileHeader header;
  DecodeHeader(bytes, &header);
  const bool whole = header.mark == DATA_FILE_MARK && ReadableFormatVersion(header.formatVersion);
  return whole ? FileState::Whole : FileState::Damaged;
}

int LoadSystemControl(int fatal) {
  // A damaged file with a whole .BAK beside it may be replaced by the .BAK's contents and
  // read again before the run gives up on its settings.
  int result = ReadSystemControl(0);
  if (result != 0 && OfferBackupInstead(SYSTEM_CONTROL_FILE, ExamineSettingsFile)) result = ReadSystemControl(0);
  if (result != 0 && fatal) ShowNotValidNotice();
  return result;
}

namespace {

// The settings file's image of the record: the words that live only for the run cleared,
// the user identifier scrambled where the run scrambles. The record is left as it is.
void EncodeSettingsFile(const SystemControl& record, uint8_t* out) {
  SystemControl s = record;
  s.SetWord(sysoff::QUIET_SCREEN, 0);
  s.SetWord(sysoff::NO_EXIT_MESSAGE, 0);
  s.SetWord(sysoff::RESERVED_140, 0);
  s.SetWord(sysoff::CLOCK_MODE, 1);
  s.CorrectionToBytes();
  WriteHeader(s);
  if (s.userIdentifier()[0] != '\0' && data_file_state().scramble) {
    s.SetWord(sysoff::IDENTIFIER_SCRAMBLED, 1);
    ScrambleIdentifier(s.bytes + sysoff::USER_IDENTIFIER);
  }
  std::memcpy(out, s.bytes, SYSTEM_CONTROL_BYTES);
}

// The save once it may go ahead.
int SaveSystemControlNow() {
  SystemControl& s = system_control();
  // A save leaves these in the record as the file has them.
  s.SetWord(sysoff::QUIET_SCREEN, 0);
  s.SetWord(sysoff::CLOCK_MODE, 1);
  s.CorrectionToBytes();
  WriteHeader(s);
  uint8_t image[SYSTEM_CONTROL_BYTES];
  EncodeSettingsFile(s, image);
  const int result = WriteWholeFile(SYSTEM_CONTROL_FILE, image, SYSTEM_CONTROL_BYTES);
  if (result != 0) {
    ShowFileError();
  } else {
    NoteFileKnown(SYSTEM_CONTROL_FILE);
    MarkSettingsSaved();
  }
  HandOnSettings(s);
  return result;
}

}  // namespace

std::vector<uint8_t> SettingsFileBytes() {
  std::vector<uint8_t> image(SYSTEM_CONTROL_BYTES);
  EncodeSettingsFile(system_control(), image.data());
  return image;
}

int SaveSystemControl() {
  if (ConfirmSave(SYSTEM_CONTROL_FILE) != 0) return -1;
  return SaveSystemControlNow();
}

int SaveSystemControlSafely(int direct) {
  int result = 0;
  if (direct == SAVE_DIRECT) {
    result = SaveSystemControl();
  } else {
    if (ConfirmSave(SYSTEM_CONTROL_FILE) != 0) return -1;
    // The save shows its own failures; a refused or failed backup is shown here.
    bool saveRan = false;
    result = SaveThroughBackup(SYSTEM_CONTROL_FILE, [&] {
      saveRan = true;
      return SaveSystemControlNow();
    });
    if (result != 0 && !saveRan) ShowFileError();
  }
  // What a save that was done could not do as well.
  ShowSaveWarnings();
  return result;
}

}  // namespace velm
