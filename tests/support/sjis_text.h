#pragma once
// Shows Shift-JIS test texts readably in failure messages.

#include <string>

namespace velm::test {

// Shift-JIS bytes as UTF-8 (bytes that do not convert appear as \xNN).
std::string SjisToUtf8(const std::string& sjis);

}  // namespace velm::test
