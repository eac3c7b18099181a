/*
 * Holds the Shift-JIS headings of a result's three sections.
 */
#include "core/distribution_result.h"

#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

const char* const SIDE_HEADINGS[3] = {"A面"_sj, "B面"_sj, "未収録"_sj};

}  // namespace velm
