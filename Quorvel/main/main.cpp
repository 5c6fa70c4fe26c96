// The workbench's entry: the forms framework's start with the workbench's
// init hook, then the orderly end. Naming AppInit here lets the linker take
// it from the shell library, which the framework's own entry could not (it
// comes later on the link line).
#include "Quorvel/appinit.h"
#include "forms_src/formapp.h"

int main(int argc, char** argv) {
  const int code = runWinMain(argc, argv, &AppInit);
  shutdownWorkbench();
  return code;
}
