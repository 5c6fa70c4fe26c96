// The web page compiler's page-item kinds: for each kind with a web form,
// its drawing in the page's SVG, the point or history graph it shows and
// the live item of the page's script.
#pragma once

#include <cstdint>
#include <string>

#include "QVAPPS/webviewer/vviewerdef.h"

struct WebItemKind {
  int32_t kind;
  // Appends the item's SVG elements to s; nothing for items the HTML places
  // (history graphs) and for an item whose class is not the kind's.
  void (*drawing)(std::string& s, const vPageItemDef& item, int32_t e);
  // The point a point item shows; null for other kinds.
  const vPointInfo* (*point)(const vPageItemDef& item);
  // The history graph an item is; null for other kinds.
  const vHistGraphItemDef* (*graph)(const vPageItemDef& item);
  // The script's live item class and element name prefix; null for kinds
  // without live values.
  const char* liveClass;
  const char* liveId;
};

// The row of a kind; null for a kind without a web form.
const WebItemKind* webItemKind(int32_t kind);

// The drawings of the kinds (websvg.cpp).
void webBarDrawing(std::string& s, const vPageItemDef& item, int32_t e);
void webLedDrawing(std::string& s, const vPageItemDef& item, int32_t e);
void webNumericDrawing(std::string& s, const vPageItemDef& item, int32_t e);
void webTextDrawing(std::string& s, const vPageItemDef& item, int32_t e);
void webLinkDrawing(std::string& s, const vPageItemDef& item, int32_t e);
