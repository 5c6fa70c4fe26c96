/*
 * Gives GrItem handlers that do nothing and answer false, so an item overrides just what it reacts
 * to.
 */
#include "Graphics/gritem.h"

bool GrItem::OnMouseDown(int, int, unsigned) { return false; }
void GrItem::OnMouseMove(int, int) {}
void GrItem::OnMouseUp(int, int) {}
bool GrItem::OnMouseHover(int, int) { return false; }
void GrItem::OnTimer() {}
bool GrItem::IsInfoShown() { return false; }
bool GrItem::OnChar(char) { return false; }
bool GrItem::OnKey(int) { return false; }
bool GrItem::OnMouseLeave() { return false; }
