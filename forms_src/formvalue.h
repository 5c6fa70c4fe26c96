// Values handed to a form's newvalue callback: built on the stack by the
// control that changed and valid only during the call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The integer that stands for "no value" in forms (shown as an empty text).
constexpr int32_t kFormNoInt = static_cast<int32_t>(0x80000002u);
constexpr int64_t kFormNoInt64 = static_cast<int64_t>(0xFFFFFFFF80000002ull);
// Reals at or below this count as missing; an empty text reads as kFormMissingReal.
constexpr float kFormNoRealLimit = -1e36f;
constexpr double kFormMissingReal = -1e37;

enum FormValueKind {
  kFormValueBase = 0,
  kFormValueReal = 2,
  kFormValueInt = 3,
  kFormValueText = 4,
  kFormValueSelectList = 5,
  kFormValueUser = 6,  // plus the user type
  kFormValueInt64 = 7,
};

// Membership of a multi-selection list.
class FormSelectList {
 public:
  virtual ~FormSelectList() = default;
  virtual int Count() const = 0;
  virtual bool IsSelected(int index) const = 0;
};

class FormValue {
 public:
  virtual ~FormValue() = default;
  virtual int Kind() const { return kFormValueBase; }
  virtual int UserData() const { return 0; }
  virtual const FormSelectList* SelectList() const { return nullptr; }
  virtual const char* Text() const { return ""; }
  virtual std::u16string WideText() const;
  virtual double Real() const { return 0; }
  float Float() const { return static_cast<float>(Real()); }
  virtual int Int() const { return 0; }
  virtual int64_t Int64() const { return 0; }
};

class TextValue : public FormValue {
 public:
  static constexpr size_t kMaxText = 8191;
  explicit TextValue(const std::string& text);
  int Kind() const override { return kFormValueText; }
  const char* Text() const override { return text_.c_str(); }
  double Real() const override;
  int Int() const override;
  int64_t Int64() const override;

 private:
  bool blank() const;
  std::string text_;
};

class NumValue : public FormValue {
 public:
  explicit NumValue(double value);  // kind 2, text "%lf"
  explicit NumValue(int value);     // kind 3, text "%d"
  int Kind() const override { return kind_; }
  const char* Text() const override { return text_.c_str(); }
  double Real() const override { return value_; }
  int Int() const override;
  int64_t Int64() const override;

 private:
  double value_;
  int kind_;
  std::string text_;
};

class Int64Value : public FormValue {
 public:
  explicit Int64Value(int64_t value);
  int Kind() const override { return kFormValueInt64; }
  const char* Text() const override { return text_.c_str(); }
  double Real() const override { return static_cast<double>(value_); }
  int Int() const override { return static_cast<int>(value_); }
  int64_t Int64() const override { return value_; }

 private:
  int64_t value_;
  std::string text_;
};

class SelectListValue : public FormValue, public FormSelectList {
 public:
  explicit SelectListValue(std::vector<int> selected) : selected_(std::move(selected)) {}
  int Kind() const override { return kFormValueSelectList; }
  const FormSelectList* SelectList() const override { return this; }
  const char* Text() const override { return "Bitmask"; }
  int Count() const override { return static_cast<int>(selected_.size()); }
  bool IsSelected(int index) const override;

 private:
  std::vector<int> selected_;
};

class UserTypeValue : public FormValue {
 public:
  UserTypeValue(int userType, int data, const std::string& text);
  int Kind() const override { return kFormValueUser + userType_; }
  int UserData() const override { return data_; }
  const char* Text() const override { return text_.c_str(); }

 private:
  int userType_;
  int data_;
  std::string text_;
};
