// The common part of the main window's pages: a child form placed in the
// tab control's area, with a guard that keeps the page's own filling of
// its fields from reading as the user's edits.
#pragma once

#include <functional>
#include <string>
#include <thread>

#include "tolvik/mbpagework.h"
#include "tolvik/ui/tolvikforms.h"

class MbPageForm : public Form, public MbDlgChild {
 public:
  MbPageForm(int templateId, const ItemDef* const* defs, MbDlgParent* parent, MbTransactor& transport);
  ~MbPageForm() override;
  void usermsg(intptr_t wparam, intptr_t lparam) override;
  // True while this page's request runs.
  bool Sending() const { return worker_.joinable(); }
  void Place(int x, int y, int width, int height) override;
  void Hide() override;
  Form* PageForm() override { return this; }
  bool Action(int id) override;
  // The page's output text (what Copy to File writes).
  virtual std::string Output() const { return std::string(); }

 protected:
  class Filling {
   public:
    explicit Filling(MbPageForm* page) : page_(page), was_(page->filling_) { page_->filling_ = true; }
    ~Filling() { page_->filling_ = was_; }

   private:
    MbPageForm* page_;
    bool was_;
  };
  bool copyToFile(const std::string& text);
  // Runs work on the page's transport off the window thread, so that the
  // window redraws and answers while a unit is silent; work reaches no form.
  // show then runs on the window thread with the outcome. Refused (false,
  // nothing started) while a request of any page runs: requests never
  // interleave.
  bool sendOffThread(std::function<MbPageOutcome(MbTransactor&)> work,
                     std::function<void(const MbPageOutcome&)> show);

  MbDlgParent* parent_;
  MbTransactor& transport_;
  bool filling_ = false;

 private:
  std::thread worker_;
  MbPageOutcome outcome_;  // written by the worker, read after it ended
  std::function<void(const MbPageOutcome&)> show_;
};
