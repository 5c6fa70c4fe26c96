// Prints the text of the X clipboard, for the process roads: a road selects
// what a control shows and copies it with the keys a person uses (Ctrl+A,
// Ctrl+C), then reads it here, on the same display.
//   qvclip          prints the clipboard's text (nothing when empty)
#include <QClipboard>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
  std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
  return 0;
}
