/*
 * Lays out a label job in three forms and delivers it as printer commands, as lines of text or as
 * J-cards in a PDF. The form functions write to a LabelSink, so the printer and the screen image
 * share one layout. On the printer path LabelText cuts text into pieces, SendPiece encodes them
 * and Put hands the bytes to the open PrintJob. That path shares g_label and g_labelJob, so
 * BeginLabelJob must succeed before any text is sent and EndLabelJob must follow. The rest
 * converts the 192-byte settings block and fills in defaults.
 */
#include "print/label_printer.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "print/jcard.h"
#include "print/pdf_renderer.h"
#include "print/printer_target.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "core/user_port.h"
#include "core/text_util.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

// Rows run from the largest type to the smallest, in the order LabelSizeRow numbers them. Lines
// per page over lines per inch is 11 in each row: 66 / 6, 88 / 8, 132 / 12.
const LabelPrintSize LABEL_PRINT_SIZES[3] = {
    {10, 0, 6, 94, 66},
    {8, 4, 8, 123, 88},
    {6, 3, 12, 167, 132},
};

// Indexed by the checked subTitleKind, then by side. The names are Shift-JIS, so MakeJCard
// converts them before use.
const char* const SIDE_NAMES[3][2] = {{"Ａ面"_sj, "Ｂ面"_sj}, {"SIDE-A", "SIDE-B"}, {"A:", "B:"}};

namespace {

// The label job's state, reset at every job.
struct LabelJobState {
  LabelPrinterModel model = LIPS_III;
  // Row 1 with its own 88 lines and 123 columns; BeginLabelJob replaces the three together, and
  // they must stay in step.
  int sizeRow = 1;
  int pageLines = 88;
  int pieceColumns = 123;
  int tabWidth = 8;
  int originX = 0, originY = 0;
  int lineCount = 0;
  // True while AnkFont was the last font sent on ESC/Page; SendPiece compares it with the next
  // character.
  bool ankFont = false;
};

LabelJobState g_label;
// Null outside a job, and Put then drops its bytes.
std::unique_ptr<PrintJob> g_labelJob;

constexpr uint8_t ESC = 0x1B, GS = 0x1D, SI = 0x0F;

// Full-width counterparts of the single bytes 0x20-0x7E and 0xA1-0xDF.
const char* const kFullWidthAscii =
    "　！”＃＄％＆’（）＊＋，－．／０１２３４５６７８９：；＜＝＞？＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿"_sj
    "‘ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝￣"_sj;
// FullWidthOf indexes by byte offset, so entries must stay two bytes long and in code order: 0xB1
// is entry 16, bytes 32 and 33, the character ア.
const char* const kFullWidthKana =
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜"_sj;

void Put(uint8_t b) {
  if (g_labelJob) g_labelJob->Put(b);
}
// Literals such as 0x0D land here, and 0x00 too, because an exact int match beats the conversion
// of zero to a null pointer.
void Put(int b) { Put(static_cast<uint8_t>(b)); }
void Put(char b) { Put(static_cast<uint8_t>(b)); }
void Put(const char* s) {
  for (; *s; ++s) Put(static_cast<uint8_t>(*s));
}
void PutNumber(long n) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", n);
  Put(text);
}
void Gs(const char* command) {
  Put(GS);
  Put(command);
}
// The number goes out in decimal between GS and the letters: Gs(8, "hpF") sends GS and then 8hpF.
void Gs(long n, const char* command) {
  Put(GS);
  PutNumber(n);
  Put(command);
}

const LabelPrintSize& Size() { return LABEL_PRINT_SIZES[g_label.sizeRow]; }
// Full-width characters in 72 points, cut to a whole number: 7 at 10 points, 9 at 8 points, 12 at
// 6 points.
long Pitch() { return 72 / Size().pointSize; }

// Twice the pitch of KanjiFont at the same size. SendPiece prints single bytes as full-width
// characters under it, so two of them take the room of one double-byte character.
void AnkFont() {
  Gs(Pitch() * 2, "wcF");
  Gs(Size().pointSize, "hpF");
  Gs("10tfF");
  Gs("1;2ssF");
}

void KanjiFont() {
  Gs(Pitch(), "wcF");
  Gs(Size().pointSize, "hpF");
  Gs("10tfF");
  Gs("1;2ssF");
}

// Moves to the job's origin in the printer's own language. LabelNewLines repeats it after a form
// feed, so later pages start where the first did.
void Position() {
  if (g_label.model == ESC_PAGE) {
    Gs("2;0.01muE");
    Gs(g_label.originY + 202, "Y");
    Gs(g_label.originX, "lmE");
    Gs(g_label.originX, "X");
  } else {
    Put(ESC);
    Put("[?6 I");
    Put(ESC);
    Put("[11h");
    Put(ESC);
    Put("[");
    PutNumber(g_label.originY);
    Put(";");
    PutNumber(g_label.originX);
    Put("f");
    Put(ESC);
    Put("[0;2t");
    Put(ESC);
    Put("[11l");
  }
}

// JIS goes out high byte first: Shift-JIS 83 41 (ア) becomes 25 22.
void PutJis(unsigned char lead, unsigned char trail) {
  unsigned jis = jis_from_sjis(lead, trail);
  Put(static_cast<uint8_t>(jis >> 8));
  Put(static_cast<uint8_t>(jis & 0xFF));
}

// The full-width Shift-JIS character that stands for a single byte on ESC/Page.
const char* FullWidthOf(uint8_t b) {
  if (b >= 0x20 && b <= 0x7E) return kFullWidthAscii + 2 * (b - 0x20);
  if (b >= 0xA1 && b <= 0xDF) return kFullWidthKana + 2 * (b - 0xA1);
  return kFullWidthAscii;  // 0xA0 has no counterpart: a full-width blank
}

// One piece of a label line to the printer (steps 4 and 5 of the text output).
void SendPiece(const std::string& piece) {
  if (g_label.model == ESC_PAGE) {
    // A piece starts and ends in the single-byte font, so it does not depend on the last character
    // of the piece before.
    AnkFont();
    g_label.ankFont = true;
    for (size_t i = 0; i < piece.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(piece[i]);
      // A lead byte that ends the piece fails this test and fits no later branch, so it is dropped
      // instead of reading past the end.
      if (is_lead_byte(c) && i + 1 < piece.size()) {
        // Fonts are sent on a change of character kind: in "A漢字B" KanjiFont goes out once before 漢
        // and AnkFont once before B.
        if (g_label.ankFont) {
          KanjiFont();
          g_label.ankFont = false;
        }
        PutJis(c, static_cast<unsigned char>(piece[++i]));
      } else if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xDF)) {
        if (!g_label.ankFont) {
          AnkFont();
          g_label.ankFont = true;
        }
        const char* full = FullWidthOf(c);
        PutJis(static_cast<unsigned char>(full[0]), static_cast<unsigned char>(full[1]));
      } else if (c == '\n') {
        // LabelText stops at a newline, so this byte comes from LabelNewLines alone.
        Put(0x0D);
        Put(0x0A);
      }
    }
    AnkFont();
    g_label.ankFont = true;
    return;
  }
  // This model gets the Shift-JIS bytes unconverted, and its fonts were set up once in
  // BeginLabelJob.
  for (size_t i = 0; i < piece.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(piece[i]);
    if (is_lead_byte(c) && i + 1 < piece.size()) {
      Put(c);
      Put(static_cast<uint8_t>(piece[++i]));
    } else if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xDF)) {
      Put(c);
    } else if (c == '\n') {
      Put(0x0D);
      Put(0x0A);
    }
  }
}

std::string Fit(const char* text, int n) {
  // Widths come from the settings; a negative one would turn into a huge size below.
  if (n <= 0) return "";
  std::vector<char> out(static_cast<size_t>(n) + 1);
  fit_to_width(out.data(), text, n);
  return out.data();
}

// A negative count gives an empty text, which HorizontalForm needs when a side's name is wider
// than its column.
std::string Blanks(int n) { return std::string(static_cast<size_t>(std::max(n, 0)), ' '); }

// Where a label goes: the printer, or the lines of the screen image.
class LabelSink {
 public:
  virtual ~LabelSink() = default;
  virtual void Text(const std::string& text) = 0;
  virtual void NewLines(int n) = 0;
  virtual void BlankPieces(int n) { Text(Blanks(n)); }
};

// Forwards to the functions that work on the open job, so it is of use between BeginLabelJob and
// EndLabelJob.
class PrinterSink : public LabelSink {
 public:
  void Text(const std::string& text) override { LabelText(text.c_str()); }
  void NewLines(int n) override { LabelNewLines(n); }
  void BlankPieces(int n) override { LabelBlanks(n); }
};

// Line feeds are not shown: only the break at the end of a line that has text.
class ImageSink : public LabelSink {
 public:
  void Text(const std::string& text) override { line_ += text; }
  // Text "A" followed by NewLines(4) and NewLines(2) gives the single line "A". Text with no break
  // after it does not reach lines.
  void NewLines(int n) override {
    if (n > 0 && !line_.empty()) {
      lines.push_back(line_);
      line_.clear();
    }
  }
  std::vector<std::string> lines;

 private:
  std::string line_;
};

void TitleBlock(LabelSink& out, const LabelSettings& s, CalendarDate labelDate, LabelForm form) {
  out.NewLines(form == HORIZONTAL_FORM ? s.horizontalTitleFeeds : s.verticalTitleFeeds);
  // The feeds above go out even without a title, so the sides keep their distance from the top.
  if (s.printTitle == 0) return;
  char title[64];
  std::memcpy(title, s.labelTitle, sizeof s.labelTitle);
  // The field is 62 bytes long, so this is its last one; Fit gets a terminated text even from
  // settings that were not decoded here.
  title[61] = '\0';
  out.Text(Blanks(s.titleLeftSpace) + Fit(title, s.titleChars));
  if (s.printDate) out.Text(FormatShortDate(labelDate));
  out.NewLines(1);
}

const char* SideName(const LabelSettings& s, int side) {
  // A kind outside 0 to 2 would index past SIDE_NAMES. MakeJCard falls back the same way, so both
  // outputs show the same heading.
  int kind = s.subTitleKind >= 0 && s.subTitleKind <= 2 ? s.subTitleKind : 0;
  return SIDE_NAMES[kind][side];
}

// A track's part of a label line, without the left space: the number, the title (with
// the artist) and the time, each a text of its own on the vertical form.
std::vector<std::string> TrackPieces(const LabelSideLayout& l, const CdRecord& r, int place) {
  std::vector<std::string> pieces;
  char number[8];
  if (l.printNumber) {
    // Numbers up to 99 take three columns with the blank, the 3 that RowWidth counts.
    std::snprintf(number, sizeof number, "%2d ", place);
    pieces.push_back(number);
  }
  if (l.printArtist) {
    pieces.push_back(Fit(r.title, l.trackTitleChars) + " " + Fit(r.artist, l.artistChars));
  } else {
    // Both branches ask for the same width: with 32 and 26 columns, 32 + 1 + 26 or 58 + 1, which
    // is 59.
    pieces.push_back(Fit(r.title, l.trackTitleChars + l.artistChars) + " ");
  }
  if (l.printTime) pieces.push_back(" " + FormatShortPlayingTime(r.time));
  return pieces;
}

// The same as one text: a row of the horizontal form.
std::string TrackText(const LabelSideLayout& l, const CdRecord& r, int place) {
  std::string text;
  for (const std::string& piece : TrackPieces(l, r, place)) text += piece;
  return text;
}

// Gives null for a position outside the records; the vertical form then drops the row, the
// horizontal form leaves that half blank.
const CdRecord* RecordAt(const DistributionResult& result, int position) {
  return position >= 1 && position <= MAX_TAPE_TRACKS ? &result.records[position - 1] : nullptr;
}

// Prints side A's tracks and then side B's below them. A side without tracks is left out together
// with its heading and feeds.
void VerticalForm(LabelSink& out, const LabelSettings& s, const DistributionResult& result, CalendarDate labelDate,
                  bool withUserCodes) {
  const LabelFormLayout& v = s.verticalLayout;
  TitleBlock(out, s, labelDate, VERTICAL_FORM);
  const LabelSideLayout* sides[2] = {&v.a, &v.b};
  const int16_t* lists[2] = {result.sideA, result.sideB};
  const int counts[2] = {result.countA, result.countB};
  for (int side = 0; side < 2; ++side) {
    if (counts[side] <= 0) continue;
    const LabelSideLayout& l = *sides[side];
    out.NewLines(l.subTitleFeeds);
    if (l.printSubTitle) {
      out.Text(Blanks(l.subTitleLeftSpace) + SideName(s, side));
      out.NewLines(1);
    }
    out.NewLines(l.dataFeeds);
    for (int i = 1; i <= counts[side] && i <= MAX_TAPE_TRACKS; ++i) {
      const CdRecord* r = RecordAt(result, lists[side][i - 1]);
      if (!r) continue;
      out.BlankPieces(l.dataLeftSpace);
      for (const std::string& piece : TrackPieces(l, *r, i)) out.Text(piece);
      if (withUserCodes) {
        char code[20];
        // The precision stops the read after 15 bytes, even if no zero byte came before.
        std::snprintf(code, sizeof code, "%.15s", r->userCode);
        out.Text(Blanks(8) + code);
      }
      out.NewLines(1);
    }
  }
  // 18 less the tracks and both sides' data feeds: 5 and 6 tracks without data feeds leave 7 line
  // feeds, and 18 tracks leave none.
  int closing = 18 - result.countA - result.countB - v.a.dataFeeds - v.b.dataFeeds;
  if (closing > 0) out.NewLines(closing);
}

// The columns of one side A row, which must match what TrackPieces builds. A title of 30 with a
// number, no artist, time or left space makes 30 + 3 + 1 = 34; the last 1 is the blank TrackPieces
// adds to the title.
int RowWidth(const LabelSideLayout& a) {
  return a.trackTitleChars + a.artistChars + (a.printTime ? 6 : 0) + (a.printNumber ? 3 : 0) + a.dataLeftSpace + 1;
}

void HorizontalForm(LabelSink& out, const LabelSettings& s, const DistributionResult& result, CalendarDate labelDate) {
  // Without tracks not even the title is printed; LabelFormLines calls TitleBlock itself for that
  // case.
  if (result.count == 0) return;
  const LabelFormLayout& h = s.horizontalLayout;
  const int w = RowWidth(h.a);
  TitleBlock(out, s, labelDate, HORIZONTAL_FORM);
  out.NewLines(h.a.subTitleFeeds);
  if (result.countA > 0 && h.a.printSubTitle) {
    const char* name = SideName(s, 0);
    out.Text(Blanks(h.a.subTitleLeftSpace) + name);
    // Fills the heading to w + 1 columns, where side B starts in the rows below. With w = 34 and
    // "SIDE-A" at the edge, 29 blanks follow the 6 letters.
    out.Text(Blanks(w - h.a.subTitleLeftSpace - static_cast<int>(std::strlen(name)) + 1));
  } else {
    out.Text(Blanks(w + 1));
  }
  if (result.countB > 0 && h.b.printSubTitle) out.Text(Blanks(h.b.subTitleLeftSpace) + SideName(s, 1));
  out.NewLines(1);
  out.NewLines(h.a.dataFeeds);
  for (int i = 1; i <= result.count && i <= MAX_TAPE_TRACKS; ++i) {
    // The count can exceed both sides: with count 9, 5 tracks on A and 4 on B, rows 6 to 9 print
    // nothing.
    if (i > result.countA && i > result.countB) continue;
    // Starting from blanks keeps side B in its column when side A is the shorter one.
    std::string left = Blanks(w), right;
    if (i <= result.countA) {
      if (const CdRecord* r = RecordAt(result, result.sideA[i - 1])) left = Blanks(h.a.dataLeftSpace) + TrackText(h.a, *r, i);
    }
    if (i <= result.countB) {
      if (const CdRecord* r = RecordAt(result, result.sideB[i - 1])) right = Blanks(h.b.dataLeftSpace) + TrackText(h.b, *r, i);
    }
    out.Text(left + " " + right);
    out.NewLines(1);
  }
  // The sides share rows, so the longer one counts: 5 and 4 tracks without data feeds leave 13
  // line feeds.
  int closing = 18 - std::max(result.countA, result.countB) - h.a.dataFeeds;
  if (closing > 0) out.NewLines(closing);
}

// Reads nine consecutive little-endian words from base; printArtist is stored apart, at
// artistOffset. The pointer order is the stored order, and EncodeSide must list the fields alike.
void DecodeSide(const uint8_t* b, int base, int artistOffset, LabelSideLayout* l) {
  int16_t* words[9] = {&l->subTitleFeeds, &l->printSubTitle, &l->subTitleLeftSpace, &l->dataFeeds, &l->dataLeftSpace,
                       &l->printNumber,   &l->trackTitleChars, &l->artistChars,     &l->printTime};
  for (int i = 0; i < 9; ++i) *words[i] = GetLe16(b + base + 2 * i);
  l->printArtist = GetLe16(b + artistOffset);
}

void EncodeSide(const LabelSideLayout& l, int base, int artistOffset, uint8_t* b) {
  const int16_t words[9] = {l.subTitleFeeds, l.printSubTitle, l.subTitleLeftSpace, l.dataFeeds, l.dataLeftSpace,
                            l.printNumber,   l.trackTitleChars, l.artistChars,     l.printTime};
  for (int i = 0; i < 9; ++i) PutLe16(b + base + 2 * i, words[i]);
  PutLe16(b + artistOffset, l.printArtist);
}

// A layout takes 48 bytes: side A at 0, side B at 18, their artist words at 36 and 38, and the
// reserved bytes from 40.
void DecodeLayout(const uint8_t* b, LabelFormLayout* l) {
  DecodeSide(b, 0, 36, &l->a);
  DecodeSide(b, 18, 38, &l->b);
  std::memcpy(l->reserved, b + 40, 8);
}

void EncodeLayout(const LabelFormLayout& l, uint8_t* b) {
  EncodeSide(l.a, 0, 36, b);
  EncodeSide(l.b, 18, 38, b);
  std::memcpy(b + 40, l.reserved, 8);
}

int64_t NowSeconds() {
  struct timespec t;
  // The monotonic clock keeps a change of the system time from stretching or cutting the wait.
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec;
}

}  // namespace

// A stored value that is neither reduced nor enlarged takes row 1, so sizeRow stays inside
// LABEL_PRINT_SIZES.
int LabelSizeRow(int printSize) {
  switch (printSize) {
    case REDUCED_SIZE: return 2;   // 6 points
    case ENLARGED_SIZE: return 0;  // 10 points
    default: return 1;             // 8 points
  }
}

// Reserved bytes are copied along too, so that a decode followed by an encode writes them back
// unchanged.
void DecodeLabelSettings(const uint8_t in[192], LabelSettings* s) {
  s->model = GetLe16(in);
  s->printSize = GetLe16(in + 2);
  s->lineWidth = GetLe16(in + 4);
  std::memcpy(s->reserved6, in + 6, 8);
  int16_t* words[8] = {&s->verticalTitleFeeds, &s->horizontalTitleFeeds, &s->printTitle, &s->titleLeftSpace,
                       &s->titleChars,         &s->printDate,            &s->subTitleKind, &s->askTitle};
  for (int i = 0; i < 8; ++i) *words[i] = GetLe16(in + 14 + 2 * i);
  std::memcpy(s->labelTitle, in + 30, 62);
  // The last title byte becomes the terminator, leaving room for 61 bytes of text.
  s->labelTitle[61] = '\0';
  s->askDate = GetLe16(in + 92);
  s->reserved94 = GetLe16(in + 94);
  DecodeLayout(in + 96, &s->verticalLayout);
  DecodeLayout(in + 144, &s->horizontalLayout);
}

// Mirrors DecodeLabelSettings; an offset or word order must change in both. The title ends at 30 +
// 62 = 92, and the second layout at 144 + 48 = 192, the end of the block.
void EncodeLabelSettings(const LabelSettings& s, uint8_t out[192]) {
  PutLe16(out, s.model);
  PutLe16(out + 2, s.printSize);
  PutLe16(out + 4, s.lineWidth);
  std::memcpy(out + 6, s.reserved6, 8);
  const int16_t words[8] = {s.verticalTitleFeeds, s.horizontalTitleFeeds, s.printTitle, s.titleLeftSpace,
                            s.titleChars,         s.printDate,            s.subTitleKind, s.askTitle};
  for (int i = 0; i < 8; ++i) PutLe16(out + 14 + 2 * i, words[i]);
  std::memcpy(out + 30, s.labelTitle, 62);
  PutLe16(out + 92, s.askDate);
  PutLe16(out + 94, s.reserved94);
  EncodeLayout(s.verticalLayout, out + 96);
  EncodeLayout(s.horizontalLayout, out + 144);
}

// Decodes afresh at each call; changes to the returned copy do not reach the stored block.
LabelSettings CurrentLabelSettings() {
  LabelSettings s;
  DecodeLabelSettings(system_control().LabelSettings(), &s);
  return s;
}

// Tries a new PrintJob about every 0.1 seconds, at least once. On success the started job stays in
// g_labelJob for Put; on a timeout g_labelJob is null and the result is -1.
int WaitLabelPrinterReady() {
  const int64_t start = NowSeconds();
  for (;;) {
    g_labelJob = std::make_unique<PrintJob>(true);
    if (g_labelJob->Start()) return 0;
    g_labelJob.reset();
    if (NowSeconds() - start > LABEL_READY_SECONDS) return -1;
    struct timespec pause = {0, 100000000};
    nanosleep(&pause, nullptr);
  }
}

int BeginLabelJob(const LabelSettings& s) {
  g_label = LabelJobState{};
  g_label.model = s.model == ESC_PAGE ? ESC_PAGE : LIPS_III;
  // Must be set before the next two lines, because Size() reads it.
  g_label.sizeRow = LabelSizeRow(s.printSize);
  g_label.pageLines = Size().linesPerPage;
  g_label.pieceColumns = Size().columns;
  if (WaitLabelPrinterReady() != 0) {
    ReportError("プリンターの準備ができていません！"_sj, nullptr);
    return 1;
  }
  // Whole-number division again: the 8-point row gives a pitch of 9 and a spacing of 72 / 8 = 9.
  const long p = Pitch(), pointSize = Size().pointSize, spacing = 72 / Size().linesPerInch;
  if (g_label.model == ESC_PAGE) {
    Put(ESC);
    Put('z');
    // Zero bytes have to go one by one, as the string form of Put stops at them.
    Put(0x00);
    Put(0x00);
    for (const char* c : {"rhE", "0poE", "14psE", "1mmE", "1alfP", "1affP", "0;0;0clfP", "0;1muE"}) Gs(c);
    Gs(spacing, ";0lpP");
    Gs("0pmP");
    Gs("0spf");
    Gs(0, "tmE");
    Gs(798, "bmE");
    Gs(0, "lmE");
    Gs(561, "lmE");
    AnkFont();
    g_label.ankFont = true;
  } else {
    Put(ESC);
    Put("%@");
    Put(ESC);
    Put("P31;300;1J");
    Put(ESC);
    Put(0x5C);
    Put(ESC);
    Put("<");
    Put(ESC);
    Put("%0");
    Put(ESC);
    Put("[?28h");
    Put(ESC);
    Put("[2 I");
    Put(ESC);
    Put("[");
    PutNumber(Size().lipsSize);
    Put(" L");
    Put(SI);
    Put(ESC);
    Put("PzMincho-Medium-H.ROMA");
    Put(ESC);
    Put(0x5C);
    Put(ESC);
    Put("[?");
    // The single-byte font gets twice the pitch of the double-byte font below: at 8 points 1800
    // against 900.
    PutNumber(p * 200);
    Put(" K");
    Put(ESC);
    Put("[");
    PutNumber(pointSize * 10);
    Put(" C");
    Put(ESC);
    Put("n");
    Put(ESC);
    Put("PzMincho-Medium.J83");
    Put(ESC);
    Put(0x5C);
    Put(ESC);
    Put("[?");
    PutNumber(p * 100);
    Put(" K");
    Put(ESC);
    Put("[");
    PutNumber(pointSize * 10);
    Put(" C");
    Put(SI);
  }
  Position();
  g_label.lineCount = 0;
  return 0;
}

void LabelText(const char* text) {
  if (!text || !*text) return;
  std::string line;
  int column = 0;
  // Testing single bytes works for Shift-JIS, as its trail bytes start at 0x40 and cannot pass for
  // a tab or newline.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && *p != '\n'; ++p) {
    if (*p == '\t') {
      // Stops count from the start of this text, not of the printed line. After "ab" a tab adds 6
      // blanks; at column 8 it adds a full 8.
      do {
        line += ' ';
        ++column;
      } while (column % g_label.tabWidth != 0);
    } else if (*p >= 0x20) {
      line += static_cast<char>(*p);
      ++column;
    }
  }
  // Pieces of at most pieceColumns; a double-byte character never straddles two pieces.
  size_t start = 0;
  while (start < line.size()) {
    size_t end = start;
    int columns = 0;
    while (end < line.size() && columns < g_label.pieceColumns) {
      bool lead = is_lead_byte(static_cast<unsigned char>(line[end])) && end + 1 < line.size();
      // With 123 columns and 122 used, a double-byte character no longer fits, so the piece ends
      // one column short.
      if (lead && columns + 1 >= g_label.pieceColumns) break;
      end += lead ? 2 : 1;
      columns += lead ? 2 : 1;
    }
    // A piece too narrow for the next character takes it anyway; without that, start would not
    // move and the loop would not end.
    if (end == start) end = start + (is_lead_byte(static_cast<unsigned char>(line[start])) ? 2 : 1);
    SendPiece(line.substr(start, end - start));
    start = end;
  }
}

// Sends each blank as a piece of its own.
void LabelBlanks(int n) {
  for (int i = 0; i < n; ++i) LabelText(" ");
}

void LabelNewLines(int n) {
  for (int i = 0; i < n; ++i) {
    // The test comes before the feed, so a full page is ejected once another line follows: with 88
    // lines, feed 89 starts a new page and counts as its first.
    if (g_label.lineCount >= g_label.pageLines) {
      Put(0x0C);
      Position();
      g_label.lineCount = 0;
    }
    SendPiece("\n");
    ++g_label.lineCount;
  }
}

void EndLabelJob() {
  // A job that fed no line ends without a form feed. After a page change the count is at least 1
  // again, so the last page is ejected too.
  if (g_label.lineCount > 0) Put(0x0C);
  if (g_label.model == ESC_PAGE) {
    Gs("1pmE");
  } else {
    Put(ESC);
    Put("P0J");
    Put(ESC);
    Put(0x5C);
  }
  if (g_labelJob) {
    if (!g_labelJob->Finish()) ReportError("プリンターが応答しません。印刷を中止しました。"_sj, nullptr);
    g_labelJob.reset();
  }
}

namespace {

// A label job to a PDF target: the three forms as three J-cards.
int PrintLabelsToPdf(const LabelSettings& s, const DistributionResult& result, CalendarDate labelDate) {
  static int jobs = 0;
  if (!HaveJapaneseFont()) {
    ReportError(PDF_NO_FONT_MESSAGE, nullptr);
    return -1;
  }
  const std::string path = NextPdfFileName(printer_targets().label.path, &jobs);
  // WriteJCards repeats this test but answers only 0; asking here keeps the reason for the
  // message.
  const std::string refusal = PdfTargetRefusal(path);
  if (!refusal.empty()) {
    ShowPdfError(path, refusal);
    return -1;
  }
  // The cards follow the order in which PrintLabels sends its forms.
  std::vector<JCard> cards;
  for (LabelForm form : {VERTICAL_FORM, HORIZONTAL_FORM, VERTICAL_FORM_WITH_CODES})
    cards.push_back(MakeJCard(s, result, labelDate, form));
  if (int pages = WriteJCards(path, cards)) {
    ShowPdfWritten(path, pages);
    return 0;
  }
  ShowPdfError(path, "");
  return -1;
}

}  // namespace

// A PDF target branches off before BeginLabelJob, so no printer is waited for. Otherwise the three
// forms share one job; if it cannot begin, no job is left open and there is nothing to end.
int PrintLabels(const LabelSettings& s, const DistributionResult& result, CalendarDate labelDate) {
  if (printer_targets().label.kind == PrinterTargetSpec::PDF) return PrintLabelsToPdf(s, result, labelDate);
  if (BeginLabelJob(s) != 0) return -1;
  PrinterSink printer;
  VerticalForm(printer, s, result, labelDate, false);
  HorizontalForm(printer, s, result, labelDate);
  VerticalForm(printer, s, result, labelDate, true);
  EndLabelJob();
  return 0;
}

// Runs the printer's own form code into an ImageSink, so it needs no job and sends nothing.
std::vector<std::string> LabelFormLines(const LabelSettings& s, const DistributionResult& result,
                                        CalendarDate labelDate, LabelForm form) {
  ImageSink image;
  if (form == VERTICAL_FORM || form == VERTICAL_FORM_WITH_CODES) {
    VerticalForm(image, s, result, labelDate, form == VERTICAL_FORM_WITH_CODES);
  } else if (result.count > 0) {
    HorizontalForm(image, s, result, labelDate);
  } else {
    TitleBlock(image, s, labelDate, HORIZONTAL_FORM);
  }
  return image.lines;
}


// Leaves the model, the title text and the reserved fields alone, so these must already hold
// values.
void SetLabelGeneralDefaults(LabelSettings* s) {
  s->printSize = NORMAL_SIZE;
  s->lineWidth = 123;
  s->verticalTitleFeeds = 4;
  s->horizontalTitleFeeds = 6;
  s->printTitle = 0;
  s->titleLeftSpace = 0;
  s->titleChars = 60;
  s->printDate = 1;
  s->askDate = 0;
  s->subTitleKind = 0;
  s->askTitle = 0;
}

// Any nonzero value picks the horizontal set. Sides a and b share every default but the first, and
// the reserved bytes come out as they went in.
void SetLabelFormDefaults(LabelFormLayout* layout, int horizontal) {
  uint8_t reserved[8];
  std::memcpy(reserved, layout->reserved, 8);
  LabelSideLayout a, b;
  if (horizontal) {
    a = {5, 1, 0, 0, 0, 1, 30, 0, 0, 0};
    b = {0, 1, 0, 0, 0, 1, 30, 0, 0, 0};
  } else {
    a = {2, 1, 0, 0, 0, 1, 32, 26, 1, 1};
    b = {0, 1, 0, 0, 0, 1, 32, 26, 1, 1};
  }
  layout->a = a;
  layout->b = b;
  std::memcpy(layout->reserved, reserved, 8);
}

}  // namespace velm
