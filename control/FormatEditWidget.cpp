/*
 * Turns Qt events into calls on the embedded editor, which answers through the host methods for
 * its size, repainting, scroll ranges and focus. Painting runs in two stages: the editor draws
 * into a bitmap of the client size, then the paint event copies that bitmap to the widget. A size
 * change first places the scroll bars and then has the editor lay itself out. Two flags,
 * settingBars_ and fitting_, keep calls that come back from the bars or the editor from starting
 * the same work again.
 */
#include "control/FormatEditWidget.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "platform/QtBridge.h"

namespace {

constexpr int kCaretInterval = 350;  // ms
constexpr int kWheelLines = 3;

// The editor's code of a key, 0 for keys it does not know.
int EditKeyOf(int qtKey, bool ctrl) {
  switch (qtKey) {
    case Qt::Key_Backspace: return ekBack;
    case Qt::Key_Return:
    case Qt::Key_Enter: return ekReturn;
    case Qt::Key_Shift: return ekShift;
    case Qt::Key_PageUp: return ekPrior;
    case Qt::Key_PageDown: return ekNext;
    case Qt::Key_End: return ekEnd;
    case Qt::Key_Home: return ekHome;
    case Qt::Key_Left: return ekLeft;
    case Qt::Key_Up: return ekUp;
    case Qt::Key_Right: return ekRight;
    case Qt::Key_Down: return ekDown;
    case Qt::Key_Insert: return ekInsert;
    case Qt::Key_Delete: return ekDelete;
    default: break;
  }
  // Ctrl+C gives 67, the code of 'C', with or without Shift. Without Ctrl a letter gives 0 here
  // and reaches the editor as text instead.
  if (ctrl && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  return 0;
}

}  // namespace

// The editor gets this widget as its host while the bars are still null, and ClientSize and
// SetScrollRange dereference them, so the canvas is handed over only at the end, once the bars
// exist.
TFormatEditWidget::TFormatEditWidget(QWidget* parent)
    : QWidget(parent), buffer_(1, 1, plat::kWhite), canvas_(buffer_), edit_(this) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  // Qt no longer clears the background, so paintEvent and the bars together must cover the whole
  // area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::IBeamCursor);
  vBar_ = new QScrollBar(Qt::Vertical, this);
  hBar_ = new QScrollBar(Qt::Horizontal, this);
  for (QScrollBar* bar : {vBar_, hBar_}) {
    bar->hide();
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setCursor(Qt::ArrowCursor);
    const bool vertical = bar == vBar_;
    connect(bar, &QScrollBar::valueChanged, this, [this, vertical](int v) {
      // SetScrollRange also changes the value; only a move by the user may scroll the editor.
      if (!settingBars_) edit_.Scroll(vertical, TScrollCode::Thumb, v);
    });
  }
  connect(&caretTimer_, &QTimer::timeout, this, [this] { edit_.Tick(); });
  edit_.SetCanvas(&canvas_);
}

TFormatEditWidget::~TFormatEditWidget() = default;

void TFormatEditWidget::SetOneLine(bool on) {
  oneLine_ = on;
  edit_.WantReturns = !on;
  edit_.ScrollBars = on ? TScrollBars::None : TScrollBars::Vertical;
  if (on) {
    vBar_->hide();
    hBar_->hide();
  }
  edit_.SetWordWrap(!on);
  FitOneLine();
}

void TFormatEditWidget::SetDefaultFont(const plat::Font& font) {
  edit_.SetDefaultFont(font);
  FitOneLine();
  updateGeometry();
}

void TFormatEditWidget::Repaint() {
  update();
  FitOneLine();
}

void TFormatEditWidget::FitOneLine() {
  // The new height makes the editor lay out again, which may ask for a repaint and so lead back
  // here.
  if (!oneLine_ || fitting_) return;
  // If one default line needs 24 pixels and the text is 30 high, the field becomes 34 high.
  const int h = std::max(HeightForLines(1), edit_.GetTextExtent().y + 4);
  if (h == height() && minimumHeight() == h && maximumHeight() == h) return;
  // The editor lays its text out again in the new height.
  fitting_ = true;
  setFixedHeight(h);
  // Qt holds back the resize event of a hidden widget, so the editor is told directly.
  SyncSize();
  fitting_ = false;
}

int TFormatEditWidget::HeightForLines(int lines) const {
  // Measuring needs the default font set on the shared canvas; the font in use is put back
  // afterwards.
  plat::Canvas& c = const_cast<plat::Canvas&>(canvas_);
  const plat::Font keep = c.font;
  c.font = edit_.DefaultFont();
  const int h = std::max(c.TextHeight("Ag"), kDefaultRowHeight);
  c.font = keep;
  // The 4 pixels are added once, not per line: four rows of 20 give 84.
  return lines * h + 4;
}

void TFormatEditWidget::SyncSize() {
  PlaceBars();
  edit_.Resize();
}

QSize TFormatEditWidget::sizeHint() const { return {200, HeightForLines(oneLine_ ? 1 : 4)}; }

QSize TFormatEditWidget::minimumSizeHint() const { return {40, HeightForLines(1)}; }

plat::Point TFormatEditWidget::ClientSize() const {
  int w = width(), h = height();
  // isHidden tells whether the bar itself was hidden, so the result is also right while the whole
  // widget is not on screen.
  if (!vBar_->isHidden()) w -= vBar_->sizeHint().width();
  if (!hBar_->isHidden()) h -= hBar_->sizeHint().height();
  // At least 1 by 1, because PaintBuffer creates a bitmap of this size.
  return {std::max(w, 1), std::max(h, 1)};
}

void TFormatEditWidget::SetScrollRange(bool vertical, int max, int pos) {
  QScrollBar* bar = vertical ? vBar_ : hBar_;
  const TScrollBars mode = edit_.ScrollBars;
  const bool allowed = mode == TScrollBars::Both ||
                       (vertical ? mode == TScrollBars::Vertical : mode == TScrollBars::Horizontal);
  settingBars_ = true;
  bar->setRange(0, std::max(max, 0));
  // A page is a third of the client area: 300 pixels give a step of 100.
  bar->setPageStep(std::max(1, (vertical ? ClientSize().y : ClientSize().x) / 3));
  bar->setSingleStep(10);
  bar->setValue(pos);
  settingBars_ = false;
  const bool show = allowed && max > 0;
  // Equal values mean the bar is in the wrong state: wanted but hidden, or shown but not wanted.
  if (show == bar->isHidden()) {
    bar->setVisible(show);
    PlaceBars();
  }
}

void TFormatEditWidget::TakeFocus() {
  if (!hasFocus()) setFocus(Qt::OtherFocusReason);
}

void TFormatEditWidget::PlaceBars() {
  const int bw = vBar_->sizeHint().width(), bh = hBar_->sizeHint().height();
  const bool v = !vBar_->isHidden(), h = !hBar_->isHidden();
  if (v) vBar_->setGeometry(width() - bw, 0, bw, height() - (h ? bh : 0));
  if (h) hBar_->setGeometry(0, height() - bh, width() - (v ? bw : 0), bh);
}

void TFormatEditWidget::PaintBuffer() {
  const plat::Point cs = ClientSize();
  // The new bitmap is assigned to the same member, the one canvas_ was built on.
  if (buffer_.Width() != cs.x || buffer_.Height() != cs.y) buffer_ = plat::Bitmap(cs.x, cs.y, plat::kWhite);
  edit_.Paint();
}

// Draws afresh on each call, so no paint event is needed; the next painting changes the returned
// bitmap.
const plat::Bitmap& TFormatEditWidget::Picture() {
  PaintBuffer();
  return buffer_;
}

void TFormatEditWidget::paintEvent(QPaintEvent*) {
  PaintBuffer();
  QPainter p(this);
  p.drawImage(0, 0, plat::ImageOf(buffer_));
  // With both bars shown, neither they nor the bitmap cover the corner between them.
  if (!vBar_->isHidden() && !hBar_->isHidden())
    p.fillRect(vBar_->x(), hBar_->y(), vBar_->width(), hBar_->height(), palette().window());
}

void TFormatEditWidget::resizeEvent(QResizeEvent*) { SyncSize(); }

void TFormatEditWidget::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier, alt = mods & Qt::AltModifier;
  // AltGr arrives as Ctrl and Alt together and must type its character, not act as a shortcut.
  const int key = EditKeyOf(event->key(), ctrl && !alt);
  // Ctrl+Enter belongs to the window (it closes a text window).
  const bool windowKey = key == ekReturn && ctrl;
  if (key != 0 && !windowKey && edit_.KeyDown(key, shift, ctrl)) {
    event->accept();
    return;
  }
  // Characters, also those typed with AltGr (Ctrl and Alt together).
  const QString text = event->text();
  if (!text.isEmpty() && (!ctrl || alt)) {
    bool typed = false;
    for (char c : plat::FromQString(text)) {
      const unsigned char code = static_cast<unsigned char>(c);
      // Escape, Tab and Enter carry text with the codes 27, 9 and 13; skipping them leaves the
      // event unaccepted, so it goes on to the dialog.
      if (code < 32 || code == 127) continue;
      edit_.KeyPress(code);
      typed = true;
    }
    if (typed) {
      event->accept();
      return;
    }
  }
  event->ignore();
  QWidget::keyPressEvent(event);
}

void TFormatEditWidget::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed text is inserted; a composition still in progress is not shown.
  for (char c : plat::FromQString(event->commitString()))
    if (static_cast<unsigned char>(c) >= 32) edit_.KeyPress(static_cast<unsigned char>(c));
  event->accept();
}

QVariant TFormatEditWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled: return true;
    // The input method places its window by the caret's rectangle.
    case Qt::ImCursorRectangle: {
      const plat::Rect r = edit_.CaretRect();
      return QRect(r.left, r.top, r.Width(), r.Height());
    }
    default: return QWidget::inputMethodQuery(query);
  }
}

void TFormatEditWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const QPoint p = event->position().toPoint();
  edit_.MouseDown(p.x(), p.y(), event->modifiers() & Qt::ShiftModifier);
}

void TFormatEditWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint p = event->position().toPoint();
  edit_.MouseMove(p.x(), p.y());
}

void TFormatEditWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) edit_.MouseUp();
}

void TFormatEditWidget::wheelEvent(QWheelEvent* event) {
  // A wheel notch is 120 units, so 240 gives 2 steps and scrolls 6 lines.
  const int steps = event->angleDelta().y() / 120;
  if (steps == 0 || edit_.MaxScrollY() == 0) {
    // With nothing to scroll, the event is left to the parent widget.
    event->ignore();
    return;
  }
  for (int i = 0; i < std::abs(steps) * kWheelLines; ++i)
    edit_.Scroll(true, steps > 0 ? TScrollCode::LineUp : TScrollCode::LineDown);
  event->accept();
}

void TFormatEditWidget::focusInEvent(QFocusEvent* event) {
  edit_.FocusIn();
  // The timer runs only while the widget has the focus; each tick reaches the editor's Tick.
  caretTimer_.start(kCaretInterval);
  QWidget::focusInEvent(event);
}

void TFormatEditWidget::focusOutEvent(QFocusEvent* event) {
  caretTimer_.stop();
  edit_.FocusOut();
  QWidget::focusOutEvent(event);
}
