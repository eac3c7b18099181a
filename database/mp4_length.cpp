/*
 * Steps through the file's top-level boxes with pread, copies the movie box's body into memory,
 * then descends through its nested boxes to total the sample durations of a sound track. The
 * nested boxes are views into the one string that Mp4SampleTableMs holds, so they must not outlive
 * it. A box that is missing or overruns its parent comes back empty.
 */
#include "database/mp4_length.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace velm {
namespace {

constexpr uint64_t kMostMovieBytes = 64u << 20;  // a movie box larger than this is damage

uint32_t Be32(std::string_view b, size_t at) {
  // Bytes past the end read as zero, so a cut-off 64-bit size in Child comes out too small or too
  // large and is refused.
  if (at + 4 > b.size()) return 0;
  const auto* u = reinterpret_cast<const unsigned char*>(b.data() + at);
  return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | u[3];
}

uint64_t Be64(std::string_view b, size_t at) { return (uint64_t{Be32(b, at)} << 32) | Be32(b, at + 4); }

// The body of the first child box of `type` in `parent`, empty when there is none.
std::string_view Child(std::string_view parent, const char* type, size_t from = 0, size_t* after = nullptr) {
  size_t at = from;
  while (at + 8 <= parent.size()) {
    uint64_t size = Be32(parent, at);
    size_t header = 8;
    if (size == 1) {
      size = Be64(parent, at + 8);
      header = 16;
    } else if (size == 0) {
      size = parent.size() - at;
    }
    // The lower bound also keeps `at` moving forward; comparing with the bytes left avoids
    // overflow in at + size.
    if (size < header || size > parent.size() - at) return {};
    if (parent.substr(at + 4, 4) == type) {
      if (after) *after = at + size;
      return parent.substr(at + header, size - header);
    }
    at += size;
  }
  return {};
}

// The movie box, read whole from the file's top-level boxes.
std::string MovieBox(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return "";
  const uint64_t end = static_cast<uint64_t>(st.st_size);
  uint64_t at = 0;
  while (at + 8 <= end) {
    char head[16];
    if (pread(fd, head, sizeof head, static_cast<off_t>(at)) < 8) return "";
    const std::string_view h(head, sizeof head);
    uint64_t size = Be32(h, 0);
    uint64_t header = 8;
    if (size == 1) {
      size = Be64(h, 8);
      header = 16;
    } else if (size == 0) {
      size = end - at;
    }
    if (size < header || size > end - at) return "";
    if (h.substr(4, 4) == "moov") {
      if (size - header > kMostMovieBytes) return "";
      std::string body(size - header, '\0');
      if (pread(fd, body.data(), body.size(), static_cast<off_t>(at + header)) != static_cast<ssize_t>(body.size())) return "";
      return body;
    }
    at += size;
  }
  return "";
}

// The track's length from its media header's time scale and its time-to-sample table.
int64_t TrackMs(std::string_view media) {
  const std::string_view handler = Child(media, "hdlr");
  if (handler.substr(8, 4) != "soun") return -1;
  const std::string_view header = Child(media, "mdhd");
  if (header.empty()) return -1;
  // Version 1 stores two 64-bit times before the scale, which puts it at 4 + 8 + 8 = 20 instead of
  // 12.
  const uint32_t scale = Be32(header, header[0] == 1 ? 20 : 12);
  const std::string_view table = Child(Child(Child(media, "minf"), "stbl"), "stts");
  if (scale == 0 || table.size() < 8) return -1;
  const uint32_t entries = Be32(table, 4);
  // A 24-byte table has room for (24 - 8) / 8 = 2 entries; a larger count would read past it.
  if (entries > (table.size() - 8) / 8) return -1;
  uint64_t units = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    units += uint64_t{Be32(table, 8 + 8 * i)} * Be32(table, 12 + 8 * i);
    if (units > (uint64_t{1} << 50)) return -1;
  }
  // At most 2^50 units times 1000 still fits 64 bits. At scale 44100, 441000 units give 10000 ms;
  // fractions are dropped.
  return static_cast<int64_t>(units * 1000 / scale);
}

}  // namespace

int64_t Mp4SampleTableMs(int fd) {
  const std::string movie = MovieBox(fd);
  const std::string_view m(movie);
  size_t at = 0, after = 0;
  for (;;) {
    const std::string_view track = Child(m, "trak", at, &after);
    if (track.empty()) return -1;
    const int64_t ms = TrackMs(Child(track, "mdia"));
    if (ms >= 0) return ms;
    at = after;
  }
}

}  // namespace velm
