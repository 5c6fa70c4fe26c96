// Where the timeline puts things: the ruler, the bars and their labels, the
// slot of a point. Kept apart from the drawing so that a layout can be
// checked without reading pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DaySlots;

// A tick of the ruler, with the hour's text at every third hour.
struct RulerMark {
  int32_t slot = 0;
  int x = 0;
  int tick = 0;  // length upward from the base line
  std::string text;
  bool lineAfter = false;  // the base line goes on to the next mark
};

// The time written below one end of a bar, at the end of a leader line.
struct BarLabel {
  int x = 0;
  int leader = 0;
  bool rightAligned = false;
  std::string text;
};

struct TimelineBar {
  int left = 0, right = 0;
  std::vector<BarLabel> labels;
};

struct TimelineGeometry {
  static constexpr int32_t kMaxFirstSlot = 72;
  static constexpr int32_t kDayEnd = 96;

  int clientLeft = 0, clientTop = 0, clientRight = 0, clientBottom = 0;
  int charWidth = 0;   // average character width
  int lineHeight = 0;  // character height plus external leading
  int xOrigin = 0, baseLine = 0, drawWidth = 0, barBottom = 0, barTop = 0;
  int slotWidth = 1, longTick = 0, shortTick = 0;
  int32_t firstSlot = 30;

  // Lays the control out in a client rectangle for the font metrics.
  void layout(int left, int top, int right, int bottom, int c, int h, double factor);
  int slotX(int32_t s) const { return (s - firstSlot) * slotWidth + xOrigin; }
  // The slot nearest to x, within 0..96.
  int32_t slotAt(int x) const;
  bool inside(int x, int y) const { return x >= clientLeft && x < clientRight && y >= clientTop && y < clientBottom; }

  std::vector<RulerMark> rulerMarks() const;
  std::vector<TimelineBar> bars(const DaySlots& slots) const;
};
