// Preloaded (LD_PRELOAD) into a program whose start-up bench_startup
// times: once the first top-level window has been painted, it writes one
// byte to the descriptor named by QV_STARTUP_FD and ends the process at
// once, so that the figure is the start to the first window and nothing
// after it.
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>
#include <cstdlib>

namespace {

class FirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window()->isVisible()) {
      seen_ = true;
      // Queued: it runs once the paint under way is done.
      QMetaObject::invokeMethod(this, &FirstPaint::report, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  static void report() {
    const char* fd = std::getenv("QV_STARTUP_FD");
    if (fd != nullptr) {
      const char byte = 1;
      [[maybe_unused]] const ssize_t n = write(std::atoi(fd), &byte, 1);
    }
    _exit(0);
  }
  bool seen_ = false;
};

void watchForFirstPaint() { QCoreApplication::instance()->installEventFilter(new FirstPaint); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForFirstPaint)
