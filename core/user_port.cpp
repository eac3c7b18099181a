/*
 * Gives the answers for a program without a screen, and holds the one pointer that decides which
 * port User() returns.
 */
#include "core/user_port.h"

#include <cstdio>

namespace velm {

void QuietUserPort::Report(const char* line1, const char* line2) { StdoutErrorReporter().Report(line1, line2); }

int QuietUserPort::Ask(Question question, int, const char*, const char*) {
  // The answer codes overlap between questions, so the question picks the code: ESC gives 0 for
  // YesNoSettings but 27 for YesNo.
  switch (question) {
    case Question::YesNo: return ANSWER_ESC;
    case Question::YesNoSettings: return ANSWER_NO;
    case Question::ContinueStop: return ANSWER_STOP;
    case Question::IgnoreCancel:
    case Question::RetryIgnoreCancel: return ANSWER_CANCEL;
    case Question::RestoreKeepDiscard: return ANSWER_KEEP;
  }
  return ANSWER_ESC;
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
  // g_port is never null, so User() needs no check. Only the address is kept: the caller's port
  // must outlive its use.
  g_port = port ? port : &g_quietPort;
  SetErrorReporter(port);
}

}  // namespace velm
