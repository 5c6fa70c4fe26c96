// The firmware loader's tests: the emulated controller line (peer P1) with
// its boot loader on a pseudo-terminal, a serial net on it, HEX files, and
// a log that keeps every line.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qvISP/isplog.h"
#include "runtime/commnet.h"
#include "runtime/qvnet.h"
#include "testing/hextext.h"
#include "testing/p1/emuline.h"
#include "testing/tempfolder.h"

namespace ispfix {

// Every line as its caller formatted it, kind first.
class LineLog : public DlgParent {
 public:
  std::string logText(int kind, const char* message) override {
    lines.push_back(std::to_string(kind) + " " + message);
    return message;
  }
  bool has(const std::string& text) const {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  int count(const std::string& text) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  std::string all() const {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }
  std::vector<std::string> lines;
};

// pages pages of distinct bytes; the pages listed in blank stay 0xFF.
inline std::vector<uint8_t> firmware(int pages, const std::vector<int>& blank = {}) {
  std::vector<uint8_t> image(static_cast<size_t>(pages) * 128);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
  for (int p : blank) std::fill(image.begin() + p * 128, image.begin() + (p + 1) * 128, 0xFF);
  return image;
}

class LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(line_.ready()) << "no pseudo-terminal";
    qvNet::SetRequestPauseMs(0);
    net_.reset(newCommNet());
    qvNetSettings s;
    s.name = line_.path().c_str();
    s.number = 115200;
    // The transport's own default: a live device answers well within it
    // even when a loaded machine stalls the line's threads; a silent one
    // costs half a second an attempt.
    s.timeoutMs = 500;
    net_->SetServer(s);
  }
  void TearDown() override {
    net_.reset();
    qvNet::SetRequestPauseMs(20);
  }
  std::string hexFile(const std::string& name, const std::vector<uint8_t>& image) {
    folder_.write(name, intelHexText(image));
    return folder_.file(name);
  }

  TempFolder folder_{"qvisp"};
  EmuLine line_;
  std::unique_ptr<qvNet> net_;
};

}  // namespace ispfix
