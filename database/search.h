#pragma once
// Searching the database by code or text, extracting records into the extraction list,
// sorting a record list and reorganising the database before it is saved.

#include <cstdint>

#include "core/cd_record.h"

namespace velm {

struct SearchSpec {
  int16_t skipTitles = 0;
  int16_t keyField = 2;  // 0 title, 1 artist, 2 barcode, 3 artist code
  int16_t ignoreBlanks = 0;
  int16_t reserved = 0;
  int16_t foundPosition = -1;
  int16_t found = 0;
  int16_t startPosition = 0;
  int16_t listColumn = 0, listRow = 0, listMode = 0, listCount = 0;
  int16_t chosenEntry = 0, listResult = 0;
};

struct ExtractSpec {
  int16_t mode = 1;  // 0 by key, 1 latest data
  int16_t kindFilter = 0;
  int16_t keyType = 0;  // 0 barcode, 1 user code, 2 artist code, 3 artist, 4-6 dates
  int16_t latestKind = 0;
  int16_t latestRange = 2;  // 0 30 days, 1 60, 2 90, 3 not yet started
  int16_t ignoreBlanks = 1;
  int16_t startPosition = 0;
  int16_t reserved = 0;
  int16_t found = 0;
  int16_t nextPosition = 0;
  int32_t fromDate = 0, toDate = 0;
  int16_t listColumn = 0, listRow = 0, listMode = 0, listCount = 0;
  int16_t chosenEntry = 0, listResult = 0;
};

// The counts of entries kept with the match list and the extraction list.
struct SearchState {
  int matchCount = 0;
  int extractionCount = 0;
};
SearchState& search_state();

// Prefix match of a key against a field of `width` bytes.
bool TextMatches(const char* key, const char* field, int width, bool ignoreBlanks, bool rejectAllBlankKey);

int find_first_match(const CdRecord& key, SearchSpec* query);
int collect_matches(const CdRecord& key, SearchSpec* query);
int first_free_slot(int* position);
int run_extraction(const CdRecord& key, ExtractSpec* query);

enum SortKey { SORT_BARCODE = 0, SORT_ARTIST_CODE = 1, SORT_REGISTRATION_DATE = 2, SORT_RELEASE_DATE = 3,
               SORT_RENTAL_START = 4, SORT_POSITION = 5 };
// Packs the used slots of the first `count` to the front and sorts them, stably.
int sort_list(int kind, int count, int keyChoice, bool reverse);
int reorganise_database(int count);

}  // namespace velm
