// Must not compile: a snowman is not in code page 932 (a ctest checks the compiler refuses it).
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;
const char* const kSnowman = "☃"_sj;
