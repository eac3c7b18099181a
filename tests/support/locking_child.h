#pragma once
// Another run, as far as the folder lock goes: a child process that locks a folder and
// holds it until the object goes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "storage/run_lock.h"

namespace velm::test {

struct LockingChild {
  pid_t pid = -1;
  int release[2] = {-1, -1};
  explicit LockingChild(const std::string& dir) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(release), 0);
    pid = fork();
    if (pid == 0) {
      LockHolder h;
      std::string reason;
      char c = LockFolder(dir, &h, &reason) == LockOutcome::LOCKED ? 'L' : 'F';
      [[maybe_unused]] ssize_t n = write(ready[1], &c, 1);
      n = read(release[0], &c, 1);
      _exit(0);
    }
    char c = 0;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'L');
    close(ready[0]);
    close(ready[1]);
  }
  ~LockingChild() {
    [[maybe_unused]] ssize_t n = write(release[1], "x", 1);
    waitpid(pid, nullptr, 0);
    close(release[0]);
    close(release[1]);
  }
  LockingChild(const LockingChild&) = delete;
  LockingChild& operator=(const LockingChild&) = delete;
};

}  // namespace velm::test
