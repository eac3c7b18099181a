#pragma once
// The correction calculator: reference disc time, time on the user's machine and a track
// time on the command line; prints the three times, the ratio and the corrected time.

#include <cstdio>

namespace velm {

// Writes the result or the usage text to `out` and returns the exit status (0 or 1); a
// time that is refused is named on `err` (when given) before the usage text.
int RunDaxo(int argc, const char* const* argv, std::FILE* out, std::FILE* err = nullptr);

}  // namespace velm
