// The small questions and notices put to the user in the middle of an
// operation. Each show operation creates its form, places it, runs it
// modally, deletes it and returns the answer; only the upload notice is
// modeless. The templates are in commondlgs.rc.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common_dlgs/commondlgs_ids.h"
#include "forms_src/form.h"

class ControllerRT;
struct DefCord;

constexpr size_t kDlgTextSize = 256;

// Answers of the three-way questions.
enum DlgAnswer3 { kAnswerFirst = 0, kAnswerSecond = 1, kAnswerCancel = 2 };

bool askForString(Form* parent, const char* caption, char* text, const char* prompt);
bool askOkIgnore(const char* caption, int iconId, const char* message, Form* parent);
bool askOkReboot(const char* caption, const char* message, Form* parent);
bool askPasswordReset(Form* parent, const char* caption, char* currentPassword, char* newPassword, int ignored);
int askContinueSkipStop(const char* caption, const char* message, Form* parent);
// The same question on a program's own template with the controls of
// IDD_CONTINUE_SKIP_STOP, showing picture iconId.
int askContinueSkipStop(const char* caption, const char* message, Form* parent, int templateId, int iconId);
void showErrorDialog(const char* caption, const char* message, Form* parent, int controlId = 0);
bool askOkCancel(const char* caption, int iconId, const char* message, Form* parent, int controlId,
                 const char* okText);
bool askOkSkip(const char* caption, const char* message, Form* parent);
bool showSplashSuccess(const char* caption, int iconId, const char* message, Form* parent, int tickLimit);
int askYesNoCancel(int iconId, const char* caption, const char* message, Form* parent, int fontHeight);
int askYesNoAllCancel(int iconId, const char* caption, const char* message, bool* yesToAll, bool* noToAll,
                      Form* parent);
int askYesSkip(const char* caption, const char* message, Form* parent);

// Moves the form over its parent's centre, or over the centre of one of the
// parent's controls, keeping it inside the parent's right and bottom edges.
void centerFormOver(Form* parent, Form* form, int controlId);
// Moves the form's window rectangle to (x, y) in screen coordinates.
void placeForm(Form* form, int x, int y);
// Centres the form on the parent's centre, without bounds.
void centerOnParent(Form* parent, Form* form);
// The form whose window is a window of its own: the form itself, or the one
// a pane or tab (a sub-form) sits in. A form that waits for an answer is
// owned by it, so that the whole window is disabled beneath the form.
Form* topLevelFormOf(Form* form);

// A form whose buttons each store an answer and close it; other ids do
// nothing.
class AnswerForm : public Form {
 public:
  struct Button {
    int id;
    int answer;
  };
  AnswerForm(int templateId, Form* parent, int* answer, std::vector<Button> buttons,
             const ItemDef* const* defs = nullptr);
  bool Action(int id) override;

 protected:
  int* answer_;

 private:
  std::vector<Button> buttons_;
};

// The notice that an upload is starting; the caller deletes it, which closes it.
class StartingUploadForm : public Form {
 public:
  StartingUploadForm(Form* parent, const char* deviceName);
  ~StartingUploadForm() override;
  bool Action(int) override { return true; }
};
StartingUploadForm* showStartingUpload(Form* parent, const char* deviceName, int x, int y);

// Waits until the device's first block has a value: reads it through the
// runtime on every timer tick while the runtime answers 101008 (no data
// yet). True only when the runtime answered success (101001); false on
// Cancel or on any other answer, whose text is shown.
bool waitForDevice(Form* parent, const DefCord& device, ControllerRT* runtime);

// Overwrites a secret so that it does not linger in memory.
void clearSecret(char* buffer, size_t size);
