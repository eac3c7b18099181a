/*
 * Gathers the data files of one kind from a directory into the file list store, sorts them and
 * lets the user choose one. BuildFileList has to run first: it fills the store and sets the entry
 * count that sorting, removal and the chooser share. Entries travel as 512-byte records through
 * the store's one buffer, so each read or write replaces its contents. The chooser reports only an
 * index and the kind of choice; the entry itself is read with GetFileListEntry. Removing an entry
 * changes the list, not the disk.
 */
#include "screens/file_browser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "storage/data_file.h"
#include "storage/data_file_format.h"
#include "storage/file_access.h"
#include "screens/list_view.h"
#include "screens/screen_stack.h"
#include "storage/record_store.h"
#include "storage/scrambler.h"
#include "ui/dialog.h"
#include "ui/key_table.h"
#include "ui/list_cursor.h"
#include "ui/screen_lines.h"
#include "core/text_util.h"
#include "ui/window.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

const char* const SYSTEM_FILE_COMMENT = " < VELM ｼｽﾃﾑﾌｧｲﾙ > "_sj;

namespace {

// Entries 0 to g_count - 1 of the store are in use. Removal closes its gap, so the used ones stay
// together at the front.
int g_count = 0;

constexpr int kVisible = 15;

// Encodes straight into the shared store buffer and then writes the record. A failure is shown
// here, so callers only pass the -1 on.
int PutEntry(int index, const FileListEntry& e) {
  EncodeFileListEntry(e, StoreBuffer(FILE_LIST_STORE));
  if (PutStoreRecord(FILE_LIST_STORE, index) != 0) {
    ShowStoreError(FILE_LIST_STORE);
    return -1;
  }
  return 0;
}

std::string JoinDirectory(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  char last = directory.back();
  // A separator is added only where none stands: "A:" and "X.DAT" give "A:X.DAT", while "C:\D"
  // gives "C:\D\X.DAT".
  return last == '\\' || last == '/' || last == ':' ? directory + name : directory + "\\" + name;
}

std::string EntryLine(int index, const FileListEntry* e) {
  char line[160];
  // A missing or invalid entry still gets its number, counted from 1, and blanks that wipe what
  // the line showed before.
  if (!e || !e->valid) {
    std::snprintf(line, sizeof line, " %3d %-*s", index + 1, 73, "");
    return line;
  }
  DataFileInfo info;
  DecodeInfo(e->info, &info);
  char comment[32], identifier[16];
  // The texts are fitted to fixed widths so that the columns stay under the heading.
  fit_to_width(comment, info.comment, 20);
  char id[20] = {};
  // The copy goes into a zeroed, longer buffer, so the identifier is terminated even when it fills
  // all 15 bytes.
  std::memcpy(id, info.userIdentifier, 15);
  fit_to_width(identifier, id, 8);
  std::snprintf(line, sizeof line, " %3d [ %-*s ][%-*s][%d][%d][%-*s][%-*s] ", index + 1, 12, e->displayName, 20,
                comment, GetLe16(e->info + 72), GetLe16(e->info + 90), 8, identifier, 16,
                FormatStamp(info.createdAt).c_str());
  return line;
}

}  // namespace

// The record holds the header at 0, the info block at 128, the valid word at 384 and the display
// name at 386; the rest is zero. DecodeFileListEntry uses the same offsets, so both must change
// together.
void EncodeFileListEntry(const FileListEntry& e, uint8_t out[512]) {
  std::memset(out, 0, 512);
  std::memcpy(out, e.header, 128);
  std::memcpy(out + 128, e.info, 256);
  PutLe16(out + 384, e.valid);
  std::memcpy(out + 386, e.displayName, 13);
}

void DecodeFileListEntry(const uint8_t in[512], FileListEntry* e) {
  std::memcpy(e->header, in, 128);
  std::memcpy(e->info, in + 128, 256);
  e->valid = GetLe16(in + 384);
  std::memcpy(e->displayName, in + 386, 13);
  // Forces an end on the name, whatever the stored record holds in its last byte.
  e->displayName[12] = '\0';
}

// Packs a DOS date and time into one number, days times 10000 plus tens of seconds. Year field 10,
// March 5, 12:30:20 gives (3650 + 93 + 5) * 10000 + 45020 / 10 = 37484502. A valid time stays
// below 8640 and so never reaches the day part; times within the same ten seconds give equal keys.
int32_t FileDateKey(uint16_t date, uint16_t time) {
  int year = date >> 9, month = (date >> 5) & 15, day = date & 31;
  int hours = time >> 11, minutes = (time >> 5) & 63, seconds = (time & 31) * 2;
  return (year * 365 + month * 31 + day) * 10000 + (hours * 3600 + minutes * 60 + seconds) / 10;
}

int file_list_count() { return g_count; }

// On failure the error is shown and *e is left as it was.
int GetFileListEntry(int index, FileListEntry* e) {
  if (GetStoreRecord(FILE_LIST_STORE, index) != 0) {
    ShowStoreError(FILE_LIST_STORE);
    return -1;
  }
  DecodeFileListEntry(StoreBuffer(FILE_LIST_STORE), e);
  return 0;
}

int BuildFileList(const std::string& directory, int kind, int* count) {
  const int capacity = data_file_state().databaseCount * 100;
  FileListEntry empty;
  // All slots are emptied first, so a shorter list leaves no entries of the former directory
  // behind.
  for (int i = 0; i < capacity; ++i)
    if (PutEntry(i, empty) != 0) return -1;
  g_count = 0;
  std::string name;
  std::string pattern = JoinDirectory(directory, "*.*");
  // The search also ends when the store is full; further files are not listed.
  for (int r = FindFirstFile(pattern.c_str(), &name); r == 0 && g_count < capacity; r = FindNextFile(&name)) {
    // Twelve characters, 8 + 1 + 3, are the longest name that fits displayName with its
    // terminator.
    if (name.size() > 12) continue;
    std::string path = JoinDirectory(directory, name);
    int32_t size = 0;
    // A file too short for the header and info block cannot be a data file, and the read below
    // needs that many bytes.
    if (FileSize(path.c_str(), &size) != 0 || size < DATA_FILE_RECORDS_OFFSET) continue;
    FileListEntry e;
    uint8_t bytes[DATA_FILE_RECORDS_OFFSET];
    // Unlike a file of the wrong sort, one that cannot be read ends the build; *count is then not
    // set.
    if (ReadWholeFile(path.c_str(), bytes, sizeof bytes) != 0) {
      ShowFileError();
      return LastFileError();
    }
    std::memcpy(e.header, bytes, 128);
    std::memcpy(e.info, bytes + 128, 256);
    DataFileHeader header;
    DecodeHeader(e.header, &header);
    // The file stores its kind plus one, so kind 0 is looked for as 1.
    if (header.mark != DATA_FILE_MARK || header.kindWord != kind + 1) continue;
    DataFileInfo info;
    DecodeInfo(e.info, &info);
    // The block is unscrambled in place, in the entry's copy. The fields decoded above came from
    // the scrambled bytes, hence the second DecodeInfo below.
    if (info.scrambleFlag != 0) UnscrambleInfoBlock(e.info, info.scrambledKind);
    uint16_t date = 0, time = 0;
    GetFileTime(path.c_str(), &date, &time);
    // The file's own date is kept in the entry's copy of the info block, where SortFileList reads
    // it for SORT_BY_FILE_DATE. The file on disk is not changed.
    PutLe32(e.info + 108, FileDateKey(date, time));
    DecodeInfo(e.info, &info);
    // Only a file that has no comment and whose name fails the user name check is labelled as a
    // system file.
    if (info.comment[0] == '\0' && CheckUserFileName(name.c_str(), false, false) != 0) {
      std::memset(e.info, 0, 62);
      // At most 61 of the 62 cleared bytes are filled, so the comment stays terminated.
      std::strncpy(reinterpret_cast<char*>(e.info), SYSTEM_FILE_COMMENT, 61);
    }
    e.valid = 1;
    std::snprintf(e.displayName, sizeof e.displayName, "%s", ShortNameOf(name.c_str()).c_str());
    if (PutEntry(g_count, e) != 0) return -1;
    ++g_count;
  }
  // The loop normally ends with a find that fails, which is no error for the caller.
  SetFileError(0);
  SortFileList(SORT_BY_STAMP, true);
  *count = g_count;
  return 0;
}

// Reads the whole list into memory before writing anything back, so a failed read leaves the
// stored order untouched.
void SortFileList(FileSortKey by, bool descending) {
  std::vector<FileListEntry> entries(static_cast<size_t>(g_count));
  for (int i = 0; i < g_count; ++i)
    if (GetFileListEntry(i, &entries[static_cast<size_t>(i)]) != 0) return;
  auto key = [by](const FileListEntry& e) -> int64_t {
    // The creation stamp lies at offset 64 of the info block, the file date put in by
    // BuildFileList at 108.
    return by == SORT_BY_STAMP ? GetLe32(e.info + 64) : GetLe32(e.info + 108);
  };
  // Entries with equal keys keep their present order in both directions. The comparisons must stay
  // strict, since the sort requires that an entry never comes before itself.
  std::stable_sort(entries.begin(), entries.end(), [&](const FileListEntry& x, const FileListEntry& y) {
    if (by == SORT_BY_NAME) {
      int c = std::strcmp(x.displayName, y.displayName);
      return descending ? c > 0 : c < 0;
    }
    return descending ? key(x) > key(y) : key(x) < key(y);
  });
  for (int i = 0; i < g_count; ++i) PutEntry(i, entries[static_cast<size_t>(i)]);
}

// The return value is 0 for every way out; the outcome is in *outChoice. *outIndex is written only
// for CHOSEN, and refers to the list as sorted and shortened at that moment.
int ChooseDataFile(int kind, const std::string& directory, int column, int row, int* outIndex, FileChoice* outChoice) {
  // The list window: 15 lines of entries, the cursor line in the menus' colour. Lines
  // past the last entry show their numbers.
  ListView v;
  v.window = menu_window(column, row, 80, 18);
  v.window.title = "CDﾃﾞｰﾀﾌｧｲﾙ選択"_sj;
  v.source.heading = [] {
    return std::string(" NO. [ ﾌｧｲﾙ名       ][      メ    モ      ][W][S][作成者ID][作成日時        ] "_sj);
  };
  v.source.headingAttribute = attr::NORMAL;
  v.source.row = [](int index) {
    FileListEntry e;
    // The index is tested first, so the padding lines past the last entry cause no store read.
    const bool have = index < g_count && GetFileListEntry(index, &e) == 0;
    return EntryLine(index, have ? &e : nullptr);
  };
  // References into the list view, so the key actions below and list_draw work on the same cursor.
  int& top = v.top;
  int& current = v.current;
  auto draw = [&] {
    // Recomputed at each drawing because removal shortens the list; at least one page is kept so
    // that the window is filled.
    v.count = std::max(g_count, kVisible);
    v.window.cursorRow = static_cast<int16_t>(current - top);
    text_wind_open(v.window);
    list_draw(v);
    char path[96];
    std::snprintf(path, sizeof path, "PATH = [ %-*s ]", 64, directory.c_str());
    put_text_at(2, 21, path);
  };
  const char* const labels[10] = {" 取消"_sj, "名前小"_sj, "名前大"_sj, "日時小"_sj, "日時大"_sj, " 表示"_sj, "", "", " 入力"_sj, " 選択"_sj};
  // The list's movement: a page is the window's 15 lines, with SHIFT 100 entries, with
  // GRPH 1000; the cursor stays on its entry while the entry is on the page. The cursor
  // reaches the entries listed when the window opened: one removed with SHIFT+DEL leaves
  // an empty line at the end, where RETURN does nothing.
  const int listed = g_count;
  auto moveBy = [&](KeyCode k) {
    return [&, k] {
      // The page is cut to the number of files: with 4 listed, the cursor moves among 4 lines and
      // not into the blank ones.
      ListCursor c{top, current - top, listed, std::min(kVisible, listed)};
      // GRPH is tested first, so it wins when SHIFT is held as well.
      const int step = shift_pressed(shift::GRPH) ? 1000 : shift_pressed(shift::SHIFT) ? 100 : kVisible;
      cursor_move(c, k, shift_pressed(shift::SHIFT) != 0, Paging{PageRule::KEEP_ENTRY, step});
      top = c.top;
      current = c.current();
      return RedrawAll();
    };
  };
  auto moved = [](std::function<void()> f) {
    // The action is copied into the returned function, which lives on in the key table.
    return [f] {
      f();
      return RedrawAll();
    };
  };
  auto sortBy = [&](FileSortKey order, bool descending) {
    return moved([&top, &current, order, descending] {
      SortFileList(order, descending);
      // After sorting, the old position would point to another file, so the cursor returns to the
      // first entry.
      top = current = 0;
    });
  };
  // The chosen file: its index and key 0 (chosen), when the entry holds a data file.
  auto choose = [&] {
    FileListEntry e;
    // Empty lines can hold the cursor; there the window is only redrawn and stays open.
    if (current >= g_count || GetFileListEntry(current, &e) != 0 || !e.valid) return RedrawAll();
    *outIndex = current;
    *outChoice = FileChoice::CHOSEN;
    return Leave(0);
  };
  KeyTable keys{"CDﾃﾞｰﾀﾌｧｲﾙ選択"_sj, {
      {{key::UP, key::LEFT}, nullptr, "上へ移ります(Shift で窓の先頭へ)。"_sj, moveBy(key::UP)},
      {{key::DOWN, key::RIGHT}, nullptr, "下へ移ります(Shift で窓の最後へ)。"_sj, moveBy(key::DOWN)},
      {{key::HOME_CLR}, nullptr, "最初のﾌｧｲﾙへ移ります。"_sj, moveBy(key::HOME_CLR)},
      {{key::SHIFT_HOME_CLR}, nullptr, "最後のﾌｧｲﾙへ移ります。"_sj, moveBy(key::SHIFT_HOME_CLR)},
      {{key::ROLL_UP}, nullptr, "次のﾍﾟｰｼﾞ(Shift で100件、Alt で1000件)へ移ります。"_sj, moveBy(key::ROLL_UP)},
      {{key::ROLL_DOWN}, nullptr, "前のﾍﾟｰｼﾞ(Shift で100件、Alt で1000件)へ移ります。"_sj,
       moveBy(key::ROLL_DOWN)},
      {{key::DEL}, nullptr, "Shift を押しながら: ｶｰｿﾙ位置のﾌｧｲﾙを一覧から外します。"_sj, moved([&] {
         if (current >= g_count) return;
         // Each later entry moves up one slot and the last one is emptied: with 5 entries and the
         // cursor on index 1, entries 2 to 4 move to 1 to 3, slot 4 is cleared and 4 remain.
         for (int i = current; i + 1 < g_count; ++i) {
           FileListEntry e;
           GetFileListEntry(i + 1, &e);
           PutEntry(i, e);
         }
         PutEntry(g_count - 1, FileListEntry{});
         --g_count;
         // After the last entry is removed the cursor steps back to the new last one, or to 0 when
         // the list is empty.
         current = std::min(current, std::max(g_count - 1, 0));
       }),
       [] { return shift_pressed(shift::SHIFT) != 0; }},
      {{FKey(2)}, labels[1], "名前の小さい順に並べます。"_sj, sortBy(SORT_BY_NAME, false)},
      {{FKey(3)}, labels[2], "名前の大きい順に並べます。"_sj, sortBy(SORT_BY_NAME, true)},
      {{FKey(4)}, labels[3], "作成日時の古い順に並べます。"_sj, sortBy(SORT_BY_STAMP, false)},
      {{FKey(5)}, labels[4], "作成日時の新しい順に並べます。"_sj, sortBy(SORT_BY_STAMP, true)},
      {{CtrlFKey(4)}, nullptr, "ﾌｧｲﾙの日時の古い順に並べます。"_sj, sortBy(SORT_BY_FILE_DATE, false)},
      {{CtrlFKey(5)}, nullptr, "ﾌｧｲﾙの日時の新しい順に並べます。"_sj, sortBy(SORT_BY_FILE_DATE, true)},
      {{FKey(6), ' '}, labels[5], "ﾌｧｲﾙの中身を表示します(Enter でそのﾌｧｲﾙを選びます)。"_sj, [&] {
         FileListEntry e;
         if (current >= g_count || GetFileListEntry(current, &e) != 0 || !e.valid) return RedrawAll();
         PushScreen();
         DataFileInfo info;
         DecodeInfo(e.info, &info);
         std::string name = e.displayName;
         // Spaces in the display name are taken out before it serves as a file name.
         name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
         int viewed = ShowFileContents(JoinDirectory(directory, name), kind, info.comment);
         PopScreen();
         // Only Enter in the viewer chooses the file; the other ways out lead back to the list.
         if (viewed != key::RETURN) return RedrawAll();
         *outIndex = current;
         *outChoice = FileChoice::CHOSEN;
         return Leave(0);
       }},
      {{FKey(10), key::RETURN}, labels[9], "ｶｰｿﾙ位置のﾌｧｲﾙを選びます。"_sj, choose},
      {{FKey(9)}, labels[8], "ﾌｧｲﾙ名を入力します。"_sj, [outChoice] {
         *outChoice = FileChoice::TYPE_NAME;
         return Leave(0);
       }},
      {{key::F1, key::ESC}, 0, labels[0], "選ばずに戻ります。"_sj, [outChoice] {
         *outChoice = FileChoice::CANCELLED;
         return Leave(0);
       }},
  }};
  add_help_entry(keys);
  key_table_bars(keys, attr::COMMAND_BAR, attr::COMMAND_BAR2);
  draw();
  *outChoice = FileChoice::CANCELLED;
  // Every entry but HELP ends with the list drawn again, the page following the cursor;
  // the keys typed ahead while the list was made are kept.
  run_list_loop(v, keys, [&] {
    if (current < top) top = current;
    // Scrolls just far enough: with the cursor on 20 and the top at 0, the top becomes 20 - 15 + 1
    // = 6 and entry 20 is the last line.
    if (current >= top + kVisible) top = current - kVisible + 1;
    draw();
  });
  text_wind_close(v.window);
  clear_from_row(1);
  return 0;
}

}  // namespace velm
