// The central task through velm: tracks collected on the distribution screen, distributed
// over the two sides of a tape, printed, written back and saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "distribution/best_split.h"
#include "distribution/distribution.h"
#include "distribution/report.h"
#include "storage/data_file.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "tests/e2e/velm_files.h"
#include "tests/e2e/velm_walk.h"
#include "ui/console.h"
#include "ui/scripted_device.h"

namespace velm::test {
namespace {

// The tests put tracks into the working set, through the screens or by writing CD_SHUF.VLM, then
// run the distribution in velm and compare the screen, the printed files and the saved set with
// what is expected. For some of them the expected split comes from the optimiser run inside the
// test process. Those runs share one global record store and one console, so each run has to
// release, reset and fill the store before it starts. Screen checks find tracks by titles of the
// form TRK01, which is why the sets use them. DistributionWalk holds the key sequences that the
// tests have in common.
FileRecord Track(const std::string& barcode, const std::string& title, int seconds) {
  FileRecord r;
  r.barcode = barcode;
  r.title = title;
  r.artist = "ARTIST";
  r.time = seconds;
  return r;
}

// The titles of side A, side B and the tracks not recorded as the result screen shows them.
struct Sides {
  std::vector<std::string> a, b, rest;
  bool operator==(const Sides&) const = default;
};

Sides SidesOnScreen(TerminalSession& t) {
  Sides s;
  // The group stays null until a heading has been seen, so a TRK above the first heading is not
  // counted.
  std::vector<std::string>* group = nullptr;
  // The heading is looked for before the track, so a track on the same row as its heading goes to
  // the new group. One screen is read without paging, and a set must fit on it.
  for (int r = 2; r < 22; ++r) {
    std::string row = t.Row(r);
    if (row.find("A面") != std::string::npos) group = &s.a;
    else if (row.find("B面") != std::string::npos) group = &s.b;
    else if (row.find("未収録") != std::string::npos) group = &s.rest;
    size_t at = row.find("TRK");
    // Five characters cover TRK and two digits, which drops the padding and the columns behind the
    // title. Tracks without a title leave no trace here.
    if (group && at != std::string::npos) group->push_back(row.substr(at, 5));
  }
  return s;
}

class DistributionWalk : public VelmWalk {
 protected:
  void OpenScreen(bool createWorkingSet) {
    Type("1");
    // Pass true when the folder has no CD_SHUF.VLM yet, since velm then asks before it makes one.
    // With the file in place the question does not come, and waiting for it would fail.
    if (createWorkingSet) {
      ASSERT_TRUE(t->WaitForText("振分けﾃﾞｰﾀﾌｧｲﾙを新規作成します。"));
      Type("y");
    }
    ASSERT_TRUE(t->WaitForText("振り分けﾃﾞｰﾀ"));
    t->Settle();
  }
  void AddByBarcode(const std::string& barcode) {
    // The code must match one record. Even a single match is shown in a list first, so a second
    // Enter is needed to take it.
    Type(barcode);
    Enter();
    ASSERT_TRUE(t->WaitForText("一致ﾃﾞｰﾀ"));
    Enter();  // takes the one match
    ASSERT_TRUE(t->WaitForText("ﾊﾞｰｺｰﾄﾞ  ["));
    t->Settle();
  }
  // F2 and F3 on the result screen, answering the title and date boxes where they come.
  void PrintResultAndLabels() {
    Fn(2);
    ASSERT_TRUE(t->WaitForText("印刷します。"));
    Type("y");
    Fn(3);
    ASSERT_TRUE(t->WaitForText("ﾗﾍﾞﾙ印刷します。"));
    Type("y");
    // The boxes depend on the labels, so the loop answers those that are there and takes the text
    // they offer. The limit of three ends it if a box does not close.
    for (int i = 0; i < 3 && (Shows("ﾗﾍﾞﾙﾀｲﾄﾙ") || Shows("ﾗﾍﾞﾙ日付")); ++i) Enter();
  }
  // F5 on the result screen, then S on the distribution screen, then the end of velm.
  void WriteBackSaveAndQuit() {
    // F5 puts the result into the working set in memory, and S on the distribution screen then
    // saves it. Both steps are needed before a test may read CD_SHUF.VLM.
    Fn(5);
    ASSERT_TRUE(t->WaitForText("振分け結果を設定します。"));
    Type("y");
    ASSERT_TRUE(t->WaitForText("振り分けﾃﾞｰﾀ"));
    t->Settle();
    Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t->WaitForText("終了します  S.登録終了  Q.破棄終了"));
    Type("s");
    ASSERT_TRUE(t->WaitForText("最適化処理"));
    Quit();
  }
  // A run that missed its window says so in a box that waits for a key.
  void DismissResultMessage() {
    // The screen has to come to rest before it is searched, or a box that is still on its way
    // would be missed and would swallow the next key.
    t->Settle();
    if (Shows("何かキーを押して下さい。")) Enter();
  }
  void AddBareTrack(const std::string& minuteSecond) {
    Enter();  // an empty code line: the new-track box without its note
    ASSERT_TRUE(t->WaitForText("演奏時間を入力して下さい。"));
    EXPECT_FALSE(Shows("このデータは登録されていません。"));
    // The digits are minutes and seconds without a colon: 430 is 4:30 and 1005 is 10:05.
    Type(minuteSecond);
    Enter();
  }
};

TEST_F(DistributionWalk, TheTypicalTaskFromAnEmptyFolder) {
  std::string dir = MakeTempDir("task");
  {
    // The first session only sets up the folder. It has its own scope, so it has ended before the
    // data file is written and the second velm starts.
    TerminalSession first(VELM_PATH, {"-END"}, dir);
    ASSERT_TRUE(first.WaitForText("ｼｽﾃﾑｺﾝﾄﾛｰﾙﾌｧｲﾙがありません。作成します。"));
    first.SendText("y");
    // The folders are asked for one at a time and in this order. The short pause lets the screen
    // settle before the next question is looked for.
    for (const char* d : {"CD_SYS", "CD_ADD", "CD_TXT"}) {
      ASSERT_TRUE(first.WaitForText(std::string("│ ") + d)) << d;
      first.SendText("y");
      first.Settle(100);
    }
    ASSERT_TRUE(first.WaitForText("機械誤差補正時間が設定されていません！"));
    first.SendText("y");
    ASSERT_TRUE(first.WaitForText("最適化処理"));
    first.SendText("5");
    ASSERT_TRUE(first.WaitForExit(nullptr));
  }
  const int seconds[5] = {245, 312, 198, 420, 275};
  std::vector<FileRecord> data;
  // The barcodes differ in their last digit, so each full code finds one record. OTHER has an
  // unrelated code and must not turn up.
  for (int i = 0; i < 5; ++i) data.push_back(Track("49100000000" + std::to_string(i), "TRK0" + std::to_string(i + 1), seconds[i]));
  data.push_back(Track("1111", "OTHER", 100));
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, data);

  t = std::make_unique<TerminalSession>(VELM_PATH, std::vector<std::string>{"-END", "-NOTCIPHER"}, dir);
  ASSERT_TRUE(t->WaitForText("機械誤差補正時間が設定されていません！"));
  t->SendText("y");
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  t->Settle();
  OpenScreen(true);
  EXPECT_TRUE(Shows("総時間=[    0:00]"));
  // An ASSERT inside a helper ends only that helper. This wrapper ends the test as well, instead
  // of letting it go on with the wrong screen.
  for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(AddByBarcode("49100000000" + std::to_string(i)));
  AddBareTrack("430");
  AddBareTrack("1005");
  EXPECT_TRUE(StartsWith(t->Row(3), "│  1[TRK01")) << t->Row(3);
  // Slot 1 is on row 3, so the sixth slot is on row 8. A track entered by time alone has an empty
  // title and artist.
  EXPECT_TRUE(StartsWith(t->Row(8), "│  6[                          ][                          ][    4:30]")) << t->Row(8);
  EXPECT_TRUE(Shows("総時間=[   38:45]"));  // 1450 + 270 + 605 seconds, no correction set
  // Without a chosen tape the target is half the total, rounded down: 2325 / 2 gives 1162 seconds,
  // or 19:22.
  EXPECT_TRUE(Shows("目標=[   19:22]"));

  Fn(6);
  ASSERT_TRUE(t->WaitForText("[ 振り分け結果 ]"));
  DismissResultMessage();
  // The first run uses shuffle number 1. F6 goes on to the next number and F6 with Shift goes back
  // one.
  EXPECT_TRUE(Shows("SHUFFLE No=[    1]"));
  Fn(6);
  ASSERT_TRUE(t->WaitForText("SHUFFLE No=[    2]"));
  DismissResultMessage();
  Fn(6, VTERM_MOD_SHIFT);
  ASSERT_TRUE(t->WaitForText("SHUFFLE No=[    1]"));
  DismissResultMessage();
  Fn(7);
  ASSERT_TRUE(t->WaitForText("4:６０( 30:00)"));
  Type("4");
  ASSERT_TRUE(t->WaitForText("目標=[   30:00]"));
  DismissResultMessage();
  ASSERT_NO_FATAL_FAILURE(PrintResultAndLabels());
  // The sides have to be read now, because writing the result back leaves this screen.
  Sides shown = SidesOnScreen(*t);
  ASSERT_NO_FATAL_FAILURE(WriteBackSaveAndQuit());

  std::string list = ReadBytes(dir + "/VELM_LP.PRN");
  ASSERT_GE(list.size(), 4u);
  // Neither '<' nor '%' is a hexadecimal digit, so each \x1b ends before it and the literal is
  // four bytes long.
  EXPECT_EQ(list.substr(0, 4), "\x1b<\x1b%");  // the LBP-406E start of a list job
  std::string label = ReadBytes(dir + "/VELM_LBL.PRN");
  ASSERT_FALSE(label.empty());
  EXPECT_EQ(label[0], '\x1b');

  // The working set holds the result: side A, then side B, then what was not recorded.
  auto saved = ReadDataFile(dir + "/CD_SYS/CD_SHUF.VLM");
  // The two tracks entered by time alone have no title and are on neither side of the comparison,
  // which leaves five of the seven.
  std::vector<std::string> order;
  for (const auto& r : saved)
    if (r.inUse && r.title.rfind("TRK", 0) == 0) order.push_back(r.title.substr(0, 5));
  std::vector<std::string> expected = shown.a;
  expected.insert(expected.end(), shown.b.begin(), shown.b.end());
  expected.insert(expected.end(), shown.rest.begin(), shown.rest.end());
  EXPECT_EQ(order, expected);
  // The comparison above would also hold for two lists that lack the same track, so the number is
  // checked on its own.
  EXPECT_EQ(order.size(), 5u);

  t = std::make_unique<TerminalSession>(VELM_PATH, std::vector<std::string>{"-END", "-NOTCIPHER"}, dir);
  ASSERT_TRUE(t->WaitForText("機械誤差補正時間が設定されていません！"));
  t->SendText("y");
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  t->Settle();
  OpenScreen(false);
  // A fresh velm must show the saved order. The rows are read from 3, where slot 1 stands, and the
  // numbered list has no side headings.
  std::vector<std::string> rows;
  for (int r = 3; r < 21; ++r) {
    size_t at = t->Row(r).find("TRK");
    if (at != std::string::npos) rows.push_back(t->Row(r).substr(at, 5));
  }
  EXPECT_EQ(rows, expected);
  Key(VTERM_KEY_ESCAPE);
  Type("q");
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();
}

// The optimiser run in this process on the same working set, as the result screen runs it.
Sides DirectSides(const std::string& shufPath, int shuffle) {
  // The device is static so that the pointer given to the console stays valid after the function
  // returns.
  static EnterDevice device;
  console_attach(&device);
  // The store is global and this function runs several times, so each run drops the old one and
  // builds a new one. The system settings are put back to their defaults too, so no earlier run
  // can change the result.
  ReleaseRecordStore(9);
  ResetRecordStoreForTesting();
  std::string message;
  PrepareRecordStore(1, &message);
  AllocateRecordStore();
  ResetDataFileStateForTesting();
  FillSystemDefaults(&system_control());
  int loaded = 0;
  Sides s;
  // If the file cannot be loaded, the sides stay empty. The caller notices, because it expects
  // side A to hold something.
  if (LoadList(SHUF, shufPath.c_str(), &loaded) != 0) return s;
  DistributionState d;
  LoadDistributionSettings(&d.settings);
  LoadInputSet(&d.input);
  // The shuffle number is the seed, so the same number on the same set gives the same split here
  // and in velm.
  SeedRandom(d, static_cast<uint32_t>(shuffle));
  const int code = RunDistribution(d);
  Report report;  // the report finalises the result as the screen shows it
  BuildReport(d.settings, d.input, &d.working, code, true, &report);
  auto titles = [&](const int16_t* side, int count, std::vector<std::string>* out) {
    // The sides hold record numbers that count from 1, while the record array counts from 0.
    for (int i = 0; i < count; ++i) out->push_back(std::string(d.working.records[side[i] - 1].title).substr(0, 5));
  };
  titles(d.working.sideA, d.working.countA, &s.a);
  titles(d.working.sideB, d.working.countB, &s.b);
  titles(d.working.notRecorded, d.working.countNotRecorded, &s.rest);
  ReleaseRecordStore(9);
  return s;
}

TEST_F(DistributionWalk, TheResultScreenShowsWhatTheOptimiserGivesForEachShuffleNumber) {
  std::string dir = MakeVelmFolder("twelve");
  const int seconds[12] = {245, 312, 198, 420, 275, 301, 188, 356, 233, 290, 264, 319};
  std::vector<FileRecord> set;
  for (int i = 0; i < 12; ++i) {
    char title[8];
    std::snprintf(title, sizeof title, "TRK%02d", i + 1);
    set.push_back(Track("", title, seconds[i]));
  }
  WriteDataFile(dir + "/CD_SYS/CD_SHUF.VLM", 2, set);
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {});
  Sides expected[3];
  // The results are worked out before velm starts, from the same file that it will load.
  for (int n = 1; n <= 3; ++n) expected[n - 1] = DirectSides(dir + "/CD_SYS/CD_SHUF.VLM", n);
  Launch(dir);
  OpenScreen(false);
  // Twelve tracks from row 3 on put the last one on row 14, which confirms that the whole set was
  // loaded.
  EXPECT_TRUE(StartsWith(t->Row(14), "│ 12[TRK12")) << t->Row(14);
  Fn(6);
  ASSERT_TRUE(t->WaitForText("[ 振り分け結果 ]"));
  for (int n = 1; n <= 3; ++n) {
    // Opening the result screen has already run shuffle 1, so F6 is pressed only for the numbers
    // after it.
    if (n > 1) Fn(6);
    ASSERT_TRUE(t->WaitForText("SHUFFLE No=[    " + std::to_string(n) + "]"));
    DismissResultMessage();
    Sides shown = SidesOnScreen(*t);
    // Two empty sides would also compare as equal, so an in-process run that failed has to be
    // caught here.
    EXPECT_FALSE(expected[n - 1].a.empty());
    EXPECT_EQ(shown.a, expected[n - 1].a) << "shuffle " << n;
    EXPECT_EQ(shown.b, expected[n - 1].b) << "shuffle " << n;
    EXPECT_EQ(shown.rest, expected[n - 1].rest) << "shuffle " << n;
  }
  LeaveResultAndQuit();
}

// A working set on which shuffle number 1 misses a split inside the window that exists:
// the first such of a seeded series, found with the optimiser and the best split here.
std::vector<FileRecord> SetThatShuffleOneMisses(std::vector<int32_t>* times, BestSplit* best) {
  static EnterDevice device;
  console_attach(&device);
  // The seed is fixed and runs on from one attempt to the next, so the attempts get different
  // tracks but every run of the test finds the same set.
  uint32_t seed = 99;
  for (int attempt = 0; attempt < 2000; ++attempt) {
    std::vector<FileRecord> set;
    // The times belong to the current attempt only. The caller adds them up, so they must match
    // the set that is returned.
    times->clear();
    for (int i = 0; i < 9; ++i) {
      // The product wraps at 32 bits, which is well defined for unsigned numbers. The low eight
      // bits are dropped because they repeat after a short cycle.
      seed = seed * 1103515245u + 12345u;
      char title[8];
      std::snprintf(title, sizeof title, "TRK%02d", i + 1);
      // The times lie between 150 and 449 seconds. The first step from 99 gives 1873839200,
      // shifted right by eight bits 7319684, whose remainder by 300 is 284, so the first track has
      // 434 seconds.
      set.push_back(Track("", title, 150 + static_cast<int>((seed >> 8) % 300)));
      times->push_back(set.back().time);
    }
    ReleaseRecordStore(9);
    ResetRecordStoreForTesting();
    std::string message;
    PrepareRecordStore(1, &message);
    AllocateRecordStore();
    ResetDataFileStateForTesting();
    FillSystemDefaults(&system_control());
    // The records go straight into the working set of the store, without a file. Only the time and
    // the inUse flag are filled in after ClearRecord, and PutListRecord counts from 0 here.
    for (size_t i = 0; i < set.size(); ++i) {
      CdRecord r;
      ClearRecord(&r);
      r.time = set[i].time;
      r.inUse = 1;
      PutListRecord(SHUF, static_cast<int>(i), r);
    }
    DistributionState d;
    LoadDistributionSettings(&d.settings);
    LoadInputSet(&d.input);
    SeedRandom(d, 1);
    const int code = RunDistribution(d);
    *best = FindBestSplit(*times, RulesFromSettings(d.settings, d.input.count, d.input.target));
    ReleaseRecordStore(9);
    // Both parts are needed: the optimiser must report a miss, and the search must have found a
    // split that does fit. A set that cannot be split well would prove nothing.
    if (code != RESULT_OK && best->inside) return set;
  }
  return {};
}

TEST_F(DistributionWalk, TheBestSplitIsFoundWhereShuffleOneMissesIt) {
  std::vector<int32_t> times;
  BestSplit best;
  std::vector<FileRecord> set = SetThatShuffleOneMisses(&times, &best);
  // An empty set means that none of the 2000 attempts gave such a case, and the rest of the test
  // would have nothing to show.
  ASSERT_FALSE(set.empty());
  std::string dir = MakeVelmFolder("best");
  WriteDataFile(dir + "/CD_SYS/CD_SHUF.VLM", 2, set);
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {});
  Launch(dir);
  OpenScreen(false);
  Fn(6);
  ASSERT_TRUE(t->WaitForText("[ 振り分け結果 ]"));
  DismissResultMessage();
  // The heading must not name the best split yet, or finding it there after the menu choice would
  // be no proof.
  EXPECT_EQ(t->Row(1).find("最良"), std::string::npos) << t->Row(1);
  Fn(8);
  ASSERT_TRUE(t->WaitForText("3:最良解"));
  Type("3");
  ASSERT_TRUE(t->WaitForText("[ 最良解       ]"));
  t->Settle();
  Sides shown = SidesOnScreen(*t);
  EXPECT_FALSE(shown.a.empty());
  EXPECT_FALSE(shown.b.empty());
  ASSERT_NO_FATAL_FAILURE(WriteBackSaveAndQuit());
  // Written back: side A, then side B, each total inside the window.
  auto saved = ReadDataFile(dir + "/CD_SYS/CD_SHUF.VLM");
  int64_t total = 0;
  for (int32_t x : times) total += x;
  const int64_t target = total / 2;  // AB均等, 5 s above with plus-only
  int64_t a = 0, b = 0;
  // The index runs on through both loops, because the file holds side B directly behind side A.
  size_t k = 0;
  for (; k < shown.a.size(); ++k) a += saved[k].time;
  for (size_t j = 0; j < shown.b.size(); ++j, ++k) b += saved[k].time;
  // The two lower limits together need the whole total, or one second less when it is odd. A total
  // of 2701 gives a target of 1350 and sides of 1350 and 1351. No track is shorter than 150
  // seconds, so none can have been left out.
  EXPECT_GE(a, target);
  EXPECT_LE(a, target + 5);
  EXPECT_GE(b, target);
  EXPECT_LE(b, target + 5);
}

// 59:34 on a C60: no split fills both sides, and row 22 says why once the box is gone.
TEST_F(DistributionWalk, ATotalTooShortForBothSidesIsNamedOnRow22) {
  std::string dir = MakeVelmFolder("short");
  // The four tracks add up to 3574 seconds. Half of that is 1787, which 900 + 887 gives on both
  // sides, so the first run fits. A C60 needs 3600 seconds for two full sides, 26 more than there
  // are.
  WriteDataFile(dir + "/CD_SYS/CD_SHUF.VLM", 2,
                {Track("", "TRK01", 900), Track("", "TRK02", 900), Track("", "TRK03", 887), Track("", "TRK04", 887)});
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {});
  Launch(dir);
  OpenScreen(false);
  Fn(6);
  ASSERT_TRUE(t->WaitForText("[ 振り分け結果 ]"));
  DismissResultMessage();
  EXPECT_EQ(t->Row(22).find("合計"), std::string::npos) << t->Row(22);  // AB均等 fits
  Fn(7);
  ASSERT_TRUE(t->WaitForText("4:６０( 30:00)"));
  Type("4");
  ASSERT_TRUE(t->WaitForText("最適化に失敗しました！")) << t->Screen();
  EXPECT_EQ(t->Row(22).find("合計"), std::string::npos) << t->Row(22);  // not while the box is up
  // The box has to be closed first, since the explanation is written to row 22 only after that.
  Enter();
  // "×" takes two columns of the grid and one of the terminal, which blanks the other.
  ASSERT_TRUE(t->WaitForText("合計 59:34 < 2×")) << t->Screen();
  EXPECT_NE(t->Row(22).find("30:00  F8 3:最良解 で一番近い振り分けを表示します"), std::string::npos) << t->Row(22);
  Fn(8);
  ASSERT_TRUE(t->WaitForText("3:最良解"));
  Type("3");
  ASSERT_TRUE(t->WaitForText("[ 最良解       ]"));
  t->Settle();
  // The hint offers the best split, so it must be gone once that split is on the screen.
  EXPECT_EQ(t->Row(22).find("合計"), std::string::npos) << t->Row(22);
  LeaveResultAndQuit();
}

TEST_F(DistributionWalk, WhatElseFitsFillsTheNextFreeSlot) {
  std::string dir = MakeVelmFolder("fits");
  // The three candidates cover the cases for a gap of 610 seconds: 200 and 500 fit, and 1000 is
  // too long.
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1,
                {Track("111", "SHORT ONE", 200), Track("222", "GOOD FIT", 500), Track("333", "TOO LONG", 1000)});
  WriteDataFile(dir + "/CD_SYS/CD_SHUF.VLM", 2,
                {Track("", "TRK01", 1000), Track("", "TRK02", 1000), Track("", "TRK03", 1000)});
  Launch(dir);
  OpenScreen(false);
  EXPECT_TRUE(Shows("総時間=[   50:00]"));
  Fn(7, VTERM_MOD_SHIFT);
  ASSERT_TRUE(t->WaitForText("4:６０( 30:00)"));  // no tape chosen yet: the tape menu first
  Type("4");
  ASSERT_TRUE(t->WaitForText("2:２曲で埋める"));
  t->Settle();
  EXPECT_TRUE(Shows("残り時間に合う曲"));  // the menu's whole title
  Type("1");
  ASSERT_TRUE(t->WaitForText("合う曲=["));
  t->Settle();
  EXPECT_TRUE(Shows("残り時間=[   10:10]  合う曲=[    2]"));  // 2 x (30:00 + 0:05) - 50:00
  int first = RowOf("GOOD FIT");
  ASSERT_GT(first, 0);
  // After GOOD FIT 110 seconds stay free, after SHORT ONE 410, so GOOD FIT has to come first.
  EXPECT_LT(first, RowOf("SHORT ONE"));  // the closest fit first
  // The rows below the two candidates are blank: no numbers without a track.
  for (int row = RowOf("SHORT ONE") + 1; row < RowOf("合う曲=["); ++row)
    EXPECT_EQ(t->Cells(row, 9, 62).find_first_of("0123456789"), std::string::npos) << t->Row(row);
  EXPECT_FALSE(Shows("TOO LONG"));
  // The cursor starts on the closest fit, so Enter alone takes GOOD FIT.
  Enter();
  ASSERT_TRUE(t->WaitForText("振り分けﾃﾞｰﾀ"));
  t->Settle();
  // Slots 1 to 3 are filled, so the track goes to slot 4 on row 6.
  EXPECT_TRUE(StartsWith(t->Row(6), "│  4[GOOD FIT")) << t->Row(6);
  // The correction applies to the track taken from the database. The three that were already in
  // the set keep their 1000 seconds: 3000 + 499 = 3499, or 58:19.
  EXPECT_TRUE(Shows("総時間=[   58:19]"));  // 500 s corrected to 499 by the settings' ratio
  EXPECT_TRUE(Shows("目標=[   30:00]"));
  // The record viewer on the slot: the page of the record, the slot's number above it.
  Key(VTERM_KEY_DOWN);
  Key(VTERM_KEY_DOWN);
  Key(VTERM_KEY_DOWN);
  Fn(8, VTERM_MOD_SHIFT);
  ASSERT_TRUE(t->WaitForText("[ CDﾃﾞｰﾀ位置     4 ]"));
  EXPECT_NE(t->Row(8).find("GOOD FIT"), std::string::npos) << t->Row(8);
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("振り分けﾃﾞｰﾀ"));
  Key(VTERM_KEY_ESCAPE);
  Type("q");
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();
}

// A date `days` from today as the data files hold it (yyyymmdd).
int32_t DaysFromToday(int days) {
  // The dates are counted from the current day because the periods are too. Fixed dates would
  // drift out of them as time goes by.
  std::time_t when = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
  std::tm local{};
  localtime_r(&when, &local);
  // In std::tm the years count from 1900 and the months from 0, so 99, 11 and 31 give 19991231.
  return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

TEST_F(DistributionWalk, InformationListsTheLatestTitlesOfAKindAndPeriod) {
  std::string dir = MakeVelmFolder("latest");
  auto titleEntry = [](const std::string& title, int16_t kind, int days) {
    FileRecord r = Track("", title, 240);
    r.kind = kind;
    // The value 2 makes the record a title entry, the sort that this list is about. The plain
    // record below resets it to 0.
    r.infoAttribute = 2;
    r.rentalStartDate = DaysFromToday(days);
    return r;
  };
  std::vector<FileRecord> data = {titleEntry("NEWSINGLE", 0, -10), titleEntry("OLDSINGLE", 0, -200),
                                  titleEntry("NEWALBUM", 1, -5), titleEntry("SOONSINGLE", 0, 20)};
  FileRecord plain = titleEntry("PLAINSINGLE", 0, -3);
  plain.infoAttribute = 0;  // a track entry, not a title entry
  data.push_back(plain);
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, data);
  WriteDataFile(dir + "/CD_SYS/CD_SHUF.VLM", 2, {Track("", "TRK01", 200)});
  Launch(dir, {"-END", "-NOTCIPHER"});
  OpenScreen(false);
  // The kind and the period are the keys to press in the two menus. The titles say what must be on
  // the list and what must not.
  struct Case {
    const char* kind;
    const char* period;
    std::vector<std::string> shown, hidden;
  };
  // Each hidden title fails for a reason of its own. In the first case OLDSINGLE is too old,
  // NEWALBUM is of another kind, SOONSINGLE lies in the future and PLAINSINGLE is no title entry.
  const Case cases[] = {
      {"1", "1", {"NEWSINGLE"}, {"OLDSINGLE", "NEWALBUM", "SOONSINGLE", "PLAINSINGLE"}},
      {"1", "4", {"SOONSINGLE"}, {"NEWSINGLE", "OLDSINGLE", "NEWALBUM"}},
      {"6", "3", {"NEWSINGLE", "NEWALBUM"}, {"OLDSINGLE", "SOONSINGLE", "PLAINSINGLE"}},
  };
  for (const Case& c : cases) {
    Fn(9);
    ASSERT_TRUE(t->WaitForText("6:全ての  最新ﾃﾞｰﾀ"));
    Type(c.kind);
    ASSERT_TRUE(t->WaitForText("4:入荷予定"));
    Type(c.period);
    ASSERT_TRUE(t->WaitForText("情報ﾃﾞｰﾀ")) << c.kind << c.period << "\n" << t->Screen();
    // In UTF-8 the text takes 29 bytes and its end mark one more, so it fits into 32. The number
    // is padded to five places, as on the screen.
    char found[32];
    std::snprintf(found, sizeof found, "検出ﾃﾞｰﾀ数=[%5zu]", c.shown.size());
    EXPECT_TRUE(Shows(found)) << c.kind << c.period;
    for (const std::string& title : c.shown) EXPECT_TRUE(Shows(title)) << title;
    // The working set holds nothing but TRK01, so one of these titles on the screen could come
    // only from the list.
    for (const std::string& title : c.hidden) EXPECT_FALSE(Shows(title)) << title;
    // Each case has to start from the distribution screen, where F9 opens the menu of kinds.
    Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t->WaitForText("振り分けﾃﾞｰﾀ"));
    t->Settle();
  }
  // Cancelling the period goes back to the kinds; cancelling the kind ends the question.
  Fn(9);
  ASSERT_TRUE(t->WaitForText("6:全ての  最新ﾃﾞｰﾀ"));
  Type("1");
  ASSERT_TRUE(t->WaitForText("4:入荷予定"));
  Key(VTERM_KEY_ESCAPE);
  t->Settle();
  // Each ESC goes back one step, from the period to the kind and from the kind to the plain
  // screen. The next one then brings up the closing question.
  EXPECT_FALSE(Shows("4:入荷予定"));
  EXPECT_TRUE(Shows("6:全ての  最新ﾃﾞｰﾀ"));
  Key(VTERM_KEY_ESCAPE);
  t->Settle();
  EXPECT_FALSE(Shows("6:全ての  最新ﾃﾞｰﾀ"));
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("S.登録終了"));
  Type("q");
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();
}

TEST_F(DistributionWalk, TheOptimisationSettingsSetTheTargetShownOnTheScreen) {
  std::string dir = MakeVelmFolder("settings");
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {});
  WriteDataFile(dir + "/CD_SYS/CD_SHUF.VLM", 2, {Track("", "TRK01", 200)});
  Launch(dir, {"-END", "-NOTCIPHER"});
  OpenScreen(false);
  // One track of 200 seconds gives a target of 100 seconds, or 1:40.
  EXPECT_TRUE(Shows("目標=[    1:40]"));  // half the total while no target is set
  Fn(4);
  ASSERT_TRUE(t->WaitForText("[ 最適化コントロール設定 ]"));
  t->Settle();
  // Enter opens the field under the cursor, the digits 2530 stand for 25:30, and the second Enter
  // takes them.
  Enter();  // the target field
  Type("2530");
  Enter();
  ASSERT_TRUE(t->WaitForText("   25:30"));
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("S.登録終了"));
  // S keeps the settings, and the distribution screen must then show the typed target in place of
  // half the total.
  Type("s");
  ASSERT_TRUE(t->WaitForText("振り分けﾃﾞｰﾀ"));
  ASSERT_TRUE(t->WaitForText("目標=[   25:30]")) << t->Screen();
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("S.登録終了"));
  Type("q");
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();
}

TEST_F(DistributionWalk, ShuffleKeepsTheTracksPrintListsThemAndInitialiseEmptiesTheSet) {
  std::string dir = MakeVelmFolder("newshuffle");
  FileRecord gap;
  gap.inUse = 0;
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {});
  // The empty slot between the tracks adds nothing to the total: 200 + 300 = 500 seconds, or 8:20.
  WriteDataFile(dir + "/CD_SYS/CD_SHUF.VLM", 2, {Track("", "TRK01", 200), gap, Track("", "TRK03", 300)});
  Launch(dir, {"-END", "-NOTCIPHER"});
  OpenScreen(false);
  ASSERT_TRUE(Shows("総時間=[    8:20]"));
  Fn(10);
  ASSERT_TRUE(t->WaitForText("2:シャッフル"));
  Type("2");
  t->Settle();
  EXPECT_FALSE(Shows("2:シャッフル"));
  // A shuffle may put the tracks into any order, even the old one, so only their presence and the
  // total are checked.
  EXPECT_TRUE(Shows("TRK01") && Shows("TRK03"));
  EXPECT_TRUE(Shows("総時間=[    8:20]"));
  Fn(8, VTERM_MOD_CTRL);
  ASSERT_TRUE(t->WaitForText("印刷します。"));
  Type("y");
  t->Settle();
  const std::string list = ReadBytes(dir + "/VELM_LP.PRN");
  // The titles are plain ASCII, so they can be found in the raw printer data between the control
  // codes.
  EXPECT_NE(list.find("TRK01"), std::string::npos);
  EXPECT_NE(list.find("TRK03"), std::string::npos);
  Fn(10);
  ASSERT_TRUE(t->WaitForText("1:初期化する"));
  Type("1");
  ASSERT_TRUE(t->WaitForText("総時間=[    0:00]"));
  EXPECT_FALSE(Shows("TRK01") || Shows("TRK03"));
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("S.登録終了"));
  Type("q");  // the emptied set is thrown away
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();
  int kept = 0;
  // Empty slots may be in the file as well, so only the used ones are counted. Both tracks are
  // still there because Q did not save the emptied set.
  for (const FileRecord& r : ReadDataFile(dir + "/CD_SYS/CD_SHUF.VLM")) kept += r.inUse ? 1 : 0;
  EXPECT_EQ(kept, 2);
}

TEST_F(DistributionWalk, TheResultAndItsLabelPrintToPdf) {
  std::string dir = MakeVelmFolder("pdf");
  std::vector<FileRecord> set;
  for (int i = 0; i < 4; ++i) set.push_back(Track("", "TRK0" + std::to_string(i + 1), 200 + 10 * i));
  WriteDataFile(dir + "/CD_SYS/CD_SHUF.VLM", 2, set);
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {});
  // In the first name %n becomes the number of the print job, so the only list job is written to
  // RESULT-1.pdf. The label has a fixed name.
  Launch(dir, {"-END", "-NOTCIPHER", "-lp=pdf:" + dir + "/RESULT-%n.pdf", "-label=pdf:" + dir + "/LABEL.pdf"});
  OpenScreen(false);
  Fn(6);
  ASSERT_TRUE(t->WaitForText("[ 振り分け結果 ]"));
  DismissResultMessage();
  ASSERT_NO_FATAL_FAILURE(PrintResultAndLabels());
  // velm has to end before the PDF files are opened, so that they are complete.
  LeaveResultAndQuit();
  for (const std::string& pdf : {dir + "/RESULT-1.pdf", dir + "/LABEL.pdf"}) {
    // Error output goes into the same pipe, so a failed check shows what pdfinfo complained about.
    std::string command = "pdfinfo " + pdf + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buffer[4096] = {};
    size_t n = fread(buffer, 1, sizeof buffer - 1, p);
    // pclose gives the exit status of the command, and 0 means that pdfinfo could read the file.
    EXPECT_EQ(pclose(p), 0) << pdf;
    const std::string info(buffer, n);
    EXPECT_NE(info.find("(A4)"), std::string::npos) << pdf << info;
    EXPECT_NE(info.find("Pages:"), std::string::npos) << pdf << info;
  }
  // The label is three J-cards: each names its sides with their times, draws every track
  // of the result and carries the side totals on its flap.
  FILE* p = popen(("pdftotext -layout " + dir + "/LABEL.pdf -").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string card;
  char buffer[4096];
  // The text may be longer than the buffer, so it is read in pieces until fread returns nothing.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) card.append(buffer, n);
  pclose(p);
  for (const char* track : {"TRK01", "TRK02", "TRK03", "TRK04"}) {
    size_t count = 0;
    for (size_t at = card.find(track); at != std::string::npos; at = card.find(track, at + 1)) ++count;
    // The three cards carry the same tracks, so each title must occur once on each of them.
    EXPECT_EQ(count, 3u) << track << "\n" << card;
  }
  size_t headings = 0;
  // The letter is the full-width one. Going on by a single byte may stop inside a character, but
  // in UTF-8 a match can only begin where a character begins, so nothing is counted twice.
  for (size_t at = card.find("Ａ面"); at != std::string::npos; at = card.find("Ａ面", at + 1)) ++headings;
  EXPECT_EQ(headings, 6u) << card;  // on the front panel and on the flap of each card
  // With PDF targets given for both printers, the raw printer files must not be written as well.
  EXPECT_FALSE(std::filesystem::exists(dir + "/VELM_LP.PRN"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/VELM_LBL.PRN"));
}

}  // namespace
}  // namespace velm::test
