#include "print/jcard.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "print/pdf_renderer.h"
#include "ui/console/sjis_convert.h"
#include "ui/text_util.h"

namespace velm {
namespace {

// Shift-JIS from a record or the settings, without its trailing blanks, as UTF-8.
std::string Shown(const char* sjis, size_t size) {
  std::string text(sjis, strnlen(sjis, size));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return terminal::Utf8FromSjis(text);
}

std::string TrimmedLeft(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

std::string TimeText(PlayingTime t) { return TrimmedLeft(FormatShortPlayingTime(t)); }

// The heights of the front panel's rows, in units of the track type size.
constexpr double kTitleSize = 1.3, kHeadingSize = 1.15, kLeading = 1.25;
constexpr double kTrackRow = 1.22, kBarHeight = 0.7, kBarGap = 0.35, kSideGap = 0.6;

double FrontRowsInTypeSizes(const JCard& card) {
  double rows = card.title.empty() ? 0 : kTitleSize * kLeading;
  for (const JCardSide& side : card.sides)
    rows += kHeadingSize * kLeading + kBarHeight + kBarGap + kTrackRow * static_cast<double>(side.tracks.size());
  if (card.sides.size() > 1) rows += kSideGap * static_cast<double>(card.sides.size() - 1);
  return rows;
}

// The x of each column of a track line, the same for every line of the card.
struct Columns {
  double numberRight = 0, title = 0, titleWidth = 0, artist = 0, artistWidth = 0;
  double userCode = 0, userCodeWidth = 0, timeRight = 0;
  bool numbers = false, artists = false, times = false;
};

Columns MeasureColumns(PdfText& text, const JCard& card, double size, double left, double right) {
  Columns c;
  const double gap = 0.45 * size;
  double numberWidth = 0, timeWidth = 0, codeWidth = 0;
  text.Font(size);
  for (const JCardSide& side : card.sides) {
    c.numbers = c.numbers || side.numbers;
    c.artists = c.artists || side.artists;
    c.times = c.times || side.times;
    for (const JCardTrack& t : side.tracks) {
      if (side.numbers) numberWidth = std::max(numberWidth, text.Width(t.number));
      if (side.times) timeWidth = std::max(timeWidth, text.Width(t.time));
      if (card.userCodes) codeWidth = std::max(codeWidth, text.Width(t.userCode));
    }
  }
  c.numberRight = left + numberWidth;
  c.title = numberWidth > 0 ? c.numberRight + gap : left;
  c.timeRight = right;
  double textRight = timeWidth > 0 ? right - timeWidth - gap : right;
  if (card.userCodes) {
    c.userCodeWidth = std::min(codeWidth, 0.25 * (right - left));
    c.userCode = textRight - c.userCodeWidth;
    textRight = c.userCode - gap;
  }
  const double available = std::max(textRight - c.title, 1.0);
  if (c.artists) {
    c.titleWidth = 0.6 * (available - gap);
    c.artist = c.title + c.titleWidth + gap;
    c.artistWidth = textRight - c.artist;
  } else {
    c.titleWidth = available;
  }
  return c;
}

// One segment per track in proportion to its time, the unused rest of the side hatched,
// and a mark where the side runs past its length.
void DrawTimeline(cairo_t* cr, const JCardSide& side, PlayingTime sideLength, double x, double y, double width,
                  double height) {
  const double scale = static_cast<double>(std::max<PlayingTime>({side.total, sideLength, 1}));
  double at = x;
  for (size_t i = 0; i < side.tracks.size(); ++i) {
    const double w = width * static_cast<double>(side.tracks[i].seconds) / scale;
    const double grey = i % 2 ? 0.62 : 0.38;
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_rectangle(cr, at, y, w, height);
    cairo_fill(cr);
    at += w;
  }
  if (at < x + width) {
    cairo_save(cr);
    cairo_rectangle(cr, at, y, x + width - at, height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
    cairo_set_line_width(cr, 0.3);
    for (double h = at - height; h < x + width; h += 1.8) {
      cairo_move_to(cr, h, y + height);
      cairo_line_to(cr, h + height, y);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
  }
  // Thin white lines between the tracks, then the bar's outline.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 0.4);
  at = x;
  for (size_t i = 0; i + 1 < side.tracks.size(); ++i) {
    at += width * static_cast<double>(side.tracks[i].seconds) / scale;
    cairo_move_to(cr, at, y);
    cairo_line_to(cr, at, y + height);
  }
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.4);
  cairo_rectangle(cr, x, y, width, height);
  cairo_stroke(cr);
  if (sideLength > 0 && side.total > sideLength) {
    const double end = x + width * static_cast<double>(sideLength) / scale;
    cairo_set_line_width(cr, 1.0);
    cairo_move_to(cr, end, y - 0.3 * height);
    cairo_line_to(cr, end, y + 1.3 * height);
    cairo_stroke(cr);
  }
}

std::string SideHeading(const JCardSide& side, PlayingTime sideLength) {
  std::string heading = side.name + "  " + TimeText(side.total);
  if (sideLength > 0) heading += " / " + TimeText(sideLength);
  return heading;
}

void DrawFront(PdfText& text, cairo_t* cr, const JCard& card, double x0, double y0) {
  const double left = x0 + JCARD_SAFE, right = x0 + JCARD_FRONT - JCARD_SAFE;
  const double top = y0 + JCARD_SAFE, bottom = y0 + JCARD_HEIGHT - JCARD_SAFE;
  const double rows = FrontRowsInTypeSizes(card);
  if (rows <= 0) return;
  // The largest size up to the limit at which every row fits, in steps of a twentieth.
  const double size = std::floor(std::min(JCARD_MAX_TYPE, (bottom - top) / rows) * 20) / 20;
  const Columns c = MeasureColumns(text, card, size, left, right);
  cairo_set_source_rgb(cr, 0, 0, 0);
  double y = top;
  if (!card.title.empty()) {
    text.Font(size * kTitleSize, true);
    text.DrawFitted(card.title, left, y, right - left);
    y += size * kTitleSize * kLeading;
  }
  for (size_t s = 0; s < card.sides.size(); ++s) {
    const JCardSide& side = card.sides[s];
    if (s > 0) y += size * kSideGap;
    cairo_set_source_rgb(cr, 0, 0, 0);
    text.Font(size * kHeadingSize, true);
    text.DrawFitted(SideHeading(side, card.sideLength), left, y, right - left);
    y += size * kHeadingSize * kLeading;
    DrawTimeline(cr, side, card.sideLength, left, y, right - left, size * kBarHeight);
    y += size * (kBarHeight + kBarGap);
    cairo_set_source_rgb(cr, 0, 0, 0);
    text.Font(size);
    for (const JCardTrack& t : side.tracks) {
      if (side.numbers) text.Draw(t.number, c.numberRight - text.Width(t.number), y);
      const double titleWidth = side.artists || !c.artists ? c.titleWidth : c.artist + c.artistWidth - c.title;
      text.DrawFitted(t.title, c.title, y, titleWidth);
      if (side.artists) text.DrawFitted(t.artist, c.artist, y, c.artistWidth);
      if (card.userCodes) text.DrawFitted(t.userCode, c.userCode, y, c.userCodeWidth);
      if (side.times) text.Draw(t.time, c.timeRight - text.Width(t.time), y);
      y += size * kTrackRow;
    }
  }
}

// The title (and artist) read upwards along the spine from its foot, the date at its head.
void DrawSpine(PdfText& text, cairo_t* cr, const JCard& card, double x0, double y0) {
  std::string words = card.title;
  if (!card.artist.empty()) words += words.empty() ? card.artist : " / " + card.artist;
  if (words.empty() && card.date.empty()) return;
  const double length = JCARD_HEIGHT - 2 * JCARD_SAFE, thickness = JCARD_SPINE - 2 * JCARD_SAFE;
  text.Font(10);
  const double wordsWidth = text.Width(words) / 10, dateWidth = text.Width(card.date) / 10;
  const double gap = words.empty() || card.date.empty() ? 0 : 1.5;
  double size = std::min(thickness / 1.35, length / std::max(wordsWidth + dateWidth + gap, 0.1));
  size = std::max(std::min(size, 18.0), 6.0);
  cairo_save(cr);
  cairo_translate(cr, x0 + JCARD_FRONT + JCARD_SPINE / 2, y0 + JCARD_HEIGHT - JCARD_SAFE);
  cairo_rotate(cr, -M_PI / 2);
  cairo_set_source_rgb(cr, 0, 0, 0);
  text.Font(size, true);
  const double lineTop = -size * 0.6;
  const double dateRoom = card.date.empty() ? 0 : dateWidth * size + gap * size;
  if (!words.empty()) text.DrawFitted(words, 0, lineTop, length - dateRoom);
  text.Font(size);
  if (!card.date.empty()) text.Draw(card.date, length - dateWidth * size, lineTop);
  cairo_restore(cr);
}

// The date, the tape length and both side totals, one to a line.
void DrawFlap(PdfText& text, cairo_t* cr, const JCard& card, double x0, double y0) {
  std::vector<std::string> lines;
  if (!card.date.empty()) lines.push_back(card.date);
  if (card.sideLength > 0) lines.push_back("C" + std::to_string((card.sideLength * 2 + 30) / 60));
  for (const JCardSide& side : card.sides) lines.push_back(side.name + " " + TimeText(side.total));
  if (lines.empty()) return;
  const double left = x0 + JCARD_FRONT + JCARD_SPINE + JCARD_SAFE;
  const double width = JCARD_FLAP - 2 * JCARD_SAFE;
  text.Font(10);
  double widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, text.Width(line) / 10);
  const double size = std::max(std::min(9.0, width / std::max(widest, 0.1)), 6.0);
  text.Font(size);
  cairo_set_source_rgb(cr, 0, 0, 0);
  double y = y0 + JCARD_SAFE;
  for (const std::string& line : lines) {
    text.DrawFitted(line, left, y, width);
    y += size * kLeading;
  }
}

void DrawMarks(cairo_t* cr, double x0, double y0) {
  const double width = JCARD_FRONT + JCARD_SPINE + JCARD_FLAP;
  cairo_set_line_width(cr, 0.3);
  // The bleed, light; the card's edge and its folds are marked outside it.
  cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
  cairo_rectangle(cr, x0 - JCARD_BLEED, y0 - JCARD_BLEED, width + 2 * JCARD_BLEED, JCARD_HEIGHT + 2 * JCARD_BLEED);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  const double mark = 9;
  for (double x : {x0, x0 + width}) {  // crop marks at the four corners
    for (double y : {y0, y0 + JCARD_HEIGHT}) {
      const double outY = y == y0 ? y0 - JCARD_BLEED - mark : y0 + JCARD_HEIGHT + JCARD_BLEED;
      cairo_move_to(cr, x, outY);
      cairo_rel_line_to(cr, 0, mark);
      const double outX = x == x0 ? x0 - JCARD_BLEED - mark : x0 + width + JCARD_BLEED;
      cairo_move_to(cr, outX, y);
      cairo_rel_line_to(cr, mark, 0);
    }
  }
  cairo_stroke(cr);
  const double dash[] = {2, 2};
  cairo_set_dash(cr, dash, 2, 0);
  for (double x : {x0 + JCARD_FRONT, x0 + JCARD_FRONT + JCARD_SPINE}) {  // fold marks
    cairo_move_to(cr, x, y0 - JCARD_BLEED - mark);
    cairo_rel_line_to(cr, 0, mark);
    cairo_move_to(cr, x, y0 + JCARD_HEIGHT + JCARD_BLEED);
    cairo_rel_line_to(cr, 0, mark);
  }
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
}

constexpr double kPageMargin = 36, kMarkRoom = 12;
constexpr double kCellHeight = JCARD_HEIGHT + 2 * JCARD_BLEED + 2 * kMarkRoom;

}  // namespace

JCard MakeJCard(const LabelSettings& s, const DistributionResult& result, CalendarDate labelDate, int form) {
  JCard card;
  const LabelFormLayout& layout = form == 1 ? s.horizontalLayout : s.verticalLayout;
  card.userCodes = form == 2;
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
      if (position < 1 || position > MAX_TAPE_TRACKS) continue;
      const CdRecord& r = result.records[position - 1];
      JCardTrack t;
      t.number = std::to_string(i + 1);
      t.title = Shown(r.title, sizeof r.title);
      t.artist = Shown(r.artist, sizeof r.artist);
      t.userCode = Shown(r.userCode, sizeof r.userCode);
      t.seconds = std::max<PlayingTime>(r.time, 0);
      t.time = TimeText(r.time);
      out.total += t.seconds;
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

int JCardsPerPage() {
  return std::max(1, static_cast<int>((pdf_options().paperHeight - 2 * kPageMargin) / kCellHeight));
}

JCardPlace JCardPlaceOf(int index) {
  const int perPage = JCardsPerPage();
  const double width = JCARD_FRONT + JCARD_SPINE + JCARD_FLAP;
  JCardPlace place;
  place.page = index / perPage;
  place.x = (pdf_options().paperWidth - width) / 2 + pdf_options().offsetX;
  place.y = kPageMargin + kMarkRoom + JCARD_BLEED + static_cast<double>(index % perPage) * kCellHeight +
            pdf_options().offsetY;
  return place;
}

int WriteJCards(const std::string& path, const std::vector<JCard>& cards) {
  if (!PdfTargetRefusal(path).empty()) return 0;
  PdfDocument document = OpenPdfDocument(path);
  if (!document.surface) return 0;
  cairo_t* cr = cairo_create(document.surface);
  int pages = 0;
  {
    PdfText text(cr);
    for (size_t i = 0; i < cards.size(); ++i) {
      const JCardPlace place = JCardPlaceOf(static_cast<int>(i));
      if (place.page + 1 > pages) {
        if (pages > 0) cairo_show_page(cr);
        pages = place.page + 1;
      }
      if (pdf_options().marks) DrawMarks(cr, place.x, place.y);
      DrawFront(text, cr, cards[i], place.x, place.y);
      DrawSpine(text, cr, cards[i], place.x, place.y);
      DrawFlap(text, cr, cards[i], place.x, place.y);
    }
  }
  cairo_show_page(cr);
  cairo_destroy(cr);
  if (!CompletePdfDocument(document)) return 0;
  return std::max(pages, 1);
}

}  // namespace velm
