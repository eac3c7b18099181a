/*
 * Runs a program on two pipes and empties them as the output arrives, so that a chatty child
 * cannot block, then waits for its exit status. If a pipe cannot be made, the result keeps its
 * initial status of -1. The second function leaves parsing to the shell through popen and returns
 * standard output alone, empty if popen fails.
 */
#include "tests/support/process.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace velm::test {

ProcessResult RunProcess(const std::string& path, const std::vector<std::string>& args,
                         const std::vector<std::string>& env) {
  ProcessResult result;
  int fds[2], errs[2];
  if (pipe(fds) != 0) return result;
  if (pipe(errs) != 0) {
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(errs[1], 2);
    // putenv stores the pointer, not a copy; the strings in env stay alive until execv replaces
    // the process.
    for (const auto& setting : env) putenv(const_cast<char*>(setting.c_str()));
    close(fds[0]);
    close(fds[1]);
    close(errs[0]);
    close(errs[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stdio buffers inherited from
    // the parent; 127 is the shell's status for a command not found.
    _exit(127);
  }
  // While the parent held a write end, read could not report end of file and the loop would not
  // finish.
  close(fds[1]);
  close(errs[1]);
  // Both pipes are read as the child writes, so that neither can fill and stall it.
  struct pollfd pipes[2] = {{fds[0], POLLIN, 0}, {errs[0], POLLIN, 0}};
  std::string* into[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    if (poll(pipes, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (pipes[i].fd < 0 || !(pipes[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t n = read(pipes[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(pipes[i].fd);
        // poll ignores a negative descriptor, so the other pipe can go on alone.
        pipes[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by signal 11 gives 128 + 11 = 139.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

}  // namespace velm::test
