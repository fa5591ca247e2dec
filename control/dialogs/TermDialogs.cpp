/*
 * Holds the modal dialogs for terms, coordinates, term objects and slider ranges, with the calls
 * that run them. The term dialogs share a base form: Okay calls the virtual CheckAndApply, keeps
 * its answer in Valid and closes only when it is true, while ActiveField remembers the term field
 * that last had the focus. The value and coordinate dialogs merely check, and the Run functions
 * fetch their terms before the dialog is destroyed. The term edit dialog and the range window
 * write to their object themselves.
 */
#include "control/dialogs/TermDialogs.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "base/GlobVars.h"
#include "control/DialogRules.h"
#include "control/FormatEditWidget.h"
#include "model/DrawUtils.h"
#include "model/RezNumbers.h"
#include "model/RezObjListe.h"
#include "numerics/MathLib.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/QtBridge.h"

namespace {

QString Q(const char* text1252) { return plat::ToQString(text1252); }

// Returns a reference into the list, so it must not be kept longer than the list lives.
const plat::Font& StartFontOf(const TRezObjListe* list) { return list ? list->StartFont : DefaultTextFont; }

// The top left of a window of this size moved onto the desktop (never above or left of it).
plat::Point OnDesktop(plat::Point p, QSize size) {
  const plat::Rect desk = plat::DesktopRect();
  // With the right edge at 1920 and a width of 400, an x of 1800 becomes 1520. The outer max wins
  // when the window is larger than the desktop, so its top left corner stays in view.
  p.x = std::max(desk.left, std::min(p.x, desk.right - size.width()));
  p.y = std::max(desk.top, std::min(p.y, desk.bottom - size.height()));
  return p;
}

}  // namespace

// ---- Term form ---------------------------------------------------------------------------------

TTermForm::TTermForm(QWidget* owner, TCommandId kind, plat::Point position, TRezObjListe* list, TRezObj* edited)
    : QDialog(owner), Kind(kind), Edited(edited), List(list), position_(position) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setModal(true);
  OkayButton = new QPushButton(Q("Okay"), this);
  CancelButton = new QPushButton(Q("Abbrechen"), this);
  OkayButton->setDefault(true);
  // Enter presses the focused button, else Okay: with the focus on Abbrechen the dialog
  // closes without checks.
  OkayButton->setAutoDefault(true);
  CancelButton->setAutoDefault(true);
  // After a refused check the dialog stays open and the focus goes back to the field last used.
  connect(OkayButton, &QPushButton::clicked, this, [this] {
    Valid = CheckAndApply();
    if (Valid)
      accept();
    else if (ActiveField)
      ActiveField->setFocus(Qt::OtherFocusReason);
  });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Called by the derived constructors once their own fields are in the layout; the base constructor
// has already made the buttons.
void TTermForm::AddButtons(QBoxLayout* layout) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(OkayButton);
  row->addWidget(CancelButton);
  layout->addLayout(row);
}

// A null face keeps the font name of DefaultTextFont.
TFormatEditWidget* TTermForm::NewTermField(QWidget* parent, const char* face) {
  auto* field = new TFormatEditWidget(parent);
  plat::Font font = DefaultTextFont;
  if (face) font.name = face;
  field->SetDefaultFont(font);
  field->SetOneLine(true);
  field->setMinimumWidth(280);
  return field;
}

// The line is left selected so that typing replaces the old term.
void TTermForm::SetTermText(TFormatEditWidget& field, const std::string& term) {
  field.Edit().SetMarkupText(TermToMarkup(term));
  field.Edit().SelectLine();
}

// An editor without lines counts as an empty text.
std::string TTermForm::FirstLine(TFormatEditWidget& field) {
  const std::vector<std::string> lines = field.Edit().GetPlainLines();
  return lines.empty() ? std::string() : lines.front();
}

// Drops the blanks, so "2 * r" is handed on as "2*r"; other characters stay.
std::string TTermForm::TermOf(TFormatEditWidget& field) {
  std::string term;
  for (char c : FirstLine(field))
    if (c != ' ') term += c;
  return term;
}

// Checks the line with its blanks and not the result of TermOf, because caretIndex has to fit the
// text the user sees. Returns true without touching the field when the term is good.
bool TTermForm::ValidateTerm(TFormatEditWidget& field, TRezObjListe* list, const TRezObj* edited) {
  const TTermCheck check = CheckTerm(FirstLine(field), list, edited);
  if (check.Ok()) return true;
  plat::ShowMessageBox(plat::MessageKind::Error, check.message);
  // Follows the message box, which takes the focus while it is open.
  field.setFocus(Qt::OtherFocusReason);
  // A negative index names no single place, so the whole line is selected; otherwise the caret
  // goes to the place itself, with no selection that the next key would overwrite.
  if (check.caretIndex < 0) {
    field.Edit().SetCaretPos({0, 0});
    field.Edit().SelectLine();
  } else {
    field.Edit().Deselect();
    field.Edit().SetCaretPos({check.caretIndex, 0});
  }
  return false;
}

// Does nothing before a term field has become active. The focus returns to the field so that the
// user can type on after the name.
void TTermForm::InsertObjectName(TRezObj& obj) {
  TFormatEditWidget* field = ActiveField;
  if (!field) return;
  InsertTermName(field->Edit(), obj);
  field->setFocus(Qt::OtherFocusReason);
}

// The frame's size is read after the base class has handled the event, and the wanted position is
// then fitted to the desktop.
void TTermForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const plat::Point p = OnDesktop(position_, frameGeometry().size());
  move(p.x, p.y);
}

// Records the field that gets the focus and lets the event pass. A button is no term field, so
// ActiveField survives a move to Okay. Just the fields that had this form installed as their
// filter are seen.
bool TTermForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn)
    if (auto* field = dynamic_cast<TFormatEditWidget*>(watched)) ActiveField = field;
  return QDialog::eventFilter(watched, event);
}

// ---- Value dialog ------------------------------------------------------------------------------

std::string TWertEingabeDlg::CaptionFor(TCommandId kind) {
  // Entering and editing the same kind of term share one caption.
  switch (kind) {
    case TCommandId::CircleWithRadius:
    case TCommandId::EditRadiusTerm: return " Kreisradius : ";
    case TCommandId::LineAtAngle:
    // The literal is split because the e would be read as part of the hex escape.
    case TCommandId::EditAngleTerm: return " Winkelgr\xF6\xDF" "e : ";
    case TCommandId::NewTermObject: return " Term : ";
    case TCommandId::FunctionGraph:
    case TCommandId::EditFunctionTerm: return " Funktions-Term f(x) = ";
    default: return "Wert-Eingabe";
  }
}

TWertEingabeDlg::TWertEingabeDlg(QWidget* owner, TCommandId kind, plat::Point position, TRezObjListe* list,
                                 TRezObj* edited, const std::string& term)
    : TTermForm(owner, kind, position, list, edited) {
  setWindowTitle(plat::ToQString(CaptionFor(kind)));
  TermField = NewTermField(this, nullptr);
  TermField->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TermField);
  AddButtons(layout);
  setTabOrder(TermField, OkayButton);
  setTabOrder(OkayButton, CancelButton);
  SetTermText(*TermField, term);
  // Set by hand, since the filter learns of the focus only when the event arrives, which needs a
  // shown window.
  ActiveField = TermField;
  TermField->setFocus(Qt::OtherFocusReason);
}

std::string TWertEingabeDlg::Term() { return TermOf(*TermField); }

// Only checks; RunValueDialog fetches the term afterwards.
bool TWertEingabeDlg::CheckAndApply() { return ValidateTerm(*TermField, List, Edited); }

// ---- Coordinate dialog -------------------------------------------------------------------------

namespace {

// A field that puts the caret at the end of its first line when it is entered.
class TCaretToEndOnEntry : public QObject {
 public:
  using QObject::QObject;
  // Drops any selection and puts the caret behind the last character, index 3 for a line of length
  // 3. It returns false, so the field still handles the event itself.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn)
      if (auto* field = dynamic_cast<TFormatEditWidget*>(watched)) {
        TFormatEdit& e = field->Edit();
        e.Deselect();
        e.SetCaretPos({e.LineLength(0), 0});
      }
    return false;
  }
};

}  // namespace

TKoordEingabeDlg::TKoordEingabeDlg(QWidget* owner, plat::Point position, TRezObjListe* list, TRezObj* edited,
                                   const std::string& xTerm, const std::string& yTerm)
    : TTermForm(owner, TCommandId::EditCoordinateTerms, position, list, edited) {
  setWindowTitle(Q("Koordinaten eingeben :"));
  XField = NewTermField(this, "Arial");
  YField = NewTermField(this, "Arial");
  auto* entry = new TCaretToEndOnEntry(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(Q("x : "), this), 0, 0);
  grid->addWidget(XField, 0, 1);
  grid->addWidget(new QLabel(Q("y : "), this), 1, 0);
  grid->addWidget(YField, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  AddButtons(layout);
  setTabOrder(XField, YField);
  setTabOrder(YField, OkayButton);
  setTabOrder(OkayButton, CancelButton);
  for (TFormatEditWidget* f : {XField, YField}) {
    f->Edit().Clear();
    f->installEventFilter(this);
  }
  // Without an edited object the two fields stay empty and the terms passed in are not used.
  if (edited) {
    for (TFormatEditWidget* f : {XField, YField}) f->SetDefaultFont(StartFontOf(list));
    XField->Edit().SetMarkupText(TermToMarkup(xTerm));
    YField->Edit().SetMarkupText(TermToMarkup(yTerm));
  }
  // Qt asks the filter installed last first; this one lets the event through, so the form's own
  // filter still records the active field.
  for (TFormatEditWidget* f : {XField, YField}) f->installEventFilter(entry);
  ActiveField = XField;
  XField->setFocus(Qt::OtherFocusReason);
}

// Checks x before y and stops at the first bad term, so one message appears at a time. ActiveField
// is moved to the bad field because the Okay handler puts the focus there.
bool TKoordEingabeDlg::CheckAndApply() {
  if (!ValidateTerm(*XField, List, Edited)) {
    ActiveField = XField;
    return false;
  }
  if (!ValidateTerm(*YField, List, Edited)) {
    ActiveField = YField;
    return false;
  }
  return true;
}

// ---- Term edit dialog --------------------------------------------------------------------------

TTermEditDlg::TTermEditDlg(QWidget* owner, plat::Point position, TRezObjListe* list, TGTermObj& term)
    : TTermForm(owner, TCommandId::EditTermObject, position, list, &term), term_(term) {
  setWindowTitle(Q("Term editieren"));
  TermField = NewTermField(this, nullptr);
  TermField->installEventFilter(this);
  OptionsGroup = new QGroupBox(Q(" Anzeige-Optionen : "), this);
  ShowTermBox = new QCheckBox(Q("Term anzeigen"), OptionsGroup);
  ShowNameBox = new QCheckBox(Q("Name vor dem Term anzeigen"), OptionsGroup);
  ShowCommentBox = new QCheckBox(Q("Kommentar nach dem Term anzeigen"), OptionsGroup);
  CommentEdit = new QLineEdit(OptionsGroup);
  DigitsEdit = new QSpinBox(OptionsGroup);
  // The spin box clamps to this range, so an object with 9 digits would show 8, and Okay would
  // then write 8 back.
  DigitsEdit->setRange(2, 8);
  DigitsEdit->setValue(3);
  DigitsEdit->setToolTip(Q("Bereich: 2...8"));

  auto* options = new QGridLayout(OptionsGroup);
  options->addWidget(ShowTermBox, 0, 0, 1, 3);
  options->addWidget(ShowNameBox, 1, 0, 1, 3);
  options->addWidget(ShowCommentBox, 2, 0, 1, 3);
  options->addWidget(new QLabel(Q("Text : "), OptionsGroup), 3, 0);
  options->addWidget(CommentEdit, 3, 1, 1, 2);
  options->addWidget(new QLabel(Q("Anzahl der geltenden Stellen f\xFCr die Wert-Anzeige : "), OptionsGroup), 4, 0,
                     1, 2);
  options->addWidget(DigitsEdit, 4, 2);

  auto* termRow = new QHBoxLayout;
  termRow->addWidget(new QLabel(Q("Term : "), this));
  termRow->addWidget(TermField, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(termRow);
  layout->addWidget(OptionsGroup);
  AddButtons(layout);
  setTabOrder(TermField, ShowTermBox);
  setTabOrder(ShowTermBox, ShowNameBox);
  setTabOrder(ShowNameBox, ShowCommentBox);
  setTabOrder(ShowCommentBox, CommentEdit);
  setTabOrder(CommentEdit, DigitsEdit);
  setTabOrder(DigitsEdit, OkayButton);
  setTabOrder(OkayButton, CancelButton);

  // What the object shows now.
  ShowTermBox->setChecked(term.ShowTerm);
  ShowNameBox->setChecked(term.ShowName);
  // The box mirrors whether there is a comment text.
  ShowCommentBox->setChecked(!term.Comment.empty());
  DigitsEdit->setValue(term.GetDigits());
  CommentEdit->setText(plat::ToQString(term.Comment));
  UpdateEnabled();
  // The signal clicked comes from the user alone; the setChecked calls above do not raise it,
  // hence the direct call of UpdateEnabled.
  connect(ShowTermBox, &QCheckBox::clicked, this, [this] { UpdateEnabled(); });
  connect(ShowCommentBox, &QCheckBox::clicked, this, [this](bool on) {
    // Has to come before setFocus, since a disabled field cannot take the focus.
    UpdateEnabled();
    if (on) CommentEdit->setFocus(Qt::OtherFocusReason);
  });
  TermField->Edit().Clear();
  TermField->SetDefaultFont(StartFontOf(list));
  SetTermText(*TermField, term.GetTermText());
  ActiveField = TermField;
  TermField->setFocus(Qt::OtherFocusReason);
}

// The two dependent boxes are disabled but keep their checks, so the choices are back when the
// term is shown again. The comment field needs both the term and the comment box.
void TTermEditDlg::UpdateEnabled() {
  const bool term = ShowTermBox->isChecked();
  ShowNameBox->setEnabled(term);
  ShowCommentBox->setEnabled(term);
  CommentEdit->setEnabled(term && ShowCommentBox->isChecked());
}

// A bad term leaves the object untouched, for all setters come after the check.
bool TTermEditDlg::CheckAndApply() {
  if (!ValidateTerm(*TermField, List, Edited)) {
    plat::Beep();
    return false;
  }
  term_.SetTermText(TermOf(*TermField));
  term_.SetShowName(ShowNameBox->isChecked());
  term_.SetDigits(DigitsEdit->value());
  term_.SetShowTerm(ShowTermBox->isChecked());
  // An unchecked box stores an empty comment, even if the disabled field still holds a text.
  term_.SetComment(ShowCommentBox->isChecked() ? plat::FromQString(CommentEdit->text()) : std::string());
  term_.SyncWorldPos();
  // A new term can name other objects, so the order of the list may have to change.
  if (List) List->SortParentsFirst();
  return true;
}

// Runs whenever the dialog is hidden, after Abbrechen as well as after Okay. The list is asked
// first whether it still contains the term.
void TTermEditDlg::hideEvent(QHideEvent* event) {
  if (List && List->Contains(&term_)) List->UpdateDependents(&term_);
  TTermForm::hideEvent(event);
}

// ---- Number field ------------------------------------------------------------------------------

TFloatEdit::TFloatEdit(QWidget* parent) : QLineEdit(parent) {
  setText(QStringLiteral("0"));
  // Remembers the number of each text that parses; a text that does not, as may happen halfway
  // through typing, leaves the former number in place.
  connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
    double v = 0;
    if (ParseFloatText(plat::FromQString(t), v)) lastValid_ = v;
  });
}

// Gives a number in any case: if the text does not parse, the field takes the focus back and the
// last valid number is returned. Because of that focus change it is not a mere getter.
double TFloatEdit::Value() {
  double v = 0;
  if (ParseFloatText(plat::FromQString(text()), v)) {
    lastValid_ = v;
    return v;
  }
  setFocus(Qt::OtherFocusReason);
  return lastValid_;
}

// The new text raises textChanged, so lastValid_ becomes the number read back from the formatted
// text, which may be rounded against v.
void TFloatEdit::SetValue(double v, int digits) { setText(plat::ToQString(FormatGeneral(v, digits))); }

void TFloatEdit::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  // Ctrl alone marks a shortcut, but Ctrl with Alt is how AltGr arrives on some keyboards, and
  // that types a character. Backspace has a code below 32 and is therefore named on its own in the
  // test below.
  const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
  const std::string typed = plat::FromQString(event->text());
  // Characters are filtered; editing, moving and the clipboard keys pass.
  if (typed.size() == 1 && (!ctrl || alt) && (static_cast<unsigned char>(typed[0]) >= 32 || typed[0] == '\b')) {
    const std::string current = plat::FromQString(text());
    // Without a selection the range is empty and starts at the cursor.
    const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const int selLength = hasSelectedText() ? static_cast<int>(plat::FromQString(selectedText()).size()) : 0;
    switch (FloatFieldKey(current, cursorPosition(), selStart, selLength, typed[0])) {
      case TFloatKey::Refuse:
        // A refused key is marked as handled and does not reach QLineEdit.
        plat::Beep();
        event->accept();
        return;
      case TFloatKey::ReplaceSign:
        // Selects the one character at that place, so that the base class overwrites it with the
        // typed one instead of inserting.
        setSelection(selStart, 1);
        break;
      case TFloatKey::Accept: break;
    }
  }
  QLineEdit::keyPressEvent(event);
}

// ---- Range window ------------------------------------------------------------------------------

TRangeEditWin::TRangeEditWin(QWidget* owner, TGNumberObj& slider, const std::string& caption,
                             plat::Point sliderScreen)
    : QDialog(owner), slider_(slider), position_{sliderScreen.x + 35, sliderScreen.y + 20} {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setModal(true);
  setWindowTitle(plat::ToQString(caption));
  LowerEdit = new TFloatEdit(this);
  ValueEdit = new TFloatEdit(this);
  UpperEdit = new TFloatEdit(this);
  auto* stepGroup = new QGroupBox(Q(" Schrittweite ... "), this);
  StepBox = new QCheckBox(Q("... auf Mindestgr\xF6\xDF" "e setzen :"), stepGroup);
  StepEdit = new TFloatEdit(stepGroup);
  auto* stepRow = new QHBoxLayout(stepGroup);
  stepRow->addWidget(StepBox);
  stepRow->addWidget(StepEdit);
  OkayButton = new QPushButton(Q("Okay"), this);
  CancelButton = new QPushButton(Q("Abbrechen"), this);
  OkayButton->setDefault(true);
  CancelButton->setAutoDefault(true);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(Q("Untere Grenze :"), this), 0, 0);
  grid->addWidget(LowerEdit, 0, 1);
  grid->addWidget(new QLabel(Q("Aktueller Wert :"), this), 1, 0);
  grid->addWidget(ValueEdit, 1, 1);
  grid->addWidget(new QLabel(Q("Obere Grenze :"), this), 2, 0);
  grid->addWidget(UpperEdit, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkayButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(stepGroup);
  layout->addLayout(buttons);
  setTabOrder(LowerEdit, ValueEdit);
  setTabOrder(ValueEdit, UpperEdit);
  setTabOrder(UpperEdit, StepBox);
  setTabOrder(StepBox, StepEdit);
  setTabOrder(StepEdit, OkayButton);
  setTabOrder(OkayButton, CancelButton);

  // The slider's range, rounded to its step.
  const double s = slider.Quant;
  LowerEdit->SetValue(RoundToStep(slider.MinValue, s), 4);
  ValueEdit->SetValue(RoundToStep(slider.Value, s), 4);
  UpperEdit->SetValue(RoundToStep(slider.MaxValue, s), 4);
  // A step below 1e-12 counts as none: the box is then unchecked and the step field shows 0 and is
  // disabled.
  const bool stepOn = s >= 1e-12;
  StepEdit->SetValue(stepOn ? s : 0);
  StepEdit->setEnabled(stepOn);
  StepBox->setChecked(stepOn);

  // Raised by Enter or by leaving the field, not by setText, so the values written above start no
  // rule.
  connect(LowerEdit, &QLineEdit::editingFinished, this, [this] { LowerLeft(); });
  connect(ValueEdit, &QLineEdit::editingFinished, this, [this] { ValueLeft(); });
  connect(UpperEdit, &QLineEdit::editingFinished, this, [this] { UpperLeft(); });
  connect(StepEdit, &QLineEdit::editingFinished, this, [this] { StepLeft(); });
  connect(StepBox, &QCheckBox::clicked, this, [this] { StepBoxClicked(); });
  connect(OkayButton, &QPushButton::clicked, this, [this] { Apply(); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  LowerEdit->setFocus(Qt::OtherFocusReason);
}

// With the box unchecked the step is 0 and its field is not read, so a bad text there cannot draw
// the focus.
void TRangeEditWin::Read(TSliderRange& r) {
  r.Lower = LowerEdit->Value();
  r.Value = ValueEdit->Value();
  r.Upper = UpperEdit->Value();
  r.StepOn = StepBox->isChecked();
  r.Step = r.StepOn ? StepEdit->Value() : 0;
}

// Compares with the last valid number and not with the text: a typed 2.50 stays as it is while the
// value is still 2.5. The step field is left alone when the step is off.
void TRangeEditWin::Show(const TSliderRange& r) {
  // Only what changed is written again, so that a number stays as it was typed.
  auto put = [](TFloatEdit* edit, double v) {
    if (edit->LastValid() != v) edit->SetValue(v);
  };
  put(LowerEdit, r.Lower);
  put(ValueEdit, r.Value);
  put(UpperEdit, r.Upper);
  if (r.StepOn) put(StepEdit, r.Step);
}

// The pattern of the four leave handlers: read all fields, let the rule for the field just left
// adjust the range, and write back the numbers that differ.
void TRangeEditWin::LowerLeft() {
  TSliderRange r;
  Read(r);
  LeaveLower(r);
  Show(r);
}

void TRangeEditWin::ValueLeft() {
  TSliderRange r;
  Read(r);
  LeaveValue(r);
  Show(r);
}

void TRangeEditWin::UpperLeft() {
  TSliderRange r;
  Read(r);
  LeaveUpper(r);
  Show(r);
}

// With the box unchecked the rule sees a step of 0, and Show does not write the field.
void TRangeEditWin::StepLeft() {
  TSliderRange r;
  Read(r);
  LeaveStep(r);
  Show(r);
}

// The box has already changed when the click arrives, so Read sees its new state. The step field
// is written here directly, because Show skips it when the step is off.
void TRangeEditWin::StepBoxClicked() {
  TSliderRange r;
  Read(r);
  SetStepOn(r, StepBox->isChecked(), slider_.Quant);
  StepEdit->setEnabled(r.StepOn);
  StepEdit->SetValue(r.Step);
  Show(r);
}

void TRangeEditWin::Apply() {
  // The sign of a typed step is ignored: -0.5 acts as 0.5. An unchecked box gives 0.
  const double s = StepBox->isChecked() ? std::fabs(StepEdit->Value()) : 0;
  slider_.SetSliderRange(RoundToStep(LowerEdit->Value(), s), RoundToStep(ValueEdit->Value(), s),
                         RoundToStep(UpperEdit->Value(), s), s);
  // The range took the slider as if dragged: that ends here, and what depends on the
  // slider follows its new value.
  if (TRezObjListe* list = slider_.Owner) {
    list->EndDrag(true);
    list->UpdateDependents(&slider_);
  }
  accept();
}

// The wanted corner lies 35 to the right of the slider's point and 20 below it, so (100, 200)
// gives (135, 220) before the desktop limits apply.
void TRangeEditWin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  int x = position_.x, y = position_.y;
  KeepOnDesktop(frameGeometry().width(), frameGeometry().height(), x, y);
  move(x, y);
}

// ---- The executer's calls ----------------------------------------------------------------------

bool RunValueDialog(QWidget* owner, TCommandId kind, plat::Point screen, TRezObjListe* list, TRezObj* edited,
                    std::string& term) {
  TWertEingabeDlg dialog(owner, kind, screen, list, edited, term);
  // The caller's term is replaced only after an accepted and valid input; cancelling leaves it as
  // it was.
  if (dialog.exec() != QDialog::Accepted || !dialog.Valid) return false;
  term = dialog.Term();
  return true;
}

bool RunCoordDialog(QWidget* owner, plat::Point screen, TRezObjListe* list, TRezObj& point, std::string& xTerm,
                    std::string& yTerm) {
  TKoordEingabeDlg dialog(owner, screen, list, &point, xTerm, yTerm);
  if (dialog.exec() != QDialog::Accepted || !dialog.Valid) return false;
  // Both terms are taken together and without blanks, while the dialog still exists; the point
  // itself is not changed here.
  xTerm = TTermForm::TermOf(*dialog.XField);
  yTerm = TTermForm::TermOf(*dialog.YField);
  return true;
}

bool RunTermEditDialog(QWidget* owner, plat::Point screen, TRezObjListe* list, TGTermObj& term) {
  TTermEditDlg dialog(owner, screen, list, term);
  // No term goes back, since CheckAndApply has already written it to the object.
  return dialog.exec() == QDialog::Accepted && dialog.Valid;
}

// True means that Apply has set the slider's range; after Abbrechen the slider has kept its own.
bool RunRangeWindow(QWidget* owner, TGNumberObj& slider, const std::string& caption, plat::Point sliderScreen) {
  TRangeEditWin window(owner, slider, caption, sliderScreen);
  return window.exec() == QDialog::Accepted;
}
