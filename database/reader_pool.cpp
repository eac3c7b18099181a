#include "database/reader_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <vector>

// Sanitizer builds reserve terabytes of address space for their shadow memory: a limit
// on the address space would stop every child at its first allocation.
#if defined(VELM_SANITIZER_BUILD) || defined(__SANITIZE_ADDRESS__)
#define VELM_NO_MEMORY_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define VELM_NO_MEMORY_LIMIT 1
#endif
#endif

namespace velm {
namespace {

constexpr int kNoMemoryStatus = 3;   // a child's exit status when an allocation failed
constexpr int kAnswerFd = READER_ANSWER_FD;
#ifndef VELM_NO_MEMORY_LIMIT
constexpr rlim_t kAddressSpace = 1ull << 30;  // a reader's address space
#endif
constexpr int kPollMs = 50;          // how often `interrupted` is asked

int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void WriteAll(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

// Every descriptor above the answer's is closed: velm's terminal, its lock files and data
// files, the pipes of the other children.
void CloseOtherDescriptors() {
  if (close_range(kAnswerFd + 1, ~0u, 0) == 0) return;
  rlimit files{};
  const int most = getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536 ? static_cast<int>(files.rlim_cur) : 65536;
  for (int fd = kAnswerFd + 1; fd < most; ++fd) close(fd);
}

// The child's side: velm's signal handlers (the terminal's restore, the recovery files)
// are not its own, nothing it prints reaches the screen, and it dies with velm.
[[noreturn]] void RunChild(int answerFd, const ReaderJob& job) {
  for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int null = open("/dev/null", O_RDWR);
  if (null < 0 || answerFd < 0) _exit(1);
  for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
  if (answerFd != kAnswerFd && dup2(answerFd, kAnswerFd) < 0) _exit(1);
  CloseOtherDescriptors();
#ifndef VELM_NO_MEMORY_LIMIT
  const rlimit space{kAddressSpace, kAddressSpace};
  setrlimit(RLIMIT_AS, &space);
#endif
  std::string answer;
  try {
    answer = job();
  } catch (const std::bad_alloc&) {
    _exit(kNoMemoryStatus);
  } catch (...) {
    _exit(1);
  }
  WriteAll(kAnswerFd, answer);
  _exit(0);
}

}  // namespace

ReaderProcess::~ReaderProcess() { Kill(); }

bool ReaderProcess::Start(const ReaderJob& job) {
  Kill();
  bytes_.clear();
  overflow_ = false;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  if (pid == 0) {
    close(ends[0]);
    RunChild(ends[1], job);
  }
  close(ends[1]);
  fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  pid_ = pid;
  fd_ = ends[0];
  return true;
}

bool ReaderProcess::ReadAvailable(size_t limit) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    if (bytes_.size() + static_cast<size_t>(n) > limit) {
      overflow_ = true;
      return false;
    }
    bytes_.append(buffer, static_cast<size_t>(n));
  }
}

void ReaderProcess::Kill() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

ReaderOutcome ReaderProcess::Finish() {
  if (overflow_) {
    Kill();
    return ReaderOutcome::TOO_LONG;
  }
  // The child closed its pipe: it is ending. One that lingers is ended.
  int status = 0;
  pid_t done = 0;
  for (int waited = 0; waited < 500 && (done = waitpid(pid_, &status, WNOHANG)) == 0; ++waited) usleep(1000);
  if (done != pid_) {
    Kill();
    return ReaderOutcome::CRASHED;
  }
  pid_ = -1;
  close(fd_);
  fd_ = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ReaderOutcome::ANSWERED;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoMemoryStatus) return ReaderOutcome::OUT_OF_MEMORY;
  return ReaderOutcome::CRASHED;
}

int ReaderCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

namespace {

// The children of one RunReaders, in the order of the jobs.
class ReaderRun {
 public:
  ReaderRun(size_t count, const std::function<ReaderJob(size_t)>& job, const ReaderLimits& limits)
      : count_(count), job_(job), limits_(limits), most_(static_cast<size_t>(ReaderCount())) {}

  size_t due() const { return due_; }
  bool finished() const { return due_ >= count_; }
  bool HasAnswer() const { return done_.count(due_) != 0; }
  ReaderAnswer TakeAnswer() {
    ReaderAnswer a = std::move(done_[due_]);
    done_.erase(due_++);
    return a;
  }

  // Starts children up to the limit, never running far ahead of the answer due.
  void StartChildren() {
    while (running_.size() < most_) {
      size_t index;
      if (!again_.empty()) {
        index = again_.front();
        again_.pop_front();
      } else if (next_ < count_ && next_ < due_ + 4 * most_) {
        index = next_++;
      } else {
        break;
      }
      Child c{index, std::make_unique<ReaderProcess>(), NowMs() + limits_.milliseconds};
      if (!c.process->Start(job_(index))) {
        done_[index] = {ReaderOutcome::CRASHED, ""};
        continue;
      }
      running_.push_back(std::move(c));
    }
  }

  // Waits up to kPollMs for answers and ends the children past their time.
  void Wait() {
    if (running_.empty()) return;
    std::vector<pollfd> fds;
    int64_t soonest = running_.front().deadline;
    for (const Child& c : running_) {
      fds.push_back({c.process->fd(), POLLIN, 0});
      soonest = std::min(soonest, c.deadline);
    }
    const int timeout = static_cast<int>(std::clamp<int64_t>(soonest - NowMs(), 0, kPollMs));
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
    const int64_t now = NowMs();
    for (size_t i = running_.size(); i-- > 0;) {
      Child& c = running_[i];
      ReaderAnswer answer;
      if (fds[i].revents != 0 && !c.process->ReadAvailable(limits_.answerBytes)) {
        answer.outcome = c.process->Finish();
        if (answer.outcome == ReaderOutcome::ANSWERED) answer.bytes = std::move(c.process->bytes());
      } else if (now >= c.deadline) {
        c.process->Kill();
        answer.outcome = ReaderOutcome::TIMED_OUT;
      } else {
        continue;
      }
      done_[c.index] = std::move(answer);
      running_.erase(running_.begin() + static_cast<long>(i));
    }
  }

  // The time the user took in a callback is given back to every child.
  void Pause(int64_t ms) {
    for (Child& c : running_) c.deadline += ms;
  }

  // Kills every child: the answer due is STOPPED, the others start again.
  void Interrupt() {
    for (Child& c : running_) {
      c.process->Kill();
      if (c.index == due_) {
        done_[c.index] = {ReaderOutcome::STOPPED, ""};
      } else {
        again_.push_back(c.index);
      }
    }
    running_.clear();
    std::sort(again_.begin(), again_.end());
  }

 private:
  struct Child {
    size_t index;
    std::unique_ptr<ReaderProcess> process;
    int64_t deadline;
  };
  size_t count_;
  const std::function<ReaderJob(size_t)>& job_;
  ReaderLimits limits_;
  size_t most_;
  size_t next_ = 0, due_ = 0;
  std::vector<Child> running_;
  std::deque<size_t> again_;
  std::map<size_t, ReaderAnswer> done_;
};

}  // namespace

void RunReaders(size_t count, const std::function<ReaderJob(size_t)>& job, const ReaderLimits& limits,
                const std::function<bool(size_t, ReaderAnswer&&)>& take, const std::function<bool()>& interrupted) {
  ReaderRun run(count, job, limits);
  auto timed = [&run](auto&& call) {
    const int64_t start = NowMs();
    const bool result = call();
    run.Pause(NowMs() - start);
    return result;
  };
  int64_t asked = NowMs();
  while (!run.finished()) {
    while (run.HasAnswer()) {
      const size_t index = run.due();
      ReaderAnswer answer = run.TakeAnswer();
      if (!timed([&] { return take(index, std::move(answer)); })) return;
      if (run.finished()) return;
    }
    run.StartChildren();
    run.Wait();
    if (interrupted && NowMs() - asked >= kPollMs) {
      asked = NowMs();
      if (timed(interrupted)) run.Interrupt();
    }
  }
}

ReaderAnswer RunReader(const ReaderJob& job, const ReaderLimits& limits, const std::function<bool()>& interrupted) {
  ReaderAnswer result;
  RunReaders(
      1, [&job](size_t) { return job; }, limits,
      [&result](size_t, ReaderAnswer&& a) {
        result = std::move(a);
        return true;
      },
      interrupted);
  return result;
}

}  // namespace velm
