/*
 * Checks the byte layout of a CD record, the checks on its fields and two of its name tables. The
 * layout tests encode a record into CD_RECORD_SIZE bytes, then compare those bytes with fixed
 * offsets or with the bytes the record was decoded from. The check test starts from a record that
 * passes, changes it case by case, and reads the outcome from both CheckRecord's result and the
 * reporter it installs.
 */
#include "core/cd_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "core/error_reporter.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

// Copies both lines into strings, so they can be compared after CheckRecord has returned. A later
// report overwrites them, while count rises until a test resets it.
class Recorder : public ErrorReporter {
 public:
  void Report(const char* line1, const char* line2) override {
    first = line1;
    second = line2;
    ++count;
  }
  std::string first, second;
  int count = 0;
};

// ClearRecord alone leaves a record that CheckRecord refuses; the barcode is what makes it pass.
CdRecord Valid() {
  CdRecord r;
  ClearRecord(&r);
  std::strcpy(r.barcode, "4988001234567");
  return r;
}

TEST(CdRecordTest, EncodeDecodeRoundTripsAnyBytes) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    uint8_t bytes[CD_RECORD_SIZE], again[CD_RECORD_SIZE];
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    CdRecord r;
    DecodeRecord(bytes, &r);
    EncodeRecord(r, again);
    // Holds for random bytes only if decoding normalizes nothing, not even text fields without a
    // terminator or the reserved bytes.
    ASSERT_EQ(std::memcmp(bytes, again, CD_RECORD_SIZE), 0);
  }
}

TEST(CdRecordTest, FieldOffsetsAreLittleEndian) {
  CdRecord r;
  ClearRecord(&r);
  std::strcpy(r.barcode, "BC");
  std::strcpy(r.title, "T");
  std::strcpy(r.artist, "A");
  r.time = 0x01020304;
  r.releaseDate = 19970224;
  r.deletedAt = -2;
  r.inUse = 1;
  r.kind = 4;
  r.registrationPosition = 0x1234;
  r.reserved[7] = 0x99;
  uint8_t b[CD_RECORD_SIZE];
  EncodeRecord(r, b);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[64], 'T');
  EXPECT_EQ(b[106], 'A');
  EXPECT_EQ(b[148], 0x04);
  EXPECT_EQ(b[151], 0x01);
  EXPECT_EQ(GetLe32(b + 156), 19970224);
  // -2 is 0xFFFFFFFE, so its lowest byte FE comes first and FF last.
  EXPECT_EQ(b[168], 0xFE);
  EXPECT_EQ(b[171], 0xFF);
  EXPECT_EQ(b[172], 1);
  // Not set above: ClearRecord starts both at 1, the smallest value CheckRecord passes.
  EXPECT_EQ(b[174], 1);  // trackCount
  EXPECT_EQ(b[176], 1);  // trackPosition
  EXPECT_EQ(b[178], 4);
  EXPECT_EQ(b[182], 0x34);
  EXPECT_EQ(b[183], 0x12);
  EXPECT_EQ(b[191], 0x99);
}

TEST(CdRecordTest, CheckRecordTestsInOrder) {
  Recorder reporter;
  SetErrorReporter(&reporter);
  struct Case {
    std::function<void(CdRecord&)> change;
    const char* message;  // nullptr: passes
  };
  // The track limits are tried on both sides: 99 passes and 100 fails, and a position may equal
  // the count but not exceed it. A date of 0 passes as unset.
  const std::vector<Case> cases = {
      {[](CdRecord&) {}, nullptr},
      {[](CdRecord& r) { r.barcode[0] = 0; }, "ﾊﾞｰｺｰﾄﾞ文字がありません！"_sj},
      {[](CdRecord& r) { std::strcpy(r.barcode, "              "); }, "ﾊﾞｰｺｰﾄﾞ文字がありません！"_sj},
      {[](CdRecord& r) { std::strcpy(r.barcode, "　　　　　　　"_sj); }, "ﾊﾞｰｺｰﾄﾞ文字がありません！"_sj},
      {[](CdRecord& r) { std::strcpy(r.barcode, "   "); }, nullptr},
      {[](CdRecord& r) { r.trackCount = 99; r.trackPosition = 99; }, nullptr},
      {[](CdRecord& r) { r.trackCount = 100; }, "CD内登録曲数が異常です！"_sj},
      {[](CdRecord& r) { r.trackCount = 0; }, "CD内登録曲数が異常です！"_sj},
      {[](CdRecord& r) { r.trackPosition = 0; }, "CD内登録位置が異常です！"_sj},
      {[](CdRecord& r) { r.trackCount = 3; r.trackPosition = 4; }, "CD内登録位置が異常です！"_sj},
      {[](CdRecord& r) { r.kind = 4; r.infoAttribute = 2; }, nullptr},
      {[](CdRecord& r) { r.kind = 5; }, "種類が異常です！"_sj},
      {[](CdRecord& r) { r.kind = -1; }, "種類が異常です！"_sj},
      {[](CdRecord& r) { r.infoAttribute = 3; }, "情報種別が異常です！"_sj},
      {[](CdRecord& r) { r.releaseDate = 19970230; }, "発売日が異常です！"_sj},
      {[](CdRecord& r) { r.releaseDate = 0; }, nullptr},
      {[](CdRecord& r) { r.dataRegistrationDate = 19971301; }, "ﾃﾞｰﾀ登録日が異常です！"_sj},
      {[](CdRecord& r) { r.rentalStartDate = -1; }, "ﾚﾝﾀﾙ開始日が異常です！"_sj},
      // The first failure wins.
      {[](CdRecord& r) { r.releaseDate = 19970230; r.rentalStartDate = 19970230; }, "発売日が異常です！"_sj},
      {[](CdRecord& r) { r.barcode[0] = 0; r.kind = 9; }, "ﾊﾞｰｺｰﾄﾞ文字がありません！"_sj},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    CdRecord r = Valid();
    cases[i].change(r);
    // The reporter is shared by the cases and keeps its old text, so a count of 1 shows that the
    // message belongs to this case.
    reporter.count = 0;
    int result = CheckRecord(r);
    if (cases[i].message) {
      EXPECT_EQ(result, -1) << i;
      EXPECT_EQ(reporter.count, 1) << i;
      EXPECT_EQ(reporter.first, cases[i].message) << i;
    } else {
      EXPECT_EQ(result, 0) << i;
      EXPECT_EQ(reporter.count, 0) << i;
    }
  }
  CdRecord cleared;
  ClearRecord(&cleared);
  EXPECT_EQ(CheckRecord(cleared), -1);
  EXPECT_EQ(reporter.second, "スペース以外の文字が必要です。"_sj);
  // The reporter is a local, so it must be detached before it goes out of scope.
  SetErrorReporter(nullptr);
}

TEST(CdRecordTest, ValueTables) {
  // The index counts from 0 but the label from 1.
  EXPECT_STREQ(KIND_NAMES[4], "5:その他"_sj);
  EXPECT_STREQ(INFO_ATTRIBUTE_NAMES[1], "2:ﾀｲﾄﾙ"_sj);
}

}  // namespace
}  // namespace velm
