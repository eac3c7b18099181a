#pragma once
// Parts of velm that bring large libraries with them (PDF drawing, audio tags, discs) are
// modules beside the program, in ../lib/velm, loaded the first time they are used.

#include <string>

namespace velm {

// The address of `symbol` in module `file` (loaded once, kept for the run); nullptr, with
// the loader's reason in *error, when it cannot be had.
void* ProgramModuleSymbol(const std::string& file, const char* symbol, std::string* error);

}  // namespace velm
