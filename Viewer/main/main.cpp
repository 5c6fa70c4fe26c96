// The viewer's entry: the forms framework's start with the viewer's init
// hook; the exit status tells whether the viewer could start.
#include "Viewer/viewermain.h"
#include "forms_src/formapp.h"

bool AppInit(const char* cmdLine) { return viewerAppInit(cmdLine); }

int main(int argc, char** argv) {
  runWinMain(argc, argv, &AppInit);
  return shutdownViewer();
}
