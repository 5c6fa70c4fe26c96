// The demonstration program: started by the framework's main.
#include "forms_src/tests/demo/demo_forms.h"

bool AppInit(const char* commandLine) { return demoAppInit(commandLine); }
