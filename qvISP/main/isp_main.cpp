// The program's init, called by the forms framework's start with the
// command line (logged, not otherwise used).
#include "qvISP/ui/ispforms.h"

bool AppInit(const char* commandLine) { return ispAppInit(commandLine); }
