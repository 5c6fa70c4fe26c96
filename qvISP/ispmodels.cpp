/*
 * Holds the built-in model names and HEX-file search texts, lets an OEM text override them, and
 * answers lookups by model index. The flashing job uses the results to word its messages, choose
 * an ISP variant and judge whether a file fits a device; the scan uses the names.
 */
#include "qvISP/ispmodels.h"

#include <algorithm>
#include <vector>

#include "model/devicerules.h"
#include "model/devmodels.h"
#include "model/oemlists.h"
#include "fieldcore/progfile.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/lognamemgr.h"
#include "qvtoolslib/pathparts.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr int32_t kFirstNamedModel = 3;
constexpr int32_t kLastNamedModel = 23;

// The build's own tables; index 23 has no entry.
const char* const kBuiltInNames[kIspModelCount - 1] = {
    "Unknown", "Vevoz4",  "Vevoz5",  "Vevoz5U", "Tivra5B", "Tivra5B2", "Tivra5C", "Tivra5D",
    "Dezar5O", "R3-8OZI", "R3-8I13O", "R3-16I", "R3-16O",  "R3-32I",   "R3-8AI",  "DE-5D",
    "R34AO",   "Vured6",  "Vured6B", "Rovan6",  "Tarvo6",  "Vevoz4B",  "TARVO6D"};
const char* const kBuiltInSearch[kIspModelCount - 1] = {
    "Unknown", "VEVOZ4", "VEVOZ5", "ABCD", "ABCD",   "ABCD",   "ABCD",   "ABCD",
    "T5E",     "8I8O",   "8I13",   "16I",  "16O",    "32I",    "8AI",    "5E",
    "4AO",     "T6",     "T6B",    "ROVAN6", "TARVO6", "VEVOZ4B", "TARVO6D"};

// The lookups return references, so the fallback has to be an object that lives on after the call.
const std::string& unknownDevice() {
  static const std::string text = "Unknown Device";
  return text;
}

void replaceFrom(std::array<std::string, kIspModelCount>& table, const char* value) {
  replaceOemEntries(table, readOemList(value, OemListSplit::kSeparators));
}

}  // namespace

// The loop fills indexes 0 to 22. Entry 23 stays empty unless an OEM list supplies it, and
// hexFileSuits then rejects every file for that model.
IspOem::IspOem() : applicationName("qvISP") {
  for (int32_t i = 0; i < kIspModelCount - 1; ++i) {
    names[static_cast<size_t>(i)] = kBuiltInNames[i];
    search[static_cast<size_t>(i)] = kBuiltInSearch[i];
  }
}

void readIspOem(const char* text, IspOem& oem) {
  CountedPtr<LogNameMgr> table(newLogNameMgr(text != nullptr ? text : ""));
  // An empty table leaves all built-in values in place.
  if (table.isEmpty()) return;
  replaceFrom(oem.names, table->Lookup("ShortHwCoreNames"));
  replaceFrom(oem.search, table->Lookup("HexFileSearchStr"));
  const char* app = table->Lookup("ApplicationName");
  if (!isSeparatorsOnly(app)) oem.applicationName = std::string(app).substr(0, kOemEntryMax);
}

const std::string& ispModelName(const IspOem& oem, int32_t index) {
  // Entries 0 to 2 exist in the tables but are not returned: index 1 gives "Unknown Device", not
  // "Vevoz4".
  if (index < kFirstNamedModel || index > kLastNamedModel) return unknownDevice();
  return oem.names[static_cast<size_t>(index)];
}

const std::string& ispSearchText(const IspOem& oem, int32_t index) {
  if (index < kFirstNamedModel || index > kLastNamedModel) return unknownDevice();
  return oem.search[static_cast<size_t>(index)];
}

int32_t ispVariantOfModel(int32_t index) {
  if (isPIC18Device(index)) return 2;
  if (index == 0 || index == 8 || index == 17) return 1;
  return 0;
}

std::string hexFileTitle(const char* hexPath) { return PathParts(hexPath).name; }

bool hexFileSuits(const char* hexPath, const std::string& search, int32_t index, int32_t revision) {
  if (search.empty()) return false;
  const std::string title = hexFileTitle(hexPath);
  if (!hexNameHoldsSearch(title.c_str(), search.c_str())) return false;
  if (index != kIspRevisionModel || revision == 0) return true;
  const bool rev2 = hexNameHoldsSearch(title.c_str(), "rev2");
  // Revision 6 needs "rev2" in the name, while revision 7 is refused a file that has it.
  return revision <= 6 ? rev2 : !rev2;
}
