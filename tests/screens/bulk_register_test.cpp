// Registering many addition-list entries into the database at once: the question after an
// import, the addition list's f･8, duplicates, a full database and a failed second save.
#include "screens/bulk_register.h"

#include <fstream>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "screens/add_file_menu.h"
#include "screens/addition_list.h"
#include "database/record_lists.h"
#include "tests/database/database_fixture.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class BulkRegisterTest : public test::DatabaseTest {
 protected:
  test::TempWorkDir dir;
  void SetUp() override {
    DatabaseTest::SetUp();
    // The paths are relative, so the folders land in the working directory of the moment; dir is a
    // member and is therefore constructed before this runs.
    for (const char* folder : {"CD_SYS", "CD_ADD", "CD_TXT"}) std::filesystem::create_directory(folder);
    data_file_state().loaded[ADD_] = data_file_state().loaded[NEW_] = 1;
  }
  // A title entry (info 1) or a track (info 0) of an album.
  static CdRecord Entry(const char* barcode, const char* title, int position, int info) {
    CdRecord r = Record(barcode);
    // A title longer than the field is cut to fit and still ends in a null.
    std::snprintf(r.title, sizeof r.title, "%s", title);
    r.trackCount = 9;
    r.trackPosition = static_cast<int16_t>(position);
    r.infoAttribute = static_cast<int16_t>(info);
    return r;
  }
  // The title entry of "AL1" and its first track, both called "Album", and track 2.
  void PutAlbum() {
    // The first two entries agree in barcode, title and position and differ only in infoAttribute,
    // so a check for duplicates that ignored the attribute would lose one of them.
    Put(ADD_, 0, Entry("AL1", "Album", 1, 1));
    Put(ADD_, 1, Entry("AL1", "Album", 1, 0));
    Put(ADD_, 2, Entry("AL1", "Second", 2, 0));
  }
  // Gives the first n slots as text that can be compared in one step, with "-" for an unused slot.
  // Trailing blanks are cut; for a title of blanks only, find_last_not_of gives npos, npos + 1
  // wraps to 0, and the result is an empty string.
  std::vector<std::string> Titles(int kind, int n) {
    std::vector<std::string> titles;
    for (int i = 0; i < n; ++i) {
      std::string title = Get(kind, i).inUse ? Get(kind, i).title : "-";
      titles.push_back(title.substr(0, title.find_last_not_of(' ') + 1));
    }
    return titles;
  }
};

TEST_F(BulkRegisterTest, TheImportQuestionRegistersOnYesAndLeavesTheListOnNo) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    std::vector<std::string> database, addition;
  };
  // ESC has to act like "n". Only "yes" needs a further key, RETURN, for the box that follows the
  // registration.
  const Case cases[] = {
      {"no", {'n'}, {"-", "-", "-", "-"}, {"Album", "Album", "Second", "-"}},
      {"escape", {key::ESC}, {"-", "-", "-", "-"}, {"Album", "Album", "Second", "-"}},
      {"yes", {'y', key::RETURN}, {"Album", "Album", "Second", "-"}, {"-", "-", "-", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so both lists are emptied and the album is put back before each
    // one.
    ClearListFrom(DATA, 0);
    ClearListFrom(ADD_, 0);
    PutAlbum();
    // Drops keys an earlier case did not read; otherwise they would answer this case's question.
    device.script.clear();
    for (KeyCode k : c.keys) device.PushKey(k);
    offer_import_registration(3);
    EXPECT_TRUE(Shown("ﾃﾞｰﾀﾍﾞｰｽに登録しますか？"_sj));
    EXPECT_EQ(Titles(DATA, 4), c.database);
    EXPECT_EQ(Titles(ADD_, 4), c.addition);
  }
  // Yes: the title entry and its track 1 are two records, each copied to the new list.
  EXPECT_EQ(Get(DATA, 0).infoAttribute, 1);
  // These two checks read what the last pass of the loop left behind, so "yes" has to stay the
  // last case in the table.
  EXPECT_EQ(Get(DATA, 1).infoAttribute, 0);
}

TEST_F(BulkRegisterTest, WhatTheDatabaseHoldsIsCountedAndLeft) {
  Put(DATA, 0, Entry("AL1", "Album", 1, 0));  // track 1 already there, under the same title
  PutAlbum();
  // Of the three entries only track 1 matches the record in the database in title, position and
  // attribute. The title entry and track 2 are new, which gives 2 registered and 1 already there.
  device.PushKeys({'y', key::RETURN});
  offer_import_registration(3);
  EXPECT_TRUE(Shown("登録=[   2]  登録済み=[   1]  登録できない=[   0]"_sj));
  EXPECT_EQ(Titles(DATA, 4), (std::vector<std::string>{"Album", "Album", "Second", "-"}));
  // Registered entries leave the addition list and the rest closes up, so the duplicate moves from
  // slot 1 to slot 0. Its title equals that of the title entry, and only the attribute 0 tells
  // that the track is the one that stayed.
  EXPECT_EQ(Titles(ADD_, 2), (std::vector<std::string>{"Album", "-"}));
  EXPECT_EQ(Get(ADD_, 0).infoAttribute, 0);
  // The newest entry comes first: the title entry was registered before "Second" and so ends up
  // below it.
  EXPECT_EQ(Titles(NEW_, 3), (std::vector<std::string>{"Second", "Album", "-"}));
  // A second run finds everything registered.
  BulkRegistration again = RegisterAdditionRange(0, 9);
  // The range 0 to 9 is wider than the single entry left, and its empty slots count neither as
  // registered nor as already there.
  EXPECT_EQ(again.registered, 0);
  EXPECT_EQ(again.already, 1);
}

TEST_F(BulkRegisterTest, AFullDatabaseSaysHowManyWereLeftAndTheLargestD) {
  const int capacity = ListCapacity(DATA);
  // Leaves exactly one slot free, the last. The title entry takes it, and two of the three album
  // entries remain, which is the 2 in the message.
  for (int i = 0; i < capacity - 1; ++i) Put(DATA, i, Record(("X" + std::to_string(i)).c_str()));
  PutAlbum();
  // One RETURN more than in a run that fits, because the message about the full database has to be
  // answered too.
  device.PushKeys({'y', key::RETURN, key::RETURN});
  offer_import_registration(3);
  EXPECT_TRUE(Shown("ﾃﾞｰﾀは全て登録されています。"_sj));
  EXPECT_TRUE(Shown("残り=[   2]件は追加ﾃﾞｰﾀにあります。 -d は 20 まで指定できます。"_sj));
  EXPECT_STREQ(Get(DATA, capacity - 1).title, "Album");
  EXPECT_EQ(Titles(ADD_, 3), (std::vector<std::string>{"Album", "Second", "-"}));
  // Ties the constant to the 20 written out in the expected message above; if the limit changes,
  // both have to change.
  EXPECT_EQ(MOST_DATABASE_COUNT, 20);
}

TEST_F(BulkRegisterTest, AFailedListSaveLeavesTheEntriesInBothAndARetryIsSafe) {
  PutAlbum();
  const std::string list = "CD_ADD/CD_ADD.VLM";
  // A directory standing at the file's path makes opening it for writing fail, while the database
  // file in its own place can still be saved.
  std::filesystem::create_directories(list);  // the list's file cannot be written
  device.PushKey(key::RETURN);  // the save's error box
  BulkRegistration b = RegisterAdditionRange(0, 2);
  // The entries count as registered although the list was not saved: the database already holds
  // them, and databaseSaved and listSaved report the two saves apart.
  EXPECT_EQ(b.registered, 3);
  EXPECT_TRUE(b.databaseSaved);
  EXPECT_FALSE(b.listSaved);
  std::filesystem::remove_all(list);
  BulkRegistration retry = RegisterAdditionRange(0, 2);
  // The retry recognizes the three records as already there and adds nothing, so the database
  // keeps one copy of each. Entries already there are not taken out of the addition list, which is
  // why it still shows all three below.
  EXPECT_EQ(retry.registered, 0);
  EXPECT_EQ(retry.already, 3);
  EXPECT_EQ(Titles(DATA, 4), (std::vector<std::string>{"Album", "Album", "Second", "-"}));
  EXPECT_EQ(Titles(ADD_, 4), (std::vector<std::string>{"Album", "Album", "Second", "-"}));
}

TEST_F(BulkRegisterTest, TheAdditionListRegistersAllOrARange) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    std::vector<std::string> database, addition;
  };
  // In "range" the first DOWN and RETURN set the start on slot 1, the next pair sets the end on
  // slot 2, and the last RETURN answers the box that follows. Slot 0, the title entry, is outside
  // the range and stays in the addition list.
  const Case cases[] = {
      {"all", {FKey(8), '1', key::RETURN}, {"Album", "Album", "Second", "-"}, {"-", "-", "-", "-"}},
      {"range", {FKey(8), '2', key::DOWN, key::RETURN, key::DOWN, key::RETURN, key::RETURN},
       {"Album", "Second", "-", "-"}, {"Album", "-", "-", "-"}},
      {"cancel", {FKey(8), '0'}, {"-", "-", "-", "-"}, {"Album", "Album", "Second", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearListFrom(DATA, 0);
    ClearListFrom(ADD_, 0);
    PutAlbum();
    device.script.clear();
    for (KeyCode k : c.keys) device.PushKey(k);
    // Each case comes back to the open list, so the keys that leave it are added after the case's
    // own.
    device.PushKeys({key::ESC, 'q', 'y'});
    int entry = 0;
    ListResult result = ListResult::CLOSED;
    addition_list(0, 3, LIST_EDIT, &entry, &result);
    data_file_state().loaded[ADD_] = 1;
    EXPECT_EQ(Titles(DATA, 4), c.database);
    EXPECT_EQ(Titles(ADD_, 4), c.addition);
  }
}

TEST_F(BulkRegisterTest, TheCsvImportEndsWithItsCounts) {
  std::ofstream("CD_TXT/CD_00001.TXT") << "1,,,A,B,1,0,0,0,1,1,0\r\n"
                                   "3,,,A,B,1,0,0,0,1,1\r\n"  // 10 commas: invalid
                                   "2,,,C,D,1,0,0,0,1,1,0\r\n";
  // The name, the new addition file, the invalid line, the counts.
  device.PushKeys({key::RETURN, 'y', 'y', 'c', key::RETURN});
  text_import();
  EXPECT_TRUE(Shown("ﾃﾞｰﾀ=[   2]  読めない行=[   1]  置き換えた文字=[   0]"_sj));
  // The later line ends up on top: "C" from the third line stands before "A" from the first, and
  // the invalid line between them takes no slot.
  EXPECT_EQ(Titles(ADD_, 3), (std::vector<std::string>{"C", "A", "-"}));
}

}  // namespace
}  // namespace velm
