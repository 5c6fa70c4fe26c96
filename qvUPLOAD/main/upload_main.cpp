// The program's init, called by the forms framework's start with the
// command line (which the utility ignores).
#include "qvUPLOAD/ui/uploadforms.h"

bool AppInit(const char* commandLine) { return uploadAppInit(commandLine); }
