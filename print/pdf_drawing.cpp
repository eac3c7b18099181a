// The PDF module: pages of list jobs and J-cards drawn with cairo and pango. velm loads
// it the first time it prints to PDF, so that a start of velm does not load them.
#include "print/pdf_drawing.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace velm {
namespace {

constexpr double kMargin = 36;
const char kFont[] = "IPAGothic";  // monospaced: a half-width character is half an em

// The pages go to a new file of a random name beside the target (made with O_EXCL, so no
// link or file planted there is followed or written), which is renamed over the target
// once the document is complete.
int CreateTemporaryBeside(const std::string& target, std::string* temporary) {
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string pattern = dir + "." + name + ".velm-" + std::to_string(getpid()) + "-XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) *temporary = pattern;
  return fd;
}

cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(closure));
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return CAIRO_STATUS_WRITE_ERROR;
    data += n;
    length -= static_cast<unsigned int>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PdfDocument OpenPdfDocument(const std::string& target, const PdfOptions& options) {
  PdfDocument d;
  d.target = target;
  d.fd = CreateTemporaryBeside(d.target, &d.temporary);
  if (d.fd < 0) return d;
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(WriteToFile, reinterpret_cast<void*>(static_cast<intptr_t>(d.fd)),
                                          options.paperWidth, options.paperHeight);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    d.surface = surface;
  } else {
    cairo_surface_destroy(surface);
    close(d.fd);
    d.fd = -1;
    unlink(d.temporary.c_str());
  }
  return d;
}

bool CompletePdfDocument(PdfDocument& d) {
  cairo_surface_finish(d.surface);
  bool ok = cairo_surface_status(d.surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(d.surface);
  d.surface = nullptr;
  // An existing document keeps its permission bits; a new one gets the usual ones (the
  // temporary file is made private).
  struct stat old;
  mode_t mode = 0;
  if (stat(d.target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  ok = ok && fchmod(d.fd, mode) == 0 && fsync(d.fd) == 0;
  ok = close(d.fd) == 0 && ok;
  d.fd = -1;
  if (ok && std::rename(d.temporary.c_str(), d.target.c_str()) == 0) return true;
  unlink(d.temporary.c_str());
  return false;
}

bool HaveJapaneseFontHere() {
  static const bool have = [] {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFont));
    FcCharSet* chars = FcCharSetCreate();
    FcCharSetAddChar(chars, 0x6F22);  // 漢
    FcPatternAddCharSet(pattern, FC_CHARSET, chars);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool covers = false;
    FcCharSet* found = nullptr;
    if (match && FcPatternGetCharSet(match, FC_CHARSET, 0, &found) == FcResultMatch)
      covers = FcCharSetHasChar(found, 0x6F22);
    if (match) FcPatternDestroy(match);
    FcCharSetDestroy(chars);
    FcPatternDestroy(pattern);
    return covers;
  }();
  return have;
}

PdfText::PdfText(cairo_t* cr) : cr_(cr), layout_(pango_cairo_create_layout(cr)) {
  // Glyph positions unrounded, so that what is measured is what is drawn.
  PangoContext* context = pango_layout_get_context(layout_);
  pango_context_set_round_glyph_positions(context, FALSE);
  options_ = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options_, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options_, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options_);
  font_ = pango_font_description_from_string(kFont);
}

PdfText::~PdfText() {
  Flush();
  for (auto& [key, scaled] : scaled_) cairo_scaled_font_destroy(scaled);
  for (auto& [key, face] : faces_) cairo_font_face_destroy(face.face);
  cairo_font_options_destroy(options_);
  pango_font_description_free(font_);
  g_object_unref(layout_);
}

void PdfText::Font(double size, bool bold) {
  if (size == size_ && bold == bold_) return;
  size_ = size;
  bold_ = bold;
  pango_font_description_set_absolute_size(font_, size * PANGO_SCALE);
  pango_font_description_set_weight(font_, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout_, font_);
  // The font's own face (bold synthesised as pango does it) and where its baseline lies
  // below the top of a line, for the direct path: found once for each weight, at 10 pt,
  // since both scale with the size.
  auto found = faces_.find(bold);
  if (found == faces_.end()) {
    FontFace f;
    PangoFontDescription* probe = pango_font_description_copy(font_);
    pango_font_description_set_absolute_size(probe, 10 * PANGO_SCALE);
    PangoContext* context = pango_layout_get_context(layout_);
    if (PangoFont* font = pango_font_map_load_font(pango_context_get_font_map(context), context, probe)) {
      cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
      if (scaled) f.face = cairo_font_face_reference(cairo_scaled_font_get_font_face(scaled));
      g_object_unref(font);
    }
    pango_layout_set_font_description(layout_, probe);
    pango_layout_set_text(layout_, "A", 1);
    pango_layout_set_width(layout_, -1);
    f.baselinePerPoint = static_cast<double>(pango_layout_get_baseline(layout_)) / PANGO_SCALE / 10;
    pango_layout_set_font_description(layout_, font_);
    pango_font_description_free(probe);
    found = faces_.emplace(bold, f).first;
  }
  face_ = &found->second;
}

void PdfText::Set(const std::string& utf8, double maxWidth) {
  pango_layout_set_text(layout_, utf8.c_str(), static_cast<int>(utf8.size()));
  if (maxWidth > 0) {
    pango_layout_set_width(layout_, static_cast<int>(maxWidth * PANGO_SCALE));
    pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
  } else {
    pango_layout_set_width(layout_, -1);
    pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_NONE);
  }
}

// The face at the current size, made once for each weight and size.
cairo_scaled_font_t* PdfText::Scaled() {
  const std::pair<bool, double> key{bold_, size_};
  auto found = scaled_.find(key);
  if (found != scaled_.end()) return found->second;
  cairo_matrix_t fontMatrix, identity;
  cairo_matrix_init_scale(&fontMatrix, size_, size_);
  cairo_matrix_init_identity(&identity);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(face_->face, &fontMatrix, &identity, options_);
  if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
    cairo_scaled_font_destroy(scaled);
    scaled = nullptr;
  }
  return scaled_[key] = scaled;
}

const PdfText::GlyphRun* PdfText::Glyphs(const std::string& utf8) {
  // The direct path: the font's glyphs for each character, without shaping. Texts of
  // this program are Japanese and Latin in one monospaced font, which needs none; a
  // character the font lacks goes the way of pango, which finds another font for it.
  if (!face_ || !face_->face || utf8.empty()) return nullptr;
  const std::pair<bool, double> font{bold_, size_};
  if (font == lastFont_ && utf8 == lastText_) return lastFound_ ? &lastRun_ : nullptr;
  cairo_scaled_font_t* scaled = Scaled();
  if (!scaled) return nullptr;
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  cairo_text_cluster_t* clusters = nullptr;
  int clusterCount = 0;
  cairo_text_cluster_flags_t flags{};
  bool ok = cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs,
                                             &count, &clusters, &clusterCount, &flags) == CAIRO_STATUS_SUCCESS;
  // Backward clusters come only from right-to-left text, which is shaped by pango.
  ok = ok && !(flags & CAIRO_TEXT_CLUSTER_FLAG_BACKWARD);
  for (int i = 0; ok && i < count; ++i) ok = glyphs[i].index != 0;
  if (ok) {
    lastRun_.glyphs.assign(glyphs, glyphs + count);
    lastRun_.clusters.assign(clusters, clusters + clusterCount);
    cairo_text_extents_t last{};
    if (count > 0) cairo_scaled_font_glyph_extents(scaled, &glyphs[count - 1], 1, &last);
    lastRun_.width = count > 0 ? glyphs[count - 1].x + last.x_advance : 0;
  }
  cairo_glyph_free(glyphs);
  cairo_text_cluster_free(clusters);
  lastFont_ = font;
  lastText_ = utf8;
  lastFound_ = ok;
  return ok ? &lastRun_ : nullptr;
}

double PdfText::Width(const std::string& utf8) {
  if (const GlyphRun* run = Glyphs(utf8)) return run->width;
  pango_cairo_update_layout(cr_, layout_);
  Set(utf8, 0);
  PangoRectangle logical;
  pango_layout_get_extents(layout_, nullptr, &logical);
  return static_cast<double>(logical.width) / PANGO_SCALE;
}

// The text cut at a character boundary so that it and "…" fit within maxWidth.
std::string PdfText::Ellipsized(const std::string& utf8, const GlyphRun& run, double maxWidth) {
  static const std::string kEllipsis = "\xE2\x80\xA6";
  if (run.width <= maxWidth) return utf8;
  const GlyphRun measured = run;  // measuring the ellipsis replaces the last run
  const double room = maxWidth - Width(kEllipsis);
  size_t bytes = 0, glyph = 0;
  for (const cairo_text_cluster_t& c : measured.clusters) {
    const size_t nextGlyph = glyph + static_cast<size_t>(c.num_glyphs);
    const double end = nextGlyph < measured.glyphs.size() ? measured.glyphs[nextGlyph].x : measured.width;
    if (end > room) break;
    bytes += static_cast<size_t>(c.num_bytes);
    glyph = nextGlyph;
  }
  return utf8.substr(0, bytes) + kEllipsis;
}

void PdfText::Keep(const std::string& utf8, const GlyphRun& run, double x, double baseline, double scaleX,
                   bool skipBlanks) {
  Group& group = groups_[GroupKey{bold_, size_, scaleX}];
  size_t byte = 0, glyph = 0;
  for (const cairo_text_cluster_t& c : run.clusters) {
    const bool blank = skipBlanks && c.num_bytes == 1 && utf8[byte] == ' ';
    if (!blank) {
      for (int k = 0; k < c.num_glyphs; ++k) {
        cairo_glyph_t g = run.glyphs[glyph + static_cast<size_t>(k)];
        g.x = x + g.x * scaleX;
        g.y += baseline;
        group.glyphs.push_back(g);
      }
      group.clusters.push_back(c);
      group.text.append(utf8, byte, static_cast<size_t>(c.num_bytes));
    }
    byte += static_cast<size_t>(c.num_bytes);
    glyph += static_cast<size_t>(c.num_glyphs);
  }
}

void PdfText::Draw(const std::string& utf8, double x, double y, double scaleX, double maxWidth) {
  if (utf8.empty()) return;
  if (const GlyphRun* run = Glyphs(utf8)) {
    if (maxWidth > 0 && run->width > maxWidth) {
      const std::string shown = Ellipsized(utf8, *run, maxWidth);
      if ((run = Glyphs(shown))) Keep(shown, *run, x, y + face_->baselinePerPoint * size_, scaleX, false);
      return;
    }
    Keep(utf8, *run, x, y + face_->baselinePerPoint * size_, scaleX, false);
    return;
  }
  // Laid out in the page's space, then drawn under the narrowing scale, so that glyphs and
  // their advances narrow together.
  pango_cairo_update_layout(cr_, layout_);
  Set(utf8, maxWidth);
  cairo_save(cr_);
  cairo_set_source_rgb(cr_, 0, 0, 0);
  cairo_move_to(cr_, x, y);
  if (scaleX != 1) cairo_scale(cr_, scaleX, 1);
  pango_cairo_show_layout(cr_, layout_);
  cairo_restore(cr_);
}

void PdfText::DrawLines(const std::vector<std::string>& lines, const std::vector<double>& tops, double x) {
  // Blanks draw nothing: they are left out (readers see the gap), which keeps a page of
  // padded columns small.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    if (const GlyphRun* run = Glyphs(lines[i]))
      Keep(lines[i], *run, x, tops[i] + face_->baselinePerPoint * size_, 1, true);
    else
      Draw(lines[i], x, tops[i]);
  }
}

void PdfText::Flush() {
  for (auto& [key, group] : groups_) {
    if (group.glyphs.empty()) continue;
    const auto& [bold, size, scaleX] = key;
    cairo_save(cr_);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_set_font_face(cr_, faces_[bold].face);
    cairo_matrix_t fontMatrix;
    cairo_matrix_init_scale(&fontMatrix, size * scaleX, size);
    cairo_set_font_matrix(cr_, &fontMatrix);
    cairo_set_font_options(cr_, options_);
    cairo_show_text_glyphs(cr_, group.text.data(), static_cast<int>(group.text.size()), group.glyphs.data(),
                           static_cast<int>(group.glyphs.size()), group.clusters.data(),
                           static_cast<int>(group.clusters.size()), cairo_text_cluster_flags_t{});
    cairo_restore(cr_);
  }
  groups_.clear();
}

void PdfText::DrawFitted(const std::string& utf8, double x, double y, double width) {
  const double natural = Width(utf8);
  if (natural <= width) {
    Draw(utf8, x, y);
  } else if (natural * kNarrowest <= width) {
    Draw(utf8, x, y, std::max(kNarrowest, std::floor(width / natural * 100) / 100));
  } else {
    Draw(utf8, x, y, kNarrowest, width / kNarrowest);
  }
}

bool WriteListPages(const std::string& target, const std::vector<std::vector<PdfListLine>>& pages_, int linesPerPage_,
                    int charsPerLine_, const PdfOptions& options) {
  PdfDocument document = OpenPdfDocument(target, options);
  if (!document.surface) return false;
  cairo_t* cr = cairo_create(document.surface);
  {
    PdfText text(cr);
    const double width = options.paperWidth, height = options.paperHeight;
    const double lineHeight = (height - 2 * kMargin) / linesPerPage_;
    // The characters per line fill the width: a column is half the font size.
    const double size = std::min(2 * (width - 2 * kMargin) / charsPerLine_, lineHeight * 0.95);
    for (const auto& page : pages_) {
      // The plain lines of the page in one text object, the bold ones in another.
      for (bool bold : {false, true}) {
        std::vector<std::string> lines;
        std::vector<double> tops;
        double y = kMargin;
        for (const PdfListLine& line : page) {
          if (line.bold == bold && !line.text.empty()) {
            lines.push_back(line.text);
            tops.push_back(y);
          }
          y += lineHeight;
        }
        text.Font(size, bold);
        text.DrawLines(lines, tops, kMargin);
      }
      text.Flush();
      cairo_show_page(cr);
    }
  }
  cairo_destroy(cr);
  return CompletePdfDocument(document);
}

namespace {

// A playing time as "m:ss".
std::string TimeText(PlayingTime t) {
  char text[16];
  if (t / 60 > 99) return "--:--";
  std::snprintf(text, sizeof text, "%ld:%02d", static_cast<long>(t / 60), static_cast<int>(t % 60));
  return text;
}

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

// One segment per track in proportion to its time (the leader and the gaps left white),
// the unused rest of the side hatched, and a mark where the side runs past its length.
void DrawTimeline(cairo_t* cr, const JCardSide& side, PlayingTime sideLength, double x, double y, double width,
                  double height) {
  const double scale = static_cast<double>(std::max<PlayingTime>({side.total, sideLength, 1}));
  // The tracks in two greys, turn about: each grey's segments are one path.
  double at = x;
  for (int shade : {0, 1}) {
    at = x;
    for (size_t i = 0; i < side.tracks.size(); ++i) {
      at += width * static_cast<double>(side.tracks[i].silenceBefore) / scale;
      const double w = width * static_cast<double>(side.tracks[i].seconds) / scale;
      if (static_cast<int>(i % 2) == shade) cairo_rectangle(cr, at, y, w, height);
      at += w;
    }
    const double grey = shade ? 0.62 : 0.38;
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_fill(cr);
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
    at += width * static_cast<double>(side.tracks[i].silenceBefore + side.tracks[i].seconds) / scale;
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
  double y = top;
  if (!card.title.empty()) {
    text.Font(size * kTitleSize, true);
    text.DrawFitted(card.title, left, y, right - left);
    y += size * kTitleSize * kLeading;
  }
  for (size_t s = 0; s < card.sides.size(); ++s) {
    const JCardSide& side = card.sides[s];
    if (s > 0) y += size * kSideGap;
    text.Font(size * kHeadingSize, true);
    text.DrawFitted(SideHeading(side, card.sideLength), left, y, right - left);
    y += size * kHeadingSize * kLeading;
    DrawTimeline(cr, side, card.sideLength, left, y, right - left, size * kBarHeight);
    y += size * (kBarHeight + kBarGap);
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
  text.Flush();  // what was drawn before the turn
  cairo_save(cr);
  cairo_translate(cr, x0 + JCARD_FRONT + JCARD_SPINE / 2, y0 + JCARD_HEIGHT - JCARD_SAFE);
  cairo_rotate(cr, -M_PI / 2);
  text.Font(size, true);
  const double lineTop = -size * 0.6;
  const double dateRoom = card.date.empty() ? 0 : dateWidth * size + gap * size;
  if (!words.empty()) text.DrawFitted(words, 0, lineTop, length - dateRoom);
  text.Font(size);
  if (!card.date.empty()) text.Draw(card.date, length - dateWidth * size, lineTop);
  text.Flush();
  cairo_restore(cr);
}

// The date, the tape length and both side totals, one to a line.
void DrawFlap(PdfText& text, const JCard& card, double x0, double y0) {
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


}  // namespace

int WriteJCardPages(const std::string& target, const std::vector<JCard>& cards, const PdfOptions& options) {
  PdfDocument document = OpenPdfDocument(target, options);
  if (!document.surface) return 0;
  cairo_t* cr = cairo_create(document.surface);
  int pages = 0;
  {
    PdfText text(cr);
    for (size_t i = 0; i < cards.size(); ++i) {
      const JCardPlace place = JCardPlaceOf(static_cast<int>(i), options);
      if (place.page + 1 > pages) {
        text.Flush();
        if (pages > 0) cairo_show_page(cr);
        pages = place.page + 1;
      }
      if (options.marks) DrawMarks(cr, place.x, place.y);
      DrawFront(text, cr, cards[i], place.x, place.y);
      DrawSpine(text, cr, cards[i], place.x, place.y);
      DrawFlap(text, cards[i], place.x, place.y);
    }
    text.Flush();
  }
  cairo_show_page(cr);
  cairo_destroy(cr);
  if (!CompletePdfDocument(document)) return 0;
  return std::max(pages, 1);
}

namespace {

bool HaveFont() { return HaveJapaneseFontHere(); }

const PdfBackend kBackend = {HaveFont, WriteListPages, WriteJCardPages};

}  // namespace
}  // namespace velm

extern "C" __attribute__((visibility("default"))) const velm::PdfBackend* velm_pdf_backend() { return &velm::kBackend; }
