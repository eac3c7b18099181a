/*
 * Converts the settings block between its struct and its 64 stored bytes: fourteen 16-bit words,
 * three 32-bit values, then 24 bytes that are carried through unread. Both directions walk the
 * same field order, so a field moved in one list has to move in the other.
 */
#include <cstring>

#include "distribution/distribution.h"


namespace velm {

void EncodeDistributionSettings(const DistributionSettings& s, uint8_t out[64]) {
  const int16_t words[14] = {s.csvForm,     s.optimiseOff,  s.registrationOrderFirst, s.sideAOptimiseOff,
                             s.fallbackMark, s.forceLeading, s.fallbackCount,          s.startCountA,
                             s.startCountB,  s.fixedCountA,  s.fixedCountB,            s.plusOnly,
                             s.autoTarget,   s.balanceCount};
  // Word i lands at byte 2 * i, so plusOnly, at index 11, goes to 22 and the last word ends at 28,
  // where bestDifference begins.
  for (int i = 0; i < 14; ++i) PutLe16(out + 2 * i, words[i]);
  PutLe32(out + 28, s.bestDifference);
  PutLe32(out + 32, s.effectiveDifference);
  PutLe32(out + 36, s.targetSeconds);
  std::memcpy(out + 40, s.reserved, 24);
}

void DecodeDistributionSettings(const uint8_t in[64], DistributionSettings* s) {
  int16_t* words[14] = {&s->csvForm,     &s->optimiseOff,  &s->registrationOrderFirst, &s->sideAOptimiseOff,
                        &s->fallbackMark, &s->forceLeading, &s->fallbackCount,          &s->startCountA,
                        &s->startCountB,  &s->fixedCountA,  &s->fixedCountB,            &s->plusOnly,
                        &s->autoTarget,   &s->balanceCount};
  for (int i = 0; i < 14; ++i) *words[i] = GetLe16(in + 2 * i);
  s->bestDifference = GetLe32(in + 28);
  s->effectiveDifference = GetLe32(in + 32);
  s->targetSeconds = GetLe32(in + 36);
  std::memcpy(s->reserved, in + 40, 24);
}

}  // namespace velm
