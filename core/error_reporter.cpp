/*
 * Sends two-line errors through one global pointer, which starts at the standard-output reporter
 * and is never null.
 */
#include "core/error_reporter.h"

#include <cstdio>

namespace velm {
namespace {
StdoutErrorReporter g_stdoutReporter;
ErrorReporter* g_reporter = &g_stdoutReporter;
}  // namespace

void StdoutErrorReporter::Report(const char* line1, const char* line2) {
  std::printf("%s\n%s\n", line1, line2 ? line2 : "");
  std::fflush(stdout);
}

// Ownership stays with the caller, whose reporter must outlive its use here.
void SetErrorReporter(ErrorReporter* reporter) {
  g_reporter = reporter ? reporter : &g_stdoutReporter;
}

void ReportError(const char* line1, const char* line2) { g_reporter->Report(line1, line2); }

ErrorReporter* CurrentErrorReporter() { return g_reporter == &g_stdoutReporter ? nullptr : g_reporter; }

}  // namespace velm
