/*
 * Converts the two leading blocks of a data file between structs and bytes, field by field at
 * fixed offsets, so struct padding never reaches the disk. Each encoder and its decoder must use
 * the same offsets, or existing files stop reading correctly. Nothing here does I/O or judges the
 * values.
 */
#include "storage/data_file_format.h"

#include <cstring>

#include "core/cd_record.h"

namespace velm {

const char DATA_FILE_MAGIC[] = "VELM DATA FILE < by rilo >";

namespace {
// Zeroing first leaves no stray memory in the block and keeps the last byte zero: a 32-byte field
// takes at most 31 bytes of text. A null `from` gives an empty field.
void CopyText(char* to, const char* from, size_t size) {
  std::memset(to, 0, size);
  if (from) std::strncpy(to, from, size - 1);
}
}  // namespace

// Mark, program version and format version come from the struct's defaults.
DataFileHeader MakeDataFileHeader(const char* title, const char* thirdText, int16_t kindWord) {
  DataFileHeader h;
  CopyText(h.magic, DATA_FILE_MAGIC, sizeof h.magic);
  CopyText(h.title, title, sizeof h.title);
  CopyText(h.thirdText, thirdText, sizeof h.thirdText);
  h.kindWord = kindWord;
  return h;
}

void EncodeHeader(const DataFileHeader& h, uint8_t out[DATA_FILE_HEADER_BYTES]) {
  std::memcpy(out, h.magic, 32);
  std::memcpy(out + 32, h.title, 32);
  std::memcpy(out + 64, h.thirdText, 32);
  PutLe16(out + 96, h.mark);
  PutLe16(out + 98, h.programVersion);
  PutLe16(out + 100, h.kindWord);
  PutLe16(out + 102, h.formatVersion);
  std::memcpy(out + 104, h.reserved, 24);
}

// Texts are copied as found, without forcing a terminator.
void DecodeHeader(const uint8_t in[DATA_FILE_HEADER_BYTES], DataFileHeader* h) {
  std::memcpy(h->magic, in, 32);
  std::memcpy(h->title, in + 32, 32);
  std::memcpy(h->thirdText, in + 64, 32);
  h->mark = GetLe16(in + 96);
  h->programVersion = GetLe16(in + 98);
  h->kindWord = GetLe16(in + 100);
  h->formatVersion = GetLe16(in + 102);
  std::memcpy(h->reserved, in + 104, 24);
}

// The pieces must fill the block exactly: the last starts at 100 and 100 + 156 = 256.
void EncodeInfo(const DataFileInfo& info, uint8_t out[DATA_FILE_INFO_BYTES]) {
  std::memcpy(out, info.comment, 62);
  PutLe16(out + 62, info.recordCount);
  PutLe32(out + 64, info.createdAt);
  PutLe16(out + 68, info.scrambledKind);
  PutLe16(out + 70, info.scrambleFlag);
  PutLe16(out + 72, info.zero72);
  std::memcpy(out + 74, info.userIdentifier, 18);
  std::memcpy(out + 92, info.field92, 8);
  std::memcpy(out + 100, info.reserved, 156);
}

void DecodeInfo(const uint8_t in[DATA_FILE_INFO_BYTES], DataFileInfo* info) {
  std::memcpy(info->comment, in, 62);
  // A file may fill all 62 bytes, so the last is overwritten to end the string.
  info->comment[61] = '\0';
  info->recordCount = GetLe16(in + 62);
  info->createdAt = GetLe32(in + 64);
  info->scrambledKind = GetLe16(in + 68);
  info->scrambleFlag = GetLe16(in + 70);
  info->zero72 = GetLe16(in + 72);
  std::memcpy(info->userIdentifier, in + 74, 18);
  std::memcpy(info->field92, in + 92, 8);
  std::memcpy(info->reserved, in + 100, 156);
}

}  // namespace velm
