// The tests' own encoder of the tagged-record wire form: the expected bytes
// are spelt out field by field from the record descriptions, never by the
// writers under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Low byte first whatever the machine's own order: 8001 is 0x1F41 and becomes 41 1F 00 00.
inline void le32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void i32(Bytes& b, int32_t v) { le32(b, static_cast<uint32_t>(v)); }
inline void f32(Bytes& b, float v) {
  uint32_t u;
  // Copies the bit pattern; a cast to uint32_t would convert the value and lose the fraction.
  std::memcpy(&u, &v, 4);
  le32(b, u);
}
inline void f64(Bytes& b, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  // The low half goes first, which makes all eight bytes run from lowest to highest.
  le32(b, static_cast<uint32_t>(u));
  le32(b, static_cast<uint32_t>(u >> 32));
}
inline void byte(Bytes& b, uint8_t v) { b.push_back(v); }
// Length with the NUL, then the bytes and the NUL.
inline void text(Bytes& b, const std::string& t) {
  // "Go" gives the length 3, then G, o and 0. An empty text is the length 1 and a lone 0.
  i32(b, static_cast<int32_t>(t.size() + 1));
  b.insert(b.end(), t.begin(), t.end());
  b.push_back(0);
}
// The length counts the body alone, not the 12 bytes of tag, version and length before it.
inline Bytes rec(int32_t tag, int32_t version, const Bytes& body) {
  Bytes r;
  i32(r, tag);
  i32(r, version);
  i32(r, static_cast<int32_t>(body.size()));
  r.insert(r.end(), body.begin(), body.end());
  return r;
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes r;
  for (const Bytes& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// The defaults are those expected of a point without a block. Cases fill the struct by position,
// so the order of the members matters.
struct PointBytes {
  std::string controller, comm, device, block, units;
  int32_t decimals = 1;
  float low = 0.0f, high = 100.0f;
  uint8_t readOnly = 1;
  std::string description;
};
inline Bytes point8005(const PointBytes& p) {
  Bytes b;
  text(b, p.controller);
  text(b, p.comm);
  text(b, p.device);
  text(b, p.block);
  text(b, p.units);
  i32(b, p.decimals);
  f32(b, p.low);
  f32(b, p.high);
  byte(b, p.readOnly);
  text(b, p.description);
  return rec(8005, 100, b);
}
inline Bytes common8002(int32_t x, int32_t y, int32_t w, int32_t h, int32_t kind) {
  Bytes b;
  for (int32_t v : {x, y, w, h, kind}) i32(b, v);
  return rec(8002, 100, b);
}
// The outer record and the common part inside it share the tag 8002; the kind's own record follows
// the inner one.
inline Bytes item8002(const Bytes& common, const Bytes& kindRecord) { return rec(8002, 100, cat({common, kindRecord})); }
inline Bytes page8001(const std::string& name, const std::string& title, double scale, const std::vector<Bytes>& items) {
  Bytes b;
  text(b, name);
  text(b, title);
  f64(b, scale);
  i32(b, static_cast<int32_t>(items.size()));
  for (const Bytes& i : items) b.insert(b.end(), i.begin(), i.end());
  return rec(8001, 100, b);
}
// Name and port are the fields that carry something; the texts between and after them are empty.
inline Bytes server9001(const std::string& name) {
  Bytes b;
  text(b, name);
  text(b, "");
  text(b, "");
  i32(b, 8150);
  text(b, "");
  byte(b, 0);
  return rec(9001, 100, b);
}
