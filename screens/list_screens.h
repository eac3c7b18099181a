#pragma once
// Every record list screen beside the database list, for a screen that opens several:
// the match, extraction, deletion, new-registration and addition lists and the record
// viewer.

#include "screens/addition_list.h"
#include "screens/extraction_list.h"
#include "screens/match_list.h"
#include "screens/record_viewer.h"
#include "screens/stamp_lists.h"
