#include "testing/srecfile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

bool isData(const std::string& line) { return line.size() > 1 && line[0] == 'S' && line[1] >= '1' && line[1] <= '3'; }

}  // namespace

bool haveObjcopy() { return std::system("objcopy --version > /dev/null 2>&1") == 0; }

std::vector<std::string> objcopySRecords(const std::string& folder, const std::vector<uint8_t>& bytes,
                                         uint32_t address) {
  const std::string bin = folder + "/image.bin";
  const std::string srec = folder + "/image.s19";
  {
    std::ofstream out(bin, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  char command[1024];
  std::snprintf(command, sizeof command, "objcopy -I binary -O srec --change-addresses=0x%X '%s' '%s'",
                static_cast<unsigned>(address), bin.c_str(), srec.c_str());
  std::vector<std::string> lines;
  if (std::system(command) != 0) return lines;
  std::ifstream in(srec);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::string joinSRecordFiles(const std::vector<std::vector<std::string>>& files) {
  std::ostringstream out;
  if (files.empty()) return {};
  if (!files.front().empty()) out << files.front().front() << "\n";
  for (const auto& f : files) {
    for (const auto& line : f) {
      if (isData(line)) out << line << "\n";
    }
  }
  if (!files.back().empty() && !isData(files.back().back())) out << files.back().back() << "\n";
  return out.str();
}
