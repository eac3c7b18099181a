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

struct PrinterTargetSpec {
  enum Kind { FILE_TARGET, DEVICE, COMMAND, MEMORY, PDF } kind = FILE_TARGET;
  std::string path;                   // file or device; a PDF file ("%n": the job number)
  std::vector<std::string> command;   // program and its arguments
};

class PrinterTarget {
 public:
  virtual ~PrinterTarget() = default;
  virtual bool Open() = 0;
  // All the bytes, or false when the target stopped taking them within the time limit.
  virtual bool Write(const uint8_t* data, size_t n) = 0;
  virtual bool Close() = 0;
};

std::unique_ptr<PrinterTarget> MakePrinterTarget(const PrinterTargetSpec& where);

// The two printers of the program: the list printer and the label printer.
struct PrinterTargets {
  PrinterTargetSpec list{PrinterTargetSpec::FILE_TARGET, "VELM_LP.PRN", {}};
  PrinterTargetSpec label{PrinterTargetSpec::FILE_TARGET, "VELM_LBL.PRN", {}};
  int writeTimeoutMs = 10000;
  // Tests: with kind MEMORY every job's bytes are appended here.
  std::string memoryList, memoryLabel;
  bool memoryNotReady = false;
};
PrinterTargets& printer_targets();

// A target from an option value: "CMD:program args..." for a command, "PDF:file" for a
// PDF renderer (not a byte sink), a path under /dev for a device, any other text for a file.
PrinterTargetSpec ParsePrinterTarget(const std::string& value);

// The bytes of one print job, collected and handed to the target in blocks.
class PrintJob {
 public:
  explicit PrintJob(bool label) : label_(label) {}
  ~PrintJob() { Finish(); }
  bool Start();           // false: not ready (the target cannot be opened)
  void Put(uint8_t b);    // dropped once the job has failed
  bool Flush();
  bool Finish();          // flushes and closes; false when the job failed
  bool failed() const { return failed_; }
  bool started() const { return started_; }

 private:
  bool label_;
  bool started_ = false;
  bool failed_ = false;
  std::unique_ptr<PrinterTarget> target_;
  std::vector<uint8_t> buffer_;
};

}  // namespace velm
