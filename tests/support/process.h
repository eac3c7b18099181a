#pragma once
// Runs a program as a child process and collects what it writes to standard output and
// standard error.

#include <string>
#include <vector>

namespace velm::test {

struct ProcessResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error
};

// env: NAME=VALUE settings added to the child's environment.
ProcessResult RunProcess(const std::string& path, const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {});

// What a shell command line (pipes and redirections allowed) prints on standard output.
std::string Shell(const std::string& command);

}  // namespace velm::test
