#include "editor/fncblk_editor/typehelpers.h"

#include "editor/fncblk_editor/fncblkeditor.h"
#include "editor/fncblk_editor/fncblkeditorhlp.h"
#include "forms_src/form_item.h"
#include "forms_src/formintl.h"
#include "forms_src/formvalue.h"
#include "model/blk_clock.h"
#include "model/blk_misc.h"
#include "model/blkparm.h"
#include "model/devicedef.h"
#include "platform/ui/uiwindow.h"
#include "qvtoolslib/namelist.h"
#include "qvtoolslib/tokens.h"

namespace {

constexpr int kCtlSnpPoints = 1459;
constexpr int kCtlSnpMaxRecords = 1455;
constexpr int kCtlTblPoints = 1230;
constexpr int kCtlTxtList = 1371;
constexpr int kCtlTxtDefaultList = 1026;
constexpr int kCtlTxtUseDefault = 1012;
constexpr int kCtlEmTo = 1077;
constexpr int kCtlEmTitle = 1065;
constexpr int kCtlEmMessage = 1064;
constexpr int kSchStart[7] = {1049, 1064, 1066, 1068, 1070, 1072, 1074};
constexpr int kSchEnd[7] = {1092, 1094, 1096, 1098, 1100, 1102, 1104};
constexpr int kSchStartReg[7] = {1063, 1065, 1067, 1069, 1071, 1073, 1075};
constexpr int kSchEndReg[7] = {1093, 1095, 1097, 1099, 1101, 1103, 1105};

// The whole text of an edit whose reported value the forms framework cut.
std::string wholeEditText(FncBlkEditor* editor, int32_t id, const FormValue& value) {
  std::string reported = value.Text();
  if (reported.size() < TextValue::kMaxText) return reported;
  platform::ui::UiWindow* window = editor->Intl() != nullptr ? editor->Intl()->Window() : nullptr;
  platform::ui::UiControl* control = window != nullptr ? window->control(id) : nullptr;
  return control != nullptr ? controlText(*control) : reported;
}

int dayOf(const int (&ids)[7], int32_t id) {
  for (int i = 0; i < 7; ++i) {
    if (ids[i] == id) return i;
  }
  return -1;
}

}  // namespace

std::string snapshotPointsText(SNPFncBlkDef* block) {
  std::string text;
  if (block->points.isEmpty()) return text;
  for (int32_t i = 0; i < block->points->Count(); ++i) {
    text += block->points->Get(i);
    text += "\r\n";
  }
  return text;
}

void snapshotPointsParse(SNPFncBlkDef* block, const char* text) {
  CountedPtr<MutableNameList> list(newMutableNameList());
  sTokens lines(text, "\r\n");
  for (int32_t i = 0; i < lines.Count(); ++i) {
    sTokens words(lines.Item(i), " ,");
    for (int32_t w = 0; w < words.Count(); ++w) list->Add(words.Item(w));
  }
  block->points = list;
}

SNPFncBlkDef* SNPFncBlkEditorHlp::snp() const { return static_cast<SNPFncBlkDef*>(block_); }

void SNPFncBlkEditorHlp::load() {
  editor_->SetText(kCtlSnpPoints, snapshotPointsText(snp()).c_str());
  editor_->SetNum(kCtlSnpMaxRecords, snp()->maxRecords);
  editor_->Enable(kCtlSnpPoints, !editor_->isReadOnly());
  editor_->Enable(kCtlSnpMaxRecords, !editor_->isReadOnly());
}

bool SNPFncBlkEditorHlp::newvalue(int32_t id, FormValue& value, int32_t) {
  if (id == kCtlSnpPoints) {
    snapshotPointsParse(snp(), wholeEditText(editor_, id, value).c_str());
    editor_->notifyBlockEdited();
    load();
    return true;
  }
  if (id == kCtlSnpMaxRecords) {
    snp()->maxRecords = value.Int();
    return true;
  }
  return false;
}

EMFncBlkDef* EMFncBlkEditorHlp::em() const { return static_cast<EMFncBlkDef*>(block_); }

void EMFncBlkEditorHlp::load() {
  editor_->SetText(kCtlEmTo, em()->to);
  editor_->SetText(kCtlEmTitle, em()->title);
  editor_->SetText(kCtlEmMessage, em()->message);
  for (int id : {kCtlEmTo, kCtlEmTitle, kCtlEmMessage}) editor_->Enable(id, !editor_->isReadOnly());
}

bool EMFncBlkEditorHlp::newvalue(int32_t id, FormValue& value, int32_t) {
  switch (id) {
    case kCtlEmTo: setFixedText(em()->to, value.Text(), EMFncBlkDef::kAddressSize); return true;
    case kCtlEmTitle: setFixedText(em()->title, value.Text(), EMFncBlkDef::kAddressSize); return true;
    case kCtlEmMessage: setFixedText(em()->message, value.Text(), EMFncBlkDef::kMessageSize); return true;
    default: return false;
  }
}

SCHFncBlkDef* SCHFncBlkEditorHlp::sch() const { return static_cast<SCHFncBlkDef*>(block_); }

void SCHFncBlkEditorHlp::showRegisters() {
  int32_t reg = block_->reg;
  for (int i = 0; i < 7; ++i) {
    editor_->Enable(kSchStartReg[i], false);
    editor_->Enable(kSchEndReg[i], false);
    if (reg == kUnsetRegister) {
      editor_->SetText(kSchStartReg[i], "");
      editor_->SetText(kSchEndReg[i], "");
    } else {
      editor_->SetNum(kSchStartReg[i], reg + i + 1);
      editor_->SetNum(kSchEndReg[i], reg + i + 8);
    }
  }
}

void SCHFncBlkEditorHlp::load() {
  showRegisters();
  for (int i = 0; i < 7; ++i) {
    editor_->SetNum(kSchStart[i], sch()->startMinutes[i]);
    editor_->SetNum(kSchEnd[i], sch()->endMinutes[i]);
    editor_->Enable(kSchStart[i], !editor_->isReadOnly());
    editor_->Enable(kSchEnd[i], !editor_->isReadOnly());
  }
}

bool SCHFncBlkEditorHlp::newvalue(int32_t id, FormValue& value, int32_t) {
  if (id == kCtlRegister) {
    int32_t reg = value.Int();
    if (reg != block_->reg && !checkRegisterInUse(reg, block_, device_, editor_)) {
      block_->reg = reg;
      showRegisters();
    }
    return true;
  }
  if (int day = dayOf(kSchStart, id); day >= 0) {
    sch()->startMinutes[day] = value.Int();
    return true;
  }
  if (int day = dayOf(kSchEnd, id); day >= 0) {
    sch()->endMinutes[day] = value.Int();
    return true;
  }
  return false;
}

TBLFncBlkDef* TBLFncBlkEditorHlp::tbl() const { return static_cast<TBLFncBlkDef*>(block_); }

void TBLFncBlkEditorHlp::load() {
  curvePointsText(tbl()->points);
  editor_->SetText(kCtlTblPoints, tbl()->points.text);
  editor_->Enable(kCtlTblPoints, !editor_->isReadOnly());
}

bool TBLFncBlkEditorHlp::newvalue(int32_t id, FormValue& value, int32_t) {
  if (id != kCtlTblPoints) return false;
  curvePointsParse(tbl()->points, value.Text());
  load();
  return true;
}

const char* const textDefaultListNames[kTextDefaultListCount] = {"Weather Value", "High Low"};
const char* const textDefaultLists[kTextDefaultListCount] = {
    "0,Unknown\n1,Clear\n2,Sunny\n3,Mostly Sunny\n4,Showers\n5,Partly Cloudy\n6,Cloudy\n7,Mostly Cloudy\n"
    "8,Flurries\n9,Mist\n10,Chance of Rain\n11,Scattered Showers\n12,Rain\n13,Fog\n14,Haze\n"
    "15,Chance of Storm\n16,Storm",
    "1,Lowest\n2,Low\n3,High\n4,Highest",
};

TXTFncBlkDef* TXTFncBlkEditorHlp::txt() const { return static_cast<TXTFncBlkDef*>(block_); }

void TXTFncBlkEditorHlp::setBlock(FncBlkDef* block) {
  editor_->Delete(kCtlTxtDefaultList, -1);
  for (const char* name : textDefaultListNames) editor_->SetText(kCtlTxtDefaultList, name, -2);
  EditorHelper::setBlock(block);
}

void TXTFncBlkEditorHlp::load() {
  tablePointsText(txt()->labels);
  editor_->SetText(kCtlTxtList, txt()->labels.text);
  for (int id : {kCtlTxtList, kCtlTxtDefaultList, kCtlTxtUseDefault}) editor_->Enable(id, !editor_->isReadOnly());
}

// The list, then the display states from the list's own text.
void TXTFncBlkEditorHlp::takeList(const char* text) {
  tablePointsParse(txt()->labels, text);
  tablePointsText(txt()->labels);
  scalePointsParse(*txt(), txt()->labels.text);
  load();
}

bool TXTFncBlkEditorHlp::newvalue(int32_t id, FormValue& value, int32_t) {
  if (id != kCtlTxtList) return false;
  takeList(value.Text());
  return true;
}

bool TXTFncBlkEditorHlp::newselect(int32_t id, int32_t ix, int32_t) {
  if (id != kCtlTxtDefaultList) return false;
  if (ix >= 0 && ix < kTextDefaultListCount) chosenDefault_ = ix;
  return true;
}

bool TXTFncBlkEditorHlp::action(int32_t id) {
  if (id != kCtlTxtUseDefault) return false;
  takeList(textDefaultLists[chosenDefault_]);
  return true;
}
