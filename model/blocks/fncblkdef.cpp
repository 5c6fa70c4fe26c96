/*
 * Implements the common part of function blocks, the tables that describe the block types, and the
 * routes by which a block is created, saved, loaded and copied. A type id indexes the code, flag
 * and reader tables; added to kBlockRecordTagBase it becomes the record tag from which
 * loadBlockDef picks the constructor. Saving goes the other way: saveBlockDef opens the tagged
 * record and the virtual save fills it, base part first. copyBlockDef joins the two through a
 * memory stream.
 */
#include "model/fncblkdef.h"

#include <cstring>
#include <new>

#include "model/blk_clock.h"
#include "model/blk_io.h"
#include "model/blk_logic.h"
#include "model/blk_misc.h"
#include "model/blk_pidfx.h"
#include "model/blk_timing.h"
#include "model/blk_value.h"
#include "model/textfield.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/timeutil.h"
#include "qvtoolslib/vlstring.h"

// Indexed by type id. Codes are not unique: 17 and 18 are both SEL, 7 and 31 both FX, so a code
// does not always identify a type.
const char* const blockTypeCodes[kBlockTypeCount] = {
    "NULL", "AI",  "AO",  "DI",  "DO",  "AV",   "DV",  "FX",  "PID", "PWM", "LVD",
    "PUL",  "CTR", "SYS", "RAV", "RDV", "PIR",  "SEL", "SEL", "TST", "AND", "OR",
    "DLY",  "TBL", "DSP", "CLK", "SNP", "WV",   "WFV", "TXT", "SCAN", "FX", "RTC",
    "SCH",  "CI",  "FI",  "WAV", "WDV", "EM",   "Admin", "LBR"};

namespace {

constexpr int32_t PI = BF_PHYSICAL_INPUT;
constexpr int32_t PO = BF_PHYSICAL_OUTPUT;
constexpr int32_t DG = BF_DIGITAL;
constexpr int32_t AN = BF_ANALOG;
constexpr int32_t NV = BF_NON_VOLATILE;
constexpr int32_t TX = BF_TEXT;
constexpr int32_t RR = BF_REMOTE_READ;

}  // namespace

// Same order as blockTypeCodes and kReaders; a row out of place would give a type the wrong flags
// without a build error. The flags also steer the default upper limit and the sort order of
// blocks.
const int32_t blockTypeFlags[kBlockTypeCount] = {
    0,            // NULL
    PI | AN,      // AI
    PO | AN,      // AO
    PI | DG,      // DI
    PO | DG,      // DO
    AN | NV,      // AV
    DG | NV,      // DV
    AN | NV,      // FX
    AN,           // PID
    DG,           // PWM
    DG,           // LVD
    DG,           // PUL
    AN | NV,      // CTR
    AN,           // SYS
    AN | NV | RR,  // RAV
    DG | NV | RR,  // RDV
    PI | AN,      // PIR
    AN,           // SEL
    DG,           // SELD
    DG,           // TST
    DG,           // AND
    DG,           // OR
    DG,           // DLY
    AN,           // TBL
    PO | AN,      // DSP
    DG,           // CLK
    AN,           // SNP
    AN,           // WV
    AN,           // WFV
    AN | NV | TX,  // TXT
    DG,           // SCAN
    DG | NV,      // FXD
    AN,           // RTC
    DG,           // SCH
    PI | AN,      // CI
    PI | AN,      // FI
    AN,           // WAV
    DG,           // WDV
    AN,           // EM
    PO | DG,      // LCDADMIN
    PO | AN,      // LCDBRIGHTNESS
};

// An id outside the table has no flags, so it counts as neither digital nor physical.
int32_t blockTypeFlagsOf(int32_t typeId) {
  return typeId >= 0 && typeId < kBlockTypeCount ? blockTypeFlags[typeId] : 0;
}

int32_t blockFlagsOf(FncBlkDef* block) { return block != nullptr ? blockTypeFlagsOf(block->blockType()) : 0; }

bool isDigitalType(int32_t typeId) { return (blockTypeFlagsOf(typeId) & BF_DIGITAL) != 0; }

const char* blockTypeCodeOf(int32_t typeId) {
  return blockTypeCodes[typeId >= 0 && typeId < kBlockTypeCount ? typeId : 0];
}

int32_t blockChannelOf(FncBlkDef* block) {
  // dynamic_cast gives null both for a null block and for one that is not an IOFncBlkDef, so the
  // two cases share the -1.
  IOFncBlkDef* io = dynamic_cast<IOFncBlkDef*>(block);
  return io != nullptr ? io->channel : -1;
}

// FncBlkDef

FncBlkDef::FncBlkDef(int32_t typeId, const char* name, uint8_t kind) : QVDef(kind) {
  setBlockName(name);
  // The type comes in as an argument because a virtual blockType() called in a base constructor
  // would not reach the derived class. Digital blocks get an upper limit of 1, others 100.
  units.high = isDigitalType(typeId) ? 1.0f : 100.0f;
  stamp = nextUniqueSeconds();
}

// Reads the fields in the order save writes them, after QVDef has taken its own part. Later fields
// depend on the record's version: one of version 110 has the broadcast flag and the reserved byte,
// but no register format, description or override flag, and gets a new stamp.
FncBlkDef::FncBlkDef(pStreamR& record) : QVDef(record) {
  reg = 0;
  pStreamR common(record);
  loadNameRecord(common, blockName);
  common.ReadInt(reg);
  units.loadRecord(common);
  common.ReadInt(canvasX);
  common.ReadInt(canvasY);
  const int32_t v = common.Version();
  if (v > 100) common.ReadBool(acceptBroadcasts);
  if (v > 104) common.ReadChar(reserved);
  if (v >= 114) {
    common.ReadInt(registerFormat);
    const char* text = nullptr;
    const int32_t n = viewvlString(common, text);
    description.assignN(text, static_cast<size_t>(n));
  }
  if (v > 114) common.ReadBool(manualOverride);
  // The version test comes first so that no stamp is read from an older record; one that is cut
  // short is replaced as well.
  if (v < 119 || common.ReadUInt(stamp) != 4) stamp = nextUniqueSeconds();
}

// Every block writes this part: one run of fields.
void FncBlkDef::save(pStreamW& w) {
  // QVDef's part goes first because the loading constructor runs the base class first.
  QVDef::save(w);
  const char* text = description;
  // Counts the terminating zero, which is written with the text.
  const auto size = static_cast<int32_t>(std::strlen(text)) + 1;
  // Header, name, register, units, canvas place (8), two flags, register
  // format (4), override flag, stamp (4); then the description.
  constexpr int32_t kFixedBytes = kRecordHeaderSize + kNameRecordBytes + 4 + BlkUnits::kRecordBytes + 14 + 5;
  // The run is given its size before the first field goes out. In the constant, the lone 4 is the
  // register, 14 is 4 + 4 + 1 + 1 + 4 from canvasX to registerFormat, and 5 is the override flag
  // with the stamp. A field added below must be counted there too.
  pStreamRun run(w, kFixedBytes + vlStringRecordSize(size));
  pStreamRun::Child common(run, kCommonRecordTag, kBlockRecordVersion);
  saveNameRecord(run, blockName);
  run.PutInt(reg);
  units.saveRecord(run);
  run.PutInt(canvasX);
  run.PutInt(canvasY);
  run.PutByte(acceptBroadcasts ? 1 : 0);
  run.PutByte(reserved);
  run.PutInt(registerFormat);
  // The description sits between the register format and the override flag, since the constructor
  // reads it there.
  savevlString(run, text, size);
  run.PutByte(manualOverride ? 1 : 0);
  run.PutUInt(stamp);
}

void FncBlkDef::getCord(DefCord& out) {
  // With a parent, the parent fills the cord. A block on its own can give no more than its name,
  // and index -1 marks that it has no position.
  if (parent != nullptr) {
    parent->getBlockCord(out, this);
    return;
  }
  out.clear();
  out.level = kCordBlock;
  out.blockIndex = -1;
  copyString(out.blockName, blockName, sizeof out.blockName);
}

// Nothing to follow by default; a block with a remote reference, such as RVFncBlkDef, replaces
// this.
void FncBlkDef::renameCordRef(DefCord, DefCord) {}

bool FncBlkDef::isNonVolatile() { return (blockTypeFlagsOf(blockType()) & BF_NON_VOLATILE) != 0; }

bool FncBlkDef::isDigital() { return isDigitalType(blockType()); }

bool FncBlkDef::usesRegister(int32_t r) {
  if (reg < 0) return false;
  // Format 1 takes two registers: with reg 40 both 40 and 41 are in use. The sum is made in 64
  // bits because reg + 1 would overflow at INT32_MAX.
  return r == reg || (registerFormat == 1 && static_cast<int64_t>(r) == static_cast<int64_t>(reg) + 1);
}

std::vector<int32_t> FncBlkDef::getRegisters(int32_t base) {
  std::vector<int32_t> list{base};
  // At INT32_MAX there is no next register, so the list keeps its one entry.
  if (registerFormat == 1 && base < INT32_MAX) list.push_back(base + 1);
  return list;
}

BlkInputLinks FncBlkDef::getInputLinks() { return {}; }

void FncBlkDef::renameLink(const char*, const char*) {}

// IOFncBlkDef

IOFncBlkDef::IOFncBlkDef(int32_t typeId, const char* name, int32_t channelNo, uint8_t kind)
    : FncBlkDef(typeId, name, kind), channel(channelNo) {
  canvasY = -1;
}

IOFncBlkDef::IOFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  // The channel has a record of its own after the common part, so it is opened from record once
  // the base constructor is done.
  pStreamR r(record);
  r.ReadInt(channel);
}

void IOFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kChannelRecordTag, kBlockRecordVersion);
  c.PutInt(channel);
}

// Factory, reader, writer, copy

FncBlkDef* newBlockDef(int32_t typeId, const char* name, uint8_t kind) {
  // The caller takes over the new block and must check for null, which stands for a type without a
  // case here or for lack of memory. DSP, LCDADMIN and LCDBRIGHTNESS are made without the name
  // passed in.
  switch (typeId) {
    case BT_AV: return new (std::nothrow) AVFncBlkDef(name, kind);
    case BT_DV: return new (std::nothrow) DVFncBlkDef(name, kind);
    case BT_FX: return new (std::nothrow) FXFncBlkDef(name, kind);
    case BT_PID: return new (std::nothrow) PIDFncBlkDef(name, kind);
    case BT_PWM: return new (std::nothrow) PWMFncBlkDef(name, kind);
    case BT_LVD: return new (std::nothrow) LVDFncBlkDef(name, kind);
    case BT_PUL: return new (std::nothrow) PULFncBlkDef(name, kind);
    case BT_CTR: return new (std::nothrow) CTRFncBlkDef(name, kind);
    case BT_SYS: return new (std::nothrow) SYSFncBlkDef(name, kind);
    case BT_RAV: return new (std::nothrow) RAVFncBlkDef(name, kind);
    case BT_RDV: return new (std::nothrow) RDVFncBlkDef(name, kind);
    case BT_PIR: return new (std::nothrow) PIRFncBlkDef(name, kind);
    case BT_SEL: return new (std::nothrow) SELFncBlkDef(name, kind);
    case BT_SELD: return new (std::nothrow) SELDFncBlkDef(name, kind);
    case BT_TST: return new (std::nothrow) TSTFncBlkDef(name, kind);
    case BT_AND: return new (std::nothrow) ANDFncBlkDef(name, kind);
    case BT_OR: return new (std::nothrow) ORFncBlkDef(name, kind);
    case BT_DLY: return new (std::nothrow) DLYFncBlkDef(name, kind);
    case BT_TBL: return new (std::nothrow) TBLFncBlkDef(name, kind);
    case BT_DSP: return new (std::nothrow) DSPFncBlkDef(kind);
    case BT_CLK: return new (std::nothrow) CLKFncBlkDef(name, kind);
    case BT_SNP: return new (std::nothrow) SNPFncBlkDef(name, kind);
    case BT_WV: return new (std::nothrow) WVFncBlkDef(name, kind);
    case BT_WFV: return new (std::nothrow) WFVFncBlkDef(name, kind);
    case BT_TXT: return new (std::nothrow) TXTFncBlkDef(name, kind);
    case BT_SCAN: return new (std::nothrow) SCANFncBlkDef(name, kind);
    case BT_FXD: return new (std::nothrow) FXDFncBlkDef(name, kind);
    case BT_RTC: return new (std::nothrow) RTCFncBlkDef(name, kind);
    case BT_SCH: return new (std::nothrow) SCHFncBlkDef(name, kind);
    case BT_WAV: return new (std::nothrow) WAVFncBlkDef(name, kind);
    case BT_WDV: return new (std::nothrow) WDVFncBlkDef(name, kind);
    case BT_EM: return new (std::nothrow) EMFncBlkDef(name, kind);
    case BT_LCDADMIN: return new (std::nothrow) LCDADMINFncBlkDef(kind);
    case BT_LCDBRIGHTNESS: return new (std::nothrow) LCDBRIGHTNESSFncBlkDef(kind);
    default: return nullptr;  // the physical I/O blocks come from the device
  }
}

namespace {

// Gives the loading constructors a common function signature so that kReaders can hold them; C++
// has no pointers to constructors.
template <class T>
FncBlkDef* make(pStreamR& r) {
  return new (std::nothrow) T(r);
}

using BlockReader = FncBlkDef* (*)(pStreamR&);

// The reader of each type, by type id.
const BlockReader kReaders[kBlockTypeCount] = {
    nullptr,
    make<AIFncBlkDef>, make<AOFncBlkDef>, make<DIFncBlkDef>, make<DOFncBlkDef>,
    make<AVFncBlkDef>, make<DVFncBlkDef>, make<FXFncBlkDef>, make<PIDFncBlkDef>,
    make<PWMFncBlkDef>, make<LVDFncBlkDef>, make<PULFncBlkDef>, make<CTRFncBlkDef>,
    make<SYSFncBlkDef>, make<RAVFncBlkDef>, make<RDVFncBlkDef>, make<PIRFncBlkDef>,
    make<SELFncBlkDef>, make<SELDFncBlkDef>, make<TSTFncBlkDef>, make<ANDFncBlkDef>,
    make<ORFncBlkDef>, make<DLYFncBlkDef>, make<TBLFncBlkDef>, make<DSPFncBlkDef>,
    make<CLKFncBlkDef>, make<SNPFncBlkDef>, make<WVFncBlkDef>, make<WFVFncBlkDef>,
    make<TXTFncBlkDef>, make<SCANFncBlkDef>, make<FXDFncBlkDef>, make<RTCFncBlkDef>,
    make<SCHFncBlkDef>, make<CIFncBlkDef>, make<FIFncBlkDef>, make<WAVFncBlkDef>,
    make<WDVFncBlkDef>, make<EMFncBlkDef>, make<LCDADMINFncBlkDef>, make<LCDBRIGHTNESSFncBlkDef>,
};

}  // namespace

FncBlkDef* loadBlockDef(pStreamR& parent) {
  pStreamR record(parent);
  // 64 bits: the tag is read from the file and may be any 32-bit value.
  const int64_t typeId = int64_t{record.Tag()} - kBlockRecordTagBase;
  // Id 0 is refused along with ids outside the table because its reader is null. Tag
  // kBlockRecordTagBase + 5 gives 5, the AV reader. Unlike newBlockDef, this route also creates
  // AI, AO, DI, DO, CI and FI blocks.
  if (typeId < 1 || typeId >= kBlockTypeCount) return nullptr;
  return kReaders[typeId](record);
}

void saveBlockDef(pStreamW& parent, FncBlkDef* block) {
  // loadBlockDef finds the type in this tag, so both must use the same base.
  pStreamWChild w(parent, kBlockRecordTagBase + block->blockType(), kBlockRecordVersion);
  block->save(w);
}

// Copies by saving and loading, so state that save does not write is lost and parameter constants
// come back rounded to float. Null is returned for a null block, a missing stream or a failed
// load; otherwise the caller takes over the new block.
FncBlkDef* copyBlockDef(FncBlkDef* block) {
  if (block == nullptr) return nullptr;
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  if (stream.get() == nullptr) return nullptr;
  {
    // This outer record wraps the one saveBlockDef writes, since loadBlockDef below opens a child
    // of the reader it is given. The braces end the writer before the stream is rewound.
    pStreamWriter w(stream.get(), kBlockRecordTagBase + block->blockType(), kBlockRecordVersion);
    saveBlockDef(w, block);
  }
  stream->Seek(0);
  pStreamR outer(static_cast<bStream*>(stream.get()));
  FncBlkDef* copy = loadBlockDef(outer);
  // The load brought the original's stamp along; a fresh one tells the two apart.
  if (copy != nullptr) copy->stamp = nextUniqueSeconds();
  return copy;
}

// Sorts by type, then physical blocks by channel: DI on channel 2 comes before DI on channel 5.
// Other blocks of one type count as equal, so it takes a stable sort to keep their order. Neither
// block may be null.
bool blockOrderLess(FncBlkDef* a, FncBlkDef* b) {
  const int32_t ta = a->blockType();
  const int32_t tb = b->blockType();
  if (ta != tb) return ta < tb;
  if ((blockTypeFlagsOf(ta) & (BF_PHYSICAL_INPUT | BF_PHYSICAL_OUTPUT)) == 0) return false;
  return blockChannelOf(a) < blockChannelOf(b);
}

int32_t commonCordLevel(const std::vector<QVDef*>& defs) {
  std::vector<DefCord> cords;
  for (QVDef* d : defs) {
    DefCord c;
    // A null entry still adds a cord, left as constructed, so it takes part in the common level.
    if (d != nullptr) d->getCord(c);
    cords.push_back(c);
  }
  return DefCord::commonLevelOf(cords.data(), static_cast<int32_t>(cords.size()));
}
