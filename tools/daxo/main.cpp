/*
 * Collects RunDaxo's result and error texts in memory, converts each as a whole and then writes
 * the errors ahead of the result.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/daxo/daxo.h"
#include "core/sjis/sjis_convert.h"

// The texts of daxo are Shift-JIS; a UTF-8 terminal gets them in UTF-8.
int main(int argc, char** argv) {
  char *text = nullptr, *errors = nullptr;
  size_t length = 0, errorLength = 0;
  std::FILE* memory = open_memstream(&text, &length);
  std::FILE* errorMemory = open_memstream(&errors, &errorLength);
  if (!memory || !errorMemory) return 1;
  int status = velm::RunDaxo(argc, argv, memory, errorMemory);
  // open_memstream brings the pointer and length up to date only on a flush or close, so both
  // streams are closed before their texts are read.
  std::fclose(memory);
  std::fclose(errorMemory);
  std::string out = velm::terminal::TextForOutput(std::string(text, length));
  std::string err = velm::terminal::TextForOutput(std::string(errors, errorLength));
  std::free(text);
  std::free(errors);
  std::fwrite(err.data(), 1, err.size(), stderr);
  std::fflush(stderr);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  return status;
}
