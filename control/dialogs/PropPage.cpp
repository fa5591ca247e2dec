/*
 * Moves one file name between a control and a line edit. UpdatePropertyPage brings it in and
 * UpdateObject takes it back, while the file dialog changes the edit alone, so a chosen file does
 * not reach the control before UpdateObject runs. Without a control both transfers do nothing. The
 * widgets and the file dialog are children of the page and are freed with it.
 */
#include "control/dialogs/PropPage.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "control/SmallDialogs.h"
#include "platform/QtBridge.h"

TPLXPropPage1::TPLXPropPage1(QWidget* parent) : QWidget(parent) {
  setWindowTitle(plat::ToQString(PropPageCaption));
  Label1 = new QLabel(plat::ToQString(PropPageLabel), this);
  Ed_DataFile = new QLineEdit(this);
  Btn_Browse = new QPushButton(QStringLiteral("Durchsuchen..."), this);
  connect(Btn_Browse, &QPushButton::clicked, this, [this] { Btn_BrowseClick(); });

  // Our own file dialog (the same on every desktop): only existing files in existing
  // folders, resizable; it has no read-only box.
  OpenDialog1 = new QFileDialog(this);
  // Comes before the other settings, because the label texts and the size grip below belong to
  // Qt's own dialog and a native one may ignore them.
  OpenDialog1->setOption(QFileDialog::DontUseNativeDialog, true);
  OpenDialog1->setFileMode(QFileDialog::ExistingFile);
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1->setNameFilter(QString::fromStdString(FileFilterToNameFilters(PropPageFilter)));
  OpenDialog1->setSizeGripEnabled(true);
  OpenDialog1->setWindowTitle(QString::fromUtf8("\u00d6ffnen"));
  OpenDialog1->setLabelText(QFileDialog::LookIn, QStringLiteral("Suchen in:"));
  OpenDialog1->setLabelText(QFileDialog::FileName, QStringLiteral("Dateiname:"));
  OpenDialog1->setLabelText(QFileDialog::FileType, QStringLiteral("Dateityp:"));
  OpenDialog1->setLabelText(QFileDialog::Accept, QString::fromUtf8("\u00d6ffnen"));
  OpenDialog1->setLabelText(QFileDialog::Reject, QStringLiteral("Abbrechen"));

  auto* row = new QHBoxLayout;
  row->addWidget(Ed_DataFile, 1);
  row->addWidget(Btn_Browse);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addLayout(row);
  layout->addStretch();
}

void TPLXPropPage1::UpdatePropertyPage() {
  if (control_) Ed_DataFile->setText(plat::ToQString(control_->GetDataFile()));
}

// Hands over the text as it stands, even when it is empty; whether a typed file exists is not
// checked here.
void TPLXPropPage1::UpdateObject() {
  if (control_) control_->SetDataFile(plat::FromQString(Ed_DataFile->text()));
}

// Cancelling, or a confirmed dialog without a file, leaves the edit as it was. The dialog object
// is reused for each click.
void TPLXPropPage1::Btn_BrowseClick() {
  if (OpenDialog1->exec() != QDialog::Accepted) return;
  const QStringList files = OpenDialog1->selectedFiles();
  if (files.isEmpty()) return;
  Ed_DataFile->setText(QFileInfo(files.front()).absoluteFilePath());
}
