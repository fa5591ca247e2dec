/*
 * Builds the verdict window completely in its constructor: texts and visibility flags come from
 * ValidationResultView, and the window is then sized and positioned. All the widgets are created
 * in every case, and the flags decide which of them show. OK merely accepts the dialog, so the
 * state of the check box remains for the caller to read.
 */
#include "control/dialogs/ValidateResultWin.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "control/SmallDialogs.h"
#include "control/dialogs/Pictures.h"
#include "platform/QtBridge.h"

namespace {
// QRect::right() is left + width - 1, so the edges are computed: left 0 and width 1920 give a
// right edge of 1920, not 1919.
plat::Rect ScreenRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
}  // namespace

TValidationResultWin::TValidationResultWin(QWidget* ownerControl, bool centre, bool linkToNext, bool success)
    : QDialog(ownerControl) {
  // With CustomizeWindowHint only the listed decorations are requested, so the title bar has no
  // close button hint.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  const TValidationResultView view = ValidationResultView(success, linkToNext);
  setWindowTitle(plat::ToQString(view.Caption));

  Panel = new QFrame(this);
  Panel->setFrameShape(QFrame::StyledPanel);
  Panel->setFrameShadow(QFrame::Sunken);
  SuccessPic = new QLabel(Panel);
  SuccessPic->setPixmap(dlg::SuccessPicture());
  FailPic = new QLabel(Panel);
  FailPic->setPixmap(dlg::FailPicture());
  ResMess = new QLabel(plat::ToQString(view.Message), Panel);
  QFont big = ResMess->font();
  big.setPixelSize(20);
  big.setItalic(true);
  ResMess->setFont(big);
  ResMess->setWordWrap(true);
  ResMess->setMinimumWidth(320);  // the two verdicts fit on one line
  CB_GoToNext = new QCheckBox(plat::ToQString(GoToNextText), Panel);
  Label1 = new QLabel(plat::ToQString(TryAgainText), Panel);

  // The two pictures share one place, and so do the check box and the label.
  auto* grid = new QGridLayout(Panel);
  // The pictures span both rows, beside the message and the line below it.
  grid->addWidget(SuccessPic, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(FailPic, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(ResMess, 0, 1);
  grid->addWidget(CB_GoToNext, 1, 1);
  grid->addWidget(Label1, 1, 1);
  grid->setColumnStretch(1, 1);

  OkButton = new QPushButton(QStringLiteral("OK"), this);
  OkButton->setDefault(true);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel);
  layout->addWidget(OkButton, 0, Qt::AlignHCenter);

  // Visibility is set before adjustSize, because a layout leaves hidden widgets out of its size.
  CB_GoToNext->setVisible(view.GoToNextShown);
  CB_GoToNext->setChecked(view.GoToNextChecked);
  SuccessPic->setVisible(view.SuccessPicShown);
  FailPic->setVisible(view.FailPicShown);
  Label1->setVisible(view.TryAgainShown);

  adjustSize();
  // On the control itself, or on its window; without an owner on the screen.
  QRect around;
  if (ownerControl && centre)
    around = QRect(ownerControl->mapToGlobal(QPoint(0, 0)), ownerControl->size());
  else if (ownerControl)
    around = ownerControl->window()->frameGeometry();
  else if (QScreen* screen = QGuiApplication::primaryScreen())
    around = screen->availableGeometry();
  // Needs the final size from adjustSize. With neither owner nor primary screen, the rectangle
  // passed is empty at (0, 0).
  const plat::Point pos = CentreOnControl(ScreenRect(around), width(), height());
  move(pos.x, pos.y);
}
