/*
 * Checks a paged record store in the order its callers must keep: preparing works out the pages of
 * each list, allocating reserves them, and only then can records be put and fetched by list and
 * slot. All of it lives in one global object, which also carries the page budget, the forced
 * failure and the status code that tests set directly. The fixture therefore resets it before each
 * test and releases the lists afterwards.
 */
#include "storage/record_store.h"

#include <cstring>

#include "tests/support/screen_fixture.h"
#include "ui/screen_lines.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class RecordStoreTest : public test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ResetRecordStoreForTesting();
  }
  void TearDown() override {
    ReleaseRecordStore(9);
    ScreenTest::TearDown();
  }
  int TotalPages() const {
    int pages = 0;
    for (const auto& l : record_store().lists) pages += l.pages;
    return pages;
  }
};

TEST_F(RecordStoreTest, PageCountsForOneAndTwentyDatabases) {
  std::string message;
  ASSERT_EQ(PrepareRecordStore(1, &message), 0);
  EXPECT_EQ(TotalPages(), 40);
  // The ten counts add up to the 40 pages above.
  const int pagesD1[10] = {6, 1, 2, 6, 3, 6, 6, 3, 3, 4};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(record_store().lists[i].pages, pagesD1[i]) << i;

  ASSERT_EQ(PrepareRecordStore(20, &message), 0);
  EXPECT_EQ(TotalPages(), 278);
  EXPECT_EQ(record_store().lists[0].slots, 10001);
  // 10001 slots at 85 a page fill 117 pages (9945 slots) and leave 56, so the count rounds up to
  // 118.
  EXPECT_EQ(record_store().lists[0].pages, 118);
  EXPECT_EQ(record_store().lists[0].recordsPerPage, 85);
  EXPECT_EQ(record_store().lists[7].recordsPerPage, 4);
  EXPECT_EQ(record_store().lists[9].recordsPerPage, 32);
  ASSERT_EQ(AllocateRecordStore(), 0);
  EXPECT_EQ(record_store().lists[0].block.size(), 118u * 16384);
}

TEST_F(RecordStoreTest, TooFewFreePagesEndsWithStatus7) {
  // One page short of the 40 needed; the same call passes below with exactly 40, so the limit is
  // inclusive.
  record_store().freePageBudget = 39;
  std::string message;
  EXPECT_EQ(PrepareRecordStore(1, &message), 7);
  EXPECT_NE(message.find("EMS論理ページが不足です！！  40(  39)"_sj), std::string::npos);
  EXPECT_NE(message.find("確認してください！！"_sj), std::string::npos);
  record_store().freePageBudget = 40;
  EXPECT_EQ(PrepareRecordStore(1, &message), 0);
}

TEST_F(RecordStoreTest, FailedReserveReleasesTheOthersAndGives20PlusList) {
  std::string message;
  ASSERT_EQ(PrepareRecordStore(1, &message), 0);
  // Lists 0 to 2 come before the failing one and must be given back too; the status is 20 + 3 =
  // 23.
  record_store().failReserveAtList = 3;
  device.PushKey('y');
  EXPECT_EQ(AllocateRecordStore(), 23);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(record_store().lists[i].block.empty()) << i;
  EXPECT_NE(test::GridText(LastWait(), 11).find("( 3)"), std::string::npos);
}

TEST_F(RecordStoreTest, SlotsRoundTripAndIndexesAreClamped) {
  std::string message;
  ASSERT_EQ(PrepareRecordStore(1, &message), 0);
  ASSERT_EQ(AllocateRecordStore(), 0);
  CdRecord r;
  ClearRecord(&r);
  std::strcpy(r.barcode, "LAST");
  ASSERT_EQ(PutStoreCdRecord(1, 18, r), 0);
  CdRecord back;
  ASSERT_EQ(GetStoreCdRecord(1, 25, &back), 0);  // index 25 of 19 slots reads slot 18
  EXPECT_STREQ(back.barcode, "LAST");

  // Slots on both sides of a page boundary stay apart.
  for (int i : {84, 85, 500}) {
    std::snprintf(r.barcode, sizeof r.barcode, "S%d", i);
    ASSERT_EQ(PutStoreCdRecord(0, i, r), 0);
  }
  // Read back only after all three are written, so an overlap would show. At 85 a page, slot 84
  // ends page 0, 85 starts page 1 and 500 is on page 5.
  for (int i : {84, 85, 500}) {
    ASSERT_EQ(GetStoreCdRecord(0, i, &back), 0);
    EXPECT_EQ(std::string(back.barcode), "S" + std::to_string(i));
  }
  std::memset(StoreBuffer(9), 0x5A, 512);
  ASSERT_EQ(PutStoreRecord(9, 100), 0);
  // Put and get share this buffer, so it is cleared in between to prove that the bytes come from
  // the store. Byte 511 shows that the whole record was moved.
  std::memset(StoreBuffer(9), 0, 512);
  ASSERT_EQ(GetStoreRecord(9, 100), 0);
  EXPECT_EQ(StoreBuffer(9)[511], 0x5A);
}

TEST_F(RecordStoreTest, ErrorTexts) {
  record_store().statusCode = 0;
  EXPECT_EQ(StoreErrorText(), "");
  // This code has a text of its own, while 0x86 below gets the general one; both end with the code
  // in hex.
  record_store().statusCode = 0x8F;
  EXPECT_EQ(StoreErrorText(), "サブファンクションパラメータが無効です(8F)"_sj);
  record_store().statusCode = 0x86;
  EXPECT_EQ(StoreErrorText(), "ＥＭＳのエラーです(86)"_sj);
  EXPECT_EQ(GetStoreRecord(0, 0), 0x83);  // not reserved
}

}  // namespace
}  // namespace velm
