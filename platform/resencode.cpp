// Compact binary forms of dialog, menu and accelerator resources. Each starts
// with a two-byte signature and a version; texts are u16 length + bytes;
// all integers little-endian. Decoders refuse anything that does not parse
// to the last byte.
#include <algorithm>

#include "platform/resbytes.h"
#include "platform/resources.h"

namespace platform {

namespace {

// The writer puts the low byte first, so 0x4451 is stored as 0x51 'Q', then 0x44 'D', and reads as
// "QD" in a dump.
constexpr uint32_t kDialogSig = 0x4451;  // "QD"
constexpr uint32_t kMenuSig = 0x4D51;    // "QM"
constexpr uint32_t kAccelSig = 0x4151;   // "QA"
constexpr uint32_t kFormVersion = 1;
// Limits the recursion of readMenuItems, so that nested popups in the data cannot exhaust the
// stack. The top level counts as 1, so a list at level 33 is refused.
constexpr int kMaxMenuDepth = 32;

// Saturates where the 16-bit cast in i16 would wrap: 40000 is stored as 32767, not as -25536.
int clampI16(int v) { return std::clamp(v, -32768, 32767); }

void writeRect(ResWriter& w, int x, int y, int cx, int cy) {
  w.i16(clampI16(x));
  w.i16(clampI16(y));
  w.i16(clampI16(cx));
  w.i16(clampI16(cy));
}

void readRect(ResReader& r, int& x, int& y, int& cx, int& cy) {
  x = r.i16();
  y = r.i16();
  cx = r.i16();
  cy = r.i16();
}

// Both fields are read before anything is tested. Input that is too short yields zeros and a
// failed reader, which r.ok() catches.
bool readHeader(ResReader& r, uint32_t sig) {
  uint32_t s = r.u16();
  uint32_t v = r.u16();
  return r.ok() && s == sig && v == kFormVersion;
}

void writeMenuItems(ResWriter& w, const std::vector<MenuItem>& items) {
  // The count field has 16 bits. The loop uses the same capped n, so the count always matches the
  // items that follow.
  size_t n = std::min<size_t>(items.size(), 0xFFFF);
  w.u16(static_cast<uint32_t>(n));
  for (size_t i = 0; i < n; ++i) {
    const MenuItem& it = items[i];
    uint32_t flags = it.flags;
    // The popup flag is the reader's only sign that a nested list follows the text, so an item
    // with children gets it even if its own flags lack it. A popup flagged but without children
    // writes a nested count of 0.
    if (!it.children.empty()) flags |= kMenuPopup;
    w.u32(flags);
    w.i32(it.id);
    w.str(it.text);
    if (flags & kMenuPopup) writeMenuItems(w, it.children);
  }
}

// Mirrors writeMenuItems: flags, id, text, then the nested list for a popup. Items are appended as
// they are read, so a failure can leave the list partly filled; decodeMenu therefore passes in a
// local template.
bool readMenuItems(ResReader& r, std::vector<MenuItem>& items, int depth) {
  if (depth > kMaxMenuDepth) return false;
  uint32_t n = r.u16();
  for (uint32_t i = 0; i < n && r.ok(); ++i) {
    MenuItem it;
    it.flags = r.u32();
    it.id = r.i32();
    it.text = r.str();
    // Tested before the item's flags are used, so a truncated item neither starts a nested read
    // nor reaches the list.
    if (!r.ok()) return false;
    if ((it.flags & kMenuPopup) && !readMenuItems(r, it.children, depth + 1)) return false;
    items.push_back(std::move(it));
  }
  return r.ok();
}

}  // namespace

// The order and width of the fields are the format itself: decodeDialog reads them back in the
// same sequence with no tags between them. A change here needs the same change there, and a new
// kFormVersion if old data must be refused.
std::vector<uint8_t> encodeDialog(const DialogTemplate& dlg) {
  std::vector<uint8_t> out;
  ResWriter w(out);
  w.u16(kDialogSig);
  w.u16(kFormVersion);
  writeRect(w, dlg.x, dlg.y, dlg.cx, dlg.cy);
  w.u32(dlg.style);
  w.u32(dlg.exStyle);
  w.str(dlg.caption);
  w.str(dlg.className);
  w.i32(dlg.menuId);
  w.str(dlg.fontName);
  // Clamped because u16 keeps just the low 16 bits: a size of -1 becomes 0 instead of 65535.
  w.u16(static_cast<uint32_t>(std::clamp(dlg.pointSize, 0, 0xFFFF)));
  w.u16(static_cast<uint32_t>(std::clamp(dlg.weight, 0, 0xFFFF)));
  w.u8(dlg.italic ? 1 : 0);
  size_t n = std::min<size_t>(dlg.controls.size(), 0xFFFF);
  w.u16(static_cast<uint32_t>(n));
  for (size_t i = 0; i < n; ++i) {
    const DialogControl& c = dlg.controls[i];
    w.str(c.className);
    w.str(c.text);
    w.i32(c.id);
    w.u32(c.style);
    w.u32(c.exStyle);
    writeRect(w, c.x, c.y, c.cx, c.cy);
  }
  return out;
}

// Fills a local template and moves it to the output at the very end, so the caller's object stays
// untouched when the data is refused.
bool decodeDialog(const uint8_t* data, size_t size, DialogTemplate& out) {
  ResReader r(data, size);
  if (!readHeader(r, kDialogSig)) return false;
  DialogTemplate d;
  readRect(r, d.x, d.y, d.cx, d.cy);
  d.style = r.u32();
  d.exStyle = r.u32();
  d.caption = r.str();
  d.className = r.str();
  d.menuId = r.i32();
  d.fontName = r.str();
  d.pointSize = static_cast<int>(r.u16());
  d.weight = static_cast<int>(r.u16());
  uint32_t italic = r.u8();
  // The encoder writes 0 or 1 here, so another value means that the data is not in this form.
  if (italic > 1) return false;
  d.italic = italic != 0;
  uint32_t n = r.u16();
  // The count comes from the data, so the loop also stops at the first failed read; a count of
  // 65535 in a short input does not run 65535 rounds.
  for (uint32_t i = 0; i < n && r.ok(); ++i) {
    DialogControl c;
    c.className = r.str();
    c.text = r.str();
    c.id = r.i32();
    c.style = r.u32();
    c.exStyle = r.u32();
    readRect(r, c.x, c.y, c.cx, c.cy);
    if (r.ok()) d.controls.push_back(std::move(c));
  }
  // Covers two cases: atEnd is false after a failed read, which ends the loop above early, and
  // also when bytes remain after the last control.
  if (!r.atEnd()) return false;
  out = std::move(d);
  return true;
}

std::vector<uint8_t> encodeMenu(const MenuTemplate& menu) {
  std::vector<uint8_t> out;
  ResWriter w(out);
  w.u16(kMenuSig);
  w.u16(kFormVersion);
  writeMenuItems(w, menu.items);
  return out;
}

bool decodeMenu(const uint8_t* data, size_t size, MenuTemplate& out) {
  ResReader r(data, size);
  if (!readHeader(r, kMenuSig)) return false;
  MenuTemplate m;
  // The top-level list is depth 1. Bytes left after it make the whole menu invalid.
  if (!readMenuItems(r, m.items, 1) || !r.atEnd()) return false;
  out = std::move(m);
  return true;
}

// Each entry takes 12 bytes after a 6-byte start of signature, version and count, so a table of
// two entries encodes to 30 bytes.
std::vector<uint8_t> encodeAccelerators(const std::vector<AccelEntry>& table) {
  std::vector<uint8_t> out;
  ResWriter w(out);
  w.u16(kAccelSig);
  w.u16(kFormVersion);
  size_t n = std::min<size_t>(table.size(), 0xFFFF);
  w.u16(static_cast<uint32_t>(n));
  for (size_t i = 0; i < n; ++i) {
    w.u32(table[i].flags);
    w.i32(table[i].key);
    w.i32(table[i].command);
  }
  return out;
}

bool decodeAccelerators(const uint8_t* data, size_t size, std::vector<AccelEntry>& out) {
  ResReader r(data, size);
  if (!readHeader(r, kAccelSig)) return false;
  uint32_t n = r.u16();
  std::vector<AccelEntry> table;
  for (uint32_t i = 0; i < n && r.ok(); ++i) {
    AccelEntry e;
    e.flags = r.u32();
    e.key = r.i32();
    e.command = r.i32();
    if (r.ok()) table.push_back(e);
  }
  // As in decodeDialog, this one test refuses both truncated and overlong data before the caller's
  // table is replaced.
  if (!r.atEnd()) return false;
  out = std::move(table);
  return true;
}

}  // namespace platform
