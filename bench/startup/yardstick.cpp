// The yardstick of bench_startup: a minimal Qt widgets program, built as
// the suite's programs are, that shows one window.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel window("Yardstick");
  window.resize(640, 480);
  window.show();
  return QApplication::exec();
}
