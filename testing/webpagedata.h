// The viewer web server's reading of a page's data file ("%s_pagedata.txt"):
// one CR LF line per point item and per history-graph point, then an empty
// line. A line is the controller and comm names in double quotes, the
// device address as a decimal number, the block name in double quotes and,
// for a graph point, the graph's number and its span in seconds. Inside the
// quotes a quote is written twice ("") and a carriage return and a line
// feed are written \r and \n, so every line is one point; any other
// backslash stands for itself (a name's own "\r" reads as a line end).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PageDataLine {
  std::string controller;
  std::string comm;
  int64_t address = 0;
  std::string point;
  int64_t graph = -1;  // -1: a point item's line
  int64_t span = 0;
};

// The lines of the file; false when the text is not such a file (a line
// that does not parse, or no empty last line).
bool readPageDataFile(const std::string& text, std::vector<PageDataLine>& lines);
