#pragma once
// The list printer: the command bytes of its four models, the page frame shared by every
// printed list (header, footer, page breaks, a page left open between jobs), the print
// question, and the printing of a record list.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/cd_record.h"
#include "print/pdf_renderer.h"
#include "print/printer_target.h"

namespace velm {

// The list printer's model (PrinterSettings::model).
enum PrinterModel { PR_201H = 0, LBP_406E = 1, EMULATION = 2, ESC_P = 3 };
// Page breaks between jobs (PrinterSettings::pageBreak): each job ends its page (する),
// a job's page is left open for the next job (しない), or left open with the distribution
// result starting a new page when the open one has too little room for it (境界).
enum PageBreak { PAGE_BREAK = 0, NO_PAGE_BREAK = 1, PAGE_BREAK_AT_BOUNDARY = 2 };
// What the lines of a printed record list end with (the lineType of PrintRecordList and
// FormatListLine): the record's kind and attribute after its code, the deletion stamp,
// the registration stamp, or the rental start date.
enum ListLineType { CODE_LINES = 0, DELETION_LINES = 1, REGISTRATION_LINES = 2, RENTAL_LINES = 4 };
// What OpenPrinter gives: the printer is ready and initialised, or the user cancelled.
enum PrinterOpening { PRINTER_READY = 0, PRINTER_CANCELLED = 1 };

// The 64-byte list printer block of the settings record.
struct PrinterSettings {
  int16_t model = LBP_406E;  // a PrinterModel
  int16_t paperLines = 67;
  int16_t linesPerPage = 67;
  int16_t charsPerLine = 129;
  int16_t feedAtPaperEnd = 1;
  int16_t enlargeMode = 0;
  int16_t copies = 1;
  int16_t pageBreak = PAGE_BREAK;  // a PageBreak
};
// The printer settings of the settings record, and back into it.
PrinterSettings LoadPrinterSettings();
void StorePrinterSettings(const PrinterSettings& s);

// The driver's state for the whole run.
struct ListPrinterState {
  bool escpMode = false;  // the job speaks ESC/P (its kanji and bold codes)
  int pendingLines = 0;   // lines on the page left open by earlier jobs
  bool lbpInitialised = false;  // the LBP-406E was set up by a job that left its page open
  std::unique_ptr<PrintJob> job;
  std::unique_ptr<PdfListDocument> pdf;  // the running job, when the target is a PDF
  int pdfJobs = 0;  // the number of the last PDF document ("%n" of its name)
  std::string pdfWritten;  // the document the job just finished wrote, until it is shown
  int pdfWrittenPages = 0;  // and its pages
  bool gaveUp = false;  // the running job's printer stopped taking bytes
  // The printer settings screen that S of the print question opens (none: asks again).
  std::function<void()> settingsScreen;
  // The label settings screen that S of the label print question opens.
  std::function<void()> labelSettingsScreen;
};
// The driver's state.
ListPrinterState& list_printer_state();
// Drops the running job and its document and starts the state afresh.
void ResetListPrinterForTesting();

// One byte to the running job (nothing without one); a printer that stops taking bytes
// ends the job with its message, once.
void PrinterPutByte(uint8_t b);
// Starts a job: the model's set-up to the printer (asking again while it is not ready),
// or a PDF document when the target is one.
PrinterOpening OpenPrinter(const PrinterSettings& s);
// A Shift-JIS text, its double-byte characters in the model's kanji mode.
void PrintText(const char* text);
// `n` blanks.
void PrintSpaces(int n);
// `n` line ends (CR LF); the clock goes on meanwhile.
void PrintNewLines(int n);
// A form feed.
void FormFeed();
// Bold type on or off.
void SetBold(bool on);

// The page header: the date and time and the page number, and the shuffle number when
// there is one; three lines.
void PrintPageHeader(int page, int shuffleNumber);
// The footer line "Printed by VELM Version 1.08" in bold.
void PrintFooter();
// A new page (footer, page end, header) when fewer than `reserve` lines are left on it;
// *lines and *page follow.
void CheckPageBreak(const PrinterSettings& s, int* lines, int* page, int reserve, int shuffleNumber);
// Ends a page: a form feed where the model or the settings want one.
void EndPage(const PrinterSettings& s);
// Ends the job whose last page holds `lines` lines: the page is left open for the next job
// or fed out, and the job (or its PDF) is finished.
void EndPrint(const PrinterSettings& s, int lines);
// Ends a list job whose last page holds `lines` lines: a blank line and the footer, the end
// of the job, and row 22 as it was before "印刷中です." was shown.
void FinishListJob(const PrinterSettings& s, int lines);
// Feeds out the page left open by earlier jobs when `n` more lines would not fit on it.
void EnsureFreeLines(int n, int linesPerPage);

// The print question with `message`: 1 print, 0 not; S opens the printer settings screen
// and asks again.
int AskPrint(const char* message);
// The same, S opening the label settings screen.
int AskLabelPrint(const char* message);
// 1 when the print is to stop: the printer gave up, or ESC and the stop question's yes.
int CheckPrintAbort();

// Prints the first `count` slots of list `kind` with lines of `lineType` (a ListLineType):
// 0 printed or not wanted, -1 when the printer was cancelled.
int PrintRecordList(int kind, int count, int lineType);
// The line of record `r` at `index` (from 0) of a printed list, before it is cut.
std::string FormatListLine(const CdRecord& r, int index, int lineType);

// A print line cut to the printer's characters per line: with the "*" mark of fit_to_width
// (record lists) or plainly (the distribution result). Shorter lines stay as they are.
std::string CutToLineWidth(const std::string& line, int charsPerLine, bool markCut);

// The message of a job whose printer stopped taking bytes.
extern const char* const PRINTER_GAVE_UP_MESSAGE;

}  // namespace velm
