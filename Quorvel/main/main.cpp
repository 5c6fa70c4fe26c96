// The workbench's entry: the forms framework's start with the workbench's
// init hook. Naming AppInit here lets the linker take it from the shell
// library, which the framework's own entry could not (it comes later on the
// link line).
#include "forms_src/formapp.h"

int main(int argc, char** argv) { return runWinMain(argc, argv, &AppInit); }
