/*
 * Carries the bytes of a print job to a file, a device, a command's standard input or a string in
 * memory. PrintJob collects bytes in Put and passes them in blocks to the sink made by Start;
 * Finish flushes, closes and drops that sink. File, device and command sinks share
 * WriteWithDeadline, which relies on their descriptors being non-blocking. The targets and the
 * time limit live in g_targets and are read again during a job, so they must not change while one
 * runs.
 */
#include "print/printer_target.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <time.h>
#include <sstream>

#include "storage/file_access.h"

namespace velm {
namespace {

PrinterTargets g_targets;

int64_t NowMs() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Writes to a non-blocking descriptor, waiting at most the time limit for it to take bytes.
bool WriteWithDeadline(int fd, const uint8_t* data, size_t n) {
  // The limit runs from the last byte taken, not from the start: with 10000 ms, a target that
  // takes something every 9 seconds is never given up.
  int64_t lastProgress = NowMs();
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w > 0) {
      data += w;
      n -= static_cast<size_t>(w);
      lastProgress = NowMs();
      continue;
    }
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    int64_t left = g_targets.writeTimeoutMs - (NowMs() - lastProgress);
    if (left <= 0) return false;
    struct pollfd p = {fd, POLLOUT, 0};
    // The wait is cut into steps of at most 200 ms, and its result is not needed, since the next
    // write shows whether there is room.
    poll(&p, 1, static_cast<int>(left < 200 ? left : 200));
  }
  return true;
}

class FileTarget : public PrinterTarget {
 public:
  FileTarget(std::string path, bool device) : path_(std::move(path)), device_(device) {}
  ~FileTarget() override { Close(); }
  bool Open() override {
    std::string host = device_ ? path_ : HostPath(path_.c_str());
    // O_NONBLOCK makes a full target return EAGAIN rather than block, which the time limit needs.
    // A device gets no O_CREAT, so a missing one fails to open.
    int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | (device_ ? 0 : O_CREAT | O_APPEND);
    fd_ = open(host.c_str(), flags, 0666);
    return fd_ >= 0;
  }
  bool Write(const uint8_t* data, size_t n) override { return fd_ >= 0 && WriteWithDeadline(fd_, data, n); }
  bool Close() override {
    if (fd_ < 0) return true;
    bool ok = close(fd_) == 0;
    fd_ = -1;
    return ok;
  }

 private:
  std::string path_;
  bool device_;
  int fd_ = -1;
};

class CommandTarget : public PrinterTarget {
 public:
  explicit CommandTarget(std::vector<std::string> command) : command_(std::move(command)) {}
  ~CommandTarget() override { Close(); }
  bool Open() override {
    if (command_.empty()) return false;
    int data[2], status[2];
    // Close-on-exec keeps the spare pipe ends out of the command, so that closing data[1] later
    // gives it end of input; the copy dup2 makes as descriptor 0 stays open.
    if (pipe2(data, O_CLOEXEC) != 0) return false;
    if (pipe2(status, O_CLOEXEC) != 0) {
      close(data[0]);
      close(data[1]);
      return false;
    }
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);  // its own process group, so that the whole command can be ended
      dup2(data[0], 0);
      int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) {
        dup2(devnull, 1);
        dup2(devnull, 2);
      }
      std::vector<char*> argv;
      for (auto& word : command_) argv.push_back(word.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      int e = errno;
      [[maybe_unused]] ssize_t n = write(status[1], &e, sizeof e);
      // _exit skips the exit handlers and unwritten output buffers copied from the parent.
      _exit(127);
    }
    // Set on both sides of the fork, so that the group exists whichever process runs first.
    if (pid_ > 0) setpgid(pid_, pid_);
    close(data[0]);
    // While this copy is open, the read below would never see the end of the pipe.
    close(status[1]);
    // The status pipe closes on a successful exec; an error number arrives when it failed.
    int e = 0;
    ssize_t got = pid_ > 0 ? read(status[0], &e, sizeof e) : -1;
    close(status[0]);
    if (pid_ <= 0 || got > 0) {
      close(data[1]);
      Reap();
      return false;
    }
    fd_ = data[1];
    fcntl(fd_, F_SETFL, O_NONBLOCK);
    return true;
  }
  bool Write(const uint8_t* data, size_t n) override {
    if (fd_ < 0 || stalled_) return false;
    if (!WriteWithDeadline(fd_, data, n)) stalled_ = true;
    return !stalled_;
  }
  bool Close() override {
    if (fd_ >= 0) {
      // Closing the pipe first gives the command its end of input; Reap would otherwise wait for
      // one that is still reading.
      close(fd_);
      fd_ = -1;
    }
    return Reap();
  }

 private:
  bool Reap() {
    if (pid_ <= 0) return true;
    int status = 0;
    // A command that stopped taking bytes has had its time already: it is ended at once.
    // Otherwise it has the time limit to finish, as a write would.
    int64_t start = NowMs();
    const int64_t limit = stalled_ ? 0 : g_targets.writeTimeoutMs;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (NowMs() - start >= limit) {
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return false;
      }
      usleep(10000);
    }
    kill(-pid_, SIGKILL);  // whatever it started and left behind in its group
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  bool stalled_ = false;
  std::vector<std::string> command_;
  pid_t pid_ = -1;
  int fd_ = -1;
};

class MemoryTarget : public PrinterTarget {
 public:
  explicit MemoryTarget(std::string* sink) : sink_(sink) {}
  bool Open() override { return !g_targets.memoryNotReady; }
  bool Write(const uint8_t* data, size_t n) override {
    sink_->append(reinterpret_cast<const char*>(data), n);
    return true;
  }
  bool Close() override { return true; }

 private:
  std::string* sink_;
};

}  // namespace

PrinterTargets& printer_targets() { return g_targets; }

PrinterTargetSpec ParsePrinterTarget(const std::string& value) {
  PrinterTargetSpec where;
  if (value.rfind("CMD:", 0) == 0 || value.rfind("cmd:", 0) == 0) {
    where.kind = PrinterTargetSpec::COMMAND;
    // Words split at white space only, and quotes are plain characters: "CMD:lp -o raw" gives
    // "lp", "-o" and "raw". An empty command is refused by Open.
    std::istringstream words(value.substr(4));
    for (std::string w; words >> w;) where.command.push_back(w);
  } else if (value.rfind("PDF:", 0) == 0 || value.rfind("pdf:", 0) == 0) {
    where.kind = PrinterTargetSpec::PDF;
    where.path = value.substr(4);
  } else if (value.rfind("/dev/", 0) == 0) {
    where.kind = PrinterTargetSpec::DEVICE;
    where.path = value;
  } else {
    where.kind = PrinterTargetSpec::FILE_TARGET;
    where.path = value;
  }
  return where;
}

std::unique_ptr<PrinterTarget> MakePrinterTarget(const PrinterTargetSpec& where) {
  switch (where.kind) {
    case PrinterTargetSpec::COMMAND: return std::make_unique<CommandTarget>(where.command);
    case PrinterTargetSpec::DEVICE: return std::make_unique<FileTarget>(where.path, true);
    case PrinterTargetSpec::MEMORY:
    // Start makes the memory sink itself, and takes this null as not ready for PDF.
    case PrinterTargetSpec::PDF: return nullptr;
    default: return std::make_unique<FileTarget>(where.path, false);
  }
}

bool PrintJob::Start() {
  const PrinterTargetSpec& where = label_ ? g_targets.label : g_targets.list;
  if (where.kind == PrinterTargetSpec::MEMORY) {
    target_ = std::make_unique<MemoryTarget>(label_ ? &g_targets.memoryLabel : &g_targets.memoryList);
  } else {
    target_ = MakePrinterTarget(where);
  }
  started_ = target_ && target_->Open();
  failed_ = !started_;
  if (!started_) target_.reset();
  return started_;
}

void PrintJob::Put(uint8_t b) {
  if (failed_ || !started_) return;
  buffer_.push_back(b);
  const PrinterTargetSpec& where = label_ ? g_targets.label : g_targets.list;
  // Memory gets each byte at once, so its string is up to date without a Flush.
  if (buffer_.size() >= 4096 || where.kind == PrinterTargetSpec::MEMORY) Flush();
}

bool PrintJob::Flush() {
  if (failed_ || !started_) return false;
  if (!buffer_.empty() && !target_->Write(buffer_.data(), buffer_.size())) failed_ = true;
  // Cleared after a failure too: the bytes are not tried again.
  buffer_.clear();
  return !failed_;
}

bool PrintJob::Finish() {
  // The destructor calls this again, and a job already finished repeats its result. Without a sink
  // it is true if Start was never called, false if Start failed.
  if (!started_) return !failed_;
  Flush();
  if (target_ && !target_->Close()) failed_ = true;
  target_.reset();
  started_ = false;
  return !failed_;
}

}  // namespace velm
