#pragma once
// Reader processes: outside libraries that read files we did not write (TagLib, libcdio)
// run in children forked from velm, never another program. A child's standard input,
// output and error are /dev/null, it holds no descriptor of velm's but its own pipe, its
// address space is limited (1 GB; none in sanitizer builds, whose mappings are far larger)
// and it has a time limit. Its answer comes back over the pipe, as many bytes as the
// limit allows. A child that crashes, passes a limit or is stopped costs only its own job.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace velm {

// What became of one job.
enum class ReaderOutcome { ANSWERED, CRASHED, TIMED_OUT, OUT_OF_MEMORY, TOO_LONG, STOPPED };

// A job's outcome and its answer.
struct ReaderAnswer {
  ReaderOutcome outcome = ReaderOutcome::STOPPED;
  std::string bytes;  // what the child wrote (complete when ANSWERED)
};

// The child's end of its pipe. A job that streams (decoded samples) writes its pieces there
// as they come, each within the time the reader of the pipe allows, and returns "".
constexpr int READER_ANSWER_FD = 3;

// The work of a child, run after the fork: what it returns is its answer.
using ReaderJob = std::function<std::string()>;

// What a job may take.
struct ReaderLimits {
  int milliseconds = 2000;         // a job's time limit
  size_t answerBytes = 1u << 20;  // the most an answer may hold
};

// One child at work. A reader that streams (many answers, each within a time of its
// own) reads the pipe itself through fd() and ReadAvailable().
class ReaderProcess {
 public:
  ReaderProcess() = default;
  ReaderProcess(const ReaderProcess&) = delete;
  ReaderProcess& operator=(const ReaderProcess&) = delete;
  ~ReaderProcess();  // kills a child still at work

  // Forks a child that runs `job` and writes its answer to the pipe; false when no child
  // can be had (the job is then not run).
  bool Start(const ReaderJob& job);
  // The parent's end of the pipe (-1 when no child runs).
  int fd() const { return fd_; }
  // Takes what the pipe holds now, up to `limit` bytes in all; false at the end of the
  // answer (the child closed its end).
  bool ReadAvailable(size_t limit);
  // What was read so far.
  std::string& bytes() { return bytes_; }
  // Ends the child at once (SIGKILL) and reaps it.
  void Kill();
  // Reaps a child whose answer ended: ANSWERED, CRASHED or OUT_OF_MEMORY.
  ReaderOutcome Finish();
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string bytes_;
  bool overflow_ = false;
};

// The number of children that may work at once: one per core the process may use.
int ReaderCount();

// Runs jobs 0 .. count-1 (made by `job`), at most ReaderCount() at a time, each within
// `limits`, and hands each answer to `take` in the order of the jobs; `take` returns false
// to stop (children still at work are killed). `interrupted` is asked at least every
// 100 ms while children work; when it says yes, every child is killed, the job whose
// answer is due is answered STOPPED and the others are started again. Time spent in the
// two callbacks (a question to the user) does not count against a child's limit.
void RunReaders(size_t count, const std::function<ReaderJob(size_t)>& job, const ReaderLimits& limits,
                const std::function<bool(size_t, ReaderAnswer&&)>& take, const std::function<bool()>& interrupted);

// Runs one job in a child: its answer or what became of it.
ReaderAnswer RunReader(const ReaderJob& job, const ReaderLimits& limits, const std::function<bool()>& interrupted);

}  // namespace velm
