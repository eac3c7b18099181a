/*
 * Shuffles either one side of a result in memory or the stored SHUF list, both driven by
 * RandomPermutation. Its output is applied as a series of swaps, so records are exchanged and none
 * is dropped.
 */
#include "distribution/shuffle.h"

#include <utility>
#include <vector>

#include "storage/data_file.h"

namespace velm {

// `out` must come in zeroed, since 0 marks a free place while the numbers 1 to n are handed out;
// they are lowered to 0..n-1 at the end. A `firstFree` of 0 gives place 0 its own number
// beforehand, and the last step then finds nothing free.
void RandomPermutation(DistributionState& d, int firstFree, int n, int16_t* out) {
  if (n <= 0) return;
  int a = 0;
  if (firstFree == 0) {
    out[0] = 1;
    a = 1;
  }
  for (int step = 0; step < n; ++step) {
    // A taken place passes the number to its neighbour, wrapping at the end, and then to the first
    // free place, so one draw per step is enough.
    int r = DrawRandom(d) % n;
    int next = r + 1 == n ? 0 : r + 1;
    if (out[r] == 0) {
      out[r] = static_cast<int16_t>(++a);
    } else if (out[next] == 0) {
      out[next] = static_cast<int16_t>(++a);
    } else {
      for (int j = 0; j < n; ++j) {
        if (out[j] == 0) {
          out[j] = static_cast<int16_t>(++a);
          break;
        }
      }
    }
  }
  bool identity = true;
  for (int j = 0; j < n; ++j) {
    out[j] = static_cast<int16_t>(out[j] - 1);
    identity = identity && out[j] == j;
  }
  if (identity) {
    int16_t first = out[0];
    for (int k = 0; k < n - 1; ++k) out[k] = out[k + 1];
    out[n - 1] = first;
  }
}

void ShuffleSide(DistributionState& d, ShuffledSide side, DistributionResult* w) {
  int16_t* list = side == SHUFFLE_SIDE_A ? w->sideA : w->sideB;
  int n = side == SHUFFLE_SIDE_A ? w->countA : w->countB;
  if (n <= 0 || n > MAX_TAPE_TRACKS) return;
  int16_t out[MAX_TAPE_TRACKS] = {};
  RandomPermutation(d, 1, n, out);
  // The swaps build on each other: 1,2,0 turns A,B,C into B,A,C, then B,C,A, then A,C,B.
  for (int p = 0; p < n; ++p)
    if (out[p] >= 0 && out[p] < n) std::swap(list[p], list[out[p]]);
}

int ShuffleWorkingSet(DistributionState& d) {
  int16_t out[MAX_TAPE_TRACKS] = {};
  RandomPermutation(d, 0, MAX_TAPE_TRACKS, out);
  // Every record is read before any is written, so a failure part-way leaves each record
  // in some slot: the slots written so far hold exchanged records, the rest their own.
  std::vector<CdRecord> slots(MAX_TAPE_TRACKS);
  for (int q = 0; q < MAX_TAPE_TRACKS; ++q)
    if (GetListRecord(SHUF, q, &slots[q]) != 0) return -1;
  for (int q = 0; q < MAX_TAPE_TRACKS; ++q) {
    int other = out[q];
    if (other < 0 || other >= MAX_TAPE_TRACKS || other == q) continue;
    std::swap(slots[q], slots[other]);
    if (PutListRecord(SHUF, q, slots[q]) != 0) return -1;
    if (PutListRecord(SHUF, other, slots[other]) != 0) {
      PutListRecord(SHUF, q, slots[other]);  // put slot q's own record back
      return -1;
    }
  }
  // Closes the holes by moving used records down. `write` never passes `q`, so a slot is
  // overwritten only when it is empty or its record has already been copied lower, and clearing
  // comes last.
  int write = 0;
  for (int q = 0; q < MAX_TAPE_TRACKS; ++q) {
    if (!slots[q].inUse) continue;
    if (write != q && PutListRecord(SHUF, write, slots[q]) != 0) return -1;
    ++write;
  }
  for (int q = write; q < MAX_TAPE_TRACKS; ++q)
    if (ClearListSlot(SHUF, q) != 0) return -1;
  return 0;
}

}  // namespace velm
