#pragma once
// The control's vertical tool bar: a QToolBar of flat buttons behind the tool-bar
// interface that SetupToolBar fills (control/ToolBar.h).
#include <QPixmap>
#include <QPointer>
#include <QToolBar>

#include <functional>
#include <memory>
#include <vector>

#include "control/ToolBar.h"

class QToolButton;
class QAction;

class TToolBarWidget : public IToolBar {
 public:
  // A bar of that many buttons (the control has 12), owned by the parent widget.
  explicit TToolBarWidget(QWidget* parent, int buttonCount = 12);
  ~TToolBarWidget() override;

  int ButtonCount() const override;
  IToolButton& Button(int index) override;

  QToolBar* Bar() const { return bar_; }
  // The widget of a button; none when the bar is gone.
  QToolButton* ButtonWidget(int index) const;
  // All check buttons up (no command active).
  void AllUp();
  // Called with the button's tag when a button is clicked.
  std::function<void(int index, std::int32_t tag)> OnButtonClick;

 private:
  class TButton;
  QPointer<QToolBar> bar_;
  std::vector<QPixmap> images_;
  std::vector<std::unique_ptr<TButton>> buttons_;
};
