#pragma once
// A fresh temporary directory that a test works in (the current directory while it lives).

#include <string>

namespace velm::test {

class TempWorkDir {
 public:
  TempWorkDir();
  ~TempWorkDir();
  const std::string& path() const { return path_; }
  // Writes or reads a whole file (host path, relative to the directory).
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
  std::string previous_;
};

}  // namespace velm::test
