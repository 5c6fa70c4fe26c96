// The small modal dialogs of the graphic pages: the two point selectors that
// bind page items to function blocks, the link and text editors, and the
// page-name and page-title dialogs. Each entry builds its form, runs it
// modally over the parent, destroys it, and changes what it was given only
// when the user accepts.
#pragma once

#include <cstddef>
#include <vector>

class FncBlkDef;
class Form;
class LinkItemDef;
class PointItemDef;
class TextItemDef;

// Binds a bar graph, LED or numeric item to a block and sets its read-only
// flag; the item is left as it was without a chosen block.
void showPointFinder(Form* parent, PointItemDef* item);
// The blocks of a trend chart: on acceptance, blocks becomes the chosen
// blocks in their order (no block twice).
void showMultiPointFinder(Form* parent, std::vector<FncBlkDef*>& blocks);
// The link's label and target page.
void showLinkPicker(Form* parent, LinkItemDef* item);
// The text of a text item (up to 255 characters).
void showTextEdit(Form* parent, TextItemDef* item);
// The name of a new, renamed or duplicated page: the edit starts with name
// as given (useAsGiven) or with a free name made from it; only a free,
// non-blank name is accepted. True when accepted, and then name holds the
// edited name (cut to size).
bool showNewPageDlg(Form* parent, char* name, size_t size, bool useAsGiven);
// A page's title: true when accepted; text receives the edited text unless
// it is blank.
bool showRenameDlg(Form* parent, char* text, size_t size);
