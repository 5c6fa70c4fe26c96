/*
 * Builds the list of serial ports to offer from three sources in turn: COM1 to COM6, the COM names
 * mapped in the settings, and the devices the platform reports. Each candidate passes through one
 * filter that drops repeats and, on request, ports that do not open.
 */
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include "platform/keystore.h"
#include "platform/serialline.h"
#include "qvtoolslib/commport.h"
#include "qvtoolslib/symtable.h"

namespace {

// The "COMn" names the settings map to a device, by number.
std::map<long, std::string> mappedComNames() {
  std::map<long, std::string> names;
  platform::KeyStore store;
  std::string error;
  // Without readable settings the map is empty and the list is made from the other two sources.
  if (!platform::loadKeyStore(platform::keyStorePath(), &store, &error)) return names;
  const platform::KeyValues* values = store.Find("HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\SerialPorts");
  if (values == nullptr) return names;
  for (const auto& [name, value] : *values) {
    if (name.size() < 4 || (name.compare(0, 3, "COM") != 0 && name.compare(0, 3, "com") != 0)) continue;
    char* end = nullptr;
    const long n = std::strtol(name.c_str() + 3, &end, 10);
    if (*end != '\0' || n < 1 || n > 256 || !std::isdigit(static_cast<unsigned char>(name[3]))) continue;
    // The name is rebuilt from its number, so "com07" is listed as COM7, and the numeric key puts
    // COM10 after COM9.
    names[n] = "COM" + std::to_string(n);
  }
  return names;
}

bool opens(const char* name) {
  char path[256];
  return commPortDevicePath(name, path, sizeof path) && platform::serialDeviceOpens(path);
}

}  // namespace

SymTable* newComPortList(bool availableOnly) {
  SymTable* list = new (std::nothrow) SymTable();
  if (list == nullptr) return nullptr;
  auto offer = [&](const std::string& name) {
    // The search comes first, so a name already listed is not opened a second time.
    if (list->Find(name.c_str()) < 0 && (!availableOnly || opens(name.c_str()))) list->Add(name.c_str());
  };
  for (int i = 1; i <= 6; ++i) offer("COM" + std::to_string(i));
  for (const auto& entry : mappedComNames()) offer(entry.second);
  for (const std::string& path : platform::listSerialDevices()) offer(path);
  return list;
}
