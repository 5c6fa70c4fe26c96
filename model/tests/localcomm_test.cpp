// The LocalComm time-out is read from the key store once per process. Each
// case runs in a process of its own (the value is process state).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "model/commportdef.h"
#include "qvtoolslib/countedptr.h"

namespace {

std::string storePath(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + name + "_" +
         std::to_string(::getpid()) + ".ini";
}

void writeStore(const std::string& path, const char* timeOutLine) {
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\LocalComm]\n%s\n", timeOutLine);
  std::fclose(f);
}

int32_t newSerialTimeOut() {
  CountedPtr<COMMPortDef> port(newCOMMPort(PK_SERIAL, nullptr));
  return port->serialPort()->getTimeOut();
}

// Exits 0 when a new serial port gets `expected`, also after the store changes.
[[noreturn]] void checkInChild(const char* line, int32_t expected) {
  std::string path = storePath("localcomm");
  if (line != nullptr) writeStore(path, line);
  ::setenv("QV_KEYSTORE", path.c_str(), 1);
  // Threads racing for the first read all see one value.
  std::vector<int32_t> seen(8, -1);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = newSerialTimeOut(); });
  for (auto& t : threads) t.join();
  bool ok = true;
  for (int32_t v : seen) ok = ok && v == expected;
  writeStore(path, "TimeOut=sz:9999");
  ok = ok && newSerialTimeOut() == expected && localCommTimeOut() == expected;
  std::remove(path.c_str());
  std::_Exit(ok ? 0 : 1);
}

}  // namespace

TEST(LocalCommTimeOut, ReadOnceFromTheKeyStore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(checkInChild("TimeOut=sz:1500", 1500), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(checkInChild("TimeOut=sz:  -20x", -20), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(checkInChild("TimeOut=sz:none", 0), testing::ExitedWithCode(0), "");
  // A number value is not a text: the built-in value stays.
  EXPECT_EXIT(checkInChild("TimeOut=dword:1500", 500), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(checkInChild("Other=sz:1", 500), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(checkInChild(nullptr, 500), testing::ExitedWithCode(0), "");
}
