/*
 * Offers database tracks for the time left on the tape and adds the chosen ones to the working
 * set. fill_suggestions makes sure a tape length is set, works out the free time from the records
 * in use, and hands it to a list of single tracks or to the best pair. Both take their candidates
 * from Fits and add through AddToWorkingSet, which reads the database record afresh. The list of
 * single tracks overwrites the REF_ list.
 */
#include "screens/fill_suggestions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/correction.h"
#include "core/user_port.h"
#include "screens/screen_stack.h"
#include "screens/list_view.h"
#include "distribution/distribution.h"
#include "distribution/what_fits.h"
#include "screens/result_screen.h"
#include "storage/data_file.h"
#include "storage/file_access.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/dialog.h"
#include "ui/screen_lines.h"
#include "core/text_util.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

// The first two entries must stay in the order of FillChoice, since the menu's result is compared
// with those values.
const char* const kChoices[3] = {"1:１曲で合う曲"_sj, "2:２曲で埋める"_sj, "0:取り消し"_sj};
const char* const kListBar[10] = {" 取消"_sj, "", " JUMP", "", "", "", "", "", "", " 追加"_sj};
// The entries of the first menu.
enum FillChoice { kSingleTrack = 0, kPairOfTracks = 1 };

// The working set as it stands: its records, the total of their times, the free slots.
struct WorkingSet {
  // Packed without the unused slots, so an index here is not a slot number.
  std::vector<CdRecord> records;
  int64_t total = 0;
  int freeSlots = 0;
};
WorkingSet ReadWorkingSet() {
  WorkingSet w;
  for (int slot = 0; slot < MAX_TAPE_TRACKS; ++slot) {
    CdRecord r;
    // A slot that cannot be read is counted like an unused one and adds no time.
    if (GetListRecord(SHUF, slot, &r) != 0 || !r.inUse) {
      ++w.freeSlots;
      continue;
    }
    w.records.push_back(r);
    w.total += r.time;
  }
  return w;
}

// The database record of a candidate into the first free slot, corrected as every
// addition is.
bool AddToWorkingSet(const FillCandidate& c) {
  CdRecord r;
  if (GetListRecord(DATA, c.position, &r) != 0) return false;
  for (int slot = 0; slot < MAX_TAPE_TRACKS; ++slot) {
    CdRecord s;
    if (GetListRecord(SHUF, slot, &s) != 0) return false;
    if (s.inUse) continue;
    // The stored time is corrected here, once. The candidate's own time has the correction already
    // and serves for choosing and display, so it must not be passed through this again.
    r.time = ApplyCorrection(CORRECT_FORWARD, r.time);
    r.inUse = 1;
    return PutListRecord(SHUF, slot, r) == 0;
  }
  return false;
}

void Message(const char* text) { error_box(text); }

// The database list as it is stored, up to a slot that cannot be read (after its error box).
std::vector<CdRecord> ReadDatabase() {
  // No slot is left out, not even an unused one, so an index in this vector is also the record's
  // position in DATA. Candidates are looked up again by that position.
  std::vector<CdRecord> records;
  const int count = ListCapacity(DATA);
  records.reserve(static_cast<size_t>(count));
  for (int p = 0; p < count; ++p) {
    const uint8_t* image = StoreImage(DATA, p);
    if (!image) {
      ShowStoreError(DATA);
      break;
    }
    DecodeRecord(image, &records.emplace_back());
  }
  return records;
}

// The database tracks that fit into `freeTime`, with the correction every addition gets.
std::vector<FillCandidate> Fits(int64_t freeTime, const std::vector<CdRecord>& working) {
  // With no time left the database is not read at all.
  if (freeTime <= 0) return {};
  return FindSingleFits(freeTime, ReadDatabase(), system_control().correction.correctionRatio, working);
}

// The single tracks that fit, in a list over the extraction list's slots; Enter adds one.
bool ChooseSingle(int64_t freeTime, const std::vector<CdRecord>& working) {
  const std::vector<FillCandidate> fits = Fits(freeTime, working);
  if (fits.empty()) {
    Message("残り時間に合う曲がありません。"_sj);
    return false;
  }
  // There may be more fits than REF_ has slots; the rest are not listed, though the bottom line
  // still gives the full number.
  const int shown = std::min<int>(static_cast<int>(fits.size()), ListCapacity(REF_));
  ClearListFrom(REF_, 0);
  for (int i = 0; i < shown; ++i) {
    CdRecord r;
    if (GetListRecord(DATA, fits[static_cast<size_t>(i)].position, &r) != 0) return false;
    // The row shows the corrected time, the one that was compared with the free time, instead of
    // the stored one.
    r.time = fits[static_cast<size_t>(i)].time;
    r.registrationPosition = static_cast<int16_t>(fits[static_cast<size_t>(i)].position);
    PutListRecord(REF_, i, r);
  }
  ListView v = make_list_view(REF_, ROWS_FILL, 8, 5, 65, 16, "残り時間に合う曲"_sj);
  // The list has at least 10 rows even for fewer fits. With 3 fits, rows 3 to 9 are empty and the
  // add key does nothing there.
  v.count = std::max(shown, 10);
  v.reference = freeTime;
  // Captures the view and the free time by reference, so it may only be called while this function
  // runs.
  v.drawBottom = [&] {
    char line[64];
    std::snprintf(line, sizeof line, "残り時間=[%s]  合う曲=[%5d]"_sj, FormatPlayingTime(static_cast<PlayingTime>(freeTime)).c_str(),
                  static_cast<int>(fits.size()));
    set_attribute(v.window.frameAttribute);
    put_text_at(v.window.column + 2, v.window.row + v.window.height - 1, line);
    reset_attribute();
  };
  PushScreen();
  list_open(v);
  bool added = false;
  KeyTable keys{"残り時間に合う曲"_sj, {
      {{FKey(1), key::ESC}, kListBar[0], "追加せずに戻ります。"_sj, [] { return Leave(0); }},
      {{FKey(10), key::RETURN}, kListBar[9], "ｶｰｿﾙ位置の曲を振り分けﾃﾞｰﾀの次の空きに追加します。"_sj, [&] {
         if (v.current >= shown) return Stay();
         added = AddToWorkingSet(fits[static_cast<size_t>(v.current)]);
         return Leave(0);
       }},
  }};
  run_list_screen(v, keys, false);
  PopScreen();
  return added;
}

bool ChoosePair(int64_t freeTime, const std::vector<CdRecord>& working) {
  FillCandidate first, second;
  // A second track brings a silence of its own, which is taken off before pairing. With 600 free
  // and a silence of 4, the two times share 596; tracks of 300 and 290 would leave 6.
  const int64_t pairTime = freeTime - SecondTrackSilence(static_cast<int>(working.size()), distribution_state().padding);
  if (!FindBestPair(Fits(freeTime, working), pairTime, &first, &second)) {
    Message("２曲で埋められる組がありません。"_sj);
    return false;
  }
  CdRecord a, b;
  // Both records must be readable before the question is asked, so nothing is added when one is
  // not.
  if (GetListRecord(DATA, first.position, &a) != 0 || GetListRecord(DATA, second.position, &b) != 0) return false;
  char line1[96], line2[96], titleA[32], titleB[32];
  fit_to_width(titleA, a.title, 20);
  fit_to_width(titleB, b.title, 20);
  std::snprintf(line1, sizeof line1, "%s %s / %s %s", titleA, FormatShortPlayingTime(first.time).c_str(), titleB,
                FormatShortPlayingTime(second.time).c_str());
  std::snprintf(line2, sizeof line2, "残り=[%s] ２曲を追加します。"_sj,
                FormatPlayingTime(static_cast<PlayingTime>(pairTime - first.time - second.time)).c_str());
  DialogStyle& s = dialog_style();
  s.row = 12;
  const int answer = ask_confirm(s, line1, line2);
  dialog_style_reset();
  if (answer != ANSWER_YES) return false;
  bool added = AddToWorkingSet(first);
  // The call stands left of the || so that the second track is tried even when the first went in.
  // The result is true if either was added, because the working set has then changed.
  return AddToWorkingSet(second) || added;
}

}  // namespace

bool fill_suggestions(DistributionSettings& workingSettings) {
  DistributionSettings s;
  DecodeDistributionSettings(system_control().DistributionSettings(), &s);
  if (s.targetSeconds <= 0) {
    // Half the total is no tape: the tape length is asked first.
    if (!ChooseTapeLength(workingSettings)) return false;
    // ChooseTapeLength changes the stored settings, not this decoded copy, so they are decoded
    // again.
    DecodeDistributionSettings(system_control().DistributionSettings(), &s);
    if (s.targetSeconds <= 0) return false;
  }
  const WorkingSet working = ReadWorkingSet();
  const int64_t freeTime = FreeTapeTime(s.targetSeconds, s.effectiveDifference, working.total,
                                        static_cast<int>(working.records.size()), distribution_state().padding);
  if (working.freeSlots == 0) {
    Message("これ以上の登録は出来ません。"_sj);
    return false;
  }
  if (freeTime <= 0) {
    Message("テープに残り時間がありません。"_sj);
    return false;
  }
  // Without a loaded database the window ends with no message.
  if (!data_file_state().loaded[DATA]) return false;
  // As wide as its title and the frame around it.
  const int choice = numbered_menu(44, 12, 22, kChoices, 3, "残り時間に合う曲"_sj);
  if (choice < 0) return false;
  // A pair needs two slots; with one left the user gets the single tracks instead.
  if (choice == kPairOfTracks && working.freeSlots < 2) {
    Message("空きが１つなので２曲は入りません。"_sj);
    return ChooseSingle(freeTime, working.records);
  }
  return choice == kSingleTrack ? ChooseSingle(freeTime, working.records) : ChoosePair(freeTime, working.records);
}

}  // namespace velm
