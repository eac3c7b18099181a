#pragma once
// Cassette labels of a distribution result on a LIPS-III or ESC/Page page printer: the
// vertical form, the horizontal form and the vertical form with user codes, in one page
// stream; and the same label as a text image on the screen.

#include <cstdint>
#include <string>

#include "core/distribution_result.h"

namespace velm {

struct LabelSideLayout {
  int16_t subTitleFeeds = 0, printSubTitle = 0, subTitleLeftSpace = 0, dataFeeds = 0, dataLeftSpace = 0,
          printNumber = 0, trackTitleChars = 0, artistChars = 0, printTime = 0, printArtist = 0;
};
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
void EncodeLabelSettings(const LabelSettings& s, uint8_t out[192]);
void DecodeLabelSettings(const uint8_t in[192], LabelSettings* s);
LabelSettings CurrentLabelSettings();  // from the settings record

struct LabelPrintSize {
  int pointSize, lipsSize, linesPerInch, columns, linesPerPage;
};
extern const LabelPrintSize LABEL_PRINT_SIZES[3];
int LabelSizeRow(int printSize);
extern const char* const SIDE_NAMES[3][2];

// Seconds the printer gets to become ready before a job.
constexpr int LABEL_READY_SECONDS = 3;

int WaitLabelPrinterReady();
int BeginLabelJob(const LabelSettings& s);
void LabelText(const char* text);
void LabelBlanks(int n);
void LabelNewLines(int n);
void EndLabelJob();
int PrintLabels(const LabelSettings& s, const DistributionResult& result, CalendarDate labelDate);

// The lines of a form as text (the image, the PDF J-cards and the tests), without line
// feeds.
std::vector<std::string> LabelFormLines(const LabelSettings& s, const DistributionResult& result,
                                        CalendarDate labelDate, LabelForm form);

// The label settings' general defaults, and a form's side layouts as they start
// (vertical or horizontal form); the layout's reserved bytes are kept.
void SetLabelGeneralDefaults(LabelSettings* s);
void SetLabelFormDefaults(LabelFormLayout* layout, int horizontal);

}  // namespace velm
