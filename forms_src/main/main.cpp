// main of every program built on the forms framework.
#include "forms_src/formapp.h"

int main(int argc, char** argv) { return WinMain(argc, argv); }
