/*
 * Runs the music module's parsers inside reader processes and brings their results back as byte
 * strings. A job calls the module in the reader and flattens what it got into a record; the
 * caller's side rebuilds the structs from the answer and folds reader outcomes, undecodable
 * records and tag statuses into one ReadFailure. The writer and parser of a record share no
 * schema, so their field order must be changed together. Separately, disc sources are sorted into
 * kinds by file mode, extension and, for .nrg, the footer, before a reader sees them.
 */
#include "database/music_readers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstring>

#include "database/reader_pool.h"

namespace velm {
namespace {

// A plain record: each field as its length (4 bytes) and its bytes.
class RecordOut {
 public:
  void Put(const std::string& s) {
    Put(static_cast<int>(s.size()));
    bytes_ += s;
  }
  // Low byte first: 258 is stored as 02 01 00 00. Going through uint32_t keeps the shifts well
  // defined for negative numbers, which Get turns back into the same value.
  void Put(int n) {
    const uint32_t u = static_cast<uint32_t>(n);
    const char b[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16), static_cast<char>(u >> 24)};
    bytes_.append(b, 4);
  }
  // Callable only on an rvalue, since it moves the buffer out and leaves the record spent.
  std::string bytes() && { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Walks a record front to back; a Get that fails means the bytes ran out or a length is
// impossible. It keeps a reference, so the string must outlive it.
class RecordIn {
 public:
  explicit RecordIn(const std::string& bytes) : bytes_(bytes) {}
  bool Get(int* n) {
    if (at_ + 4 > bytes_.size()) return false;
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(bytes_[at_ + static_cast<size_t>(i)]);
    at_ += 4;
    *n = static_cast<int>(u);
    return true;
  }
  bool Get(std::string* s) {
    int n = 0;
    // The length is compared with what remains rather than added to at_, so a huge value cannot
    // overflow the sum; at_ never passes the end, so the subtraction cannot wrap.
    if (!Get(&n) || n < 0 || static_cast<size_t>(n) > bytes_.size() - at_) return false;
    s->assign(bytes_, at_, static_cast<size_t>(n));
    at_ += static_cast<size_t>(n);
    return true;
  }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

std::string TagsRecord(TagStatus status, const TrackTags& t) {
  RecordOut r;
  r.Put(static_cast<int>(status));
  for (const std::string* s : {&t.title, &t.artist, &t.album, &t.albumArtist, &t.barcode, &t.date}) r.Put(*s);
  r.Put(t.number);
  r.Put(t.total);
  r.Put(t.milliseconds);
  return std::move(r).bytes();
}

// False when the record is cut short, with *t possibly half filled. The status is cast unchecked;
// a value FailureOf does not know ends as NOT_AUDIO.
bool TagsOfRecord(const std::string& bytes, TagStatus* status, TrackTags* t) {
  RecordIn r(bytes);
  int s = 0;
  if (!r.Get(&s)) return false;
  *status = static_cast<TagStatus>(s);
  for (std::string* f : {&t->title, &t->artist, &t->album, &t->albumArtist, &t->barcode, &t->date})
    if (!r.Get(f)) return false;
  return r.Get(&t->number) && r.Get(&t->total) && r.Get(&t->milliseconds);
}

std::string DiscRecord(DiscStatus status, const DiscContents& d) {
  RecordOut r;
  r.Put(static_cast<int>(status));
  r.Put(d.title);
  r.Put(d.performer);
  r.Put(d.catalogue);
  r.Put(d.leadOutFrame);
  r.Put(static_cast<int>(d.tracks.size()));
  for (const DiscTrack& t : d.tracks) {
    r.Put(t.title);
    r.Put(t.performer);
    r.Put(t.number);
    r.Put(t.frames);
    r.Put(t.startFrame);
    r.Put(t.audio ? 1 : 0);
  }
  return std::move(r).bytes();
}

bool DiscOfRecord(const std::string& bytes, DiscStatus* status, DiscContents* d) {
  RecordIn r(bytes);
  int s = 0, count = 0;
  // The count is bounded before the loop trusts it: 99 tracks pass, 100 or a negative number
  // refuse the whole record.
  if (!r.Get(&s) || !r.Get(&d->title) || !r.Get(&d->performer) || !r.Get(&d->catalogue) || !r.Get(&d->leadOutFrame) ||
      !r.Get(&count) || count < 0 || count > 99)
    return false;
  *status = static_cast<DiscStatus>(s);
  for (int i = 0; i < count; ++i) {
    DiscTrack t;
    int audio = 0;
    if (!r.Get(&t.title) || !r.Get(&t.performer) || !r.Get(&t.number) || !r.Get(&t.frames) || !r.Get(&t.startFrame) ||
        !r.Get(&audio))
      return false;
    t.audio = audio != 0;
    d->tracks.push_back(t);
  }
  return true;
}

ReadFailure FailureOf(ReaderOutcome outcome) {
  switch (outcome) {
    case ReaderOutcome::ANSWERED: return ReadFailure::NONE;
    case ReaderOutcome::TIMED_OUT: return ReadFailure::TIMED_OUT;
    case ReaderOutcome::OUT_OF_MEMORY: return ReadFailure::OUT_OF_MEMORY;
    case ReaderOutcome::STOPPED: return ReadFailure::STOPPED;
    case ReaderOutcome::CRASHED:
    case ReaderOutcome::TOO_LONG: break;
  }
  return ReadFailure::CRASHED;
}

ReadFailure FailureOf(TagStatus status) {
  switch (status) {
    case TAGS_READ: return ReadFailure::NONE;
    case TAGS_NOT_REGULAR: return ReadFailure::NOT_REGULAR;
    case TAGS_BAD_LENGTH: return ReadFailure::BAD_LENGTH;
    case TAGS_NOT_AUDIO: break;
  }
  return ReadFailure::NOT_AUDIO;
}

std::string Lower(std::string s) {
  // The cast matters: tolower is undefined for the negative values that bytes above 127 take where
  // char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The mode of a file opened without blocking, 0 when it cannot be opened; for a regular
// file also its last `tailBytes` bytes.
mode_t ModeOf(const std::string& path, std::string* tail = nullptr, size_t tailBytes = 0) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st;
  mode_t mode = fstat(fd, &st) == 0 ? st.st_mode : 0;
  // A file shorter than the tail leaves *tail as it was, and a short read empties it, so callers
  // check its size.
  if (tail && S_ISREG(mode) && st.st_size >= static_cast<off_t>(tailBytes)) {
    tail->resize(tailBytes);
    if (pread(fd, tail->data(), tailBytes, st.st_size - static_cast<off_t>(tailBytes)) != static_cast<ssize_t>(tailBytes))
      tail->clear();
  }
  close(fd);
  return mode;
}

// An NRG image ends in its footer: "NER5" and an 8-byte offset (version 2), or "NERO" and
// a 4-byte offset (version 1), the offset lying inside the file.
bool HasNrgFooter(const std::string& path) {
  std::string tail;
  if (!S_ISREG(ModeOf(path, &tail, 12)) || tail.size() != 12) return false;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  // Big-endian number of n bytes from the tail: 00 00 01 00 gives 256.
  auto be = [&](size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(tail[at + static_cast<size_t>(i)]);
    return v;
  };
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  // The offset must point before the footer itself. In a file of 1000 bytes a NER5 offset must be
  // below 988 and a NERO offset, whose footer is 8 bytes, below 992.
  if (tail.compare(0, 4, "NER5") == 0) return be(4, 8) < size - 12;
  if (tail.compare(4, 4, "NERO") == 0) return be(8, 4) < size - 8;
  return false;
}

}  // namespace

void ReadTagsInReaders(const MusicSources& sources, const std::vector<std::string>& paths,
                       const std::function<bool(size_t, const TagsRead&)>& take, const std::function<bool()>& interrupted) {
  ReaderLimits limits;
  limits.milliseconds = FILE_READ_MS;
  RunReaders(
      paths.size(),
      [&](size_t i) -> ReaderJob {
        // The path is copied into the job, because i is gone once this lambda returns; sources is
        // only referenced and must last through the run.
        return [&sources, path = paths[i]] {
          TrackTags tags;
          const TagStatus status = sources.readTags(path, &tags);
          return TagsRecord(status, tags);
        };
      },
      limits,
      [&](size_t i, ReaderAnswer&& answer) {
        TagsRead read;
        read.failure = FailureOf(answer.outcome);
        TagStatus status = TAGS_NOT_AUDIO;
        // Bytes are decoded only when the reader answered; an answer that does not decode counts
        // as a crash.
        if (read.failure == ReadFailure::NONE)
          read.failure = TagsOfRecord(answer.bytes, &status, &read.tags) ? FailureOf(status) : ReadFailure::CRASHED;
        return take(i, read);
      },
      interrupted);
}

DiscStatus ReadDiscInReader(const MusicSources& sources, const std::string& source, DiscKind kind, DiscContents* out,
                            ReadFailure* failure, const std::function<bool()>& interrupted) {
  ReaderLimits limits;
  limits.milliseconds = kind == DISC_DRIVE ? DRIVE_READ_MS : FILE_READ_MS;
  const ReaderAnswer answer = RunReader(
      [&sources, &source, kind] {
        DiscContents disc;
        const DiscStatus status = sources.readDisc(source, kind, &disc);
        return DiscRecord(status, disc);
      },
      limits, interrupted);
  *failure = FailureOf(answer.outcome);
  DiscStatus status = DISC_NOT_OPENED;
  // On a failed decode *out may hold some of the tracks, so it is usable only when *failure is
  // NONE.
  if (*failure == ReadFailure::NONE && !DiscOfRecord(answer.bytes, &status, out)) *failure = ReadFailure::CRASHED;
  return *failure == ReadFailure::NONE ? status : DISC_NOT_OPENED;
}

std::string DefaultDeviceInReader(const MusicSources& sources) {
  ReaderLimits limits;
  limits.milliseconds = FILE_READ_MS;
  limits.answerBytes = 4096;
  // The answer is the bare device name, not a record, hence no decoding; the limit of 4096 bytes
  // is ample for a path.
  const ReaderAnswer answer = RunReader([&sources] { return sources.defaultCdDevice(); }, limits, nullptr);
  return answer.outcome == ReaderOutcome::ANSWERED ? answer.bytes : "";
}

bool DiscKindOf(const std::string& source, DiscKind* kind, std::string* image) {
  *image = source;
  // A source that cannot be opened gives mode 0, which passes neither test below and so returns
  // false.
  const mode_t mode = ModeOf(source);
  if (S_ISBLK(mode)) {
    *kind = DISC_DRIVE;
    return true;
  }
  if (!S_ISREG(mode)) return false;
  const size_t slash = source.rfind('/');
  const size_t dot = source.rfind('.');
  // The dot must belong to the last name: "/discs.old/live" has its only dot before the slash and
  // so no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string ext = Lower(source.substr(dot));
  if (ext == ".cue") *kind = DISC_CUE;
  if (ext == ".toc") *kind = DISC_TOC;
  if (ext == ".cue" || ext == ".toc") return true;
  if (ext == ".nrg") {
    *kind = DISC_NRG;
    return HasNrgFooter(source);
  }
  if (ext != ".bin") return false;
  // For "live.bin" this tries live.cue, live.CUE, then live.Cue, and the first that opens as a
  // regular file wins.
  for (const char* sheet : {".cue", ".CUE", ".Cue"}) {
    const std::string cue = source.substr(0, dot) + sheet;
    if (S_ISREG(ModeOf(cue))) {
      *kind = DISC_CUE;
      *image = cue;
      return true;
    }
  }
  return false;
}

}  // namespace velm
