// The display-parameter editor "Device Display Configuration" (dialog 152):
// a modal dialog that edits a device's display list and options in place,
// adding or removing the special blocks the options stand for.
#pragma once

#include <string>
#include <vector>

#include "Quorvel/faceplate/dispedit.h"
#include "forms_src/form.h"

class DeviceDef;

// Opens the editor over the parent form and runs it until it closes.
void editDeviceDisplay(Form* parent, DeviceDef* device);

class EditTivra5DispImpl final : public Form {
 public:
  EditTivra5DispImpl(Form* parent, DeviceDef* device);

  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  bool newselect(int id, int ix, int select) override;
  void sized() override;
  void ScrollEvent(int sectionId, ScrollSection* section) override;
  void newscrollselect(int sectionId, int row) override;

  int selectedRow() const { return selected_; }

 private:
  void build();
  void takeRememberedSize();
  void enableTimedOptions(bool on);
  void enableButtons();
  void fillRows();
  void refreshList();
  void colourRow(int row, int colourSet);
  void distribute();

  Form* parent_;
  DeviceDef* device_;
  DispEdit edit_;
  std::vector<std::string> blockNames_;
  int selected_ = -1;
};
