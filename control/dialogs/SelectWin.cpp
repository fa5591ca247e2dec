/*
 * Lets the user pick one line from a list and returns its index. ChooseFromList fills, sizes and
 * places the window, runs it and reads the current row after it closes. Keys and double clicks
 * pass through an event filter on the list and the buttons before those see them, and so Enter and
 * Esc mean the same whichever of them has the focus.
 */
#include "control/dialogs/SelectWin.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "control/SmallDialogs.h"
#include "platform/QtBridge.h"

TSelectWin::TSelectWin(QWidget* owner) : QDialog(owner) {
  // A small dialog without border icons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowTitle(plat::ToQString(SelectWinCaption));

  ListBox = new QListWidget(this);
  ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox->setMinimumSize(150, 100);
  // Lets the list's size follow its lines when ChooseFromList adjusts the window.
  ListBox->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  OkayButton = new QPushButton(QStringLiteral("Okay"), this);
  CancelButton = new QPushButton(QStringLiteral("Abbrechen"), this);
  for (QPushButton* b : {OkayButton, CancelButton}) {
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
  }
  OkayButton->setDefault(true);
  connect(OkayButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(OkayButton);
  buttons->addWidget(CancelButton);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(ListBox, 1);
  layout->addLayout(buttons);

  // The form sees every key and the list's double clicks before its controls do.
  for (QObject* o : {static_cast<QObject*>(ListBox), static_cast<QObject*>(ListBox->viewport()),
                     static_cast<QObject*>(OkayButton), static_cast<QObject*>(CancelButton)})
    o->installEventFilter(this);
}

void TSelectWin::SetLines(const std::vector<std::string>& lines1252) {
  ListBox->clear();
  for (const std::string& line : lines1252) ListBox->addItem(plat::ToQString(line));
  // Enter right after opening thus gives index 0; an empty list keeps the row -1.
  if (ListBox->count() > 0) ListBox->setCurrentRow(0);
}

int TSelectWin::SelectedIndex() const { return ListBox->currentRow(); }

void TSelectWin::ListBoxDblClick() { done(QDialog::Accepted); }

// Return is the main key and Enter the one on the keypad. Since the filter asks here first, Enter
// confirms even with the focus on Abbrechen.
bool TSelectWin::FormKeyDown(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    done(QDialog::Accepted);
    return true;
  }
  if (key == Qt::Key_Escape) {
    done(QDialog::Rejected);
    return true;
  }
  return false;
}

// The mouse events of the list arrive at its viewport, hence the comparison with that. The first
// click of the pair has already made the line under the mouse current. Returning true keeps the
// event from the control.
bool TSelectWin::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    if (FormKeyDown(static_cast<QKeyEvent*>(event)->key())) return true;
  } else if (event->type() == QEvent::MouseButtonDblClick && watched == ListBox->viewport()) {
    ListBoxDblClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Catches keys that reach the window itself and not one of the filtered controls.
void TSelectWin::keyPressEvent(QKeyEvent* event) {
  if (!FormKeyDown(event->key())) QDialog::keyPressEvent(event);
}

// The lines go in before adjustSize, which measures them. Confirming the second of three lines
// gives 1; cancelling and an empty list both give -1.
int ChooseFromList(QWidget* owner, QPoint screenTopLeft, const std::vector<std::string>& lines1252) {
  TSelectWin win(owner);
  win.SetLines(lines1252);
  win.adjustSize();
  win.move(screenTopLeft);
  if (win.exec() != QDialog::Accepted) return -1;
  return win.SelectedIndex();
}
