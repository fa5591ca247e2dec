#pragma once
// The formatted-text editor as a widget: it draws the editor (base/FormatEdit.h) through
// our canvas into its own bitmap, passes it keys, the mouse, the wheel and the caret timer,
// and shows its scroll bars. Keys the editor leaves alone (Escape, Tab, Enter in a one-line
// field) go on to the dialog, so that the dialog's keyboard conventions hold.
#include <QTimer>
#include <QWidget>

#include "base/FormatEdit.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"

class QScrollBar;

class TFormatEditWidget : public QWidget, public TFormatEditHost {
 public:
  explicit TFormatEditWidget(QWidget* parent = nullptr);
  ~TFormatEditWidget() override;

  TFormatEdit& Edit() { return edit_; }
  const TFormatEdit& Edit() const { return edit_; }
  // One line: no returns, no wrapping and no scroll bars; the height of one line of the
  // default font, or of the text where a larger size makes it higher.
  void SetOneLine(bool on);
  void SetDefaultFont(const plat::Font& font);
  // The height that shows `lines` lines of the default font.
  int HeightForLines(int lines) const;
  // The editor takes the widget's size now (also while it is hidden).
  void SyncSize();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // What the editor shows (also while the widget is hidden).
  const plat::Bitmap& Picture();

  // ---- TFormatEditHost ----
  plat::Point ClientSize() const override;
  plat::Point ControlSize() const override { return {width(), height()}; }
  void Repaint() override;
  void SetScrollRange(bool vertical, int max, int pos) override;
  void TakeFocus() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void PlaceBars();
  void PaintBuffer();
  // A one-line field as high as its line.
  void FitOneLine();

  plat::Bitmap buffer_;
  plat::Canvas canvas_;
  QScrollBar* vBar_ = nullptr;
  QScrollBar* hBar_ = nullptr;
  QTimer caretTimer_;
  bool settingBars_ = false;
  bool oneLine_ = false;
  bool fitting_ = false;
  TFormatEdit edit_;
};
