// The scrambling of record texts: the bytes of files written before must stay the bytes
// written now, and reading gives back every byte of the image.
#include "storage/scrambler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace velm {
namespace {

std::string Hex(const uint8_t* bytes, int n) {
  std::string out;
  char two[3];
  for (int i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    out += two;
  }
  return out;
}

// One record's five text fields, as a data file of kind 0 and of kind 5 holds them
// (bytes 0 to 145 of the image; the rest is not scrambled).
TEST(Scrambler, RecordTextsKeepTheBytesOfEarlierFiles) {
  uint8_t image[CD_RECORD_SIZE] = {};
  std::memcpy(image + 0, "4988001234567", 13);
  std::memcpy(image + 32, "ART-0001", 8);
  std::memcpy(image + 64, "Summer Song", 11);
  std::memcpy(image + 106, "The Night Owls", 14);
  std::memcpy(image + 16, "U-77", 4);
  const struct {
    int kind;
    const char* hex;
  } files[] = {
      {0,
       "37b736b62d37b131313535b534b40000e9e9e9e9e9e9e9437f7272e9e9e90000f0f0f0f0f0f0f0f0f0f0f0f5b9a14430303034f0f0f0"
       "f0f0f0f0f0f0f0f00000e9e9e9e9e9e9e9e9e9e9e9e9e9e9e9e9e93db4b2b2b075e13d327230e9e9e9e9e9e9e9e9e9e9e9e90000dcdc"
       "dcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdc740c169c400e120c349c4232043adcdcdc"},
      {5,
       "e6f6c6d6a5e6362626a6a6b6869600003d3d3d3d3d3d3d68ef4e4e3d3d3d00001e1e1e1e1e1e1e1e1e1e1ebe373488060606861e1e1e"
       "1e1e1e1e1e1e1e1e0000f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f49e5a595958baf09e193918f4f4f4f4f4f4f4f4f4f4f4f400003737"
       "3737373737373737373737373737373737373737371d038527108384030d27908c018e373737"},
  };
  for (const auto& f : files) {
    uint8_t scrambled[CD_RECORD_SIZE];
    std::memcpy(scrambled, image, sizeof image);
    ScrambleRecordImage(scrambled, f.kind);
    EXPECT_EQ(Hex(scrambled, 146), f.hex) << f.kind;
    EXPECT_EQ(std::memcmp(scrambled + 146, image + 146, CD_RECORD_SIZE - 146), 0);
    uint8_t read[CD_RECORD_SIZE];
    UnscrambleRecordImageInto(scrambled, read, f.kind, false);
    EXPECT_EQ(Hex(read, CD_RECORD_SIZE), Hex(image, CD_RECORD_SIZE)) << f.kind;
  }
}

// Any bytes at all, of any kind: reading undoes writing, in place or into another
// buffer; a version-2 file's user code (bytes 16 to 29) is left as stored.
TEST(Scrambler, ReadingUndoesWritingForEveryByteAndKind) {
  std::mt19937 random(2026);
  for (int t = 0; t < 2000; ++t) {
    uint8_t image[CD_RECORD_SIZE];
    for (uint8_t& b : image) b = static_cast<uint8_t>(random());
    const int kind = t % 12;
    uint8_t scrambled[CD_RECORD_SIZE], inPlace[CD_RECORD_SIZE], into[CD_RECORD_SIZE];
    std::memcpy(scrambled, image, sizeof image);
    ScrambleRecordImage(scrambled, kind);
    std::memcpy(inPlace, scrambled, sizeof scrambled);
    UnscrambleRecordImage(inPlace, kind, false);
    ASSERT_EQ(std::memcmp(inPlace, image, sizeof image), 0) << kind;
    UnscrambleRecordImageInto(scrambled, into, kind, true);
    ASSERT_EQ(std::memcmp(into + 16, scrambled + 16, 14), 0) << kind;
    ASSERT_EQ(std::memcmp(into, image, 16), 0) << kind;
    ASSERT_EQ(std::memcmp(into + 30, image + 30, CD_RECORD_SIZE - 30), 0) << kind;
  }
}

}  // namespace
}  // namespace velm
