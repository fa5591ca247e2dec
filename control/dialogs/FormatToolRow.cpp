/*
 * Couples a row of Qt controls with one formatted-text editor in both directions. A user's choice
 * runs through the click handlers, ChooseFace or ChooseSize into the editor's TFormatEdit, and a
 * format change there comes back through its OnFontChange callback into ShowFormat. While
 * ShowFormat writes the controls it holds updating_ true, and the handlers drop whatever reaches
 * them in that time, so showing a format does not turn into an edit. The row takes over
 * OnFontChange with a callback that holds its own pointer, so the editor must not report a change
 * once the row is gone.
 */
#include "control/dialogs/FormatToolRow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QToolButton>

#include "control/FormatEditWidget.h"
#include "platform/QtBridge.h"
#include "platform/Text1252.h"

namespace {

// Suggestions for the drop-down; the field is editable and also takes sizes between them, such as
// 13.
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// The function `look` changes a copy of the button's font, which is then set back, so that a
// button is drawn in the style it switches on. It is a plain function pointer, so the lambdas
// passed in must not capture.
QToolButton* StyleButton(QWidget* parent, const char* text, const char* hint, bool hints, void (*look)(QFont&)) {
  auto* b = new QToolButton(parent);
  b->setText(plat::ToQString(text));
  b->setCheckable(true);
  b->setAutoRaise(true);
  // The editor keeps the focus while the buttons are clicked.
  b->setFocusPolicy(Qt::NoFocus);
  QFont f = b->font();
  look(f);
  b->setFont(f);
  b->setFixedSize(24, 24);
  if (hints) b->setToolTip(plat::ToQString(hint));
  return b;
}

}  // namespace

const std::vector<std::string>& TFormatToolRow::Faces() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<std::string> faces = {"Arial", "Courier New", "Symbol", "Times New Roman"};
  return faces;
}

TFormatToolRow::TFormatToolRow(TFormatEditWidget* editor, bool hints, QWidget* parent)
    : QWidget(parent), editor_(editor) {
  FontList = new QComboBox(this);
  for (const std::string& face : Faces()) FontList->addItem(plat::ToQString(face));
  FontList->setMinimumContentsLength(14);
  SizeField = new QComboBox(this);
  SizeField->setEditable(true);
  // With a validator Qt holds back returnPressed and editingFinished while the text is not
  // acceptable, for instance empty.
  SizeField->setValidator(new QIntValidator(1, 999, SizeField));
  for (int s : kSizes) SizeField->addItem(QString::number(s));
  SizeField->setMinimumContentsLength(3);
  // Without this, Enter on a typed size would add it to the list.
  SizeField->setInsertPolicy(QComboBox::NoInsert);
  if (hints) {
    FontList->setToolTip(plat::ToQString("Schriftart"));
    // The literal is split before the e, which is a hex digit and would otherwise be read into the
    // escape.
    SizeField->setToolTip(plat::ToQString("Schriftgr\xF6\xDF" "e"));
  }
  BoldButton = StyleButton(this, "F", "Fett schreiben", hints, [](QFont& f) { f.setBold(true); });
  ItalicButton = StyleButton(this, "K", "Kursiv schreiben", hints, [](QFont& f) { f.setItalic(true); });
  UnderlineButton = StyleButton(this, "U", "Unterstreichen", hints, [](QFont& f) { f.setUnderline(true); });
  SuperButton = StyleButton(this, "x\xB2", "Hochstellen", hints, [](QFont&) {});
  SubButton = StyleButton(this, "x", "Tiefstellen", hints, [](QFont&) {});
  // The lowered two has no code in Windows-1252, so it replaces the text after the button is made.
  SubButton->setText(QStringLiteral("x\u2082"));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(FontList);
  row->addWidget(SizeField);
  for (QToolButton* b : {BoldButton, ItalicButton, UnderlineButton, SuperButton, SubButton}) row->addWidget(b);
  row->addStretch();

  // The signal activated comes from the user's choice and not from setCurrentIndex in ShowFormat.
  connect(FontList, &QComboBox::activated, this, [this] { ChooseFace(); });
  connect(SizeField, &QComboBox::activated, this, [this] { ChooseSize(); });
  connect(SizeField->lineEdit(), &QLineEdit::returnPressed, this, [this] { ChooseSize(); });
  // Enter raises both signals and leaving the field raises this one, so ChooseSize must bear being
  // called again with the same size.
  connect(SizeField->lineEdit(), &QLineEdit::editingFinished, this, [this] { ChooseSize(); });
  // The click handlers keep this reference, so the editor has to live as long as the buttons can
  // be clicked.
  TFormatEdit& edit = editor_->Edit();
  connect(BoldButton, &QToolButton::clicked, this, [this, &edit](bool on) {
    if (!updating_) edit.SetBold(on);
  });
  connect(ItalicButton, &QToolButton::clicked, this, [this, &edit](bool on) {
    if (!updating_) edit.SetItalic(on);
  });
  connect(UnderlineButton, &QToolButton::clicked, this, [this, &edit](bool on) {
    if (!updating_) edit.SetUnderline(on);
  });
  connect(SuperButton, &QToolButton::clicked, this, [this, &edit](bool on) {
    if (!updating_) edit.SetSuperscript(on);
  });
  connect(SubButton, &QToolButton::clicked, this, [this, &edit](bool on) {
    if (!updating_) edit.SetSubscript(on);
  });
  edit.OnFontChange = [this](TFormatEdit&, const TFormatFont& f) { ShowFormat(f); };
  ShowFormat(edit.CurrentFormat());
}

void TFormatToolRow::ShowFormat(const TFormatFont& format) {
  updating_ = true;
  int index = -1;
  // Faces are compared by SameText1252; without a match the index stays -1 and the list shows no
  // entry.
  for (int i = 0; i < FontList->count(); ++i)
    if (plat::SameText1252(plat::FromQString(FontList->itemText(i)), format.Face)) index = i;
  FontList->setCurrentIndex(index);
  // Sets the text rather than an index, so a size missing from the list is shown too.
  SizeField->setCurrentText(QString::number(format.Size));
  BoldButton->setChecked(format.Style & kFmtBold);
  ItalicButton->setChecked(format.Style & kFmtItalic);
  UnderlineButton->setChecked(format.Style & kFmtUnderline);
  SuperButton->setChecked(format.Script == 1);
  SubButton->setChecked(format.Script == 2);
  updating_ = false;
}

// The buttons stay alive, so ShowFormat can go on setting their checks.
void TFormatToolRow::HideStyleButtons() {
  for (QToolButton* b : {BoldButton, ItalicButton, UnderlineButton, SuperButton, SubButton}) {
    b->setEnabled(false);
    b->hide();
  }
}

void TFormatToolRow::ChooseFace() {
  if (updating_ || FontList->currentIndex() < 0) return;
  editor_->Edit().SetFontName(plat::FromQString(FontList->currentText()));
  editor_->setFocus(Qt::OtherFocusReason);
}

// Typing 14 where the current size is 12 sets 14 and gives the focus back to the editor. An
// unchanged size returns early, so merely tabbing through the field does not pull the focus away.
void TFormatToolRow::ChooseSize() {
  if (updating_) return;
  bool ok = false;
  const int size = SizeField->currentText().toInt(&ok);
  if (!ok || size <= 0 || size == editor_->Edit().CurrentFormat().Size) return;
  editor_->Edit().SetFontSize(size);
  editor_->setFocus(Qt::OtherFocusReason);
}
