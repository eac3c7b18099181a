/*
 * Drives the list printer and prints record lists on it. OpenPrinter decides where a job goes, to
 * a PDF document or as bytes through a print job, and the text, space, line end, form feed and
 * bold functions then follow that choice through the shared g_printer. A list job runs
 * OpenPrinter, the page header, then CheckPageBreak before each line, and closes with
 * FinishListJob. The line count of a page left open survives the job in pendingLines, so the next
 * job can tell whether its own lines still fit there.
 */
#include "print/list_printer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "storage/data_file.h"
#include "storage/system_control.h"
#include "core/user_port.h"
#include "core/text_util.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

const char* const PRINTER_GAVE_UP_MESSAGE = "プリンターが応答しません。印刷を中止しました。"_sj;

namespace {

ListPrinterState g_printer;

constexpr uint8_t ESC = 0x1B, FS = 0x1C, GS = 0x1D, RS = 0x1E;

void PutBytes(std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) PrinterPutByte(b);
}

void KanjiIn() {
  if (g_printer.escpMode) {
    PutBytes({FS, 'K', FS, '&', ESC, 'P', FS, 'S', 0x06, 0x06});
  } else {
    PutBytes({ESC, 'K', FS, 'B'});
  }
}

void KanjiOut() {
  if (g_printer.escpMode) {
    PutBytes({FS, '.'});
  } else {
    PutBytes({ESC, 'H'});
  }
}

// The job has stopped because the printer took no bytes: said once, then nothing more.
void NoteGaveUp() {
  // A failed job can arrive here again from later bytes and from EndPrint, so the flag keeps it to
  // one message per job. OpenPrinter clears it, and CheckPrintAbort reads it to stop the list.
  if (g_printer.gaveUp) return;
  g_printer.gaveUp = true;
  ReportError(PRINTER_GAVE_UP_MESSAGE, nullptr);
}

}  // namespace

ListPrinterState& list_printer_state() { return g_printer; }
void ResetListPrinterForTesting() {
  g_printer.job.reset();
  g_printer.pdf.reset();
  // The fresh state has no settings screens either; they must be set again before the S answer
  // opens anything.
  g_printer = ListPrinterState{};
}

PrinterSettings LoadPrinterSettings() {
  const uint8_t* b = system_control().PrinterSettings();
  PrinterSettings s;
  // The order of this array is the layout of the block: field i is the little-endian word at byte
  // 2 * i, so pageBreak sits at byte 14. StorePrinterSettings must keep the same order.
  int16_t* fields[8] = {&s.model, &s.paperLines, &s.linesPerPage, &s.charsPerLine,
                        &s.feedAtPaperEnd, &s.enlargeMode, &s.copies, &s.pageBreak};
  for (int i = 0; i < 8; ++i) *fields[i] = GetLe16(b + 2 * i);
  return s;
}

void StorePrinterSettings(const PrinterSettings& s) {
  uint8_t* b = system_control().PrinterSettings();
  const int16_t fields[8] = {s.model, s.paperLines, s.linesPerPage, s.charsPerLine,
                             s.feedAtPaperEnd, s.enlargeMode, s.copies, s.pageBreak};
  // Writes the first 16 bytes only; the rest of the 64-byte block stays as it was.
  for (int i = 0; i < 8; ++i) PutLe16(b + 2 * i, fields[i]);
}

void PrinterPutByte(uint8_t b) {
  // After the answer "ignore" the job exists but has not started, so its bytes are dropped here
  // without a message.
  if (!g_printer.job || !g_printer.job->started()) return;
  g_printer.job->Put(b);
  if (g_printer.job->failed()) NoteGaveUp();
}

PrinterOpening OpenPrinter(const PrinterSettings& s) {
  g_printer.gaveUp = false;
  if (printer_targets().list.kind == PrinterTargetSpec::PDF) {
    // A renderer, not a byte sink: the lines and pages go into a PDF, no printer codes.
    g_printer.escpMode = false;
    if (!HaveJapaneseFont()) {
      ReportError(PDF_NO_FONT_MESSAGE, nullptr);
      return PRINTER_CANCELLED;
    }
    const std::string path = NextPdfFileName(printer_targets().list.path, &g_printer.pdfJobs);
    const std::string refusal = PdfTargetRefusal(path);
    if (!refusal.empty()) {
      ShowPdfError(path, refusal);
      return PRINTER_CANCELLED;
    }
    // From here until EndPrint a non-null pdf sends all output to the document. The refusals above
    // return before it is set, leaving no document open.
    g_printer.pdf = std::make_unique<PdfListDocument>(path, s.linesPerPage, s.charsPerLine);
    return PRINTER_READY;
  }
  // Each retry makes a new PrintJob. Cancel drops it, so a caller that gets PRINTER_CANCELLED has
  // nothing to finish.
  for (;;) {
    g_printer.job = std::make_unique<PrintJob>(false);
    if (g_printer.job->Start()) break;
    int answer = User().Ask(Question::RetryIgnoreCancel, 12, "プリンターの準備がまだのようです。"_sj, nullptr);
    if (answer == ANSWER_CANCEL) {
      g_printer.job.reset();
      return PRINTER_CANCELLED;
    }
    if (answer == ANSWER_IGNORE) break;  // go on: the job's bytes have nowhere to go
  }
  g_printer.escpMode = false;
  switch (s.model) {
    case PR_201H:
      PutBytes({ESC, 'A'});
      // The condition keeps the second count at 1 or more. With 60 lines per page on 66-line
      // paper, 58 zero pairs go before the 'C' and 7 after it.
      if (s.paperLines >= s.linesPerPage) {
        PutBytes({GS, 'A', 0x00});
        for (int i = 0; i < s.linesPerPage - 2; ++i) PutBytes({0x00, 0x00});
        PutBytes({'C', 0x00});
        for (int i = 0; i < s.paperLines - s.linesPerPage + 1; ++i) PutBytes({0x00, 0x00});
        PutBytes({'A', 0x00, RS});
      }
      break;
    case LBP_406E:
      // When pages stay open between jobs the set-up is sent once per run; with PAGE_BREAK every
      // job sends it.
      if (s.pageBreak != PAGE_BREAK && g_printer.lbpInitialised) break;
      PutBytes({ESC, '<'});
      PutBytes({ESC, '%', '1'});
      PutBytes({ESC, '?', 'f', '1'});
      PutBytes({ESC, '?', 'o', '1'});
      if (s.pageBreak != PAGE_BREAK) g_printer.lbpInitialised = true;
      break;
    case EMULATION: PutBytes({ESC, 'A'}); break;
    case ESC_P:
      // Must be set before any text goes out, because KanjiIn, KanjiOut and SetBold choose their
      // codes by it.
      g_printer.escpMode = true;
      PutBytes({ESC, '2'});
      break;
    default: break;
  }
  return PRINTER_READY;
}

void PrintText(const char* text) {
  if (g_printer.pdf) {
    g_printer.pdf->Text(text);
    return;
  }
  bool kanji = false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    // A lead byte at the very end of the text has no partner and goes out as a single byte; taking
    // it as a pair would step over the terminator.
    if (is_lead_byte(p[0]) && p[1]) {
      if (!kanji) {
        KanjiIn();
        kanji = true;
      }
      unsigned jis = jis_from_sjis(p[0], p[1]);
      PrinterPutByte(static_cast<uint8_t>(jis >> 8));
      PrinterPutByte(static_cast<uint8_t>(jis & 0xFF));
      ++p;
    } else {
      if (kanji) {
        KanjiOut();
        kanji = false;
      }
      PrinterPutByte(p[0]);
    }
  }
  // Sent even when the text held no kanji, so every text leaves the printer in single-byte mode
  // for the spaces and line ends that follow.
  KanjiOut();
}

void PrintSpaces(int n) {
  if (g_printer.pdf) {
    g_printer.pdf->Spaces(n);
    return;
  }
  for (int i = 0; i < n; ++i) PrinterPutByte(' ');
}

void PrintNewLines(int n) {
  if (g_printer.pdf)
    g_printer.pdf->NewLines(n);
  else
    for (int i = 0; i < n; ++i) PutBytes({0x0D, 0x0A});
  User().Tick();
}

void FormFeed() {
  if (g_printer.pdf)
    g_printer.pdf->FormFeed();
  else
    PrinterPutByte(0x0C);
}

void SetBold(bool on) {
  if (g_printer.pdf) {
    g_printer.pdf->Bold(on);
    return;
  }
  if (g_printer.escpMode) {
    PutBytes({ESC, static_cast<uint8_t>(on ? 'E' : 'F')});
  } else {
    PutBytes({ESC, static_cast<uint8_t>(on ? '!' : 0x22)});
  }
}

void PrintPageHeader(int page, int shuffleNumber) {
  PrintNewLines(1);
  PrintSpaces(37);
  PrintText(FormatNowHeader().c_str());
  PrintSpaces(2);
  char text[64];
  std::snprintf(text, sizeof text, "Page - %4d -", page);
  PrintText(text);
  PrintNewLines(1);
  // Without a shuffle number this line stays blank, so the header takes three lines either way, as
  // the callers' line counts assume.
  if (shuffleNumber > 0) {
    PrintSpaces(58);
    std::snprintf(text, sizeof text, "SHUFFLE No=[%5d]", shuffleNumber);
    PrintText(text);
  }
  PrintNewLines(1);
}

void PrintFooter() {
  SetBold(true);
  PrintSpaces(48);
  char text[64];
  std::snprintf(text, sizeof text, "%s%s", "Printed by VELM Version ", "1.08");
  PrintText(text);
  SetBold(false);
  PrintNewLines(1);
}

void EndPage(const PrinterSettings& s) {
  if (s.model == LBP_406E || s.model == ESC_P || (s.linesPerPage < s.paperLines && s.feedAtPaperEnd == 1))
    FormFeed();
  g_printer.pendingLines = 0;
}

void CheckPageBreak(const PrinterSettings& s, int* lines, int* page, int reserve, int shuffleNumber) {
  // The reserve leaves room for the blank line and the footer. With 67 lines per page and a
  // reserve of 2, the break comes once 65 lines are used, and those two fill the page.
  if (*lines < s.linesPerPage - reserve) return;
  PrintNewLines(1);
  PrintFooter();
  EndPage(s);
  ++*page;
  PrintPageHeader(*page, shuffleNumber);
  *lines = 3;
}

void EndPrint(const PrinterSettings& s, int lines) {
  if (g_printer.pdf) {
    // One PDF per job: nothing stays open for the next one.
    if (g_printer.pdf->Finish()) {
      g_printer.pdfWritten = g_printer.pdf->path();
      g_printer.pdfWrittenPages = g_printer.pdf->pages();
    } else {
      ShowPdfError(g_printer.pdf->path(), "");
    }
    g_printer.pdf.reset();
    g_printer.pendingLines = 0;
    return;
  }
  // A page that already fills the paper on these two models gets no form feed even with
  // PAGE_BREAK. Its lines are added to pendingLines as for any open page.
  bool keepOpen = s.pageBreak != PAGE_BREAK || ((s.model == PR_201H || s.model == EMULATION) && lines >= s.paperLines);
  if (keepOpen) {
    g_printer.pendingLines += lines;
  } else {
    FormFeed();
    g_printer.pendingLines = 0;
  }
  if (g_printer.job) {
    // The job is finished only after the form feed above, which still has to pass through it.
    if (!g_printer.job->Finish()) NoteGaveUp();
    g_printer.job.reset();
  }
}

void FinishListJob(const PrinterSettings& s, int lines) {
  PrintNewLines(1);
  PrintFooter();
  // The two extra lines are the blank line and the footer just printed.
  EndPrint(s, lines + 2);
  User().EndStatus();
  if (!g_printer.pdfWritten.empty()) {
    ShowPdfWritten(g_printer.pdfWritten, g_printer.pdfWrittenPages);
    g_printer.pdfWritten.clear();
  }
}

void EnsureFreeLines(int n, int linesPerPage) {
  // With 67 lines per page and 40 pending, 27 more lines fit and 28 cause a feed. The form feed
  // needs an open job, so this belongs after OpenPrinter.
  if (g_printer.pendingLines > 0 && linesPerPage < n + g_printer.pendingLines) {
    FormFeed();
    g_printer.pendingLines = 0;
  }
}

namespace {
int AskWithSettings(const char* message, const std::function<void()>& screen) {
  for (;;) {
    int answer = User().Ask(Question::YesNoSettings, 12, message, nullptr);
    if (answer != ANSWER_SETTINGS) return answer == ANSWER_YES ? 1 : 0;
    if (screen) screen();
  }
}
}  // namespace

int AskPrint(const char* message) { return AskWithSettings(message, g_printer.settingsScreen); }
int AskLabelPrint(const char* message) { return AskWithSettings(message, g_printer.labelSettingsScreen); }

int CheckPrintAbort() {
  // Tested first, so that the user is not asked about stopping a job that has already failed.
  if (g_printer.gaveUp) return 1;
  return User().JobStopRequested("印刷を中止します！"_sj) ? 1 : 0;
}

std::string FormatListLine(const CdRecord& r, int index, int lineType) {
  char line[512];
  char title[64], artist[32];
  std::string out;
  if (lineType == DELETION_LINES || lineType == REGISTRATION_LINES || lineType == RENTAL_LINES) {
    std::snprintf(line, sizeof line, "%5d ", index + 1);
    fit_to_width(title, r.title, 20);
  } else {
    // Caps Lock is read for each line, so switching it during a print changes the code column from
    // that record on.
    const char* code = User().Held(HELD_CAPS) ? r.userCode : r.barcode;
    char codeText[20];
    std::snprintf(codeText, sizeof codeText, "%.15s", code);
    std::snprintf(line, sizeof line, "%5d %-*s ", index + 1, 14, codeText);
    fit_to_width(title, r.title, 18);
  }
  out = line;
  fit_to_width(artist, r.artist, 18);
  std::snprintf(line, sizeof line, "%-*s %-*s %-*s %2d/%2d ", 18, title, 18, artist, 5,
                FormatShortPlayingTime(r.time).c_str(), r.trackPosition, r.trackCount);
  out += line;
  switch (lineType) {
    case DELETION_LINES: out += FormatStamp(r.deletedAt); break;
    case REGISTRATION_LINES: out += FormatStamp(r.registeredAt); break;
    case RENTAL_LINES: out += FormatDate(r.rentalStartDate); break;
    default:
      std::snprintf(line, sizeof line, "%d %d", r.kind, r.infoAttribute);
      out += line;
      break;
  }
  return out;
}

std::string CutToLineWidth(const std::string& line, int charsPerLine, bool markCut) {
  // Bytes serve as columns here: a double-byte Shift-JIS character is two of each. A width of zero
  // or less means no cutting.
  if (charsPerLine <= 0 || static_cast<int>(line.size()) <= charsPerLine) return line;
  std::vector<char> cut(static_cast<size_t>(charsPerLine) + 1);
  if (markCut) {
    fit_to_width(cut.data(), line.c_str(), charsPerLine);
  } else {
    copy_columns(cut.data(), line.c_str(), charsPerLine);
  }
  return cut.data();
}

int PrintRecordList(int kind, int count, int lineType) {
  if (lineType == CODE_LINES && User().Held(HELD_CAPS)) {
    int answer = User().Ask(Question::YesNo, 12, "CAPSｷｰがﾛｯｸされていますのでﾕｰｻﾞｰｺｰﾄﾞで印刷します."_sj, nullptr);
    if (answer != ANSWER_YES) return 0;
  }
  const PrinterSettings settings = LoadPrinterSettings();
  User().KeepStatusRow();
  User().StatusLine("印刷中です."_sj);
  if (OpenPrinter(settings) == PRINTER_CANCELLED) {
    User().EndStatus();
    return -1;
  }
  // A record list starts on its own page, so one left open by an earlier job is ended first.
  if (g_printer.pendingLines >= 1) EndPage(settings);
  int page = 1;
  PrintPageHeader(1, 0);
  int lines = 3;
  for (int i = 0; i < count; ++i) {
    // Stopping only leaves the loop; FinishListJob still prints the footer, closes the job and
    // restores the status row.
    if (CheckPrintAbort() == 1) break;
    char number[16];
    std::snprintf(number, sizeof number, "[%5d]", i + 1);
    User().StatusCount(number);
    CdRecord r;
    if (GetListRecord(kind, i, &r) != 0) break;
    // Unused slots print nothing but keep their number: with slot 3 free, the list runs 1, 2, 4.
    if (!r.inUse) continue;
    CheckPageBreak(settings, &lines, &page, 2, 0);
    std::string line = FormatListLine(r, i, lineType);
    PrintSpaces(2);
    PrintText(CutToLineWidth(line, settings.charsPerLine, true).c_str());
    PrintNewLines(1);
    ++lines;
  }
  FinishListJob(settings, lines);
  return 0;
}

}  // namespace velm
