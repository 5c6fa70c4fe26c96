#include "editor/mainform.h"

QVMainForm* theMainForm = nullptr;

void setMainForm(QVMainForm* form) { theMainForm = form; }
