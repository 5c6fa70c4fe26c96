// Renders every dialog template of the program's compiled resources
// offscreen, one PNG per template:
//   <program>_dialogs OUTPUT_FOLDER
// writes OUTPUT_FOLDER/<id>.png and prints each path. Built by
// qv_program_harness with the program's own resource scripts, so it shows
// the dialogs as the program has them (hosted custom controls stay empty).
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <string>

#include "forms_src/form.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "platform/resources.h"
#include "platform/ui/uiwindow.h"
#include "testing/forms/formdriver.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  platform::ui::ensureApplication(argc, argv);
  const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  int rendered = 0, failed = 0;
  for (int id = 1; id <= 65535; ++id) {
    if (platform::findCompiledResource(platform::kResDialog, id) == nullptr) continue;
    auto* form = new Form(id);
    if (form->Intl()->Window() == nullptr) {
      std::fprintf(stderr, "dialog %d: the template does not build\n", id);
      ++failed;
      delete form;
      continue;
    }
    form->Intl()->Window()->show();
    QApplication::processEvents();
    const std::string path = QDir(folder).absoluteFilePath(QString("%1.png").arg(id)).toStdString();
    if (renderForm(form, path)) {
      std::printf("dialog %d rendered to %s\n", id, path.c_str());
      ++rendered;
    } else {
      std::fprintf(stderr, "dialog %d: cannot write %s\n", id, path.c_str());
      ++failed;
    }
    form->Close();
    delete form;
    platform::ui::flushDeferredDeletes();
  }
  std::printf("%d dialogs rendered\n", rendered);
  return failed == 0 && rendered > 0 ? 0 : 1;
}
