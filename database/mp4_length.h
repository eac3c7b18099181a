#pragma once
// The length of an MP4/M4A file's audio as its own sample table gives it, to check the
// length that a container header claims.

#include <cstdint>

namespace velm {

// The milliseconds of the first sound track's samples (the sum of its time-to-sample
// table over the track's time scale), read from the open file `fd`; -1 when the file
// has no such table.
int64_t Mp4SampleTableMs(int fd);

}  // namespace velm
