#pragma once
// Data files written and read byte by byte, the way another program would: a 128-byte
// header, a 256-byte information block and 192-byte records, unscrambled.

#include <cstdint>
#include <string>
#include <vector>

namespace velm::test {

struct FileRecord {
  std::string barcode, userCode, artistCode, title, artist;  // Shift-JIS bytes
  int32_t time = 0, rentalStartDate = 0, releaseDate = 0, dataRegistrationDate = 0;
  int32_t registeredAt = 0, deletedAt = 0;
  int16_t inUse = 1, trackCount = 1, trackPosition = 1, kind = 0, infoAttribute = 0, registrationPosition = 0;
};

// A record in use with these fields, by "ARTIST" unless said.
FileRecord TrackRecord(const std::string& barcode, const std::string& title, int seconds,
                       const std::string& artist = "ARTIST");

// Kind words: DATA 1, SHUF 2, DEL_ 4, ADD_ 5, NEW_ 6.
void WriteDataFile(const std::string& path, int kindWord, const std::vector<FileRecord>& records);
// The records of an unscrambled data file (empty when it is not one).
std::vector<FileRecord> ReadDataFile(const std::string& path);
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

}  // namespace velm::test
