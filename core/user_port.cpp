#include "core/user_port.h"

#include <cstdio>

namespace velm {

void QuietUserPort::Report(const char* line1, const char* line2) { StdoutErrorReporter().Report(line1, line2); }

int QuietUserPort::Ask(Question question, int, const char*, const char*) {
  switch (question) {
    case Question::YesNo: return 27;
    case Question::YesNoSettings: return 0;
    case Question::ContinueStop: return 6;
    case Question::IgnoreCancel:
    case Question::RetryIgnoreCancel: return 3;
    case Question::RestoreKeepDiscard: return 2;
  }
  return 27;
}

void QuietUserPort::Inform(const char* line1, const char* line2) { Report(line1, line2); }
void QuietUserPort::MemoryShort() { Report(" ### out of memory ### ", ""); }
void QuietUserPort::Alarm(const char* text) { Report(text, ""); }

namespace {

QuietUserPort g_quietPort;
UserPort* g_port = &g_quietPort;

}  // namespace

UserPort& User() { return *g_port; }

void SetUserPort(UserPort* port) {
  g_port = port ? port : &g_quietPort;
  SetErrorReporter(port);
}

}  // namespace velm
