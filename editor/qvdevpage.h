// The pane interface through which the workbench's device panes hold the
// tabs they show (AppPage) and hand them the device to show (QVDevPage).
#pragma once

#include <cstdint>

#include "model/defcord.h"

class AppPage {
 public:
  virtual ~AppPage() = default;
  virtual void show() = 0;
  virtual void place(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void hide() = 0;
  // Whether the pane took the menu command (Cut, Copy, Paste, Delete
  // Blocks); a pane without them takes none.
  virtual bool command(int32_t /*id*/) { return false; }
  // The pane drops what it shows.
  virtual void update() {}
};

class QVDevPage : public AppPage {
 public:
  virtual void setCord(DefCord cord) = 0;
};

// A pane that also follows changes made elsewhere to the definitions it
// shows.
class QVDevPagePlus : public QVDevPage {
 public:
  // The definition at cord was changed elsewhere.
  virtual void defChanged(DefCord cord) = 0;
};
