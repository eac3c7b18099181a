#pragma once
// A record store of one database with empty lists, the database marked as loaded, and the
// error reporter of the program, on the in-memory screen.

#include <cstring>
#include <string>

#include "core/error_reporter.h"
#include "tests/support/store_fixture.h"
#include "ui/dialog.h"
#include "ui/screen_user_port.h"

namespace velm::test {

class DatabaseTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    data_file_state().loaded[DATA] = 1;
    for (int kind = 0; kind <= 6; ++kind) ClearListFrom(kind, 0);
    SetErrorReporter(&reporter);
  }
  void TearDown() override {
    SetErrorReporter(nullptr);
    StoreTest::TearDown();
  }
  static CdRecord Record(const char* barcode) {
    CdRecord r;
    ClearRecord(&r);
    std::snprintf(r.barcode, sizeof r.barcode, "%s", barcode);
    r.inUse = 1;
    return r;
  }
  void Put(int kind, int slot, const CdRecord& r) { ASSERT_EQ(PutListRecord(kind, slot, r), 0); }
  CdRecord Get(int kind, int slot) {
    CdRecord r;
    EXPECT_EQ(GetListRecord(kind, slot, &r), 0);
    return r;
  }
  ScreenUserPort reporter;
};

}  // namespace velm::test
