// The modal-form driver: tests act on a form by its template id once it
// shows (a modal form runs its own loop, so the test schedules its action
// before the call that opens the form). Each template met is rendered once
// per test program to dialog_png/dialog_<id>.png in the working folder.
// The driver acts only on what a person could: a form that is open but not
// on the screen fails the test (naming its template) and is closed unanswered.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/resources.h"

class Form;
class QWidget;

// A plain visible owner window (300 x 200 dialog units, "Owner") for the
// forms a test opens over it.
platform::DialogTemplate ownerTemplate();
// The owner window as a form of templateId, shown (the application made
// first when there is none).
std::unique_ptr<Form> openOwner(int templateId);
// Closes every open form and runs the deletions left pending.
void closeAllForms();
// The newest open form of the template, or null.
Form* openForm(int templateId);
// Runs act once ready() holds, checked every 2 ms on the event loop.
void once(std::function<bool()> ready, std::function<void()> act);
// Runs the event loop until ok() holds, for at most ms; whether it held.
bool waitUntil(const std::function<bool()>& ok, int ms = 5000);

// The form's window is shown, not minimised and at least partly on a screen.
bool formOnScreen(Form* form);
// True when the form is on the screen; else the test fails with the form's
// template id and the form is closed (its modal loop ends).
bool requireOnScreen(Form* form);

// Runs fn on the newest open form of the template as soon as it is on the
// screen; a form that stays hidden fails the test instead.
void whenShown(int templateId, std::function<void(Form*)> fn);
// Presses a button of the form once it shows.
void pressWhenShown(int templateId, int controlId);
// Sends Escape to the form once it shows.
void escapeWhenShown(int templateId);

QWidget* widgetOf(Form* form, int controlId);
// Clicks a button of a form on the screen (else fails as requireOnScreen).
void press(Form* form, int controlId);
// Picks the entry at row of a drop-down or combo box, as a pick in its
// list does, or clicks the row of a list box (a plain click: in a list of
// extended selection the row is then the only one selected).
void choose(Form* form, int controlId, int row);
// Opens the drop-down list of a combo box by its key (F4), then presses
// Escape in the list: true when the list showed and Escape closed it.
bool listOpenedAndEscaped(Form* form, int controlId);
// The text a control shows.
std::string textOf(Form* form, int controlId);
// The window's caption.
std::string captionOf(Form* form);

// Renders the form's window to the PNG file at path (folders made as
// needed); false when it cannot be written.
bool renderForm(Form* form, const std::string& path);
// Renders a form once per template and prints where the picture is.
void renderOnce(Form* form);
