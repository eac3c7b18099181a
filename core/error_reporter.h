#pragma once
// The program's one way of reporting a two-line error from code that has no screen of
// its own (the time and date parsers, for one). The main program installs a reporter that
// shows the error message box; the daxo tool prints the lines to standard output.

namespace velm {

// Where the errors go.
class ErrorReporter {
 public:
  virtual ~ErrorReporter() = default;
  // line2 may be empty. Both are Shift-JIS texts.
  virtual void Report(const char* line1, const char* line2) = 0;
};

// Prints "line1\nline2\n" to standard output; the reporter in force until another is set.
class StdoutErrorReporter : public ErrorReporter {
 public:
  void Report(const char* line1, const char* line2) override;
};

// Sets the reporter used from now on; nullptr puts the standard-output reporter back.
void SetErrorReporter(ErrorReporter* reporter);
// Reports the two lines through the reporter in force.
void ReportError(const char* line1, const char* line2);
// The reporter set with SetErrorReporter (nullptr for the standard-output one), so that a
// caller can put it back.
ErrorReporter* CurrentErrorReporter();

}  // namespace velm
