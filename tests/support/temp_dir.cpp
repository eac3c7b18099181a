/*
 * Makes a uniquely named directory the process's current directory, and on destruction goes back
 * and deletes it. The current directory is shared by the whole process, so nested objects have to
 * end in reverse order.
 */
#include "tests/support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace velm::test {

TempWorkDir::TempWorkDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base ? base : "/tmp") + "/velm-test-XXXXXX";
  // mkdtemp overwrites the X characters in place and needs a writable, terminated buffer.
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  path_ = mkdtemp(buffer.data());
  char cwd[4096];
  previous_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
  if (chdir(path_.c_str()) != 0) path_.clear();
}

TempWorkDir::~TempWorkDir() {
  if (chdir(previous_.c_str()) != 0) return;
  std::error_code ec;
  // A test may have removed the owner's rights, without which the contents could not be deleted.
  // The error_code forms report failure without throwing from the destructor.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempWorkDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
}

// A missing file reads as an empty string; Exists tells the two apart.
std::string TempWorkDir::Read(const std::string& name) const {
  std::ifstream in(path_ + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempWorkDir::Exists(const std::string& name) const {
  struct stat st;
  return stat((path_ + "/" + name).c_str(), &st) == 0;
}

}  // namespace velm::test
