#include "control/ToolBarWidget.h"

#include <QAction>
#include <QToolButton>

#include <stdexcept>
#include <string>

#include "control/dialogs/Pictures.h"
#include "platform/QtBridge.h"

// One button over its widget and the bar's action for it (the bar shows and hides the
// action, not the widget). The widget may be destroyed with its bar; the setters then
// refuse.
class TToolBarWidget::TButton : public IToolButton {
 public:
  TButton(QToolButton* widget, QAction* action, const std::vector<QPixmap>& images)
      : widget_(widget), action_(action), images_(images) {}

  QToolButton* Widget() const { return widget_; }

  void SetImageIndex(std::int32_t index) override {
    Check();
    if (index < 0 || index >= static_cast<std::int32_t>(images_.size()))
      throw std::out_of_range("Bild " + std::to_string(index) + " fehlt in der Bildliste.");
    widget_->setIcon(QIcon(images_[static_cast<std::size_t>(index)]));
    imageIndex_ = index;
  }
  void SetTag(std::int32_t tag) override {
    Check();
    tag_ = tag;
  }
  void SetStyle(std::uint8_t style) override {
    Check();
    style_ = style;
    widget_->setCheckable(style == tbsCheck);
    if (style != tbsCheck) widget_->setChecked(false);
  }
  void SetHint(const std::string& hint1252) override {
    Check();
    widget_->setToolTip(plat::ToQString(hint1252));
  }
  void SetVisible(bool visible) override {
    Check();
    action_->setVisible(visible);
  }
  void SetEnabled(bool enabled) override {
    Check();
    // Through the bar's action, which passes it on to the widget (and would undo a
    // widget's own state at its next change).
    action_->setEnabled(enabled);
  }

  std::int32_t ImageIndex() const override { return imageIndex_; }
  std::int32_t Tag() const override { return tag_; }
  std::uint8_t Style() const override { return style_; }
  std::string Hint() const override { return widget_ ? plat::FromQString(widget_->toolTip()) : std::string(); }
  bool Visible() const override { return action_ && action_->isVisible(); }
  bool Enabled() const override { return action_ && action_->isEnabled(); }

 private:
  void Check() const {
    if (!widget_ || !action_) throw std::runtime_error("Die Schaltfl\xE4\x63he existiert nicht mehr.");
  }

  QPointer<QToolButton> widget_;
  QPointer<QAction> action_;
  const std::vector<QPixmap>& images_;
  std::int32_t imageIndex_ = -1;
  std::int32_t tag_ = 0;
  std::uint8_t style_ = tbsButton;
};

TToolBarWidget::TToolBarWidget(QWidget* parent, int buttonCount)
    : bar_(new QToolBar(parent)), images_(dlg::LoadButtonImages()) {
  bar_->setOrientation(Qt::Vertical);
  bar_->setMovable(false);
  bar_->setFloatable(false);
  bar_->setIconSize(QSize(32, 32));
  bar_->setFixedWidth(50);
  bar_->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < buttonCount; ++i) {
    auto* widget = new QToolButton(bar_);
    widget->setAutoRaise(true);  // flat
    widget->setFixedSize(39, 38);
    widget->setIconSize(QSize(32, 32));
    widget->setFocusPolicy(Qt::NoFocus);
    QAction* action = bar_->addWidget(widget);
    action->setVisible(false);
    buttons_.push_back(std::make_unique<TButton>(widget, action, images_));
    // The check buttons form one group in which all may be up.
    QObject::connect(widget, &QToolButton::toggled, bar_, [this, i](bool on) {
      if (!on) return;
      for (int k = 0; k < static_cast<int>(buttons_.size()); ++k)
        if (k != i && buttons_[k]->Widget()) buttons_[k]->Widget()->setChecked(false);
    });
    QObject::connect(widget, &QToolButton::clicked, bar_, [this, i] {
      if (OnButtonClick) OnButtonClick(i, buttons_[static_cast<std::size_t>(i)]->Tag());
    });
  }
}

// The bar goes with this object (its buttons call back into it); when the parent has
// already destroyed it there is nothing left to do.
TToolBarWidget::~TToolBarWidget() { delete bar_.data(); }

int TToolBarWidget::ButtonCount() const { return static_cast<int>(buttons_.size()); }

IToolButton& TToolBarWidget::Button(int index) {
  return *buttons_.at(static_cast<std::size_t>(index));
}

QToolButton* TToolBarWidget::ButtonWidget(int index) const {
  return buttons_.at(static_cast<std::size_t>(index))->Widget();
}

void TToolBarWidget::AllUp() {
  for (auto& b : buttons_)
    if (b->Widget()) b->Widget()->setChecked(false);
}
