/*
 * Lays records out at fixed byte offsets in one in-memory string before it goes to disk, and takes
 * such a file apart again by the same offsets. Numbers pass through little-endian helpers, so the
 * layout depends neither on the host's byte order nor on struct padding. The writer stores the
 * record count in the information block and the reader loops by it. An offset changed in one
 * direction must be changed in the other too.
 */
#include "tests/e2e/velm_files.h"

#include <fstream>
#include <iterator>

namespace velm::test {
namespace {

void Put16(std::string& b, size_t at, int v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}
// Replaces as many bytes as the text has, so the buffer keeps its size while the text ends inside
// it. Nothing is cut to a field's width: the caller must keep texts short enough.
void PutText(std::string& b, size_t at, const std::string& text) { b.replace(at, text.size(), text); }
int16_t Get16(const std::string& b, size_t at) {
  // The casts to uint8_t keep a byte such as 0xFF from spreading its sign; the outer cast restores
  // negatives, so FF FF gives -1.
  return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
int32_t Get32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return static_cast<int32_t>(v);
}
std::string GetText(const std::string& b, size_t at, size_t size) {
  std::string s = b.substr(at, size);
  // A field filled to its last byte has no zero; find then gives npos and the whole field is kept.
  return s.substr(0, s.find('\0'));
}

}  // namespace

void WriteDataFile(const std::string& path, int kindWord, const std::vector<FileRecord>& records) {
  std::string b(384 + 192 * records.size(), '\0');
  PutText(b, 0, "VELM DATA FILE < by rilo >");
  Put16(b, 96, 0x1236);
  Put16(b, 98, 264);
  Put16(b, 100, kindWord);
  Put16(b, 102, 3);
  Put16(b, 128 + 62, static_cast<int>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    const FileRecord& r = records[i];
    const size_t o = 384 + 192 * i;
    PutText(b, o, r.barcode);
    PutText(b, o + 16, r.userCode);
    PutText(b, o + 32, r.artistCode);
    PutText(b, o + 64, r.title);
    PutText(b, o + 106, r.artist);
    Put32(b, o + 148, r.time);
    Put32(b, o + 152, r.rentalStartDate);
    Put32(b, o + 156, r.releaseDate);
    Put32(b, o + 160, r.dataRegistrationDate);
    Put32(b, o + 164, r.registeredAt);
    Put32(b, o + 168, r.deletedAt);
    Put16(b, o + 172, r.inUse);
    Put16(b, o + 174, r.trackCount);
    Put16(b, o + 176, r.trackPosition);
    Put16(b, o + 178, r.kind);
    Put16(b, o + 180, r.infoAttribute);
    Put16(b, o + 182, r.registrationPosition);
  }
  WriteBytes(path, b);
}

std::vector<FileRecord> ReadDataFile(const std::string& path) {
  std::string b = ReadBytes(path);
  std::vector<FileRecord> out;
  // A missing file reads as an empty string and ends here as well.
  if (b.size() < 384 || Get16(b, 128 + 70) != 0) return out;
  const int count = Get16(b, 128 + 62);
  // Stops at the last whole record: with a count of 3 in 800 bytes, the second ends at 768 and is
  // read, the third would end at 960.
  for (int i = 0; i < count && 384 + 192 * (i + 1) <= static_cast<int>(b.size()); ++i) {
    const size_t o = 384 + 192 * i;
    FileRecord r;
    r.barcode = GetText(b, o, 16);
    r.userCode = GetText(b, o + 16, 16);
    r.artistCode = GetText(b, o + 32, 32);
    r.title = GetText(b, o + 64, 42);
    r.artist = GetText(b, o + 106, 42);
    r.time = Get32(b, o + 148);
    r.rentalStartDate = Get32(b, o + 152);
    r.releaseDate = Get32(b, o + 156);
    r.dataRegistrationDate = Get32(b, o + 160);
    r.registeredAt = Get32(b, o + 164);
    r.deletedAt = Get32(b, o + 168);
    r.inUse = Get16(b, o + 172);
    r.trackCount = Get16(b, o + 174);
    r.trackPosition = Get16(b, o + 176);
    r.kind = Get16(b, o + 178);
    r.infoAttribute = Get16(b, o + 180);
    r.registrationPosition = Get16(b, o + 182);
    out.push_back(r);
  }
  return out;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

FileRecord TrackRecord(const std::string& barcode, const std::string& title, int seconds, const std::string& artist) {
  FileRecord r;
  r.barcode = barcode;
  r.title = title;
  r.artist = artist;
  r.time = seconds;
  return r;
}

}  // namespace velm::test
