#include "distribution/best_split.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

namespace velm {
namespace {

// One assignment of a group of tracks: the side totals, the tracks left out and the
// sides' track masks (in the positions of the whole set).
struct Part {
  int64_t a = 0, b = 0;
  int unrecorded = 0;
  uint32_t maskA = 0, maskB = 0;
};

int64_t Distance(int64_t x, const SplitRules& r) { return x < r.low ? r.low - x : x > r.high ? x - r.high : 0; }
bool Inside(int64_t x, const SplitRules& r) { return x >= r.low && x <= r.high; }

// Side A holds the earlier tracks: the first track where two masks differ is on x's side A.
bool EarlierOnA(uint32_t x, uint32_t y) {
  const uint32_t d = x ^ y;
  return d != 0 && (x & d & (0u - d)) != 0;
}

// Whether the earliest track recorded is on side A (or no track is): of a split and its
// mirror (the sides swapped), which are as good, the one preferred.
bool EarliestRecordedOnA(uint32_t maskA, uint32_t maskB) {
  const uint32_t recorded = maskA | maskB;
  return (maskB & recorded & (0u - recorded)) == 0;
}

// A mask's bits reversed: the lowest track becomes the highest bit, so that of two masks
// the one with the earlier track on its side is the larger number.
uint32_t Reversed(uint32_t m) {
  m = (m >> 1 & 0x55555555u) | (m & 0x55555555u) << 1;
  m = (m >> 2 & 0x33333333u) | (m & 0x33333333u) << 2;
  m = (m >> 4 & 0x0F0F0F0Fu) | (m & 0x0F0F0F0Fu) << 4;
  m = (m >> 8 & 0x00FF00FFu) | (m & 0x00FF00FFu) << 8;
  return m >> 16 | m << 16;
}

BestSplit Measure(int64_t a, int64_t b, int unrecorded, uint32_t maskA, uint32_t maskB, const SplitRules& r) {
  BestSplit s;
  s.found = true;
  s.inside = Inside(a, r) && Inside(b, r);
  s.unrecorded = unrecorded;
  s.distance = Distance(a, r) + Distance(b, r);
  s.difference = std::llabs(a - b);
  s.maskA = maskA;
  s.maskB = maskB;
  return s;
}

bool Better(const BestSplit& x, const BestSplit& y) {
  if (!y.found) return x.found;
  if (!x.found) return false;
  if (int q = CompareQuality(x, y); q != 0) return q < 0;
  if (x.maskA != y.maskA) return EarlierOnA(x.maskA, y.maskA);
  return EarlierOnA(x.maskB, y.maskB);
}

// Past the totals of every part, with room for a track's time added.
constexpr int64_t kPastEveryTotal = INT64_MAX / 4;

// Every assignment of tracks [from, to) that the held tracks allow, ordered by the totals.
// A track added to every part of an ordered list keeps it ordered whether it goes to
// side A, to side B or is left out, so each track merges three ordered lists into one.
std::vector<Part> Enumerate(const std::vector<int32_t>& times, int from, int to, const SplitRules& r) {
  size_t size = 1;
  for (int p = from; p < to; ++p) size *= 3;
  std::vector<Part> parts, next;
  parts.reserve(size + 1);  // with room for the part that ends a list
  next.reserve(size + 1);
  parts.push_back(Part{});
  for (int p = from; p < to; ++p) {
    const bool onlyA = p < r.heldA, onlyB = !onlyA && p < r.heldA + r.heldB;
    const int32_t t = times[static_cast<size_t>(p)];
    const uint32_t bit = 1u << p;
    if (onlyA || onlyB) {
      for (Part& x : parts) {
        (onlyA ? x.a : x.b) += t;
        (onlyA ? x.maskA : x.maskB) |= bit;
      }
      continue;
    }
    // A last part past every total ends each list, so that no list needs a test of its end.
    const size_t n = parts.size();
    parts.push_back(Part{kPastEveryTotal, kPastEveryTotal});
    next.resize(3 * n);
    const Part *x = parts.data(), *y = x, *z = x;  // the next of the side A, side B and left-out lists
    for (Part *out = next.data(), *end = out + 3 * n; out != end; ++out) {
      const int64_t xa = x->a + t, yb = y->b + t;
      // The least of (xa, x.b), (y.a, yb) and (z.a, z.b).
      const bool yBeforeX = y->a != xa ? y->a < xa : yb < x->b;
      const int64_t la = yBeforeX ? y->a : xa, lb = yBeforeX ? yb : x->b;
      if (z->a != la ? z->a < la : z->b < lb) {
        *out = *z++;
        ++out->unrecorded;
      } else if (yBeforeX) {
        *out = *y++;
        out->b = yb;
        out->maskB |= bit;
      } else {
        *out = *x++;
        out->a = xa;
        out->maskA |= bit;
      }
    }
    parts.swap(next);
  }
  return parts;
}

// Every assignment of tracks [from, to) that the held tracks allow, in no order: each
// track makes two copies of the parts so far, one with it on side A and one on side B,
// and leaves it out of the parts themselves.
std::vector<Part> EnumerateInAnyOrder(const std::vector<int32_t>& times, int from, int to, const SplitRules& r) {
  size_t size = 1;
  for (int p = from; p < to; ++p) size *= 3;
  std::vector<Part> parts(size);
  size_t n = 1;
  for (int p = from; p < to; ++p) {
    const bool onlyA = p < r.heldA, onlyB = !onlyA && p < r.heldA + r.heldB;
    const int32_t t = times[static_cast<size_t>(p)];
    const uint32_t bit = 1u << p;
    for (size_t i = 0; i < n; ++i) {
      Part& x = parts[i];
      if (onlyA) {
        x.a += t, x.maskA |= bit;
      } else if (onlyB) {
        x.b += t, x.maskB |= bit;
      } else {
        parts[n + i] = Part{x.a + t, x.b, x.unrecorded, x.maskA | bit, x.maskB};
        parts[2 * n + i] = Part{x.a, x.b + t, x.unrecorded, x.maskA, x.maskB | bit};
        ++x.unrecorded;
      }
    }
    if (!onlyA && !onlyB) n *= 3;
  }
  parts.resize(n);
  return parts;
}

// Of the parts with the same totals only the best can be part of the best split inside
// the window: the fewest tracks left out, then the earliest on side A. The parts come
// ordered by their totals, so each run of equal totals gives its best.
std::vector<Part> Deduplicate(std::vector<Part> parts) {
  auto better = [](const Part& p, const Part& k) {
    if (p.unrecorded != k.unrecorded) return p.unrecorded < k.unrecorded;
    return p.maskA != k.maskA ? EarlierOnA(p.maskA, k.maskA) : EarlierOnA(p.maskB, k.maskB);
  };
  size_t kept = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (kept > 0 && parts[kept - 1].a == parts[i].a && parts[kept - 1].b == parts[i].b) {
      if (better(parts[i], parts[kept - 1])) parts[kept - 1] = parts[i];
    } else {
      parts[kept++] = parts[i];
    }
  }
  parts.resize(kept);
  return parts;
}

// Every assignment of tracks [from, to) that the held tracks allow, in the order of
// preference of their masks (the earliest track on side A first, then on side B, as
// Better orders equal qualities), in no order of their totals. Side A's tracks are taken
// from the most preferred down, and for each the tracks on side B among the rest; a mask
// whose bits are reversed (the first track the highest bit) is the larger the more it is
// preferred, so counting down goes in that order. With `mirrorsAside`, only the parts
// whose earliest recorded track is on side A, and the one that records none.
std::vector<Part> EnumerateByPreference(const std::vector<int32_t>& times, int from, int to, const SplitRules& r,
                                        bool mirrorsAside) {
  const int bits = to - from;
  const uint32_t full = (1u << bits) - 1;
  // By mask of the group's tracks: their total, how many they are, the mask reversed.
  std::vector<int64_t> sums(size_t{1} << bits, 0);
  std::vector<int> counts(size_t{1} << bits, 0);
  std::vector<uint32_t> reversed(size_t{1} << bits, 0);
  for (uint32_t mask = 1; mask <= full; ++mask) {
    const int low = __builtin_ctz(mask);
    sums[mask] = sums[mask & (mask - 1)] + times[static_cast<size_t>(from + low)];
    counts[mask] = counts[mask & (mask - 1)] + 1;
    reversed[mask] = Reversed(mask) >> (32 - bits);
  }
  uint32_t heldA = 0, heldB = 0;
  for (int p = from; p < to; ++p) {
    if (p < r.heldA) heldA |= 1u << (p - from);
    else if (p < r.heldA + r.heldB) heldB |= 1u << (p - from);
  }
  size_t size = 1;
  for (int p = 0; p < bits; ++p) size *= 3;
  std::vector<Part> parts(size);
  size_t made = 0;
  for (uint32_t orderA = full;; --orderA) {
    const uint32_t maskA = reversed[orderA];
    if ((maskA & heldA) == heldA) {
      const uint32_t rest = full & ~orderA;
      for (uint32_t orderB = rest;; orderB = (orderB - 1) & rest) {
        const uint32_t maskB = reversed[orderB];
        if ((maskB & heldB) == heldB && (!mirrorsAside || EarliestRecordedOnA(maskA, maskB)))
          parts[made++] = Part{sums[maskA], sums[maskB], bits - counts[maskA | maskB], maskA << from, maskB << from};
        if (orderB == 0) break;
      }
    }
    if (orderA == 0) break;
  }
  parts.resize(made);
  return parts;
}

// The parts of `sorted` (ordered by a, then b) in runs of equal a, asked for the parts in
// boxes whose lowest a never grows from one box to the next: the first run a box can hold
// is found by stepping back from the one the box before began with.
class RunsOfA {
 public:
  explicit RunsOfA(const std::vector<Part>& sorted) : sorted_(sorted) {
    for (size_t i = 0; i < sorted.size(); ++i)
      if (i == 0 || sorted[i].a != sorted[i - 1].a) starts_.push_back(i);
    starts_.push_back(sorted.size());
    first_ = starts_.size() - 1;  // past the last run
  }
  // Calls f for every part with aLo <= a <= aHi and bLo <= b <= bHi, within a run of a by
  // halves; aLo no larger than in the call before.
  template <typename F>
  void EachInBox(int64_t aLo, int64_t aHi, int64_t bLo, int64_t bHi, F f) {
    while (first_ > 0 && sorted_[starts_[first_ - 1]].a >= aLo) --first_;
    for (size_t run = first_; run + 1 < starts_.size() && sorted_[starts_[run]].a <= aHi; ++run) {
      const auto end = sorted_.begin() + static_cast<long>(starts_[run + 1]);
      auto it = std::lower_bound(sorted_.begin() + static_cast<long>(starts_[run]), end, bLo,
                                 [](const Part& p, int64_t b) { return p.b < b; });
      for (; it != end && it->b <= bHi; ++it) f(*it);
    }
  }

 private:
  const std::vector<Part>& sorted_;
  std::vector<size_t> starts_;  // where each run begins, then the end
  size_t first_;                // the first run the last box could hold
};

// The second group's parts in a tree of boxes, for the nearest split when none fits the
// window: a box whose nearest possible split is further away (or as far and less even)
// than the best found is not looked into.
class BoxTree {
 public:
  struct Node;
  // `parts`, one at least, and a box that holds every one of them.
  BoxTree(std::vector<Part> parts, const Node& root) : parts_(std::move(parts)) {
    nodes_.push_back(root);
    nodes_.front().begin = 0;
    nodes_.front().end = parts_.size();
  }
  // Visits the parts of the boxes the bound does not prune, given the root's bound.
  template <typename Bound, typename Visit>
  void Search(int64_t toRoot, const Bound& bound, const Visit& visit) {
    Walk(0, toRoot, bound, visit);
  }
  struct Node {
    int64_t a0, a1, b0, b1;  // the ranges of side A's and side B's totals
    int64_t s0, s1, d0, d1;  // and of their sum and of A's less B's
    size_t begin, end;
    int depth;
    int left = -1, right = -1;  // the halves, once the box has been looked into
  };
  // The box of every part.
  const Node& Root() const { return nodes_.front(); }

 private:
  static constexpr size_t kLeafParts = 32;
  // A box of few parts, or of parts that all have the same totals, is looked through.
  static bool IsLeaf(const Node& n) { return n.end - n.begin <= kLeafParts || (n.s0 == n.s1 && n.d0 == n.d1); }
  // The box of parts [begin, end) and its bounds: the ranges of the sum and of the
  // difference, and from them ranges of side A (half the sum and the difference) and of
  // side B that hold every part, though they may be wider than the parts' own.
  Node MakeNode(size_t begin, size_t end, int depth) const {
    Node n{INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN, begin, end, depth};
    for (size_t i = begin; i < end; ++i) {
      const Part& p = parts_[i];
      n.s0 = std::min(n.s0, p.a + p.b);
      n.s1 = std::max(n.s1, p.a + p.b);
      n.d0 = std::min(n.d0, p.a - p.b);
      n.d1 = std::max(n.d1, p.a - p.b);
    }
    // Halves rounded down: the totals are whole, so no part falls outside.
    n.a0 = (n.s0 + n.d0) >> 1;
    n.a1 = (n.s1 + n.d1) >> 1;
    n.b0 = (n.s0 - n.d1) >> 1;
    n.b1 = (n.s1 - n.d0) >> 1;
    return n;
  }
  // A box is halved, by the sum and by the difference in turn, at the middle of its range,
  // only when a search first looks into it: the boxes that every search passes over are
  // never made. A box that is not a leaf has a range of sums or of differences to halve,
  // so each half holds a part.
  void Halve(int index) {
    const Node n = nodes_[static_cast<size_t>(index)];
    const bool bySum = n.s0 != n.s1 && (n.depth % 2 == 0 || n.d0 == n.d1);
    const int64_t middle = bySum ? n.s0 + (n.s1 - n.s0) / 2 : n.d0 + (n.d1 - n.d0) / 2;
    const auto first = parts_.begin() + static_cast<long>(n.begin), last = parts_.begin() + static_cast<long>(n.end);
    const auto split = bySum ? std::partition(first, last, [middle](const Part& x) { return x.a + x.b <= middle; })
                             : std::partition(first, last, [middle](const Part& x) { return x.a - x.b <= middle; });
    const auto at = static_cast<size_t>(split - parts_.begin());
    nodes_.push_back(MakeNode(n.begin, at, n.depth + 1));
    nodes_.push_back(MakeNode(at, n.end, n.depth + 1));
    nodes_[static_cast<size_t>(index)].left = static_cast<int>(nodes_.size()) - 2;
    nodes_[static_cast<size_t>(index)].right = static_cast<int>(nodes_.size()) - 1;
  }
  // `known` is the box's bound when its parent has just measured it, else kUnknown.
  template <typename Bound, typename Visit>
  void Walk(int index, int64_t known, const Bound& bound, const Visit& visit) {
    if ((known == kUnknown ? bound(nodes_[static_cast<size_t>(index)]) : known) == kPruned) return;
    if (IsLeaf(nodes_[static_cast<size_t>(index)])) {
      const Node& n = nodes_[static_cast<size_t>(index)];
      for (size_t i = n.begin; i < n.end; ++i) visit(parts_[i]);
      return;
    }
    if (nodes_[static_cast<size_t>(index)].left < 0) Halve(index);
    // The nearer box first, so that the best found soon prunes the other; the other's
    // bound is measured again after, as the best may have changed.
    const int left = nodes_[static_cast<size_t>(index)].left, right = nodes_[static_cast<size_t>(index)].right;
    const int64_t toLeft = bound(nodes_[static_cast<size_t>(left)]), toRight = bound(nodes_[static_cast<size_t>(right)]);
    if (toRight < toLeft) {
      Walk(right, toRight, bound, visit);
      Walk(left, kUnknown, bound, visit);
    } else {
      Walk(left, toLeft, bound, visit);
      Walk(right, kUnknown, bound, visit);
    }
  }
  static constexpr int64_t kUnknown = INT64_MIN;

 public:
  static constexpr int64_t kPruned = INT64_MAX;

 private:
  std::vector<Part> parts_;
  std::vector<Node> nodes_;
};

// The distance outside the window of a side whose total lies somewhere in [lo, hi].
int64_t DistanceOfRange(int64_t lo, int64_t hi, const SplitRules& r) {
  return hi < r.low ? r.low - hi : lo > r.high ? lo - r.high : 0;
}

// A split and its mirror (the sides swapped) are as good, and of the two the one with the
// earliest recorded track on side A comes first; so with no track held to a side, the
// first half's parts whose earliest recorded track is on side B are passed over. Parts
// that record none of the first half are kept: the second half decides their mirror.
std::vector<Part> MirrorsSetAside(std::vector<Part> parts, const SplitRules& r) {
  if (r.heldA != 0 || r.heldB != 0) return parts;
  size_t kept = 0;
  for (const Part& x : parts)
    if (EarliestRecordedOnA(x.maskA, x.maskB)) parts[kept++] = x;
  parts.resize(kept);
  return parts;
}

// The sides' difference and side A's tracks of one assignment of some free tracks.
struct Lean {
  int64_t difference = 0;  // side A's total less side B's
  uint32_t maskA = 0;
};

// Every assignment of the free tracks to side A or side B, ordered by the difference they
// make, one of each difference: the one with the earliest tracks on side A. Adding a track
// to every assignment of an ordered list keeps it ordered on either side, so each track
// merges two ordered lists.
std::vector<Lean> LeansInOrder(const std::vector<int32_t>& times, const std::vector<int>& tracks) {
  std::vector<Lean> leans{Lean{}}, next;
  for (int p : tracks) {
    const int64_t t = times[static_cast<size_t>(p)];
    const uint32_t bit = 1u << p;
    next.clear();
    size_t i = 0, j = 0;  // the next of the list with the track on side B, and on side A
    while (i < leans.size() || j < leans.size()) {
      const bool takeB = j == leans.size() || (i < leans.size() && leans[i].difference - t <= leans[j].difference + t);
      Lean x = takeB ? Lean{leans[i].difference - t, leans[i].maskA} : Lean{leans[j].difference + t, leans[j].maskA | bit};
      takeB ? ++i : ++j;
      if (!next.empty() && next.back().difference == x.difference) {
        if (EarlierOnA(x.maskA, next.back().maskA)) next.back() = x;
      } else {
        next.push_back(x);
      }
    }
    leans.swap(next);
  }
  return leans;
}

// Whether every track of the prefix is longer than nothing and all of them together do
// not pass the window's low end: then every side is short of the window whatever the
// split, the distance is twice the low end less both sides, and the nearest split records
// every track.
bool AllShortOfTheWindow(const std::vector<int32_t>& times, int m, const SplitRules& r) {
  if (r.low > r.high) return false;
  int64_t sum = 0;
  for (int p = 0; p < m; ++p) {
    if (times[static_cast<size_t>(p)] <= 0) return false;
    sum += times[static_cast<size_t>(p)];
  }
  return sum <= r.low;
}

// The best split of the prefix that records every track: the most even one, and of those
// the earliest tracks on side A. The earlier half of the free tracks is taken in the order
// of preference of its side A, each with the nearest difference of the later half's.
BestSplit MostEvenSplit(const std::vector<int32_t>& times, int m, const SplitRules& r) {
  const int heldA = std::min(r.heldA, m), heldB = std::min(r.heldB, m - heldA);
  int64_t held = 0;  // side A's held total less side B's
  uint32_t maskA = 0;
  for (int p = 0; p < heldA + heldB; ++p) {
    held += p < heldA ? times[static_cast<size_t>(p)] : -int64_t{times[static_cast<size_t>(p)]};
    if (p < heldA) maskA |= 1u << p;
  }
  std::vector<int> early, late;
  for (int p = heldA + heldB; p < m; ++p) (p < heldA + heldB + (m - heldA - heldB) / 2 ? early : late).push_back(p);
  const std::vector<Lean> leans = LeansInOrder(times, late);
  // The early tracks' sides by preference: bit k of `order` from the top is early[k] on
  // side A, so counting down goes from the most preferred down. With no track held, the
  // mirror of a split is as good, and the one with track 0 on side A is preferred.
  const int bits = static_cast<int>(early.size());
  const uint32_t top = (1u << bits) - 1, last = bits > 0 && heldA + heldB == 0 ? 1u << (bits - 1) : 0;
  int64_t bestLean = INT64_MAX;
  uint32_t bestMask = 0;
  for (uint32_t order = top;; --order) {
    int64_t d = held;
    uint32_t mask = 0;
    for (int k = 0; k < bits; ++k) {
      const bool onA = order >> (bits - 1 - k) & 1;
      d += onA ? times[static_cast<size_t>(early[static_cast<size_t>(k)])] : -int64_t{times[static_cast<size_t>(early[static_cast<size_t>(k)])]};
      if (onA) mask |= 1u << early[static_cast<size_t>(k)];
    }
    // The nearest differences of the late tracks on either side of -d; of two as near,
    // the earlier tracks on side A.
    const auto at = std::lower_bound(leans.begin(), leans.end(), -d,
                                     [](const Lean& l, int64_t v) { return l.difference < v; });
    const Lean* pick = nullptr;
    int64_t lean = INT64_MAX;
    for (auto it : {at, at == leans.begin() ? leans.end() : at - 1}) {
      if (it == leans.end()) continue;
      const int64_t v = std::llabs(d + it->difference);
      if (v < lean || (v == lean && EarlierOnA(it->maskA, pick->maskA))) lean = v, pick = &*it;
    }
    // An earlier side A of the early tracks wins a tie.
    if (lean < bestLean) bestLean = lean, bestMask = mask | pick->maskA;
    if (bestLean == 0 || order == last) break;
  }
  const uint32_t all = m >= 32 ? ~0u : (1u << m) - 1;
  maskA |= bestMask;
  const uint32_t maskB = all & ~maskA;
  int64_t a = 0, b = 0;
  for (int p = 0; p < m; ++p) (maskA >> p & 1 ? a : b) += times[static_cast<size_t>(p)];
  return Measure(a, b, static_cast<int>(times.size()) - m, maskA, maskB, r);
}

// The box of every assignment of tracks [from, to) that the held tracks allow, from what
// each track can add: a free track adds its time to side A, to side B or to neither
// (exactly the box of the parts when no time is below zero).
BoxTree::Node GroupBox(const std::vector<int32_t>& times, int from, int to, const SplitRules& r) {
  BoxTree::Node n{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int p = from; p < to; ++p) {
    const int64_t t = times[static_cast<size_t>(p)], up = std::max<int64_t>(t, 0), down = std::min<int64_t>(t, 0);
    if (p < r.heldA) {
      n.a0 += t, n.a1 += t, n.s0 += t, n.s1 += t, n.d0 += t, n.d1 += t;
    } else if (p < r.heldA + r.heldB) {
      n.b0 += t, n.b1 += t, n.s0 += t, n.s1 += t, n.d0 -= t, n.d1 -= t;
    } else {
      n.a0 += down, n.a1 += up, n.b0 += down, n.b1 += up, n.s0 += down, n.s1 += up;
      n.d0 -= std::abs(t), n.d1 += std::abs(t);
    }
  }
  return n;
}

// Whether every time of tracks [from, to) is above zero: then a group's total of a side is
// 0 exactly when the side has none of its tracks.
bool AllAboveZero(const std::vector<int32_t>& times, int from, int to) {
  for (int p = from; p < to; ++p)
    if (times[static_cast<size_t>(p)] <= 0) return false;
  return true;
}

// The best split of the first m tracks (the rest not recorded): the two halves are
// enumerated apart and joined, first through box queries inside the window, then, when
// no split fits, through the nearest-split search of the box tree. With `bothSides` only
// the splits that record on both sides count.
BestSplit SearchPrefix(const std::vector<int32_t>& times, int m, const SplitRules& r, bool insideOnly,
                       bool bothSides = false) {
  const int total = static_cast<int>(times.size());
  const int half = m / 2;
  BestSplit best;
  auto consider = [&](const Part& x, const Part& y) {
    if (bothSides && ((x.maskA | y.maskA) == 0 || (x.maskB | y.maskB) == 0)) return;
    BestSplit s = Measure(x.a + y.a, x.b + y.b, x.unrecorded + y.unrecorded + (total - m), x.maskA | y.maskA,
                          x.maskB | y.maskB, r);
    if (Better(s, best)) best = s;
  };
  // Both sides together hold at most the positive times: when those cannot fill both
  // windows, no split fits and the inside search is skipped.
  int64_t positive = 0;
  for (int p = 0; p < m; ++p) positive += std::max(times[static_cast<size_t>(p)], 0);
  const bool noneInside = positive < 2 * int64_t{r.low};
  if (noneInside && insideOnly) return best;
  if (noneInside && AllShortOfTheWindow(times, m, r)) {
    const BestSplit even = MostEvenSplit(times, m, r);
    if (!bothSides || (even.maskA != 0 && even.maskB != 0)) return even;
  }
  if (!noneInside) {
    // Every part of the first half asks the second's (ordered, one of each totals): parts
    // of equal totals ask the same, and the best of their answers is kept as any other.
    // The first half comes ordered by its totals, so its boxes' lowest a only falls.
    // Parts of equal totals may differ in which sides they leave empty when a time is
    // not above zero: only the splits of both sides count, so then none is dropped.
    const bool keepEqualTotals = bothSides && !AllAboveZero(times, half, m);
    const std::vector<Part> first = MirrorsSetAside(Enumerate(times, 0, half, r), r),
                            two = keepEqualTotals ? Enumerate(times, half, m, r)
                                                  : Deduplicate(Enumerate(times, half, m, r));
    RunsOfA runs(two);
    for (const Part& x : first)
      runs.EachInBox(r.low - x.a, r.high - x.a, r.low - x.b, r.high - x.b, [&](const Part& y) { consider(x, y); });
  }
  if (best.found || insideOnly) return best;
  // The first half's parts in the order of preference of their tracks on side A, which
  // are the lowest tracks: once the best split found has another first half's side A
  // than x, a split with x's is better only if its quality is.
  const bool mirrorsAside = r.heldA == 0 && r.heldB == 0;
  const std::vector<Part> one = EnumerateByPreference(times, 0, half, r, mirrorsAside);
  const uint32_t firstHalf = (1u << half) - 1;
  BoxTree tree(EnumerateInAnyOrder(times, half, m, r), GroupBox(times, half, m, r));
  // The nearest possible distance of a split of x with a part of box n, and the least
  // difference between its sides; or kPruned when the box cannot hold a better split.
  auto bound = [&best, &r, firstHalf](const Part& x, const BoxTree::Node& n) __attribute__((always_inline)) -> int64_t {
    // A side is at least low - total and at least total - high away from the window,
    // which bounds both sides' distances through their sum and their difference too.
    const int64_t low = r.low, high = r.high, xs = x.a + x.b, xd = x.a - x.b;
    const int64_t d0 = xd + n.d0, d1 = xd + n.d1;
    const int64_t sides = DistanceOfRange(x.a + n.a0, x.a + n.a1, r) + DistanceOfRange(x.b + n.b0, x.b + n.b1, r);
    const int64_t distance = std::max(std::max(sides, 2 * low - (xs + n.s1)),
                                      std::max(xs + n.s0 - 2 * high, std::max(d0, -d1) - (high - low)));
    if (!best.found || distance < best.distance) return distance;
    if (distance > best.distance) return BoxTree::kPruned;
    const int64_t difference = std::max(std::max<int64_t>(0, d0), -d1);
    if (difference != best.difference) return difference < best.difference ? distance : BoxTree::kPruned;
    // Ties lose to the best found when it has another first half's side A: an earlier
    // one, as the parts are taken in order of preference.
    return (best.maskA & firstHalf) == x.maskA ? distance : BoxTree::kPruned;
  };
  for (const Part& x : one) {
    // Most parts are passed over at the whole tree's box.
    const int64_t toRoot = bound(x, tree.Root());
    if (toRoot == BoxTree::kPruned) continue;
    tree.Search(
        toRoot, [&](const BoxTree::Node& n) { return bound(x, n); },
        [&](const Part& y) {
          // No split fits here, so a split further away, or as far and less even, than
          // the best found is passed over before it is measured in full.
          const int64_t a = x.a + y.a, b = x.b + y.b, distance = Distance(a, r) + Distance(b, r);
          if (best.found && (distance > best.distance || (distance == best.distance && std::llabs(a - b) > best.difference)))
            return;
          consider(x, y);
        });
  }
  return best;
}

// The best split of the first m tracks that records on one side only, or on none: each
// time of `padded` holds its track and one gap, so a side's time is its tracks' padded
// total plus `shift` (its leader less one gap); the empty side's is 0. Measured in the
// window of `r` (with `insideOnly` only the splits inside it).
BestSplit OneSidedSplit(const std::vector<int32_t>& padded, int m, const SplitRules& r, int64_t shift,
                        bool insideOnly) {
  const int total = static_cast<int>(padded.size());
  const int heldA = std::min(r.heldA, m), heldB = std::min(r.heldB, m - heldA);
  BestSplit best;
  if (heldA > 0 && heldB > 0) return best;
  const int first = heldA + heldB, bits = m - first;
  int64_t held = 0;
  for (int p = 0; p < first; ++p) held += padded[static_cast<size_t>(p)];
  const uint32_t heldMask = (1u << first) - 1;
  // By mask of the free tracks: their padded total.
  std::vector<int64_t> sums(size_t{1} << bits, 0);
  for (uint32_t mask = 1; mask < (1u << bits); ++mask)
    sums[mask] = sums[mask & (mask - 1)] + padded[static_cast<size_t>(first + __builtin_ctz(mask))];
  for (int side = 0; side < 2; ++side) {
    if ((side == 0 && heldB > 0) || (side == 1 && heldA > 0)) continue;
    for (uint32_t mask = 0; mask < (1u << bits); ++mask) {
      const uint32_t tracks = heldMask | mask << first;
      const int count = __builtin_popcount(tracks);
      const int64_t time = count > 0 ? held + sums[mask] + shift : 0;
      const BestSplit s = side == 0 ? Measure(time, 0, total - count, tracks, 0, r)
                                    : Measure(0, time, total - count, 0, tracks, r);
      if ((!insideOnly || s.inside) && Better(s, best)) best = s;
    }
  }
  return best;
}

// The silence of `rules` laid into the times and the window: each track's time with one
// gap, and the window moved down by the leader less one gap, so that a side that records
// is measured by its tracks alone. When the leader is not one gap long, a side without
// tracks would be measured wrongly so: the splits that record on one side only are then
// searched apart.
struct PaddedSearch {
  std::vector<int32_t> times;
  SplitRules rules;
  int64_t shift = 0;
  bool oneSidedApart = false;
  PaddedSearch(const std::vector<int32_t>& t, const SplitRules& r) : times(t), rules(r) {
    const SidePadding& p = r.padding;
    if (p.leader == 0 && p.gap == 0) return;
    for (int32_t& x : times) x += p.gap;
    shift = int64_t{p.leader} - p.gap;
    rules.low = static_cast<int32_t>(r.low - shift);
    rules.high = static_cast<int32_t>(r.high - shift);
    oneSidedApart = shift != 0;
  }
  // The best split of the first m tracks, measured with the silence.
  BestSplit Prefix(int m, const SplitRules& original, bool insideOnly) const {
    BestSplit s = SearchPrefix(times, m, rules, insideOnly, oneSidedApart);
    if (oneSidedApart) {
      const BestSplit one = OneSidedSplit(times, m, original, shift, insideOnly);
      if (Better(one, s)) s = one;
    }
    return s;
  }
};

}  // namespace

SplitRules RulesFromSettings(const DistributionSettings& s, int count, int32_t target, const SidePadding& padding) {
  SplitRules r;
  r.low = s.plusOnly == 1 ? target : target - s.effectiveDifference;
  r.high = target + s.effectiveDifference;
  if (s.forceLeading == 1) {
    r.heldA = std::max(std::min<int>(count, s.startCountA), 0);
    r.heldB = std::max(std::min<int>(count - r.heldA, s.startCountB), 0);
  }
  r.registrationOrderFirst = s.registrationOrderFirst == 1;
  r.firstCount = std::max(std::min<int>(count, s.startCountA), 1);
  r.padding = padding;
  return r;
}

BestSplit FindBestSplit(const std::vector<int32_t>& times, const SplitRules& rules) {
  const int n = std::min<int>(static_cast<int>(times.size()), MAX_TAPE_TRACKS);
  if (n == 0) return BestSplit{};
  const PaddedSearch search(times, rules);
  if (rules.registrationOrderFirst) {
    // The shortest prefix that splits inside the window wins; without one, all tracks.
    for (int m = std::min(rules.firstCount, n); m <= n; ++m) {
      BestSplit s = search.Prefix(m, rules, true);
      if (s.found) {
        s.considered = m;
        return s;
      }
    }
  }
  BestSplit s = search.Prefix(n, rules, false);
  s.considered = n;
  return s;
}

BestSplit MeasureSplit(const std::vector<int32_t>& times, const SplitRules& rules, uint32_t maskA, uint32_t maskB) {
  int64_t a = 0, b = 0;
  int unrecorded = 0, countA = 0, countB = 0;
  for (size_t p = 0; p < times.size(); ++p) {
    if (maskA >> p & 1)
      a += times[p], ++countA;
    else if (maskB >> p & 1)
      b += times[p], ++countB;
    else
      ++unrecorded;
  }
  a = PaddedSideTotal(rules.padding, a, countA);
  b = PaddedSideTotal(rules.padding, b, countB);
  BestSplit s = Measure(a, b, unrecorded, maskA, maskB, rules);
  s.considered = static_cast<int>(times.size());
  return s;
}

int CompareQuality(const BestSplit& x, const BestSplit& y) {
  if (x.inside != y.inside) return x.inside ? -1 : 1;
  if (x.inside && x.unrecorded != y.unrecorded) return x.unrecorded < y.unrecorded ? -1 : 1;
  if (!x.inside && x.distance != y.distance) return x.distance < y.distance ? -1 : 1;
  if (x.difference != y.difference) return x.difference < y.difference ? -1 : 1;
  return 0;
}

int64_t SecondsGained(const BestSplit& shown, const BestSplit& best) {
  if (CompareQuality(best, shown) >= 0) return 0;
  if (!shown.inside || !best.inside) return std::max<int64_t>(shown.distance - best.distance, 0);
  return std::max<int64_t>(shown.difference - best.difference, 0);
}

void ApplyBestSplit(const DistributionResult& input, const BestSplit& split, DistributionResult* w) {
  *w = input;
  w->countA = w->countB = w->countNotRecorded = 0;
  for (int p = 0; p < input.count && p < MAX_TAPE_TRACKS; ++p) {
    w->order[p] = static_cast<int16_t>(p);
    const auto position = static_cast<int16_t>(p + 1);
    if (split.maskA >> p & 1)
      w->sideA[w->countA++] = position;
    else if (split.maskB >> p & 1)
      w->sideB[w->countB++] = position;
    else
      w->notRecorded[w->countNotRecorded++] = position;
  }
}

}  // namespace velm
