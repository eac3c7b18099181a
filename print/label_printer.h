#pragma once
// Cassette labels of a distribution result on a LIPS-III or ESC/Page page printer: the
// vertical form, the horizontal form and the vertical form with user codes, in one page
// stream; and the same label as text lines, for its image on the screen.

#include <cstdint>
#include <string>
#include <vector>

#include "core/distribution_result.h"

namespace velm {

// How one side of a form is laid out: line feeds, left spaces, column widths and what is
// printed (each print* is 0 no, 1 yes).
struct LabelSideLayout {
  int16_t subTitleFeeds = 0, printSubTitle = 0, subTitleLeftSpace = 0, dataFeeds = 0, dataLeftSpace = 0,
          printNumber = 0, trackTitleChars = 0, artistChars = 0, printTime = 0, printArtist = 0;
};
// A form's layout: side A, side B and the block's reserved bytes.
struct LabelFormLayout {
  LabelSideLayout a, b;
  uint8_t reserved[8] = {};
};

// The label printer's command language (LabelSettings::model).
enum LabelPrinterModel { LIPS_III = 0, ESC_PAGE = 1 };
// The print size the settings choose (LabelSettings::printSize): 通常, 縮小, 拡大.
enum LabelSizeChoice { NORMAL_SIZE = 0, REDUCED_SIZE = 1, ENLARGED_SIZE = 2 };
// The forms of a label job, in the order it prints them: the vertical form, the
// horizontal form, and the vertical form with the user codes.
enum LabelForm { VERTICAL_FORM = 0, HORIZONTAL_FORM = 1, VERTICAL_FORM_WITH_CODES = 2 };

// The 192-byte label settings block.
struct LabelSettings {
  int16_t model = LIPS_III;  // a LabelPrinterModel
  int16_t printSize = NORMAL_SIZE;  // a LabelSizeChoice
  int16_t lineWidth = 123;
  uint8_t reserved6[8] = {};
  int16_t verticalTitleFeeds = 4, horizontalTitleFeeds = 6;
  int16_t printTitle = 0, titleLeftSpace = 0, titleChars = 60, printDate = 1, subTitleKind = 0, askTitle = 0;
  char labelTitle[62] = {};
  int16_t askDate = 0;
  int16_t reserved94 = 0;
  LabelFormLayout verticalLayout, horizontalLayout;
};
// The settings as the 192 bytes of their block, and back (the reserved bytes travel along).
void EncodeLabelSettings(const LabelSettings& s, uint8_t out[192]);
void DecodeLabelSettings(const uint8_t in[192], LabelSettings* s);
// The current label settings of the settings record.
LabelSettings CurrentLabelSettings();

// A print size's type and page: point size, the LIPS size parameter, lines per inch, the
// columns of a piece of text and the lines of a page.
struct LabelPrintSize {
  int pointSize, lipsSize, linesPerInch, columns, linesPerPage;
};
// The three sizes, by row: 10, 8 and 6 points.
extern const LabelPrintSize LABEL_PRINT_SIZES[3];
// The row of LABEL_PRINT_SIZES a LabelSizeChoice prints in (any other value: 8 points).
int LabelSizeRow(int printSize);
// The side names "Ａ面"/"Ｂ面", "SIDE-A"/"SIDE-B" and "A:"/"B:", by subTitleKind and side.
extern const char* const SIDE_NAMES[3][2];

// Seconds the printer gets to become ready before a job.
constexpr int LABEL_READY_SECONDS = 3;

// Opens the label printer's job: 0 once it takes bytes, -1 when it did not within
// LABEL_READY_SECONDS.
int WaitLabelPrinterReady();
// Starts a job with the model's and size's set-up: 0, or 1 (after the error box) when the
// printer is not ready.
int BeginLabelJob(const LabelSettings& s);
// One line's text (up to a line feed; tabs expanded), sent in pieces of the size's columns.
void LabelText(const char* text);
// `n` blanks, each a piece of its own.
void LabelBlanks(int n);
// `n` line feeds, with a new page when the page is full.
void LabelNewLines(int n);
// Ends the job: a form feed when the page holds lines, the model's end, and the job closed
// (with the error box when the printer stopped taking bytes).
void EndLabelJob();
// The three forms of a label job to the label printer (or to a PDF of J-cards): 0 when
// sent, -1 when the printer was not ready or the PDF could not be written.
int PrintLabels(const LabelSettings& s, const DistributionResult& result, CalendarDate labelDate);

// The lines of a form as text (the image, the PDF J-cards and the tests), without line
// feeds.
std::vector<std::string> LabelFormLines(const LabelSettings& s, const DistributionResult& result,
                                        CalendarDate labelDate, LabelForm form);

// The label settings' general defaults (screen 1; the model and the label title are kept).
void SetLabelGeneralDefaults(LabelSettings* s);
// A form's side layouts as they start, vertical or (nonzero `horizontal`) horizontal; the
// layout's reserved bytes are kept.
void SetLabelFormDefaults(LabelFormLayout* layout, int horizontal);

}  // namespace velm
