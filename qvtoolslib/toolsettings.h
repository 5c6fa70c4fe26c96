// Machine-wide settings of the tools library: values of a key under
// SOFTWARE\Brackwen\Quorvel in the settings store. A missing store, key or
// value gives the built-in default. Values read here may be secrets: they
// are never logged.
#pragma once

// Copies the value `name` of the key `SOFTWARE\Brackwen\Quorvel\<key>` into
// out (size characters, always terminated), or def when it is not set.
// Returns out.
char* readToolSetting(const char* key, const char* name, const char* def, char* out, int size);

// Reads a setting of exactly n bytes written as 2n hexadecimal digits; any
// other value leaves the n bytes of def. Returns true when the setting was used.
bool readToolSettingBytes(const char* key, const char* name, const unsigned char* def,
                          unsigned char* out, int n);
