/*
 * Fills the About box once, in the constructor, from the OEM texts and kWorkbenchVersion;
 * showAbout keeps the form on its stack, so the form must stay modal: it is destroyed as soon as
 * DoModal returns.
 */
#include "Quorvel/mainwnd/aboutform.h"

#include "Quorvel/mainwnd/qvstudio_ids.h"
#include "forms_src/formgdi.h"
#include "model/oemconfig.h"
#include "qvtoolslib/textutil.h"

AboutForm::AboutForm(Form* owner) : Form(IDD_ABOUT, nullptr, owner, true) {
  char name[300];
  formatToBuffer(name, sizeof name, "%s V%s", oemApplicationName(), kWorkbenchVersion);
  SetFont(IDC_ABOUT_NAME, "Arial", 120, kFontBold);
  SetText(IDC_ABOUT_NAME, name);
  SetText(IDC_ABOUT_DEVELOPED_BY, oemDevelopedByMsg());
  SetNum(IDC_ABOUT_PICTURE, IDB_ABOUT);
  ShowItem(IDC_ABOUT_ICON, false);
  ShowItem(IDC_ABOUT_HIDDEN_TEXT, false);
}

bool AboutForm::Action(int id) {
  if (id == kIdCancel || id == 5) Close();
  return true;
}

void showAbout(Form* owner) {
  AboutForm form(owner);
  form.DoModal();
}
