// DIALOGEX statements: the template's options and its controls, with the
// usual classes and default styles of the control keywords.
#include <strings.h>

#include <cstring>

#include "platform/rc/rcparser.h"
#include "platform/rc/rcsymbols.h"

namespace qvrc {

namespace {

// Tells what follows the keyword: kText has a text before the id, kNoText starts with the id, and
// kIcon has a text and may leave out width and height.
enum class Form { kText, kNoText, kIcon };

// A control keyword: its class, form, default bits and the type field that
// the given style may replace (the type applies only when the style names none).
struct ControlKeyword {
  const char* word;
  const char* className;
  Form form;
  // Set before the script's style is read, so a "NOT" term there can clear them.
  uint32_t defaults;
  uint32_t type;
  // A mask of 0, as LISTBOX has, means the given style is never seen as naming a type.
  uint32_t typeMask;
};

const ControlKeyword kKeywords[] = {
    {"LTEXT", "STATIC", Form::kText, kWsGroup, 0x0, 0x1F},
    {"RTEXT", "STATIC", Form::kText, kWsGroup, 0x2, 0x1F},
    {"CTEXT", "STATIC", Form::kText, kWsGroup, 0x1, 0x1F},
    {"PUSHBUTTON", "BUTTON", Form::kText, kWsTabStop, 0x0, 0xF},
    {"DEFPUSHBUTTON", "BUTTON", Form::kText, kWsTabStop, 0x1, 0xF},
    {"CHECKBOX", "BUTTON", Form::kText, kWsTabStop, 0x2, 0xF},
    {"AUTOCHECKBOX", "BUTTON", Form::kText, kWsTabStop, 0x3, 0xF},
    {"RADIOBUTTON", "BUTTON", Form::kText, kWsTabStop, 0x4, 0xF},
    {"AUTORADIOBUTTON", "BUTTON", Form::kText, kWsTabStop, 0x9, 0xF},
    {"GROUPBOX", "BUTTON", Form::kText, 0, 0x7, 0xF},
    {"EDITTEXT", "EDIT", Form::kNoText, kWsBorder | kWsTabStop, 0x0, 0x3},
    {"COMBOBOX", "COMBOBOX", Form::kNoText, kWsTabStop, 0x1, 0x3},
    {"LISTBOX", "LISTBOX", Form::kNoText, kWsBorder | 0x1, 0x0, 0x0},  // LBS_NOTIFY
    {"SCROLLBAR", "SCROLLBAR", Form::kNoText, 0, 0x0, 0x1},
    {"ICON", "STATIC", Form::kIcon, 0, 0x3, 0x1F},
};

// The predefined window classes are kept upper case.
std::string canonicalClass(const std::string& name) {
  // The comparison ignores case, so "Button" becomes "BUTTON"; any other name comes back with its
  // own spelling.
  static const char* const classes[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
  for (const char* c : classes) {
    if (strcasecmp(name.c_str(), c) == 0) return c;
  }
  return name;
}

// Needed beside canonicalClass, whose result does not tell whether the name was found. The two
// lists must stay the same.
bool isPredefinedClass(const std::string& name) {
  static const char* const classes[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
  for (const char* c : classes) {
    if (strcasecmp(name.c_str(), c) == 0) return true;
  }
  return false;
}

// The range of a signed 16-bit number. Values are parsed as 32-bit, so the check has to be made
// separately.
bool fitsDialogUnits(int v) { return v >= -32768 && v <= 32767; }

}  // namespace

// Reads position and size, then the options, then the controls up to END, and encodes the finished
// template as one resource. The token at is the statement's start, which range and duplicate
// errors point to.
bool Parser::dialog(int id, const Token& at) {
  skipMemoryOptions();
  platform::DialogTemplate d;
  int helpId = 0;
  // The order of the terms is the order of the tokens: each call consumes its part, and the first
  // failure stops the chain with its message already recorded.
  if (!intValue(d.x) || !expect(",") || !intValue(d.y) || !expect(",") || !intValue(d.cx) || !expect(",") ||
      !intValue(d.cy)) {
    return false;
  }
  if (accept(",") && !intValue(helpId)) return false;
  if (!fitsDialogUnits(d.x) || !fitsDialogUnits(d.y) || !fitsDialogUnits(d.cx) || !fitsDialogUnits(d.cy)) {
    return fail(at, "dialog position out of range");
  }
  if (!dialogOptions(d) || !expectBegin()) return false;
  // If END is missing, the loop still stops: control() finds no keyword at the end of the tokens
  // and fails.
  while (!atBlockEnd()) {
    if (!control(d)) return false;
  }
  next();
  CompiledResource res;
  res.type = platform::kResDialog;
  res.id = id;
  res.bytes = platform::encodeDialog(d);
  return addResource(std::move(res), at);
}

// Takes options in any order until a word that is none of them, which the caller then requires to
// be BEGIN.
bool Parser::dialogOptions(platform::DialogTemplate& d) {
  bool haveStyle = false, caption = false, font = false;
  uint32_t style = 0;
  while (true) {
    int64_t skip = 0;
    if (acceptWord("STYLE")) {
      haveStyle = true;
      // The method adds to the value it is given, so a second STYLE line extends the first and
      // does not replace it.
      if (!this->style(style)) return false;
    } else if (acceptWord("EXSTYLE")) {
      if (!this->style(d.exStyle)) return false;
    } else if (acceptWord("CAPTION")) {
      caption = true;
      if (!string(d.caption)) return false;
    } else if (acceptWord("CLASS")) {
      if (!textOrOrdinal(d.className)) return false;
    } else if (acceptWord("MENU")) {
      if (!intValue(d.menuId)) return false;
    } else if (acceptWord("FONT")) {
      font = true;
      int italic = 0, charset = 0;
      if (!intValue(d.pointSize) || !expect(",") || !string(d.fontName)) return false;
      // Weight, italic and charset may be left off from the right, but none can be skipped in the
      // middle.
      if (accept(",") && !intValue(d.weight)) return false;
      if (accept(",") && !intValue(italic)) return false;
      if (accept(",") && !intValue(charset)) return false;
      d.italic = italic != 0;
    } else if (acceptWord("LANGUAGE")) {
      if (!number(skip) || !expect(",") || !number(skip)) return false;
    } else if (acceptWord("CHARACTERISTICS") || acceptWord("VERSION")) {
      if (!number(skip)) return false;
    } else {
      break;
    }
  }
  // Without STYLE a dialog is a bordered popup with a system menu; a caption
  // brings its title bar and a font its DS_SETFONT bit.
  d.style = haveStyle ? style : (kWsPopup | kWsBorder | kWsSysMenu);
  // Added after the loop because CAPTION or FONT may stand before STYLE. The bits are set even if
  // STYLE left them out or cleared them.
  if (caption) d.style |= kWsCaption;
  if (font) d.style |= kDsSetFont;
  return true;
}

// Reads one control in either of two layouts: CONTROL names its class and gives the style before
// the rectangle, while the keywords imply the class and take an optional style after it.
bool Parser::control(platform::DialogTemplate& d) {
  const Token& kw = next();
  platform::DialogControl c;
  uint32_t style = kWsChild | kWsVisible;
  // Holds just the bits the script itself sets, apart from the defaults already in style, so the
  // choice of type below can tell them apart.
  uint32_t given = 0;
  int helpId = 0;
  auto rect = [&](bool sizeOptional) {
    if (!intValue(c.x) || !expect(",") || !intValue(c.y)) return false;
    // Without a comma after y, width and height keep the values the control was created with.
    if (sizeOptional && !peek().is(",")) return true;
    return expect(",") && intValue(c.cx) && expect(",") && intValue(c.cy);
  };
  auto tail = [&]() {  // [, style [, exstyle [, help id]]]
    if (accept(",") && !this->style(style, &given)) return false;
    if (accept(",") && !this->style(c.exStyle)) return false;
    if (accept(",") && !intValue(helpId)) return false;
    return true;
  };
  if (kw.isWord("CONTROL")) {
    if (!textOrOrdinal(c.text) || !expect(",") || !intValue(c.id) || !expect(",")) return false;
    // A bare class name must be caught here, since textOrOrdinal would try to read it as a number.
    if (peek().kind == Token::kIdent && isPredefinedClass(peek().text)) {
      c.className = canonicalClass(next().text);  // BUTTON, EDIT ... without quotes
    } else if (!textOrOrdinal(c.className)) {
      return false;
    }
    c.className = canonicalClass(c.className);
    // The style starts with the child and visible bits, so "NOT WS_VISIBLE" makes a hidden
    // control.
    if (!expect(",") || !this->style(style) || !expect(",") || !rect(false)) return false;
    if (accept(",") && !this->style(c.exStyle)) return false;
    if (accept(",") && !intValue(helpId)) return false;
  } else {
    const ControlKeyword* k = nullptr;
    for (const ControlKeyword& cand : kKeywords) {
      if (kw.isWord(cand.word)) k = &cand;
    }
    if (!k) return fail(kw, "unknown control '" + kw.text + "'");
    c.className = k->className;
    style |= k->defaults;
    if (k->form != Form::kNoText && (!textOrOrdinal(c.text) || !expect(","))) return false;
    if (!intValue(c.id) || !expect(",") || !rect(k->form == Form::kIcon) || !tail()) return false;
    // The type is a number in a bit field, so two types must not be mixed. CHECKBOX with style 0x5
    // keeps 0x5; adding its own 0x2 would give 0x7, the type of GROUPBOX.
    if ((given & k->typeMask) == 0) style |= k->type;
  }
  if (!fitsDialogUnits(c.x) || !fitsDialogUnits(c.y) || !fitsDialogUnits(c.cx) || !fitsDialogUnits(c.cy)) {
    return fail(kw, "control position out of range");
  }
  c.style = style;
  d.controls.push_back(std::move(c));
  return true;
}

}  // namespace qvrc
