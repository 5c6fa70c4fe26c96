/*
 * Writes nested tagged records to memory, files and a size counter, then checks the exact bytes
 * and how readers treat damaged input. A record is a 12-byte header of tag, version and body
 * length, followed by a body that can hold fields and further records. The length is known only
 * when a record is complete, so children live in inner scopes: a child has to close before its
 * parent writes on, and the top writer before the stream is read. Readers mirror this nesting and
 * stay inside the record's bounds. The later tests compare large trees with bytes laid out by
 * hand, and the last ones cover vlString, which stores itself as a child record.
 */
#include "qvtoolslib/pstream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qvtoolslib/pstreamrun.h"
#include "qvtoolslib/vlstring.h"
#include "testing/tempfolder.h"

namespace {

std::vector<uint8_t> bytesOf(bStreamPlus* s) {
  return std::vector<uint8_t>(s->Data(), s->Data() + s->StreamSize());
}

std::vector<uint8_t> leWords(std::initializer_list<int32_t> words) {
  std::vector<uint8_t> out;
  // Casting to unsigned before the shift keeps the sign out of it, so -1 gives four 0xFF bytes.
  for (int32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
  return out;
}

// Writes {tag 7 v1: PutInt(5) inside child {tag 8 v2}} then a string and more.
void writeNested(bStream* s) {
  pStreamWriter top(s, 7, 1);
  {
    pStreamWChild child(top, 8, 2);
    child.PutInt(5);
  }
}

}  // namespace

TEST(pStream, EmptyTopRecordIsTwelveBytes) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  { pStreamWriter w(s.get(), 0x42F69715, 5405); }
  EXPECT_EQ(bytesOf(s.get()), leWords({0x42F69715, 5405, 0}));
}

TEST(pStream, NestedRecordBytes) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  writeNested(s.get());
  // The outer length 16 is the child's 12-byte header plus its 4-byte integer; the child's own
  // length is 4.
  EXPECT_EQ(bytesOf(s.get()), leWords({7, 1, 16, 8, 2, 4, 5}));
}

TEST(pStream, DeepNestingPatchesEveryLengthOnAFile) {
  TempFolder dir;
  std::string path = dir.file("pstream_nested.bin");
  {
    // The stream is declared before the writers, so it is destroyed after them and is still open
    // when the top record closes.
    CountedPtr<bStream> f(openbStreamFileWrite(path.c_str()));
    pStreamWriter top(f.get(), 1, 1);
    top.PutByte(0xAA);
    {
      pStreamWChild a(top, 2, 1);
      {
        pStreamWChild b(a, 3, 1);
        b.PutString("hi");
      }
      a.PutUShort(0x1234);
    }
    top.PutDouble(1.5);
  }
  CountedPtr<bStream> f(openbStreamFileRead(path.c_str()));
  pStreamR top(f.get());
  EXPECT_EQ(top.Tag(), 1);
  // body: 1 + (12 + (12 + 7) + 2) + 8
  EXPECT_EQ(top.Length(), 1 + 12 + 19 + 2 + 8);
  uint8_t b0 = 0;
  EXPECT_EQ(top.ReadChar(b0), 1);
  EXPECT_EQ(b0, 0xAA);
  {
    pStreamR a(top);
    EXPECT_EQ(a.Tag(), 2);
    EXPECT_EQ(a.Length(), 21);
    pStreamR b(a);
    char text[8];
    // A string is stored as a 4-byte length and its characters with the terminator, so "hi" takes
    // 4 + 3 bytes.
    EXPECT_EQ(b.ReadString(text, sizeof text), 7);
    EXPECT_STREQ(text, "hi");
    uint16_t v = 0;
    EXPECT_EQ(a.ReadUShort(v), 2);
    EXPECT_EQ(v, 0x1234);
  }
  double d = 0;
  EXPECT_EQ(top.ReadDouble(d), 8);
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(top.Remaining(), 0);
}

TEST(pStream, PrimitiveEncodings) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    pStreamWriter w(s.get(), 1, 1);
    EXPECT_EQ(w.PutString(""), 5);
    // Values too wide for the field lose their high bits: this one stores 0x5678, as the bytes 78
    // 56, and PutByte below stores 0xFF. The six fields add up to the body length 5 + 2 + 1 + 8 +
    // 4 + 7 = 27.
    EXPECT_EQ(w.PutUShort(0x12345678), 2);
    EXPECT_EQ(w.PutByte(0x1FF), 1);
    EXPECT_EQ(w.PutUInt64(0x0102030405060708ULL), 8);
    EXPECT_EQ(w.PutFloat(1.0f), 4);
    CountedPtr<Blob> blob(newBlobImplCopy("xyz", 3));
    EXPECT_EQ(w.PutBlob(blob.get()), 7);
  }
  std::vector<uint8_t> expected = leWords({1, 1, 27});
  for (int b : {1, 0, 0, 0, 0, 0x78, 0x56, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0x80, 0x3F, 3, 0, 0, 0, int{'x'}, int{'y'}, int{'z'}})
    expected.push_back(static_cast<uint8_t>(b));
  EXPECT_EQ(bytesOf(s.get()), expected);
}

TEST(pStream, ReadStringCutsToBufferAndSkipsWholeString) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    pStreamWriter w(s.get(), 1, 1);
    w.PutString("abcdef");
    w.PutInt(99);
  }
  s->Seek(0);
  pStreamR r(s.get());
  char buf[4];
  // The result 7 is the 4-byte length plus the three characters that fit. The reader still passes
  // all 11 stored bytes, or the next read would not find 99.
  EXPECT_EQ(r.ReadString(buf, 4), 7);
  EXPECT_STREQ(buf, "abc");
  int32_t v = 0;
  EXPECT_EQ(r.ReadInt(v), 4);
  EXPECT_EQ(v, 99);
}

TEST(pStream, BadStringLengthsLeaveTerminatedBuffer) {
  struct Case { int32_t storedLength; const char* why; };
  for (Case c : {Case{-1, "negative"}, Case{100, "past the end"}}) {
    CountedPtr<bStreamPlus> s(newbStreamPlusMem());
    {
      pStreamWriter w(s.get(), 1, 1);
      w.PutInt(c.storedLength);
      w.Write("abc", 3);
    }
    s->Seek(0);
    pStreamR r(s.get());
    // The buffer starts full of text, so an empty string afterwards proves that the failing read
    // wrote a terminator.
    char buf[8] = "zzzzzzz";
    EXPECT_EQ(r.ReadString(buf, 8), 0) << c.why;
    EXPECT_STREQ(buf, "") << c.why;
  }
}

TEST(pStream, ShortFieldKeepsDefaultAndConsumesNothing) {
  // A body of 3 bytes is too short for an integer. The failed read must leave all three in place,
  // so the byte read after it gets 9.
  std::vector<uint8_t> rec = leWords({1, 1, 3});
  rec.insert(rec.end(), {9, 8, 7});
  BlobRef blob(rec.data(), static_cast<int32_t>(rec.size()));
  pStreamR r(&blob);
  int32_t v = 42;
  EXPECT_EQ(r.ReadInt(v), 0);
  EXPECT_EQ(v, 42);
  uint8_t b = 0;
  EXPECT_EQ(r.ReadChar(b), 1);
  EXPECT_EQ(b, 9);
}

TEST(pStream, ChildThatReadsNothingStillMovesParent) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    pStreamWriter w(s.get(), 1, 1);
    {
      pStreamWChild c(w, 2, 1);
      c.PutInt(1);
      c.PutInt(2);
    }
    w.PutInt(77);
  }
  s->Seek(0);
  // The child's 8 body bytes are never read, yet the parent has to go on behind them.
  pStreamR r(s.get());
  { pStreamR child(r); }
  int32_t v = 0;
  EXPECT_EQ(r.ReadInt(v), 4);
  EXPECT_EQ(v, 77);
}

TEST(pStream, OversizedRecordsAreEmpty) {
  // A top-level header that claims more than the stream holds.
  std::vector<uint8_t> rec = leWords({5, 1, 1000, 1});
  CountedPtr<bStream> s(newbStreamMemA(rec.data(), static_cast<int32_t>(rec.size())));
  pStreamR r(s.get());
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_EQ(r.Tag(), 0);
  // A refused top header is not consumed; the stream stays where it was.
  EXPECT_EQ(s->Position(), 0);

  // A child whose length runs past its parent: empty, parent moves to its end.
  std::vector<uint8_t> parent = leWords({1, 1, 20, 2, 1, 0x7FFFFFF0, 0, 0});
  BlobRef blob(parent.data(), static_cast<int32_t>(parent.size()));
  pStreamR top(&blob);
  ASSERT_FALSE(top.IsEmpty());
  // The child's length is only 15 below the largest int32_t, so adding it to its body offset of 24
  // in 32 bits would overflow. The bound holds only if the length is compared with the bytes left.
  pStreamR child(top);
  EXPECT_TRUE(child.IsEmpty());
  EXPECT_EQ(top.Remaining(), 0);
  int32_t v = 5;
  EXPECT_EQ(child.ReadInt(v), 0);

  // Fewer than 12 bytes left.
  uint8_t few[5] = {1, 2, 3, 4, 5};
  BlobRef tiny(few, 5);
  EXPECT_TRUE(pStreamR(&tiny).IsEmpty());
}

TEST(pStream, ReadBlobClampsToRecord) {
  // The body has 7 bytes: a blob length that claims 50, and the 3 bytes really there.
  std::vector<uint8_t> rec = leWords({1, 1, 7, 50});
  rec.insert(rec.end(), {1, 2, 3});
  BlobRef blob(rec.data(), static_cast<int32_t>(rec.size()));
  pStreamR r(&blob);
  CountedPtr<Blob> out;
  EXPECT_EQ(r.ReadBlob(out), 7);
  ASSERT_TRUE(out.isSet());
  EXPECT_EQ(out->Size(), 3);
  EXPECT_EQ(r.Remaining(), 0);
  // With nothing left to read, out becomes an empty blob instead of keeping the earlier one.
  EXPECT_EQ(r.ReadBlob(out), 0);
  EXPECT_EQ(out->Size(), 0);
}

TEST(pStream, SeveralTopLevelRecordsInOneStream) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  for (int i = 0; i < 3; ++i) {
    pStreamWriter w(s.get(), 10 + i, 1);
    w.PutInt(i);
  }
  s->Seek(0);
  for (int i = 0; i < 3; ++i) {
    pStreamR r(s.get());
    EXPECT_EQ(r.Tag(), 10 + i);
    int32_t v = -1;
    r.ReadInt(v);
    EXPECT_EQ(v, i);
  }
  pStreamR end(s.get());
  EXPECT_TRUE(end.IsEmpty());
}

namespace {

// A record tree: bytes before its children, the children, bytes after.
struct Node {
  int32_t tag = 0;
  std::vector<uint8_t> before;
  // A vector of the still incomplete Node is allowed since C++17.
  std::vector<Node> children;
  std::vector<uint8_t> after;
};

// The step of 7 is odd, so the pattern repeats only after 256 bytes and a shifted or lost byte
// shows up. Seed 1 starts 131, 138, 145.
std::vector<uint8_t> filler(size_t n, int seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed * 131 + i * 7);
  return v;
}

// The record's bytes laid out by hand: header {tag, 1, body length}, body.
std::vector<uint8_t> encode(const Node& n) {
  std::vector<uint8_t> body(n.before);
  for (const Node& c : n.children) {
    std::vector<uint8_t> child = encode(c);
    body.insert(body.end(), child.begin(), child.end());
  }
  body.insert(body.end(), n.after.begin(), n.after.end());
  std::vector<uint8_t> out = leWords({n.tag, 1, static_cast<int32_t>(body.size())});
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Writes a run in pieces of 1, 4 and 13 bytes, or whole when it is big.
void writeRun(pStreamW& w, const std::vector<uint8_t>& run) {
  if (run.size() > 100000) {
    w.Write(run.data(), static_cast<int32_t>(run.size()));
    return;
  }
  size_t i = 0;
  for (int k = 0; i < run.size(); ++k) {
    // The pieces cycle through 1, 4 and 13 bytes, and min shortens the last one to what is left.
    const size_t step = std::min<size_t>(run.size() - i, k % 3 == 0 ? 1 : k % 3 == 1 ? 4 : 13);
    w.Write(run.data() + i, static_cast<int32_t>(step));
    i += step;
  }
}

// The whole subtree goes through the same run. Each Child ends with its loop pass, so its record
// is closed before the next sibling or the after bytes.
void writeNodeInRun(pStreamRun& run, const Node& n) {
  run.Write(n.before.data(), static_cast<int32_t>(n.before.size()));
  for (const Node& c : n.children) {
    pStreamRun::Child child(run, c.tag, 1);
    writeNodeInRun(run, c);
  }
  run.Write(n.after.data(), static_cast<int32_t>(n.after.size()));
}

// Children of even tags go as one run of fields each (those bigger than
// the writer's buffer are gathered aside), the others field by field.
void writeNode(pStreamW& w, const Node& n) {
  writeRun(w, n.before);
  for (const Node& c : n.children) {
    if (c.tag % 2 == 0) {
      // The run is told its full size up front, including the child's own header, because the
      // Child is opened inside it. On continue the child is destroyed first and the run second, so
      // the record is complete when the run ends.
      pStreamRun run(w, static_cast<int32_t>(encode(c).size()));
      pStreamRun::Child child(run, c.tag, 1);
      writeNodeInRun(run, c);
      continue;
    }
    pStreamWChild child(w, c.tag, 1);
    writeNode(child, c);
  }
  writeRun(w, n.after);
}

// Records of every size from empty to several MiB, nested four deep, so
// that headers land on both sides of every refill of the writer's buffer.
Node bigTree() {
  // Each size a gives a mid record with four leaves, and each leaf holds one inner record. The
  // running seed gives neighbouring runs different bytes, so swapped runs would not compare equal.
  const size_t sizes[] = {0, 1, 11, 12, 4083, 4096, 9000, 70000, 300000, 1100000, 2500000};
  Node top;
  top.tag = 1;
  top.before = filler(5, 1);
  int seed = 2;
  for (size_t a : sizes) {
    Node mid;
    mid.tag = 100 + seed;
    mid.before = filler(a / 3, seed++);
    for (size_t b : {size_t{0}, size_t{7}, a / 2, size_t{5000}}) {
      Node leaf;
      leaf.tag = 1000 + seed;
      leaf.before = filler(b, seed++);
      Node inner;
      inner.tag = 5000 + seed;
      inner.after = filler(b / 5 + 3, seed++);
      leaf.children.push_back(inner);
      leaf.after = filler(a % 17, seed++);
      mid.children.push_back(leaf);
    }
    mid.after = filler(a, seed++);
    top.children.push_back(mid);
  }
  top.after = filler(3, 99);
  return top;
}

}  // namespace

TEST(pStream, BigTreesKeepEveryByteOnMemoryAndOnAFile) {
  const Node tree = bigTree();
  const std::vector<uint8_t> expected = encode(tree);
  // This stops the test if kMostStage ever grows to a third of the tree or more.
  ASSERT_GT(expected.size(), 3u * static_cast<size_t>(pStreamWriter::kMostStage));

  CountedPtr<bStreamPlus> mem(newbStreamPlusMem());
  mem->Write("ab", 2);  // the record need not start the stream
  {
    pStreamWriter w(mem.get(), tree.tag, 1);
    writeNode(w, tree);
    // Size counts the body without the record's own header, and it has to be right before the
    // writer closes.
    EXPECT_EQ(w.Size(), static_cast<int64_t>(expected.size()) - kRecordHeaderSize);
  }
  std::vector<uint8_t> got = bytesOf(mem.get());
  ASSERT_EQ(got.size(), expected.size() + 2);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin() + 2));
  EXPECT_EQ(mem->Position(), static_cast<int64_t>(got.size()));

  TempFolder dir;
  const std::string path = dir.file("big_tree.bin");
  {
    CountedPtr<bStream> f(openbStreamFileWrite(path.c_str()));
    pStreamWriter w(f.get(), tree.tag, 1);
    writeNode(w, tree);
  }
  FILE* in = std::fopen(path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  // One spare byte lets fread return more than expected if the file is too long.
  std::vector<uint8_t> file(expected.size() + 1);
  EXPECT_EQ(std::fread(file.data(), 1, file.size(), in), expected.size());
  std::fclose(in);
  file.resize(expected.size());
  EXPECT_TRUE(file == expected);

  CountedPtr<bStream> sizer(newbStreamSizer());
  {
    pStreamWriter w(sizer.get(), tree.tag, 1);
    writeNode(w, tree);
  }
  EXPECT_EQ(sizer->Size(), static_cast<int64_t>(expected.size()));
}

// A stream that cannot grow fails the write that reaches it: inside the
// tree, or at the close of a top record whose last bytes wait in its
// buffer; after that the tree writes nothing more.
TEST(pStream, AStreamThatCannotGrowFailsOnceAndTheTreeStops) {
  // Each run is a quarter of the limit, so five of them cannot fit. While the exception unwinds, c
  // and w are destroyed, and a second exception leaving either destructor then would end the
  // program.
  const std::vector<uint8_t> run = filler(static_cast<size_t>(kMaxGrowableBytes / 4), 5);
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  bool thrown = false;
  try {
    pStreamWriter w(s.get(), 1, 1);
    pStreamWChild c(w, 2, 1);
    for (int i = 0; i < 5; ++i) c.Write(run.data(), static_cast<int32_t>(run.size()));
  } catch (const ToolsException&) {
    thrown = true;
  }
  EXPECT_TRUE(thrown);

  CountedPtr<bStreamPlus> t(newbStreamPlusMem());
  thrown = false;
  try {
    pStreamWriter w(t.get(), 1, 1);
    w.Write(run.data(), static_cast<int32_t>(run.size()));
    w.Write(run.data(), static_cast<int32_t>(run.size()));
    w.Write(run.data(), static_cast<int32_t>(run.size()));
    // Four runs less 100 bytes and the top header stay about 88 bytes under the limit. The child's
    // 12-byte header and 200 bytes then go about 124 past it. An error at the close leaves through
    // a destructor, which works only if that destructor is declared noexcept(false).
    w.Write(run.data(), static_cast<int32_t>(run.size() - 100));
    pStreamWChild c(w, 2, 1);
    c.Write(run.data(), 200);  // staged: the stream passes its limit at the close
  } catch (const ToolsException&) {
    thrown = true;
  }
  EXPECT_TRUE(thrown);
}

TEST(pStream, UnopenedWriterWritesNothing) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  pStreamWriter w;
  EXPECT_EQ(w.PutInt(5), 0);
  {
    // A run on an unopened writer is dropped as well; none of its bytes appear once Begin opens
    // the real record.
    pStreamRun run(w, 16);
    pStreamRun::Child c(run, 9, 9);
    run.PutInt(6);
  }
  w.Begin(s.get(), 3, 4);
  w.PutInt(5);
  // The writer is still alive when the bytes are compared, so Flush has to bring both the fields
  // and the current length into the stream.
  w.Flush();
  EXPECT_EQ(bytesOf(s.get()), leWords({3, 4, 4, 5}));
}

TEST(vlString, EmptyAndRoundTrip) {
  vlString empty;
  EXPECT_EQ(empty.Size(), 1);
  EXPECT_EQ(empty.Data()[0], 0);
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    pStreamWriter w(s.get(), 1, 1);
    empty.Save(w);
    vlString("Hello").Save(w);
  }
  // Header, then the empty string's child: {100, 100, 5} 01 00 00 00 00.
  std::vector<uint8_t> expected = leWords({1, 1, 12 + 5 + 12 + 10, 100, 100, 5, 1});
  expected.push_back(0);
  std::vector<uint8_t> bytes = bytesOf(s.get());
  ASSERT_EQ(bytes.size(), 12u + 39u);
  // 29 bytes cover the top header, the child's header and the empty string's 5 bytes: its size 1
  // and the terminator.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 29), expected);
  s->Seek(0);
  pStreamR r(s.get());
  // Declarators are initialised from left to right, so a takes the first stored string and b the
  // second.
  vlString a(r), b(r);
  EXPECT_STREQ(a.CStr(), "");
  EXPECT_STREQ(b.CStr(), "Hello");
  EXPECT_TRUE(b.EqualsNoCase("hELLO"));
  EXPECT_EQ(b.Size(), 6);
}

TEST(vlString, BadSizeFieldsGiveTerminatedText) {
  struct Case { int32_t size; std::vector<uint8_t> text; const char* expect; };
  // A negative size gives empty text, and 50 is cut to the two bytes present. No case stores a
  // terminator, so the reader has to add one, and Size then counts it.
  const Case cases[] = {{-5, {'a', 'b'}, ""}, {50, {'a', 'b'}, "ab"}, {2, {'a', 'b'}, "ab"}};
  for (const Case& c : cases) {
    std::vector<uint8_t> child = leWords({100, 100, static_cast<int32_t>(4 + c.text.size()), c.size});
    child.insert(child.end(), c.text.begin(), c.text.end());
    std::vector<uint8_t> rec = leWords({1, 1, static_cast<int32_t>(child.size())});
    rec.insert(rec.end(), child.begin(), child.end());
    BlobRef blob(rec.data(), static_cast<int32_t>(rec.size()));
    pStreamR r(&blob);
    vlString v(r);
    EXPECT_STREQ(v.CStr(), c.expect) << c.size;
    EXPECT_EQ(v.Size(), static_cast<int32_t>(std::strlen(c.expect)) + 1);
  }
}
