#pragma once
// Runs a program in a pseudo-terminal read by a real terminal emulator (libvterm), types
// keys as a person would and reads the screen back as UTF-8 text.

#include <sys/types.h>
#include <vterm.h>

#include <string>
#include <vector>

namespace velm::test {

struct ScreenCell {
  std::string text;  // UTF-8, "" for the right half of a wide character
  bool reverse = false;
  bool blink = false;
  bool underline = false;
  int foreground = -1;  // palette index 0-7, or -1 for the default colour
};

class TerminalSession {
 public:
  // Starts `binary` with `args` in `workdir` on a terminal of rows x cols (TERM=xterm-256color).
  TerminalSession(const std::string& binary, const std::vector<std::string>& args,
                  const std::string& workdir, int rows = 25, int cols = 80);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  void SendKey(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
  void SendFunctionKey(int n, VTermModifier mod = VTERM_MOD_NONE);
  void SendText(const std::string& utf8);  // typed characters, kanji included
  void SendChar(uint32_t c, VTermModifier mod = VTERM_MOD_NONE);
  void SendBytes(const std::string& raw);  // exactly these bytes

  // Reads output until `text` is on the screen or the deadline passes.
  bool WaitForText(const std::string& utf8, int timeoutMs = 5000);
  // Reads output until nothing new arrives for quietMs.
  void Settle(int quietMs = 150, int timeoutMs = 5000);

  std::string Row(int row);  // the row's text, trailing blanks removed
  std::string Cells(int row, int col, int count);  // the text of these cells as shown
  std::string Screen();      // all rows, joined with '\n'
  ScreenCell Cell(int row, int col);

  bool WaitForExit(int* status, int timeoutMs = 5000);
  bool Running();
  void Signal(int sig);
  // Closes the terminal as a closed window or a dropped connection does: the program gets
  // SIGHUP and every read of its terminal fails; the screen is no longer read.
  void HangUp();
  void Resize(int rows, int cols);

  bool CursorVisible() const { return cursorVisible_; }
  bool AltScreen() const { return altScreen_; }
  size_t BytesReceived() const { return bytesReceived_; }
  const std::string& Output() const { return output_; }
  pid_t pid() const { return pid_; }

  static int OnTermProp(VTermProp prop, VTermValue* val, void* user);

 private:
  void Pump(int timeoutMs);
  void Flush();

  int master_ = -1;
  pid_t pid_ = -1;
  int rows_, cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool exited_ = false;
  int exitStatus_ = -1;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  size_t bytesReceived_ = 0;
  std::string output_;
};

// A fresh empty directory under the test temp folder.
std::string MakeTempDir(const std::string& name);

// A folder in which velm starts straight into its main menu: the settings file with the
// defaults (and the correction times set unless `withoutCorrection`) and the three data
// directories.
std::string MakeVelmFolder(const std::string& name, bool withoutCorrection = false);

}  // namespace velm::test
