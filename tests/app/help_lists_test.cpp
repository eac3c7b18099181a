// HELP on every list screen, the record pages, the file browser and range selection: the
// panel opens over the place and shows the table its loop reads; each handler of that
// table is listed; and each key the panel lists, typed into the place, is looked up in
// that table (no key is taken before it) and finds a handler there. The panel then
// closes with the screen as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/sjis/sjis_literal.h"
#include "screens/database_screen.h"
#include "screens/file_browser.h"
#include "screens/addition_list.h"
#include "screens/extraction_list.h"
#include "screens/match_list.h"
#include "screens/record_viewer.h"
#include "screens/stamp_lists.h"
#include "screens/list_view.h"
#include "screens/record_screen.h"
#include "database/search.h"
#include "distribution/distribution.h"
#include "screens/distribution_screen.h"
#include "screens/result_screen.h"
#include "storage/data_file.h"
#include "storage/system_control.h"
#include "tests/print/print_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/key_table.h"
using velm::operator""_sj;

namespace velm {
namespace {

// Typed after the keys tried: it ends the trial (no place has an entry for it).
constexpr KeyCode END_OF_TRIAL = CtrlFKey(15);

struct Place {
  const char* name;
  std::vector<KeyCode> before;  // keys that reach the place
  std::vector<KeyCode> after;   // keys that leave it (and what opened it)
  std::function<void()> run;
};

std::string Names(const std::vector<KeyCode>& keys) {
  std::string s;
  for (KeyCode k : keys) s += key_name(k) + " ";
  return s;
}

class HelpListsTest : public test::PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    ASSERT_EQ(SetSystemDefaults(), 0);
    system_control().correction.referenceDiscTime = 3600;
    system_control().correction.machineTime = 3600;
    ResetDistributionStateForTesting();
    for (const char* d : {"CD_SYS", "CD_ADD", "CD_TXT", "CD_LIB"}) std::filesystem::create_directory(d);
    for (int i = 0; i < 3; ++i) {
      CdRecord r = Record(("49" + std::to_string(i)).c_str());
      r.time = 100 + i;
      for (int kind : {DATA, DEL_, NEW_, ADD_, SHUF, REF_}) Put(kind, i, r);
    }
    // The files a screen reads when it opens (the distribution screen, the file browser).
    for (int kind : {DATA, DEL_, NEW_, ADD_, SHUF}) ASSERT_EQ(SaveList(kind, nullptr), 0);
  }

  // The keys the panel of `t` lists (HELP aside, which the check itself types).
  static std::vector<KeyCode> ListedKeys(const KeyTable& t) {
    std::vector<KeyCode> keys;
    for (const KeyEntry& e : t.entries) {
      if (!e.help || e.quiet) continue;
      for (KeyCode k : e.keys) {
        const bool kana = k >= 0xA1 && k <= 0xDF;  // the letter key in kana-lock mode
        if (k != key::HELP && !kana && std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
      }
    }
    return keys;
  }

  // Each entry that is listed has a handler, and each handler is listed.
  static void CheckTable(const KeyTable& t) {
    bool help = false;
    for (const KeyEntry& e : t.entries) {
      if (e.help) {
        EXPECT_TRUE(e.run) << "listed without a handler: " << Names(e.keys);
        EXPECT_FALSE(e.keys.empty());
      }
      if (e.run) {
        EXPECT_TRUE(e.help || e.quiet) << "a handler not listed: " << Names(e.keys);
      }
      help = help || std::find(e.keys.begin(), e.keys.end(), key::HELP) != e.keys.end();
    }
    EXPECT_TRUE(help) << "HELP is not a key of the place";
  }

  // Opens HELP in the place and closes it; then types every key the panel listed, each
  // held back once the place's loop has looked it up, and leaves.
  void Check(const Place& p) {
    SCOPED_TRACE(p.name);
    // A list left without saving is no longer loaded: each place finds the lists loaded.
    for (int kind : {DATA, DEL_, NEW_, ADD_, SHUF}) data_file_state().loaded[kind] = 1;
    const KeyTable* read = nullptr;   // the table HELP was looked up in
    const KeyTable* panel = nullptr;  // the table the panel showed
    std::vector<KeyCode> untried;     // listed keys the loop has not looked up yet
    bool trying = false, ended = false;
    int opened = 0, closed = 0;
    ScreenGrid before{};
    KeyTableHooks& hooks = key_table_hooks();
    hooks.lookedUp = [&](const KeyTable& t, KeyCode k) {
      if (k == key::HELP && opened == 0) read = &t;
    };
    hooks.holdBack = [&](const KeyTable& t, KeyCode k) {
      if (!trying) return false;
      if (k == END_OF_TRIAL) {
        trying = false;
        ended = true;
        return true;
      }
      EXPECT_EQ(&t, panel) << key_name(k) << " was looked up in another table than the panel's";
      const auto at = std::find(untried.begin(), untried.end(), k);
      EXPECT_NE(at, untried.end()) << key_name(k) << " was looked up but not typed";
      if (at != untried.end()) untried.erase(at);
      const KeyEntry* e = find_key_entry(t, k);
      EXPECT_TRUE(e && e->run) << key_name(k) << " reaches no handler";
      return true;
    };
    hooks.opening = [&](const KeyTable& t) {
      if (opened++ > 0) return;
      before = Screen();
      EXPECT_EQ(&t, read) << "the panel is not of the table the loop reads";
      panel = &t;
      untried = ListedKeys(t);
      CheckTable(t);
    };
    hooks.shown = [&](const KeyTable& t) {
      if (opened > 1) return;
      ExpectHelpPanel(t);
    };
    hooks.closed = [&](const KeyTable&) {
      if (closed++ > 0) return;
      EXPECT_TRUE(Screen() == before) << "the screen under the panel came back changed";
      // Nothing else is waiting in the script now: the trial's keys come next.
      for (KeyCode k : untried) device.PushKey(k);
      device.PushKey(END_OF_TRIAL);
      for (KeyCode k : p.after) device.PushKey(k);
      trying = true;
    };
    for (KeyCode k : p.before) device.PushKey(k);
    device.PushKeys({key::HELP, key::ESC});
    try {
      p.run();
    } catch (const KeyboardExhausted&) {
      ADD_FAILURE() << "the keys ran out in the place";
    }
    hooks = {};
    device.script.clear();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(ended) << "the trial did not end in the place";
    EXPECT_TRUE(untried.empty()) << "listed but never looked up in the panel's table: " << Names(untried);
  }

  test::TempWorkDir dir;
};

// The database list of the registration screen: the screen itself, left without saving.
void RunEditList() { data_registration_screen(); }

void RunMatchList(int mode) {
  SearchSpec query;
  query.listMode = static_cast<MatchListMode>(mode);
  query.listCount = 3;
  query.listColumn = 18;
  query.listRow = 10;
  for (int i = 0; i < 3; ++i) {
    CdRecord r;
    ClearRecord(&r);
    ASSERT_EQ(GetListRecord(DATA, i, &r), 0);
    r.registrationPosition = static_cast<int16_t>(i);
    ASSERT_EQ(PutListRecord(BAGR, i, r), 0);
  }
  CdRecord key;
  ClearRecord(&key);
  match_list(&query, key);
}

void RunExtractionList(int mode) {
  ExtractSpec query;
  query.listMode = static_cast<ExtractionListMode>(mode);
  query.listCount = 3;
  query.listRow = 10;
  CdRecord key;
  ClearRecord(&key);
  extraction_list(&query, key);
}

void RunStampList(bool deletion, int mode) {
  int entry = 0;
  ListResult result = ListResult::CLOSED;
  const ListMode m = static_cast<ListMode>(mode);
  deletion ? deletion_list(4, 10, m, &entry, &result) : new_registration_list(4, 10, m, &entry, &result);
}

void RunAdditionList(int mode) {
  int entry = 0;
  ListResult result = ListResult::CLOSED;
  addition_list(0, 3, static_cast<ListMode>(mode), &entry, &result);
}

void RunFileBrowser() {
  int count = 0, index = -1;
  FileChoice answer = static_cast<FileChoice>(-1);
  ASSERT_EQ(BuildFileList("CD_SYS", DATA, &count), 0);
  ChooseDataFile(DATA, "CD_SYS", 0, 3, &index, &answer);
}

TEST_F(HelpListsTest, EveryListListsTheKeysItsLoopReads) {
  const KeyCode esc = key::ESC;
  // The edit mode of the addition list and the registration screen ask on leaving: Q
  // leaves without saving, Y says so.
  const std::vector<KeyCode> leaveAddition = {esc, 'q', 'y'};
  const std::vector<KeyCode> leaveDatabase = {esc, 'q', 'y'};
  auto then = [](std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Place places[] = {
      {"database list", {}, leaveDatabase, [] { RunEditList(); }},
      {"database picker", {}, {esc}, [] {
         int chosen = 0;
         CdRecord r;
         pick_database_record(0, &chosen, &r);
       }},
      {"match list 0", {}, {esc}, [] { RunMatchList(0); }},
      {"match list 1", {}, {esc}, [] { RunMatchList(1); }},
      {"match list 2", {}, {esc}, [] { RunMatchList(2); }},
      {"match list 3", {}, {esc}, [] { RunMatchList(3); }},
      {"extraction list 1", {}, {esc}, [] { RunExtractionList(1); }},
      {"extraction list 2", {}, {esc}, [] { RunExtractionList(2); }},
      {"extraction list 3", {}, {esc}, [] { RunExtractionList(3); }},
      {"extraction list 4", {}, {esc}, [] { RunExtractionList(4); }},
      {"deletion list", {}, {esc}, [] { RunStampList(true, 0); }},
      {"deletion list picking", {}, {esc}, [] { RunStampList(true, 1); }},
      {"new-registration list", {}, {esc}, [] { RunStampList(false, 0); }},
      {"new-registration list picking", {}, {esc}, [] { RunStampList(false, 1); }},
      {"addition list", {}, leaveAddition, [] { RunAdditionList(0); }},
      {"addition list picking", {}, {esc}, [] { RunAdditionList(1); }},
      {"record viewer", {}, {esc}, [] { record_viewer(DATA, ListCapacity(DATA), 0); }},
      {"record viewer of the database list", {ShiftFKey(8)}, leaveDatabase, [] { RunEditList(); }},
      {"record page over the addition list", {FKey(7)}, then({esc}, leaveAddition), [] { RunAdditionList(0); }},
      {"record page", {}, {esc}, [] { record_screen(RecordPageStart::CLEARED, 0); }},
      {"record edit form", {FKey(3)}, {esc, esc}, [] { record_screen(RecordPageStart::AT_POSITION, 0); }},
      {"file browser", {}, {esc}, [] { RunFileBrowser(); }},
      {"file content view", {' '}, {esc, esc}, [] { RunFileBrowser(); }},
      {"distribution screen", {}, {esc, 'q'}, [] { ShowDistributionScreen(); }},
      // The distribution's first run takes a key typed ahead as its stop key: 'x' is that key.
      {"result screen", {'x'}, {FKey(1)}, [] { ShowDistributionResult(); }},
      {"range erase in the database list", {FKey(10)}, then({esc}, leaveDatabase), [] { RunEditList(); }},
      {"range copy in the database list", {FKey(8)}, then({esc}, leaveDatabase), [] { RunEditList(); }},
      {"range erase in the deletion list", {FKey(10)}, {esc, esc}, [] { RunStampList(true, 0); }},
      {"range move in the addition list", {FKey(9)}, then({esc}, leaveAddition), [] { RunAdditionList(0); }},
      {"range erase in the match list", {FKey(5)}, {esc, esc}, [] { RunMatchList(3); }},
      {"range copy in the distribution screen", {ShiftFKey(10), '1'}, {esc, esc, 'q'}, [] { ShowDistributionScreen(); }},
  };
  for (const Place& p : places) Check(p);
}

}  // namespace
}  // namespace velm
