/*
 * Searches by seeded random draws for groups of tracks whose padded totals fall in the window
 * around the target. RunDistribution sets the target and hands the whole input, or growing
 * prefixes of it, to RunPass, which repeats SearchSideA on a rotated track list; that search calls
 * SearchSideB on the positions left over. The side lists hold 1-based positions into records,
 * which the rotations move, while order keeps each track's input rank for the final sorting. The
 * searches also change the settings and the generator in the state, so the number and order of
 * draws decide the result.
 */
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "distribution/distribution.h"
#include "distribution/optimiser_steps.h"
#include "storage/data_file.h"
#include "storage/system_control.h"
#include "core/user_port.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

// The messages of the result codes (RESULT_OK has none).
const char* const RESULT_MESSAGES[6] = {
    "",
    "最適化に失敗しました！"_sj,
    "A or B面最適化に失敗しました！"_sj,
    "有効秒差＋最適化に失敗しました！"_sj,
    "A or B面 or 有効秒差＋最適化に失敗しました！"_sj,
    "中断しました！"_sj,
};

// The program's keyboard poll: the clock is read only every 256 attempts (without a
// system call), and the keyboard only when 20 ms have passed since the last look. A run
// starts with a look, so that a key typed before it is seen at once.
int TimedPoll(DistributionState& d) {
  if (++d.pollCalls & 0xFF) return 0;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  int64_t ms = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  if (ms - d.lastLookMs < 20) return 0;
  d.lastLookMs = ms;
  if (!User().KeyWaiting()) return 0;
  return User().ReadWaitingKey();
}

// A typed key ends in ESC or nothing; the type-ahead is thrown away.
bool EscapePressed(DistributionState& d) {
  int k = d.pollKey ? d.pollKey() : TimedPoll(d);
  if (k == 0) return false;
  if (!d.pollKey) User().FlushKeys();
  return k == ABORT_KEY;
}

// Positions are 1-based, and 0 is the filler of unused list entries; it counts as no time, so a
// filler inside a total does no harm.
int32_t TimeAt(const DistributionResult& w, int position) {
  if (position < 1 || position > MAX_TAPE_TRACKS) return 0;
  return w.records[position - 1].time;
}

// Every position 1..18 that is in none of the given lists, ascending, into `out`.
void PositionsNotIn(const int16_t* a, int countA, const int16_t* b, int countB, int16_t* out) {
  // All 18 positions are considered, also those beyond the tracks in use, so the tail of out can
  // name empty places. With 5 tracks and 1 and 3 taken, out begins 2, 4, 5 and goes on with 6, 7
  // and so forth; the count the caller keeps (3 here) says where the list ends.
  bool used[MAX_TAPE_TRACKS + 1] = {};
  for (int i = 0; i < countA; ++i)
    if (a[i] >= 1 && a[i] <= MAX_TAPE_TRACKS) used[a[i]] = true;
  for (int i = 0; i < countB; ++i)
    if (b[i] >= 1 && b[i] <= MAX_TAPE_TRACKS) used[b[i]] = true;
  int k = 0;
  for (int p = 1; p <= MAX_TAPE_TRACKS; ++p)
    if (!used[p]) out[k++] = static_cast<int16_t>(p);
  for (; k < MAX_TAPE_TRACKS; ++k) out[k] = 0;
}

// The callers store only while fallbackCount is 0, and RunPass resets it, so the first suitable
// result of a pass is the one that stays.
void StoreFallback(DistributionState& d, const DistributionResult& w) {
  d.fallback = w;
  d.settings.fallbackCount = static_cast<int16_t>(d.settings.fallbackCount + 1);
  d.settings.fallbackMark = FALLBACK_KEPT;
}

int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

}  // namespace

void SeedRandom(DistributionState& d, uint32_t seed) { d.random = seed; }

int DrawRandom(DistributionState& d) {
  // The wrap modulo 2^32 is part of the generator. PickMask and StateAfterDraws repeat these
  // constants, so the three must agree. From seed 1 the state becomes 2745024 and the draw is 41.
  d.random = d.random * 214013u + 2531011u;
  return static_cast<int>((d.random >> 16) & 0x7FFF);
}

void LoadDistributionSettings(DistributionSettings* s) {
  DecodeDistributionSettings(system_control().DistributionSettings(), s);
}

// Both limits belong to the window and are formed in 64 bits, so that adding the difference cannot
// overflow. A target of 1800 and a difference of 5 accept 1800..1805 with plusOnly on, else
// 1795..1805.
bool InsideWindow(const DistributionSettings& s, int32_t total, int32_t target) {
  int64_t low = s.plusOnly == SETTING_ON ? int64_t{target} : int64_t{target} - s.effectiveDifference;
  int64_t high = int64_t{target} + s.effectiveDifference;
  return low <= total && total <= high;
}

int32_t SideTotal(const DistributionResult& w, const int16_t* side, int count) {
  int64_t sum = 0;
  for (int i = 0; i < count && i < MAX_TAPE_TRACKS; ++i) sum += TimeAt(w, side[i]);
  return static_cast<int32_t>(sum);
}

int32_t PaddedSide(const DistributionResult& w, const int16_t* side, int count, const SidePadding& padding) {
  return static_cast<int32_t>(PaddedSideTotal(padding, SideTotal(w, side, count), Clamp(count, 0, MAX_TAPE_TRACKS)));
}

int LoadInputSet(DistributionResult* input) {
  *input = DistributionResult{};
  int k = 0;
  for (int slot = 0; slot < MAX_TAPE_TRACKS; ++slot) {
    CdRecord r;
    if (GetListRecord(SHUF, slot, &r) != 0) return -1;
    // Later tracks close up over an unused slot, so it is the rank k, not the slot number, that
    // links a result to input->records.
    if (!r.inUse) continue;
    input->records[k] = r;
    input->order[k] = static_cast<int16_t>(k);
    ++k;
  }
  input->count = static_cast<int16_t>(k);
  return 0;
}

void ComputeTarget(DistributionSettings& s, DistributionResult* set, const SidePadding& padding) {
  // The mark does more than record the choice: KeepBestBalance works only while it is on, so a run
  // with a set target keeps no best balance.
  s.autoTarget = SETTING_OFF;
  if (s.targetSeconds > 0) {
    set->target = s.targetSeconds;
    return;
  }
  s.autoTarget = SETTING_ON;
  int64_t sum = 0;
  for (int i = 0; i < set->count; ++i) sum += set->records[i].time;
  // The half is rounded down: a padded total of 3601 seconds gives a target of 1800.
  set->target = static_cast<int32_t>(PaddedTapeTotal(padding, sum, set->count) / 2);
}

namespace {

bool NoNegativeTimes(const DistributionResult& w) {
  for (int i = 0; i < w.count && i < MAX_TAPE_TRACKS; ++i)
    if (w.records[i].time < 0) return false;
  return true;
}

}  // namespace

namespace {

// PickPositions on a bit mask (bit p: position p marked), with the generator's state kept
// in a local while it draws. -1 when a pick finds no free position.
int PickMask(DistributionState& d, int count, int n, int held, uint32_t* marked) {
  *marked = 0;
  // Asking for nothing makes no draw and is a success; DrawsOfPick has to keep the same early
  // exits.
  if (n <= 0) return 0;
  count = Clamp(count, 0, MAX_TAPE_TRACKS);
  if (count <= 0) return -1;
  const uint32_t all = (uint32_t{1} << count) - 1;
  uint32_t mask = 0;
  int picked = 0;
  // Held positions are marked without a draw and count towards n. The loop below still draws at
  // least once, so 3 held and n = 3 give 4 marked positions when count allows it.
  if (d.settings.forceLeading == SETTING_ON)
    for (int i = 0; i < held && i < count; ++i, ++picked) mask |= uint32_t{1} << i;
  if (picked >= count) {
    *marked = mask;
    return 0;
  }
  // draw % count by a multiply: exact for every draw (15 bits) and count up to 18.
  static constexpr auto kReciprocals = [] {
    std::array<uint64_t, MAX_TAPE_TRACKS + 1> r{};
    for (uint32_t c = 1; c <= MAX_TAPE_TRACKS; ++c) r[c] = (uint64_t{1} << 32) / c + 1;
    return r;
  }();
  const uint64_t reciprocal = kReciprocals[static_cast<size_t>(count)];
  uint32_t state = d.random;
  int result = 0;
  do {
    state = state * 214013u + 2531011u;
    const uint32_t draw = (state >> 16) & 0x7FFF;
    // With count 7 the reciprocal is 613566757: a draw of 20 gives the quotient 2 and r = 6, and
    // next then wraps to 0.
    const uint32_t r = draw - static_cast<uint32_t>((draw * reciprocal) >> 32) * static_cast<uint32_t>(count);
    const uint32_t next = r + 1 == static_cast<uint32_t>(count) ? 0 : r + 1;
    // The drawn position when free, else the one after it, else the lowest free one;
    // chosen without branches, since which it is cannot be foreseen.
    const uint32_t free = all & ~mask;
    const uint32_t atR = free & (uint32_t{1} << r), atNext = free & (uint32_t{1} << next);
    // The last alternative isolates the lowest set bit: free = 10100 in binary gives 00100.
    const uint32_t chosen = atR ? atR : atNext ? atNext : free & (0u - free);
    // Nothing is free once all count positions are marked, which happens here only when n is
    // larger than count.
    if (!chosen) {
      result = -1;
      break;
    }
    mask |= chosen;
    ++picked;
  } while (picked < n);
  // The state is written back after a failed pick too, so the draws already made are not repeated.
  d.random = state;
  *marked = mask;
  return result;
}

// How many draws PickMask makes for a pick, without making them: every draw marks one
// position, so the number follows from the counts alone.
int DrawsOfPick(const DistributionSettings& s, int count, int n, int held) {
  if (n <= 0) return 0;
  count = Clamp(count, 0, MAX_TAPE_TRACKS);
  if (count <= 0) return 0;
  const int picked = s.forceLeading == SETTING_ON ? std::clamp(held, 0, count) : 0;
  if (picked >= count) return 0;
  // The minimum of 1 mirrors the do-while of PickMask, which draws once even when the held
  // positions already reach n. The figure holds for n up to count; SearchSideB asks only for sizes
  // below its candidate count.
  return std::max(1, n - picked);
}

// The generator's state after k more draws (k up to 18), in one step.
uint32_t StateAfterDraws(uint32_t state, int k) {
  // Several generator steps in a row are again one multiplication and one addition. Entry k holds
  // the factor and the addend of k steps, built up from entry 0, the pair (1, 0), which leaves the
  // state as it is.
  static constexpr auto kSteps = [] {
    std::array<std::pair<uint32_t, uint32_t>, MAX_TAPE_TRACKS + 1> steps{};
    uint32_t a = 1, c = 0;
    for (int i = 0; i <= MAX_TAPE_TRACKS; ++i) {
      steps[static_cast<size_t>(i)] = {a, c};
      a *= 214013u;
      c = c * 214013u + 2531011u;
    }
    return steps;
  }();
  const auto& [a, c] = kSteps[static_cast<size_t>(k)];
  return a * state + c;
}

}  // namespace

int PickPositions(DistributionState& d, int count, int n, int held, uint8_t flags[MAX_TAPE_TRACKS]) {
  uint32_t mask = 0;
  int result = PickMask(d, count, n, held, &mask);
  for (int i = 0; i < MAX_TAPE_TRACKS; ++i) flags[i] = (mask >> i) & 1;
  return result;
}

// Chooses side B from the first countB entries of sideB and leaves the others unrecorded. Each
// size from 1 to countB gets ten picks, and each leading part of a pick is tested too, so a pick
// of 3 may be accepted at 1, 2 or 3 tracks. An empty candidate list succeeds at once. On NO_SIDE_B
// the lists and counts of *w are unchanged, which lets SearchSideA rotate the candidates and call
// again.
int SearchSideB(DistributionState& d, DistributionResult* w) {
  const DistributionSettings& s = d.settings;
  const SidePadding& padding = d.padding;
  const int m = w->countB;
  if (m < 1) return 0;
  // Running totals only grow when no time and no gap is below zero.
  const bool nonNegative = NoNegativeTimes(*w) && padding.gap >= 0;
  const int64_t high = int64_t{w->target} + s.effectiveDifference;
  int16_t list[MAX_TAPE_TRACKS];
  std::memcpy(list, w->sideB, sizeof list);
  // When every candidate alone is above the window, no attempt can succeed: its picks
  // need not be made, only its draws counted, unless ESC asks for its candidates.
  bool hopeless = nonNegative;
  for (int idx = 0; idx < m && hopeless; ++idx) hopeless = int64_t{TimeAt(*w, list[idx])} + padding.leader > high;
  int outcome = -1;
  int16_t candidates[MAX_TAPE_TRACKS] = {};
  int picked = 0;
  for (int i = 1; i <= m && outcome < 0; ++i) {
    for (int attempt = 0; attempt < 10 && outcome < 0; ++attempt) {
      bool escaped = false;  // the poll after this attempt has been made already
      // The largest size is picked for real even when hopeless, because the check after the loops
      // needs its candidates.
      if (hopeless && i < m) {
        const uint32_t before = d.random;
        d.random = StateAfterDraws(before, DrawsOfPick(s, m, i, s.fixedCountB));
        if (!EscapePressed(d)) continue;
        escaped = true;
        d.random = before;  // the interrupted attempt's candidates are made after all
      }
      uint32_t mask = 0;
      if (PickMask(d, m, i, s.fixedCountB, &mask) != 0) return NO_SIDE_B;
      picked = 0;
      // Clearing the lowest bit each time yields the candidates in list order, not in the order
      // they were drawn; the leading parts tested below depend on that.
      for (; mask; mask &= mask - 1) candidates[picked++] = list[__builtin_ctz(mask)];
      // The window test looks at the first i candidates only, also when a held count
      // made the pick one larger.
      const int tested = std::min(i, picked);
      // A side's running total: its leader, its tracks so far and the gaps between them.
      int64_t total = int64_t{TimeAt(*w, candidates[0])} + padding.leader;
      for (int k = 1; k <= tested; ++k) {
        // With no negative time a running total above the window stays above it.
        if (nonNegative && total > high) break;
        if (InsideWindow(s, static_cast<int32_t>(total), w->target)) {
          std::memcpy(w->sideB, candidates, sizeof candidates);
          w->countB = static_cast<int16_t>(k);
          w->countNotRecorded = static_cast<int16_t>(m - k);
          outcome = RESULT_OK;
          break;
        }
        if (k < tested) total += int64_t{TimeAt(*w, candidates[k])} + padding.gap;
      }
      // The keyboard is asked only after the attempt has failed, so a fit found in the same
      // attempt wins over ESC.
      if (outcome < 0 && (escaped || EscapePressed(d))) {
        std::memcpy(w->sideB, candidates, sizeof candidates);
        w->countB = static_cast<int16_t>(tested);
        w->countNotRecorded = static_cast<int16_t>(m - tested);
        outcome = INTERRUPTED;
      }
    }
  }
  // No part fitted. All candidates together are still accepted when their total does not pass the
  // top of the window: it is then a short side B, and RESULT_OK says that the side was formed, not
  // that it fits.
  if (outcome < 0) {
    // The last attempt took every candidate.
    if (PaddedSide(*w, candidates, picked, padding) > w->target + s.effectiveDifference) return NO_SIDE_B;
    std::memcpy(w->sideB, candidates, sizeof candidates);
    w->countB = static_cast<int16_t>(picked);
    w->countNotRecorded = static_cast<int16_t>(m - picked);
    outcome = RESULT_OK;
  }
  for (int i = w->countB; i < m && i < MAX_TAPE_TRACKS; ++i) w->sideB[i] = 0;
  PositionsNotIn(w->sideA, w->countA, w->sideB, w->countB, w->notRecorded);
  return outcome;
}

// Builds side A, then has SearchSideB choose from the remaining positions. Sizes run from
// fixedCountA to the track count with ten picks each, and a leading part of a pick may be
// accepted, as on side B. The held counts it writes into the settings are what the rotations read
// afterwards. On NO_SIDE_A the side-B lists have not been rebuilt. RESULT_OK does not promise that
// both sides are inside the window; RunPass measures that.
int SearchSideA(DistributionState& d, DistributionResult* w) {
  DistributionSettings& s = d.settings;
  const int count = w->count;
  s.startCountA = static_cast<int16_t>(std::min<int>(s.startCountA, count));
  int outcome = -1;
  if (s.optimiseOff == SETTING_ON) {
    int k = Clamp(std::min<int>(count, s.startCountA), 0, MAX_TAPE_TRACKS);
    // A start count of zero or less puts every track on side A.
    if (k == 0) k = count;
    std::memset(w->sideA, 0, sizeof w->sideA);
    for (int i = 0; i < k; ++i) w->sideA[i] = static_cast<int16_t>(i + 1);
    w->countA = static_cast<int16_t>(k);
    w->countB = static_cast<int16_t>(count - k);
    w->countNotRecorded = 0;
    PositionsNotIn(w->sideA, w->countA, nullptr, 0, w->sideB);
    std::memset(w->notRecorded, 0, sizeof w->notRecorded);
    outcome = RESULT_OK;
  } else {
    // The start counts double as the numbers of held tracks, with side A served first: 10 tracks
    // and start counts of 3 and 9 hold 3 on side A and 7 on side B.
    s.fixedCountA = static_cast<int16_t>(std::max(std::min<int>(count, s.startCountA), 0));
    s.fixedCountB = static_cast<int16_t>(std::max(std::min<int>(count - s.fixedCountA, s.startCountB), 0));
    int64_t lastTotal = 0;
    for (int j = s.fixedCountA; j <= count && outcome < 0; ++j) {
      for (int attempt = 0; attempt < 10 && outcome < 0; ++attempt) {
        w->countA = static_cast<int16_t>(j);
        uint32_t mask = 0;
        if (PickMask(d, count, j, s.fixedCountA, &mask) != 0) return NO_SIDE_A;
        std::memset(w->sideA, 0, sizeof w->sideA);
        int picked = 0;
        for (; mask; mask &= mask - 1) w->sideA[picked++] = static_cast<int16_t>(__builtin_ctz(mask) + 1);
        // Kept for the check after the loops, where it is the total of the last pick made.
        lastTotal = PaddedSide(*w, w->sideA, picked, d.padding);
        // Side A is taken from the first pick without being measured. A pick with held tracks can
        // have one position more than j, but the held ones are the lowest and come first, so
        // countA = j keeps them and the extra one goes to side B.
        if (s.sideAOptimiseOff == SETTING_ON) {
          w->countB = static_cast<int16_t>(count - j);
          outcome = RESULT_OK;
          break;
        }
        // Here ESC is looked at before the pick is measured, so an interrupted search keeps the
        // pick whether or not it would have fitted.
        if (EscapePressed(d)) {
          w->countB = static_cast<int16_t>(count - j);
          w->countNotRecorded = 0;
          outcome = INTERRUPTED;
          break;
        }
        if (j == 0) continue;
        int64_t total = int64_t{TimeAt(*w, w->sideA[0])} + d.padding.leader;
        for (int k = 1; k <= j; ++k) {
          if (InsideWindow(s, static_cast<int32_t>(total), w->target)) {
            w->countA = static_cast<int16_t>(k);
            w->countB = static_cast<int16_t>(count - k);
            for (int x = k; x < MAX_TAPE_TRACKS; ++x) w->sideA[x] = 0;
            outcome = RESULT_OK;
            break;
          }
          if (k < j) total += int64_t{TimeAt(*w, w->sideA[k])} + d.padding.gap;
        }
      }
    }
    if (outcome < 0) {
      // With all tracks on side A and their total not above the window, there is nothing left to
      // add: the short side A is accepted and side B stays empty.
      if (w->countA == count && lastTotal <= int64_t{w->target} + s.effectiveDifference) {
        w->countB = 0;
        outcome = RESULT_OK;
      } else {
        return NO_SIDE_A;
      }
    }
    PositionsNotIn(w->sideA, w->countA, nullptr, 0, w->sideB);
    if (outcome != INTERRUPTED) w->countNotRecorded = 0;
    std::memset(w->notRecorded, 0, sizeof w->notRecorded);
    if (outcome != INTERRUPTED) {
      // No runs (side B empty, or every side-B position held): the outcome stays what
      // side A gave, and side B keeps every remaining track.
      const int runs = s.forceLeading == SETTING_ON ? w->countB - s.fixedCountB : w->countB;
      if (runs > 0) outcome = NO_SIDE_B;
      for (int t = 0; t < runs; ++t) {
        int r = SearchSideB(d, w);
        if (r != NO_SIDE_B) {
          outcome = r;
          break;
        }
        // A failed search leaves the list as it was, so the rotation gives the next run other
        // candidates for the same drawn indices.
        RotateSideB(s, w);
      }
    }
  }
  if (outcome != NO_SIDE_A && outcome != INTERRUPTED && s.fallbackCount <= 0) StoreFallback(d, *w);
  return outcome;
}

// Moves the last track to the first place after the held ones, with its rank: 5 tracks and 2 held
// turn ranks 0 1 2 3 4 into 0 1 4 2 3. Positions in the side lists no longer match the records
// afterwards, so a new search has to rebuild them.
void RotateTail(const DistributionSettings& s, DistributionResult* w) {
  int n = s.forceLeading == SETTING_ON ? w->count - s.fixedCountA - s.fixedCountB : w->count - s.fixedCountA;
  int p = s.forceLeading == SETTING_ON ? s.fixedCountA + s.fixedCountB : s.fixedCountA;
  if (n <= 1 || p < 0 || w->count > MAX_TAPE_TRACKS) return;
  CdRecord last = w->records[w->count - 1];
  int16_t lastOrder = w->order[w->count - 1];
  for (int i = w->count - 1; i > p; --i) {
    w->records[i] = w->records[i - 1];
    w->order[i] = w->order[i - 1];
  }
  w->records[p] = last;
  w->order[p] = lastOrder;
}

// Rotates position numbers and leaves the records alone: {4, 5, 6, 7} with one held becomes {4, 7,
// 5, 6}. Unlike in RotateTail, side B's held count applies whatever forceLeading says.
void RotateSideB(const DistributionSettings& s, DistributionResult* w) {
  int fixed = s.fixedCountB;
  int n = w->countB - fixed;
  if (n <= 1 || fixed < 0 || w->countB > MAX_TAPE_TRACKS) return;
  int16_t last = w->sideB[w->countB - 1];
  for (int i = w->countB - 1; i > fixed; --i) w->sideB[i] = w->sideB[i - 1];
  w->sideB[fixed] = last;
}

int CountSidesOutside(const DistributionSettings& s, const DistributionResult& w, const SidePadding& padding) {
  int outside = 0;
  if (!InsideWindow(s, PaddedSide(w, w.sideA, w.countA, padding), w.target)) ++outside;
  if (!InsideWindow(s, PaddedSide(w, w.sideB, w.countB, padding), w.target)) ++outside;
  return outside;
}

void KeepBestBalance(DistributionState& d, const DistributionResult& w) {
  DistributionSettings& s = d.settings;
  if (s.autoTarget != SETTING_ON || w.countA <= 0 || w.countB <= 0) return;
  int32_t difference =
      std::abs(PaddedSide(w, w.sideA, w.countA, d.padding) - PaddedSide(w, w.sideB, w.countB, d.padding));
  // The first candidate of a pass is taken whatever bestDifference still holds from before, since
  // RunPass resets just the count. A tie keeps the earlier one.
  if (s.balanceCount <= 0 || difference < s.bestDifference) {
    s.bestDifference = difference;
    d.bestBalance = w;
  }
  s.balanceCount = static_cast<int16_t>(s.balanceCount + 1);
}

int RunPass(DistributionState& d, const DistributionResult& input, DistributionResult* w) {
  DistributionSettings& s = d.settings;
  int passes = s.forceLeading == SETTING_ON && s.fixedCountB > 0 ? 1 : w->count - s.fixedCountA;
  // At least one search, whatever the held count. Without optimising, side A is the
  // leading tracks as registered: their order is not rotated.
  if (passes < 1 || s.optimiseOff == SETTING_ON) passes = 1;
  s.fallbackCount = 0;
  s.balanceCount = 0;
  int bothFormed = 0;
  int r = RESULT_OK;
  for (int i = 0; i < passes; ++i) {
    r = SearchSideA(d, w);
    // A search that found no side A built no side-B lists: what they hold is an earlier
    // attempt's, and such a mix must not become the best balance.
    if (r != NO_SIDE_A) KeepBestBalance(d, *w);
    if (r == INTERRUPTED) return INTERRUPTED;
    if (r == NO_SIDE_B && s.fallbackCount <= 0) StoreFallback(d, *w);
    if (r == NO_SIDE_A || r == NO_SIDE_B) {
      if (i + 1 < passes) RotateTail(s, w);
      continue;
    }
    ++bothFormed;
    // A fit ends the pass early. The last try is returned even when a side is outside the window;
    // RunDistribution measures again and turns that into OUTSIDE_WINDOW.
    if (CountSidesOutside(s, *w, d.padding) == 0 || i + 1 >= passes) return r;
    RotateTail(s, w);
  }
  if (r == NO_SIDE_A || r == NO_SIDE_B) {
    // The last try failed, so the first result kept in this pass is given back. The code tells
    // whether some other try had formed both sides.
    if (s.fallbackCount > 0) {
      *w = d.fallback;
      return bothFormed > 0 ? NO_SIDE_B_AFTER_OUTSIDE : NO_SIDE_B;
    }
    // No try formed side A. One more search from a fixed seed on the unrotated input fills *w
    // independently of the shuffle number, while the code of the failed try is still returned.
    SeedRandom(d, 1);
    *w = input;
    SearchSideA(d, w);
    return r;
  }
  return r;
}

void ShowResultMessage(int code) {
  const char* message = code >= 1 && code <= 5 ? RESULT_MESSAGES[code] : "???ｴﾗｰ！"_sj;
  User().Notice(message, "何かキーを押して下さい。"_sj);
}

int RunDistribution(DistributionState& d) {
  DistributionSettings& s = d.settings;
  // The first poll raises 0xFF to 0x100, whose low byte is zero, so the clock is read on the first
  // attempt and not 255 attempts later.
  d.pollCalls = 0xFF;
  d.lastLookMs = 0;
  ComputeTarget(s, &d.input, d.padding);
  const int count = d.input.count;
  // n is the 0-based last track of a prefix. With 12 tracks and startCountA 3, registration order
  // first tries prefixes of 3, 4 and so on up to 12; otherwise the loop runs once on the whole
  // set.
  const int first = std::max(std::min<int>(count, s.startCountA) - 1, 0);
  const int last = s.registrationOrderFirst == SETTING_ON ? count - 1 : first;
  int code = RESULT_OK;
  for (int n = first; n <= last; ++n) {
    d.working = d.input;
    if (s.registrationOrderFirst == SETTING_ON) {
      d.working.count = static_cast<int16_t>(n + 1);
      // Tracks past the prefix are blanked so that their times cannot enter a total;
      // FinaliseResultTrailing brings them back from the input.
      for (int p = n + 1; p < MAX_TAPE_TRACKS; ++p) d.working.records[p] = CdRecord{};
    }
    User().ShowWait(true);
    code = RunPass(d, d.input, &d.working);
    User().HideWait();
    if (code == RESULT_OK) {
      if (CountSidesOutside(s, d.working, d.padding) == 0) break;
      code = OUTSIDE_WINDOW;
    } else if (code == INTERRUPTED) {
      break;
    }
  }
  // Each pass restarts balanceCount, so after several prefixes this is the best balance of the
  // last one tried. Without any, the result that RunPass left is kept.
  if (code != RESULT_OK && s.balanceCount != 0) d.working = d.bestBalance;
  return code;
}

// Puts back the tracks a prefix run left out, as unrecorded. For a prefix of 8 out of 10 with
// sides of 4 and 3, r is 1 and s is 8: positions 9 and 10 are refilled from the input and join the
// one unrecorded track, making 3.
void FinaliseResultTrailing(const DistributionResult& input, DistributionResult* w) {
  const int m = w->count, t = input.count;
  const int a = std::min<int>(w->countA, m);
  const int b = w->countA + w->countB <= m ? w->countB : m - w->countA;
  const int r = m - w->countA - w->countB;
  const int s = r + a + b;
  for (int p = std::max(s, 0); p < t && p < MAX_TAPE_TRACKS; ++p) {
    w->order[p] = static_cast<int16_t>(p);
    w->records[p] = input.records[p];
    int index = r + (p - s);
    if (index >= 0 && index < MAX_TAPE_TRACKS) w->notRecorded[index] = static_cast<int16_t>(p + 1);
  }
  if (s < t) w->countNotRecorded = static_cast<int16_t>(std::max(r + (t - s), 0));
  w->count = static_cast<int16_t>(std::max<int>(w->count, t));
}

// Sorts each list by input rank, then lays the records out as side A, side B, not recorded, and
// renumbers the lists to match. If the counts exceed the input, side B gives way: 7 and 5 of 10
// tracks become 7 and 3.
void FinaliseResultOrder(const DistributionSettings& s, const DistributionResult& input, DistributionResult* w,
                         int code) {
  const int t = input.count;
  w->countA = static_cast<int16_t>(Clamp(std::min<int>(w->countA, t), 0, MAX_TAPE_TRACKS));
  if (w->countA + w->countB > t) w->countB = static_cast<int16_t>(t - w->countA);
  w->countB = static_cast<int16_t>(Clamp(w->countB, 0, MAX_TAPE_TRACKS));
  w->countNotRecorded = static_cast<int16_t>(Clamp(t - w->countA - w->countB, 0, MAX_TAPE_TRACKS));
  int16_t* lists[3] = {w->sideA, w->sideB, w->notRecorded};
  const int counts[3] = {w->countA, w->countB, w->countNotRecorded};
  auto orderOf = [&](int16_t position) {
    // An invalid position ranks last, behind the real tracks of its list.
    return position >= 1 && position <= MAX_TAPE_TRACKS ? w->order[position - 1] : INT16_MAX;
  };
  for (int l = 0; l < 3; ++l)
    std::stable_sort(lists[l], lists[l] + counts[l], [&](int16_t x, int16_t y) { return orderOf(x) < orderOf(y); });
  // The new layout is built in copies, because the lists still refer to the old positions until
  // the last one is placed.
  CdRecord records[MAX_TAPE_TRACKS] = {};
  int16_t order[MAX_TAPE_TRACKS] = {};
  int k = 0;
  for (int l = 0; l < 3; ++l) {
    for (int i = 0; i < counts[l] && k < MAX_TAPE_TRACKS; ++i) {
      int16_t position = lists[l][i];
      if (position >= 1 && position <= MAX_TAPE_TRACKS) {
        records[k] = w->records[position - 1];
        order[k] = w->order[position - 1];
      }
      lists[l][i] = static_cast<int16_t>(++k);
    }
  }
  std::memcpy(w->records, records, sizeof records);
  std::memcpy(w->order, order, sizeof order);
  w->count = static_cast<int16_t>(k);
  const bool swapAllowed = code != NO_SIDE_B && code != INTERRUPTED && s.sideAOptimiseOff != SETTING_ON &&
                           w->countA > 0 && w->countB > 0;
  // After the sort, entry 0 is the earliest track of its side, so the side with the earliest track
  // of both becomes side A. Lists and counts change places but the records stay, so the positions
  // remain valid.
  if (swapAllowed && w->order[w->sideA[0] - 1] > w->order[w->sideB[0] - 1]) {
    std::swap(w->countA, w->countB);
    int16_t temp[MAX_TAPE_TRACKS];
    std::memcpy(temp, w->sideA, sizeof temp);
    std::memcpy(w->sideA, w->sideB, sizeof temp);
    std::memcpy(w->sideB, temp, sizeof temp);
  }
}

void FinaliseResult(const DistributionSettings& s, const DistributionResult& input, DistributionResult* w, int code) {
  // The trailing tracks must be back first, since the ordering takes its total from input.count
  // and reads their ranks.
  FinaliseResultTrailing(input, w);
  FinaliseResultOrder(s, input, w, code);
}

void NoDistribution(const DistributionResult& input, DistributionResult* w) {
  // The number of tracks comes from w->count, not from the input, so the caller has to set it
  // beforehand; SplitInTwo does the same.
  const int count = Clamp(w->count, 0, MAX_TAPE_TRACKS);
  w->countA = w->countB = w->countNotRecorded = 0;
  std::memset(w->sideA, 0, sizeof w->sideA);
  std::memset(w->sideB, 0, sizeof w->sideB);
  std::memset(w->notRecorded, 0, sizeof w->notRecorded);
  for (int i = 0; i < count; ++i) {
    w->records[i] = input.records[i];
    w->order[i] = static_cast<int16_t>(i);
    w->sideA[i] = static_cast<int16_t>(i + 1);
  }
  w->countA = static_cast<int16_t>(count);
}

// Tries the cut after each track but the last and keeps the earliest of equal ones. Times of 300,
// 200 and 400 without silence differ by 300 after the first track and by 100 after the second, so
// tracks 1 and 2 go on side A.
void SplitInTwo(const DistributionResult& input, DistributionResult* w, const SidePadding& padding) {
  const int count = Clamp(w->count, 0, MAX_TAPE_TRACKS);
  if (count < 2) return;
  NoDistribution(input, w);
  int64_t total = 0;
  for (int i = 0; i < count; ++i) total += w->records[i].time;
  int best = 0;
  int64_t bestDifference = -1, left = 0;
  for (int i = 0; i <= count - 2; ++i) {
    left += w->records[i].time;
    const int64_t a = PaddedSideTotal(padding, left, i + 1), b = PaddedSideTotal(padding, total - left, count - i - 1);
    int64_t difference = std::llabs(a - b);
    if (bestDifference < 0 || difference < bestDifference) {
      bestDifference = difference;
      best = i;
    }
  }
  std::memset(w->sideB, 0, sizeof w->sideB);
  for (int i = best + 1; i < MAX_TAPE_TRACKS; ++i) w->sideA[i] = 0;
  w->countA = static_cast<int16_t>(best + 1);
  w->countB = static_cast<int16_t>(count - best - 1);
  // best is 0-based and the lists are 1-based, so side B starts at position best + 2.
  for (int i = 0; i < w->countB; ++i) w->sideB[i] = static_cast<int16_t>(best + 2 + i);
}

// The ranks in w->order index input->records, so *input must still be the set the result was made
// from. A failure part way leaves the slots written so far in their new order.
int ApplyResultToWorkingSet(DistributionResult* input, DistributionResult* w) {
  int slot = 0;
  const int16_t* lists[3] = {w->sideA, w->sideB, w->notRecorded};
  const int counts[3] = {w->countA, w->countB, w->countNotRecorded};
  for (int l = 0; l < 3; ++l) {
    for (int i = 0; i < counts[l] && slot < MAX_TAPE_TRACKS; ++i) {
      int position = lists[l][i];
      int rank = position >= 1 && position <= MAX_TAPE_TRACKS ? w->order[position - 1] : -1;
      // An entry without a valid rank uses up no slot, so the written tracks stay contiguous.
      if (rank < 0 || rank >= MAX_TAPE_TRACKS) continue;
      if (PutListRecord(SHUF, slot++, input->records[rank]) != 0) return -1;
    }
  }
  int k = 0;
  for (int i = 0; i < w->countA; ++i) w->sideA[i] = static_cast<int16_t>(++k);
  for (int i = 0; i < w->countB; ++i) w->sideB[i] = static_cast<int16_t>(++k);
  for (int i = 0; i < w->countNotRecorded; ++i) w->notRecorded[i] = static_cast<int16_t>(++k);
  const int count = Clamp(w->count, 0, MAX_TAPE_TRACKS);
  // Reading the slots back makes both results match what is stored. It has to follow the writing
  // loop, which still needed the old input records by rank.
  for (int d = 0; d < count; ++d) {
    w->order[d] = static_cast<int16_t>(d);
    CdRecord r;
    if (GetListRecord(SHUF, d, &r) != 0) return -1;
    input->records[d] = r;
    w->records[d] = r;
    input->order[d] = static_cast<int16_t>(d);
  }
  for (int d = count; d < MAX_TAPE_TRACKS; ++d)
    if (ClearListSlot(SHUF, d) != 0) return -1;
  return 0;
}

}  // namespace velm
