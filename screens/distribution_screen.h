#pragma once
// The distribution screen: the tracks of one cassette collected into the 18 slots of the
// working set, with the totals and the way to the result screen.

namespace velm {

// The status of the last save or reload of the working set (0 when none failed), or -1
// when the database or the working set cannot be loaded.
int ShowDistributionScreen();

}  // namespace velm
