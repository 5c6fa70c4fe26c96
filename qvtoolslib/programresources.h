// Resources of the running program and of another executable file.
#pragma once

#include <cstdint>
#include <string>

// Finds resource `id` of `type` (a platform::ResType) in the running program.
// The bytes belong to the program and are never freed. Errors (static texts):
// "FindResource Error" (no such resource), "SizeofResource Error" (size 0).
bool loadResourceData(int id, int type, const uint8_t** data, uint32_t* size, const char** error);

// The RCDATA resource `id` as text: up to its first NUL, or the whole
// resource when it holds none. Errors as loadResourceData.
bool loadResourceText(int id, std::string* text, const char** error);

// Replaces or adds resource `id` of `type` in the executable file `exeFile`,
// keeping its other resources. On failure *error points to a per-thread text
// "BeginUpdateResource Error :: %s", "UpdateResource Error :: %s" or
// "EndUpdateResource Error :: %s" with the reason, and the file is unchanged.
bool updateResourceData(const uint8_t* data, uint32_t size, const char* exeFile, int id, int type,
                        const char** error);
