/*
 * Turns plain menu lists into Qt menus, draws the pictures of attribute items and runs a menu
 * until it closes. An entry's tag travels as its action's data from MakeMenu or MakeAttributeMenu
 * to RunMenu, which hands it back as the result. Point shapes and fills become ordinary items with
 * icons, while line styles become widgets that paint themselves and report a click by triggering
 * their action.
 */
#include "control/ControlMenusWidget.h"

#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidgetAction>

#include "platform/Bitmap.h"
#include "platform/QtBridge.h"

namespace {

constexpr int kLineItemWidth = 80, kLineItemHeight = 20;

// A line-style item: 80 x 20 pixels, painted by the drawing code, highlighted under the
// mouse; a click chooses it.
class TLineStyleItem : public QWidget {
 public:
  TLineStyleItem(QWidgetAction* action, int index, QWidget* parent) : QWidget(parent), action_(action), index_(index) {
    setFixedSize(kLineItemWidth, kLineItemHeight);
    setMouseTracking(true);
    // Qt sends the hover events that event() waits for only to widgets with this attribute.
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The second test highlights an item reached with the arrow keys while the mouse is elsewhere.
    const bool selected = underMouse() || (parentMenu() && parentMenu()->activeAction() == action_);
    QPainter(this).drawPixmap(0, 0, AttributeItemPixmap(TCommandId::ChangeLineStyle, index_, size(), selected, palette()));
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) update();
    return QWidget::event(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
    // A slot run by trigger() may delete the menu, so a guarded pointer holds it and close() runs
    // only if it still exists.
    QPointer<QMenu> menu = parentMenu();
    if (action_) action_->trigger();
    if (menu) menu->close();
  }

 private:
  QMenu* parentMenu() const { return qobject_cast<QMenu*>(parentWidget()); }
  QPointer<QWidgetAction> action_;
  int index_;
};

}  // namespace

QMenu* MakeMenu(const TMenuList& list, QWidget* parent) {
  auto* menu = new QMenu(parent);
  for (const TMenuEntry& e : list) {
    if (e.IsSeparator()) {
      menu->addSeparator();
      continue;
    }
    QAction* action = nullptr;
    // A name alone is enough for a submenu, so a named entry without items still gets one.
    if (!e.Name.empty() || !e.Entries.empty()) {
      // The submenu is a child of the menu being built, so deleting the top menu deletes the whole
      // tree.
      QMenu* sub = MakeMenu(e.Entries, menu);
      sub->setTitle(plat::ToQString(e.Caption));
      sub->setObjectName(QString::fromStdString(e.Name));
      action = menu->addMenu(sub);
    } else {
      action = menu->addAction(plat::ToQString(e.Caption));
    }
    action->setData(e.Tag);
    action->setEnabled(e.Enabled);
    if (!e.Hint.empty()) {
      // Shown over enabled and disabled items alike.
      action->setToolTip(plat::ToQString(e.Hint));
      menu->setToolTipsVisible(true);
    }
    if (e.Checked) {
      action->setCheckable(true);
      action->setChecked(true);
    }
  }
  return menu;
}

QPixmap AttributeItemPixmap(TCommandId command, int index, QSize size, bool selected, const QPalette& palette) {
  // A size of zero or less still gives a bitmap of one pixel to draw on.
  plat::Bitmap bitmap(std::max(1, size.width()), std::max(1, size.height()));
  plat::Canvas canvas(bitmap);
  TMenuColours colours;
  colours.Menu = plat::FromQRgb(palette.color(QPalette::Window).rgb());
  colours.Highlight = plat::FromQRgb(palette.color(QPalette::Highlight).rgb());
  colours.HighlightText = plat::FromQRgb(palette.color(QPalette::HighlightedText).rgb());
  if (command == TCommandId::ChangeLineStyle) {
    // The menu's own colour beside the item's background.
    canvas.brush = plat::Brush(colours.Menu);
    canvas.FillRect({0, 0, bitmap.Width(), bitmap.Height()});
  }
  DrawAttributeItem(canvas, command, index, {0, 0, bitmap.Width(), bitmap.Height()}, selected, colours);
  // The copy owns its pixels, so the picture does not depend on the local bitmap after the return.
  return QPixmap::fromImage(plat::ImageOf(bitmap).copy());
}

QMenu* MakeAttributeMenu(TCommandId command, QWidget* parent) {
  const TMenuList list = AttributeMenu(command);
  if (command != TCommandId::ChangeLineStyle) {
    QMenu* menu = MakeMenu(list, parent);
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
      const int index = action->data().toInt();
      QIcon icon;
      icon.addPixmap(AttributeItemPixmap(command, index, QSize(16, 16), false, menu->palette()), QIcon::Normal);
      // Qt shows the Active picture while the item is highlighted.
      icon.addPixmap(AttributeItemPixmap(command, index, QSize(16, 16), true, menu->palette()), QIcon::Active);
      action->setIcon(icon);
    }
    return menu;
  }
  auto* menu = new QMenu(parent);
  for (const TMenuEntry& e : list) {
    auto* action = new QWidgetAction(menu);
    action->setData(e.Tag);
    action->setDefaultWidget(new TLineStyleItem(action, e.Tag, menu));
    menu->addAction(action);
  }
  return menu;
}

// A line-style widget ends the menu through close(), so exec() returns null although its action
// was triggered. The signal records that action and stands in for the missing result. Actions that
// only open a submenu count as no choice.
int RunMenu(QMenu& menu, QPoint screen) {
  QPointer<QAction> chosen;
  const auto connection = QObject::connect(&menu, &QMenu::triggered, &menu, [&chosen](QAction* a) {
    if (!a->menu()) chosen = a;
  });
  QAction* result = menu.exec(screen);
  QObject::disconnect(connection);
  if (!result) result = chosen;
  if (!result || result->menu()) return -1;
  return result->data().toInt();
}
