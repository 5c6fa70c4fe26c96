// A program with its own resource script reads its resources; a copy given
// new resources by the writer reads the new ones; damaged sections are
// ignored. The probe program runs as a child process.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/rc/tests/rc_test_util.h"
#include "platform/ressection.h"
#include "qvtoolslib/programresources.h"

using namespace rctest;
using namespace platform;
namespace fs = std::filesystem;

namespace {

// The status stays -1 when the program could not be started or did not end by a normal exit.
struct ProbeResult {
  int status = -1;
  std::string out;
};

// The quotes let the path contain spaces, but it must not contain a single quote itself. Standard
// output is captured, while the usage message goes to standard error and does not appear in the
// result.
ProbeResult runProbe(const std::string& exe, int type, int id) {
  ProbeResult r;
  std::string cmd = "'" + exe + "' " + std::to_string(type) + " " + std::to_string(id);
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = ::pclose(p);
  // pclose returns a wait status, not the exit code, so the code has to be extracted. The probe
  // gives 0 for success and 3 for a resource it cannot load.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r;
}

// Must give the same lower case digits as the probe prints. The loop variable is unsigned because
// a signed 0xEF would be widened to ffffffef.
std::string hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out;
}

// Turns the probe's digits back into bytes, two at a time: "0aff" gives 0A and FF. A single digit
// left at the end is ignored.
std::vector<uint8_t> unhex(const std::string& text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

// A file that cannot be opened gives an empty string.
std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string probeSource(const std::string& name) { return std::string(QV_SOURCE_DIR) + "/platform/rc/tests/probe/" + name; }

// The probe copied into a fresh folder, as the viewer writer copies the viewer.
std::string copyProbe(const TempFolder& dir) {
  std::string path = dir.file("probe-copy");
  // The copy keeps the file mode and so can be run. An existing target makes copy_file throw, so a
  // folder can take one such copy.
  fs::copy_file(QV_RESPROBE, path);
  return path;
}

// Takes type before id, as runProbe does, while updateResourceData wants the id first. The error
// text is read just on failure, since it may still be null after success.
bool update(const std::string& exe, int type, int id, const std::string& bytes) {
  const char* error = nullptr;
  bool ok = updateResourceData(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                               exe.c_str(), id, type, &error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

// Has to equal resource 101 of the probe byte for byte. Later tests use it to recognise that the
// compiled-in text was read.
const char kOriginalText[] = "ApplicationName=Probe\nHomePage=Main\n";

}  // namespace

TEST(ProgramResources, ProbeReadsItsOwnResources) {
  // Resource 103 holds the words 1 and 0x1234, the long 0x89ABCDEF and "ab". Its literal is split
  // because \x89ab would be read as one escape, and its length is given because the second byte is
  // zero.
  struct Case {
    int type;
    int id;
    std::string bytes;
  } cases[] = {
      {kResRCData, 101, kOriginalText},
      {kResRCData, 102, fileBytes(probeSource("probe_data.bin"))},
      {kResRCData, 103, std::string("\x01\x00\x34\x12\xef\xcd\xab\x89" "ab", 10)},
      {kResString, 7001, "Hello from the probe"},
      {kResString, 7002, "Delete \t(Del)"},
      {kResBitmap, 500, fileBytes(probeSource("probe.bmp"))},
      {kResIcon, 501, fileBytes(probeSource("probe.ico"))},
  };
  for (const Case& c : cases) {
    ProbeResult r = runProbe(QV_RESPROBE, c.type, c.id);
    EXPECT_EQ(r.status, 0) << c.id;
    EXPECT_EQ(r.out, "OK " + hex(c.bytes)) << c.id;
  }
  // Id 104 is absent from the probe as built, which lets the later tests use it for data that can
  // have come just from the writer.
  ProbeResult missing = runProbe(QV_RESPROBE, kResRCData, 104);
  EXPECT_EQ(missing.status, 3);
  EXPECT_EQ(missing.out, "ERROR FindResource Error");
}

TEST(ProgramResources, ProbeReadsItsOwnDialogMenuAndAccelerators) {
  ProbeResult r = runProbe(QV_RESPROBE, kResDialog, 200);
  // Searching backwards from position 0 tests whether the output starts with "OK ". The digits
  // begin after those three characters.
  ASSERT_EQ(r.out.rfind("OK ", 0), 0u) << r.out;
  std::vector<uint8_t> bytes = unhex(r.out.substr(3));
  DialogTemplate d;
  ASSERT_TRUE(decodeDialog(bytes.data(), bytes.size(), d));
  EXPECT_EQ(d.caption, "Probe");
  ASSERT_EQ(d.controls.size(), 3u);
  EXPECT_EQ(d.controls[0].className, "BUTTON");
  EXPECT_EQ(d.controls[0].id, 1);
  EXPECT_EQ(d.controls[1].className, "EDIT");
  EXPECT_EQ(d.controls[2].className, "LISTBOX");

  r = runProbe(QV_RESPROBE, kResMenu, 300);
  bytes = unhex(r.out.substr(3));
  MenuTemplate m;
  ASSERT_TRUE(decodeMenu(bytes.data(), bytes.size(), m));
  ASSERT_EQ(m.items.size(), 1u);
  ASSERT_EQ(m.items[0].children.size(), 3u);
  EXPECT_EQ(m.items[0].children[2].flags, uint32_t(kMenuGrayed));

  r = runProbe(QV_RESPROBE, kResAccelerators, 400);
  bytes = unhex(r.out.substr(3));
  std::vector<AccelEntry> a;
  ASSERT_TRUE(decodeAccelerators(bytes.data(), bytes.size(), a));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].key, 'O');
  EXPECT_EQ(a[0].flags, uint32_t(kAccelVirtKey | kAccelControl));
}

// Covers adding an id, replacing a compiled-in resource and writing the same id twice.
TEST(ProgramResources, CopiedProgramReadsResourcesWrittenIntoIt) {
  TempFolder dir("qvrc");
  std::string exe = copyProbe(dir);
  ASSERT_TRUE(update(exe, kResRCData, 104, "the project image"));
  ASSERT_TRUE(update(exe, kResRCData, 106, "HomePage=Start\nAppName=Plant\n"));
  // Resource 101 also exists in the compiled-in table, so reading it back proves that written
  // resources are looked up first.
  ASSERT_TRUE(update(exe, kResRCData, 101, "ApplicationName=Replaced\n"));
  ASSERT_TRUE(update(exe, kResString, 7001, "Hello again"));
  // The second write of 104 is longer than the first and comes after other entries, so it must
  // replace the old data without harming its neighbours.
  ASSERT_TRUE(update(exe, kResRCData, 104, "the project image, saved twice"));

  EXPECT_EQ(runProbe(exe, kResRCData, 104).out, "OK " + hex("the project image, saved twice"));
  EXPECT_EQ(runProbe(exe, kResRCData, 106).out, "OK " + hex("HomePage=Start\nAppName=Plant\n"));
  EXPECT_EQ(runProbe(exe, kResRCData, 101).out, "OK " + hex("ApplicationName=Replaced\n"));
  EXPECT_EQ(runProbe(exe, kResString, 7001).out, "OK " + hex("Hello again"));
  // What the writer did not touch still comes from the compiled-in table.
  EXPECT_EQ(runProbe(exe, kResString, 7002).out, "OK " + hex("Delete \t(Del)"));
  // The original program is unchanged.
  EXPECT_EQ(runProbe(QV_RESPROBE, kResRCData, 101).out, "OK " + hex(kOriginalText));
  EXPECT_EQ(runProbe(QV_RESPROBE, kResRCData, 104).status, 3);
}

TEST(ProgramResources, DamagedOrLyingSectionsAreIgnored) {
  TempFolder dir("qvrc");
  std::string exe = copyProbe(dir);
  // The size before the first update marks where the appended section begins, and the offsets
  // below are counted from there.
  uintmax_t imageSize = fs::file_size(exe);
  ASSERT_TRUE(update(exe, kResRCData, 104, "project"));
  ASSERT_TRUE(update(exe, kResRCData, 101, "replaced"));
  std::string good = fileBytes(exe);

  // Section: data "project" + "replaced", two 16-byte entries, the footer.
  const size_t table = 15, footer = table + 32;
  // The texts have 7 and 8 bytes, so the table starts at 15, the footer at 47 and the section ends
  // at 79. The test stops if the layout differs, because the offsets would then hit other fields.
  ASSERT_EQ(good.size(), imageSize + footer + 32);
  struct Damage {
    const char* what;
    size_t offset;  // from the start of the section
    // A nonzero value changes the byte whatever it held before.
    uint8_t xorWith;
  } damages[] = {
      {"a data byte", 2, 0x01},
      {"a table entry's size", table + 12, 0x80},
      {"the footer's count", footer + 8, 0x01},
      {"the footer's data size", footer + 12, 0x01},
      {"the footer's image size", footer + 16, 0x01},
      {"the footer's CRC", footer + 24, 0x01},
      {"the end magic word", footer + 28, 0xFF},
  };
  for (const Damage& d : damages) {
    // Starting again from the good bytes leaves exactly one damaged byte in each round.
    std::string bad = good;
    bad[imageSize + d.offset] = static_cast<char>(bad[imageSize + d.offset] ^ d.xorWith);
    {
      // The stream must be closed before the probe starts, so that the bytes are written out and
      // the system does not refuse to run a file still open for writing. Rewriting the existing
      // file keeps its execute permission.
      std::ofstream out(exe, std::ios::binary | std::ios::trunc);
      out << bad;
    }
    // Damage anywhere discards the whole section. The changed data byte lies in "project", yet the
    // intact entry 101 is given up too and its compiled-in text returns.
    EXPECT_EQ(runProbe(exe, kResRCData, 101).out, "OK " + hex(kOriginalText)) << d.what;
    EXPECT_EQ(runProbe(exe, kResRCData, 104).out, "ERROR FindResource Error") << d.what;
  }
  // A section cut short is no section either.
  {
    std::ofstream out(exe, std::ios::binary | std::ios::trunc);
    // Without its last byte the file no longer ends in a complete footer.
    out << good.substr(0, good.size() - 1);
  }
  EXPECT_EQ(runProbe(exe, kResRCData, 104).out, "ERROR FindResource Error");
}

TEST(ProgramResources, LoadAndUpdateErrorsUseTheirTexts) {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  const char* error = nullptr;
  EXPECT_FALSE(loadResourceData(31999, kResRCData, &data, &size, &error));
  EXPECT_STREQ(error, "FindResource Error");
  // This test program's own table has the main window dialog.
  ASSERT_TRUE(loadResourceData(567, kResDialog, &data, &size, &error));
  EXPECT_GT(size, 0u);

  static const uint8_t empty[1] = {0};
  // The table and its byte are static, so they stay in place after the call that registers them.
  static const ResourceEntry table[] = {{kResRCData, 31998, empty, 0}};
  registerCompiledResources(table, 1);
  // An entry of size 0 is found but cannot be loaded, and its error differs from that of an
  // unknown id.
  EXPECT_FALSE(loadResourceData(31998, kResRCData, &data, &size, &error));
  EXPECT_STREQ(error, "SizeofResource Error");

  TempFolder dir("qvrc");
  uint8_t b = 1;
  EXPECT_FALSE(updateResourceData(&b, 1, dir.file("none.exe").c_str(), 104, kResRCData, &error));
  EXPECT_STREQ(error, "BeginUpdateResource Error :: No such file or directory");
  std::string exe = dir.file("prog");
  {
    std::ofstream out(exe, std::ios::binary);
    out << "image";
  }
  // A null pointer with a size of 4 must be refused. The text after the prefix is left open, and
  // the file must come through unchanged.
  EXPECT_FALSE(updateResourceData(nullptr, 4, exe.c_str(), 104, kResRCData, &error));
  EXPECT_EQ(std::string(error).rfind("UpdateResource Error :: ", 0), 0u) << error;
  EXPECT_EQ(fileBytes(exe), "image");
}

// The workbench's way of writing a viewer: its embedded program written out
// as a new file, then given the project and settings as resources.
TEST(ProgramResources, EmbeddedProgramWrittenOutAndGivenResources) {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  const char* error = nullptr;
  ASSERT_TRUE(loadResourceData(162, kResRCData, &data, &size, &error)) << error;
  // The embedded bytes must be the complete probe program, or the file written from them below
  // could not run.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), fileBytes(QV_RESPROBE));

  TempFolder dir("qvrc");
  std::string exe = dir.file("Plant.exe");
  {
    // A file created this way has no execute permission, so the mode is set after the stream is
    // closed and before the probe runs.
    std::ofstream out(exe, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), size);
  }
  ::chmod(exe.c_str(), 0755);
  ASSERT_TRUE(update(exe, kResRCData, 104, "project bytes"));
  ASSERT_TRUE(update(exe, kResRCData, 106, "HomePage=Main\nAppName=Plant\nOEMName=\n"));
  EXPECT_EQ(runProbe(exe, kResRCData, 104).out, "OK " + hex("project bytes"));
  EXPECT_EQ(runProbe(exe, kResRCData, 106).out, "OK " + hex("HomePage=Main\nAppName=Plant\nOEMName=\n"));
  // The compiled-in string is still found, so the appended section adds to the program's own table
  // and does not take its place.
  EXPECT_EQ(runProbe(exe, kResString, 7001).out, "OK " + hex("Hello from the probe"));
}
