#pragma once
// "What else fits on this tape": the database tracks whose corrected time fits into the
// time still free on the tape, closest fit first, and the pair of tracks that fills it
// best, offered from the distribution screen.

#include "distribution/distribution.h"

namespace velm {

// The window behind SHIFT+f･7: true when a track was added to the working set. A tape
// length chosen on the way goes into `workingSettings` as well as into the stored settings.
bool fill_suggestions(DistributionSettings& workingSettings);

}  // namespace velm
