/*
 * Turns a distribution result and the label settings into a card model of UTF-8 texts and times,
 * and hands finished cards to the PDF backend. MakeJCard picks the layout by form, then walks side
 * A and side B through their position lists into the records, adding up times on the way.
 * WriteJCards tests the target before it loads the backend, and a refusal or a missing backend
 * gives 0.
 */
#include "print/jcard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "print/pdf_drawing.h"
#include "print/pdf_renderer.h"
#include "core/sjis/sjis_convert.h"
#include "core/text_util.h"

namespace velm {
namespace {

// Shift-JIS from a record or the settings, without its trailing blanks, as UTF-8.
std::string Shown(const char* sjis, size_t size) {
  std::string text(sjis, strnlen(sjis, size));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return terminal::Utf8FromSjis(text);
}

std::string TrimmedLeft(std::string text) {
  // A text of blanks alone gives npos here, and erase then empties it.
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

std::string TimeText(PlayingTime t) { return TrimmedLeft(FormatShortPlayingTime(t)); }

}  // namespace

JCard MakeJCard(const LabelSettings& s, const DistributionResult& result, CalendarDate labelDate, LabelForm form) {
  JCard card;
  const LabelFormLayout& layout = form == HORIZONTAL_FORM ? s.horizontalLayout : s.verticalLayout;
  card.userCodes = form == VERTICAL_FORM_WITH_CODES;
  if (s.printTitle) {
    char title[sizeof s.labelTitle + 1] = {};
    std::memcpy(title, s.labelTitle, sizeof s.labelTitle);
    card.title = Shown(title, sizeof title);
    if (s.printDate) card.date = TrimmedLeft(terminal::Utf8FromSjis(FormatShortDate(labelDate)));
  }
  card.sideLength = std::max<PlayingTime>(result.target, 0);
  const int kind = s.subTitleKind >= 0 && s.subTitleKind <= 2 ? s.subTitleKind : 0;
  const int16_t* lists[2] = {result.sideA, result.sideB};
  const int counts[2] = {result.countA, result.countB};
  const LabelSideLayout* sides[2] = {&layout.a, &layout.b};
  // Both values live across the two sides, so a second artist on side B also leaves the spine
  // without a name.
  std::string artist;
  bool oneArtist = true;
  for (int side = 0; side < 2; ++side) {
    if (counts[side] <= 0) continue;
    JCardSide out;
    out.name = terminal::Utf8FromSjis(SIDE_NAMES[kind][side]);
    out.numbers = sides[side]->printNumber != 0;
    out.artists = sides[side]->printArtist != 0;
    out.times = sides[side]->printTime != 0;
    for (int i = 0; i < counts[side] && i < MAX_TAPE_TRACKS; ++i) {
      const int position = lists[side][i];
      // Positions count from 1. A skipped entry still uses up its number: positions 3, 0, 5 give
      // tracks numbered 1 and 3.
      if (position < 1 || position > MAX_TAPE_TRACKS) continue;
      const CdRecord& r = result.records[position - 1];
      JCardTrack t;
      t.number = std::to_string(i + 1);
      t.title = Shown(r.title, sizeof r.title);
      t.artist = Shown(r.artist, sizeof r.artist);
      t.userCode = Shown(r.userCode, sizeof r.userCode);
      t.seconds = std::max<PlayingTime>(r.time, 0);
      // The first track kept gets the leader, later ones the gap. Leader 5, gap 3 and tracks of
      // 100 and 200 make a total of 308.
      t.silenceBefore = std::max<PlayingTime>(out.tracks.empty() ? result.padding.leader : result.padding.gap, 0);
      t.time = TimeText(r.time);
      out.total += t.silenceBefore + t.seconds;
      if (out.artists) {
        if (artist.empty() && oneArtist) artist = t.artist;
        oneArtist = oneArtist && t.artist == artist;
      }
      out.tracks.push_back(t);
    }
    card.sides.push_back(out);
  }
  if (oneArtist) card.artist = artist;
  return card;
}

JCardPlace JCardPlaceOf(int index) { return JCardPlaceOf(index, pdf_options()); }

int WriteJCards(const std::string& path, const std::vector<JCard>& cards) {
  if (!PdfTargetRefusal(path).empty()) return 0;
  std::string error;
  const PdfBackend* backend = LoadPdfBackend(&error);
  return backend ? backend->writeJCards(PdfTarget(path), cards, pdf_options()) : 0;
}

}  // namespace velm
