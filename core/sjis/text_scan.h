#pragma once
// Runs of plain single-byte characters found sixteen bytes at a time, for the scans over
// whole lines (the CSV clean-up and its split at commas): a run of ASCII bytes holding none
// of the stop characters can be taken over at once, and only the byte after it needs the
// one-character-at-a-time rules (a lead byte and its trail, a stop character).

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velm {

// How many of the first `avail` bytes of p are ASCII and none of Stops; with `copy`, the
// run is copied to out as it is found (out must have room for `avail` bytes: each sixteen
// bytes looked at are stored whole, the bytes past the run too, for the caller to
// overwrite).
template <bool copy, char... Stops>
size_t scan_ascii_run(const char* p, size_t avail, char* out) {
  size_t run = 0;
#if defined(__SSE2__)
  for (; run + 16 <= avail; run += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + run));
    if constexpr (copy) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + run), v);
    __m128i stop = _mm_setzero_si128();
    ((stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, _mm_set1_epi8(Stops)))), ...);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop) | _mm_movemask_epi8(v));
    if (mask != 0) return run + static_cast<size_t>(__builtin_ctz(mask));
  }
#endif
  for (; run < avail; ++run) {
    const unsigned char c = static_cast<unsigned char>(p[run]);
    if (c >= 0x80 || ((c == static_cast<unsigned char>(Stops)) || ...)) break;
    if constexpr (copy) out[run] = static_cast<char>(c);
  }
  return run;
}

// How many of the first `avail` bytes of p are C.
template <char C>
size_t byte_run(const char* p, size_t avail) {
  size_t run = 0;
#if defined(__SSE2__)
  for (; run + 16 <= avail; run += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + run));
    const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(C)))) & 0xFFFFu;
    if (other != 0) return run + static_cast<size_t>(__builtin_ctz(other));
  }
#endif
  while (run < avail && p[run] == C) ++run;
  return run;
}

// The run of scan_ascii_run, not copied.
template <char... Stops>
size_t ascii_run(const char* p, size_t avail) {
  return scan_ascii_run<false, Stops...>(p, avail, nullptr);
}
// The run of scan_ascii_run, copied to out.
template <char... Stops>
size_t copy_ascii_run(const char* p, size_t avail, char* out) {
  return scan_ascii_run<true, Stops...>(p, avail, out);
}

}  // namespace velm
