#pragma once
// The 192-byte record of the database and of every working list.
//
// Layout (little-endian, texts Shift-JIS and NUL-terminated inside their slot):
//   0  barcode[16]      16 userCode[16]     32 artistCode[32]   64 title[42]
//   106 artist[42]      148 time (i32)      152 rentalStartDate 156 releaseDate
//   160 dataRegistrationDate  164 registeredAt  168 deletedAt (i32 each)
//   172 inUse 174 trackCount 176 trackPosition 178 kind 180 infoAttribute
//   182 registrationPosition (i16 each)     184 reserved[8]

#include <cstdint>

#include "core/time_values.h"

namespace velm {

constexpr int CD_RECORD_SIZE = 192;  // bytes of a record's image

// Where each field lies in a record's 192-byte image (the layout above), for code that
// reads a stored image in place.
namespace recoff {
constexpr int BARCODE = 0, USER_CODE = 16, ARTIST_CODE = 32, TITLE = 64, ARTIST = 106, TIME = 148,
              RENTAL_START_DATE = 152, RELEASE_DATE = 156, DATA_REGISTRATION_DATE = 160, REGISTERED_AT = 164,
              DELETED_AT = 168, IN_USE = 172, TRACK_COUNT = 174, TRACK_POSITION = 176, KIND = 178,
              INFO_ATTRIBUTE = 180, REGISTRATION_POSITION = 182, RESERVED = 184;
}  // namespace recoff

// A record decoded from its image, field by field (texts NUL-terminated).
struct CdRecord {
  char barcode[16];
  char userCode[16];
  char artistCode[32];
  char title[42];
  char artist[42];
  PlayingTime time;
  CalendarDate rentalStartDate;
  CalendarDate releaseDate;
  CalendarDate dataRegistrationDate;
  DateTimeStamp registeredAt;
  DateTimeStamp deletedAt;
  int16_t inUse;
  int16_t trackCount;
  int16_t trackPosition;
  int16_t kind;
  int16_t infoAttribute;
  int16_t registrationPosition;
  uint8_t reserved[8];
};

// Field capacities in bytes (also the CSV import limits and the input field widths).
constexpr int BARCODE_BYTES = 14, USER_CODE_BYTES = 14, ARTIST_CODE_BYTES = 30,
              TITLE_BYTES = 40, ARTIST_BYTES = 40;

// The names of the record kinds and of the information attributes, by their numbers.
extern const char* const KIND_NAMES[5];
extern const char* const INFO_ATTRIBUTE_NAMES[3];

// The record's 192-byte file image, and a record from an image.
void EncodeRecord(const CdRecord& r, uint8_t out[CD_RECORD_SIZE]);
void DecodeRecord(const uint8_t in[CD_RECORD_SIZE], CdRecord* r);

// All zero, then one track at position 1.
void ClearRecord(CdRecord* r);
// 0, or -1 after showing the first failing test's message.
int CheckRecord(const CdRecord& r);

// Little-endian helpers shared by the file formats: a value written at p, or read from it.
void PutLe16(uint8_t* p, int16_t v);
void PutLe32(uint8_t* p, int32_t v);
int16_t GetLe16(const uint8_t* p);
int32_t GetLe32(const uint8_t* p);
void PutLeDouble(uint8_t* p, double v);  // the eight bytes of an IEEE double
double GetLeDouble(const uint8_t* p);

}  // namespace velm
