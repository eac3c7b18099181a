#pragma once
// The recording settings screen "録音設定": the silence a recording puts between two
// tracks ("曲間") and before the first track of each side ("ﾘｰﾀﾞｰ"), edited and saved in
// their own file in the settings folder. The plan of the distribution counts them.

#include "distribution/side_padding.h"

namespace velm {

// The screen over the stored recording settings: 0, or the status of the last save when
// it failed.
int EditRecordingSettings();
// The field the screen opens on (kept for the run).
int& recording_settings_field();
// The stored gap and leader as the plan counts them: corrected as a track's time is.
SidePadding PlannedPadding();

}  // namespace velm
