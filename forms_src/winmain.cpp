// The program entry of the framework: each program supplies AppInit.
#include "forms_src/formapp.h"

int WinMain(int argc, char** argv) { return runWinMain(argc, argv, &AppInit); }
