#pragma once
// Files opened, read and written as streams. New files are written crash-safe: into a
// temporary file in the same directory that takes the name only when it is complete.

#include <cstdint>
#include <cstdio>
#include <string>

namespace velm {

// A regular file opened for reading; nullptr with NOT_FOUND (nothing there, or no regular
// file) or CANNOT_OPEN_READ (CANNOT_OPEN_READ_TEXT) with the reason.
std::FILE* OpenReadBinary(const char* path);
// A new file for the path, written under a temporary name beside it and keeping the old
// file's owner, group and mode where allowed; nullptr with CANNOT_OPEN_WRITE
// (CANNOT_OPEN_WRITE_TEXT) or DISK_FULL and the reason.
std::FILE* OpenWriteBinary(const char* path);
std::FILE* OpenWriteText(const char* path);  // OpenWriteBinary in text mode
std::FILE* OpenReadText(const char* path);   // OpenReadBinary in text mode
// Closes; a file opened for writing takes its name here, unless a write to it failed, in
// which case it is dropped and the old file (if any) stays as it was.
int CloseFile(std::FILE* handle, const char* path);
// 0 when the stream is at the offset (fseek's origin), else SEEK_FAILED.
int SeekFile(std::FILE* handle, long offset, int origin, const char* path);
// 0 when all n bytes are read, else READ_FAILED (with the reason when the read failed).
int ReadBlock(void* buffer, size_t n, std::FILE* handle, const char* path);
// 0 when all n bytes are written, else DISK_FULL or WRITE_FAILED with the reason; a file
// being written is then dropped at its close.
int WriteBlock(const void* buffer, size_t n, std::FILE* handle, const char* path);
// `length` bytes of text and a line feed, as WriteBlock writes them.
int WriteTextLine(const char* text, size_t length, std::FILE* handle, const char* path);
// A line of the text exports, ended with CR LF whatever the file's mode.
int WriteCrLfLine(std::FILE* handle, const char* path, const std::string& line);

// The first n bytes of a file read, the file opened and closed. 0, or the file error.
int ReadWholeFile(const char* path, void* buffer, size_t n);
// A file of n bytes written crash-safe (the old one stays whole on any failure). 0, or the
// file error.
int WriteWholeFile(const char* path, const void* buffer, size_t n);
// n bytes at an offset of a file read. 0, or the file error.
int ReadAt(const char* path, void* buffer, size_t n, long offset);

constexpr size_t WORK_AREA_BYTES = 10240;  // the size of WorkArea's area
// The one shared 10 KB work area; nullptr (after a notice) for a larger request.
uint8_t* WorkArea(size_t size);

// Removes the temporary files that saves killed part-way left in a directory.
void RemoveStaleSaveFiles(const char* directory);

}  // namespace velm
