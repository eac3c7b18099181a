#pragma once
// The A/B optimiser: which tracks of one cassette go on side A, which on side B and which
// are not recorded, so that each side's playing time lands in a window around its target.
// A randomised search whose draws come from one seeded generator, so that one shuffle
// number and one working set always give the same distribution.

#include <cstdint>
#include <functional>

#include "core/distribution_result.h"
#include "distribution/side_padding.h"

namespace velm {

// The 64-byte optimisation settings block of the settings record (offsets in the comments).
struct DistributionSettings {
  int16_t csvForm = 0;                 // 0
  int16_t optimiseOff = 0;             // 2
  int16_t registrationOrderFirst = 0;  // 4
  int16_t sideAOptimiseOff = 0;        // 6
  int16_t fallbackMark = 0;            // 8
  int16_t forceLeading = 0;            // 10
  int16_t fallbackCount = 0;           // 12
  int16_t startCountA = 1;             // 14
  int16_t startCountB = 1;             // 16
  int16_t fixedCountA = 0;             // 18
  int16_t fixedCountB = 0;             // 20
  int16_t plusOnly = 1;                // 22
  int16_t autoTarget = 0;              // 24
  int16_t balanceCount = 0;            // 26
  int32_t bestDifference = 0;          // 28
  int32_t effectiveDifference = 5;     // 32
  int32_t targetSeconds = 0;           // 36
  uint8_t reserved[24] = {};           // 40
};
// The stored words of a switch of the settings that is on and off (any word but SETTING_ON
// is off).
constexpr int16_t SETTING_ON = 1, SETTING_OFF = 0;
// fallbackMark once a fallback result is kept.
constexpr int16_t FALLBACK_KEPT = 2;

// The settings block into its 64 stored bytes.
void EncodeDistributionSettings(const DistributionSettings& s, uint8_t out[64]);
// The 64 stored bytes into the settings block.
void DecodeDistributionSettings(const uint8_t in[64], DistributionSettings* s);

// How an optimised run ended: both sides inside their windows; no side A found; no side B
// found; both sides formed but outside the window; no side B after sides outside it; ESC.
enum ResultCode { RESULT_OK = 0, NO_SIDE_A = 1, NO_SIDE_B = 2, OUTSIDE_WINDOW = 3, NO_SIDE_B_AFTER_OUTSIDE = 4,
                  INTERRUPTED = 5 };

// The engine's state, in one place: the working copy of the settings, the silence each
// side holds, the generator, the four results, and the keyboard poll of the searches. Its
// owner passes it to every run.
struct DistributionState {
  DistributionSettings settings;
  SidePadding padding;  // counted in every side total of the runs and splits
  uint32_t random = 1;
  DistributionResult input, working, bestBalance, fallback;
  // Returns a key that was typed (0 for none). Tests replace it; the program's own poll
  // looks at the keyboard only every few milliseconds, so attempts cost no system call.
  std::function<int()> pollKey;
  unsigned pollCalls = 0;  // the program's own poll: attempts since the last clock reading
  int64_t lastLookMs = 0;
};

// The generator of d started from `seed` (a shuffle number).
void SeedRandom(DistributionState& d, uint32_t seed);
// The generator's next draw, 0..32767 (Microsoft C's rand()).
int DrawRandom(DistributionState& d);

// The settings from the settings record into *s.
void LoadDistributionSettings(DistributionSettings* s);

// The used slots of the working set, in slot order, into *input (registration order 0, 1,
// ...); -1 when a slot cannot be read.
int LoadInputSet(DistributionResult* input);
// The target of `set`: the settings' target seconds, or, when none is set, half its total
// spread over both sides with the silence of `padding` (s.autoTarget then 1).
void ComputeTarget(DistributionSettings& s, DistributionResult* set, const SidePadding& padding = {});
// The optimised run on d.input, with the please-wait notice of each pass: its ResultCode,
// and in d.working the distribution found (the best balance when none fitted), which the
// report finalises. The caller seeds the generator first.
int RunDistribution(DistributionState& d);
// No distribution: every track of `input` on side A, in registration order.
void NoDistribution(const DistributionResult& input, DistributionResult* w);
// The tracks in registration order cut in two where the sides' totals (with the silence
// of `padding`) differ least (nothing for fewer than two tracks).
void SplitInTwo(const DistributionResult& input, DistributionResult* w, const SidePadding& padding = {});
// The working set rewritten in the order of the result (side A, side B, not recorded), and
// both results renumbered to it; -1 when a slot cannot be read or written.
int ApplyResultToWorkingSet(DistributionResult* input, DistributionResult* w);
// The message of a run that did not succeed (code 1-5, else "???ｴﾗｰ！"), as a notice that
// waits for a key.
void ShowResultMessage(int code);

}  // namespace velm
