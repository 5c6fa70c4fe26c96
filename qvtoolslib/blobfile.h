// Named blob files: a block of bytes stored under a short name as the file
// "<name>.bin" in the program's own (data) folder, without any header.
// Error texts are static; `error` receives a pointer to one.
#pragma once

#include <cstdint>

// A name is accepted when it is not empty, holds no separator ('/', '\')
// and no "..": a blob file never lies outside the data folder.
bool isValidBlobName(const char* name);

// The file's size in bytes, or -1 when it cannot be opened for reading.
int32_t blobFileSize(const char* name);

// The number of bytes read: the whole file or its first `capacity` bytes;
// -1 with "Cannot open file for reading" when it cannot be opened.
int32_t readBlobFile(const char* name, void* buffer, int32_t capacity, const char** error);

// True after writing the `length` bytes (the file is created or replaced,
// through a temporary file, so a failed write leaves the old one);
// false with "Cannot open file for writing".
bool writeBlobFile(const char* name, const void* data, int32_t length, const char** error);

// True when the file was removed; false with "Error deleting file" (also
// when it did not exist).
bool deleteBlobFile(const char* name, const char** error);
