// MENU, MENUEX and ACCELERATORS statements.
#include <cctype>

#include "platform/rc/rcparser.h"

namespace qvrc {

namespace {

// Each nested POPUP is one more recursion, so this bounds the stack a script can use: level 32 is
// accepted and level 33 is an error.
constexpr int kMaxMenuDepth = 32;
constexpr uint32_t kMftSeparator = 0x800;
// MFS_GRAYED (3) holds both the grayed and the inactive bit, as our flags do.
constexpr uint32_t kMfsBits = platform::kMenuGrayed | platform::kMenuInactive | platform::kMenuChecked;

}  // namespace

// MENU and MENUEX give the same resource type, so one of each with the same id counts as a
// duplicate.
bool Parser::menu(int id, const Token& at, bool extended) {
  skipMemoryOptions();
  platform::MenuTemplate m;
  if (!menuItems(m.items, extended, 1)) return false;
  CompiledResource res;
  res.type = platform::kResMenu;
  res.id = id;
  res.bytes = platform::encodeMenu(m);
  return addResource(std::move(res), at);
}

// Reads one BEGIN ... END block. It and menuItem call each other, one level deeper for each POPUP.
bool Parser::menuItems(std::vector<platform::MenuItem>& items, bool extended, int depth) {
  if (depth > kMaxMenuDepth) return fail(peek(), "menu nested too deeply");
  if (!expectBegin()) return false;
  while (!atBlockEnd()) {
    if (!menuItem(items, extended, depth)) return false;
  }
  next();
  return true;
}

bool Parser::menuItem(std::vector<platform::MenuItem>& items, bool extended, int depth) {
  const Token& kw = next();
  bool popup = kw.isWord("POPUP");
  if (!popup && !kw.isWord("MENUITEM")) return fail(kw, "expected MENUITEM or POPUP before '" + kw.text + "'");
  platform::MenuItem item;
  // This short form has neither text nor id and works in both kinds of menu.
  if (!popup && acceptWord("SEPARATOR")) {
    item.flags = platform::kMenuSeparator;
    items.push_back(std::move(item));
    return true;
  }
  if (!string(item.text)) return false;
  if (extended) {
    // [, id [, type [, state [, help id]]]]
    int type = 0, state = 0, helpId = 0;
    // Each part needs the one before it: to give a state, the script must also write the id and
    // the type.
    if (accept(",") && !intValue(item.id)) return false;
    if (accept(",") && !intValue(type)) return false;
    if (accept(",") && !intValue(state)) return false;
    if (popup && accept(",") && !intValue(helpId)) return false;
    // MENUEX can also mark a separator by its type: MENUITEM "", 0, 0x800 sets the flag.
    if (static_cast<uint32_t>(type) & kMftSeparator) item.flags |= platform::kMenuSeparator;
    // Other state bits are dropped without an error.
    item.flags |= static_cast<uint32_t>(state) & kMfsBits;
  } else {
    // In a plain MENU a POPUP has no id, so its options follow the text directly.
    if (!popup && (!expect(",") || !intValue(item.id))) return false;
    while (true) {
      bool comma = peek().is(",");
      // Options may be parted by commas or just by spaces. Looking past the comma before taking
      // anything leaves a token that is no option for the next item.
      const Token& opt = peek(comma ? 1 : 0);
      uint32_t flag = 0;
      if (opt.isWord("GRAYED")) flag = platform::kMenuGrayed;
      if (opt.isWord("INACTIVE")) flag = platform::kMenuInactive;
      if (opt.isWord("CHECKED")) flag = platform::kMenuChecked;
      if (flag == 0) {
        if (opt.isWord("MENUBARBREAK") || opt.isWord("MENUBREAK") || opt.isWord("HELP")) {
          return fail(opt, "unsupported menu option " + opt.text);
        }
        if (comma) return fail(opt, "expected a menu option before '" + opt.text + "'");
        break;
      }
      if (comma) next();
      next();
      item.flags |= flag;
    }
  }
  if (popup) {
    item.flags |= platform::kMenuPopup;
    if (!menuItems(item.children, extended, depth + 1)) return false;
  }
  items.push_back(std::move(item));
  return true;
}

// Reads entries of key, command and options into one table, which is encoded as a single resource.
bool Parser::accelerators(int id, const Token& at) {
  skipMemoryOptions();
  if (!expectBegin()) return false;
  std::vector<platform::AccelEntry> table;
  while (!atBlockEnd()) {
    const Token& ev = peek();
    std::string keyText;
    int key = 0;
    bool isString = ev.kind == Token::kString;
    if (isString) {
      // A string key is only kept here; its meaning depends on VIRTKEY, which comes later in the
      // entry.
      next();
      keyText = ev.text;
    } else if (!intValue(key)) {
      return false;
    }
    platform::AccelEntry e;
    if (!expect(",") || !intValue(e.command)) return false;
    bool ascii = false;
    while (peek().is(",")) {
      next();
      const Token& opt = next();
      if (opt.isWord("VIRTKEY")) e.flags |= platform::kAccelVirtKey;
      else if (opt.isWord("ASCII")) ascii = true;
      else if (opt.isWord("SHIFT")) e.flags |= platform::kAccelShift;
      else if (opt.isWord("CONTROL")) e.flags |= platform::kAccelControl;
      else if (opt.isWord("ALT")) e.flags |= platform::kAccelAlt;
      else if (!opt.isWord("NOINVERT")) return fail(opt, "unknown accelerator option '" + opt.text + "'");
    }
    bool virt = (e.flags & platform::kAccelVirtKey) != 0;
    // ASCII is the default, so the word matters just for finding this contradiction.
    if (virt && ascii) return fail(ev, "an accelerator is either ASCII or VIRTKEY");
    if (isString) {
      // The character functions are undefined for negative values, which a plain char can hold.
      auto ch = [](char c) { return static_cast<unsigned char>(c); };
      if (keyText.size() == 2 && keyText[0] == '^' && !virt && std::isalpha(ch(keyText[1]))) {
        // '@' is 64, so "^A" gives 65 - 64 = 1 and "^z" gives 26.
        key = std::toupper(ch(keyText[1])) - '@';  // control character
      } else if (keyText.size() == 1) {
        // With VIRTKEY "a" becomes 65, the code of the A key; without it the character stays 97.
        key = virt ? std::toupper(ch(keyText[0])) : ch(keyText[0]);
      } else {
        return fail(ev, "bad accelerator key \"" + keyText + "\"");
      }
    }
    e.key = key;
    table.push_back(e);
  }
  next();
  CompiledResource res;
  res.type = platform::kResAccelerators;
  res.id = id;
  res.bytes = platform::encodeAccelerators(table);
  return addResource(std::move(res), at);
}

}  // namespace qvrc
