// The weather value and forecast editors over their own dialogs, checking
// locations against the loopback weather service: a known place, a place
// the service does not know, a service that never answers, and the close
// of a block whose location was never checked.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTimer>
#include <fstream>
#include <functional>

#include "editor/fncblk_editor/blkcatalogue.h"
#include "editor/fncblk_editor/blkeditors_ids.h"
#include "editor/fncblk_editor/weatherhelpers.h"
#include "common_dlgs/commondlgs.h"
#include "editor_fixture.h"
#include "forms_src/form_pictures.h"
#include "model/blk_misc.h"
#include "testing/tempfolder.h"
#include "testing/weatherstub.h"

namespace {

// Presses a button of the OK/Ignore question as soon as it shows, once,
// and keeps its text.
struct OkIgnoreAnswer {
  std::string caption, text;
  int iconId = 0;
  bool asked = false;
  QTimer timer;
  explicit OkIgnoreAnswer(int button) {
    timer.setInterval(2);
    QObject::connect(&timer, &QTimer::timeout, [this, button] {
      for (int i = theFormApp.Count() - 1; i >= 0; --i) {
        Formintl* f = theFormApp.At(i);
        if (f->TemplateId() != IDD_OK_IGNORE) continue;
        timer.stop();
        asked = true;
        Form* form = f->Owner();
        caption = form->Intl()->Window()->windowTitle().toStdString();
        text = controlText(*form->Intl()->Window()->control(IDC_DLG_MESSAGE));
        if (auto* icon = dynamic_cast<FrmIconType*>(f->Item(IDC_DLG_ICON))) iconId = icon->IconId();
        static_cast<QAbstractButton*>(form->Intl()->Window()->control(button)->widget)->click();
        return;
      }
    });
    timer.start();
  }
};

class WeatherHelpers : public EditorFixture {
 protected:
  WeatherHelpers() {
    std::ofstream(folder_.file("keystore.ini"))
        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\Weather]\n"
        << "Host=sz:127.0.0.1\nPort=sz:" << stub_.port() << "\nApiKey=sz:feedc0de\n"
        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\HTTP]\nRequestTimeoutMs=sz:300\n";
  }
  void registerTemplates() override {}
  FncBlkEditor* makeEditor(int32_t type, Form* parent, BlkEditorMgrParent* h) override {
    EditorHelpers hs;
    if (type == BT_WV) {
      hs.push_back(std::make_unique<WVFncBlkEditorHlp>());
      hs.push_back(std::make_unique<FncBlkEditorHlp>());
      return new FncBlkEditor(IDD_WV_EDITOR, editorSpecOf(BT_WV)->defs, parent, h, std::move(hs));
    }
    if (type == BT_WFV) {
      hs.push_back(std::make_unique<WFVFncBlkEditorHlp>());
      hs.push_back(std::make_unique<FncBlkEditorHlp>());
      return new FncBlkEditor(IDD_WFV_EDITOR, editorSpecOf(BT_WFV)->defs, parent, h, std::move(hs));
    }
    return nullptr;
  }
  int icon() {
    auto* item = dynamic_cast<FrmIconType*>(mgr->CurrentEditor()->Intl()->Item(IDC_WEATHER_ICON));
    return item != nullptr ? item->IconId() : -1;
  }
  WVFncBlkDef* addWv(const char* location, int32_t item = 0) {
    auto* wv = static_cast<WVFncBlkDef*>(add(BT_WV, "WV1"));
    setFixedText(wv->location, location, kLocationSize);
    wv->item = item;
    return wv;
  }

  ScratchFolder folder_{"qvweathered"};
  WeatherStub stub_;
};

TEST_F(WeatherHelpers, OpensUncheckedWithTheLogo) {
  auto* wv = addWv("Ottawa", 3);
  open(wv);
  EXPECT_EQ(icon(), IDI_WEATHER_UNCHECKED);
  EXPECT_EQ(text(IDC_WEATHER_LOCATION), "Ottawa");
  EXPECT_EQ(text(IDC_WEATHER_ITEM), "Condition");
  EXPECT_EQ(text(IDC_WEATHER_VALUE), "");
  auto* logo = qobject_cast<QLabel*>(widget(mgr->CurrentEditor(), IDC_WEATHER_LOGO));
  ASSERT_NE(logo, nullptr);
  EXPECT_FALSE(logo->pixmap().isNull());
}

TEST_F(WeatherHelpers, ValidLocationShowsEachItem) {
  WeatherStub::Current now;
  now.location = "Ottawa, ON";
  now.weather = "Overcast";
  now.tempC = -3.5;
  now.humidityPercent = 80;
  now.windDegrees = 250;
  now.windKph = 12.5;
  now.dewpointC = -6.25;
  stub_.SetCurrent(now);
  struct Case {
    int32_t item;
    const char* shown;
  } cases[] = {{0, "-3.500000"}, {1, "80"}, {2, "-6.250000"}, {3, "Overcast"}, {4, "250"}, {5, "12.500000"}};
  auto* wv = addWv("ottawa");
  open(wv);
  for (const Case& c : cases) {
    EXPECT_TRUE(mgr->CurrentEditor()->newselect(IDC_WEATHER_ITEM, c.item, 1));
    EXPECT_EQ(wv->item, c.item);
    EXPECT_TRUE(mgr->CurrentEditor()->Action(IDC_WEATHER_VALIDATE));
    EXPECT_EQ(text(IDC_WEATHER_VALUE), c.shown) << c.item;
    EXPECT_EQ(icon(), IDI_WEATHER_VALID);
  }
  // The service's own name of the place is kept and shown.
  EXPECT_STREQ(wv->location, "Ottawa, ON");
  EXPECT_EQ(text(IDC_WEATHER_LOCATION), "Ottawa, ON");
  EXPECT_TRUE(wv->validated);
  EXPECT_NE(text(IDC_WEATHER_UPDATED).find(" - "), std::string::npos);
  EXPECT_TRUE(mgr->CurrentEditor()->Action(kCtlClose));
  EXPECT_TRUE(mgr->CurrentEditor()->isClosed());
  EXPECT_EQ(comm.changes, std::vector<uint32_t>{8});
}

TEST_F(WeatherHelpers, RefusedLocationShowsTheServiceText) {
  stub_.SetMode(WeatherStub::Mode::kUnknownLocation);
  auto* wv = addWv("Nowhere");
  open(wv);
  EXPECT_TRUE(mgr->CurrentEditor()->Action(IDC_WEATHER_VALIDATE));
  EXPECT_EQ(icon(), IDI_WEATHER_ERROR);
  EXPECT_NE(text(IDC_WEATHER_VALUE).find("No cities match your search query"), std::string::npos)
      << text(IDC_WEATHER_VALUE);
  EXPECT_STREQ(wv->location, "Nowhere");
  EXPECT_FALSE(wv->validated);
}

TEST_F(WeatherHelpers, DeadServiceFailsWithinTheTimeOuts) {
  stub_.SetMode(WeatherStub::Mode::kSilent);
  auto* wv = addWv("Quiet");
  open(wv);
  EXPECT_TRUE(mgr->CurrentEditor()->Action(IDC_WEATHER_VALIDATE));
  EXPECT_EQ(icon(), IDI_WEATHER_ERROR);
  EXPECT_EQ(text(IDC_WEATHER_VALUE).rfind("Error", 0), 0u) << text(IDC_WEATHER_VALUE);
  EXPECT_FALSE(wv->validated);
}

TEST_F(WeatherHelpers, ForecastOfTheChosenDay) {
  stub_.SetDays({{"Snow", -1, -9}, {"Clear", 2, -4}, {"Sunny", 5, 0}});
  auto* wfv = static_cast<WFVFncBlkDef*>(add(BT_WFV, "WFV1"));
  setFixedText(wfv->location, "Ottawa", kLocationSize);
  open(wfv);
  FncBlkEditor* ed = mgr->CurrentEditor();
  EXPECT_EQ(text(IDC_FORECAST_DAY), "Todays Forcast");
  struct Case {
    int32_t day, item;
    const char* shown;
  } cases[] = {{0, 0, "-1"}, {0, 1, "-9"}, {1, 2, "Clear"}, {2, 0, "5"}, {2, 2, "Sunny"}};
  for (const Case& c : cases) {
    EXPECT_TRUE(ed->newselect(IDC_FORECAST_DAY, c.day, 1));
    EXPECT_TRUE(ed->newselect(IDC_WEATHER_ITEM, c.item, 1));
    ed->Action(IDC_WEATHER_VALIDATE);
    EXPECT_EQ(text(IDC_FORECAST_VALUE), c.shown) << c.day << " " << c.item;
  }
  EXPECT_EQ(wfv->day, 2);
  EXPECT_EQ(wfv->item, 2);
  EXPECT_TRUE(wfv->validated);
}

TEST_F(WeatherHelpers, ChangedLocationIsNoLongerValidated) {
  auto* wv = addWv("Ottawa");
  wv->validated = true;
  open(wv);
  EXPECT_FALSE(value(IDC_WEATHER_LOCATION, "Ottawa"));
  EXPECT_TRUE(wv->validated);
  EXPECT_FALSE(value(IDC_WEATHER_LOCATION, std::string(80, 'k').c_str()));
  EXPECT_EQ(std::string(wv->location), std::string(63, 'k'));
  EXPECT_FALSE(wv->validated);
}

TEST_F(WeatherHelpers, CommonFieldsStillChangeTheBlock) {
  auto* wv = addWv("Ottawa");
  open(wv);
  EXPECT_TRUE(mgr->CurrentEditor()->newselect(kCtlFloat32, 0, 1));
  EXPECT_EQ(wv->registerFormat, 1);
  EXPECT_TRUE(mgr->CurrentEditor()->newselect(kCtlFormat, 2, 1));
  EXPECT_EQ(wv->units.format, 2);
}

TEST_F(WeatherHelpers, ClosingAnUncheckedLocationAsks) {
  auto* wv = addWv("Ottawa");
  open(wv);
  {
    OkIgnoreAnswer ok(IDC_DLG_CANCEL);  // the "Ok" button
    EXPECT_TRUE(mgr->CurrentEditor()->Action(kCtlClose));
    EXPECT_TRUE(ok.asked);
    EXPECT_EQ(ok.caption, "Warnning ");
    EXPECT_EQ(ok.iconId, IDI_WEATHER_ERROR);
    EXPECT_EQ(ok.text,
              "Specified location (Ottawa) has not been validated, this will prevent the block from working.");
    EXPECT_FALSE(mgr->CurrentEditor()->isClosed());
  }
  {
    OkIgnoreAnswer ignore(IDC_DLG_OK);  // "Ignore && close"
    EXPECT_TRUE(mgr->CurrentEditor()->Action(kCtlClose));
    EXPECT_TRUE(ignore.asked);
    EXPECT_TRUE(mgr->CurrentEditor()->isClosed());
  }
}

}  // namespace
