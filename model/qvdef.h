// QVDef: the base of every project node (controller, comm, device, block):
// a kind byte and a name, saved as record 3000 ahead of the node's own record.
#pragma once

#include <cstdint>

#include "model/defcord.h"
#include "model/textfield.h"

class pStreamR;
class pStreamW;

constexpr int32_t kQVDefTag = 3000;
constexpr int32_t kQVDefVersion = 101;

class QVDef {
 public:
  static constexpr int kNameSize = 256;

  // kind 1 for the nodes the system creates itself, 0 for the user's.
  explicit QVDef(uint8_t kind);
  // Reads record 3000 at the reader's position (its tag is not checked).
  explicit QVDef(pStreamR& parent);
  virtual ~QVDef() = default;

  virtual const char* getName();
  // At most 255 characters; null or empty gives the empty name.
  virtual void setName(const char* text);
  // 1 controller, 2 comm, 3 device, 4 block.
  virtual int32_t cordLevel() = 0;
  virtual void getCord(DefCord& cord) = 0;

  // Reads record 3000 at the reader's position into this node's name and kind.
  void load(pStreamR& parent);
  void save(pStreamW& parent) const;
  uint8_t getKind() const { return kind_; }

 protected:
  uint8_t kind_ = 0;
  // A block's own name is its blockName: this one stays empty for blocks.
  RareText<kNameSize> name_;
};

// The cord of a node; the empty cord for none.
inline DefCord cordOf(QVDef* def) {
  DefCord cord;
  if (def != nullptr) def->getCord(cord);
  return cord;
}
