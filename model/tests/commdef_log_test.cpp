// What a comm writes to the log while it loads: its name, never the
// passwords of its port settings.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "model/controllerdef.h"
#include "model/tests/ctrl_helpers.h"
#include "qvtoolslib/msgmgr.h"

namespace {

// Keeps log records in memory so that the test can search them. The mutex and condition variable
// let Send run on another thread while the test waits in waitFor.
class CollectingTransport : public MsgMgrTransport {
 public:
  void SetParent(MsgMgrTransportParent*) override {}
  bool Init() override { return true; }
  void Close() override {}
  bool Send(const LogRecord& record) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The object name is kept in front of the text, so the password checks cover both and a match
    // can be tied to the start of the record.
    texts_.push_back(std::string(record.objectName) + ":" + record.text);
    cv_.notify_all();
    return true;
  }
  // Waits until n records hold the text; the records so far.
  std::vector<std::string> waitFor(const std::string& text, int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Counts matching records, not matches: a text found twice in one record adds one. After ten
    // seconds the wait gives up and the caller's expectations fail on what has arrived, instead of
    // the test hanging.
    cv_.wait_for(lock, std::chrono::seconds(10), [&] {
      int found = 0;
      for (const auto& t : texts_) found += t.find(text) != std::string::npos ? 1 : 0;
      return found >= n;
    });
    return texts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> texts_;
};

}  // namespace

TEST(CommDefLog, LoadingLogsTheNameAndNoPassword) {
  CountedPtr<ControllerDef> c(newControllerDef(CT_LOCAL, 1, "DefaultController"));
  CountedPtr<CommDef> line = comm("VeyLine", PK_VEYNET);
  c->addComm(line, -1);
  line->getPortDef()->veynet()->setUserName("operator");
  line->getPortDef()->veynet()->setPassword("VeySecret42");
  line->getPortDef()->serverGateway()->setPassword("GateSecret77");
  auto bytes = savedBytes(*c);

  auto* transport = new CollectingTransport;
  // hold shares ownership through the message manager's pointer type; the raw pointer stays for
  // calling waitFor, which the base type lacks.
  CountedPtr<MsgMgrTransport> hold(transport);
  ASSERT_TRUE(theMsgMgr.SetTransport(hold));
  CountedPtr<ControllerDef> back;
  readRecord(bytes, [&](pStreamR& r) { back.reset(newControllerDefFromStream(r)); });
  back.reset();  // destruction logs too
  // Each of the two comms logs its name, then "-- done".
  auto texts = transport->waitFor("CreateCOMMPort(&r,this); -- done", 2);
  theMsgMgr.SetTransport(CountedPtr<MsgMgrTransport>());

  bool named = false, done = false;
  for (const auto& t : texts) {
    EXPECT_EQ(t.find("VeySecret42"), std::string::npos) << t;
    EXPECT_EQ(t.find("GateSecret77"), std::string::npos) << t;
    // Position 0 ties the match to a record whose object name is CommDefImpl.
    if (t.find("CommDefImpl:_commport = CreateCOMMPort(&r,this);-- VeyLine") == 0) named = true;
    if (t.find("CreateCOMMPort(&r,this); -- done") != std::string::npos) done = true;
  }
  EXPECT_TRUE(named);
  EXPECT_TRUE(done);
}
