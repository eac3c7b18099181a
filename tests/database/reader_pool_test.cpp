// Reader processes: what a child's end comes to (an answer, a crash, its time or memory
// limit, too long an answer, a stop), what it holds of velm's, and the order of answers.
#include "database/reader_pool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <thread>
#include <vector>

namespace velm {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

ReaderLimits Limits(int ms) {
  ReaderLimits l;
  l.milliseconds = ms;
  l.answerBytes = 4096;
  return l;
}

[[noreturn]] void Hang() {
  for (;;) pause();
}

TEST(ReaderPoolTest, EveryEndOfAChildIsAnOutcome) {
  const struct {
    const char* name;
    ReaderJob job;
    ReaderOutcome outcome;
  } kCases[] = {
      {"answer", [] { return std::string("plain record"); }, ReaderOutcome::ANSWERED},
      {"abort", []() -> std::string { std::abort(); }, ReaderOutcome::CRASHED},
      {"segv", []() -> std::string { raise(SIGSEGV); return ""; }, ReaderOutcome::CRASHED},
      {"exit", []() -> std::string { _exit(9); }, ReaderOutcome::CRASHED},
      {"hang", []() -> std::string { Hang(); }, ReaderOutcome::TIMED_OUT},
      {"long", [] { return std::string(100000, 'x'); }, ReaderOutcome::TOO_LONG},
      {"no memory", []() -> std::string { throw std::bad_alloc(); }, ReaderOutcome::OUT_OF_MEMORY},
  };
  for (const auto& c : kCases) {
    const auto start = steady_clock::now();
    const ReaderAnswer a = RunReader(c.job, Limits(300), nullptr);
    EXPECT_EQ(a.outcome, c.outcome) << c.name;
    EXPECT_LT(steady_clock::now() - start, milliseconds(1500)) << c.name;
    if (c.outcome == ReaderOutcome::ANSWERED) {
      EXPECT_EQ(a.bytes, "plain record");
    }
  }
}

#if !defined(VELM_SANITIZER_BUILD)
// 1 GB of address space: a 2 GB allocation fails in the child and ends it.
TEST(ReaderPoolTest, AChildsMemoryIsLimited) {
  const ReaderAnswer a = RunReader(
      [] {
        rlimit space{};
        getrlimit(RLIMIT_AS, &space);
        std::vector<char> big(size_t{2} << 30, 'x');
        return std::to_string(space.rlim_cur) + std::to_string(big[12345]);
      },
      Limits(5000), nullptr);
  EXPECT_EQ(a.outcome, ReaderOutcome::OUT_OF_MEMORY);
}
#endif

// Nothing a child prints reaches the terminal, and it holds no descriptor of velm's: a
// file opened without O_CLOEXEC (a lock file, the terminal) is closed in the child.
TEST(ReaderPoolTest, AChildHoldsOnlyItsPipeAndDevNull) {
  const int held = open("/dev/null", O_RDONLY);  // no O_CLOEXEC
  ASSERT_GT(held, 2);
  const ReaderAnswer a = RunReader(
      [] {
        std::string fds;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
          char target[PATH_MAX] = {};
          const ssize_t n = readlink(e.path().c_str(), target, sizeof target - 1);
          const std::string name = e.path().filename().string();
          if (name == "0" || name == "1" || name == "2") fds += name + "=" + std::string(target, n > 0 ? n : 0) + " ";
          else if (name != "3") fds += name + " ";
        }
        return fds;
      },
      Limits(2000), nullptr);
  close(held);
  ASSERT_EQ(a.outcome, ReaderOutcome::ANSWERED);
  // 0-2 on /dev/null, 3 the pipe, and the listing's own folder descriptor alone besides.
  EXPECT_EQ(a.bytes.find("0=/dev/null 1=/dev/null 2=/dev/null"), 0u) << a.bytes;
  EXPECT_EQ(std::count(a.bytes.begin(), a.bytes.end(), ' '), 4) << a.bytes;
}

// Answers come in the order of the jobs though the children end in another order; a job
// after a crash goes on.
TEST(ReaderPoolTest, AnswersComeInTheOrderOfTheJobs) {
  std::vector<std::string> answers;
  RunReaders(
      12,
      [](size_t i) -> ReaderJob {
        return [i]() -> std::string {
          if (i == 5) std::abort();
          usleep(static_cast<useconds_t>((12 - i) * 5000));
          return std::to_string(i);
        };
      },
      Limits(2000),
      [&](size_t i, ReaderAnswer&& a) {
        answers.push_back(std::to_string(i) + ":" + (a.outcome == ReaderOutcome::ANSWERED ? a.bytes : "dead"));
        return true;
      },
      nullptr);
  EXPECT_EQ(answers, (std::vector<std::string>{"0:0", "1:1", "2:2", "3:3", "4:4", "5:dead", "6:6", "7:7", "8:8", "9:9",
                                               "10:10", "11:11"}));
}

// A stop kills the children at once: the job due is STOPPED, the others start again and
// answer; `take` saying no ends the run.
TEST(ReaderPoolTest, AStopCostsOnlyTheJobDue) {
  std::vector<ReaderOutcome> outcomes;
  int polls = 0;
  const auto start = steady_clock::now();
  RunReaders(
      3,
      [](size_t i) -> ReaderJob {
        return [i]() -> std::string {
          if (i == 0) Hang();
          return "ok";
        };
      },
      Limits(10000),
      [&](size_t, ReaderAnswer&& a) {
        outcomes.push_back(a.outcome);
        return true;
      },
      [&] { return ++polls == 2; });
  EXPECT_LT(steady_clock::now() - start, milliseconds(1000));
  EXPECT_EQ(outcomes, (std::vector<ReaderOutcome>{ReaderOutcome::STOPPED, ReaderOutcome::ANSWERED, ReaderOutcome::ANSWERED}));
  int taken = 0;
  RunReaders(
      5, [](size_t) -> ReaderJob { return [] { return std::string("x"); }; }, Limits(2000),
      [&](size_t, ReaderAnswer&&) { return ++taken < 2; }, nullptr);
  EXPECT_EQ(taken, 2);
}

// The time the user takes over a question is not the children's.
TEST(ReaderPoolTest, TimeInTheCallbacksDoesNotCountAgainstAChild) {
  if (ReaderCount() < 2) GTEST_SKIP() << "one core";
  std::vector<ReaderOutcome> outcomes;
  RunReaders(
      2,
      [](size_t i) -> ReaderJob {
        return [i] {
          if (i == 1) usleep(900000);
          return std::string("ok");
        };
      },
      Limits(600),
      [&](size_t i, ReaderAnswer&& a) {
        outcomes.push_back(a.outcome);
        if (i == 0) std::this_thread::sleep_for(milliseconds(800));
        return true;
      },
      nullptr);
  EXPECT_EQ(outcomes, (std::vector<ReaderOutcome>{ReaderOutcome::ANSWERED, ReaderOutcome::ANSWERED}));
}

}  // namespace
}  // namespace velm
