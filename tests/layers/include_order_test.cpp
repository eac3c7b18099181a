// The folders are the program's layers: a file may include headers of its own folder and
// of the layers below it, never of a layer above or of a peer on its own floor (the
// engines know nothing of each other). The test reads every #include "..." line of the
// source tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each folder of the program and its floor, lowest first. The engines share floor 3.
const std::map<std::string, int> kFloors = {
    {"core/sjis", 0},    {"core", 1},  {"storage", 2},    {"database", 3}, {"distribution", 3},
    {"print", 3},        {"input_method", 4}, {"ui", 5},  {"ui/console", 6}, {"screens", 7},
    {"app", 8},          {"tools/daxo", 8},
};

// Folders that hold no part of the programs' libraries.
bool OutsideTheLayers(const std::string& folder) {
  for (const char* top : {"tests", "bench", "fuzz", "build", "tools/sjis_table", "doc", "man", "scripts"})
    if (folder == top || folder.rfind(std::string(top) + "/", 0) == 0 || folder.rfind("build", 0) == 0) return true;
  return folder.empty() || folder[0] == '.';
}

// True when a file of `from` may include a header of `to`.
bool MayInclude(const std::string& from, const std::string& to) {
  if (from == to) return true;
  auto a = kFloors.find(from), b = kFloors.find(to);
  return a != kFloors.end() && b != kFloors.end() && b->second < a->second;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

struct Source {
  std::string path, folder;
};

std::vector<Source> ProgramSources() {
  std::vector<Source> sources;
  const fs::path root = SOURCE_DIR;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), root).generic_string();
    if (it->is_directory()) {
      if (OutsideTheLayers(relative)) it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    sources.push_back({relative, FolderOf(relative)});
  }
  return sources;
}

TEST(Layers, TheRuleRefusesAnIncludeUpwardsOrAcross) {
  EXPECT_TRUE(MayInclude("screens", "ui"));
  EXPECT_TRUE(MayInclude("print", "core/sjis"));
  EXPECT_FALSE(MayInclude("storage", "ui"));
  EXPECT_FALSE(MayInclude("print", "distribution"));
  EXPECT_FALSE(MayInclude("core", "storage"));
}

TEST(Layers, EveryFolderOfTheProgramHasAFloor) {
  const std::vector<Source> sources = ProgramSources();
  ASSERT_GT(sources.size(), 100u);
  for (const Source& s : sources)
    EXPECT_TRUE(kFloors.count(s.folder)) << s.path << ": its folder is not one of the layers";
}

TEST(Layers, NoIncludeRunsAgainstTheOrder) {
  int includes = 0;
  for (const Source& s : ProgramSources()) {
    std::ifstream in(std::string(SOURCE_DIR) + "/" + s.path);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("#include \"", 0) != 0) continue;
      const size_t end = line.find('"', 10);
      const std::string header = line.substr(10, end - 10);
      const std::string to = FolderOf(header);
      ++includes;
      EXPECT_TRUE(MayInclude(s.folder, to)) << s.path << " includes " << header;
    }
  }
  EXPECT_GT(includes, 500);
}

}  // namespace
