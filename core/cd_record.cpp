/*
 * Converts records to and from their fixed 192-byte image and checks a record's fields.
 * EncodeRecord and DecodeRecord mirror each other: both place every field by its recoff offset and
 * pass numbers through the little-endian helpers, so a change to one needs the same change in the
 * other. CheckRecord works on the decoded form and reports the first failing test through
 * ReportError.
 */
#include "core/cd_record.h"

#include <cstring>

#include "core/error_reporter.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

// The labels count from 1 but the stored numbers from 0, so kind 0 shows as "1:" and kind 4 as
// "5:".
const char* const KIND_NAMES[5] = {"1:ｼﾝｸﾞﾙ"_sj, "2:ｱﾙﾊﾞﾑ"_sj, "3:ﾋﾞﾃﾞｵ"_sj, "4:ﾚｰｻﾞｰ"_sj, "5:その他"_sj};
const char* const INFO_ATTRIBUTE_NAMES[3] = {"1:通常"_sj, "2:ﾀｲﾄﾙ"_sj, "3:両方"_sj};

// Negative values go out as two's complement: -2 becomes 0xFFFE, stored as FE FF.
void PutLe16(uint8_t* p, int16_t v) {
  uint16_t u = static_cast<uint16_t>(v);
  p[0] = u & 0xFF;
  p[1] = u >> 8;
}

void PutLe32(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = (u >> (8 * i)) & 0xFF;
}

// The bytes are joined as an int, so FE FF gives 65534, and the cast brings back -2.
int16_t GetLe16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

int32_t GetLe32(const uint8_t* p) {
  // Gathered unsigned, because a top byte of 0x80 or more would shift into the sign bit of an int.
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
  return static_cast<int32_t>(u);
}

void PutLeDouble(uint8_t* p, double v) {
  uint64_t u;
  // Copies the bit pattern rather than converting the value, so the double reads back bit for bit.
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) p[i] = (u >> (8 * i)) & 0xFF;
}

double GetLeDouble(const uint8_t* p) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(p[i]) << (8 * i);
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}

// Writing field by field keeps the image independent of the host's byte order and struct padding.
// Text slots are copied whole, including whatever follows the NUL.
void EncodeRecord(const CdRecord& r, uint8_t out[CD_RECORD_SIZE]) {
  std::memcpy(out + recoff::BARCODE, r.barcode, 16);
  std::memcpy(out + recoff::USER_CODE, r.userCode, 16);
  std::memcpy(out + recoff::ARTIST_CODE, r.artistCode, 32);
  std::memcpy(out + recoff::TITLE, r.title, 42);
  std::memcpy(out + recoff::ARTIST, r.artist, 42);
  PutLe32(out + recoff::TIME, r.time);
  PutLe32(out + recoff::RENTAL_START_DATE, r.rentalStartDate);
  PutLe32(out + recoff::RELEASE_DATE, r.releaseDate);
  PutLe32(out + recoff::DATA_REGISTRATION_DATE, r.dataRegistrationDate);
  PutLe32(out + recoff::REGISTERED_AT, r.registeredAt);
  PutLe32(out + recoff::DELETED_AT, r.deletedAt);
  PutLe16(out + recoff::IN_USE, r.inUse);
  PutLe16(out + recoff::TRACK_COUNT, r.trackCount);
  PutLe16(out + recoff::TRACK_POSITION, r.trackPosition);
  PutLe16(out + recoff::KIND, r.kind);
  PutLe16(out + recoff::INFO_ATTRIBUTE, r.infoAttribute);
  PutLe16(out + recoff::REGISTRATION_POSITION, r.registrationPosition);
  std::memcpy(out + recoff::RESERVED, r.reserved, 8);
}

// Nothing is checked or terminated here: texts and numbers arrive as stored, and range tests are
// left to CheckRecord.
void DecodeRecord(const uint8_t in[CD_RECORD_SIZE], CdRecord* r) {
  std::memcpy(r->barcode, in + recoff::BARCODE, 16);
  std::memcpy(r->userCode, in + recoff::USER_CODE, 16);
  std::memcpy(r->artistCode, in + recoff::ARTIST_CODE, 32);
  std::memcpy(r->title, in + recoff::TITLE, 42);
  std::memcpy(r->artist, in + recoff::ARTIST, 42);
  r->time = GetLe32(in + recoff::TIME);
  r->rentalStartDate = GetLe32(in + recoff::RENTAL_START_DATE);
  r->releaseDate = GetLe32(in + recoff::RELEASE_DATE);
  r->dataRegistrationDate = GetLe32(in + recoff::DATA_REGISTRATION_DATE);
  r->registeredAt = GetLe32(in + recoff::REGISTERED_AT);
  r->deletedAt = GetLe32(in + recoff::DELETED_AT);
  r->inUse = GetLe16(in + recoff::IN_USE);
  r->trackCount = GetLe16(in + recoff::TRACK_COUNT);
  r->trackPosition = GetLe16(in + recoff::TRACK_POSITION);
  r->kind = GetLe16(in + recoff::KIND);
  r->infoAttribute = GetLe16(in + recoff::INFO_ATTRIBUTE);
  r->registrationPosition = GetLe16(in + recoff::REGISTRATION_POSITION);
  std::memcpy(r->reserved, in + recoff::RESERVED, 8);
}

// The result still fails CheckRecord until a barcode is filled in, but track 1 of 1 already meets
// its track rules.
void ClearRecord(CdRecord* r) {
  std::memset(r, 0, sizeof *r);
  r->trackCount = 1;
  r->trackPosition = 1;
}

namespace {

// Blanks of a text inside its slot, a full-width blank counting two; trail bytes skipped.
int BlankColumns(const char* text, int size) {
  int count = 0;
  for (int i = 0; i < size && text[i];) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    // A lead byte at the slot's end or just before the NUL is taken as a single byte, so the scan
    // cannot step over the terminator.
    if (lead && i + 1 < size && text[i + 1]) {
      if (c == 0x81 && static_cast<unsigned char>(text[i + 1]) == 0x40) count += 2;
      i += 2;
    } else {
      count += c == ' ';
      ++i;
    }
  }
  return count;
}

// Returns -1 so that a failing test can report and leave in one statement.
int Fail(const char* line1, const char* line2 = "") {
  ReportError(line1, line2);
  return -1;
}

}  // namespace

int CheckRecord(const CdRecord& r) {
  // Seven full-width blanks count 14 columns, which reaches BARCODE_BYTES and is refused as blank.
  if (r.barcode[0] == '\0' || BlankColumns(r.barcode, sizeof r.barcode) >= BARCODE_BYTES)
    return Fail("ﾊﾞｰｺｰﾄﾞ文字がありません！"_sj, "スペース以外の文字が必要です。"_sj);
  if (r.trackCount < 1 || r.trackCount > 99) return Fail("CD内登録曲数が異常です！"_sj);
  // The count has passed its own 1 to 99 test by now, so it can serve as the upper bound.
  if (r.trackPosition < 1 || r.trackPosition > r.trackCount) return Fail("CD内登録位置が異常です！"_sj);
  if (r.kind < 0 || r.kind > 4) return Fail("種類が異常です！"_sj);
  if (r.infoAttribute < 0 || r.infoAttribute > 2) return Fail("情報種別が異常です！"_sj);
  if (CheckDate(r.releaseDate) != 0) return Fail("発売日が異常です！"_sj);
  if (CheckDate(r.dataRegistrationDate) != 0) return Fail("ﾃﾞｰﾀ登録日が異常です！"_sj);
  if (CheckDate(r.rentalStartDate) != 0) return Fail("ﾚﾝﾀﾙ開始日が異常です！"_sj);
  return 0;
}

}  // namespace velm
