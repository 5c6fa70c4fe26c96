// The About box: the application's name and version from the OEM text and
// who the application was developed by.
#pragma once

#include "forms_src/form.h"

class AboutForm : public Form {
 public:
  explicit AboutForm(Form* owner);
  bool Action(int id) override;
};

// Shows the About box modally over the owner and destroys it when it closes.
void showAbout(Form* owner);

// The version the About box shows.
constexpr const char* kWorkbenchVersion = "4.50";
