#include <cstdio>

#include "tools/daxo/daxo.h"

int main(int argc, char** argv) {
  int status = velm::RunDaxo(argc, argv, stdout);
  std::fflush(stdout);
  return status;
}
