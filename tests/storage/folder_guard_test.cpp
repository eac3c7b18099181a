// The start of a run in folders another run holds, and a change of the data paths to one.
#include "storage/folder_guard.h"

#include <filesystem>

#include "storage/run_lock.h"
#include "storage/system_control.h"
#include "tests/support/locking_child.h"
#include "tests/support/store_fixture.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class FolderGuardTest : public test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ReleaseRunLocks();
    // OTHER is no data path at first; the second test moves one there.
    for (const char* d : {"CD_SYS", "CD_ADD", "CD_TXT", "OTHER"}) std::filesystem::create_directory(d);
  }
  void TearDown() override {
    ReleaseRunLocks();
    StoreTest::TearDown();
  }
  test::TempWorkDir dir;
};

TEST_F(FolderGuardTest, ADataFolderAnotherRunHoldsEndsTheStartOrWithRIsReadOnly) {
  // The holder has to be another process, since record locks of one process do not conflict with
  // each other.
  test::LockingChild other("CD_ADD");
  std::string message;
  EXPECT_EQ(GuardDataFolders(false, &message), GuardStep::END);
  EXPECT_NE(message.find("このﾌｫﾙﾀﾞは他のvelmが使用中です。"_sj), std::string::npos);
  EXPECT_NE(message.find("CD_ADD  PID " + std::to_string(other.pid)), std::string::npos) << message;
  EXPECT_FALSE(ReadOnlyRun());

  // The second attempt starts without any lock that the first one took before it ended.
  ReleaseRunLocks();
  EXPECT_EQ(GuardDataFolders(true, &message), GuardStep::GO_ON);
  EXPECT_TRUE(ReadOnlyRun());
  EXPECT_NE(run_lock_state().readOnlyLine2.find("PID " + std::to_string(other.pid)), std::string::npos);
  // The key is queued first because the notice waits for one.
  device.PushKey('y');
  ShowReadOnlyNotice();
  EXPECT_TRUE(Shown("このﾌｫﾙﾀﾞは他のvelmが使用中です。"_sj));
}

TEST_F(FolderGuardTest, NewDataPathsToAFolderAnotherRunHoldsMakeTheRunReadOnly) {
  std::string message;
  ASSERT_EQ(GuardDataFolders(false, &message), GuardStep::GO_ON);
  // The run's own locks on these folders must not count as another run's. No key is queued here,
  // as no notice is expected.
  GuardDataFoldersAfterChange();  // the same folders: nothing to say
  EXPECT_FALSE(ReadOnlyRun());
  // Started only after the first guard, which must find every folder free, and before the path
  // changes, so that OTHER is already held when the guard runs again.
  test::LockingChild other("OTHER");
  system_control().SetText(sysoff::SYSTEM_ADD_DATA_PATH, 64, "OTHER");
  device.PushKey('y');
  GuardDataFoldersAfterChange();
  EXPECT_TRUE(ReadOnlyRun());
  EXPECT_TRUE(Shown("このﾌｫﾙﾀﾞは他のvelmが使用中です。"_sj));
  // The line names the process that holds the folder, so it is the child's PID and not this run's.
  EXPECT_NE(run_lock_state().readOnlyLine2.find("PID " + std::to_string(other.pid)), std::string::npos);
}

}  // namespace
}  // namespace velm
