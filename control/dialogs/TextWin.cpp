/*
 * Loads the markup of a text box into an editor inside a modal window and, on closing, writes the
 * edited text and its position back to the box. The constructor fills the editor, the show event
 * aligns it with the target point, and each change or resize may enlarge the window. Closing ends
 * in TakeText or reject; whichever comes first sets taken_, so the result is settled once.
 * Positions are kept in the owner's pixels and mapped to the screen for placing.
 */
#include "control/dialogs/TextWin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "base/GlobVars.h"
#include "control/FormatEditWidget.h"
#include "control/dialogs/FormatToolRow.h"
#include "model/RezObjListe.h"
#include "objects/RezText.h"
#include "platform/Canvas.h"
#include "platform/QtBridge.h"

namespace {

constexpr int kMinWidth = 265;
constexpr int kMinHeight = 180;
// The window keeps 10 pixels from the left and 5 from the top of the screen.
constexpr int kScreenLeft = 10;
constexpr int kScreenTop = 5;
constexpr int kPixelsPerInch = 96;

}  // namespace

// A box counts as existing only when the list already contains it. Otherwise, or with a null box
// or list, the editor starts empty at the minimum size.
TTextWin::TTextWin(QWidget* owner, plat::Point target, TRezObj* textBox, TRezObjListe* list)
    : QDialog(owner),
      owner_(owner),
      target_(target),
      box_(textBox),
      list_(list),
      existing_(textBox && list && list->Contains(textBox)) {
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  setWindowTitle(plat::ToQString("Kommentartext editieren"));
  Editor = new TFormatEditWidget(this);
  Editor->setMinimumHeight(27);
  ToolRow = new TFormatToolRow(Editor, false, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  layout->addWidget(ToolRow);
  layout->addWidget(Editor, 1);
  setMinimumSize(kMinWidth, kMinHeight);
  resize(kMinWidth, kMinHeight);
  setTabOrder(Editor, ToolRow->FontList);
  setTabOrder(ToolRow->FontList, ToolRow->SizeField);

  TFormatEdit& e = Editor->Edit();
  e.Clear();
  Editor->SetDefaultFont(list ? list->StartFont : DefaultTextFont);
  auto* comment = dynamic_cast<TGComment*>(box_);
  if (existing_ && comment) {
    comment->EnsureLaidOut();
    e.SetMarkupText(comment->GetText());
    // The window takes the box's size: the editor as large as the box.
    layout->activate();
    const plat::Rect box = comment->GetBoxRect();
    // Adds what surrounds the editor to the box size: with a window 265 wide, an editor 261 wide
    // and a box of 400, the window becomes 404 wide.
    resize(std::max(kMinWidth, box.Width() + width() - Editor->width()),
           std::max(kMinHeight, box.Height() + height() - Editor->height()));
    const int last = e.LineCount() - 1;
    e.SetCaretPos({e.LineLength(last), last});
  }
  // An existing box stays as it is unless the window takes a text.
  hasText_ = existing_;
  // Connected after the text is loaded, so that loading does not trigger growth.
  e.OnChange = [this](TFormatEdit&) { GrowToText(); };
  Editor->setFocus(Qt::OtherFocusReason);
}

QPoint TTextWin::EditorOrigin() const { return Editor->mapToGlobal(QPoint(0, 0)); }

void TTextWin::Place() {
  const QPoint target = owner_ ? owner_->mapToGlobal(QPoint(target_.x, target_.y)) : QPoint(target_.x, target_.y);
  const plat::Rect desk = plat::DesktopRect();
  // Shifts the window by the distance from editor to target: at (100, 100) with the editor at
  // (104, 150) and a target of (300, 300) it moves to (296, 250).
  QPoint p = pos() + (target - EditorOrigin());
  p.setX(std::max(p.x(), desk.left + kScreenLeft));
  p.setY(std::max(p.y(), desk.top + kScreenTop));
  move(p);
  // Remembered after the clamping, so TakeText can tell whether the user moved the window.
  shownAt_ = pos();
}

void TTextWin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Place();
}

void TTextWin::GrowToText() {
  if (growing_) return;
  TFormatEdit& e = Editor->Edit();
  const int line = static_cast<int>(std::lround(kPixelsPerInch * e.CurrentFormat().Size / 72.0));
  const int free = e.GetFreeHeight();
  if (free >= 2 * line) return;
  const plat::Rect desk = plat::DesktopRect();
  // At size 12 a line is 16 pixels; with 20 free, below the required 32, the window grows by 32 -
  // 20 + 10 = 22, up to the desktop height.
  const int h = std::min(height() + 2 * line - free + 10, std::max(desk.Height(), kMinHeight));
  if (h <= height()) return;
  // The resize below re-enters through resizeEvent; the flag stops a nested growth.
  growing_ = true;
  resize(width(), h);
  Editor->SyncSize();
  growing_ = false;
}

void TTextWin::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The editor fills the area below the tool row; the text may need more of it.
  if (!growing_ && isVisible()) GrowToText();
}

void TTextWin::TakeText() {
  if (taken_) return;
  taken_ = true;
  hide();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto* comment = dynamic_cast<TGComment*>(box_);
  QPoint p;
  // An unmoved window returns the box to its own stored position, because Place may have pushed
  // the window away from it at the screen edge.
  if (existing_ && comment && pos() == shownAt_) {
    p = QPoint(comment->ScreenX, comment->ScreenY);
  } else if (owner_) {
    p = owner_->mapFromGlobal(EditorOrigin());
  }
  // Without an owner, or with a point outside its area, the box goes to (20, 20).
  if (!owner_ || !owner_->rect().contains(p)) p = QPoint(20, 20);
  placed_ = {p.x(), p.y()};
  TFormatEdit& e = Editor->Edit();
  if (e.IsEmpty() || !comment) {
    // The box itself is left untouched here; the caller learns from HasText that no text remains.
    hasText_ = false;
  } else {
    // The box is as large as the text, and 3 pixels more each way.
    const plat::Point extent = e.GetTextExtent();
    Editor->resize(extent.x + 3, extent.y + 3);
    Editor->SyncSize();
    comment->ApplyEdit(e);
    comment->MoveToScreenPos(placed_);
    if (list_) list_->Modified = true;
    hasText_ = true;
  }
  QApplication::restoreOverrideCursor();
}

void TTextWin::Commit() {
  TakeText();
  accept();
}

// hasText_ keeps its starting value: true for an existing box, false for a new one.
void TTextWin::reject() {
  if (!taken_) {
    taken_ = true;
    // The executer cleared the box's rendering while the window covers it.
    if (auto* comment = dynamic_cast<TGComment*>(box_); comment && existing_) {
      comment->RenderText();
      comment->SetInWindow(comment->IsValid());
    }
  }
  QDialog::reject();
}

void TTextWin::closeEvent(QCloseEvent* event) {
  // The base class would treat the close box as a rejection; here the text is taken first.
  TakeText();
  event->accept();
  accept();
}

void TTextWin::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & Qt::ControlModifier)) {
    Commit();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool RunTextWindow(QWidget* owner, plat::Point screen, TRezObj* textBox, TRezObjListe* list) {
  const QPoint target = owner ? owner->mapFromGlobal(QPoint(screen.x, screen.y)) : QPoint(screen.x, screen.y);
  TTextWin window(owner, {target.x(), target.y()}, textBox, list);
  window.exec();
  // The dialog's result code is not used, since an existing box still has its text after Escape.
  return window.HasText();
}
