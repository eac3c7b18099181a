#pragma once
// The start of a run in its folders: one run per folder (a second run is told who holds
// the folder and ends, or runs read-only with -r), and the work an earlier run could not
// save, offered back.

#include <functional>
#include <string>

namespace velm {

// What the start does next.
enum class GuardStep { GO_ON, END };

// The settings folder (the current one), before anything is drawn. END after `printError`
// has said which run holds it; a folder that takes no lock file makes the run read-only.
GuardStep GuardSettingsFolder(bool readOnly, const std::function<void(const std::string&)>& printError);
// The three data folders, once the settings say where they are: END with the line for
// standard error in *message when another run holds one of them.
GuardStep GuardDataFolders(bool readOnly, std::string* message);
// After the path settings changed: each data folder this run does not hold yet is locked;
// one that another run holds, or that takes no lock file, makes the run read-only, and
// the user is told.
void GuardDataFoldersAfterChange();
// The notice of a run that became read-only at start, on the screen (once).
void ShowReadOnlyNotice();
// Asks, for each recovery file there is (the settings file's, or the lists'), whether to
// take it back, keep it for later or throw it away; true when the settings file was
// restored (and must be read again). Nothing in a read-only run.
bool OfferRecoveredWork(bool settings);

}  // namespace velm
