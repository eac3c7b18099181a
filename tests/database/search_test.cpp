/*
 * Puts records at chosen slots of the lists, runs the search, extraction, sort and slot functions
 * on them, and reads the lists back. A key record and a spec go in; a result is spread over the
 * spec, the counters of search_state() and the list that receives the copies, BAGR for matches and
 * REF_ for extractions. Each copy's registrationPosition names the slot in DATA it came from. The
 * lists and the spec keep their state between the calls of a test, so later steps build on earlier
 * ones.
 */
#include "database/search.h"

#include <algorithm>
#include <random>
#include <vector>

#include "database/record_lists.h"
#include "tests/database/database_fixture.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

using test::DatabaseTest;

class SearchTest : public DatabaseTest {};

// "123" has to match from the first character: slots 3 ("1234") and 7 ("123") qualify, slot 0
// ("0123") does not, and slot 4 is passed over because its inUse is 0.
TEST_F(SearchTest, PrefixMatchesOfTheBarcode) {
  Put(DATA, 0, Record("0123"));
  Put(DATA, 3, Record("1234"));
  CdRecord unused = Record("123");
  unused.inUse = 0;
  Put(DATA, 4, unused);
  Put(DATA, 7, Record("123"));
  CdRecord key = Record("123");
  SearchSpec query;
  ASSERT_EQ(find_first_match(key, &query), 0);
  EXPECT_EQ(query.foundPosition, 3);
  EXPECT_EQ(query.found, 1);
  ASSERT_EQ(collect_matches(key, &query), 0);
  EXPECT_EQ(search_state().matchCount, 2);
  // Collecting goes on to slot 7, yet foundPosition stays at the first match.
  EXPECT_EQ(query.foundPosition, 3);
  EXPECT_STREQ(Get(BAGR, 0).barcode, "1234");
  EXPECT_EQ(Get(BAGR, 0).registrationPosition, 3);
  EXPECT_EQ(Get(BAGR, 1).registrationPosition, 7);

  // A blank or empty key matches nothing instead of being a prefix of every barcode. The call
  // still returns 0, so only found and foundPosition tell that there was no match.
  SearchSpec none;
  CdRecord blanks = Record("              ");  // the whole field width of blanks
  ASSERT_EQ(find_first_match(blanks, &none), 0);
  EXPECT_EQ(none.found, 0);
  EXPECT_EQ(none.foundPosition, -1);
  ASSERT_EQ(find_first_match(Record(""), &none), 0);
  EXPECT_EQ(none.found, 0);
}

TEST_F(SearchTest, ArtistCodeIgnoringBlanksAndSkippingTitles) {
  CdRecord a = Record("1"), b = Record("2"), c = Record("3");
  std::strcpy(a.artistCode, "ABCD");
  std::strcpy(b.artistCode, "AB　CD"_sj);  // a full-width blank
  std::strcpy(c.artistCode, "ABCD");
  c.infoAttribute = 1;
  Put(DATA, 0, a);
  Put(DATA, 1, b);
  Put(DATA, 2, c);
  CdRecord key = Record("x");
  std::strcpy(key.artistCode, "AB CD");
  SearchSpec query;
  query.keyField = SearchField::ARTIST_CODE;
  query.ignoreBlanks = 1;
  ASSERT_EQ(collect_matches(key, &query), 0);
  // With blanks ignored on both sides, "AB CD", "ABCD" and the code with the full-width blank are
  // all equal.
  EXPECT_EQ(search_state().matchCount, 3);
  query.skipTitles = 1;
  ASSERT_EQ(collect_matches(key, &query), 0);
  EXPECT_EQ(search_state().matchCount, 2);
  query.ignoreBlanks = 0;
  ASSERT_EQ(collect_matches(key, &query), 0);
  // Compared as they stand, the key's single-byte blank equals neither "ABCD" nor the two-byte
  // blank, so nothing is left.
  EXPECT_EQ(search_state().matchCount, 0);
}

TEST_F(SearchTest, CollectStopsAtTheMatchListCapacity) {
  for (int i = 0; i < 150; ++i) Put(DATA, i, Record("9"));
  SearchSpec query;
  ASSERT_EQ(collect_matches(Record("9"), &query), 0);
  // The 50 matches beyond the capacity are dropped without an error: a count of 100 can mean that
  // there are more.
  EXPECT_EQ(search_state().matchCount, 100);
  int free = -1;
  ASSERT_EQ(first_free_slot(&free), 0);
  EXPECT_EQ(free, 150);
  for (int i = 150; i < 500; ++i) Put(DATA, i, Record("9"));
  ASSERT_EQ(first_free_slot(&free), 0);
  // A full list is no error either: the position comes back as 500, one past the last slot, and
  // must be checked before it is used.
  EXPECT_EQ(free, 500);
}

TEST_F(SearchTest, ExtractionByKeyAndDates) {
  CdRecord r = Record("4988");
  r.kind = 1;
  r.releaseDate = 19970224;
  Put(DATA, 0, r);
  r.kind = 2;
  std::strcpy(r.barcode, "49880");
  r.releaseDate = 19970301;
  Put(DATA, 1, r);
  // The same record is put again, so slot 2 keeps kind 2 and barcode "49880" from slot 1 and
  // differs only in having no date.
  r.releaseDate = 0;
  Put(DATA, 2, r);
  ExtractSpec query;
  query.mode = ExtractMode::BY_KEY;
  query.kindFilter = 5;
  query.keyType = 0;
  CdRecord key = Record("4988");
  ASSERT_EQ(run_extraction(key, &query), 0);
  EXPECT_EQ(search_state().extractionCount, 3);
  // Kind filter 5 lets kinds 1 and 2 through, while filter 1 below leaves slot 0 alone.
  EXPECT_EQ(Get(REF_, 2).registrationPosition, 2);
  query.kindFilter = 1;
  ASSERT_EQ(run_extraction(key, &query), 0);
  EXPECT_EQ(search_state().extractionCount, 1);

  query.kindFilter = 5;
  query.keyType = 4;
  query.fromDate = 19970331;  // entered backwards
  query.toDate = 19970201;
  ASSERT_EQ(run_extraction(key, &query), 0);
  // The bounds are put in order first: 19970224 and 19970301 lie within 19970201 to 19970331, and
  // the record with date 0 does not.
  EXPECT_EQ(search_state().extractionCount, 2);
  query.fromDate = query.toDate = 0;  // 0..0: records without the date
  ASSERT_EQ(run_extraction(key, &query), 0);
  EXPECT_EQ(search_state().extractionCount, 1);
  EXPECT_EQ(query.nextPosition, 500);

  data_file_state().loaded[DATA] = 0;
  // The key answers the message box; the run then ends with 0 as its result and found cleared.
  device.PushKey('y');
  ASSERT_EQ(run_extraction(key, &query), 0);
  EXPECT_TRUE(Shown("ﾃﾞｰﾀﾍﾞｰｽﾃﾞｰﾀを読み込んでありません！"_sj));
  EXPECT_EQ(query.found, 0);
}

TEST_F(SearchTest, LatestData) {
  time_t now = 1766275200;  // 2025-12-21 00:00 UTC
  SetClockForTesting([&] { return now; });
  const int32_t today = TodayDate();
  auto daysFrom = [&](int days) {
    CivilTime c = LocalClockNow();
    struct tm tm {};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    // The day may fall outside the month, and mktime carries it over: on 21 December, -30 gives
    // day -9, which is 21 November. Noon keeps an hour's daylight-saving shift from changing the
    // date.
    tm.tm_mday = c.day + days;
    tm.tm_hour = 12;
    mktime(&tm);
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
  };
  struct Entry { int days; int info; };
  // Range 0 takes slots 0 and 1: 31 days is one too many, tomorrow has not come, and infoAttribute
  // 0 is left out even when dated today. Range 1 also takes the older slot 2, and range 3 only the
  // one still to come.
  const Entry entries[] = {{0, 1}, {-30, 2}, {-31, 1}, {1, 1}, {0, 0}};
  for (int i = 0; i < 5; ++i) {
    CdRecord r = Record("L");
    r.rentalStartDate = daysFrom(entries[i].days);
    r.infoAttribute = static_cast<int16_t>(entries[i].info);
    Put(DATA, i, r);
  }
  EXPECT_EQ(Get(DATA, 0).rentalStartDate, today);
  ExtractSpec query;
  query.latestKind = 5;
  query.latestRange = 0;
  ASSERT_EQ(run_extraction(Record(""), &query), 0);
  EXPECT_EQ(search_state().extractionCount, 2);  // today and 30 days ago
  EXPECT_EQ(Get(REF_, 1).registrationPosition, 1);
  query.latestRange = 1;
  ASSERT_EQ(run_extraction(Record(""), &query), 0);
  EXPECT_EQ(search_state().extractionCount, 3);
  query.latestRange = 3;
  ASSERT_EQ(run_extraction(Record(""), &query), 0);
  EXPECT_EQ(search_state().extractionCount, 1);
  EXPECT_EQ(Get(REF_, 0).registrationPosition, 3);
  // The clock function refers to the local now, so it has to go before the test returns.
  SetClockForTesting(nullptr);
}

TEST_F(SearchTest, SortsAreStableWithEmptySlotsBehind) {
  struct Row { const char* barcode; int32_t release; };
  const Row rows[] = {{"B", 19970101}, {"A", 0}, {"C", 19980101}, {"A", 19970101}};
  int slot = 0;
  for (const auto& row : rows) {
    CdRecord r = Record(row.barcode);
    r.releaseDate = row.release;
    // The title holds the order of entry, which lets the two "A" rows be told apart after a sort.
    std::snprintf(r.title, sizeof r.title, "%d", slot);
    Put(NEW_, slot * 2 + 1, r);  // gaps before and between
    ++slot;
  }
  auto titles = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += Get(NEW_, i).inUse ? Get(NEW_, i).title : "-";
    return s;
  };
  ASSERT_EQ(sort_list(NEW_, 500, SORT_RELEASE_DATE, false), 0);
  EXPECT_EQ(titles(5), "2031-");  // newest first, equal dates keep their order, 0 last
  ASSERT_EQ(sort_list(NEW_, 500, SORT_RELEASE_DATE, true), 0);
  // Each sort starts from the result of the one before. Oldest first is not the plain reverse:
  // rows 0 and 3 share a date and stay in that order.
  EXPECT_EQ(titles(4), "1032");
  ASSERT_EQ(sort_list(NEW_, 500, SORT_BARCODE, false), 0);
  EXPECT_EQ(titles(4), "1302");  // A(1) A(3) B C, stable
  ASSERT_EQ(sort_list(NEW_, 500, SORT_BARCODE, true), 0);
  EXPECT_EQ(titles(4), "2013");
}

TEST_F(SearchTest, PositionKeyPutsTheTitleEntryFirst) {
  for (int i = 0; i < 3; ++i) {
    CdRecord r = Record("X");
    r.trackCount = 3;
    r.trackPosition = static_cast<int16_t>(3 - i);
    r.infoAttribute = static_cast<int16_t>(i == 2 ? 1 : 0);
    std::snprintf(r.title, sizeof r.title, "%d", i);
    Put(SHUF, i, r);
  }
  ASSERT_EQ(sort_list(SHUF, 18, SORT_POSITION, false), 0);
  EXPECT_STREQ(Get(SHUF, 0).title, "2");
  EXPECT_STREQ(Get(SHUF, 1).title, "1");
  EXPECT_STREQ(Get(SHUF, 2).title, "0");
}

TEST_F(SearchTest, ReorganisedDatabaseEqualsThreeStablePasses) {
  // The fixed seed makes a failure repeatable, and the small ranges of values make equal keys come
  // up, where only a stable sort gives the expected titles.
  std::mt19937 random(5);
  std::vector<CdRecord> records;
  for (int i = 0; i < 500; ++i) {
    char barcode[16];
    std::snprintf(barcode, sizeof barcode, "%d", static_cast<int>(random() % 20));
    CdRecord r = Record(barcode);
    r.rentalStartDate = 19970100 + static_cast<int>(random() % 5);
    r.trackPosition = static_cast<int16_t>(1 + random() % 4);
    r.trackCount = 4;
    r.infoAttribute = static_cast<int16_t>(random() % 3);
    std::snprintf(r.title, sizeof r.title, "%d", i);
    records.push_back(r);
    Put(DATA, i, r);  // a full list
  }
  ASSERT_EQ(reorganise_database(500), 0);
  // The order by hand: rental start newest first, then barcode, then the position key.
  std::vector<CdRecord> expected = records;
  std::stable_sort(expected.begin(), expected.end(), [](const CdRecord& x, const CdRecord& y) {
    if (x.rentalStartDate != y.rentalStartDate) return x.rentalStartDate > y.rentalStartDate;
    // Barcodes compare as text, so "10" comes before "2".
    int c = std::strcmp(x.barcode, y.barcode);
    if (c != 0) return c < 0;
    // A title entry at position 3 has key 3 and precedes a track at position 1, whose key is 101.
    // The 100 is enough because positions here end at 4.
    auto key = [](const CdRecord& r) { return r.trackPosition + (r.infoAttribute == 1 ? 0 : 100); };
    return key(x) < key(y);
  });
  for (int i = 0; i < 500; ++i) ASSERT_STREQ(Get(DATA, i).title, expected[i].title) << i;

  system_control().SetWord(sysoff::DATABASE_SORT, 1);  // "しない"
  Put(DATA, 0, Record("ZZZ"));
  // The result is 0 although nothing was sorted, so it does not tell whether the order changed.
  ASSERT_EQ(reorganise_database(500), 0);
  EXPECT_STREQ(Get(DATA, 0).barcode, "ZZZ");
}

TEST_F(SearchTest, SlotOperationsAndStampedLists) {
  for (int i = 0; i < 3; ++i) Put(SHUF, i, Record(std::to_string(i).c_str()));
  // Inserting gives 0, empty, 1, 2; removing slot 0 then moves the rest up to empty, 1, 2. The
  // empty slot moves along like an entry and is not closed up.
  ASSERT_EQ(insert_slot(SHUF, 1), 0);
  EXPECT_STREQ(Get(SHUF, 0).barcode, "0");
  EXPECT_EQ(Get(SHUF, 1).inUse, 0);
  EXPECT_STREQ(Get(SHUF, 2).barcode, "1");
  ASSERT_EQ(remove_slot(SHUF, 0), 0);
  EXPECT_EQ(Get(SHUF, 0).inUse, 0);
  EXPECT_STREQ(Get(SHUF, 1).barcode, "1");
  EXPECT_EQ(Get(SHUF, 17).inUse, 0);

  // A clock that stands still makes StampNow() in the checks equal to the stamp given when a
  // record was added.
  SetClockForTesting([] { return time_t{900000000}; });
  // One more than the 500 slots: the last add pushes "0" out at the bottom and still returns 0.
  for (int i = 0; i < 501; ++i) ASSERT_EQ(add_to_deletion_list(Record(std::to_string(i).c_str())), 0);
  EXPECT_STREQ(Get(DEL_, 0).barcode, "500");  // newest first
  EXPECT_STREQ(Get(DEL_, 499).barcode, "1");  // the oldest fell out
  EXPECT_EQ(Get(DEL_, 0).deletedAt, StampNow());
  ASSERT_EQ(add_to_new_registration_list(Record("N")), 0);
  EXPECT_EQ(Get(NEW_, 0).registeredAt, StampNow());
  EXPECT_EQ(Get(NEW_, 0).deletedAt, 0);
  SetClockForTesting(nullptr);
}

}  // namespace
}  // namespace velm
