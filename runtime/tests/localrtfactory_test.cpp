// The program's runtime factory: a project opened with it installed runs
// each local controller in a runtime of its own, the history recorder made
// on first use, and the history of a simulated device comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "model/project_mgr.h"
#include "qvtoolslib/namelist.h"
#include "runtime/ctrlrtlocal.h"
#include "runtime/factory/localrtfactory.h"
#include "testing/runtime/simcomm_fixture.h"
#include "testing/tempfolder.h"

namespace {

class LocalRTFactory : public ::testing::Test {
 protected:
  LocalRTFactory() { saved_ = g_histRecorder; g_histRecorder.reset(); }
  ~LocalRTFactory() override {
    project_.reset();
    setControllerRuntimeFactory(nullptr);
    g_histRecorder = saved_;
  }

  // A local controller "Plant" with the simulated comm "Sim1" of device 3.
  CountedPtr<ControllerDef> plant(const char* name) {
    CountedPtr<ControllerDef> c(newControllerDef(CT_LOCAL, 0, name));
    CountedPtr<CommDef> sim(newCommDef(PK_SIMULATED, 0, "Sim1"));
    sim->addDevice(simDevice(3), -1);
    c->addComm(sim, -1);
    return c;
  }

  ScratchFolder scratch_;
  CountedPtr<HistRecorderRT> saved_;
  CountedPtr<ProjectMgr> project_;
};

TEST_F(LocalRTFactory, ProjectControllersRunLocallyAndKeepHistory) {
  installControllerRuntimeFactory();
  project_.reset(newProjectMgr());
  ControllerDef* a = project_->addController(plant("Plant"));
  ControllerDef* b = project_->addController(plant("Other"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  DefCord ca;
  a->getCord(ca);
  DefCord cb;
  b->getCord(cb);
  RuntimeRef ra = project_->runtimeOfCord(ca);
  RuntimeRef rb = project_->runtimeOfCord(cb);
  ASSERT_TRUE(ra);
  ASSERT_TRUE(rb);
  EXPECT_NE(ra.get(), rb.get());
  EXPECT_NE(dynamic_cast<ControllerRTLocal*>(ra.get()), nullptr);
  ASSERT_TRUE(g_histRecorder.isSet()) << "made on first use";
  EXPECT_TRUE(g_histRecorder->IsRecording());
  CtrlStatus status;
  ASSERT_TRUE(ra->CtrlGetStatus(status).IsOk());
  EXPECT_EQ(status.recordingInterval, 5);
  EXPECT_EQ(status.flags, 0x60u) << "passive recording leaves the flag";

  CommDef* sim = a->getCommAt(a->findComm("Sim1"));
  DefCord device;
  sim->getDeviceAt(0)->getCord(device);
  std::unique_ptr<MutableNameList> names(newMutableNameList());
  names->Add("SP3");
  DefCord unknown = device;
  unknown.deviceAddress = 99;
  CountedPtr<Blob> empty;
  ASSERT_TRUE(ra->DevGetHistData(unknown, 0, ~0ull >> 1, 5, names.get(), empty).IsOk());
  const int32_t emptySize = empty.isSet() ? empty->Size() : 0;
  // The simulated device hands every step to the recorder; a record is kept
  // each 5 s interval.
  CountedPtr<Blob> blob;
  for (int i = 0; i < 150; ++i) {
    ASSERT_TRUE(ra->DevGetHistData(device, 0, ~0ull >> 1, 5, names.get(), blob).IsOk());
    if (blob.isSet() && blob->Size() > emptySize) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(blob.isSet());
  EXPECT_GT(blob->Size(), emptySize);
}

// Network controllers get the remote runtime, which sends nothing until its
// first operation.
TEST_F(LocalRTFactory, NetworkControllersGetRemoteRuntimes) {
  ControllerRuntimeFactory* f = installControllerRuntimeFactory();
  std::unique_ptr<ControllerRT> cloud(f->newControllerRTRemoteViaCloud("plant-7", "pw"));
  ASSERT_NE(cloud, nullptr);
  EXPECT_FALSE(cloud->IsOffline());
  // Port 9 on loopback: nothing answers the identification ping there.
  std::unique_ptr<ControllerRT> direct(f->newControllerRTRemoteDirect("127.0.0.1", 9, "pw"));
  ASSERT_NE(direct, nullptr);
  EXPECT_FALSE(direct->IsOffline());
  EXPECT_EQ(dynamic_cast<ControllerRTLocal*>(direct.get()), nullptr);
  RTStatus s = direct->Ping();
  EXPECT_EQ(s.code, kRtBadReply);
  EXPECT_STREQ(s.text, "(127.0.0.1:9) NC Server Not Responding");
  EXPECT_TRUE(direct->IsOffline());
}

}  // namespace
