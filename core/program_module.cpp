/*
 * Finds modules relative to the running executable, not the working directory, and looks up
 * symbols in them.
 */
#include "core/program_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace velm {
namespace {

std::string ProgramFolder() {
  char path[PATH_MAX];
  // readlink adds no terminator, so one byte is held back for it.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = '\0';
  const std::string p = path;
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

}  // namespace

void* ProgramModuleSymbol(const std::string& file, const char* symbol, std::string* error) {
  const std::string module = ProgramFolder() + "/../lib/velm/" + file;
  // The handle is never closed, which keeps returned addresses valid for the run.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* address = handle ? dlsym(handle, symbol) : nullptr;
  if (!address && error) {
    const char* why = dlerror();
    *error = why ? why : module;
  }
  return address;
}

}  // namespace velm
