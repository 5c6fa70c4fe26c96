// The pages "General", "Read Registers" and "Write Register": their
// settings files, their fields and their Send and Copy to File.
#include <cstdio>
#include <cstring>
#include <string>

#include "forms_src/itemdef.h"
#include "qvtoolslib/textutil.h"
#include "tolvik/mbpagework.h"
#include "tolvik/tolvik_ids.h"
#include "tolvik/tolvikfiles.h"
#include "tolvik/ui/mbpage.h"
#include "tolvik/ui/tolvikforms.h"

namespace {

const AnyItemDef kRequestGroup(IDC_REQUEST_GROUP, kOptGrowWidth);
const AnyItemDef kSend(IDC_SEND, kOptFollowRight);
// The response controls have two definitions for the same ids: the General page's single line
// grows in width only, the other pages' box grows both ways.
const AnyItemDef kResponseWide(IDC_RESPONSE_GROUP, kOptGrowWidth);
const EditItemDef kResponseLine(IDC_RESPONSE, 0, kOptGrowWidth);
const AnyItemDef kResponseGroup(IDC_RESPONSE_GROUP, kOptGrowWidth | kOptGrowHeight);
const EditItemDef kResponseBox(IDC_RESPONSE, 0, kOptGrowWidth | kOptGrowHeight);
const AnyItemDef kCopy(IDC_COPY_TO_FILE, kOptFollowBottom);
const EditItemDef kFunction(IDC_GEN_FUNCTION, EditItemDef::kImmediate, 0);
const EditItemDef kData(IDC_GEN_DATA, EditItemDef::kImmediate, kOptGrowWidth);
const EditItemDef kColumns(IDC_RR_COLUMN_COUNT, EditItemDef::kImmediate, 0);
const EditItemDef kStart(IDC_START_REG, EditItemDef::kImmediate, 0);
const EditItemDef kCount(IDC_REG_COUNT, EditItemDef::kImmediate, 0);
const EditItemDef kValue(IDC_WR_VALUE, EditItemDef::kImmediate, 0);
const EditItemDef kValueHex(IDC_WR_VALUE_HEX, EditItemDef::kImmediate, 0);
// The position in this list is what functionIndex holds and the settings file keeps, so the order
// is part of the file format: 2 means "(03) Read Holding Regs".
const char* const kReadFunctions[] = {"(01) Read Coils", "(02) Read Discrete Inputs", "(03) Read Holding Regs",
                                      "(04) Read Input Regs", nullptr};
const char* const kWriteFunctions[] = {"(05) Write Single Coil", "(06) Write Single Register", nullptr};
const RadioGrpDef kDisplays(IDC_RR_HEX, IDC_RR_COLUMNS, 0);
const RadioGrpDef kWidths(IDC_WR_8BIT, IDC_WR_16BIT, 0);
const ComboItemDef kReadList(IDC_FUNCTION_LIST, kReadFunctions, 0);
const ComboItemDef kWriteList(IDC_FUNCTION_LIST, kWriteFunctions, 0);

const ItemDef* const kGeneralDefs[] = {&kRequestGroup, &kSend, &kResponseWide, &kResponseLine, &kFunction, &kData,
                                       nullptr};
const ItemDef* const kReadDefs[] = {&kRequestGroup, &kSend, &kResponseGroup, &kResponseBox, &kCopy, &kColumns,
                                    &kStart,        &kCount, &kReadList, &kDisplays, nullptr};
const ItemDef* const kWriteDefs[] = {&kRequestGroup, &kSend, &kResponseGroup, &kResponseBox, &kCopy, &kStart,
                                     &kCount,        &kValue, &kValueHex, &kWriteList, &kWidths, nullptr};

std::string hex4(int32_t v) {
  char text[8];
  formatHex4(text, v);
  return text;
}

// s_ follows the fields through newvalue; it is read from the file once, in the constructor, and
// written back at each Send.
class MBDlgGeneralImpl : public MbPageForm {
 public:
  MBDlgGeneralImpl(MbDlgParent* parent, MbTransactor& transport)
      : MbPageForm(IDD_MB_GENERAL, kGeneralDefs, parent, transport) {
    path_ = tolvikFilePath("MB2General.dat");
    // The result is not needed: when the file does not open, s_ keeps its initial values, and
    // functionCode 70 is shown as 0046.
    readMBGeneral(path_, s_);
    Filling f(this);
    SetText(IDC_GEN_FUNCTION, hex4(s_.functionCode).c_str());
    SetText(IDC_GEN_DATA, s_.data);
  }
  bool newvalue(int id, FormValue& v, int) override {
    if (filling_) return true;
    if (id == IDC_GEN_FUNCTION) s_.functionCode = parseHex16Tail(v.Text(), 0);
    if (id == IDC_GEN_DATA) copyString(s_.data, v.Text(), kMBGeneralDataSize);
    return true;
  }
  bool Action(int id) override {
    if (id != IDC_SEND) return MbPageForm::Action(id);
    writeMBGeneral(path_, s_);
    SetText(IDC_RESPONSE, "");
    // The worker gets its own copy of s_, because the fields stay open to typing on the window
    // thread while the request runs. The second function may touch the form, since it runs on the
    // window thread.
    sendOffThread([s = s_](MbTransactor& t) { return runGeneral(t, s); },
                  [this](const MbPageOutcome& o) { SetText(IDC_RESPONSE, o.sent ? o.text.c_str() : o.message.c_str()); });
    return true;
  }

 private:
  std::string path_;
  MBGeneralSettings s_;
};

class MBDlgReadRegsImpl : public MbPageForm {
 public:
  MBDlgReadRegsImpl(MbDlgParent* parent, MbTransactor& transport)
      : MbPageForm(IDD_MB_READREGS, kReadDefs, parent, transport) {
    path_ = tolvikFilePath("MBReadRegs.dat");
    // A file that does not open gives function index 2, start 0, count 10 and 16 bit integers. A
    // short file instead keeps the struct's initial values for what it lacks: 8 bytes supply the
    // function and the start, leaving count 5 and display 1.
    if (!readMBReadRegs(path_, s_)) s_ = {2, 0, 10, 1};
    Filling f(this);
    SetNum(IDC_FUNCTION_LIST, s_.functionIndex);
    SetNum(IDC_START_REG, s_.startRegister);
    SetNum(IDC_REG_COUNT, s_.count);
    // The value from the file becomes an offset from a control id, so one outside 0 to 2 is not
    // used; it would name another control.
    if (s_.display >= 0 && s_.display <= 2) SetNum(IDC_RR_HEX + s_.display, 1);
    showColumns();
    SetFont(IDC_RESPONSE, "Lucida Console", 120, 0);
  }
  bool newvalue(int id, FormValue& v, int) override {
    if (filling_) return true;
    if (id == IDC_START_REG) s_.startRegister = typedNumber(v.Text());
    if (id == IDC_REG_COUNT) s_.count = typedNumber(v.Text());
    if (id == IDC_RR_COLUMN_COUNT) columns_ = typedNumber(v.Text());
    return true;
  }
  bool newselect(int id, int ix, int select) override {
    if (filling_) return true;
    if (id == IDC_FUNCTION_LIST && ix >= 0 && ix <= 3) s_.functionIndex = ix;
    if (id >= IDC_RR_HEX && id <= IDC_RR_COLUMNS && select != 0) {
      // Needs the three display ids to be consecutive and in the order of the display values, so
      // that IDC_RR_COLUMNS gives 2.
      s_.display = id - IDC_RR_HEX;
      showColumns();
    }
    return true;
  }
  bool Action(int id) override {
    if (id == IDC_COPY_TO_FILE) return copyToFile(output_);
    if (id != IDC_SEND) return MbPageForm::Action(id);
    writeMBReadRegs(path_, s_);
    SetText(IDC_RESPONSE, "");
    // Cleared with the box, so that a request that fails leaves no earlier answer for Copy to
    // File.
    output_.clear();
    sendOffThread([s = s_, columns = columns_](MbTransactor& t) { return runReadRegisters(t, s, columns); },
                  [this](const MbPageOutcome& o) {
                    if (o.complete) output_ = o.text;
                    SetText(IDC_RESPONSE, o.sent ? output_.c_str() : o.message.c_str());
                  });
    return true;
  }
  std::string Output() const override { return output_; }

 private:
  void showColumns() {
    // The guard keeps the emptied field from reaching newvalue, which would replace columns_; the
    // count therefore comes back when Columns is chosen again. Filling restores the earlier flag,
    // so this also works inside the constructor's own guard.
    Filling f(this);
    const bool on = s_.display == 2;
    Enable(IDC_RR_COLUMN_COUNT, on);
    if (on) {
      SetNum(IDC_RR_COLUMN_COUNT, columns_);
    } else {
      SetText(IDC_RR_COLUMN_COUNT, "");
    }
  }

  std::string path_;
  MBReadRegsSettings s_;
  // Not part of the settings file: each new page starts at one column.
  int32_t columns_ = 1;
  std::string output_;
};

class MBDlgWriteRegImpl : public MbPageForm {
 public:
  MBDlgWriteRegImpl(MbDlgParent* parent, MbTransactor& transport)
      : MbPageForm(IDD_MB_WRITEREG, kWriteDefs, parent, transport) {
    path_ = tolvikFilePath("MBWriteReg.dat");
    readMBWriteReg(path_, s_);
    Filling f(this);
    SetNum(IDC_FUNCTION_LIST, s_.functionIndex);
    SetNum(IDC_START_REG, s_.registerNumber);
    SetNum(IDC_WR_VALUE, s_.value);
    SetText(IDC_WR_VALUE_HEX, hex4(s_.value).c_str());
    SetNum(IDC_REG_COUNT, s_.count);
    SetNum(s_.width == 2 ? IDC_WR_16BIT : IDC_WR_8BIT, 1);
  }
  bool newvalue(int id, FormValue& v, int) override {
    if (filling_) return true;
    // The decimal and hexadecimal fields rewrite each other. Without the guard, typing -1 would
    // set the other field to FFFF, whose own newvalue would then write back into the field being
    // typed in.
    Filling f(this);
    if (id == IDC_START_REG) s_.registerNumber = typedNumber(v.Text());
    if (id == IDC_REG_COUNT) s_.count = typedNumber(v.Text());
    if (id == IDC_WR_VALUE) {
      s_.value = typedNumber(v.Text());
      SetText(IDC_WR_VALUE_HEX, hex4(s_.value).c_str());
    }
    if (id == IDC_WR_VALUE_HEX) {
      s_.value = parseHex16Tail(v.Text(), 0);
      SetNum(IDC_WR_VALUE, s_.value);
    }
    return true;
  }
  bool newselect(int id, int ix, int select) override {
    if (filling_) return true;
    if (id == IDC_FUNCTION_LIST && ix >= 0 && ix <= 1) s_.functionIndex = ix;
    if ((id == IDC_WR_8BIT || id == IDC_WR_16BIT) && select != 0) s_.width = id == IDC_WR_16BIT ? 2 : 1;
    return true;
  }
  bool Action(int id) override {
    if (id == IDC_COPY_TO_FILE) return copyToFile(output_);
    if (id != IDC_SEND) return MbPageForm::Action(id);
    writeMBWriteReg(path_, s_);
    SetText(IDC_RESPONSE, "");
    sendOffThread([s = s_](MbTransactor& t) { return runWriteRegister(t, s); },
                  [this, several = s_.count >= 2](const MbPageOutcome& o) {
                    if (!o.sent) {
                      SetText(IDC_RESPONSE, o.message.c_str());
                      return;
                    }
                    // A write of several registers keeps its text for Copy to File.
                    if (several) output_ = o.text;
                    SetText(IDC_RESPONSE, o.text.c_str());
                  });
    return true;
  }
  std::string Output() const override { return output_; }

 private:
  std::string path_;
  MBWriteRegSettings s_;
  std::string output_;
};

}  // namespace

namespace {
constexpr intptr_t kMsgSendDone = 201;
}  // namespace

MbPageForm::MbPageForm(int templateId, const ItemDef* const* defs, MbDlgParent* parent, MbTransactor& transport)
    : Form(templateId, defs, parent, true), parent_(parent), transport_(transport) {}

// A page can go while its request is out. The join waits for the worker, because destroying a
// joinable std::thread ends the program, and the claim on the parent is given back. show_ is not
// run: the derived page's fields are already destroyed.
MbPageForm::~MbPageForm() {
  if (worker_.joinable()) {
    worker_.join();
    parent_->EndPageRequest();
  }
}

bool MbPageForm::sendOffThread(std::function<MbPageOutcome(MbTransactor&)> work,
                               std::function<void(const MbPageOutcome&)> show) {
  // The second test claims the request slot that the pages share; a claim that succeeds is
  // released once, in usermsg or in the destructor. worker_ stays joinable after its function
  // ends, until one of them joins it.
  if (worker_.joinable() || !parent_->BeginPageRequest()) return false;
  show_ = std::move(show);
  // The worker touches the transport, outcome_ and the post only.
  worker_ = std::thread([this, &transport = transport_, work = std::move(work)]() {
    outcome_ = work(transport);
    PostUserMsg(kMsgSendDone, 0);
  });
  return true;
}

void MbPageForm::usermsg(intptr_t wparam, intptr_t) {
  if (wparam != kMsgSendDone || !worker_.joinable()) return;
  // The join comes before outcome_ is read, so that the worker's write is finished and visible
  // here.
  worker_.join();
  parent_->EndPageRequest();
  // Moved out, with the slot already released, so that show may itself start the next request,
  // which sets show_ again.
  auto show = std::move(show_);
  show_ = nullptr;
  if (show) show(outcome_);
}


void MbPageForm::Place(int x, int y, int width, int height) {
  placePane(*this, x, y, width, height);
}

void MbPageForm::Hide() { Form::Hide(); }

// Escape in a page leaves the program as it does in the main window.
bool MbPageForm::Action(int id) {
  if (id == kIdCancel) return parent_->Action(kIdCancel);
  return true;
}

bool MbPageForm::copyToFile(const std::string& text) {
  char file[kFileBufferSize] = "";
  // Choosing no file also counts as handled. The filter is a list of NUL-separated pairs ended by
  // an empty string.
  if (!ChooseSaveFile(file, "Text Files (*.TXT)\0*.txt\0\0", nullptr)) return true;
  saveOutputText(file, text);
  return true;
}

// The page class stays private to this file; the caller gets a pointer made with new.
MbDlgChild* newMBDlgGeneral(MbDlgParent* parent, MbTransactor& transport) {
  return new MBDlgGeneralImpl(parent, transport);
}
MbDlgChild* newMBDlgReadRegs(MbDlgParent* parent, MbTransactor& transport) {
  return new MBDlgReadRegsImpl(parent, transport);
}
MbDlgChild* newMBDlgWriteReg(MbDlgParent* parent, MbTransactor& transport) {
  return new MBDlgWriteRegImpl(parent, transport);
}
