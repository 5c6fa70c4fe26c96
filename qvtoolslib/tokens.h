// Tokenizers: a text split into a list of fields, each field NUL-terminated
// in one buffer owned by the tokenizer (valid while it lives).
#pragma once

#include <cstdint>
#include <vector>

class ITokens {
 public:
  virtual ~ITokens() = default;
  virtual int32_t Count() const = 0;
  virtual const char* Item(int32_t i) const = 0;
};

// Splits at any separator (null: defaultSeparators), never yields empty
// fields, and keeps separators inside double quotes (the quotes go).
class sTokens : public ITokens {
 public:
  explicit sTokens(const char* text, const char* separators = nullptr, bool trim = false);
  ~sTokens() override;
  sTokens(const sTokens&) = delete;
  sTokens& operator=(const sTokens&) = delete;
  int32_t Count() const override { return count_; }
  // A negative index gives the first field; one at or past the count, the
  // empty text after the last field.
  const char* Item(int32_t i) const override;

 private:
  int32_t length_ = 0;
  char* buffer_ = nullptr;
  int32_t count_ = 0;
};

// Splits at commas only, keeps empty fields, honours double quotes and
// reads a doubled double quote as one quote character.
class csvTokens : public ITokens {
 public:
  explicit csvTokens(const char* text, bool trim = false);
  ~csvTokens() override;
  csvTokens(const csvTokens& other);
  csvTokens& operator=(const csvTokens& other);
  int32_t Count() const override { return count_; }
  // Null when i is negative or not below the count.
  const char* Item(int32_t i) const override;

 private:
  char* buffer_ = nullptr;
  int32_t size_ = 0;
  int32_t count_ = 0;
};

// Appends the positive numbers and ranges of a list such as '1,3,5-7' (or
// '5:7') to list, each number once, in the order first named. Each part is
// read as atoi reads it; an entry that reads as 0 (a letter, say) and a
// range that ends at 0 or below its start name nothing. A number too large
// for an int, and a range of more than kMaxListRange numbers, are skipped
// as not meant.
constexpr int32_t kMaxListRange = 65536;
void splitToList(std::vector<int32_t>& list, const char* text);
