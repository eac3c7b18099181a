#include "ui/path_field.h"

#include <algorithm>

#include "input_method/input_method.h"
#include "ui/console.h"
#include "ui/screen_lines.h"
#include "core/text_util.h"

namespace velm {
namespace {

// The state of one edit: the text, the cursor and the first byte shown, all on
// character boundaries.
struct PathEdit {
  std::string text;
  size_t cursor = 0, first = 0;
  int columns = 0;
  size_t maxBytes = 0;

  size_t CharSize(size_t at) const {
    return at + 1 < text.size() && is_lead_byte(static_cast<unsigned char>(text[at])) ? 2 : 1;
  }
  size_t Previous(size_t at) const {
    size_t p = 0, before = 0;
    while (p < at) {
      before = p;
      p += CharSize(p);
    }
    return before;
  }
  // Keeps the cursor inside the shown columns, with the last column free for it.
  void Scroll() {
    if (cursor < first) first = cursor;
    for (;;) {
      int width = 0;
      for (size_t p = first; p < cursor; p += CharSize(p)) width += static_cast<int>(CharSize(p));
      if (width < columns) break;
      first += CharSize(first);
    }
  }
  void Draw(int column, int row) const {
    std::string shown;
    int width = 0;
    for (size_t p = first; p < text.size();) {
      const size_t n = CharSize(p);
      if (width + static_cast<int>(n) > columns) break;
      shown.append(text, p, n);
      width += static_cast<int>(n);
      p += n;
    }
    shown.append(static_cast<size_t>(columns - width), ' ');
    put_text_at(column, row, shown.c_str());
    int at = 0;
    for (size_t p = first; p < cursor; p += CharSize(p)) at += static_cast<int>(CharSize(p));
    set_cursor(column + at, row);
  }
  void Insert(const std::string& bytes) {
    if (text.size() + bytes.size() > maxBytes) {
      beep_for(1);
      return;
    }
    text.insert(cursor, bytes);
    cursor += bytes.size();
  }
};

}  // namespace

int path_field(int column, int row, int columns, size_t maxBytes, std::string& text) {
  PathEdit e;
  e.text = text;
  e.columns = std::max(columns, 4);
  e.maxBytes = maxBytes;
  e.cursor = e.text.size();
  const bool wasShown = cursor_shown();
  const bool switchOn = fep_state().kanaKanjiControl == 0;
  if (switchOn) fep_on();
  set_cursor_shape(1);
  int result = 0;
  while (result == 0) {
    e.Scroll();
    e.Draw(column, row);
    show_cursor(1);
    const uint8_t b = read_console_byte();
    show_cursor(0);
    if (b == key::RETURN) {
      result = key::RETURN;
    } else if (b == key::ESC) {
      result = key::ESC;
    } else if (b == key::BS) {
      if (e.cursor > 0) {
        const size_t p = e.Previous(e.cursor);
        e.text.erase(p, e.cursor - p);
        e.cursor = p;
      }
    } else if (b == keybyte::PREFIX) {
      const uint8_t code = read_console_byte();
      if (code == keybyte::LEFT && e.cursor > 0) e.cursor = e.Previous(e.cursor);
      if (code == keybyte::RIGHT && e.cursor < e.text.size()) e.cursor += e.CharSize(e.cursor);
      if (code == keybyte::DEL && e.cursor < e.text.size()) e.text.erase(e.cursor, e.CharSize(e.cursor));
      if (code == keybyte::HOME_CLR) e.cursor = 0;
      if (code == keybyte::SHIFT_HOME_CLR) e.cursor = e.text.size();
    } else if (is_lead_byte(b)) {
      const uint8_t trail = read_console_byte();
      if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC))
        e.Insert(std::string{static_cast<char>(b), static_cast<char>(trail)});
    } else if (b >= 0x20 && b != 0x7F) {
      e.Insert(std::string(1, static_cast<char>(b)));
    }
  }
  if (switchOn) fep_off();
  set_cursor_shape(0);
  show_cursor(wasShown);
  if (result == key::RETURN) text = e.text;
  return result;
}

}  // namespace velm
