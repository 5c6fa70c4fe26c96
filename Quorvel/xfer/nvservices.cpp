/*
 * Carries block values between a device and the item stored in its definition. Reading picks the
 * flagged blocks by index, fetches their values in one bulk call and saves them under the block
 * names. Writing goes the other way: it looks each stored name up again, so values still find
 * their blocks after indexes have shifted. With a null runtime or device, the services return
 * false and leave the status untouched.
 */
#include "Quorvel/xfer/nvservices.h"

#include <memory>

#include "mainform/mainsync.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "model/qvdef.h"
#include "runtime/nvlist.h"

namespace {

constexpr int32_t kKeepsNonVolatile = 0x10;
constexpr const char* kNVInfoKey = "NVInfo";

}  // namespace

std::vector<int32_t> nvBlockIndexes(DeviceDef* device) {
  std::vector<int32_t> out;
  const int32_t n = device->countBlocks(kAllBlocksMask);
  for (int32_t i = 0; i < n; ++i) {
    CountedPtr<FncBlkDef> b = device->getBlockAt(i);
    if (!b.isEmpty() && (blockFlagsOf(b.get()) & kKeepsNonVolatile) != 0) out.push_back(i);
  }
  return out;
}

bool nvReadDevice(ControllerRT* runtime, DeviceDef* device, RTStatus& status,
                  const std::function<bool()>& waitForDevice) {
  if (runtime == nullptr || device == nullptr) return false;
  const DefCord cord = cordOf(device);
  const std::vector<int32_t> indexes = nvBlockIndexes(device);
  std::vector<float> values;
  int32_t count = 0;
  auto read = [&] { return runtime->DevGetBulkV(cord, indexes, count, values); };
  status = callWithSync(cord, runtime, read);
  // An empty waitForDevice counts as a refusal to wait. A second busy answer is not waited for
  // again; it fails the read.
  if (status.code == kRtBusy && waitForDevice && waitForDevice()) status = callWithSync(cord, runtime, read);
  if (!status.IsOk()) return false;

  std::unique_ptr<NonVolatileWriter> writer(CreateNonVolatileWriter());
  for (size_t i = 0; i < indexes.size(); ++i) {
    CountedPtr<FncBlkDef> b = device->getBlockAt(indexes[i]);
    writer->Add(b->getName(), i < values.size() ? values[i] : 0.0f);
  }
  writer->SetTimeStamp();
  int32_t length = 0;
  std::unique_ptr<uint8_t[]> bytes = writer->Save(length);
  device->setAux(kNVInfoKey, bytes.get(), length, 0);
  return true;
}

bool nvWriteDevice(ControllerRT* runtime, DeviceDef* device, RTStatus& status) {
  if (runtime == nullptr || device == nullptr) return false;
  const DefCord cord = cordOf(device);
  int32_t size = 0;
  const uint8_t* stored = device->getAux(kNVInfoKey, size);
  std::unique_ptr<NonVolatileReader> reader(CreateNonVolatileReader(stored, stored != nullptr ? size : 0));
  // If no stored entry matches a block, no runtime call is made, and this is the status the caller
  // gets.
  status.SetOk();
  std::vector<int32_t> indexes;
  std::vector<float> values;
  // Sends the collected pairs and empties both lists, which must stay parallel: values[k] belongs
  // to indexes[k]. With nothing collected it succeeds without a call, so 50 matching entries make
  // two calls, not three.
  auto flush = [&] {
    if (indexes.empty()) return true;
    status = callWithSync(cord, runtime, [&] {
      return runtime->DevSetBulkV(cord, indexes, static_cast<int32_t>(values.size()), values);
    });
    indexes.clear();
    values.clear();
    return status.IsOk();
  };
  for (int32_t i = 0; i < reader->GetCount(); ++i) {
    const NVEntry* e = reader->GetEntry(i);
    const int32_t block = e != nullptr ? device->findBlock(e->name) : -1;
    // A null entry and an unknown name both arrive here as a negative index.
    if (block < 0) continue;
    indexes.push_back(block);
    values.push_back(e->value);
    if (static_cast<int32_t>(indexes.size()) == kNVWriteBatch && !flush()) return false;
  }
  // Sends the remainder: of 60 matching entries, the loop sends 25 and 25, and this call the last
  // 10.
  return flush();
}

bool nvClearDevice(ControllerRT* runtime, DeviceDef* device, RTStatus& status) {
  if (runtime == nullptr || device == nullptr) return false;
  const DefCord cord = cordOf(device);
  status = callWithSync(cord, runtime, [&] { return runtime->DevClearNV(cord); });
  return status.IsOk();
}
