// LogNameMgr: the table of named settings, filled from NAME=VALUE texts (the
// OEM configuration, the viewer's settings) or from "#define NAME VALUE"
// files, read back as texts, numbers, booleans or lists, and saved again as
// NAME=VALUE lines. Names compare ignoring case.
//
// In a value, the byte 0xBB stands for a line feed: the loader turns it into
// one and Save writes a line feed back as 0xBB, so a value of several lines
// stays one line in the file.
#pragma once

#include <cstdint>

class LogNameMgr {
 public:
  virtual ~LogNameMgr() = default;
  virtual void SetFloat(const char* name, float value) = 0;        // stores "%f"
  virtual void SetInt(const char* name, int32_t value) = 0;        // stores "%d"
  virtual void SetString(const char* name, const char* text) = 0;  // null is the empty text
  // Reads a file of NAME=VALUE lines; false (table unchanged) when it cannot be opened.
  virtual bool LoadFile(const char* path) = 0;
  // Reads the NAME=VALUE lines of a text; the part after the last line feed is not read.
  virtual void LoadText(const char* text) = 0;
  // Reads the "#define NAME VALUE" lines of a file; false when it cannot be opened.
  virtual bool LoadDefines(const char* path) = 0;
  // Writes every entry as "NAME=VALUE\n" in name order, through a temporary
  // file renamed over the old one; false when the file cannot be written.
  virtual bool Save(const char* path) = 0;
  // The value, or the empty text when absent; valid until the entry changes.
  virtual const char* Lookup(const char* name) = 0;
  // The getters return false and leave their output alone when the name is
  // absent or its value blank.
  virtual bool GetInt(const char* name, int32_t& value) = 0;    // atoi
  virtual bool GetFloat(const char* name, float& value) = 0;    // atof
  virtual bool GetBool(const char* name, bool& value) = 0;      // "true"/"on", any case
  virtual bool GetNewString(const char* name, char*& text) = 0;  // new[] copy; caller frees
  virtual bool GetString(const char* name, char* buffer, int32_t size) = 0;  // cut to size-1
  // The value split at commas (csv rules, fields trimmed); texts[i] receives a
  // new[] copy of field i for the first `count` fields; the caller frees them.
  virtual bool GetStringArray(const char* name, char** texts, int32_t count) = 0;
};

// A new table filled from `text` (may be null).
LogNameMgr* newLogNameMgr(const char* text);
