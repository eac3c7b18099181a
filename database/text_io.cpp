#include "database/text_io.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "database/record_lists.h"
#include "storage/data_file.h"
#include "storage/file_access.h"
#include "ui/dialog.h"
#include "ui/screen_lines.h"
#include "ui/text_util.h"

namespace velm {
namespace {

CsvImportState g_import;

constexpr size_t kReadBytes = 256;  // at most 255 bytes are taken per read

std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

int WriteLine(std::FILE* f, const char* path, const std::string& line) {
  std::string withEnd = line + "\r\n";
  return WriteBlock(withEnd.data(), withEnd.size(), f, path);
}

// Stops or goes on after an error: 0 to skip the line, -1 to stop.
int AskContinue() {
  DialogStyle& s = dialog_style();
  s.row = 12;
  int answer = ask_continue_stop(s, "エラーが発生しました！", nullptr);
  dialog_style_reset();
  return answer == 5 ? 0 : -1;
}

// The fields of a line, each up to the next comma that is not a trail byte.
std::vector<std::string> SplitFields(const std::string& line, std::vector<size_t>* starts) {
  std::vector<std::string> fields;
  size_t begin = 0;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && is_lead_byte(static_cast<unsigned char>(line[i])) && i + 1 < line.size()) {
      ++i;
      continue;
    }
    if (i == line.size() || line[i] == ',') {
      fields.push_back(line.substr(begin, i - begin));
      starts->push_back(begin);
      begin = i + 1;
    }
  }
  return fields;
}

std::string Removed(std::string text, char* (*removal)(char*)) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  removal(buffer.data());
  return buffer.data();
}

void PutText(char* field, size_t size, const std::string& text, size_t fill) {
  std::memset(field, 0, size);
  std::string padded = text;
  if (padded.size() < fill) padded.append(fill - padded.size(), ' ');
  std::memcpy(field, padded.data(), std::min(padded.size(), size - 1));
}

long Decimal(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

// The line after its comment, line breaks, TABs, and blanks and quotes outside quotes.
std::string Cleaned(const char* raw) {
  std::string line(raw);
  for (size_t i = 0; i < line.size(); ++i) {
    if (is_lead_byte(static_cast<unsigned char>(line[i])) && i + 1 < line.size()) {
      ++i;
    } else if (line[i] == ';') {
      line.resize(i);
      break;
    }
  }
  line = Removed(line, remove_line_breaks);
  line = Removed(line, remove_tabs);
  return Removed(line, remove_blanks_unquoted);
}

int CountCommas(const std::string& line) { return count_char(line.c_str(), ','); }

bool AdditionListFull() {
  CdRecord last;
  if (GetListRecord(ADD_, ListCapacity(ADD_) - 1, &last) != 0) return true;
  return last.inUse != 0;
}

}  // namespace

CsvImportState& csv_import_state() { return g_import; }

std::string FormatCsvLine(const CdRecord& r) {
  char line[512];
  std::snprintf(line, sizeof line,
                "\"%-*s\",\"%-*s\",\"%-*s\",\"%-*s\",\"%-*s\",%-*s,%-*s,%-*s,%-*s,%2d,%2d,%2d,%2d,%-*s,%-*s", 14,
                Text(r.barcode, 16).c_str(), 14, Text(r.userCode, 16).c_str(), 30, Text(r.artistCode, 32).c_str(),
                40, Text(r.title, 42).c_str(), 40, Text(r.artist, 42).c_str(), 8, FormatClockTime(r.time).c_str(),
                10, FormatDate(r.releaseDate).c_str(), 10, FormatDate(r.dataRegistrationDate).c_str(), 10,
                FormatDate(r.rentalStartDate).c_str(), r.trackCount, r.trackPosition, r.kind, r.infoAttribute, 16,
                FormatStamp(r.registeredAt).c_str(), 16, FormatStamp(r.deletedAt).c_str());
  return line;
}

int write_csv(const char* path, int kind, int count) {
  std::FILE* f = OpenWriteText(path);
  if (!f) {
    ShowFileError();
    return -1;
  }
  for (int i = 0; i < count && i < ListCapacity(kind); ++i) {
    CdRecord r;
    if (GetListRecord(kind, i, &r) != 0) {
      CloseFile(f, path);
      return -1;
    }
    if (r.inUse != 1) continue;
    if (WriteLine(f, path, FormatCsvLine(r)) != 0) {
      int error = LastFileError();
      CloseFile(f, path);
      SetFileError(error);
      ShowFileError();
      return error;
    }
  }
  if (CloseFile(f, path) != 0) {
    ShowFileError();
    return LastFileError();
  }
  return 0;
}

int parse_csv_line(const char* raw) {
  std::string line = raw;
  std::vector<size_t> starts;
  std::vector<std::string> fields = SplitFields(line, &starts);
  fields.resize(15);
  starts.resize(15, line.size());
  auto lengthError = [&](int index, const char* message) {
    std::string rest = starts[index] < line.size() ? line.substr(starts[index]) : "";
    char cut[80];
    copy_columns(cut, rest.c_str(), 76);
    message_box(20, 10, 0x40, 4, message, cut[0] ? cut : nullptr);
    return AskContinue();
  };
  const std::string barcode = Removed(fields[0], remove_blanks);
  if (barcode.size() > 14) return lengthError(0, "ﾊﾞｰｺｰﾄﾞ文字数が異常です。");
  const std::string userCode = Removed(fields[1], remove_blanks);
  if (userCode.size() > 14) return lengthError(1, "ﾕｰｻﾞｰｺｰﾄﾞ文字数が異常です。");
  const std::string artistCode = Removed(fields[2], remove_blanks);
  if (artistCode.size() > 30) return lengthError(2, "ｱｰﾁｽﾄｺｰﾄﾞ文字数が異常です。");
  if (fields[3].size() > 40) return lengthError(3, "タイトル名文字数が異常です。");
  if (fields[4].size() > 40) return lengthError(4, "アーチスト名文字数が異常です。");
  if (fields[5].size() > 8) return lengthError(5, "時間(秒)文字数が異常です。");
  CdRecord r;
  ClearRecord(&r);
  if (ParseTimeText(fields[5].c_str(), &r.time) != 0) return AskContinue();
  static const char* const kDateMessages[3] = {"発売日文字数が異常です。", "ﾃﾞｰﾀ登録日文字数が異常です。",
                                               "ﾚﾝﾀﾙ開始日文字数が異常です。"};
  CalendarDate* dates[3] = {&r.releaseDate, &r.dataRegistrationDate, &r.rentalStartDate};
  for (int d = 0; d < 3; ++d) {
    if (fields[6 + d].size() > 10) return lengthError(6 + d, kDateMessages[d]);
    if (ParseDateText(fields[6 + d].c_str(), dates[d]) != 0) return AskContinue();
  }
  r.trackCount = static_cast<int16_t>(Decimal(fields[9]));
  r.trackPosition = static_cast<int16_t>(Decimal(fields[10]));
  r.kind = static_cast<int16_t>(Decimal(fields[11]));
  r.infoAttribute = static_cast<int16_t>(Decimal(fields[12]));
  PutText(r.barcode, sizeof r.barcode, barcode, 14);
  PutText(r.userCode, sizeof r.userCode, userCode, 14);
  PutText(r.artistCode, sizeof r.artistCode, artistCode, 30);
  PutText(r.title, sizeof r.title, fields[3], 40);
  PutText(r.artist, sizeof r.artist, fields[4], 40);
  r.inUse = 1;
  if (CheckRecord(r) != 0) return AskContinue();
  if (add_to_addition_list(r) != 0) return -1;
  ++g_import.imported;
  return 0;
}

int read_csv(const char* path) {
  std::FILE* f = OpenReadText(path);
  if (!f) {
    ShowFileError();
    return -1;
  }
  g_import = CsvImportState{};
  const int capacity = ListCapacity(ADD_);
  int result = 0;
  char buffer[kReadBytes];
  while (std::fgets(buffer, sizeof buffer, f)) {
    if (key_waiting() && check_abort_key(20, 12) == 1) break;
    std::string line = Cleaned(buffer);
    if (line.empty()) continue;
    int commas = CountCommas(line);
    if (commas < 11) {
      char count[32];
      std::snprintf(count, sizeof count, ",の数=[%2d]", commas);
      message_box(20, 10, 0x40, 4, "無効な行です！", count);
      if (AskContinue() != 0) {
        result = -1;
        break;
      }
      continue;
    }
    // The addition list keeps its older entries: the import stops when it is full.
    if (g_import.imported >= capacity || AdditionListFull()) {
      message_box(20, 10, 0x40, 4, "すべてのﾃﾞｰﾀを登録出来ませんでした！", nullptr);
      break;
    }
    char progress[64];
    std::snprintf(progress, sizeof progress, "ﾃﾞｰﾀ行位置=[%5d](%5d)", g_import.validLines + 1, g_import.imported + 1);
    put_text_at(2, 22, progress);
    int parsed = parse_csv_line(line.c_str());
    ++g_import.validLines;
    if (parsed != 0) {
      result = -1;
      break;
    }
    if (g_import.imported >= capacity) {
      message_box(20, 10, 0x40, 4, "すべてのﾃﾞｰﾀを登録出来ませんでした！", nullptr);
      break;
    }
  }
  if (CloseFile(f, path) != 0) {
    ShowFileError();
    return -1;
  }
  return result;
}

int write_distribution_text(const char* path, const DistributionResult& result) {
  std::FILE* f = OpenWriteText(path);
  if (!f) {
    ShowFileError();
    return -1;
  }
  const char* headings[3] = {"A面", "B面", "未収録"};
  const int16_t* lists[3] = {result.sideA, result.sideB, result.notRecorded};
  const int counts[3] = {result.countA, result.countB, result.countNotRecorded};
  for (int l = 0; l < 3; ++l) {
    if (counts[l] <= 0) continue;
    if (WriteLine(f, path, headings[l]) != 0) break;
    for (int i = 0; i < counts[l] && i < MAX_TAPE_TRACKS; ++i) {
      int position = lists[l][i];
      if (position < 1 || position > MAX_TAPE_TRACKS) continue;
      const CdRecord& r = result.records[position - 1];
      char line[256];
      std::snprintf(line, sizeof line, "%2d %-*s %-*s %-*s %2d", i + 1, 40, Text(r.title, 42).c_str(), 40,
                    Text(r.artist, 42).c_str(), 8, FormatPlayingTime(r.time).c_str(), result.order[position - 1] + 1);
      if (WriteLine(f, path, line) != 0) break;
    }
    if (LastFileError() != 0) break;
  }
  int error = LastFileError();
  int closeError = CloseFile(f, path);
  if (error == 0) error = closeError;
  if (error != 0) {
    SetFileError(error);
    ShowFileError();
    return error;
  }
  return 0;
}

}  // namespace velm
