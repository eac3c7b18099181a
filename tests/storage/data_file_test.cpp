/*
 * Checks how record lists are saved to data files and read back. Lists live in numbered slots of
 * the record store; SaveList writes the used ones behind a 384-byte header, 192 bytes each, and
 * LoadList checks that header before it fills the slots from the front. The tests look at both
 * ends, comparing raw file bytes as well as reloaded slots, and patch or cut files to reach the
 * refusals. Scrambling, the kind test and the database count sit in the shared data_file_state(),
 * so a change to them affects the calls that follow.
 */
#include "storage/data_file.h"
#include "storage/save_guard.h"

#include <cstring>
#include <filesystem>

#include "storage/data_file_format.h"
#include "storage/file_access.h"
#include "tests/support/file_system_faults.h"
#include "tests/support/store_fixture.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class DataFileTest : public test::StoreTest {
 protected:
  // Clears any file error left from before and makes the directories that the lists' paths lead
  // into; a test that wants one missing removes it itself.
  void SetUp() override {
    StoreTest::SetUp();
    SetFileError(0);
    std::filesystem::create_directory("CD_SYS");
    std::filesystem::create_directory("CD_ADD");
    std::filesystem::create_directory("CD_TXT");
  }
  // ClearRecord comes first so that fields not set here have defined values. The copies check no
  // length, so a caller's text has to fit its field.
  static CdRecord Record(const char* barcode, const char* title = "タイトル"_sj) {
    CdRecord r;
    ClearRecord(&r);
    std::strcpy(r.barcode, barcode);
    std::strcpy(r.userCode, "USER");
    std::strcpy(r.artistCode, "ART");
    std::strcpy(r.title, title);
    std::strcpy(r.artist, "アーチスト"_sj);
    r.time = 270;
    r.inUse = 1;
    return r;
  }
  // Uses slots 0 to count - 1 with barcodes BC00000, BC00001 and so on, so a slot's number can be
  // read off its barcode. A failed ASSERT ends this helper but not the calling test.
  void Fill(int kind, int count) {
    for (int i = 0; i < count; ++i) {
      char barcode[16];
      std::snprintf(barcode, sizeof barcode, "BC%05d", i);
      ASSERT_EQ(PutListRecord(kind, i, Record(barcode)), 0);
    }
  }
  CdRecord Slot(int kind, int index) {
    CdRecord r;
    EXPECT_EQ(GetListRecord(kind, index, &r), 0);
    return r;
  }
  // Whether any frame shown while a key was awaited had this text.
  void PatchWord(const std::string& file, size_t offset, int16_t value) {
    // Writes the low byte first, the order GetLe16 reads: 1234, or 0x04D2, is stored as D2 04.
    std::string bytes = dir.Read(file);
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
    dir.Write(file, bytes);
  }
  test::TempWorkDir dir;
};

TEST_F(DataFileTest, NewShufFileHas3840BytesAndItsHeader) {
  ASSERT_EQ(CreateDataFile(SHUF), 0);
  std::string bytes = dir.Read("CD_SYS/CD_SHUF.VLM");
  // 384 header bytes and 18 cleared records of 192 bytes.
  ASSERT_EQ(bytes.size(), 3840u);
  EXPECT_EQ(bytes.substr(0, 27), std::string("VELM DATA FILE < by rilo >") + '\0');
  EXPECT_EQ(bytes.substr(32, 6), "振分け"_sj);
  // The length is given because the text contains zero bytes, at which a plain literal would end.
  EXPECT_EQ(bytes.substr(96, 8), std::string("\x36\x12\x08\x01\x02\x00\x03\x00", 8));
  EXPECT_EQ(bytes.substr(104, 280), std::string(280, '\0'));
  EXPECT_EQ(bytes[384 + 174], 1);  // cleared records: one track at position 1
  EXPECT_EQ(bytes[384 + 176], 1);
}

TEST_F(DataFileTest, SavedListHoldsOnlyRecordsInUseAndReloadsThemToTheFront) {
  ClearListFrom(DATA, 0);
  PutListRecord(DATA, 3, Record("THREE"));
  PutListRecord(DATA, 7, Record("SEVEN"));
  ASSERT_EQ(SaveList(DATA, nullptr), 0);
  std::string bytes = dir.Read("CD_SYS/CD_DATA.VLM");
  EXPECT_EQ(bytes.size(), 384u + 2 * 192);
  // The word at 190 holds the number of records written: 2, although the last one came from slot
  // 7.
  EXPECT_EQ(GetLe16(reinterpret_cast<const uint8_t*>(bytes.data()) + 128 + 62), 2);
  // Put in after the save, so it is not in the file; the load must empty the slots behind the
  // records it read.
  PutListRecord(DATA, 100, Record("STALE"));
  int loaded = 0;
  ASSERT_EQ(LoadList(DATA, nullptr, &loaded), 0);
  EXPECT_EQ(loaded, 1);
  EXPECT_STREQ(Slot(DATA, 0).barcode, "THREE");
  EXPECT_STREQ(Slot(DATA, 1).barcode, "SEVEN");
  EXPECT_EQ(Slot(DATA, 2).inUse, 0);
  EXPECT_EQ(Slot(DATA, 100).inUse, 0);
  EXPECT_EQ(Slot(DATA, 0).time, 270);
}

TEST_F(DataFileTest, ScrambledAndPlainFilesRoundTrip) {
  std::strcpy(reinterpret_cast<char*>(system_control().bytes + sysoff::USER_IDENTIFIER), "RILO");
  for (bool scramble : {true, false}) {
    data_file_state().scramble = scramble;
    ClearListFrom(NEW_, 0);
    Fill(NEW_, 200);  // more than one store page holds
    PutListRecord(NEW_, 2, Record("漢字のﾊﾞｰｺｰﾄﾞ"_sj, "曲名テキスト"_sj));
    ASSERT_EQ(SaveList(NEW_, nullptr), 0);
    std::string bytes = dir.Read("CD_SYS/CD_NEW.VLM");
    const uint8_t* info = reinterpret_cast<const uint8_t*>(bytes.data()) + 128;
    EXPECT_EQ(GetLe16(info + 70), scramble ? 1 : 0);
    // A scrambled file notes the list kind it was written for, and a plain one has 0 there.
    // Reading depends on this note, not on the list being loaded.
    EXPECT_EQ(GetLe16(info + 68), scramble ? NEW_ : 0);
    EXPECT_EQ(bytes.find("曲名テキスト"_sj) != std::string::npos, !scramble);
    EXPECT_EQ(bytes.find("RILO") != std::string::npos, !scramble);
    // Empties the list so that the checks below cannot pass on records left from Fill.
    ClearListFrom(NEW_, 0);
    // Read with scrambling on, whatever the file was written with.
    data_file_state().scramble = true;
    int loaded;
    ASSERT_EQ(LoadList(NEW_, nullptr, &loaded), 0);
    EXPECT_STREQ(Slot(NEW_, 2).barcode, "漢字のﾊﾞｰｺｰﾄﾞ"_sj);
    EXPECT_STREQ(Slot(NEW_, 2).title, "曲名テキスト"_sj);
    EXPECT_STREQ(Slot(NEW_, 2).userCode, "USER");
    // 85 records of 192 bytes fit in 16 KB, so 84, 85, 86 and 170 lie around the places where one
    // block ends and the next begins.
    for (int i : {4, 84, 85, 86, 170, 199}) {
      char barcode[16];
      std::snprintf(barcode, sizeof barcode, "BC%05d", i);
      EXPECT_STREQ(Slot(NEW_, i).barcode, barcode);
    }
    EXPECT_EQ(Slot(NEW_, 200).inUse, 0);
  }
}

TEST_F(DataFileTest, ScrambledFileReadIntoAnotherKindUsesTheRecordedKind) {
  Fill(BAGR, 3);
  ASSERT_EQ(SaveList(BAGR, "CD_SYS\\COPY.VLM"), 0);
  // Lets a BAGR file into REF_. The setting covers a single read: LoadList turns the test on
  // again.
  data_file_state().kindTest = false;  // as the database picker's load-into-list does
  int loaded;
  ASSERT_EQ(LoadList(REF_, "CD_SYS\\COPY.VLM", &loaded), 0);
  EXPECT_STREQ(Slot(REF_, 1).barcode, "BC00001");
  EXPECT_TRUE(data_file_state().kindTest);  // on again for the next read
}

TEST_F(DataFileTest, WrongKindAndWrongVersionAreRefused) {
  Fill(BAGR, 2);
  ASSERT_EQ(SaveList(BAGR, "CD_SYS\\CD_DATA.VLM"), 0);
  device.PushKey('y');
  // Starts at 1 so that the 0 checked below must have been written by the failing load.
  int loaded = 1;
  EXPECT_EQ(LoadList(DATA, nullptr, &loaded), -1);
  EXPECT_EQ(loaded, 0);
  EXPECT_TRUE(Shown("ﾃﾞｰﾀの種類が違います！"_sj));

  // The word at 100 is the kind. Set to 1 it passes for DATA, so the load gets as far as the
  // version at 102, which is then refused.
  PatchWord("CD_SYS/CD_DATA.VLM", 100, 1);
  PatchWord("CD_SYS/CD_DATA.VLM", 102, 4);
  device.PushKey('y');
  EXPECT_EQ(LoadList(DATA, nullptr, &loaded), -1);
  EXPECT_TRUE(Shown("ﾃﾞｰﾀのﾊﾞｰｼﾞｮﾝが違います！"_sj));
  EXPECT_TRUE(Shown("DATA VERSION  0.04"));

  // With SHIFT, GRPH and CTRL held the user may read it all the same.
  device.PushKey('y', shift::SHIFT | shift::GRPH | shift::CTRL);  // the notice answered so
  // Here 'c' goes on reading. In the notice about too many records the same key gives up.
  device.PushKey('c');
  EXPECT_EQ(LoadList(DATA, nullptr, &loaded), 0);
  EXPECT_TRUE(Shown("読み込みを中止しますか？"_sj));
  EXPECT_STREQ(Slot(DATA, 1).barcode, "BC00001");

  // Damages the start of the header's fixed bytes, so the file is no longer accepted as a data
  // file at all, whatever its kind or version.
  PatchWord("CD_SYS/CD_DATA.VLM", 96, 0);
  device.PushKey('y');
  EXPECT_EQ(ReadDataFileHeader("CD_SYS\\CD_DATA.VLM", 1), 47);
  EXPECT_TRUE(Shown("ファイルヘッダーが不正です！"_sj));
}

TEST_F(DataFileTest, MoreRecordsThanTheCapacity) {
  Prepare(2);
  Fill(DATA, 600);
  ASSERT_EQ(SaveList(DATA, nullptr), 0);
  // The capacity follows the database count, so the file of 600 records written under a count of 2
  // is now 100 too long.
  data_file_state().databaseCount = 1;  // capacity 500 from now on
  ClearListFrom(DATA, 0);
  device.PushKey('c');
  int loaded;
  EXPECT_EQ(LoadList(DATA, nullptr, &loaded), -1);
  EXPECT_TRUE(Shown("ﾃﾞｰﾀﾌｧｲﾙ内ﾃﾞｰﾀ登録数がｼｽﾃﾑ制御数を越えています！"_sj));
  EXPECT_EQ(Slot(DATA, 0).inUse, 0);
  // With 'i' the load goes on and fills the 500 slots there are, 0 to 499; the remaining records
  // are left out.
  device.PushKey('i');
  EXPECT_EQ(LoadList(DATA, nullptr, &loaded), 0);
  EXPECT_STREQ(Slot(DATA, 499).barcode, "BC00499");
  EXPECT_EQ(dir.Read("CD_SYS/CD_DATA.VLM").size(), 384u + 600 * 192);  // the file is untouched
}

TEST_F(DataFileTest, VersionTwoKeepsUserCodesAsStored) {
  Fill(SHUF, 2);
  ASSERT_EQ(SaveList(SHUF, nullptr), 0);
  std::string bytes = dir.Read("CD_SYS/CD_SHUF.VLM");
  // The user code sits 16 bytes into the record. Nine letters and five zero bytes overwrite its 14
  // bytes as plain text.
  std::memcpy(&bytes[384 + 16], "PLAINCODE\0\0\0\0\0", 14);
  bytes[102] = 2;
  dir.Write("CD_SYS/CD_SHUF.VLM", bytes);
  int loaded;
  ASSERT_EQ(LoadList(SHUF, nullptr, &loaded), 0);
  // In a version 2 file the user code is taken as it stands, while the barcode beside it is read
  // as in newer files.
  EXPECT_STREQ(Slot(SHUF, 0).userCode, "PLAINCODE");
  EXPECT_STREQ(Slot(SHUF, 0).barcode, "BC00000");
}

TEST_F(DataFileTest, DamagedFilesEndInAMessageWithTheFileUntouched) {
  Fill(DEL_, 10);
  ASSERT_EQ(SaveList(DEL_, nullptr), 0);
  const std::string good = dir.Read("CD_SYS/CD_DEL.VLM");

  // Records 0 to 2 are whole and the file ends 50 bytes into record 3. The load reports error 26
  // and loaded 0, yet the three whole records stay in the list.
  dir.Write("CD_SYS/CD_DEL.VLM", good.substr(0, 384 + 3 * 192 + 50));  // cut in record 3
  device.PushKey('y');
  int loaded = 1;
  EXPECT_EQ(LoadList(DEL_, nullptr, &loaded), 26);
  EXPECT_EQ(loaded, 0);
  EXPECT_TRUE(Shown("ファイル読み込エラーです！"_sj));
  EXPECT_STREQ(Slot(DEL_, 2).barcode, "BC00002");
  EXPECT_EQ(Slot(DEL_, 3).inUse, 0);
  EXPECT_EQ(dir.Read("CD_SYS/CD_DEL.VLM").size(), 384u + 3 * 192 + 50);

  dir.Write("CD_SYS/CD_DEL.VLM", good.substr(0, 100));  // shorter than the header
  device.PushKey('y');
  EXPECT_EQ(LoadList(DEL_, nullptr, &loaded), 26);

  std::string negative = good;
  // Both bytes of the record count become FF, which reads as -1 and is refused as a bad header,
  // not taken as an empty list.
  negative[128 + 62] = '\xFF';
  negative[128 + 63] = '\xFF';
  dir.Write("CD_SYS/CD_DEL.VLM", negative);
  device.PushKey('y');
  EXPECT_EQ(LoadList(DEL_, nullptr, &loaded), 47);

  // Text fields without their NUL are cut inside their slots.
  data_file_state().scramble = false;
  ForgetKnownFiles();  // the damaged file is not one to keep
  ASSERT_EQ(SaveList(DEL_, nullptr), 0);
  std::string garbage = dir.Read("CD_SYS/CD_DEL.VLM");
  std::memset(&garbage[384], 0x81, 192 - 8);
  dir.Write("CD_SYS/CD_DEL.VLM", garbage);
  ASSERT_EQ(LoadList(DEL_, nullptr, &loaded), 0);
  CdRecord r = Slot(DEL_, 0);
  // Each text ends one byte short of its slot, so that the closing NUL still fits.
  EXPECT_EQ(std::strlen(r.barcode), 15u);
  EXPECT_EQ(std::strlen(r.artist), 41u);
}

TEST_F(DataFileTest, AFullDiskDuringASaveKeepsThePreviousFile) {
  Fill(DATA, 50);
  ASSERT_EQ(SaveList(DATA, nullptr), 0);
  const std::string before = dir.Read("CD_SYS/CD_DATA.VLM");
  Fill(DATA, 80);
  // The disk fills while the list itself is written (after the backup copy, if any).
  test::FullDisk disk;
  for (int direct : {0, 1}) {
    // Without direct, the backup copy uses up space first, so the allowance includes it: 9984
    // bytes for the old file plus 4224 for the header and 20 records. With direct there is no
    // copy. Either way the disk fills while the list is being written.
    disk.FailWritesAfter(direct ? 384 + 20 * 192 : static_cast<int64_t>(before.size()) + 384 + 20 * 192);
    device.PushKey('y');
    EXPECT_EQ(SaveListWithBackup(DATA, direct), 31) << direct;
    EXPECT_TRUE(Shown("ディスクがいっぱいです！"_sj));
    EXPECT_TRUE(dir.Read("CD_SYS/CD_DATA.VLM") == before) << direct;
  }
  ASSERT_EQ(SaveListWithBackup(DATA, 0), 0);
  // The backup holds the 50 records of the previous file, and the list file now holds all 80.
  EXPECT_TRUE(dir.Read("CD_SYS/CD_DATA.BAK") == before);
  EXPECT_EQ(dir.Read("CD_SYS/CD_DATA.VLM").size(), 384u + 80 * 192);
}

TEST_F(DataFileTest, CreationStampIsKeptWithShift) {
  Fill(SHUF, 1);
  ASSERT_EQ(SaveList(SHUF, nullptr), 0);
  PatchWord("CD_SYS/CD_SHUF.VLM", 128 + 64, 1234);
  PatchWord("CD_SYS/CD_SHUF.VLM", 128 + 66, 0);
  ForgetKnownFiles();  // the patched stamp stands for one of an earlier save
  // The save goes by the shift state of the last key read, so a shifted key is read first; the 'y'
  // then answers the notice. Reading an unshifted 'b' further down ends this, and the next save
  // sets a new stamp.
  device.PushKey('a', shift::SHIFT);
  read_key(0);
  device.PushKey('y');
  ASSERT_EQ(SaveList(SHUF, nullptr), 0);
  EXPECT_TRUE(Shown("作成日時を変更しないで作成します！"_sj));
  EXPECT_EQ(GetLe32(reinterpret_cast<const uint8_t*>(dir.Read("CD_SYS/CD_SHUF.VLM").data()) + 128 + 64), 1234);
  device.PushKey('b');
  read_key(0);
  ASSERT_EQ(SaveList(SHUF, nullptr), 0);
  EXPECT_NE(GetLe32(reinterpret_cast<const uint8_t*>(dir.Read("CD_SYS/CD_SHUF.VLM").data()) + 128 + 64), 1234);
}

TEST_F(DataFileTest, DefaultListIsCreatedOnRequestAndDirectoriesToo) {
  std::filesystem::remove_all("CD_ADD");
  // One answer for the missing directory, one for the missing file.
  device.PushKeys({'y', 'y'});
  int loaded = 0;
  EXPECT_EQ(LoadDefaultList(ADD_, &loaded), 0);
  EXPECT_EQ(loaded, 1);
  EXPECT_TRUE(Shown("データディレクトリがありません。作成します。"_sj));
  EXPECT_TRUE(Shown("追加ﾃﾞｰﾀﾌｧｲﾙを新規作成します。"_sj));
  EXPECT_EQ(dir.Read("CD_ADD/CD_ADD.VLM").size(), 384u + 200 * 192);
  device.PushKey('n');
  EXPECT_EQ(LoadDefaultList(NEW_, &loaded), -1);
  EXPECT_EQ(loaded, 0);
  EXPECT_FALSE(dir.Exists("CD_SYS/CD_NEW.VLM"));
  EXPECT_EQ(LoadDefaultList(ADD_, &loaded), 0);  // exists now: no question
}

TEST_F(DataFileTest, ChosenFileNames) {
  struct Case { const char* name; const char* message; };
  // The first two names belong to the system, whether in lower case or behind a directory. The
  // others break the 8.3 form: nine letters, a four-letter extension, and no name before the dot.
  const Case cases[] = {
      {"cd_data.vlm", "このﾌｧｲﾙ名はｼｽﾃﾑで使用しています！中止します。"_sj},
      {"CD_SYS\\DAXOMSYS.DAT", "このﾌｧｲﾙ名はｼｽﾃﾑで使用しています！中止します。"_sj},
      {"NINECHARS.VLM", "ﾌｧｲﾙ名が不正です！中止します。"_sj},
      {"A.VLMX", "ﾌｧｲﾙ名が不正です！中止します。"_sj},
      {".VLM", "ﾌｧｲﾙ名が不正です！中止します。"_sj},
  };
  for (const auto& c : cases) {
    // Drops the frames of the previous case, whose message may be the same and would satisfy
    // Shown.
    device.frames.clear();
    device.PushKey('y');
    EXPECT_EQ(CheckUserFileName(c.name, false, true), -1) << c.name;
    EXPECT_TRUE(Shown(c.message)) << c.name;
  }
  EXPECT_EQ(CheckUserFileName("MYLIST.VLM", true, true), 0);
  // Once the file exists, the name is accepted only after the user agrees to overwrite it.
  dir.Write("CD_SYS/MYLIST.VLM", "x");
  device.PushKey('n');
  EXPECT_EQ(CheckUserFileName("CD_SYS\\MYLIST.VLM", true, true), -1);
  EXPECT_TRUE(Shown("上書きします。"_sj));
  device.PushKey('y');
  EXPECT_EQ(CheckUserFileName("CD_SYS\\MYLIST.VLM", true, true), 0);
  EXPECT_EQ(NamedFilePath(DATA), "CD_SYS\\DATA0001.VLM");
  EXPECT_EQ(NamedFilePath(ADD_), "CD_ADD\\ADD_0001.VLM");
}

TEST_F(DataFileTest, ListHelpers) {
  ClearListFrom(REF_, 0);
  PutListRecord(REF_, 1, Record("B"));
  PutListRecord(REF_, 4, Record("E"));
  int count = 0;
  ASSERT_EQ(CountInUse(REF_, &count), 0);
  EXPECT_EQ(count, 2);
  // Closes the gaps and keeps the order: slots 1 and 4 move to 0 and 1, and the old places become
  // free.
  ASSERT_EQ(CompactList(REF_), 0);
  EXPECT_STREQ(Slot(REF_, 0).barcode, "B");
  EXPECT_STREQ(Slot(REF_, 1).barcode, "E");
  EXPECT_EQ(Slot(REF_, 4).inUse, 0);
  CdRecord r = Record("X");
  device.PushKeys({'y', 'y'});
  // The capacity is 500, so 500 is one past the last slot. A failed read clears the caller's
  // record instead of leaving X in it.
  EXPECT_EQ(GetListRecord(REF_, 500, &r), -1);
  EXPECT_EQ(r.barcode[0], 0);
  EXPECT_EQ(PutListRecord(REF_, -1, r), -1);
  EXPECT_TRUE(Shown("EMS GET ERROR!(over)"));
  EXPECT_TRUE(Shown("EMS PUT ERROR!(over)"));
  EXPECT_EQ(ListCapacity(DATA), 500);
  EXPECT_EQ(ListCapacity(FGET), 0);
  EXPECT_EQ(DataFilePath(ADD_), "CD_ADD\\CD_ADD.VLM");
}

}  // namespace
}  // namespace velm
