/*
 * Builds the about box, places it and runs it modally. ShowAbout gets the box from CreateAboutBox,
 * which constructs it first because the position depends on its finished size, then moves it to
 * the corner that AboutBoxPosition returns. Each way of closing the dialog ends in accept.
 */
#include "control/dialogs/AboutBox.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "control/SmallDialogs.h"
#include "control/dialogs/Pictures.h"
#include "platform/QtBridge.h"

TPlanoxaXAbout::TPlanoxaXAbout(const std::string& versionText1252, QWidget* parent) : QDialog(parent) {
  // Dialog border with the system menu only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(plat::ToQString(AboutCaption));

  ProgramIcon = new QLabel(this);
  ProgramIcon->setPixmap(dlg::LogoPicture());
  ProductName = new QLabel(QString::fromUtf8("Planoxa \u2013 Betrachter f\u00fcr dynamische Geometrie"), this);
  QFont bold = ProductName->font();
  bold.setBold(true);
  ProductName->setFont(bold);
  Comments = new QLabel(QString::fromUtf8("Ziehen Sie die freien Objekte mit der Maus:\n"
                                          "alles, was von ihnen abh\u00e4ngt, folgt sofort."),
                        this);
  // The version text arrives as Windows-1252 and needs converting, unlike the UTF-8 literals
  // above.
  Label1 = new QLabel(plat::ToQString(AboutVersionText(versionText1252)), this);
  OkButton = new QPushButton(QStringLiteral("OK"), this);
  OkButton->setDefault(true);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* grid = new QGridLayout(this);
  grid->addWidget(ProgramIcon, 0, 0, 3, 1, Qt::AlignTop);
  grid->addWidget(ProductName, 0, 1);
  grid->addWidget(Comments, 1, 1);
  grid->addWidget(Label1, 2, 1);
  grid->addWidget(OkButton, 3, 0, 1, 2, Qt::AlignHCenter);
  grid->setHorizontalSpacing(16);
  // Must follow the filling of the grid, whose contents determine the size hint; CreateAboutBox
  // reads this size before the box is ever shown.
  setFixedSize(sizeHint());
}

// Escape and the title bar's close button arrive here, so exec reports the same result as for OK.
void TPlanoxaXAbout::reject() { accept(); }

std::unique_ptr<TPlanoxaXAbout> CreateAboutBox(int x, int y, const std::string& versionText1252) {
  auto box = std::make_unique<TPlanoxaXAbout>(versionText1252);
  QRect desk(0, 0, 0, 0);
  if (QScreen* screen = QGuiApplication::primaryScreen()) desk = screen->virtualGeometry();
  // Right and bottom are exclusive: QRect::right() would give 1919 for a screen 1920 wide starting
  // at 0, the sum gives 1920.
  const plat::Rect desktop{desk.left(), desk.top(), desk.left() + desk.width(), desk.top() + desk.height()};
  const plat::Point pos = AboutBoxPosition(x, y, box->width(), box->height(), desktop);
  box->move(pos.x, pos.y);
  return box;
}

void ShowAbout(int x, int y, const std::string& versionText1252) {
  std::unique_ptr<TPlanoxaXAbout> box = CreateAboutBox(x, y, versionText1252);
  // Blocks until the box is closed; the unique_ptr then frees it, as it has no parent to do so.
  box->exec();
}
