#pragma once
// A record store laid out and allocated for D databases, with the data-file state and the
// settings defaults of a fresh start, on the in-memory screen.

#include <string>

#include "storage/data_file.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "tests/support/screen_fixture.h"

namespace velm::test {

class StoreTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Prepare(1);
  }
  void TearDown() override {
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
    FillSystemDefaults(&system_control());
  }
};

}  // namespace velm::test
