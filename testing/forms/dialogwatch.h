// A watch that answers the common dialogs' questions and error dialogs as
// they show during a test, one a tick (a press ends a modal loop). Like the
// form driver it answers only a dialog a person could see: one that stays
// off the screen fails the test and is closed unanswered.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common_dlgs/commondlgs_ids.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "testing/forms/formdriver.h"

// Answers every question and error dialog that shows while it lives: the
// next scripted button for its template, else Cancel (the close box for an
// error dialog, Skip for the reboot question). Each dialog met is recorded
// with its caption and text. With messageBoxes, the system's message boxes
// are accepted and recorded too (template 0).
class DialogWatch {
 public:
  struct Seen {
    int tpl;
    std::string caption;
    std::string text;
  };

  explicit DialogWatch(bool messageBoxes = false) : messageBoxes_(messageBoxes) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this]() { tick(); });
    timer_.start();
  }

  // Buttons to press, in order, for the template's next dialogs.
  void answer(int tpl, int button) { script_.push_back({tpl, button}); }
  const std::vector<Seen>& seen() const { return seen_; }
  std::vector<std::string> captions() const {
    std::vector<std::string> out;
    for (const Seen& s : seen_) out.push_back(s.caption);
    return out;
  }
  void clear() { seen_.clear(); }
  int count(int tpl) const {
    int n = 0;
    for (const Seen& s : seen_) n += s.tpl == tpl ? 1 : 0;
    return n;
  }

 private:
  struct Step {
    int tpl;
    int button;
  };

  void tick() {
    if (auto* box = messageBoxes_ ? qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) : nullptr) {
      seen_.push_back({0, box->windowTitle().toStdString(), box->text().toStdString()});
      box->accept();
      return;
    }
    // Forms are known by their serial: a dialog freed and the next one made
    // at its address between two ticks are still two dialogs.
    std::set<uint64_t> open;
    for (int i = 0; i < theFormApp.Count(); ++i) open.insert(theFormApp.At(i)->Serial());
    for (auto it = handled_.begin(); it != handled_.end();) it = open.count(*it) ? std::next(it) : handled_.erase(it);
    for (auto it = hidden_.begin(); it != hidden_.end();) it = open.count(it->first) ? std::next(it) : hidden_.erase(it);
    // The newest first: a person answers the dialog on top.
    for (int i = theFormApp.Count() - 1; i >= 0; --i) {
      Formintl* f = theFormApp.At(i);
      const int tpl = f->TemplateId();
      const bool known =
          tpl == IDD_YES_NO_CANCEL || tpl == IDD_OK_CANCEL || tpl == IDD_ERROR_DIALOG || tpl == IDD_OK_REBOOT;
      if (!known || handled_.count(f->Serial())) continue;
      Form* form = f->Owner();
      if (!formOnScreen(form)) {
        // Its program shows it in the same turn of the loop it opens it.
        QElapsedTimer& since = hidden_[f->Serial()];
        if (!since.isValid()) since.start();
        if (since.elapsed() < 1000) continue;
        handled_.insert(f->Serial());
        requireOnScreen(form);
        return;
      }
      handled_.insert(f->Serial());
      const int textId = tpl == IDD_ERROR_DIALOG ? IDC_DLG_ERROR_TEXT : IDC_DLG_MESSAGE;
      seen_.push_back({tpl, captionOf(form), textOf(form, textId)});
      int button = tpl == IDD_ERROR_DIALOG ? 2 : tpl == IDD_OK_REBOOT ? IDC_DLG_SKIP : IDC_DLG_CANCEL;
      for (auto s = script_.begin(); s != script_.end(); ++s) {
        if (s->tpl != tpl) continue;
        button = s->button;
        script_.erase(s);
        break;
      }
      press(form, button);
      return;  // one a tick: the press ends a modal loop
    }
  }

  bool messageBoxes_;
  QTimer timer_;
  std::deque<Step> script_;
  std::vector<Seen> seen_;
  std::set<uint64_t> handled_;
  std::map<uint64_t, QElapsedTimer> hidden_;
};
