#pragma once
// Where printed bytes go. A printer is a byte sink: a file (appended to; the default, in
// the current directory), a device file such as /dev/usb/lp0, or a command that reads the
// bytes on its standard input (run without a shell, such as "lp -o raw"). "Not ready"
// means the target cannot be opened; a running job never waits for ever: a target that
// takes no bytes for WRITE_TIMEOUT_MS makes the job give up.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velm {

// Where a printer's bytes go: its kind and the file, device or command.
struct PrinterTargetSpec {
  enum Kind { FILE_TARGET, DEVICE, COMMAND, MEMORY, PDF } kind = FILE_TARGET;
  std::string path;                   // file or device; a PDF file ("%n": the job number)
  std::vector<std::string> command;   // program and its arguments
};

// An open byte sink of a kind of target.
class PrinterTarget {
 public:
  virtual ~PrinterTarget() = default;
  // Opens the target: false when it is not ready.
  virtual bool Open() = 0;
  // All the bytes, or false when the target stopped taking them within the time limit.
  virtual bool Write(const uint8_t* data, size_t n) = 0;
  // Closes it (a command is waited for): false when that failed.
  virtual bool Close() = 0;
};

// The sink for a target, not yet open.
std::unique_ptr<PrinterTarget> MakePrinterTarget(const PrinterTargetSpec& where);

// The two printers of the program: the list printer and the label printer.
struct PrinterTargets {
  PrinterTargetSpec list{PrinterTargetSpec::FILE_TARGET, "VELM_LP.PRN", {}};
  PrinterTargetSpec label{PrinterTargetSpec::FILE_TARGET, "VELM_LBL.PRN", {}};
  int writeTimeoutMs = 10000;  // how long a target may take no bytes before the job gives up
  // Tests: with kind MEMORY every job's bytes are appended here; memoryNotReady makes
  // such a target not ready.
  std::string memoryList, memoryLabel;
  bool memoryNotReady = false;
};
// The targets of the run (from the command line).
PrinterTargets& printer_targets();

// A target from an option value: "CMD:program args..." for a command, "PDF:file" for a
// PDF renderer (not a byte sink), a path under /dev for a device, any other text for a file.
PrinterTargetSpec ParsePrinterTarget(const std::string& value);

// The bytes of one print job, collected and handed to the target in blocks.
class PrintJob {
 public:
  // A job for the label printer's target (`label`) or the list printer's.
  explicit PrintJob(bool label) : label_(label) {}
  ~PrintJob() { Finish(); }
  bool Start();           // false: not ready (the target cannot be opened)
  void Put(uint8_t b);    // dropped once the job has failed
  bool Flush();           // hands the collected bytes to the target; false once the job failed
  bool Finish();          // flushes and closes; false when the job failed
  bool failed() const { return failed_; }    // the target stopped taking bytes
  bool started() const { return started_; }  // Start succeeded

 private:
  bool label_;
  bool started_ = false;
  bool failed_ = false;
  std::unique_ptr<PrinterTarget> target_;
  std::vector<uint8_t> buffer_;
};

}  // namespace velm
