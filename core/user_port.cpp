#include "core/user_port.h"

#include <cstdio>

namespace velm {
namespace {

class QuietPort : public UserPort {
 public:
  void Report(const char* line1, const char* line2) override { reporter_.Report(line1, line2); }
  int Ask(Question question, int, const char*, const char*) override {
    switch (question) {
      case Question::YesNo: return 27;
      case Question::YesNoSettings: return 0;
      case Question::ContinueStop: return 6;
      case Question::IgnoreCancel:
      case Question::RetryIgnoreCancel: return 3;
    }
    return 27;
  }
  void Inform(const char* line1, const char* line2) override { reporter_.Report(line1, line2); }
  void MemoryShort() override { reporter_.Report(" ### out of memory ### ", ""); }
  void Notice(const char*, const char*) override {}
  void ShowWait() override {}
  void HideWait() override {}
  bool KeyWaiting() override { return false; }
  int ReadWaitingKey() override { return 0; }
  bool StopRequested(int, int, const char*) override { return false; }
  void Tick() override {}
  void AwaitKey() override {}
  void FlushKeys() override {}
  bool Held(unsigned) override { return false; }
  void EditFileMemo(std::string&) override {}
  void Alarm(const char* text) override { reporter_.Report(text, ""); }
  void ShowText(int, int, const char*) override {}
  void ClearRows(int, int) override {}
  void KeepStatusRow() override {}
  void StatusLine(const char*) override {}
  void StatusText(int, const char*) override {}
  void EndStatus() override {}
  void TakeScreenSettings(int, bool, int) override {}

 private:
  StdoutErrorReporter reporter_;
};

QuietPort g_quietPort;
UserPort* g_port = &g_quietPort;

}  // namespace

UserPort& User() { return *g_port; }

void SetUserPort(UserPort* port) {
  g_port = port ? port : &g_quietPort;
  SetErrorReporter(port);
}

}  // namespace velm
