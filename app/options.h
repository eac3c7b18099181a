#pragma once
// The command line of velm.

#include <string>
#include <vector>

namespace velm {

// The options of a command line, as velm reads them.
struct Options {
  int databaseCount = 1;       // -D??: the CD databases kept (1 to MOST_DATABASE_COUNT)
  bool noExitMessage = false;  // -END: no exit message
  bool scramble = true;        // -NOTCIPHER turns it off: data files are not scrambled
  bool japanZone = true;       // -TZ1 (the default), or -TZ0: this machine's time zone
  bool usage = false;  // print the usage text and end with status 1
  bool version = false;  // --version: print the version line and end with status 0
  std::string directory;  // -C DIR: the data folder to work in (empty: the current one)
  std::string listPrinter;   // -LP=target: where list printing goes (empty: the default file)
  std::string labelPrinter;  // -LABEL=target: where labels go
  std::string pdfPaper;   // -PDF-PAPER=a4|letter (empty: A4)
  std::string pdfOffset;  // -PDF-OFFSET=X,Y in millimetres
  bool pdfMarks = true;   // -PDF-NOMARKS: no crop and fold marks
  bool readOnly = false;  // -R: save nothing (another run may hold the folder)
  std::string error;  // a command line that cannot be followed: the line for standard error
  // Options velm does not know, each once, as its first character and the rest in
  // capitals ("-NOTCIPER"): they change nothing, and velm names them when it ends.
  std::vector<std::string> ignored;
};

// Reads every argument that starts with "-" or "/" (case does not matter); the rest are
// ignored. The last of repeated options wins.
Options ParseOptions(const std::vector<std::string>& args);
// "velm: ignored option: -NOTCIPER\n" for each ignored option.
std::string IgnoredOptionsText(const Options& options);
// Puts the options into force: database count, scramble setting, time zone and, once the
// settings record exists, its no-exit-message word.
void ApplyOptions(const Options& options);

// The usage text (Shift-JIS).
std::string UsageText();
// "VELM Version 1.08\n".
std::string VersionLine();
// The version number, "1.08".
extern const char PROGRAM_VERSION[];
// The program's title line of the usage text (Shift-JIS).
extern const char* const PROGRAM_TITLE_LINE;

}  // namespace velm
