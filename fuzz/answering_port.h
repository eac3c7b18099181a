#pragma once
// The user's side of a fuzz target: every question answered with its first button (yes,
// continue, ignore), SHIFT held, nothing drawn and no clock read, so that an input's run
// goes as far as its bytes let it and takes the same path every time.

#include "core/user_port.h"

namespace velm::fuzz {

class AnsweringPort : public velm::QuietUserPort {
 public:
  void Report(const char*, const char*) override {}
  void Inform(const char*, const char*) override {}
  void MemoryShort() override {}
  void Alarm(const char*) override {}
  int Ask(velm::Question question, int, const char*, const char*) override {
    switch (question) {
      case velm::Question::YesNo:
      case velm::Question::YesNoSettings: return 1;
      case velm::Question::ContinueStop: return 5;
      case velm::Question::IgnoreCancel:
      case velm::Question::RetryIgnoreCancel: return 2;
      case velm::Question::RestoreKeepDiscard: return 1;
    }
    return 1;
  }
  bool Held(unsigned) override { return true; }
};

}  // namespace velm::fuzz
