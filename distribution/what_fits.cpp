#include "distribution/what_fits.h"

#include <algorithm>
#include <cstring>

#include "core/correction.h"

namespace velm {
namespace {

// A track as the working set knows it (barcode up to its end, and position), reduced to
// numbers so that a database record is told apart from all working-set tracks at once.
struct TrackKey {
  uint64_t words[2] = {0, 0};
  int16_t position = 0;
  bool operator==(const TrackKey&) const = default;
  uint64_t Bit() const { return 1ull << ((words[0] * 0x9E3779B97F4A7C15ull ^ words[1] ^ static_cast<uint64_t>(position)) >> 58); }
};

// The key of a barcode slot (16 bytes, up to its end) and a track position.
TrackKey KeyOf(const char* barcodeSlot, int16_t position) {
  TrackKey k;
  char barcode[16] = {};
  const void* end = std::memchr(barcodeSlot, 0, 16);
  std::memcpy(barcode, barcodeSlot, end ? static_cast<size_t>(static_cast<const char*>(end) - barcodeSlot) : 16);
  std::memcpy(k.words, barcode, sizeof k.words);
  k.position = position;
  return k;
}
TrackKey KeyOf(const CdRecord& r) { return KeyOf(r.barcode, r.trackPosition); }

}  // namespace

int64_t FreeTapeTime(int32_t targetSeconds, int32_t effectiveDifference, int64_t usedTotal, int usedTracks,
                     const SidePadding& padding) {
  // The silence of the tape once the one more track is on it, less that track's time.
  const int tracks = std::max(usedTracks, 0) + 1;
  const int64_t silence = PaddedTapeTotal(padding, usedTotal, tracks) - usedTotal;
  return 2 * (int64_t{targetSeconds} + effectiveDifference) - usedTotal - silence;
}

int64_t SecondTrackSilence(int usedTracks, const SidePadding& padding) {
  const int tracks = std::max(usedTracks, 0);
  return PaddedTapeTotal(padding, 0, tracks + 2) - PaddedTapeTotal(padding, 0, tracks + 1);
}

std::vector<FillCandidate> FindSingleFits(int64_t freeTime, std::span<const CdRecord> database, double correctionRatio,
                                          const std::vector<CdRecord>& workingSet) {
  std::vector<FillCandidate> fits;
  if (freeTime <= 0) return fits;
  // The working set's tracks as keys, with a 64-bit mask of them: most records need one
  // test of the mask, and only a record whose bit is set is compared key by key.
  std::vector<TrackKey> held;
  uint64_t mask = 0;
  for (const CdRecord& w : workingSet) {
    held.push_back(KeyOf(w));
    mask |= held.back().Bit();
  }
  fits.reserve(database.size());
  for (size_t p = 0; p < database.size(); ++p) {
    const CdRecord& r = database[p];
    if (r.inUse == 0) continue;
    const PlayingTime t = ApplyCorrectionWithRatio(correctionRatio, CORRECT_FORWARD, r.time);
    if (t <= 0 || t > freeTime) continue;
    if (!held.empty()) {
      const TrackKey key = KeyOf(r);
      if ((mask & key.Bit()) && std::find(held.begin(), held.end(), key) != held.end()) continue;
    }
    fits.push_back({static_cast<int>(p), t});
  }
  // The closest fit first; of equal times the earlier record. Times are whole seconds up
  // to the free time, so they are sorted by counting them.
  if (freeTime > 1000000) {
    std::stable_sort(fits.begin(), fits.end(),
                     [](const FillCandidate& x, const FillCandidate& y) { return x.time > y.time; });
    return fits;
  }
  std::vector<int> starts(static_cast<size_t>(freeTime) + 2, 0);
  for (const FillCandidate& f : fits) ++starts[static_cast<size_t>(freeTime - f.time)];
  int sum = 0;
  for (int& s : starts) {
    const int n = s;
    s = sum;
    sum += n;
  }
  std::vector<FillCandidate> sorted(fits.size());
  for (const FillCandidate& f : fits) sorted[static_cast<size_t>(starts[static_cast<size_t>(freeTime - f.time)]++)] = f;
  return sorted;
}

bool FindBestPair(const std::vector<FillCandidate>& fits, int64_t freeTime, FillCandidate* first,
                  FillCandidate* second) {
  // Ascending by time: the list of FindSingleFits (closest fit first) reversed.
  std::vector<FillCandidate> byTime(fits.rbegin(), fits.rend());
  if (!std::is_sorted(byTime.begin(), byTime.end(),
                      [](const FillCandidate& x, const FillCandidate& y) { return x.time < y.time; }))
    std::stable_sort(byTime.begin(), byTime.end(),
                     [](const FillCandidate& x, const FillCandidate& y) { return x.time < y.time; });
  // From both ends: the longest track that still fits beside each shorter one.
  int64_t best = -1;
  size_t i = 0, j = byTime.empty() ? 0 : byTime.size() - 1;
  while (i < j) {
    const int64_t sum = int64_t{byTime[i].time} + byTime[j].time;
    if (sum > freeTime) {
      --j;
      continue;
    }
    if (sum > best) {
      best = sum;
      *first = byTime[j];
      *second = byTime[i];
    }
    ++i;
  }
  return best >= 0;
}

}  // namespace velm
