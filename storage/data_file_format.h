#pragma once
// The bytes of a data file (*.VLM) and of the header the settings file shares with it.
//
// DataFileHeader, bytes 0-127:
//   0 magic text[32] "VELM DATA FILE < by rilo >"   32 title[32]   64 third text[32]
//   96 mark 4662 (0x1236)   98 program version 264   100 kind + 1   102 format version 3
//   104 zero[24]
// DataFileInfo, bytes 128-383:
//   0 comment[62]   62 record count (i16)   64 creation stamp (i32)
//   68 kind when scrambled   70 scramble flag   72 zero   74 user identifier[18]
//   92 zero[8]   100 zero[156]
// Records from byte 384: count x 192-byte CdRecord images.

#include <cstdint>

namespace velm {

constexpr int DATA_FILE_HEADER_BYTES = 128;  // the header's size
constexpr int DATA_FILE_INFO_BYTES = 256;    // the information block's size
constexpr int DATA_FILE_RECORDS_OFFSET = DATA_FILE_HEADER_BYTES + DATA_FILE_INFO_BYTES;  // the first record
constexpr int16_t DATA_FILE_MARK = 4662;        // the mark word of every file
constexpr int16_t PROGRAM_VERSION_WORD = 264;   // the program version written
constexpr int16_t DATA_FORMAT_VERSION = 3;      // the format written
constexpr int16_t OLD_DATA_FORMAT_VERSION = 2;  // read too: its user codes are not scrambled
// Whether a file of this format version can be read.
constexpr bool ReadableFormatVersion(int16_t v) { return v == DATA_FORMAT_VERSION || v == OLD_DATA_FORMAT_VERSION; }
extern const char DATA_FILE_MAGIC[];  // "VELM DATA FILE < by rilo >"

// The 128-byte header, decoded.
struct DataFileHeader {
  char magic[32] = {};
  char title[32] = {};
  char thirdText[32] = {};
  int16_t mark = DATA_FILE_MARK;
  int16_t programVersion = PROGRAM_VERSION_WORD;
  int16_t kindWord = 0;  // kind number + 1
  int16_t formatVersion = DATA_FORMAT_VERSION;
  uint8_t reserved[24] = {};
};

// The 256-byte information block, decoded (unscrambled first when it was scrambled).
struct DataFileInfo {
  char comment[62] = {};
  int16_t recordCount = 0;
  int32_t createdAt = 0;
  int16_t scrambledKind = 0;
  int16_t scrambleFlag = 0;
  int16_t zero72 = 0;
  uint8_t userIdentifier[18] = {};
  uint8_t field92[8] = {};
  uint8_t reserved[156] = {};
};

// A header with the magic text, the given title, third text and kind word.
DataFileHeader MakeDataFileHeader(const char* title, const char* thirdText, int16_t kindWord);
// The header's bytes, and a header from bytes.
void EncodeHeader(const DataFileHeader& h, uint8_t out[DATA_FILE_HEADER_BYTES]);
void DecodeHeader(const uint8_t in[DATA_FILE_HEADER_BYTES], DataFileHeader* h);
// The information block's bytes, and a block from bytes.
void EncodeInfo(const DataFileInfo& info, uint8_t out[DATA_FILE_INFO_BYTES]);
void DecodeInfo(const uint8_t in[DATA_FILE_INFO_BYTES], DataFileInfo* info);

}  // namespace velm
