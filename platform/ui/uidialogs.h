// File and folder choosers and message boxes, owned by a dialog.
#pragma once

#include <string>
#include <vector>

namespace platform::ui {

class UiWindow;

// A filter in the programs' form: pairs of description and patterns, each
// ended by a NUL, the list ended by an empty text ("Text\0*.txt;*.log\0\0").
// Returns the filter texts a chooser shows ("Text (*.txt *.log)").
std::vector<std::string> parseFileFilter(const char* filter);

// Open chooser: on success the chosen path (several: the folder, then each
// name, NUL-separated, ended by two NULs) is in buf. False when cancelled or
// when the answer does not fit into size bytes.
bool chooseOpenFile(UiWindow* owner, char* buf, size_t size, const char* filter, const char* initialDir,
                    bool multiple);
bool chooseSaveFile(UiWindow* owner, char* buf, size_t size, const char* filter, const char* initialDir);
// Folder chooser without an owner; false when cancelled.
bool chooseFolder(const char* title, const char* initialDir, std::string& path);

// Answers queued ahead for the file and folder choosers: while one waits,
// a chooser takes the oldest instead of showing its dialog (tests drive the
// programs' file commands this way). A path answers like a chosen file or
// folder; a cancel answers like the Cancel button.
void queueChooserAnswer(const std::string& path);
void queueChooserCancel();
size_t pendingChooserAnswers();
void clearChooserAnswers();

// Packs chosen paths the way chooseOpenFile returns them; false when they do
// not fit.
bool packChosenFiles(const std::vector<std::string>& paths, char* buf, size_t size);

enum class MsgIcon { None, Exclamation, Information, Question, Error };
// A message box with an OK button; returns 1.
int messageBox(UiWindow* owner, const std::string& text, const std::string& caption, MsgIcon icon);

}  // namespace platform::ui
