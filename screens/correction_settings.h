#pragma once
// The machine correction settings screen: the reference disc time, the time the user's
// machine measures for it, and the correction ratio between them.

namespace velm {

// Edits the two times: 0, or the result of a failed save or reload.
int EditCorrectionSettings();

}  // namespace velm
