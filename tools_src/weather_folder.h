// Folder helpers of the weather cache.
#pragma once

#include <string>

// The program's data folder, ending with '/'.
std::string weatherDataFolder();
// Creates the folder of a file path when missing.
bool makeFolderOf(const std::string& filePath);
// Writes the bytes through a temporary file renamed over the old one.
bool writeFileReplacing(const std::string& path, const void* bytes, size_t size);
