#pragma once
// A fixture that drives velm through a real terminal one step at a time: each key is sent
// and the screen is read once the program has drawn what follows and waits again.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/terminal_harness.h"

namespace velm::test {

class VelmWalk : public ::testing::Test {
 protected:
  // Starts velm in `dir` and waits for the main menu.
  void Launch(const std::string& dir, std::vector<std::string> args = {"-END", "-NOTCIPHER"}) {
    folder = dir;
    t = std::make_unique<TerminalSession>(VELM_PATH, args, dir);
    ASSERT_TRUE(t->WaitForText("最適化処理"));
    t->Settle();
  }
  // A sanitizer build answers more slowly: it is given longer to fall quiet.
#ifndef VELM_SETTLE_MS
#define VELM_SETTLE_MS 120
#endif
  template <typename F>
  void Step(F send) {
    send();
    t->Settle(VELM_SETTLE_MS);
  }
  void Key(VTermKey k, VTermModifier m = VTERM_MOD_NONE) { Step([&] { t->SendKey(k, m); }); }
  void Fn(int n, VTermModifier m = VTERM_MOD_NONE) { Step([&] { t->SendFunctionKey(n, m); }); }
  void Type(const std::string& s) { Step([&] { t->SendText(s); }); }
  void Enter() { Key(VTERM_KEY_ENTER); }
  bool Shows(const std::string& text) { return t->Screen().find(text) != std::string::npos; }
  // Whether a text is shown on a row from `first` on (inside a list window lower down).
  bool ShowsFrom(int first, const std::string& text) {
    for (int r = first; r < 25; ++r)
      if (t->Row(r).find(text) != std::string::npos) return true;
    return false;
  }
  // The first screen row that shows a text, or -1.
  int RowOf(const std::string& text) {
    for (int r = 0; r < 25; ++r)
      if (t->Row(r).find(text) != std::string::npos) return r;
    return -1;
  }
  static bool StartsWith(const std::string& row, const std::string& start) { return row.rfind(start, 0) == 0; }
  // Ends velm from the main menu.
  // Back from the result screen to the main menu, discarding, and the end of velm.
  void LeaveResultAndQuit() {
    Fn(1);
    ASSERT_TRUE(t->WaitForText("振り分けﾃﾞｰﾀ"));
    t->Settle();
    Key(VTERM_KEY_ESCAPE);
    Type("q");
    ASSERT_TRUE(t->WaitForText("最適化処理"));
    Quit();
  }
  void Quit() {
    t->SendText("5");
    int status = -1;
    ASSERT_TRUE(t->WaitForExit(&status));
    EXPECT_EQ(status, 0);
  }

  std::string folder;
  std::unique_ptr<TerminalSession> t;
};

}  // namespace velm::test
