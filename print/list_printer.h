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
  int16_t model = LBP_406E;
  int16_t paperLines = 67;
  int16_t linesPerPage = 67;
  int16_t charsPerLine = 129;
  int16_t feedAtPaperEnd = 1;
  int16_t enlargeMode = 0;
  int16_t copies = 1;
  int16_t pageBreak = PAGE_BREAK;  // a PageBreak
};
PrinterSettings LoadPrinterSettings();  // from the settings record
void StorePrinterSettings(const PrinterSettings& s);

// The driver's state for the whole run.
struct ListPrinterState {
  bool escpMode = false;
  int pendingLines = 0;
  bool lbpInitialised = false;
  std::unique_ptr<PrintJob> job;
  std::unique_ptr<PdfListDocument> pdf;  // the running job, when the target is a PDF
  int pdfJobs = 0;
  std::string pdfWritten;  // the document the job just finished wrote, until it is shown
  int pdfWrittenPages = 0;
  bool gaveUp = false;  // the running job's printer stopped taking bytes
  // The printer settings screen that S of the print question opens (none: asks again).
  std::function<void()> settingsScreen;
  std::function<void()> labelSettingsScreen;
};
ListPrinterState& list_printer_state();
void ResetListPrinterForTesting();

void PrinterPutByte(uint8_t b);
PrinterOpening OpenPrinter(const PrinterSettings& s);
void PrintText(const char* text);
void PrintSpaces(int n);
void PrintNewLines(int n);
void FormFeed();
void SetBold(bool on);

void PrintPageHeader(int page, int shuffleNumber);
void PrintFooter();
void CheckPageBreak(const PrinterSettings& s, int* lines, int* page, int reserve, int shuffleNumber);
void EndPage(const PrinterSettings& s);
void EndPrint(const PrinterSettings& s, int lines);
// Ends a list job whose last page holds `lines` lines: a blank line and the footer, the end
// of the job, and row 22 as it was before "印刷中です." was shown.
void FinishListJob(const PrinterSettings& s, int lines);
void EnsureFreeLines(int n, int linesPerPage);

int AskPrint(const char* message);
int AskLabelPrint(const char* message);
int CheckPrintAbort();

int PrintRecordList(int kind, int count, int lineType);
std::string FormatListLine(const CdRecord& r, int index, int lineType);

// A print line cut to the printer's characters per line: with the "*" mark of fit_to_width
// (record lists) or plainly (the distribution result). Shorter lines stay as they are.
std::string CutToLineWidth(const std::string& line, int charsPerLine, bool markCut);

extern const char* const PRINTER_GAVE_UP_MESSAGE;

}  // namespace velm
