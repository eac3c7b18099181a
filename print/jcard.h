#pragma once
// Cassette labels as J-cards in a PDF, at actual size: the front panel with the title, each
// side's heading, a timeline bar of its tracks and the track list in measured columns; the
// spine with the title turned as on a cassette; the back flap with the date, the tape
// length and the side totals. Each form of a label job is one card, two to a page.

#include <algorithm>
#include <string>
#include <vector>

#include "core/time_values.h"
#include "print/pdf_renderer.h"
#include "core/distribution_result.h"
#include "print/label_printer.h"

namespace velm {

// What a card shows, its texts UTF-8 and ready to draw. A track: its number, title,
// artist, user code and time, and its length for the timeline.
struct JCardTrack {
  std::string number, title, artist, userCode, time;
  PlayingTime seconds = 0;
  PlayingTime silenceBefore = 0;  // the side's leader before its first track, else the gap
};
// A side: its heading, total and which columns it shows, and its tracks.
struct JCardSide {
  std::string name;  // "Ａ面", "SIDE-A", ... as the settings name the sides
  PlayingTime total = 0;  // the tracks with the leader and the gaps
  bool numbers = true, artists = true, times = true;
  std::vector<JCardTrack> tracks;
};
// A card: the front's title and date, the spine's artist, the tape's side length, and the
// sides.
struct JCard {
  std::string title, date;  // empty when the form prints none
  std::string artist;       // for the spine: the one artist of every track, when the form shows artists
  PlayingTime sideLength = 0;  // the tape's side, 0 when no tape length is known
  bool userCodes = false;
  std::vector<JCardSide> sides;  // the sides that hold tracks
};

// The card of one form of a label job. What it carries follows the label settings, as the
// printed forms do.
JCard MakeJCard(const LabelSettings& s, const DistributionResult& result, CalendarDate labelDate, LabelForm form);

// Writes the cards, as many as fit on a page: the number of pages, or 0 on a failure.
int WriteJCards(const std::string& path, const std::vector<JCard>& cards);

// The card in points: front panel, spine, back flap, height, bleed and the safe margin
// inside the trim that text keeps to; and the largest type on it.
constexpr double JCARD_POINTS_PER_INCH = 72.0;
constexpr double JCARD_HEIGHT = 4.0 * JCARD_POINTS_PER_INCH;
constexpr double JCARD_FRONT = 2.5 * JCARD_POINTS_PER_INCH;
constexpr double JCARD_SPINE = 0.5 * JCARD_POINTS_PER_INCH;
constexpr double JCARD_FLAP = 1.0 * JCARD_POINTS_PER_INCH;
constexpr double JCARD_BLEED = JCARD_POINTS_PER_INCH / 8;
constexpr double JCARD_SAFE = JCARD_POINTS_PER_INCH / 16;
constexpr double JCARD_MAX_TYPE = 10.0;

// Where card `index` of a document lies on its page: the card's top left corner and its
// page, as many cards to a page as the paper's height takes.
struct JCardPlace {
  double x = 0, y = 0;
  int page = 0;
};
// The place of card `index` on paper laid out as `options` say.
inline JCardPlace JCardPlaceOf(int index, const PdfOptions& options) {
  constexpr double kPageMargin = 36, kMarkRoom = 12;
  constexpr double kCellHeight = JCARD_HEIGHT + 2 * JCARD_BLEED + 2 * kMarkRoom;
  const int perPage = std::max(1, static_cast<int>((options.paperHeight - 2 * kPageMargin) / kCellHeight));
  const double width = JCARD_FRONT + JCARD_SPINE + JCARD_FLAP;
  JCardPlace place;
  place.page = index / perPage;
  place.x = (options.paperWidth - width) / 2 + options.offsetX;
  place.y = kPageMargin + kMarkRoom + JCARD_BLEED + static_cast<double>(index % perPage) * kCellHeight + options.offsetY;
  return place;
}
// The place with the options of the command line.
JCardPlace JCardPlaceOf(int index);

}  // namespace velm
