#pragma once
// Real menus from the control's menu lists (control/ControlMenus.h): plain items, submenus,
// and the attribute menus whose items our own drawing code paints.
#include <QMenu>
#include <QPixmap>

#include "control/ControlMenus.h"

// A menu of the list's items; every action carries its entry's tag as data, a submenu
// its entry's name as object name.
QMenu* MakeMenu(const TMenuList& list, QWidget* parent);
// The attribute menu of a command (ChangePointShape, ChangeLineStyle, ChangeFill): its items drawn by DrawAttributeItem.
QMenu* MakeAttributeMenu(TCommandId command, QWidget* parent);
// The picture of an attribute item in the palette's menu or highlight colours.
QPixmap AttributeItemPixmap(TCommandId command, int index, QSize size, bool selected, const QPalette& palette);
// Shows the menu at a screen point until it closes: the tag of the chosen item, -1 when
// it closed without a choice.
int RunMenu(QMenu& menu, QPoint screen);
