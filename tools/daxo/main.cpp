#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/daxo/daxo.h"
#include "ui/console/sjis_convert.h"

// The texts of daxo are Shift-JIS; a UTF-8 terminal gets them in UTF-8.
int main(int argc, char** argv) {
  char* text = nullptr;
  size_t length = 0;
  std::FILE* memory = open_memstream(&text, &length);
  if (!memory) return 1;
  int status = velm::RunDaxo(argc, argv, memory);
  std::fclose(memory);
  std::string out = velm::terminal::TextForOutput(std::string(text, length));
  std::free(text);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  return status;
}
