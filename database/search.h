#pragma once
// Searching the database by code or text, extracting records into the extraction list,
// sorting a record list and reorganising the database before it is saved.

#include <cstdint>

#include "core/cd_record.h"

namespace velm {

// The field of a record a search compares with the key record's.
enum class SearchField : int16_t { TITLE = 0, ARTIST = 1, BARCODE = 2, ARTIST_CODE = 3 };

// The code the code lines look up (the settings' search code mode).
enum SearchCodeMode : int16_t { SEARCH_BY_BARCODE = 0, SEARCH_BY_ARTIST_CODE = 1 };

// What the match list is opened for: its keys and its results follow from it.
enum class MatchListMode : int16_t { REGISTRATION = 0, DISTRIBUTION = 1, CODE_LOOKUP = 2, DELETION = 3 };

// How the match list was left (SearchSpec::listResult). The numbers mean different things
// in the different modes, and each mode has its own number for ESC.
enum MatchResult : int16_t {
  MATCH_CHOSEN = 0,              // the entry at chosenEntry was taken (registration: to replace)
  MATCH_ADD_NEW = 1,             // registration: the record goes into a free slot instead
  MATCH_REGISTRATION_LEFT = 2,   // registration: ESC
  MATCH_TAKE_ALL = 1,            // distribution: every match is taken
  MATCH_NONE_IS_IT = 2,          // distribution: none of them is the record
  MATCH_DISTRIBUTION_LEFT = 3,   // distribution: ESC
  MATCH_LOOKUP_LEFT = 1,         // code lookup: ESC
  MATCH_DELETION_LEFT = 0,       // deletion: ESC
};

// A search of the database by a field of a key record, and the match list over its matches.
struct SearchSpec {
  int16_t skipTitles = 0;
  SearchField keyField = SearchField::BARCODE;
  int16_t ignoreBlanks = 0;
  int16_t reserved = 0;
  int16_t foundPosition = -1;
  int16_t found = 0;
  int16_t startPosition = 0;
  int16_t listColumn = 0, listRow = 0;
  MatchListMode listMode = MatchListMode::REGISTRATION;
  int16_t listCount = 0;
  int16_t chosenEntry = 0;
  MatchResult listResult = MATCH_CHOSEN;
};

// What an extraction takes: the records that agree with a key, or the latest data.
enum class ExtractMode : int16_t { BY_KEY = 0, LATEST = 1 };

// The key of an extraction by key: a code or the artist (compared with the key record's),
// or a date (within the date range). Also the index of the key menu's entries.
enum ExtractKey : int16_t {
  EXTRACT_BARCODE = 0,
  EXTRACT_USER_CODE = 1,
  EXTRACT_ARTIST_CODE = 2,
  EXTRACT_ARTIST = 3,
  EXTRACT_RELEASE_DATE = 4,
  EXTRACT_REGISTRATION_DATE = 5,
  EXTRACT_RENTAL_START = 6,
};

// The kind filter's "all kinds" (the kinds themselves are 0 to 4).
constexpr int16_t ALL_KINDS = 5;

// The latest data's period: rental started within 30, 60 or 90 days, or not yet started.
enum LatestRange : int16_t { LATEST_30_DAYS = 0, LATEST_60_DAYS = 1, LATEST_90_DAYS = 2, LATEST_NOT_STARTED = 3 };

// What the extraction list is opened for.
enum class ExtractionListMode : int16_t { VIEW = 1, PICK = 2, MARK = 3, GO_TO = 4 };

// How the extraction list was left: an entry taken (or, in view and mark mode, the list
// closed), or left without one.
enum class ExtractionResult : int16_t { CHOSEN = 0, CANCELLED = 1 };

// An extraction into the extraction list, and the list over what it found.
struct ExtractSpec {
  ExtractMode mode = ExtractMode::LATEST;
  int16_t kindFilter = 0;  // a kind, or ALL_KINDS
  int16_t keyType = EXTRACT_BARCODE;  // an ExtractKey
  int16_t latestKind = 0;  // a kind, or ALL_KINDS
  int16_t latestRange = LATEST_90_DAYS;  // a LatestRange
  int16_t ignoreBlanks = 1;
  int16_t startPosition = 0;
  int16_t reserved = 0;
  int16_t found = 0;
  int16_t nextPosition = 0;
  int32_t fromDate = 0, toDate = 0;
  int16_t listColumn = 0, listRow = 0;
  ExtractionListMode listMode = ExtractionListMode::VIEW;
  int16_t listCount = 0;
  int16_t chosenEntry = 0;
  ExtractionResult listResult = ExtractionResult::CHOSEN;
};

// A search by barcode with the blanks kept, as the code line and the registration look a
// record up.
inline SearchSpec barcode_search() {
  SearchSpec query;
  query.keyField = SearchField::BARCODE;
  query.ignoreBlanks = 0;
  return query;
}

// The counts of entries kept with the match list and the extraction list.
struct SearchState {
  int matchCount = 0;
  int extractionCount = 0;
};
// The counts of the run.
SearchState& search_state();

// Prefix match of a key against a field of `width` bytes.
bool TextMatches(const char* key, const char* field, int width, bool ignoreBlanks, bool rejectAllBlankKey);

// The first used database record from query->startPosition whose field agrees with the
// key's (query->found, foundPosition); 0, or -1 after a record-store error.
int find_first_match(const CdRecord& key, SearchSpec* query);
// Every agreeing record into the match list (search_state().matchCount, foundPosition
// the first); 0, or -1 after a record-store error.
int collect_matches(const CdRecord& key, SearchSpec* query);
// The first unused database slot (the database's size when it is full); 0, or -1.
int first_free_slot(int* position);
// The records the extraction takes into the extraction list
// (search_state().extractionCount); 0, or -1 after a record-store error.
int run_extraction(const CdRecord& key, ExtractSpec* query);

// The keys a list is sorted by (the sort menu's entries in their order).
enum SortKey { SORT_BARCODE = 0, SORT_ARTIST_CODE = 1, SORT_REGISTRATION_DATE = 2, SORT_RELEASE_DATE = 3,
               SORT_RENTAL_START = 4, SORT_POSITION = 5 };
// Packs the used slots of the first `count` to the front and sorts them, stably.
int sort_list(int kind, int count, int keyChoice, bool reverse);
// The database sorted before a save (by position, barcode and rental start) unless the
// settings say not to; 0, or -1.
int reorganise_database(int count);

}  // namespace velm
