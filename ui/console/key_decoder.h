#pragma once
// Turns the bytes a UTF-8 terminal sends for keys into the console's key stream: typed
// characters as Shift-JIS bytes, special keys as 0xFF and a code byte, each with the
// shift-state bits that came with it. A pure function, tested from a table.
//
// Key map:
//   F1-F10             f･1-f･10 (with SHIFT and CTRL: SHIFT+ / CTRL+f･n)
//   F11, F12           vf･1, vf･2 (f･11, f･12)
//   F13-F15, Alt+F3-F5 vf･3-vf･5 (f･13-f･15)
//   Alt+F1             HELP
//   PageDown, PageUp   ROLL UP, ROLL DOWN
//   Insert, Delete     INS, DEL
//   arrows             cursor keys (SHIFT and CTRL are reported by shift_pressed)
//   Home, End          HOME/CLR, SHIFT+HOME/CLR (Shift+Home too)
//   Backspace          BS;  Enter: RETURN;  Tab: TAB (Shift+Tab: TAB with SHIFT)
//   Alt+key            the key with GRPH held
//   Alt+C              switches the CAPS lock stand-in on or off (no key is delivered)

#include <string_view>

#include "ui/console.h"

namespace velm::terminal {

// How the terminal's bytes are read.
struct KeyDecoderOptions {
  // The Linux console sends SHIFT+F1-F8 as the codes other terminals use for F13-F20.
  bool linuxConsole = false;
  // A character without a Shift-JIS form comes as "?" with the character, not dropped.
  bool keepUnmapped = false;
};

// What DecodeTerminalKeys took of its input.
struct DecodeResult {
  size_t consumed = 0;     // bytes of the input that formed whole keys (or were dropped)
  int capsToggles = 0;     // how often Alt+C came
};

// Appends the keys of `input` to `keys`. When `final` is false, an incomplete sequence at
// the end (a lone ESC, half a UTF-8 character or escape sequence) is left unconsumed for
// the next call; when true, a lone ESC is the ESC key and anything else incomplete is
// dropped. Characters without a Shift-JIS form (unless kept) and unknown sequences are
// dropped.
DecodeResult DecodeTerminalKeys(std::string_view input, bool final, const KeyDecoderOptions& options,
                                KeyQueue* keys);

}  // namespace velm::terminal
