// Loads the music module the first time an import runs: beside the program, in
// ../lib/velm (where the package and the build put it).
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "database/music_sources.h"

namespace velm {
namespace {

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = '\0';
  std::string p = path;
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

}  // namespace

const MusicSources* LoadMusicSources(std::string* error) {
  static const MusicSources* sources = nullptr;
  static std::string failure;
  if (sources || !failure.empty()) {
    if (error) *error = failure;
    return sources;
  }
  const std::string module = ProgramFolder() + "/../lib/velm/velm-music.so";
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle) {
    using Entry = const MusicSources* (*)();
    if (auto entry = reinterpret_cast<Entry>(dlsym(handle, "velm_music_sources"))) sources = entry();
  }
  if (!sources) {
    const char* why = dlerror();
    failure = why ? why : module;
  }
  if (error) *error = failure;
  return sources;
}

}  // namespace velm
