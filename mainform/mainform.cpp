/*
 * Keeps one window pointer and hands it out as five base-class views; a null pointer converts to
 * null in each.
 */
#include "mainform/mainform.h"

QVMainForm* theMainForm = nullptr;

void setMainForm(QVMainForm* form) { theMainForm = form; }

MainFormSync* mainFormSync() { return theMainForm; }

MainFormDevices* mainFormDevices() { return theMainForm; }

MainFormTree* mainFormTree() { return theMainForm; }

MainFormEdit* mainFormEdit() { return theMainForm; }

MainFormProject* mainFormProject() { return theMainForm; }
