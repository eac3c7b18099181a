#include "storage/data_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "storage/data_file_format.h"
#include "storage/file_access.h"
#include "storage/file_system.h"
#include "storage/record_store.h"
#include "storage/save_guard.h"
#include "storage/scrambler.h"
#include "storage/system_control.h"
#include "core/text_util.h"
#include "core/user_port.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

const DataFileKind DATA_FILE_KINDS[DATA_KIND_COUNT] = {
    {"DATA", "DATA0001", "CD_DATA.VLM", "CDﾃﾞｰﾀﾍﾞｰｽ"_sj, 1, 0, 500},
    {"SHUF", "SHUF0001", "CD_SHUF.VLM", "振分け"_sj, 1, 18, 0},
    {"BAGR", "BAGR0001", "CD_BAGR.VLM", "ﾊﾞｰｺｰﾄﾞ一致"_sj, 1, 0, 100},
    {"DEL_", "DEL_0001", "CD_DEL.VLM", "削除"_sj, 1, 500, 0},
    {"ADD_", "ADD_0001", "CD_ADD.VLM", "追加"_sj, 2, 0, 200},
    {"NEW_", "NEW_0001", "CD_NEW.VLM", "新規"_sj, 1, 500, 0},
    {"REF_", "REF_0001", "CD_REF.VLM", "検出一致"_sj, 1, 500, 0},
    {"TVCD", "TVCD0001", "CD_TVCD.VLM", nullptr, 1, 0, 0},
    {"TVAT", "TVAT0001", "CD_TVAT.VLM", nullptr, 1, 0, 0},
    {"FGET", "FGET0001", "CD_FGET.VLM", nullptr, 1, 0, 0},
};

const char* const SYSTEM_FILE_NAMES[11] = {
    "DAXOMSYS.DAT", "CD_DATA.VLM", "CD_SHUF.VLM", "CD_BAGR.VLM", "CD_DEL.VLM", "CD_NEW.VLM",
    "CD_ADD.VLM",   "CD_REF.VLM",  "CD_TVCD.VLM", "CD_TVAT.VLM", "CD_FGET.VLM",
};

namespace {

DataFileState g_data;

bool HasList(int kind) { return kind >= 0 && kind < CD_RECORD_LISTS; }

void ErrorBox(const char* line1, const char* line2) { ReportError(line1, line2); }

bool AskYesNo(const char* message, const char* message2) {
  return User().Ask(Question::YesNo, 10, message, message2) == ANSWER_YES;
}

int Shown(int error) {
  ShowFileError();
  return error;
}

// A save's result, after the boxes of what the save could not do as well.
int WithSaveWarnings(int result) {
  ShowSaveWarnings();
  return result;
}

// The header tests shared by data files and the settings file.
// The tests of a data file's header bytes, with their messages; 0 when it may be read.
int CheckHeaderBytes(const uint8_t* bytes, const char* path, bool kindTest, int expectedKindWord,
                     bool versionAfterBadMark) {
  DataFileHeader h;
  DecodeHeader(bytes, &h);
  int result = 0;
  if (h.mark != DATA_FILE_MARK) {
    SetFileError(file_error::BAD_HEADER);
    NoteFileName(path);
    ShowFileError();
    if (!versionAfterBadMark) return file_error::BAD_HEADER;
    result = file_error::BAD_HEADER;
  }
  if (!ReadableFormatVersion(h.formatVersion)) {
    char version[32];
    std::snprintf(version, sizeof version, "DATA VERSION %2X.%02X",
                  (static_cast<uint16_t>(h.formatVersion) >> 8) & 0xFF, h.formatVersion & 0xFF);
    ErrorBox("ﾃﾞｰﾀのﾊﾞｰｼﾞｮﾝが違います！"_sj, version);
    bool goOn = User().Held(HELD_SHIFT | HELD_GRPH | HELD_CTRL) &&
                User().Ask(Question::ContinueStop, 12, "読み込みを中止しますか？"_sj, nullptr) == ANSWER_CONTINUE;
    if (!goOn) return result != 0 ? result : -1;
  }
  if (result != 0) return result;
  if (kindTest && h.kindWord != expectedKindWord) {
    ErrorBox("ﾃﾞｰﾀの種類が違います！"_sj, path);
    return -1;
  }
  return 0;
}

int CheckHeader(const char* path, bool kindTest, int expectedKindWord, bool versionAfterBadMark) {
  uint8_t bytes[DATA_FILE_HEADER_BYTES];
  if (ReadWholeFile(path, bytes, sizeof bytes) != 0) return Shown(LastFileError());
  return CheckHeaderBytes(bytes, path, kindTest, expectedKindWord, versionAfterBadMark);
}

void SetLoaded(int kind, int* loaded, int value) {
  if (kind >= 0 && kind < DATA_KIND_COUNT) g_data.loaded[kind] = value;
  if (loaded) *loaded = value;
}

// The five text slots of a record image: offset and size, and the bit that
// UnscrambleRecordImageInto gives for the text's scrambled field, which is the slot less
// its last two bytes (those are stored plain).
struct ImageText {
  int offset, size, field;
};
constexpr ImageText kImageTexts[5] = {{recoff::BARCODE, 16, 0},
                                      {recoff::USER_CODE, 16, 4},
                                      {recoff::ARTIST_CODE, 32, 1},
                                      {recoff::TITLE, 42, 2},
                                      {recoff::ARTIST, 42, 3}};

// A text that does not end inside its slot is cut at the slot's last byte.
void TerminateImageTexts(uint8_t* image) {
  for (const ImageText& t : kImageTexts)
    if (!std::memchr(image + t.offset, 0, static_cast<size_t>(t.size))) image[t.offset + t.size - 1] = 0;
}

// The same for an image just unscrambled from `src`, from what the unscrambling saw
// (`zeros`) and the plain bytes of src, without reading back the bytes just written.
void TerminateUnscrambledTexts(uint8_t* image, const uint8_t* src, unsigned zeros) {
  for (const ImageText& t : kImageTexts) {
    const uint8_t* tail = src + t.offset + t.size - 2;
    if (!((zeros >> t.field) & 1) && tail[0] != 0 && tail[1] != 0) image[t.offset + t.size - 1] = 0;
  }
}

// Up to `count` record images read on; fewer (with the file error set) where the file
// ends or fails.
int ReadRecordImages(uint8_t* out, int count, std::FILE* f, const char* path) {
  const size_t got = TheFileSystem().ReadStream(out, CD_RECORD_SIZE, static_cast<size_t>(count), f);
  if (got < static_cast<size_t>(count)) ReadBlock(out + got * CD_RECORD_SIZE, CD_RECORD_SIZE, f, path);
  return static_cast<int>(got);
}

// Reads the records of an open data file into the list; returns 0, -1 or a file error.
int ReadRecords(std::FILE* f, const char* path, int kind, const DataFileHeader& header,
                const DataFileInfo& info) {
  const int capacity = ListCapacity(kind);
  const int n = info.recordCount;
  if (n > capacity) {
    int answer = User().Ask(Question::IgnoreCancel, 10, "ﾃﾞｰﾀﾌｧｲﾙ内ﾃﾞｰﾀ登録数がｼｽﾃﾑ制御数を越えています！"_sj,
                            "無視選択で制御数以降を切り捨てて処理を継続します。"_sj);
    if (answer != ANSWER_IGNORE) return -1;
  }
  const bool scrambled = info.scrambleFlag != 0;
  const bool keepUserCode = header.formatVersion == OLD_DATA_FORMAT_VERSION;
  const RecordUnscrambler unscramble = RecordUnscramblerFor(info.scrambledKind, keepUserCode);
  // The records a piece at a time; each image goes into the store as it is once it is
  // unscrambled and its texts end inside their slots (the layout of the file and of the
  // store is the same).
  constexpr int kPiece = 1024;
  const int wanted = std::min(n, capacity);
  // Not cleared first: every byte used is read into it.
  const std::unique_ptr<uint8_t[]> piece(new uint8_t[static_cast<size_t>(std::clamp(wanted, 1, kPiece)) * CD_RECORD_SIZE]);
  int i = 0;
  uint8_t* slot = nullptr;  // the next slot of a run that follow one another in memory
  int run = 0;              // and how many are left in it
  while (i < wanted) {
    const int count = std::min(kPiece, wanted - i);
    const int got = ReadRecordImages(piece.get(), count, f, path);
    for (int k = 0; k < got; ++k, ++i) {
      uint8_t* image = piece.get() + static_cast<size_t>(k) * CD_RECORD_SIZE;
      if (scrambled) {
        // Unscrambled straight into the slot: the plain bytes are not read back.
        if (run == 0 && !(slot = StoreRunForWriting(kind, i, &run))) {
          ShowStoreError(kind);
          return -1;
        }
        const unsigned zeros = unscramble(image, slot);
        TerminateUnscrambledTexts(slot, image, zeros);
        slot += CD_RECORD_SIZE;
        --run;
        continue;
      }
      TerminateImageTexts(image);
      if (PutStoreImage(kind, i, image) != 0) {
        ShowStoreError(kind);
        return -1;
      }
    }
    if (got < count) {
      ClearListFrom(kind, i);
      return Shown(LastFileError());
    }
  }
  ClearListFrom(kind, i);
  return 0;
}

}  // namespace

DataFileState& data_file_state() { return g_data; }
void ResetDataFileStateForTesting() {
  g_data = DataFileState{};
  ForgetKnownFiles();
}

int ListCapacity(int kind) {
  if (kind < 0 || kind >= DATA_KIND_COUNT) return 0;
  const DataFileKind& k = DATA_FILE_KINDS[kind];
  return k.fixedCapacity ? k.fixedCapacity : g_data.databaseCount * k.capacityPerUnit;
}

std::string DataDirectory(int n) {
  const SystemControl& s = system_control();
  switch (n) {
    case 2: return s.systemAddDataPath();
    case 3: return s.textAddDataPath();
    default: return s.systemDataPath();
  }
}

std::string DataFilePath(int kind) {
  if (kind < 0 || kind >= DATA_KIND_COUNT) return "";
  std::string dir = DataDirectory(DATA_FILE_KINDS[kind].directory);
  return dir.empty() ? DATA_FILE_KINDS[kind].defaultFile : dir + "\\" + DATA_FILE_KINDS[kind].defaultFile;
}

std::string& NamedFilePath(int kind) {
  int slot = kind >= 0 && kind < DATA_KIND_COUNT ? kind : DATA_KIND_COUNT;
  std::string& path = g_data.namedFilePath[slot];
  if (path.empty()) {
    int k = slot < DATA_KIND_COUNT ? slot : 0;
    std::string dir = DataDirectory(DATA_FILE_KINDS[k].directory);
    path = (dir.empty() ? "" : dir + "\\") + DATA_FILE_KINDS[k].identifier + ".VLM";
    if (path.size() > 64) path.resize(64);
  }
  return path;
}

int GetListRecord(int kind, int index, CdRecord* record) {
  if (!HasList(kind) || index < 0 || index >= ListCapacity(kind)) {
    ClearRecord(record);
    ErrorBox("EMS GET ERROR!(over)", nullptr);
    return -1;
  }
  if (GetStoreCdRecord(kind, index, record) != 0) {
    ShowStoreError(kind);
    return -1;
  }
  return 0;
}

int ClearListSlot(int kind, int index) {
  CdRecord cleared;
  ClearRecord(&cleared);
  return PutListRecord(kind, index, cleared);
}

int PutListRecord(int kind, int index, const CdRecord& record) {
  if (!HasList(kind) || index < 0 || index >= ListCapacity(kind)) {
    ErrorBox("EMS PUT ERROR!(over)", nullptr);
    return -1;
  }
  if (PutStoreCdRecord(kind, index, record) != 0) {
    ShowStoreError(kind);
    return -1;
  }
  return 0;
}

int CountInUse(int kind, int* count) {
  *count = 0;
  for (int i = 0; i < ListCapacity(kind); ++i) {
    CdRecord r;
    if (GetListRecord(kind, i, &r) != 0) return -1;
    if (r.inUse) ++*count;
  }
  return 0;
}

int ClearListFrom(int kind, int start) {
  CdRecord cleared;
  ClearRecord(&cleared);
  uint8_t image[CD_RECORD_SIZE];
  EncodeRecord(cleared, image);
  for (int i = start < 0 ? 0 : start; i < ListCapacity(kind); ++i) {
    if (PutStoreImage(kind, i, image) != 0) {
      ShowStoreError(kind);
      return -1;
    }
  }
  return 0;
}

int CompactList(int kind) {
  int write = 0;
  for (int i = 0; i < ListCapacity(kind); ++i) {
    CdRecord r;
    if (GetListRecord(kind, i, &r) != 0) return -1;
    if (!r.inUse) continue;
    if (write != i && PutListRecord(kind, write, r) != 0) return -1;
    ++write;
  }
  return ClearListFrom(kind, write);
}

namespace {
// Whether this read tests the file's kind: a request to skip the test lasts one read.
bool TakeKindTest() {
  const bool kindTest = g_data.kindTest;
  g_data.kindTest = true;
  return kindTest;
}
}  // namespace

int ReadDataFileHeader(const char* path, int expectedKindWord) {
  return CheckHeader(path, TakeKindTest(), expectedKindWord, false);
}

int CheckSettingsHeader(const char* path) { return CheckHeader(path, false, 0, true); }

namespace {
int ReadList(int kind, const char* path, int* loaded) {
  std::string file = path ? path : DataFilePath(kind);
  // The header is tested as ReadDataFileHeader tests it, from the same opening of the
  // file that the records are then read from.
  const bool kindTest = TakeKindTest();
  std::FILE* f = OpenReadBinary(file.c_str());
  if (!f) {
    SetLoaded(kind, loaded, 0);
    return Shown(LastFileError());
  }
  uint8_t headerBytes[DATA_FILE_HEADER_BYTES], infoBytes[DATA_FILE_INFO_BYTES];
  if (ReadBlock(headerBytes, sizeof headerBytes, f, file.c_str()) != 0) {
    const int error = LastFileError();
    TheFileSystem().CloseStream(f);
    SetLoaded(kind, loaded, 0);
    SetFileError(error);
    return Shown(error);
  }
  int r = CheckHeaderBytes(headerBytes, file.c_str(), kindTest, kind + 1, false);
  if (r != 0) {
    TheFileSystem().CloseStream(f);
    SetLoaded(kind, loaded, 0);
    return r;
  }
  if (ReadBlock(infoBytes, sizeof infoBytes, f, file.c_str()) != 0) {
    int error = LastFileError();
    CloseFile(f, file.c_str());
    SetLoaded(kind, loaded, 0);
    SetFileError(error);
    return Shown(error);
  }
  DataFileHeader header;
  DecodeHeader(headerBytes, &header);
  DataFileInfo info;
  DecodeInfo(infoBytes, &info);
  if (info.scrambleFlag != 0) {
    UnscrambleInfoBlock(infoBytes, info.scrambledKind);
    DecodeInfo(infoBytes, &info);
  }
  if (info.recordCount < 0) {  // a damaged count: nothing of the file is taken
    CloseFile(f, file.c_str());
    SetFileError(file_error::BAD_HEADER);
    NoteFileName(file.c_str());
    SetLoaded(kind, loaded, 0);
    return Shown(file_error::BAD_HEADER);
  }
  r = ReadRecords(f, file.c_str(), kind, header, info);
  int readError = LastFileError();
  CloseFile(f, file.c_str());
  if (r != 0) {
    SetLoaded(kind, loaded, 0);
    if (r > 0) SetFileError(readError);
    return r;
  }
  SetFileError(0);
  SetLoaded(kind, loaded, 1);
  NoteFileKnown(file.c_str());
  return 0;
}

}  // namespace

FileState ExamineDataFile(const char* path, int expectedKindWord) {
  uint8_t bytes[DATA_FILE_HEADER_BYTES + DATA_FILE_INFO_BYTES];
  int32_t size = 0;
  const int error = LastFileError();
  const bool there = FileExists(path) && FileSize(path, &size) == 0;
  const bool read = there && size >= static_cast<int32_t>(sizeof bytes) && ReadAt(path, bytes, sizeof bytes, 0) == 0;
  SetFileError(error);
  if (!there) return FileState::Unreadable;
  if (!read) return size < static_cast<int32_t>(sizeof bytes) ? FileState::Damaged : FileState::Unreadable;
  DataFileHeader header;
  DecodeHeader(bytes, &header);
  if (header.mark != DATA_FILE_MARK || !ReadableFormatVersion(header.formatVersion) ||
      (expectedKindWord != 0 && header.kindWord != expectedKindWord))
    return FileState::Damaged;
  uint8_t* infoBytes = bytes + DATA_FILE_HEADER_BYTES;
  DataFileInfo info;
  DecodeInfo(infoBytes, &info);
  if (info.scrambleFlag != 0) {
    UnscrambleInfoBlock(infoBytes, info.scrambledKind);
    DecodeInfo(infoBytes, &info);
  }
  const int64_t needed = static_cast<int64_t>(sizeof bytes) + static_cast<int64_t>(info.recordCount) * CD_RECORD_SIZE;
  return info.recordCount < 0 || size < needed ? FileState::Damaged : FileState::Whole;
}

bool OfferBackupInstead(const char* path, const std::function<FileState(const char*)>& examine) {
  const std::string backup = BackupName(path);
  if (examine(path) != FileState::Damaged || examine(backup.c_str()) != FileState::Whole) return false;
  if (!AskYesNo("ﾌｧｲﾙが壊れています。代わりにﾊﾞｯｸｱｯﾌﾟを開きますか？"_sj, backup.c_str())) return false;
  std::string aside;
  if (TakeBackupInstead(path, &aside) != 0) {
    ShowFileError();
    return false;
  }
  User().Inform("壊れたﾌｧｲﾙは次の名前で残しました。"_sj, aside.c_str());
  return true;
}

int LoadList(int kind, const char* path, int* loaded) {
  // A file that fails its checks, with a whole .BAK beside it, may be replaced by the
  // .BAK's contents and read again, with the same kind test.
  const bool kindTest = g_data.kindTest;
  const std::string file = path ? path : DataFilePath(kind);
  const int r = ReadList(kind, file.c_str(), loaded);
  const int kindWord = kindTest ? kind + 1 : 0;
  if (r == 0 || !OfferBackupInstead(file.c_str(), [&](const char* p) { return ExamineDataFile(p, kindWord); }))
    return r;
  g_data.kindTest = kindTest;
  return ReadList(kind, file.c_str(), loaded);
}

namespace {

// Closes a data file written with OpenWriteBinary: it takes its name only when every write
// went through. 0, or the first error after its box; the file as it is now is this run's.
int FinishWrittenFile(std::FILE* f, const std::string& file) {
  const int writeError = LastFileError();
  const int closeError = CloseFile(f, file.c_str());
  const int error = writeError != 0 ? writeError : closeError;
  if (error != 0) {
    SetFileError(error);
    return Shown(error);
  }
  NoteFileKnown(file.c_str());
  return 0;
}

// The records in use of a list as the file holds them (scrambled when the run scrambles),
// and their count; false after the store's error box.
bool ListRecordImages(int kind, std::vector<uint8_t>* records, int* count) {
  records->reserve(static_cast<size_t>(ListCapacity(kind)) * CD_RECORD_SIZE);
  *count = 0;
  for (int i = 0; i < ListCapacity(kind); ++i) {
    CdRecord r;
    if (GetStoreCdRecord(kind, i, &r) != 0) {
      ShowStoreError(kind);
      return false;
    }
    if (!r.inUse) continue;
    uint8_t image[CD_RECORD_SIZE];
    EncodeRecord(r, image);
    if (g_data.scramble) ScrambleRecordImage(image, kind);
    records->insert(records->end(), image, image + CD_RECORD_SIZE);
    ++*count;
  }
  return true;
}

// The header and information block of a list's file before its records; `info` brings
// the creation stamp and the memo.
std::vector<uint8_t> ListFileHead(int kind, DataFileInfo info, int count) {
  std::vector<uint8_t> head(DATA_FILE_HEADER_BYTES + DATA_FILE_INFO_BYTES);
  EncodeHeader(MakeDataFileHeader(DATA_FILE_KINDS[kind].title, "", static_cast<int16_t>(kind + 1)), head.data());
  info.recordCount = static_cast<int16_t>(count);
  info.scrambleFlag = g_data.scramble ? 1 : 0;
  info.scrambledKind = static_cast<int16_t>(g_data.scramble ? kind : 0);
  std::strncpy(reinterpret_cast<char*>(info.userIdentifier), system_control().userIdentifier(), 15);
  EncodeInfo(info, head.data() + DATA_FILE_HEADER_BYTES);
  if (g_data.scramble) ScrambleInfoBlock(head.data() + DATA_FILE_HEADER_BYTES, kind);
  return head;
}

// Writes a list to `file` (crash-safe) with the creation stamp and memo of `info`. 0, or
// the file error after its box.
int WriteListFile(int kind, const std::string& file, const DataFileInfo& info) {
  // The records first, into memory (counted as they come), then the file in one write.
  std::vector<uint8_t> records;
  int count = 0;
  if (!ListRecordImages(kind, &records, &count)) return -1;
  const std::vector<uint8_t> head = ListFileHead(kind, info, count);
  std::FILE* f = OpenWriteBinary(file.c_str());
  if (!f) return Shown(LastFileError());
  WriteBlock(head.data(), head.size(), f, file.c_str());
  if (LastFileError() == 0 && !records.empty()) WriteBlock(records.data(), records.size(), f, file.c_str());
  return FinishWrittenFile(f, file);
}

// The save of a list once it may go ahead: the questions of the creation stamp and the
// memo, then the file.
int SaveListNow(int kind, const std::string& file) {
  DataFileInfo info;
  bool keepStamp = false;
  if (User().Held(HELD_SHIFT) && FileExists(file.c_str()) &&
      AskYesNo("作成日時を変更しないで作成します！"_sj, file.c_str())) {
    uint8_t old[DATA_FILE_INFO_BYTES];
    if (ReadAt(file.c_str(), old, sizeof old, DATA_FILE_HEADER_BYTES) == 0) {
      DataFileInfo oldInfo;
      DecodeInfo(old, &oldInfo);
      info.createdAt = oldInfo.createdAt;
      if (g_data.commentFlag) std::memcpy(info.comment, oldInfo.comment, sizeof info.comment);
      keepStamp = true;
    }
    SetFileError(0);
  }
  if (g_data.commentFlag) {
    // The file memo: from the comment taken over, or else the one of the last such save.
    std::string memo = keepStamp ? std::string(info.comment) : g_data.comment;
    User().EditFileMemo(memo);
    std::vector<char> trimmed(memo.begin(), memo.end());
    trimmed.push_back('\0');
    trim_right(trimmed.data());
    g_data.comment = trimmed.data();
    std::memset(info.comment, 0, sizeof info.comment);
    std::strncpy(info.comment, g_data.comment.c_str(), 60);
  }
  if (!keepStamp) info.createdAt = StampNow();
  return WriteListFile(kind, file, info);
}

}  // namespace

int SaveList(int kind, const char* path) {
  if (!HasList(kind)) return -1;
  std::string file = path ? path : DataFilePath(kind);
  if (ConfirmSave(file.c_str()) != 0) return -1;
  return SaveListNow(kind, file);
}

std::vector<uint8_t> ListFileBytes(int kind) {
  std::vector<uint8_t> records;
  int count = 0;
  if (!HasList(kind) || !ListRecordImages(kind, &records, &count)) return {};
  DataFileInfo info;
  info.createdAt = StampNow();
  if (g_data.commentFlag) std::strncpy(info.comment, g_data.comment.c_str(), 60);
  std::vector<uint8_t> bytes = ListFileHead(kind, info, count);
  bytes.insert(bytes.end(), records.begin(), records.end());
  return bytes;
}

namespace {

// The record image of a slot as a save would store it, unscrambled: decoded and encoded
// again, so that two images of one record compare equal.
void NormalImage(const uint8_t* image, uint8_t* out) {
  CdRecord r;
  DecodeRecord(image, &r);
  EncodeRecord(r, out);
}

}  // namespace

bool ListMatchesFile(int kind, const char* path) {
  if (!HasList(kind)) return true;
  FileSystem& fs = TheFileSystem();
  std::FILE* f = fs.OpenNamedStream(WriteTargetOf(HostPath(path)).c_str(), "rb");
  std::vector<uint8_t> inUse;  // the list's records in use, in order
  for (int i = 0; i < ListCapacity(kind); ++i) {
    const uint8_t* image = StoreImage(kind, i);
    CdRecord r;
    if (!image) break;
    DecodeRecord(image, &r);
    if (!r.inUse) continue;
    uint8_t normal[CD_RECORD_SIZE];
    EncodeRecord(r, normal);
    inUse.insert(inUse.end(), normal, normal + CD_RECORD_SIZE);
  }
  if (!f) return inUse.empty();  // no file: only an empty list is nothing new
  uint8_t headerBytes[DATA_FILE_HEADER_BYTES], infoBytes[DATA_FILE_INFO_BYTES];
  bool same = fs.ReadStream(headerBytes, sizeof headerBytes, 1, f) == 1 && fs.ReadStream(infoBytes, sizeof infoBytes, 1, f) == 1;
  DataFileHeader header;
  DataFileInfo info;
  if (same) {
    DecodeHeader(headerBytes, &header);
    DecodeInfo(infoBytes, &info);
    if (info.scrambleFlag != 0) {
      UnscrambleInfoBlock(infoBytes, info.scrambledKind);
      DecodeInfo(infoBytes, &info);
    }
    same = header.mark == DATA_FILE_MARK && info.recordCount >= 0 &&
           static_cast<size_t>(info.recordCount) * CD_RECORD_SIZE == inUse.size();
  }
  const RecordUnscrambler unscramble = RecordUnscramblerFor(info.scrambledKind, header.formatVersion == OLD_DATA_FORMAT_VERSION);
  for (int i = 0; same && i < info.recordCount; ++i) {
    uint8_t image[CD_RECORD_SIZE], plain[CD_RECORD_SIZE], normal[CD_RECORD_SIZE];
    if (fs.ReadStream(image, sizeof image, 1, f) != 1) {
      same = false;
      break;
    }
    if (info.scrambleFlag != 0) {
      const unsigned zeros = unscramble(image, plain);
      TerminateUnscrambledTexts(plain, image, zeros);
    } else {
      std::memcpy(plain, image, sizeof plain);
      TerminateImageTexts(plain);
    }
    NormalImage(plain, normal);
    same = std::memcmp(normal, inUse.data() + static_cast<size_t>(i) * CD_RECORD_SIZE, CD_RECORD_SIZE) == 0;
  }
  fs.CloseStream(f);
  return same;
}

int CreateDataFile(int kind) {
  if (!HasList(kind)) return -1;
  std::string file = DataFilePath(kind);
  if (ConfirmSave(file.c_str()) != 0) return -1;
  uint8_t headerBytes[DATA_FILE_HEADER_BYTES], infoBytes[DATA_FILE_INFO_BYTES] = {};
  EncodeHeader(MakeDataFileHeader(DATA_FILE_KINDS[kind].title, "", static_cast<int16_t>(kind + 1)),
               headerBytes);
  CdRecord cleared;
  ClearRecord(&cleared);
  uint8_t image[CD_RECORD_SIZE];
  EncodeRecord(cleared, image);
  std::FILE* f = OpenWriteBinary(file.c_str());
  if (!f) return Shown(LastFileError());
  WriteBlock(headerBytes, sizeof headerBytes, f, file.c_str());
  if (LastFileError() == 0) WriteBlock(infoBytes, sizeof infoBytes, f, file.c_str());
  for (int i = 0; i < ListCapacity(kind) && LastFileError() == 0; ++i) {
    WriteBlock(image, sizeof image, f, file.c_str());
  }
  if (int error = FinishWrittenFile(f, file.c_str()); error != 0) return error;
  return ClearListFrom(kind, 0);
}

int SaveListWithBackup(int kind, int direct) {
  std::string file = DataFilePath(kind);
  if (direct == SAVE_DIRECT) return WithSaveWarnings(SaveList(kind, nullptr));
  if (!HasList(kind) || ConfirmSave(file.c_str()) != 0) return -1;
  // The save shows its own failures; a refused or failed backup is shown here, and what a
  // save that was done could not do after it.
  bool saveRan = false;
  int r = SaveThroughBackup(file.c_str(), [&] {
    saveRan = true;
    return SaveListNow(kind, file);
  });
  if (r != 0 && !saveRan) return Shown(LastFileError());
  return WithSaveWarnings(r);
}

int LoadDefaultList(int kind, int* loaded) {
  int r = CheckDataDirectories();
  if (r != 0) return r;
  User().ShowWait();
  std::string file = DataFilePath(kind);
  int result = -1;
  if (FileExists(file.c_str())) {
    result = LoadList(kind, nullptr, loaded) == 0 ? 0 : -1;
  } else {
    User().HideWait();
    std::string question = std::string(DATA_FILE_KINDS[kind].title) + "ﾃﾞｰﾀﾌｧｲﾙを新規作成します。"_sj;
    if (AskYesNo(question.c_str(), file.c_str()) && WithSaveWarnings(CreateDataFile(kind)) == 0) result = 0;
  }
  User().HideWait();
  SetLoaded(kind, loaded, result == 0 ? 1 : 0);
  return result;
}

int CheckDataDirectories() {
  for (int n = 1; n <= 3; ++n) {
    std::string dir = DataDirectory(n);
    while (CheckDrive(dir.c_str(), true) != 0) {
      int answer = User().Ask(Question::RetryIgnoreCancel, 10, FileErrorText(LastFileError()), dir.c_str());
      if (answer == ANSWER_CANCEL) return ANSWER_CANCEL;
      if (answer == ANSWER_IGNORE) break;
    }
    if (dir.empty() || DirectoryExists(dir.c_str())) continue;
    if (AskYesNo("データディレクトリがありません。作成します。"_sj, dir.c_str()) &&
        MakeDirectoryPath(dir.c_str()) != 0) {
      ShowFileError();
      return 0;
    }
  }
  return 0;
}

int CheckUserFileName(const char* name, bool askOverwrite, bool showMessages) {
  char normal[256];
  std::snprintf(normal, sizeof normal, "%s", name ? name : "");
  remove_all_blanks(normal);
  to_upper_ascii(normal);
  const char* last = normal;
  for (const char* p = normal; *p; ++p) {
    if (is_lead_byte(static_cast<unsigned char>(*p)) && p[1]) {
      ++p;
      continue;
    }
    if (*p == '\\' || *p == '/' || *p == ':') last = p + 1;
  }
  const char* dot = std::strrchr(last, '.');
  size_t nameLength = dot ? static_cast<size_t>(dot - last) : std::strlen(last);
  size_t extLength = dot ? std::strlen(dot) : 0;
  if (nameLength < 1 || nameLength > 8 || extLength > 4) {
    if (showMessages) ErrorBox(name, "ﾌｧｲﾙ名が不正です！中止します。"_sj);
    return -1;
  }
  for (const char* system : SYSTEM_FILE_NAMES) {
    if (std::strcmp(last, system) == 0) {
      if (showMessages) ErrorBox(name, "このﾌｧｲﾙ名はｼｽﾃﾑで使用しています！中止します。"_sj);
      return -1;
    }
  }
  if (askOverwrite && FileExists(normal) && !AskYesNo(name, "上書きします。"_sj)) return -1;
  return 0;
}

void TerminateRecordTexts(CdRecord* r) {
  for (auto [text, size] : {std::pair{r->barcode, sizeof r->barcode}, {r->userCode, sizeof r->userCode},
                            {r->artistCode, sizeof r->artistCode}, {r->title, sizeof r->title},
                            {r->artist, sizeof r->artist}}) {
    if (!std::memchr(text, 0, size)) text[size - 1] = '\0';
  }
}

}  // namespace velm
