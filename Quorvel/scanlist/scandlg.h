// The scanning form that steps a batch one device at a time, and the owner
// whose processDevice performs each step. The form calls the owner every third
// 50 ms tick; a step may pause the form around a blocking call so the ticks
// arriving meanwhile only count.
#pragma once

class ScanDlg {
 public:
  virtual ~ScanDlg() = default;
  virtual void setText(const char* text) = 0;  // the progress text (control 1196)
  virtual void pause() = 0;
  virtual void resume() = 0;
  // Moves "Stop" to (width - its width - 20, height - its height - 40).
  virtual void resize(int width, int height) = 0;
};

class ScanDlgParent {
 public:
  virtual ~ScanDlgParent() = default;
  // One step of `operation`; the message shown after it goes into msg (msgLen
  // characters with the NUL). Returns true while lines remain.
  virtual bool processDevice(ScanDlg* dlg, char* msg, int msgLen, int operation) = 0;
};
