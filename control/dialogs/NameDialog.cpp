/*
 * Renames one object and carries the formats of its name into its label. RunNameDialog sets the
 * position and the object before it runs the dialog; SetObject fills the editor and keeps plain
 * pointers to the object and its list, which must outlive the dialog. All edits stay in the editor
 * until TryAccept has checked the name, and then the object, the label and the list's Modified
 * flag are written together. Rejecting skips that step and so changes nothing.
 */
#include "control/dialogs/NameDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/GlobVars.h"
#include "control/DialogRules.h"
#include "control/FormatEditWidget.h"
#include "control/dialogs/FormatToolRow.h"
#include "model/DrawUtils.h"
#include "model/RezNumbers.h"
#include "model/RezObjListe.h"
#include "objects/Angle.h"
#include "objects/RezText.h"
#include "platform/Dialogs.h"
#include "platform/QtBridge.h"

namespace {

QString Q(const char* text1252) { return plat::ToQString(text1252); }

}  // namespace

TObjNameDlg::TObjNameDlg(QWidget* owner) : QDialog(owner) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  setWindowTitle(Q("Objektnamen \xE4ndern"));
  NameEdit = new TFormatEditWidget(this);
  plat::Font font;
  font.name = "Arial";
  NameEdit->SetDefaultFont(font);
  NameEdit->SetOneLine(true);
  NameEdit->setMinimumWidth(260);
  ToolRow = new TFormatToolRow(NameEdit, true, this);
  ShowNameBox = new QCheckBox(Q("Name anzeigen"), this);
  ShowNameBox->setChecked(true);
  OkayButton = new QPushButton(Q("Okay"), this);
  CancelButton = new QPushButton(Q("Abbrechen"), this);
  OkayButton->setDefault(true);
  CancelButton->setAutoDefault(true);  // Enter on a focused Abbrechen cancels
  // Okay goes to TryAccept and not straight to accept, so a refused name keeps the dialog open.
  connect(OkayButton, &QPushButton::clicked, this, [this] { TryAccept(); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(Q("Name :"), this));
  nameRow->addWidget(NameEdit, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ShowNameBox);
  buttons->addStretch();
  buttons->addWidget(OkayButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ToolRow);
  layout->addLayout(nameRow);
  layout->addLayout(buttons);
  setTabOrder(NameEdit, ShowNameBox);
  setTabOrder(ShowNameBox, OkayButton);
  setTabOrder(OkayButton, CancelButton);
  setTabOrder(CancelButton, ToolRow->FontList);
  setTabOrder(ToolRow->FontList, ToolRow->SizeField);
}

void TObjNameDlg::HideStyleButtons() { ToolRow->HideStyleButtons(); }

// Has to come before the dialog is shown, since showEvent reads the point.
void TObjNameDlg::PlaceAt(plat::Point screen) {
  place_ = true;
  placeAt_ = screen;
}

void TObjNameDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!place_) return;
  // Centred on the point once the size is known.
  const QSize size = frameGeometry().size();
  // A frame of 300 x 120 around the point (500, 400) starts at (350, 340); KeepOnDesktop may then
  // shift both numbers.
  int x = placeAt_.x - size.width() / 2, y = placeAt_.y - size.height() / 2;
  KeepOnDesktop(size.width(), size.height(), x, y);
  move(x, y);
}

void TObjNameDlg::SetObject(TRezObj& obj) {
  obj_ = &obj;
  list_ = obj.Owner;
  TFormatEdit& e = NameEdit->Edit();
  e.Clear();
  const plat::Font start = list_ ? list_->StartFont : DefaultTextFont;
  NameEdit->SetDefaultFont(start);
  const bool angle = obj.InheritsFrom(TGAngle::StaticClass());
  TFormatFont startFormat = TFormatFont::FromFont(start);
  // The Symbol font draws Latin letters as Greek ones, so the name a of an angle appears as alpha.
  if (angle) startFormat.Face = "Symbol";
  const auto* label = dynamic_cast<const TGTextObj*>(obj.GetNameLabel());
  if (label && !label->GetText().empty()) {
    e.SetMarkupText(NameFieldMarkup(label->GetText()));
    // The first character's format stands for the whole name; without one the start format is
    // taken. The editor's default font then follows its face and size.
    const TFormatFont* first = e.GetFontAt({0, 0});
    Format = first ? first->Copy() : startFormat;
    plat::Font font = start;
    font.name = Format.Face;
    font.size = Format.Size;
    NameEdit->SetDefaultFont(font);
    e.SetCaretPos({0, 0});
    // A name of one character is selected whole, so that typing replaces it. A longer one gets the
    // caret before its last character: length 5 puts it at index 4.
    if (e.LineLength(0) < 2)
      e.SelectLine();
    else
      e.SetCaretPos({e.LineLength(0) - 1, 0});
  } else {
    // Without a label, or with an empty one, the object's own name is wrapped in the start format
    // and left selected.
    Format = startFormat;
    e.InsertMarkup(WrapNameInFormat(obj.GetName(), Format));
    e.SelectLine();
    e.SetFormatFont(&Format);
  }
  // Other kinds of object leave the box as the constructor set it, checked.
  if (const auto* number = dynamic_cast<const TGNumber*>(&obj)) ShowNameBox->setChecked(number->ShowName);
  NameEdit->setFocus(Qt::OtherFocusReason);
}

// Takes the first line without its formats as the name; an editor without lines gives an empty
// name, which goes through the same check. Nothing is written before the check has passed.
bool TObjNameDlg::TryAccept() {
  if (!obj_) return false;
  TFormatEdit& e = NameEdit->Edit();
  const std::vector<std::string> lines = e.GetPlainLines();
  const std::string name = lines.empty() ? std::string() : lines.front();
  const TNameCheck check = CheckObjectName(name, list_, *obj_);
  if (!check.ok) {
    // A bad index of 3 selects the one character from 3 to 4; a negative index means that no
    // single character is to blame. The selection is made before the message box opens, so the
    // spot is marked while the user reads.
    if (check.badIndex >= 0)
      e.SetSelection(check.badIndex, 0, check.badIndex + 1, 0);
    else
      e.SetSelection(0, 0, -1, 0);
    NameEdit->setFocus(Qt::OtherFocusReason);
    plat::ShowMessageBox(plat::MessageKind::Error, MsgText[static_cast<std::size_t>(check.msgRow)]);
    return false;
  }
  obj_->SetName(name);
  // A number takes only the show flag here; the formats in the editor reach the label in the other
  // branch alone.
  if (auto* number = dynamic_cast<TGNumber*>(obj_)) {
    number->SetShowName(ShowNameBox->isChecked());
  } else if (auto* label = dynamic_cast<TGTextObj*>(obj_->GetNameLabel())) {
    // The label is laid out anew in the name box from its top left corner.
    label->ClearRendering();
    // The left and top edges stay: with left at 100 and a box width of 80, right becomes 180. The
    // new box has to stand before ApplyEdit lays out the text.
    label->BoxRect.right = label->BoxRect.left + NameBoxSize.x;
    label->BoxRect.bottom = label->BoxRect.top + NameBoxSize.y;
    label->ApplyEdit(e);
    label->SetVisible(ShowNameBox->isChecked());
  }
  if (list_) list_->Modified = true;
  accept();
  return true;
}

// The dialog lives on the stack and the object is written inside TryAccept, so the result alone
// goes back to the caller.
bool RunNameDialog(QWidget* owner, TRezObj& obj, plat::Point screen) {
  TObjNameDlg dialog(owner);
  dialog.HideStyleButtons();
  dialog.PlaceAt(screen);
  dialog.SetObject(obj);
  return dialog.exec() == QDialog::Accepted;
}
