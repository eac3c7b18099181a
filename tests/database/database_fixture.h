#pragma once
// A record store with the lists of D databases, the settings defaults and the error
// reporter of the program, on the in-memory screen.

#include <cstring>
#include <string>

#include "core/error_reporter.h"
#include "storage/data_file.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "tests/support/screen_fixture.h"
#include "ui/dialog.h"

namespace velm::test {

class DatabaseTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Prepare(1);
    SetErrorReporter(&reporter);
  }
  void TearDown() override {
    SetErrorReporter(nullptr);
    ReleaseRecordStore(9);
    ScreenTest::TearDown();
  }
  void Prepare(int d) {
    ReleaseRecordStore(9);
    ResetRecordStoreForTesting();
    std::string message;
    ASSERT_EQ(PrepareRecordStore(d, &message), 0);
    ASSERT_EQ(AllocateRecordStore(), 0);
    ResetDataFileStateForTesting();
    data_file_state().databaseCount = d;
    data_file_state().loaded[DATA] = 1;
    FillSystemDefaults(&system_control());
    for (int kind = 0; kind <= 6; ++kind) ClearListFrom(kind, 0);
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
  bool Shown(const std::string& text) const {
    for (const auto& f : device.frames)
      for (int row = 0; row < SCREEN_ROWS; ++row)
        if (GridText(f, row).find(text) != std::string::npos) return true;
    return false;
  }
  MessageBoxReporter reporter;
};

}  // namespace velm::test
