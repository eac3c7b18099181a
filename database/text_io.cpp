#include "database/text_io.h"

#include <algorithm>
#include <array>
#include <new>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "database/record_lists.h"
#include "storage/data_file.h"
#include "storage/file_access.h"
#include "storage/record_store.h"
#include "core/user_port.h"
#include "core/sjis/sjis_convert.h"
#include "core/sjis/text_scan.h"
#include "core/text_util.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

CsvImportState g_import;

// The records of one import, put at the top of the addition list in one pass when the
// import ends, last line first: the order one insertion per line would give.
struct ImportBatch {
  std::vector<CdRecord> records;
  int room = 0;  // insertions before the list's last slot would be pushed out
  // The registration stamp of the last clock reading: records read in the same second
  // share it.
  time_t stampSecond = -1;
  DateTimeStamp stamp = 0;
};
ImportBatch* g_batch = nullptr;


std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The "continue" answer of Question::ContinueStop.
constexpr int CONTINUE_ANSWER = 5;

// Stops or goes on after an error: 0 to skip the line, -1 to stop.
int AskContinue() {
  int answer = User().Ask(Question::ContinueStop, 12, "エラーが発生しました！"_sj, nullptr);
  return answer == CONTINUE_ANSWER ? 0 : -1;
}

// The first 15 fields of a line, each up to the next comma that is not a trail byte, as
// views into the line with the place each starts; fields the line lacks are empty and
// start at its end.
constexpr int kCsvFields = 15;
struct LineFields {
  std::array<std::string_view, kCsvFields> text;
  std::array<size_t, kCsvFields> starts;
};
LineFields SplitFields(const std::string& line) {
  LineFields f;
  f.starts.fill(line.size());
  int n = 0;
  size_t begin = 0;
  for (size_t i = 0; i <= line.size() && n < kCsvFields; ++i) {
    // ASCII characters other than commas are stepped over a run at a time.
    if (i < line.size()) i += ascii_run<','>(line.data() + i, line.size() - i);
    if (i < line.size() && is_lead_byte(static_cast<unsigned char>(line[i])) && i + 1 < line.size()) {
      ++i;
      continue;
    }
    if (i == line.size() || line[i] == ',') {
      f.text[static_cast<size_t>(n)] = std::string_view(line).substr(begin, i - begin);
      f.starts[static_cast<size_t>(n)] = begin;
      ++n;
      begin = i + 1;
    }
  }
  return f;
}

// A code field without its single-byte blanks (a double-byte character stays whole, and
// the field ends at a NUL byte as a C string would): its first bytes and its whole length,
// which is all the length checks ask for.
struct CodeText {
  char bytes[32];
  size_t size = 0;
  std::string_view text() const { return std::string_view(bytes, std::min(size, sizeof bytes)); }
};
CodeText WithoutBlanks(std::string_view field) {
  CodeText code;
  auto keep = [&code](const char* from, size_t n) {
    if (code.size < sizeof code.bytes) std::memcpy(code.bytes + code.size, from, std::min(n, sizeof code.bytes - code.size));
    code.size += n;
  };
  const char* p = field.data();
  const char* const end = p + field.size();
  while (p < end && *p) {
    if (*p == ' ') {
      p += byte_run<' '>(p, static_cast<size_t>(end - p));
      continue;
    }
    const size_t plain = ascii_run<' ', '\0'>(p, static_cast<size_t>(end - p));
    if (plain > 0) {
      keep(p, plain);
      p += plain;
      continue;
    }
    const size_t n = is_lead_byte(static_cast<unsigned char>(*p)) && p + 1 < end && p[1] ? 2 : 1;
    keep(p, n);
    p += n;
  }
  return code;
}

// `text` into a field of `size` bytes, blank-padded to `fill` columns, always ended by a NUL.
void PutText(char* field, size_t size, std::string_view text, size_t fill) {
  std::memset(field, 0, size);
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  if (n < fill) std::memset(field + n, ' ', std::min(fill, size - 1) - n);
}

// The text read as strtol reads a decimal number, without a copy of it: white space, a
// sign, then digits up to the first other byte; beyond the range of long it sticks at the
// range's ends.
long Decimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const unsigned long limit = negative ? 0ul - static_cast<unsigned long>(LONG_MIN) : LONG_MAX;
  unsigned long value = 0;
  bool beyond = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const unsigned long digit = static_cast<unsigned long>(text[i] - '0');
    if (beyond || value > (limit - digit) / 10)
      beyond = true;
    else
      value = value * 10 + digit;
  }
  if (beyond) return negative ? LONG_MIN : LONG_MAX;
  return negative ? static_cast<long>(0ul - value) : static_cast<long>(value);
}

// The line after its comment, line breaks, TABs, and blanks and quotes outside quotes.
// One pass over the characters (a lead byte and its trail are one): the comment from the
// first ';' is cut; CR, LF and TAB go; outside quotes the blanks (a full-width one too)
// go; every quote goes and switches between inside and outside.
std::string Cleaned(const char* raw) {
  const size_t length = std::strlen(raw);
  std::string line(length, '\0');  // the cleaned line is never ahead of the raw one
  char* out = line.data();
  bool quoted = false;
  const char* const end = raw + length;
  for (const char* p = raw; *p;) {
    // ASCII characters none of which is cut, dropped or switches the quotes (nor a blank
    // outside quotes) go over as they are, a run at a time. A run is looked for only
    // when one begins here: blanks and quotes often come one after another, and each
    // would start a search that finds nothing.
    const unsigned char first = static_cast<unsigned char>(*p);
    if (first < 0x80 && first != ';' && first != '"' && first != '\r' && first != '\n' && first != '\t' &&
        (quoted || first != ' ')) {
      const size_t avail = static_cast<size_t>(end - p);
      const size_t run = quoted ? copy_ascii_run<';', '"', '\r', '\n', '\t'>(p, avail, out)
                                : copy_ascii_run<';', '"', '\r', '\n', '\t', ' '>(p, avail, out);
      out += run;
      p += run;
      continue;
    }
    if (is_lead_byte(static_cast<unsigned char>(*p)) && p[1]) {
      const bool fullWidthBlank = static_cast<unsigned char>(p[0]) == 0x81 && static_cast<unsigned char>(p[1]) == 0x40;
      if (quoted || !fullWidthBlank) {
        *out++ = p[0];
        *out++ = p[1];
      }
      p += 2;
      continue;
    }
    const char c = *p++;
    if (c == ';') break;
    if (c == '\r' || c == '\n' || c == '\t') continue;
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted || c != ' ') *out++ = c;
  }
  line.resize(static_cast<size_t>(out - line.data()));
  return line;
}

int CountCommas(const std::string& line) { return count_char(line.c_str(), ','); }

// The control bytes left in a cleaned line (ESC, BEL, DEL and the like, which would reach
// the screen and the printer streams) become "?"; their count. No trail byte of Shift-JIS
// is a control byte, so the line is not read character by character.
int ReplaceControlBytes(std::string* line) {
  int count = 0;
  for (char& c : *line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = '?';
      ++count;
    }
  return count;
}


}  // namespace

CsvImportState& csv_import_state() { return g_import; }

namespace {

// The bytes of a text that the import's length test counts: a code field loses its
// half-width blanks first.
size_t CountedLength(const std::string& text, bool code) {
  return code ? text.size() - static_cast<size_t>(std::count(text.begin(), text.end(), ' ')) : text.size();
}

// A text as the export writes it: ',', ';' and '"' (which would end the field, start a
// comment or be dropped on import) become their full-width forms. A text that then no
// longer fits the import's width loses its trailing blanks, then its last characters.
std::string ExportedText(const char* field, size_t size, size_t width, bool code, CsvExportCounts* counts) {
  std::string text = Text(field, size);
  if (text.find_first_of(",;\"") == std::string::npos) return text;
  static const std::string kComma = "，"_sj, kSemicolon = "；"_sj, kQuote = "＂"_sj;
  std::string out;
  int replaced = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (is_lead_byte(static_cast<unsigned char>(c)) && i + 1 < text.size()) {
      out += text.substr(i++, 2);
    } else if (c == ',' || c == ';' || c == '"') {
      out += c == ',' ? kComma : c == ';' ? kSemicolon : kQuote;
      ++replaced;
    } else {
      out += c;
    }
  }
  if (replaced == 0) return text;  // each was the second byte of a double-byte code
  if (counts) counts->replaced += replaced;
  if (CountedLength(out, code) <= width) return out;
  out.erase(out.find_last_not_of(' ') + 1);
  if (CountedLength(out, code) > width) {
    // Whole characters only: the cut is made at the last character start that fits.
    size_t keep = 0, counted = 0;
    for (size_t i = 0; i < out.size();) {
      const size_t n = is_lead_byte(static_cast<unsigned char>(out[i])) && i + 1 < out.size() ? 2 : 1;
      const size_t add = code && out[i] == ' ' ? 0 : n;
      if (counted + add > width) break;
      counted += add;
      i += n;
      keep = i;
    }
    out.resize(keep);
    if (counts) ++counts->shortened;
  }
  return out;
}

}  // namespace

std::string FormatCsvLine(const CdRecord& r, CsvExportCounts* counts) {
  char line[512];
  std::snprintf(line, sizeof line,
                "\"%-*s\",\"%-*s\",\"%-*s\",\"%-*s\",\"%-*s\",%-*s,%-*s,%-*s,%-*s,%2d,%2d,%2d,%2d,%-*s,%-*s", 14,
                ExportedText(r.barcode, 16, 14, true, counts).c_str(), 14,
                ExportedText(r.userCode, 16, 14, true, counts).c_str(), 30,
                ExportedText(r.artistCode, 32, 30, true, counts).c_str(), 40,
                ExportedText(r.title, 42, 40, false, counts).c_str(), 40,
                ExportedText(r.artist, 42, 40, false, counts).c_str(), 8, FormatClockTime(r.time).c_str(),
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
  CsvExportCounts changed;
  for (int i = 0; i < count && i < ListCapacity(kind); ++i) {
    CdRecord r;
    if (GetListRecord(kind, i, &r) != 0) {
      CloseFile(f, path);
      return -1;
    }
    if (r.inUse != 1) continue;
    if (WriteCrLfLine(f, path, FormatCsvLine(r, &changed)) != 0) {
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
  ShowSaveWarnings();
  if (changed.replaced > 0) {
    char counts[96];
    int n = std::snprintf(counts, sizeof counts, "置き換えた文字数=[%5d]"_sj, changed.replaced);
    if (changed.shortened > 0)
      std::snprintf(counts + n, sizeof counts - static_cast<size_t>(n), "  切り詰めた項目数=[%5d]"_sj, changed.shortened);
    User().Inform("ﾃｷｽﾄ内の , ; \" を全角文字にしました。"_sj, counts);
  }
  return 0;
}

bool ParseCsvRecord(const std::string& line, CdRecord* out, CsvFieldError* error) {
  const LineFields split = SplitFields(line);
  const auto& fields = split.text;
  const auto& starts = split.starts;
  auto fail = [&](int index, const char* message) {
    error->field = index;
    error->message = message;
    error->rest = starts[index] < line.size() ? line.substr(starts[index]) : "";
    return false;
  };
  const CodeText barcode = WithoutBlanks(fields[0]);
  if (barcode.size > 14) return fail(0, "ﾊﾞｰｺｰﾄﾞ文字数が異常です。"_sj);
  const CodeText userCode = WithoutBlanks(fields[1]);
  if (userCode.size > 14) return fail(1, "ﾕｰｻﾞｰｺｰﾄﾞ文字数が異常です。"_sj);
  const CodeText artistCode = WithoutBlanks(fields[2]);
  if (artistCode.size > 30) return fail(2, "ｱｰﾁｽﾄｺｰﾄﾞ文字数が異常です。"_sj);
  if (fields[3].size() > 40) return fail(3, "タイトル名文字数が異常です。"_sj);
  if (fields[4].size() > 40) return fail(4, "アーチスト名文字数が異常です。"_sj);
  if (fields[5].size() > 8) return fail(5, "時間(秒)文字数が異常です。"_sj);
  CdRecord& r = *out;
  ClearRecord(&r);
  if (ParseTimeText(std::string(fields[5]).c_str(), &r.time) != 0) return fail(5, nullptr);
  static const char* const kDateMessages[3] = {"発売日文字数が異常です。"_sj, "ﾃﾞｰﾀ登録日文字数が異常です。"_sj,
                                               "ﾚﾝﾀﾙ開始日文字数が異常です。"_sj};
  CalendarDate* dates[3] = {&r.releaseDate, &r.dataRegistrationDate, &r.rentalStartDate};
  for (int d = 0; d < 3; ++d) {
    if (fields[6 + d].size() > 10) return fail(6 + d, kDateMessages[d]);
    if (ParseDateText(std::string(fields[6 + d]).c_str(), dates[d]) != 0) return fail(6 + d, nullptr);
  }
  r.trackCount = static_cast<int16_t>(Decimal(fields[9]));
  r.trackPosition = static_cast<int16_t>(Decimal(fields[10]));
  r.kind = static_cast<int16_t>(Decimal(fields[11]));
  r.infoAttribute = static_cast<int16_t>(Decimal(fields[12]));
  PutText(r.barcode, sizeof r.barcode, barcode.text(), 14);
  PutText(r.userCode, sizeof r.userCode, userCode.text(), 14);
  PutText(r.artistCode, sizeof r.artistCode, artistCode.text(), 30);
  PutText(r.title, sizeof r.title, fields[3], 40);
  PutText(r.artist, sizeof r.artist, fields[4], 40);
  r.inUse = 1;
  return true;
}

std::string CleanCsvLine(const char* raw) { return Cleaned(raw); }

int parse_csv_line(const char* raw) {
  CdRecord r;
  CsvFieldError error;
  if (!ParseCsvRecord(raw, &r, &error)) {
    // A time or date the parser refused has shown its own message already.
    if (error.message) {
      char cut[80];
      copy_columns(cut, error.rest.c_str(), 76);
      ReportError(error.message, cut[0] ? cut : nullptr);
    }
    ++g_import.refused;
    return AskContinue();
  }
  if (CheckRecord(r) != 0) {
    ++g_import.refused;
    return AskContinue();
  }
  if (g_batch) {
    const time_t now = ClockSeconds();
    if (now != g_batch->stampSecond) {
      g_batch->stampSecond = now;
      g_batch->stamp = StampAt(now);
    }
    r.registeredAt = g_batch->stamp;
    g_batch->records.push_back(r);
  } else if (add_to_addition_list(r) != 0) {
    return -1;
  }
  ++g_import.imported;
  return 0;
}

namespace {

// The import's records, last line first: the order one insertion per line would give.
int FlushBatch(ImportBatch& batch) {
  std::vector<CdRecord> top(batch.records.rbegin(), batch.records.rend());
  batch.records.clear();
  return insert_at_top(ADD_, top);
}

// An import file read line by line in pieces, so that a file of any size takes bounded
// memory. Lines end with LF, CR LF or a lone CR. The start of the file decides its
// encoding: a byte-order mark, or non-ASCII bytes that are mostly valid UTF-8, make it
// UTF-8 (converted); anything else is Shift-JIS, made valid.
class CsvLineReader {
 public:
  explicit CsvLineReader(std::FILE* f) : file_(f) {}

  // False when the start of the file holds a NUL byte: it is no text file.
  bool Start() {
    Fill();
    const std::string start(buffer_.data(), std::min<size_t>(length_, 4096));
    if (start.find('\0') != std::string::npos) return false;
    if (length_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) {
      utf8_ = true;
      decided_ = true;
      next_ = 3;
    }
    return true;
  }

  // The next line as Shift-JIS, without its end; false after the last one. A line of more
  // than kMaxLineBytes bytes comes back empty with *tooLong set: the rest of it is skipped.
  bool Next(std::string* line, bool* tooLong) {
    line->clear();
    *tooLong = false;
    bool any = false;
    for (;;) {
      // The bytes up to the line's end that the buffer holds, taken at once.
      if (next_ < length_) {
        const char* start = buffer_.data() + next_;
        size_t run = length_ - next_;
        if (const void* lf = std::memchr(start, '\n', run)) run = static_cast<size_t>(static_cast<const char*>(lf) - start);
        if (const void* cr = std::memchr(start, '\r', run)) run = static_cast<size_t>(static_cast<const char*>(cr) - start);
        if (run > 0) {
          any = true;
          const size_t keep = line->size() <= kKeptBytes ? std::min(run, kKeptBytes + 1 - line->size()) : 0;
          line->append(start, keep);
          if (keep < run) *tooLong = true;
          next_ += run;
          continue;
        }
      }
      int c = Get();
      if (c == EOF) break;
      any = true;
      if (c == '\n') break;
      if (c == '\r') {
        if (Peek() == '\n') Get();
        break;
      }
      // Enough is kept to tell a long line; the rest of it is only counted past.
      if (line->size() <= kKeptBytes) {
        line->push_back(static_cast<char>(c));
      } else {
        *tooLong = true;
      }
    }
    if (!any) return false;
    *line = utf8_ ? terminal::SjisFromUtf8(*line, &replaced_) : terminal::ValidSjis(*line, &replaced_);
    if (*tooLong || line->size() > kMaxLineBytes) {
      *tooLong = true;
      line->clear();
    }
    return true;
  }

  int replaced() const { return replaced_; }
  bool failed() const { return std::ferror(file_) != 0; }

 private:
  static constexpr size_t kMaxLineBytes = 255;
  static constexpr size_t kKeptBytes = 4 * kMaxLineBytes;  // more than any line that fits

  // The text without a sequence cut off at its end by the size of the first read.
  static std::string CompleteSequences(std::string text) {
    size_t back = 0;
    while (back < 3 && back < text.size() &&
           (static_cast<unsigned char>(text[text.size() - 1 - back]) & 0xC0) == 0x80)
      ++back;
    if (back < text.size() && static_cast<unsigned char>(text[text.size() - 1 - back]) >= 0xC0)
      text.resize(text.size() - 1 - back);
    return text;
  }
  // The encoding is decided by the first piece that holds non-ASCII bytes (the lines
  // before it read the same either way).
  void Fill() {
    length_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    next_ = 0;
    if (decided_ || length_ == 0) return;
    const terminal::TextEncoding guess = terminal::GuessEncoding(CompleteSequences(std::string(buffer_.data(), length_)));
    if (guess == terminal::TextEncoding::UNDECIDED) return;
    utf8_ = guess == terminal::TextEncoding::UTF8;
    decided_ = true;
  }
  int Peek() {
    if (next_ >= length_) Fill();
    return next_ < length_ ? static_cast<unsigned char>(buffer_[next_]) : EOF;
  }
  int Get() {
    int c = Peek();
    if (c != EOF) ++next_;
    return c;
  }

  std::FILE* file_;
  std::array<char, 65536> buffer_{};
  size_t length_ = 0, next_ = 0;
  bool utf8_ = false, decided_ = false;
  int replaced_ = 0;
};

// Asks after an invalid line: 0 to go on with the next, -1 to stop.
int InvalidLine(const char* second) {
  ++g_import.refused;
  ReportError("無効な行です！"_sj, second);
  return AskContinue();
}

int ReadCsvLines(const char* path, std::FILE* f, ImportBatch& batch) {
  const int capacity = ListCapacity(ADD_);
  CsvLineReader reader(f);
  if (!reader.Start()) {
    ReportError("ﾃｷｽﾄﾌｧｲﾙではありません。"_sj, path);
    return -1;
  }
  int result = 0;
  std::string piece;
  bool tooLong = false;
  int controlBytes = 0;
  while (reader.Next(&piece, &tooLong)) {
    if (User().JobStopRequested()) break;
    if (tooLong) {
      if (InvalidLine("1行が255ﾊﾞｲﾄを超えています。"_sj) != 0) {
        result = -1;
        break;
      }
      continue;
    }
    std::string line = Cleaned(piece.c_str());
    if (line.empty()) continue;
    controlBytes += ReplaceControlBytes(&line);
    int commas = CountCommas(line);
    if (commas < 11) {
      char count[32];
      std::snprintf(count, sizeof count, ",の数=[%2d]"_sj, commas);
      if (InvalidLine(count) != 0) {
        result = -1;
        break;
      }
      continue;
    }
    // The addition list keeps its older entries: the import stops when it is full, and
    // nothing more of the file is read.
    if (g_import.imported >= capacity || static_cast<int>(batch.records.size()) >= batch.room) {
      ReportError("すべてのﾃﾞｰﾀを登録出来ませんでした！"_sj, nullptr);
      break;
    }
    // "ﾃﾞｰﾀ行位置=[%5d](%5d)", put together without printf as it is shown for every line.
    static const std::string kProgressHead = "ﾃﾞｰﾀ行位置=["_sj;
    char progress[64];
    char* end = std::copy(kProgressHead.begin(), kProgressHead.end(), progress);
    end = put_number(end, g_import.validLines + 1, 5);
    *end++ = ']';
    *end++ = '(';
    end = put_number(end, g_import.imported + 1, 5);
    *end++ = ')';
    *end = '\0';
    User().Progress(progress);
    int parsed = parse_csv_line(line.c_str());
    ++g_import.validLines;
    if (parsed != 0) {
      result = -1;
      break;
    }
    if (g_import.imported >= capacity) {
      ReportError("すべてのﾃﾞｰﾀを登録出来ませんでした！"_sj, nullptr);
      break;
    }
  }
  g_import.replaced = reader.replaced() + controlBytes;
  if (reader.failed()) {
    SetFileError(26);
    NoteFileName(path);
    ShowFileError();
    return -1;
  }
  return result;
}

}  // namespace

int read_csv(const char* path) {
  g_import = CsvImportState{};
  // A device, FIFO or folder is refused before it is opened: reading it could block.
  if (ExistsButNotRegular(path)) {
    ReportError("ﾃｷｽﾄﾌｧｲﾙではありません。"_sj, path);
    return -1;
  }
  std::FILE* f = OpenReadText(path);
  if (!f) {
    ShowFileError();
    return -1;
  }
  ImportBatch batch;
  batch.room = ListCapacity(ADD_) - 1 - last_used_slot(ADD_);
  g_batch = &batch;
  int result = -1;
  try {
    result = ReadCsvLines(path, f, batch);
  } catch (const std::bad_alloc&) {
    User().MemoryShort();
    result = -1;
  }
  g_batch = nullptr;
  if (CloseFile(f, path) != 0) {
    ShowFileError();
    result = -1;
  }
  if (FlushBatch(batch) != 0) return -1;
  if (g_import.replaced > 0) {
    char count[48];
    std::snprintf(count, sizeof count, "置き換えた文字数=[%5d]"_sj, g_import.replaced);
    User().Inform("Shift-JISにない文字を?に置き換えました。"_sj, count);
  }
  return result;
}


}  // namespace velm
