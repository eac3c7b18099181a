#include "ui/console/key_decoder.h"

#include "core/sjis/sjis_convert.h"

namespace velm::terminal {
namespace {

constexpr char ESC = 0x1B;

struct Decoder {
  std::string_view in;
  bool final;
  const KeyDecoderOptions& options;
  KeyQueue* keys;
  DecodeResult result;

  void Byte(uint8_t b, uint8_t mods) { keys->push_back({b, mods}); }
  void Special(uint8_t code, uint8_t mods) {
    Byte(keybyte::PREFIX, mods);
    Byte(code, mods);
  }

  // xterm's modifier parameter: 1 + shift + 2 * alt + 4 * ctrl.
  static uint8_t Modifiers(int param) {
    if (param < 2) return 0;
    int m = param - 1;
    uint8_t mods = 0;
    if (m & 1) mods |= shift::SHIFT;
    if (m & 2) mods |= shift::GRPH;
    if (m & 4) mods |= shift::CTRL;
    return mods;
  }

  // Function key F(j + 1).
  void FunctionKey(int j, uint8_t mods) {
    if (mods & shift::GRPH) {
      if (j == 0) return Special(keybyte::HELP, mods);
      if (j >= 2 && j <= 4) {
        j += 10;  // Alt+F3-F5 stand for vf･3-vf･5
        mods &= ~shift::GRPH;
      }
    }
    if (j < 0 || j > 14) return;
    uint8_t base = (mods & shift::CTRL) ? keybyte::CTRL_F1 : (mods & shift::SHIFT) ? keybyte::SHIFT_F1 : keybyte::F1;
    Special(static_cast<uint8_t>(base + j), mods);
  }

  void Cursor(char final, uint8_t mods) {
    switch (final) {
      case 'A': return Special(keybyte::UP, mods);
      case 'B': return Special(keybyte::DOWN, mods);
      case 'C': return Special(keybyte::RIGHT, mods);
      case 'D': return Special(keybyte::LEFT, mods);
      case 'H': return Special((mods & shift::SHIFT) ? keybyte::SHIFT_HOME_CLR : keybyte::HOME_CLR, mods);
      case 'F': return Special(keybyte::SHIFT_HOME_CLR, mods);
      case 'P': return FunctionKey(0, mods);
      case 'Q': return FunctionKey(1, mods);
      case 'R': return FunctionKey(2, mods);
      case 'S': return FunctionKey(3, mods);
      case 'Z': return Byte(key::TAB, mods | shift::SHIFT);
      default: return;  // unknown: dropped
    }
  }

  void Tilde(int number, uint8_t mods) {
    switch (number) {
      case 1: case 7: return Cursor('H', mods);
      case 4: case 8: return Special(keybyte::SHIFT_HOME_CLR, mods);
      case 2: return Special(keybyte::INS, mods);
      case 3: return Special(keybyte::DEL, mods);
      case 5: return Special(keybyte::ROLL_DOWN, mods);
      case 6: return Special(keybyte::ROLL_UP, mods);
      case 11: case 12: case 13: case 14: case 15: return FunctionKey(number - 11, mods);
      case 17: case 18: case 19: case 20: case 21: return FunctionKey(number - 12, mods);
      case 23: case 24: return FunctionKey(number - 13, mods);
      default: break;
    }
    static const int kHighCodes[] = {25, 26, 28, 29, 31, 32, 33, 34};
    for (int i = 0; i < 8; ++i) {
      if (kHighCodes[i] != number) continue;
      if (options.linuxConsole) return FunctionKey(i, mods | shift::SHIFT);
      return FunctionKey(12 + i, mods);  // F13-F20: only F13-F15 exist here
    }
  }

  // Parses "ESC [ params final" from position i; returns the position after it, or
  // npos when the sequence is incomplete.
  size_t Csi(size_t i, uint8_t altMods) {
    size_t p = i + 2;
    if (p < in.size() && in[p] == '[') {  // Linux console F1-F5: ESC [ [ A..E
      if (p + 1 >= in.size()) return std::string_view::npos;
      char f = in[p + 1];
      if (f >= 'A' && f <= 'E') FunctionKey(f - 'A', altMods);
      return p + 2;
    }
    int params[4] = {0, 0, 0, 0};
    int count = 0;
    for (; p < in.size(); ++p) {
      unsigned char c = static_cast<unsigned char>(in[p]);
      if (c >= '0' && c <= '9') {
        if (count < 4 && params[count] < 10000) params[count] = params[count] * 10 + (c - '0');
      } else if (c == ';') {
        ++count;
      } else if (c >= 0x20 && c <= 0x3F) {
        // other parameter or intermediate bytes: kept going, meaning unknown
      } else if (c >= 0x40 && c <= 0x7E) {
        uint8_t mods = altMods | Modifiers(count >= 1 ? params[1] : 0);
        if (c == '~') {
          Tilde(params[0], mods);
        } else {
          Cursor(static_cast<char>(c), mods);
        }
        return p + 1;
      } else {
        return p;  // a broken sequence: dropped up to the odd byte
      }
    }
    return std::string_view::npos;
  }

  size_t Ss3(size_t i, uint8_t altMods) {
    size_t p = i + 2;
    int param = 0;
    // A parameter too long to mean anything stops growing (a key has at most two digits).
    for (; p < in.size() && in[p] >= '0' && in[p] <= '9'; ++p)
      if (param < 10000) param = param * 10 + (in[p] - '0');
    if (p >= in.size()) return std::string_view::npos;
    Cursor(in[p], altMods | Modifiers(param));
    return p + 1;
  }

  // A UTF-8 character from position i; returns the position after it or npos.
  size_t Utf8(size_t i, uint8_t mods) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (length == 0 || c > 0xF4) return i + 1;  // not a lead byte: dropped
    if (i + length > in.size()) {
      for (size_t k = i + 1; k < in.size(); ++k)
        if ((static_cast<unsigned char>(in[k]) & 0xC0) != 0x80) return k;  // broken: dropped
      return std::string_view::npos;
    }
    char32_t cp = c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      unsigned char cc = static_cast<unsigned char>(in[i + k]);
      if ((cc & 0xC0) != 0x80) return i + k;
      cp = cp << 6 | (cc & 0x3F);
    }
    const std::string sjis = SjisFromCodePoint(cp);
    if (sjis.empty() && options.keepUnmapped) keys->push_back({'?', mods, cp});
    for (char b : sjis) Byte(static_cast<uint8_t>(b), mods);
    return i + length;
  }

  // One plain byte or character at i with the given modifiers.
  size_t Plain(size_t i, uint8_t mods) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c >= 0x80) return Utf8(i, mods);
    if (c == 0x7F) c = key::BS;
    if (c == '\n') c = key::RETURN;
    if ((mods & shift::GRPH) && (c == 'c' || c == 'C')) {
      ++result.capsToggles;
      return i + 1;
    }
    Byte(c, mods);
    return i + 1;
  }

  size_t Escape(size_t i) {
    if (i + 1 >= in.size()) {
      if (!final) return std::string_view::npos;
      Byte(key::ESC, 0);
      return i + 1;
    }
    char next = in[i + 1];
    if (next == '[') return Csi(i, 0);
    if (next == 'O') return Ss3(i, 0);
    if (next == ESC) {
      // ESC ESC [ ... is Alt with a special key in some terminals; otherwise two ESCs.
      if (i + 2 < in.size() && (in[i + 2] == '[' || in[i + 2] == 'O')) {
        return in[i + 2] == '[' ? Csi(i + 1, shift::GRPH) : Ss3(i + 1, shift::GRPH);
      }
      Byte(key::ESC, 0);
      return i + 1;
    }
    return Plain(i + 1, shift::GRPH);  // Alt+key
  }

  void Run() {
    size_t i = 0;
    while (i < in.size()) {
      size_t next = in[i] == ESC ? Escape(i) : Plain(i, 0);
      if (next == std::string_view::npos) {
        if (!final) break;
        next = in.size();  // incomplete at the end of the input: dropped
      }
      i = next;
    }
    result.consumed = i;
  }
};

}  // namespace

DecodeResult DecodeTerminalKeys(std::string_view input, bool final, const KeyDecoderOptions& options,
                                KeyQueue* keys) {
  Decoder d{input, final, options, keys, {}};
  d.Run();
  return d.result;
}

}  // namespace velm::terminal
