/*
 * Renders whole charts at screen size and saves them as pictures, with a few pixel checks to catch
 * a chart that came out blank or wrong. eightParms makes the curves, bigChart puts them in a rig
 * and loads the data, and count measures how much of a colour reached the plot. The chart has to
 * be drawn before it is searched for a curve, because hit testing reads the map that drawing
 * leaves behind. The last test goes through the real control and its window instead of the rig.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <cmath>
#include <filesystem>

#include "Graphics/chart/devhistqv_impl.h"
#include "chart_fixture.h"

namespace {

// Eight points over two hours around the window: five analog waves and
// three digital ones switching at different rates.
std::vector<CountedPtr<ChartParm>> eightParms(const HistTimeWindow& w) {
  std::vector<CountedPtr<ChartParm>> parms;
  // Half an hour of extra data at each end lets the curves run off both sides of the plot instead
  // of stopping inside it.
  const auto t0 = static_cast<HistTime>(w.GetStart()) - 1800 * kSecond;
  const auto t1 = static_cast<HistTime>(w.GetEnd()) + 1800 * kSecond;
  int digital = 0;
  for (int i = 0; i < 8; ++i) {
    const bool analog = i != 2 && i != 5 && i != 7;
    CountedPtr<ChartParm> p = chartParm(analog, i, 0, 100);
    char name[40];
    std::snprintf(name, sizeof name, analog ? "Zone %d temp" : "Pump %d", i + 1);
    p->name = name;
    if (analog) {
      // A slow wave of 30 and a ripple of 4 around 50 stay between 16 and 84, inside the 0 to 100
      // scale. The index changes both period and phase, so the curves do not lie on top of each
      // other.
      auto wave = [i](int k) {
        return static_cast<float>(50 + 30 * std::sin(k / (60.0 + 25 * i) + i) + 4 * std::sin(k / 7.0));
      };
      p->Fill(t0, t1, 5, wave, 3 + i);
    } else {
      // The three digital points switch every 90, 160 and 230 samples; digital++ counts only
      // these, whatever their place among the eight.
      const int period = 90 + 70 * digital++;
      p->Fill(t0, t1, 5, [period](int k) { return (k / period) % 2 ? 1.0f : 0.0f; }, 0);
    }
    parms.push_back(p);
  }
  return parms;
}

// The caller owns the rig; the tests put it straight into a unique_ptr.
ChartRig* bigChart(const HistTimeWindow& w) {
  auto* rig = new ChartRig(1920, 1080, w, 2, 0.9);
  rig->Set(eightParms(w));
  (*rig)->RefreshData();
  return rig;
}

// Right and bottom are exclusive, as in the other rectangles.
int count(Picture& pic, const GdiRect& a, ColorRef c) {
  int n = 0;
  for (int y = a.top; y < a.bottom; ++y) {
    for (int x = a.left; x < a.right; ++x) n += pic.at(x, y) == c;
  }
  return n;
}

TEST(HistChartPictures, LiveChartOfEightCurves) {
  std::unique_ptr<ChartRig> rig(bigChart(chartWindow(true, 10)));
  Picture pic(1920, 1080);
  (*rig)->Draw(pic.get(), 0, 0, false, false);
  // Only the analog curves are counted. The limit of 500 is far below what a line across a plot of
  // this width needs, so overlaps with other curves do no harm.
  for (int i : {0, 1, 3, 4, 6}) EXPECT_GT(count(pic, (*rig)->Plot(), histCurveColor(i)), 500) << i;
  pic.save("graphics_hist_chart_live");
}

TEST(HistChartPictures, FixedChartWithHoverAndPinnedCallouts) {
  // Indexed by bandOn: [1] with the band, [0] without it.
  int light[2] = {0, 0};
  for (bool bandOn : {true, false}) {
    std::unique_ptr<ChartRig> rig(bigChart(chartWindow(false, 10)));
    GrHistItemImpl& c = *rig->chart;
    // The band is on in a new chart, so one toggle turns it off.
    if (!bandOn) c.ToggleHiLo();
    Picture first(1920, 1080);
    c.Draw(first.get(), 0, 0, false, false);
    // Hover curve 3 (analog) where its line is, found on the pick map.
    const GdiRect& p = c.Plot();
    // Walks down one column to the first pixel that belongs to the curve. The hit gives a position
    // in Curves(), which is not the parameter's index, as the order can change, so the parameter
    // itself is asked. (-1, -1) means not found, and the callers check x for it.
    auto onCurve = [&](int curve, int x) -> GdiPoint {
      for (int y = p.top; y < p.bottom; ++y) {
        const HistHitCode h = c.HitTest(x, y);
        if (h.kind == kHistHitCurve && c.Curves()[h.index].parm->GetIndex() == curve) return {x, y};
      }
      return {-1, -1};
    };
    for (int x : {p.left + p.width() / 5, p.left + p.width() / 2, p.left + p.width() * 4 / 5}) {
      const GdiPoint at = onCurve(3, x);
      ASSERT_GE(at.x, 0);
      // Hover comes first, as with a real pointer, and the press then pins a note at that place.
      // Drawing again brings the map up to date before the next search.
      c.OnMouseHover(at.x, at.y);
      c.OnMouseDown(at.x, at.y, 0);
      c.Draw(first.get(), 0, 0, false, false);
    }
    const GdiPoint hover = onCurve(3, p.left + p.width() * 2 / 3);
    ASSERT_GE(hover.x, 0);
    c.OnMouseHover(hover.x, hover.y);
    ASSERT_EQ(c.Hover().kind, kHistHitCurve);
    // Curve 3 is now at the back of the list, having been hovered, and holds one note for each of
    // the three presses.
    EXPECT_EQ(c.Curves().back().notes.size(), 3u);
    Picture pic(1920, 1080);
    c.Draw(pic.get(), 0, 0, false, false);
    light[bandOn] = count(pic, p, histCurveLightColor(3));
    pic.save(bandOn ? "graphics_hist_chart_hover" : "graphics_hist_chart_band_off");
  }
  // The band covers far more than the wider light line that replaces it.
  EXPECT_GT(light[1], 2 * light[0]);
}

TEST(HistChartPictures, EmptyChart) {
  ChartRig rig(960, 540, chartWindow(true, 14), 4, 1.2);
  // With no parameters at all the chart must still draw its white plot.
  rig.Set({});
  Picture pic(960, 540);
  rig->Draw(pic.get(), 0, 0, false, false);
  EXPECT_EQ(pic.at(rig->Plot().left + 3, rig->Plot().top + 25), 0xFFFFFFu);
  pic.save("graphics_hist_chart_empty");
}

TEST(HistChartPictures, HistoryControlGrabbed) {
  platform::ui::ensureApplication();
  clearCctrlFactories();
  registerDevHistqvControl(kDevHistqvControlId);
  auto window = std::make_unique<CctrlWindow>(kDevHistqvControlId, nullptr);
  auto* ctrl = dynamic_cast<DevHistqvImpl*>(window->Control());
  ASSERT_NE(ctrl, nullptr);
  // The control also has to work without an owner to report to.
  auto* api = static_cast<DevHistqv*>(ctrl->Query(nullptr));
  const HistTimeWindow w = chartWindow(false, 10);
  std::vector<CountedPtr<ChartParm>> parms = eightParms(w);
  HistParmList list(parms.begin(), parms.end());
  api->SetTimeWindow(w);
  api->SetParms(list);
  window->resize(900, 420);
  // The window is never shown, so the size is passed to the control by hand.
  ctrl->Sized(900, 420);
  api->Update();
  const QImage shot = window->grab().toImage();
  ASSERT_EQ(shot.width(), 900);
  // Painting the window should show the memory bitmap unchanged, so points in the middle, at the
  // bottom left and at the right edge must match it.
  GdiDC* mem = ctrl->Tools()->GetMemDC();
  for (GdiPoint at : {GdiPoint{450, 200}, GdiPoint{10, 410}, GdiPoint{890, 30}}) {
    const QRgb px = shot.pixel(at.x, at.y);
    EXPECT_EQ(rgbRef(qRed(px), qGreen(px), qBlue(px)), mem->GetPixel(at.x, at.y)) << at.x << "," << at.y;
  }
  const std::filesystem::path path = std::filesystem::current_path() / "graphics_history_control.png";
  shot.save(QString::fromStdString(path.string()));
  std::printf("picture: %s\n", path.string().c_str());
  // The window has to go while its factory is still registered, so it is released here and not at
  // the end of the scope.
  window.reset();
  clearCctrlFactories();
}

}  // namespace
