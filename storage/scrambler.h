#pragma once
// The scrambling of the few stored texts the program protects: the text fields of records
// in data files, two fields of a data file's information block, and the user identifier in
// the settings file. Each field is XORed with its key byte, rotated right by its byte
// count and every byte rotated right by a bit count; unscrambling undoes the three steps
// in reverse order.

#include <cstdint>

#include "core/cd_record.h"

namespace velm {

// The steps, each on n bytes of a field in place.
void XorBytes(uint8_t* field, int n, int key);  // each byte XORed with the key byte
void RotateBitsRight(uint8_t* field, int n, int r);  // each byte rotated right by r bits
void RotateBitsLeft(uint8_t* field, int n, int r);   // each byte rotated left by r bits
void RotateBytesRight(uint8_t* field, int n, int k);  // the bytes rotated right by k places
void RotateBytesLeft(uint8_t* field, int n, int k);   // the bytes rotated left by k places

// A 192-byte record image of a data file of `kind`; keepUserCode leaves the user code as
// stored (files of data format version 2 keep it plain).
void ScrambleRecordImage(uint8_t* image, int kind);  // its text fields scrambled in place
void UnscrambleRecordImage(uint8_t* image, int kind, bool keepUserCode);  // and back
// The same from src into dst (the whole image copied, its texts unscrambled): a load
// unscrambles every record on its way from the file's bytes into the store. Returns
// which text fields hold a zero byte once plain: bit 0 the barcode, 1 the artist code,
// 2 the title, 3 the artist, 4 the user code.
unsigned UnscrambleRecordImageInto(const uint8_t* src, uint8_t* dst, int kind, bool keepUserCode);
// The same as one function for all the records of a file, made for its kind when
// compiling: a load picks it once.
using RecordUnscrambler = unsigned (*)(const uint8_t* src, uint8_t* dst);
// The unscrambler of a kind's records (UnscrambleRecordImageInto for that kind).
RecordUnscrambler RecordUnscramblerFor(int kind, bool keepUserCode);
// The two scrambled fields (offsets 74 and 92) of a 256-byte information block.
void ScrambleInfoBlock(uint8_t* block, int kind);    // scrambled in place
void UnscrambleInfoBlock(uint8_t* block, int kind);  // and back
// The first 8 bytes of the settings' user identifier.
void ScrambleIdentifier(uint8_t* text);    // scrambled in place
void UnscrambleIdentifier(uint8_t* text);  // and back

}  // namespace velm
