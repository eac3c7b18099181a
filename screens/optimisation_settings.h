#pragma once
// The optimisation control settings screen: the stored optimiser settings edited and saved.

namespace velm {

// The status of the last load or save of the settings file (0 when it succeeded).
int EditOptimisationSettings();
// The field the screen opens on (kept for the run).
int& optimisation_settings_field();

}  // namespace velm
