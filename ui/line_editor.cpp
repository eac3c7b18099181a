/*
 * Edits text and numbers in place, in console fields of fixed width, reading raw bytes of
 * Shift-JIS. One editor class does the text, with or without limits on the characters: it changes
 * a buffer padded to the field's width until Enter or a key from the caller's terminator list ends
 * the edit. The field functions wrap it in loops that give the terminators their meaning, such as
 * TAB for earlier input and ESC for cancelling. Numbers have a reading loop of their own. The
 * histories and the help descriptions of open fields live in one shared state, from which the
 * tables for the HELP panel are made.
 */
#include "ui/line_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cctype>
#include <functional>
#include <utility>

#include "input_method/input_method.h"
#include "ui/console.h"
#include "ui/key_table.h"
#include "core/text_util.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

const char FILE_NAME_CHARACTERS[] = "$&#%'-@_^(){}~!.\\:";
const char* const CODE_CHARACTERS = "!#$%&'()-^@_~{}.,;:･/"_sj;
// The last two are the code bytes of f･9 and f･10, which arrive behind a prefix byte. The editor
// compares them only after that prefix, so a typed ")" or "*" is still text.
const char TEXT_FIELD_TERMINATORS[] = "\x1b\t)*";
const char CODE_FIELD_TERMINATORS[] = "\x1b\t";

namespace {

// Outlives the single edit: what was entered in one text_field is offered by TAB in the next.
FieldState g_fields;

using uchar = unsigned char;

bool InList(const char* list, uint8_t b) {
  // Zero is the list's own end mark, so it never counts as listed; without a list nothing does.
  if (!list || b == 0) return false;
  // Compared as unsigned bytes, since a plain char may be negative from 0x80 up.
  for (const char* p = list; *p; ++p)
    if (static_cast<uint8_t>(*p) == b) return true;
  return false;
}

// JIS X 0208 row of a Shift-JIS pair.
int JisRow(uint8_t lead, uint8_t trail) {
  // Each lead byte covers two rows and the trail byte tells which. 0x82 0xA0 gives (0x82 - 0x70) *
  // 2 = 0x24; 0x85 0x40 gives 0x2A, less one for the low trail byte, 0x29. Leads from 0xE0 need
  // the larger offset because 0xA0 to 0xDF are no lead bytes: 0x9F gives 0x5E and 0xE0 goes on
  // with 0x60.
  int row = (lead - (lead >= 0xE0 ? 0xB0 : 0x70)) * 2;
  return trail < 0x9F ? row - 1 : row;
}


// Control codes lie outside both ranges, so one that follows a lead byte is told apart from a
// character.
bool IsTrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// A double-byte character that the cut would split becomes a blank, so the result does not end in
// half a character.
std::string CutToWidth(const std::string& text, int w) {
  std::string out(static_cast<size_t>(w) + 1, '\0');
  copy_columns(out.data(), text.c_str(), w);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Gives exactly w bytes: the cut text is never longer than w, so the subtraction cannot wrap
// round.
std::string Padded(const std::string& text, int w) {
  std::string s = CutToWidth(text, w);
  s.append(static_cast<size_t>(w) - s.size(), ' ');
  return s;
}

// What an editor's key step gives while the edit goes on (the others end it).
constexpr int kGoOn = -1;

// The line editor's state for one edit.
class LineEditor {
 public:
  LineEditor(int c, int r, int w, std::string& text, bool restricted, int classes,
             const char* allowed, const char* terminators, int mode)
      : c_(c), r_(r), w_(w < 1 ? 1 : w > 80 ? 80 : w), text_(text), restricted_(restricted),
        classes_(classes), allowed_(allowed), terminators_(terminators), mode_(mode) {
    // From here on the buffer is w_ bytes long after each step and p_ stands on the first byte of
    // a character; the editing methods count on both.
    buffer_ = Padded(text_, w_);
  }

  int Run(uint8_t* terminator) {
    const bool wasShown = cursor_shown();
    set_cursor_shape(mode_ == INSERT_MODE ? 1 : 0);
    int result = kGoOn;
    uint8_t ended = 0;
    while (result < 0) {
      const bool byteWaiting = pending_ >= 0;
      // The unrestricted editor puts off drawing while input is waiting, so a burst of bytes is
      // not drawn one by one. The restricted editor draws before each byte.
      if (restricted_ || (!byteWaiting && !key_waiting())) Show();
      uint8_t b = Next();
      result = Act(b, &ended);
      if (g_fields.observer) g_fields.observer(buffer_, p_);
    }
    // The caller's string gets the padded text, trailing blanks included, whichever way the edit
    // ended. A caller that wants to cancel has to edit a copy, as HistoryField and record_field
    // do.
    text_ = buffer_;
    set_cursor_shape(0);
    show_cursor(wasShown);
    if (terminator) *terminator = ended;
    return result;
  }

 private:
  void Show() {
    show_cursor(0);
    set_cursor(c_, r_);
    put_text(buffer_.c_str());
    set_cursor(c_ + p_, r_);
    show_cursor(1);
  }

  uint8_t Next() {
    // A byte that Act put back comes before new input; there is room for one.
    if (pending_ >= 0) {
      uint8_t b = static_cast<uint8_t>(pending_);
      pending_ = -1;
      return b;
    }
    return read_raw_byte();
  }

  int Kind(int i) const { return char_kind_at(buffer_.c_str(), i); }

  void Recut() { buffer_ = Padded(buffer_, w_); }

  // The text from `at` moves right and the last column falls out; a double-byte character cut in
  // half there becomes a blank.
  void InsertBlank(int at) {
    buffer_.insert(static_cast<size_t>(at), 1, ' ');
    buffer_ = Padded(buffer_, w_);
  }

  void DeleteAt(int at) {
    // A double-byte character goes as a whole, and Recut fills the end of the field with blanks
    // again.
    int width = Kind(at) == LEAD_BYTE ? 2 : 1;
    buffer_.erase(static_cast<size_t>(at), static_cast<size_t>(width));
    Recut();
  }

  int Act(uint8_t b, uint8_t* ended) {
    // Backspace and Enter are tested before the terminators, so listing them there has no effect.
    if (b == key::BS) {
      if (p_ > 0) {
        int back = Kind(p_ - 1) == TRAIL_BYTE ? 2 : 1;
        p_ -= back;
        buffer_.erase(static_cast<size_t>(p_), static_cast<size_t>(back));
        Recut();
      }
      return kGoOn;
    }
    if (b == key::RETURN) return EDIT_RETURN;
    if (b == keybyte::PREFIX) return Special(Next(), ended);
    if (is_lead_byte(b)) {
      uint8_t trail = Next();
      // The second byte is not lost: an Enter after a stray lead byte still ends the edit in the
      // next step.
      if (!IsTrailByte(trail)) {
        pending_ = trail;  // not a character: the lead byte is dropped
        return kGoOn;
      }
      int row = JisRow(b, trail);
      // Characters of these rows are turned into their half-width byte and treated like a typed
      // one, so the restricted editor can take them too. Other double-byte characters it drops.
      if (row >= 0x29 && row <= 0x2B) {
        AcceptSingle(static_cast<uint8_t>(half_width_from_jis(jis_from_sjis(b, trail))));
      } else if (!restricted_) {
        AcceptDouble(b, trail);
      }
      return kGoOn;
    }
    // Control bytes that end nothing are dropped here and never reach the buffer.
    if (b < 0x20) {
      if (InList(terminators_, b)) {
        *ended = b;
        return EDIT_TERMINATOR;
      }
      return kGoOn;
    }
    AcceptSingle(b);
    return kGoOn;
  }

  int Special(uint8_t code, uint8_t* ended) {
    // When the caller lists HELP, the key goes on to the default case and ends the edit instead.
    if (code == keybyte::HELP && !InList(terminators_, code)) {
      show_key_help(line_editor_keys(terminators_));
      return kGoOn;
    }
    switch (code) {
      case keybyte::INS:
        mode_ = mode_ == INSERT_MODE ? OVERWRITE_MODE : INSERT_MODE;
        set_cursor_shape(mode_ == INSERT_MODE ? 1 : 0);
        return kGoOn;
      case keybyte::DEL: DeleteAt(p_); return kGoOn;
      case keybyte::LEFT:
        if (p_ > 0) p_ -= Kind(p_ - 1) == TRAIL_BYTE ? 2 : 1;
        return kGoOn;
      case keybyte::RIGHT:
        if (Kind(p_) == LEAD_BYTE) {
          // Moves only when another character follows: in a field of 10 a double-byte character at
          // 8 is the last one, and the cursor stays on it.
          if (p_ < w_ - 2) p_ += 2;
        } else if (p_ < w_ - 1 && (!restricted_ || buffer_[p_] != ' ')) {
          // The restricted editor's cursor stops on a blank, so it does not run on into the
          // padding.
          p_ += 1;
        }
        return kGoOn;
      case keybyte::HOME_CLR:
        // text_ still holds what the edit began with, since Run writes to it only at the end.
        buffer_ = Padded(text_, w_);
        p_ = 0;
        return kGoOn;
      case keybyte::SHIFT_HOME_CLR:  // SHIFT+HOME/CLR (End): behind the last character, unless it ends the edit
        if (InList(terminators_, code)) {
          *ended = code;
          return EDIT_TERMINATOR;
        }
        p_ = EndOfText();
        return kGoOn;
      default:
        if (InList(terminators_, code)) {
          *ended = code;
          return EDIT_TERMINATOR;
        }
        return kGoOn;
    }
  }

  // The position behind the last character that is not a blank, kept inside the field and
  // on the first byte of a character.
  int EndOfText() const {
    int end = 0;
    for (int i = 0; i < w_;) {
      const int size = Kind(i) == LEAD_BYTE ? 2 : 1;
      // A blank in the middle does not end the search: "A B" gives 3, a blank field 0.
      if (buffer_[static_cast<size_t>(i)] != ' ') end = i + size;
      i += size;
    }
    if (end < w_) return end;
    // A full field has no column behind its text, so the start of the last character is given:
    // five double-byte characters in 10 columns give 8.
    int last = 0;
    for (int i = 0; i < w_; i += Kind(i) == LEAD_BYTE ? 2 : 1) last = i;
    return last;
  }

  // The byte after the restricted editor's case folding, or 0 when it is not accepted.
  uint8_t Accepted(uint8_t b) const {
    if (!restricted_) return (b >= 0x20 && b <= 0x7E) || (b >= 0xA0 && b <= 0xDF) ? b : 0;
    bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    if (letter) {
      // With one case allowed the other is folded into it: 'a' becomes 'A' under UPPER alone. With
      // both the letter stays as typed; with neither it can still pass, unfolded, through
      // allowed_.
      bool upper = classes_ & charclass::UPPER, lower = classes_ & charclass::LOWER;
      if (upper && !lower) b = static_cast<uint8_t>(std::toupper(b));
      if (lower && !upper) b = static_cast<uint8_t>(std::tolower(b));
      if (upper || lower) return b;
    }
    if ((classes_ & charclass::DIGITS) && b >= '0' && b <= '9') return b;
    if ((classes_ & charclass::BLANK) && b == ' ') return b;
    if ((classes_ & charclass::KATAKANA) && b >= 0xA0 && b <= 0xDF) return b;
    bool symbol = (b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x60) ||
                  (b >= 0x7B && b <= 0x7E);
    if ((classes_ & charclass::SYMBOLS) && symbol) return b;
    return InList(allowed_, b) ? b : 0;
  }

  void AcceptSingle(uint8_t raw) {
    uint8_t b = Accepted(raw);
    if (b == 0 || p_ >= w_) return;
    if (mode_ == OVERWRITE_MODE) {
      // Only the lead byte is written over, so the trail byte is blanked; left alone it would show
      // as a character of its own.
      if (Kind(p_) == LEAD_BYTE) buffer_[p_ + 1] = ' ';
      buffer_[p_] = static_cast<char>(b);
    } else {
      InsertBlank(p_);
      buffer_[p_] = static_cast<char>(b);
    }
    // In the last column the cursor stays, and the next character typed takes the place of this
    // one.
    if (p_ < w_ - 1) ++p_;
  }

  void AcceptDouble(uint8_t lead, uint8_t trail) {
    // The last column has no room for two bytes, so the character is dropped.
    if (p_ >= w_ - 1) return;
    if (mode_ == OVERWRITE_MODE) {
      // The new character may cover a single-byte one and the first half of a double-byte one.
      // With "A" at 0 and a double-byte character at 1 and 2, column 2 is left with a lone trail
      // byte and has to be blanked.
      bool doubleNext = Kind(p_) != LEAD_BYTE && Kind(p_ + 1) == LEAD_BYTE;
      buffer_[p_] = static_cast<char>(lead);
      buffer_[p_ + 1] = static_cast<char>(trail);
      if (doubleNext) buffer_[p_ + 2] = ' ';
    } else {
      InsertBlank(p_);
      InsertBlank(p_);
      buffer_[p_] = static_cast<char>(lead);
      buffer_[p_ + 1] = static_cast<char>(trail);
    }
    p_ += 2;
    // Happens only after a character written at w_ - 2: the cursor goes back onto it, as there is
    // nothing behind.
    if (p_ > w_ - 1) p_ = w_ - 2;
  }

  int c_, r_, w_;
  std::string& text_;
  bool restricted_;
  int classes_;
  const char* allowed_;
  const char* terminators_;
  int mode_;
  std::string buffer_;
  int p_ = 0;
  // The byte put back for Next, or -1 for none.
  int pending_ = -1;
};

// Newest first, in four places. Copying from the end moves each text before its place is taken;
// the oldest drops out.
void ShiftHistory(std::string* history, const std::string& text) {
  for (int i = 3; i > 0; --i) history[i] = history[i - 1];
  history[0] = text.substr(0, 80);
}

// The padding wipes out whatever was typed behind the old text.
void WriteBack(int c, int r, int w, const std::string& text) {
  set_cursor(c, r);
  put_text(Padded(text, w).c_str());
}

// The shared loop of the two history fields.
int HistoryField(int c, int r, int w, std::string& text, std::string* history,
                 const std::function<int(std::string&, uint8_t*)>& edit) {
  // An entry without help makes its keys quiet in field_help_keys, so the panel does not list f･9
  // and f･10.
  KeyEntry restart{{FKey(9), FKey(10)}, NO_SLOT, nullptr, nullptr, nullptr};
  // Has to live as long as the loop, since the editor's HELP table takes its descriptions from
  // here.
  const FieldHelp help(nullptr, {{{key::TAB}, nullptr, "前に入力した文字を新しい順に出します。"_sj, nullptr},
                                 {{key::ESC}, nullptr, "取り消します(元の文字に戻ります)。"_sj, nullptr},
                                 restart});
  flush_keys();
  // The edit works on a copy, so `text` is still the original when ESC ends it.
  std::string work = text;
  int k = 0;
  for (;;) {
    uint8_t terminator = 0;
    if (edit(work, &terminator) == EDIT_RETURN) {
      ShiftHistory(history, work);
      text = work;
      return key::RETURN;
    }
    if (terminator == '\t') {
      // The first TAB puts the text now in the field in the oldest place. Four TABs thus give
      // history 0, 1, 2 and then that text again, after which the round starts anew.
      if (k == 0) history[3] = work.substr(0, 80);
      work = CutToWidth(history[k], w);
      k = (k + 1) % 4;
    } else if (terminator == key::ESC) {
      WriteBack(c, r, w, text);
      return key::ESC;
    }
    // f･9 and f･10: editing starts again with the current text.
  }
}

}  // namespace

// Each object lays its descriptions on a stack and its end takes the top layer off, so they must
// end in reverse order, as locals do.
FieldHelp::FieldHelp(const char* title, std::vector<KeyEntry> ends) { g_fields.helps.push_back({title, std::move(ends)}); }
FieldHelp::~FieldHelp() {
  // field_state_reset may have emptied the stack in the meantime.
  if (!g_fields.helps.empty()) g_fields.helps.pop_back();
}

KeyTable field_help_keys(std::vector<KeyEntry> own, const std::vector<std::pair<KeyCode, const char*>>& ends) {
  const char* title = "入力"_sj;
  // Goes from the outermost layer to the innermost, so the innermost title that is set wins.
  for (const auto& h : g_fields.helps)
    if (h.first) title = h.first;
  KeyTable t{title, std::move(own)};
  for (const auto& end : ends) {
    const KeyCode k = end.first;
    // The action does nothing, because the editors act on the bytes themselves; the entry is there
    // for the panel.
    KeyEntry e{{k}, nullptr, end.second, [] { return Stay(); }};
    // The innermost layer that names the key decides. One that names it without help hides the
    // key, even if an outer layer describes it.
    for (auto h = g_fields.helps.rbegin(); h != g_fields.helps.rend(); ++h) {
      const auto d = std::find_if(h->second.begin(), h->second.end(), [k](const KeyEntry& x) {
        return std::find(x.keys.begin(), x.keys.end(), k) != x.keys.end();
      });
      if (d == h->second.end()) continue;
      e.label = d->label;
      e.help = d->help;
      e.quiet = !d->help;
      break;
    }
    t.entries.push_back(e);
  }
  add_help_entry(t);
  return t;
}

namespace {
// A control byte is its own key code; a special key's code byte gets the SPECIAL flag, as the
// tables know it.
KeyCode TerminatorKey(uint8_t b) { return b < 0x20 ? b : static_cast<KeyCode>(key::SPECIAL | b); }
KeyEntry EditKey(std::vector<KeyCode> keys, const char* help) {
  return {std::move(keys), NO_SLOT, nullptr, help, [] { return Stay(); }};
}
}  // namespace

KeyTable line_editor_keys(const char* terminators) {
  std::vector<KeyEntry> own = {
      EditKey({key::LEFT, key::RIGHT}, "ｶｰｿﾙを動かします。"_sj),
      EditKey({key::HOME_CLR}, "入力を始めた時の文字に戻して先頭へ。"_sj),
      EditKey({key::INS}, "挿入と上書きを切り替えます。"_sj),
      EditKey({key::DEL}, "ｶｰｿﾙの文字を消します。"_sj),
      EditKey({key::BS}, "ｶｰｿﾙの前の文字を消します。"_sj),
  };
  // As a terminator the key gets its line from the loop below, so it would be listed twice.
  if (!InList(terminators, keybyte::SHIFT_HOME_CLR))
    own.push_back(EditKey({key::SHIFT_HOME_CLR}, "最後の文字の後ろへ。"_sj));
  std::vector<std::pair<KeyCode, const char*>> ends = {{key::RETURN, "入力を終わります。"_sj}};
  // HELP is passed over because field_help_keys adds its entry itself.
  for (const char* p = terminators ? terminators : ""; *p; ++p)
    if (static_cast<uint8_t>(*p) != keybyte::HELP) ends.push_back({TerminatorKey(static_cast<uint8_t>(*p)), "入力を終わります。"_sj});
  return field_help_keys(std::move(own), ends);
}

KeyTable number_editor_keys(const char* terminators) {
  std::vector<KeyEntry> own = {
      EditKey({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}, "数字を打ちます。"_sj),
      EditKey({key::BS}, "最後の桁を消します。"_sj),
      EditKey({key::TAB, key::HOME_CLR}, "既定の値に戻します。"_sj),
  };
  std::vector<std::pair<KeyCode, const char*>> ends = {{key::RETURN, "決めます(範囲の外なら打ち直しです)。"_sj}};
  for (const char* p = terminators ? terminators : ""; *p; ++p)
    ends.push_back({TerminatorKey(static_cast<uint8_t>(*p)),
                    static_cast<uint8_t>(*p) == key::ESC ? "取り消します(値は変わりません)。"_sj : "入力を終わります。"_sj});
  return field_help_keys(std::move(own), ends);
}

FieldState& field_state() { return g_fields; }
void field_state_reset() { g_fields = FieldState{}; }

int line_edit(int c, int r, int w, std::string& text, const char* terminators, int mode, uint8_t* terminator) {
  return LineEditor(c, r, w, text, false, 0, nullptr, terminators, mode).Run(terminator);
}

int line_edit_restricted(int c, int r, int w, std::string& text, int classes, const char* allowed,
                         const char* terminators, int mode, uint8_t* terminator) {
  return LineEditor(c, r, w, text, true, classes, allowed, terminators, mode).Run(terminator);
}

int number_edit(int c, int r, NumberField& field, const char* terminators, uint8_t* terminator) {
  // With at most 9 digits the largest number is 999999999, so `v * 10 + digit` stays within
  // int32_t.
  const int d = field.digits < 1 ? 1 : field.digits > 9 ? 9 : field.digits;
  int64_t limit = 1;
  for (int i = 0; i < d; ++i) limit *= 10;
  int32_t v = field.value;
  // A value too wide for the field gives way to the default: with 3 digits, anything from 1000 up
  // or from -1000 down.
  if (v >= limit || v <= -limit) v = field.defaultValue;
  // Digits typed so far; at 0 the next digit starts a new number instead of adding to the one
  // shown.
  int t = 0;
  const bool wasShown = cursor_shown();
  set_cursor_shape(1);
  // The default is accepted even when it lies outside the range.
  auto acceptable = [&] { return v == field.defaultValue || (v >= field.minimum && v <= field.maximum); };
  int result = kGoOn;
  while (result < 0) {
    // The value right-aligned in d columns, as "%*ld" writes it.
    std::string text = std::to_string(v);
    if (static_cast<int>(text.size()) < d) text.insert(0, static_cast<size_t>(d) - text.size(), ' ');
    set_cursor(c, r);
    put_text(text.c_str());
    set_cursor(c, r);
    show_cursor(1);
    uint8_t b = read_raw_byte();
    show_cursor(0);
    if (b == key::RETURN) {
      if (acceptable()) {
        result = EDIT_RETURN;
      } else {
        // The refused number stays on show, and the next digit replaces it.
        t = 0;
        beep_for(1);
      }
    } else if (b >= '0' && b <= '9') {
      int digit = b - '0';
      if (t == d) {
        beep_for(1);
      } else if (t == 0 && digit == 0) {
        // A leading zero is shown but not counted: 0 and then 5 gives 5 with one digit used. A
        // zero typed on a zero only beeps.
        if (v == 0) beep_for(1);
        v = 0;
      } else {
        if (t == 0) v = 0;
        v = v * 10 + digit;
        ++t;
      }
    } else if (b == key::BS) {
      if (t > 0) {
        // 123 becomes 12, and the count goes down with it so that another digit fits again.
        --t;
        v /= 10;
      } else {
        v = 0;
        beep_for(1);
      }
    } else if (b == '\t') {
      v = field.defaultValue;
      t = 0;
    } else if (b == '-' || b == '.') {
      beep_for(1);
    } else {
      // Terminators are control bytes as themselves and special keys by their code byte.
      uint8_t code = b == keybyte::PREFIX ? read_raw_byte() : b;
      // A plain character never counts as a terminator, even when the list has the same byte as a
      // special key's code: a typed "/" beeps.
      bool listed = (b == keybyte::PREFIX || b < 0x20) && InList(terminators, code);
      if (b == keybyte::PREFIX && code == keybyte::HOME_CLR) {
        v = field.defaultValue;
        t = 0;
      } else if (b == keybyte::PREFIX && code == keybyte::HELP && !listed) {
        show_key_help(number_editor_keys(terminators));
      } else if (listed) {
        // ESC ends the edit whatever number stands there; the other terminators need an acceptable
        // one.
        if (code != key::ESC && !acceptable()) {
          t = 0;
          beep_for(1);
        } else {
          if (terminator) *terminator = code;
          result = EDIT_TERMINATOR;
        }
      } else {
        beep_for(1);
      }
    }
  }
  field.value = v;
  set_cursor_shape(0);
  show_cursor(wasShown);
  return result;
}

int text_field(int c, int r, int w, std::string& text, int mode) {
  // Asked once, so that fep_off matches fep_on even if the setting changes during the edit.
  const bool switchOn = fep_state().kanaKanjiControl == KANA_KANJI_SWITCHED;
  if (switchOn) fep_on();
  int result = HistoryField(c, r, w, text, g_fields.textHistory, [&](std::string& work, uint8_t* t) {
    return line_edit(c, r, w, work, TEXT_FIELD_TERMINATORS, mode, t);
  });
  if (switchOn) fep_off();
  return result;
}

int code_field(int c, int r, int w, std::string& text, int classes, const char* allowed, int mode) {
  return HistoryField(c, r, w, text, g_fields.codeHistory, [&](std::string& work, uint8_t* t) {
    return line_edit_restricted(c, r, w, work, classes, allowed, CODE_FIELD_TERMINATORS, mode, t);
  });
}

int record_field(int c, int r, int w, std::string& text, int classes, const char* allowed, int mode) {
  // ESC, TAB, the up and down keys, ROLL UP and DOWN, HELP and every f･ key with SHIFT
  // and CTRL end the field.
  static const std::string kTerminators = [] {
    std::string s = {static_cast<char>(key::ESC), static_cast<char>(key::TAB), static_cast<char>(keybyte::UP),
                     static_cast<char>(keybyte::DOWN), static_cast<char>(keybyte::ROLL_UP),
                     static_cast<char>(keybyte::ROLL_DOWN), static_cast<char>(keybyte::HELP)};
    // Takes the codes as one unbroken run, from F1 to the 15th key with CTRL.
    for (int code = keybyte::F1; code < keybyte::CTRL_F1 + 15; ++code) s += static_cast<char>(code);
    return s;
  }();
  std::string work = text;
  for (;;) {
    uint8_t terminator = 0;
    int r0 = line_edit_restricted(c, r, w, work, classes, allowed, kTerminators.c_str(), mode, &terminator);
    if (r0 == EDIT_RETURN) {
      text = work;
      g_fields.recordLastValue = work;
      return key::RETURN;
    }
    if (terminator == '\t') {
      // TAB swaps the field with the last value: with "A" kept and "B" typed, the field shows "A"
      // and "B" is kept, so a second TAB brings it back.
      std::string last = CutToWidth(g_fields.recordLastValue, w);
      g_fields.recordLastValue = work;
      work = last;
      continue;
    }
    if (terminator == key::ESC) {
      WriteBack(c, r, w, text);
      return key::ESC;
    }
    // Keys other than ESC and TAB take the text over as Enter does, and the caller gets the key's
    // code to act on.
    text = work;
    g_fields.recordLastValue = work;
    return key::SPECIAL | terminator;
  }
}

int number_field(int c, int r, NumberField& field) {
  // ESC is the only terminator given, so a result other than Enter means ESC.
  return number_edit(c, r, field, "\x1b") == EDIT_RETURN ? key::RETURN : key::ESC;
}

int number_field_keys(int c, int r, NumberField& field) {
  for (;;) {
    uint8_t terminator = 0;
    if (number_edit(c, r, field, "\x1b)*./", &terminator) == EDIT_RETURN) return key::RETURN;
    if (terminator == ')' || terminator == '.') {  // f･9 and f･14 clear the field
      // The edit opens again on 0 with no digits counted, so the next digit typed replaces it.
      field.value = 0;
      continue;
    }
    return key::ESC;  // ESC, f･10 and f･15
  }
}

}  // namespace velm
