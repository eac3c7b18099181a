#include "app/velm_program.h"

#include <unistd.h>

#include "storage/folder_guard.h"
#include "screens/main_menu.h"
#include "app/options.h"
#include "screens/printer_settings.h"
#include "screens/result_screen.h"
#include "screens/label_settings_screen.h"
#include "print/list_printer.h"
#include "core/error_reporter.h"
#include "input_method/input_method.h"
#include "storage/data_file.h"
#include "storage/file_access.h"
#include "storage/record_store.h"
#include "storage/run_lock.h"
#include "storage/unsaved_work.h"
#include "storage/system_control.h"
#include "ui/dialog.h"
#include "ui/screen_user_port.h"
#include "ui/screen_lines.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

ScreenUserPort g_screenPort;

// The data folders of the settings (DataDirectory 1 to 3), the last of the record store's
// ten blocks, and CheckDataDirectories' answer when the user would not have a missing data
// folder made.
constexpr int kDataFolderCount = 3;
constexpr int kLastStoreBlock = 9;
constexpr int kFolderCreationCancelled = 3;

// Saves that were killed part-way may have left their temporary files, and saves of
// earlier versions a .BAK that is only a second name of its file.
void CleanUpFolders() {
  RemoveStaleSaveFiles(".");
  RemoveLinkedBackups(".");
  for (int n = 1; n <= kDataFolderCount; ++n) {
    RemoveStaleSaveFiles(DataDirectory(n).c_str());
    RemoveLinkedBackups(DataDirectory(n).c_str());
  }
}

void EndSystem() {
  ReleaseRecordStore(kLastStoreBlock);
  console_end_program_screen();
  fep_end();
}

int Run(const std::vector<std::string>& args, const Options& options, const ProgramConsole& console) {
  const auto& printError = console.printError ? console.printError : console.print;
  if (!options.error.empty()) {
    printError(options.error);
    return 1;
  }
  if (options.usage) {
    console.print(UsageText());
    return 1;
  }
  if (options.version) {
    console.print(VersionLine());
    return 0;
  }
  // The data folder: nothing is created when it does not exist.
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
    printError("velm: ﾃﾞｰﾀﾌｫﾙﾀﾞがありません: "_sj + options.directory + "\n");
    return 1;
  }
  ApplyOptions(options);
  // One run per folder: a second run is told before anything is drawn.
  if (GuardSettingsFolder(options.readOnly, printError) == GuardStep::END) return 1;

  // The store is laid out before anything is drawn, so that its failures are plain lines.
  std::string message;
  if (int status = PrepareRecordStore(options.databaseCount, &message); status != 0) {
    console.print(message);
    return status;
  }
  console_attach(console.device);
  console_start_program_screen();
  if (int status = AllocateRecordStore(); status != 0) {
    console_end_program_screen();
    return status;
  }
  fep_start();
  SetUserPort(&g_screenPort);
  list_printer_state().settingsScreen = [] { EditPrinterSettings(); };
  list_printer_state().labelSettingsScreen = [] { EditLabelSettings(FROM_PRINT_QUESTION, &distribution_state().working); };

  title_bar_draw(1);
  ShowReadOnlyNotice();
  bool runMenu = true;
  if (OpenSystemControl() != 0) {
    ApplyOptions(ParseOptions(args));
    runMenu = false;
  } else {
    if (OfferRecoveredWork(true)) LoadSystemControl(1);
    ApplyOptions(ParseOptions(args));
    MarkSettingsSaved();  // the options' words are the run's, not edits to keep
    if (CheckDataDirectories() == kFolderCreationCancelled) runMenu = false;
    std::string held;
    if (runMenu && GuardDataFolders(options.readOnly, &held) == GuardStep::END) {
      EndSystem();
      SetUserPort(nullptr);
      printError(held);
      return 1;
    }
    ShowReadOnlyNotice();
    if (!ReadOnlyRun()) CleanUpFolders();
    if (runMenu) OfferRecoveredWork(false);
  }
  const bool noExitMessage = system_control().noExitMessage() != 0;
  if (runMenu) {
    RunMainMenu();
    if (!noExitMessage) {
      clear_from_row(1);
      title_bar_draw(1);
      exit_message_show(5000);
    }
  }
  EndSystem();
  SetUserPort(nullptr);
  if (!FileExists(SYSTEM_CONTROL_FILE)) RemoveLockFileMadeHere(".");
  console.print("\n");
  return 0;
}

}  // namespace

int RunVelm(const std::vector<std::string>& args, const ProgramConsole& console) {
  const Options options = ParseOptions(args);
  const int status = Run(args, options, console);
  // Options that changed nothing are named once the screen is given back, however the
  // run ended: a mistyped option is not passed over without a word.
  if (const std::string ignored = IgnoredOptionsText(options); !ignored.empty())
    (console.printError ? console.printError : console.print)(ignored);
  return status;
}

}  // namespace velm
