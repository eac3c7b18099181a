/*
 * Feeds raw terminal input, escape sequences and UTF-8 text, through DecodeTerminalKeys and
 * compares the key bytes that come out, then checks the Shift-JIS and Unicode conversions on their
 * own. Most cases go through Decode, which turns the resulting queue into one string, so a whole
 * key sequence is compared at once. That string leaves out the character kept beside each byte, so
 * the test that needs it reads the queue directly.
 */
#include "ui/console/key_decoder.h"

#include <gtest/gtest.h>

#include "core/sjis/sjis_convert.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm::terminal {
namespace {

// The decoded stream as "byte/modifiers" pairs in hexadecimal.
std::string Decode(std::string_view input, bool final = true, bool linux = false,
                   DecodeResult* result = nullptr) {
  KeyQueue keys;
  KeyDecoderOptions options;
  options.linuxConsole = linux;
  DecodeResult r = DecodeTerminalKeys(input, final, options, &keys);
  if (result) *result = r;
  std::string s;
  for (const KeyByte& k : keys) {
    char b[16];
    std::snprintf(b, sizeof b, "%s%02X", s.empty() ? "" : " ", k.byte);
    s += b;
    if (k.modifiers) {
      std::snprintf(b, sizeof b, "/%X", k.modifiers);
      s += b;
    }
  }
  return s;
}

TEST(KeyDecoderTest, KeyMapTable) {
  struct Case { const char* in; const char* out; };
  // Function and cursor keys come out as FF and a code. The modifier number in a sequence is one
  // more than its bits, 2 for Shift, 3 for Alt and 5 for Ctrl, so "\x1b[1;5P" gives "FF/10 3F/10".
  // Literals such as "\x80" "a" are split because a is a hex digit and would be read into the
  // escape.
  const Case cases[] = {
      {"\x1bOP", "FF 21"},              {"\x1b[11~", "FF 21"},
      {"\x1b[1;2P", "FF/1 30/1"},       {"\x1b[1;5P", "FF/10 3F/10"},
      {"\x1bOQ", "FF 22"},              {"\x1bOR", "FF 23"},
      {"\x1bOS", "FF 24"},              {"\x1b[15~", "FF 25"},
      {"\x1b[15;2~", "FF/1 34/1"},      {"\x1b[17~", "FF 26"},
      {"\x1b[21~", "FF 2A"},            {"\x1b[21;5~", "FF/10 48/10"},
      {"\x1b[23~", "FF 2B"},            {"\x1b[24;2~", "FF/1 3B/1"},
      {"\x1b[24;5~", "FF/10 4A/10"},    {"\x1b[25~", "FF 2D"},
      {"\x1b[1;3P", "FF/8 6A/8"},       {"\x1b[13;3~", "FF 2D"},
      {"\x1b[15;3~", "FF 2F"},          {"\x1b[6~", "FF 61"},
      {"\x1b[5~", "FF 62"},             {"\x1b[5;2~", "FF/1 62/1"},
      {"\x1b[2~", "FF 63"},             {"\x1b[3~", "FF 64"},
      {"\x1b[A", "FF 65"},              {"\x1bOA", "FF 65"},
      {"\x1b[1;2A", "FF/1 65/1"},       {"\x1b[1;5B", "FF/10 68/10"},
      {"\x1b[D", "FF 66"},              {"\x1b[C", "FF 67"},
      {"\x1b[B", "FF 68"},              {"\x1b[H", "FF 69"},
      {"\x1b[1~", "FF 69"},             {"\x1b[F", "FF 6B"},
      {"\x1b[4~", "FF 6B"},             {"\x1b[1;2H", "FF/1 6B/1"},
      {"\x1b[[A", "FF 21"},             {"\x1b[[E", "FF 25"},
      {"\x7f", "08"},                   {"\x08", "08"},
      {"\r", "0D"},                     {"\n", "0D"},
      {"\t", "09"},                     {"\x1b[Z", "09/1"},
      {"\x1b", "1B"},                   {"\x1b\x1b", "1B 1B"},
      {"\x1bx", "78/8"},                {"\x03", "03"},
      {"aZ9", "61 5A 39"},
      // Unknown or broken sequences and characters without a Shift-JIS form: dropped.
      {"\x1b[99~", ""},                 {"\x1b[?1;2c", ""},
      {"\xff", ""},                     {"\x80" "a", "61"},
      {"\xe6\xbc", ""},                 {"\xe6" "a", "61"},
      {"\xf0\x9f\x98\x80", ""},
  };
  // The message skips the first byte, an ESC in most cases; this needs every input to be
  // non-empty.
  for (const auto& c : cases) EXPECT_EQ(Decode(c.in), c.out) << "input: " << c.in + 1;
}

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(KeyDecoderTest, TypedTextBecomesShiftJis) {
  EXPECT_EQ(Decode(U8(u8"漢")), "8A BF");
  EXPECT_EQ(Decode(U8(u8"ｱ･")), "B1 A5");  // half-width katakana: one byte each
  EXPECT_EQ(Decode(U8(u8"あA")), "82 A0 41");
  EXPECT_EQ(Decode(U8(u8"①")), "87 40");
}

// A field that keeps UTF-8 asks for the characters Shift-JIS lacks: "?" with the
// character; elsewhere they are dropped.
TEST(KeyDecoderTest, UnmappedCharactersAreKeptOnlyWhenAsked) {
  const std::string typed = "M\xC3\xB6t\xF0\x9F\x98\x80";  // "Möt" and an emoji
  for (bool keep : {false, true}) {
    KeyQueue keys;
    KeyDecoderOptions options;
    options.keepUnmapped = keep;
    DecodeTerminalKeys(typed, true, options, &keys);
    std::string bytes;
    std::u32string characters;
    for (const KeyByte& k : keys) {
      bytes += static_cast<char>(k.byte);
      characters += k.character;
    }
    EXPECT_EQ(bytes, keep ? "M?t?" : "Mt") << keep;
    // Entries line up with bytes: 0 for a mapped character, the code point where "?" stands in.
    // The outer parentheses keep the commas of the brace lists from splitting the macro's
    // arguments.
    EXPECT_EQ(characters, keep ? (std::u32string{0, 0xF6, 0, 0x1F600}) : (std::u32string{0, 0})) << keep;
  }
}

// The option changes what a number means: 25~ is "FF 2D" in the key map table but a shifted key
// here.
TEST(KeyDecoderTest, LinuxConsoleShiftedFunctionKeys) {
  EXPECT_EQ(Decode("\x1b[25~", true, true), "FF/1 30/1");
  EXPECT_EQ(Decode("\x1b[34~", true, true), "FF/1 37/1");
  EXPECT_EQ(Decode("\x1b[34~", true, false), "");
}

// Non-final input stops in front of an unfinished sequence: of the five bytes in "a\x1b[1;" just
// one is consumed, so the caller can offer the other four again with more input. Final input
// consumes all five and drops the fragment.
TEST(KeyDecoderTest, IncompleteInputWaitsUnlessFinal) {
  DecodeResult r;
  EXPECT_EQ(Decode("a\x1b[1;", false, false, &r), "61");
  EXPECT_EQ(r.consumed, 1u);
  EXPECT_EQ(Decode("a\x1b", false, false, &r), "61");
  EXPECT_EQ(r.consumed, 1u);
  EXPECT_EQ(Decode("\xe6\xbc", false, false, &r), "");
  EXPECT_EQ(r.consumed, 0u);
  EXPECT_EQ(Decode("a\x1b[1;", true, false, &r), "61");
  EXPECT_EQ(r.consumed, 5u);
}

// A parameter of any length is read without overflowing (the sanitizer build traps an
// overflow); what follows the sequence is decoded as usual.
TEST(KeyDecoderTest, OverlongParametersAreReadSafely) {
  const std::string digits(40, '1');
  // Only the last two hex digits are compared, which leaves open what the overlong sequence itself
  // yields. An empty result would make size() - 2 wrap and substr throw.
  EXPECT_EQ(Decode("\x1bO" + digits + "A" + "a").substr(Decode("\x1bO" + digits + "A" + "a").size() - 2), "61");
  EXPECT_EQ(Decode("\x1b[" + digits + ";" + digits + "~b").substr(Decode("\x1b[" + digits + ";" + digits + "~b").size() - 2),
            "62");
}

// Alt+C adds no key byte but is counted in capsToggles, and the x after it carries no Alt
// modifier, unlike in "\x1bx".
TEST(KeyDecoderTest, AltCTogglesTheCapsStandIn) {
  DecodeResult r;
  EXPECT_EQ(Decode("\x1b" "c" "x", true, false, &r), "78");
  EXPECT_EQ(r.capsToggles, 1);
}

// A cell without a character gives 0, as 0xFD does, while the double-byte 0x8560 folds to a plain
// A.
TEST(SjisConvertTest, CellsToUnicode) {
  struct Case { uint16_t code; char32_t cp; };
  const Case cases[] = {
      {'A', U'A'},     {0x5C, U'\\'},   {0x7E, U'~'},    {0xB1, U'ｱ'},   {0xA5, U'･'},
      {0x8ABF, U'漢'}, {0x8740, U'①'},  {0x8652, U'┌'},  {0x8644, U'─'},  {0x8656, U'┐'},
      {0x8646, U'│'},  {0x865A, U'└'},  {0x865E, U'┘'},  {0x8560, U'A'},  {0x85A0, U'｢'},
      {0x07, 0},       {0xFD, 0},       {0xFCFC, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CodePointOfCell(c.code), c.cp) << std::hex << c.code;
}

TEST(SjisConvertTest, TypedCharactersToShiftJis) {
  EXPECT_EQ(SjisFromCodePoint(U'漢'), "漢"_sj);
  EXPECT_EQ(SjisFromCodePoint(U'ﾟ'), "\xDF");
  EXPECT_EQ(SjisFromCodePoint(0x1F600), "");
  EXPECT_EQ(Utf8FromCodePoint(U'漢'), reinterpret_cast<const char*>(u8"漢"));
}

}  // namespace
}  // namespace velm::terminal
