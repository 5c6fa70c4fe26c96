// The I/O device pane in the real main window on a device of the network
// controller Plant2, whose runtime counts the status reads: a controller
// that never answers holds the window for each one, so the first showing
// of the pane asks once and a resize of the main window at most once more.
#include <QApplication>
#include <QWidget>

#include <atomic>
#include <memory>

#include "Quorvel/iodev/iodeveditor.h"
#include "Quorvel/iodev/iodevident.h"
#include "main_fixture.h"
#include "standin_factory.h"
#include "runtime/factory/localrtfactory.h"
#include "testing/fakes/model/fakecontrollerrt.h"

namespace {

// Plant2: every status read fails on the link, as a dead controller's does.
class DeadNodeRuntime : public FakeControllerRT {
 public:
  explicit DeadNodeRuntime(std::shared_ptr<std::atomic<int>> reads) : reads_(std::move(reads)) {}
  RTStatus DevGetStatus(DefCord, bool& ready) override {
    ++*reads_;
    ready = false;
    RTStatus s;
    s.Set(kRtLinkFailed, "TCP Receive Timeout");
    return s;
  }

 private:
  std::shared_ptr<std::atomic<int>> reads_;
};

class DevicePaneOnADeadNode : public Workbench {
 protected:
  void SetUp() override {
    Workbench::SetUp();
    setControllerRuntimeFactory(&factory);
    start(Oem::kAllOn, fixture("plant", "plant.prj"));
  }
  void TearDown() override {
    Workbench::TearDown();
    setControllerRuntimeFactory(installControllerRuntimeFactory());
  }
  // Selects the tree's device whose text starts with name.
  bool selectDevice(const char* name) {
    for (int i = 0; control->NodeAt(loc({i})) != nullptr; ++i) {
      for (int j = 0; control->NodeAt(loc({i, j})) != nullptr; ++j) {
        for (int k = 0; control->NodeAt(loc({i, j, k})) != nullptr; ++k) {
          if (text(loc({i, j, k})).rfind(name, 0) != 0) continue;
          select(loc({i, j, k}));
          QApplication::processEvents();
          return true;
        }
      }
    }
    return false;
  }
  // The main window resized as the window system does it: its resize
  // event, then whatever the layout posted.
  void resizeBy(int dx, int dy) {
    QWidget* window = main->Intl()->Window();
    window->resize(window->width() + dx, window->height() + dy);
    QApplication::processEvents();
    QApplication::processEvents();
  }

  std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
  StandInNodeFactory factory{installControllerRuntimeFactory(), [this] { return new DeadNodeRuntime(reads); }};
};

TEST_F(DevicePaneOnADeadNode, OneStatusReadForThePaneShownAndAtMostOneForEachResize) {
  ASSERT_TRUE(selectDevice("Office"));
  auto* pane = dynamic_cast<IODEVEditor*>(main->pane(kIODevicePane));
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(pane->Intl()->Window()->isVisible());
  EXPECT_EQ(reads->load(), 1) << "the first showing of the pane";

  QWidget* page = pane->ident()->Intl()->Window();
  const int pageWidth = page->width();
  for (int step = 1; step <= 3; ++step) {
    const int before = reads->load();
    resizeBy(40, 30);
    EXPECT_LE(reads->load() - before, 1) << "resize " << step;
    EXPECT_EQ(page->width(), pageWidth + 40 * step) << "the page follows the window";
  }
}

}  // namespace
