#pragma once
// Files opened, read and written as streams. New files are written crash-safe: into a
// temporary file in the same directory that takes the name only when it is complete.

#include <cstdint>
#include <cstdio>
#include <string>

namespace velm {

std::FILE* OpenReadBinary(const char* path);
std::FILE* OpenWriteBinary(const char* path);
std::FILE* OpenWriteText(const char* path);
std::FILE* OpenReadText(const char* path);
// Closes; a file opened for writing takes its name here, unless a write to it failed, in
// which case it is dropped and the old file (if any) stays as it was.
int CloseFile(std::FILE* handle, const char* path);
int SeekFile(std::FILE* handle, long offset, int origin, const char* path);
int ReadBlock(void* buffer, size_t n, std::FILE* handle, const char* path);
int WriteBlock(const void* buffer, size_t n, std::FILE* handle, const char* path);
int WriteTextLine(const char* text, size_t length, std::FILE* handle, const char* path);
// A line of the text exports, ended with CR LF whatever the file's mode.
int WriteCrLfLine(std::FILE* handle, const char* path, const std::string& line);

int ReadWholeFile(const char* path, void* buffer, size_t n);
int WriteWholeFile(const char* path, const void* buffer, size_t n);
int ReadAt(const char* path, void* buffer, size_t n, long offset);

constexpr size_t WORK_AREA_BYTES = 10240;
// The one shared 10 KB work area; nullptr (after a notice) for a larger request.
uint8_t* WorkArea(size_t size);

// Removes the temporary files that saves killed part-way left in a directory.
void RemoveStaleSaveFiles(const char* directory);

}  // namespace velm
