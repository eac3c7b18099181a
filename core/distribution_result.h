#pragma once
// One cassette's distribution: the tracks of the working set and which of them go on
// side A, on side B and not on the tape. The optimiser makes it; the result screen, the
// printers and the exports read it.

#include <cstdint>

#include "core/cd_record.h"

namespace velm {

constexpr int MAX_TAPE_TRACKS = 18;  // the most tracks one cassette takes
// The headings of a result's three sections: side A, side B, the tracks not recorded.
extern const char* const SIDE_HEADINGS[3];

// The `count` tracks, the target playing time of a side, and which tracks each side takes.
// The silence a plan counts on each side of a tape, in tape seconds (corrected as the
// tracks' times are): a leader before a side's first track and a gap between each two.
struct SidePadding {
  int32_t leader = 0;  // before a side's first track
  int32_t gap = 0;     // between each two tracks of a side
  bool operator==(const SidePadding&) const = default;
};

struct DistributionResult {
  int16_t count = 0;
  int32_t target = 0;
  int16_t countA = 0, countB = 0, countNotRecorded = 0;
  int16_t sideA[MAX_TAPE_TRACKS] = {};        // 1-based positions into records
  int16_t sideB[MAX_TAPE_TRACKS] = {};
  int16_t notRecorded[MAX_TAPE_TRACKS] = {};
  int16_t order[MAX_TAPE_TRACKS] = {};        // registration order number of each record
  CdRecord records[MAX_TAPE_TRACKS] = {};
  SidePadding padding;  // the silence the plan was made with, for those who print it
};

}  // namespace velm
