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
struct DistributionResult {
  int16_t count = 0;
  int32_t target = 0;
  int16_t countA = 0, countB = 0, countNotRecorded = 0;
  int16_t sideA[MAX_TAPE_TRACKS] = {};        // 1-based positions into records
  int16_t sideB[MAX_TAPE_TRACKS] = {};
  int16_t notRecorded[MAX_TAPE_TRACKS] = {};
  int16_t order[MAX_TAPE_TRACKS] = {};        // registration order number of each record
  CdRecord records[MAX_TAPE_TRACKS] = {};
};

}  // namespace velm
