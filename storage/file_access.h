#pragma once
// Every file and directory operation of the program, in four parts: the file error
// (storage/file_errors.h), names and paths (storage/file_paths.h), streams
// (storage/file_streams.h) and saves with their backups (storage/file_saves.h). They reach
// the system through the file system of storage/file_system.h.

#include "storage/file_errors.h"
#include "storage/file_paths.h"
#include "storage/file_saves.h"
#include "storage/file_streams.h"
