// Expected wire bytes written by hand, field by field, from the field lists
// of the protocol: little-endian integers, texts as an i32 length that
// counts the NUL then the bytes, tagged records as {tag, version, length}
// and the body.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct Wire {
  std::vector<uint8_t> b;

  Wire& u8(uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Wire& u16(uint32_t v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  Wire& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Wire& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Wire& u64(uint64_t v) { return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32)); }
  Wire& f32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u32(u);
  }
  Wire& text(const std::string& s) {
    i32(static_cast<int32_t>(s.size()) + 1);
    b.insert(b.end(), s.begin(), s.end());
    return u8(0);
  }
  // A fixed field of n bytes: the text, then zeros.
  Wire& fixed(const std::string& s, size_t n) {
    for (size_t i = 0; i < n; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    return *this;
  }
  Wire& raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  Wire& fill(size_t n, uint8_t v) {
    b.insert(b.end(), n, v);
    return *this;
  }
  Wire& record(int32_t tag, int32_t version, const Wire& body) {
    i32(tag).i32(version).i32(static_cast<int32_t>(body.b.size()));
    return raw(body.b);
  }
  // A device cord (record 3004 version 102): level, block name[48], block
  // index, device address, comm name[48], controller name[48], three zero
  // 16-byte identities.
  Wire& cord(const std::string& controller, const std::string& comm, int32_t address) {
    Wire body;
    body.i32(3).fixed("", 48).i32(-1).i32(address).fixed(comm, 48).fixed(controller, 48).fill(48, 0);
    return record(3004, 102, body);
  }
};
