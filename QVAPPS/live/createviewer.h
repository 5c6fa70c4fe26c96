// The workbench's "Create Viewer Exe" command: dialog 566 chooses the home
// page and the application name, then writes the stand-alone viewer with
// the open project inside it.
#pragma once

class Form;

// Runs the dialog modally over the parent for the open project; the
// initial page is preselected when the project has it.
void showCreateViewerDlg(Form* parent, const char* initialPage);

// The program-wide application name the dialog offers (kept between
// openings, also for another project).
const char* viewerAppName();
void setViewerAppName(const char* name);
