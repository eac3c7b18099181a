#pragma once
// Parts of velm that bring large libraries with them (PDF drawing, audio tags, discs) are
// modules beside the program, in ../lib/velm, loaded the first time they are used.

#include <string>

namespace velm {

// The address of `symbol` in module `file` (loaded once, kept for the run); nullptr, with
// the loader's reason in *error, when it cannot be had.
void* ProgramModuleSymbol(const std::string& file, const char* symbol, std::string* error);

// The table of functions a module's entry point `symbol` returns, had once for the run:
// later calls give the same table, or the same failure (in *error) without trying again.
template <typename Table>
const Table* ProgramModuleTable(const char* file, const char* symbol, std::string* error) {
  static const Table* table = nullptr;
  static std::string failure;
  if (!table && failure.empty()) {
    using Entry = const Table* (*)();
    if (auto entry = reinterpret_cast<Entry>(ProgramModuleSymbol(file, symbol, &failure))) table = entry();
  }
  if (error) *error = failure;
  return table;
}

}  // namespace velm
