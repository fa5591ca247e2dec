// The formatted-text editor widget and the term, value, range, name and text dialogs,
// driven by simulated keys and clicks: what they take, what they refuse with which
// message, how Enter, Escape and Tab behave, and what they do to the objects. Each dialog
// writes its picture to the test output folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/GlobVars.h"
#include "base/Utility.h"
#include "control/FormatEditWidget.h"
#include "control/Startup.h"
#include "control/dialogs/FormatToolRow.h"
#include "control/dialogs/NameDialog.h"
#include "control/dialogs/TermDialogs.h"
#include "control/dialogs/TextWin.h"
#include "model/RezNumbers.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "objects/Angle.h"
#include "objects/RezCircle.h"
#include "objects/RezText.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/QtBridge.h"
#include "support/TempDir.h"

namespace {

// Leaves showing to the caller, so the picture keeps the focus, caret and selection that the test
// has set up. Pending events are handled first so that the latest layout is in it.
void Shoot(QWidget& w, const char* name) {
  QApplication::processEvents();
  EXPECT_TRUE(w.grab().save(QString::fromStdString(plat_test::TestOutputPath(name)))) << name;
}

// Shows a window and waits until it is the active one, so that focus and keys work as on a desktop.
void ShowActive(QWidget& w) {
  w.show();
  w.activateWindow();
  // The wait ends with a timeout if the window doesn't become active. That is reported, but the
  // test goes on, and later focus checks may then fail as a consequence.
  EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Runs `step` once a modal window shows and a widget in it has the focus.
void WhenModal(std::function<void()> step) {
  // A modal call blocks its caller, so the step must be queued before it. The timer polls every 5
  // ms inside the dialog's own loop until window and focus are ready; a single shot could come too
  // early to find a focused widget.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || !QApplication::focusWidget()) return;
    // Stopped before the step runs, because the step may handle events itself and a running timer
    // could then start it a second time. deleteLater keeps the timer, and with it the running
    // lambda, alive until this call has returned.
    timer->stop();
    timer->deleteLater();
    step();
  });
  timer->start();
}

// Joins the lines with "|" so that a single comparison checks both text and line breaks: the lines
// "ab" and "c" give "ab|c".
std::string Plain(TFormatEditWidget& w) {
  std::string s;
  const std::vector<std::string> lines = w.Edit().GetPlainLines();
  for (std::size_t i = 0; i < lines.size(); ++i) s += (i ? "|" : "") + lines[i];
  return s;
}

// Messages and beeps of a test, and a construction to work on.
class EditorDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PlanoxaStartup(); }
  void SetUp() override {
    // The handler replaces the message box, so a refusal can't block the test, and its text can be
    // compared. It captures this fixture, which is why TearDown has to put the old handler back.
    old_ = plat::SetMessageBoxHandler([this](plat::MessageKind, const std::string& t) { messages.push_back(t); });
    // The construction gets a pointer to the canvas, so canvas and bitmap must outlive it.
    // TearDown releases it explicitly, while both still exist.
    list = std::make_unique<TRezObjListe>(plat::WindowHandle(), plat::Rect{0, 0, 400, 300}, &canvas);
    list->CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
    list->SetViewport({200, 150}, {0, 0, 400, 300}, 40, 40);
  }
  void TearDown() override {
    // Released before the handler is restored, so a message raised while the construction goes
    // down still lands in the list instead of opening a box.
    list.reset();
    plat::SetMessageBoxHandler(old_);
  }
  // Adds a point at world coordinates and names it through SetName. A test that needs an object
  // without a name label assigns the Name field directly instead.
  TRezObj* Point(double x, double y, const char* name) {
    TRezObj* p = list->AddObject(TGPoint::CreateAtWorld(list.get(), x, y, true));
    p->SetName(name);
    return p;
  }
  TRezObj* Named(const std::string& name) {
    for (int i = 0; i < list->Count(); ++i)
      if (list->Get(i)->GetName() == name) return list->Get(i);
    return nullptr;
  }
  // Types into the widget that has the focus.
  // Types into a widget; characters beyond ASCII come as the key events of a keyboard
  // layout that has them.
  static void Type(QWidget* w, const char* text) {
    // The input is UTF-8, while the editor's own texts are compared in one-byte form: typing C3 A4
    // here shows up as E4 in the checks.
    for (QChar ch : QString::fromUtf8(text)) {
      if (ch.unicode() < 128) {
        QTest::keyClick(w, ch.toLatin1());
        continue;
      }
      // QTest::keyClick with a character is used for ASCII only. For other characters the event
      // carries no known key, just the text, so the widget has to take its input from the text of
      // the event.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(w, &press);
      QApplication::sendEvent(w, &release);
    }
  }
  static void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(w, key, mods);
  }
  static QWidget* Focused() { return QApplication::focusWidget(); }
  // A click on a check box's square.
  static void Click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

  // The order of these members matters: the canvas is built on the bitmap and must be constructed
  // after it and destroyed before it.
  plat::Bitmap bitmap{400, 300, plat::kWhite};
  plat::Canvas canvas{bitmap};
  std::unique_ptr<TRezObjListe> list;
  // Collects across the whole test, so a test clears it right before the step whose messages it
  // wants to count.
  std::vector<std::string> messages;
  plat::MessageBoxHandler old_;
};

// ---- The editor widget ---------------------------------------------------------------------

TEST_F(EditorDialogs, TheEditorTakesTypingSelectionAndTheClipboardKeys) {
  TFormatEditWidget w;
  w.resize(240, 90);
  ShowActive(w);
  w.setFocus();
  QApplication::processEvents();
  Type(&w, "Hallo Welt");
  EXPECT_EQ(Plain(w), "Hallo Welt");
  // Shift+Ctrl+Left selects the last word, Ctrl+C copies it.
  Key(&w, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_TRUE(w.Edit().HasSelection());
  Key(&w, Qt::Key_C, Qt::ControlModifier);
  std::string clip;
  plat::GetClipboardText(clip);
  // The copied text ends with a line break although the selection held none. The paste below must
  // not turn that into a new line: after "Welt", Enter and the umlaut there are two lines, not
  // three.
  EXPECT_EQ(clip, "Welt\r\n");
  // Home, paste, Enter, and a German letter.
  Key(&w, Qt::Key_Home, Qt::ControlModifier);
  Key(&w, Qt::Key_V, Qt::ControlModifier);
  Key(&w, Qt::Key_Return);
  Type(&w, "\xC3\xA4");
  EXPECT_EQ(Plain(w), "Welt|\xE4Hallo Welt");
  // Backspace joins the lines again; Ctrl+A and Ctrl+X cut everything.
  Key(&w, Qt::Key_Backspace);
  // The first Backspace removes the umlaut; this second one, now at the start of the line, joins
  // it to the line above.
  Key(&w, Qt::Key_Backspace);
  EXPECT_EQ(Plain(w), "WeltHallo Welt");
  Key(&w, Qt::Key_A, Qt::ControlModifier);
  Key(&w, Qt::Key_X, Qt::ControlModifier);
  EXPECT_TRUE(w.Edit().IsEmpty());
  plat::GetClipboardText(clip);
  EXPECT_EQ(clip, "WeltHallo Welt\r\n");
  Type(&w, "fett ");
  // With nothing selected the format applies to what is typed next, so only "ja" is bold.
  w.Edit().SetBold(true);
  Type(&w, "ja");
  EXPECT_EQ(w.Edit().GetMarkupText(), "fett <b>ja</b>");

  // The mouse: a click puts the caret, a drag selects.
  const plat::Rect c1 = w.Edit().Text().GetCaretRect({1, 0});
  const plat::Rect c4 = w.Edit().Text().GetCaretRect({4, 0});
  // The caret rectangle starts at the top of the line, so the 3 pixels downwards place the click
  // safely within it.
  QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(c1.left, c1.top + 3));
  EXPECT_EQ(w.Edit().CaretPos(), (TTextPos{1, 0}));
  QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(c1.left, c1.top + 3));
  // The move is built by hand so that it reports the left button as held. The button argument is
  // NoButton, since no button causes a move; the pressed ones stand in the next argument.
  QMouseEvent move(QEvent::MouseMove, QPointF(c4.left, c4.top + 3), w.mapToGlobal(QPointF(c4.left, c4.top + 3)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &move);
  QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(c4.left, c4.top + 3));
  EXPECT_EQ(w.Edit().Selection().StartIndex, 1);
  EXPECT_EQ(w.Edit().Selection().EndIndex, 4);
  Shoot(w, "editor-selection.png");
}

// A one-line field must pass these keys on: Tab moves the focus to the next widget, and Enter
// reaches the dialog, whose default button accepts it. Were Enter consumed, the field would gain a
// second line and the dialog would stay open.
TEST_F(EditorDialogs, AOneLineFieldLeavesEnterEscapeAndTabToItsWindow) {
  QDialog dialog;
  auto* field = new TFormatEditWidget(&dialog);
  field->SetOneLine(true);
  auto* other = new QLineEdit(&dialog);
  auto* ok = new QPushButton("OK", &dialog);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(field);
  layout->addWidget(other);
  layout->addWidget(ok);
  ShowActive(dialog);
  field->setFocus();
  QApplication::processEvents();
  Type(field, "ab");
  Key(field, Qt::Key_Tab);
  EXPECT_EQ(Focused(), other);
  field->setFocus();
  Key(field, Qt::Key_Return);
  EXPECT_EQ(field->Edit().LineCount(), 1);
  // A fresh result equals Rejected, so Accepted shows that Enter went through the default button.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(EditorDialogs, TheToolRowFollowsTheCaretAndSetsTheFormat) {
  QWidget box;
  auto* editor = new TFormatEditWidget(&box);
  auto* row = new TFormatToolRow(editor, true, &box);
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(row);
  layout->addWidget(editor);
  ShowActive(box);
  editor->setFocus();
  editor->Edit().SetMarkupText("a<b>b</b><font face=\"Symbol\">c</font>");
  // The row shows the format of the character before the caret. Index 2 stands behind the bold
  // "b", index 3 behind the "c" in Symbol.
  editor->Edit().SetCaretPos({2, 0});
  EXPECT_TRUE(row->BoldButton->isChecked());
  editor->Edit().SetCaretPos({3, 0});
  EXPECT_EQ(row->FontList->currentText(), QStringLiteral("Symbol"));
  EXPECT_FALSE(row->BoldButton->isChecked());
  // Clicking a button styles the selection; the editor keeps the focus.
  editor->Edit().SetSelection(0, 0, 1, 0);
  QTest::mouseClick(row->ItalicButton, Qt::LeftButton);
  EXPECT_EQ(editor->Edit().GetMarkupText(), "<i>a</i><b>b</b><font face=\"Symbol\">c</font>");
  // The button must not take the focus; otherwise the user would have to click back into the text
  // after every change of format.
  EXPECT_TRUE(editor->hasFocus());
  row->SizeField->setCurrentText("20");
  // Qt emits activated for a user's choice and not for setCurrentText, so the test sends it. The
  // index is a dummy: the row has to read the size from the text, here 20.
  emit row->SizeField->activated(0);
  EXPECT_EQ(editor->Edit().GetFontAt({0, 0})->Size, 20);
  // The literal is split before the "e" because that is a hex digit and would be read as part of
  // the escape DF.
  EXPECT_EQ(row->SizeField->toolTip(), plat::ToQString("Schriftgr\xF6\xDF" "e"));
  EXPECT_EQ(row->SuperButton->toolTip(), QStringLiteral("Hochstellen"));
  Shoot(box, "editor-tool-row.png");
}

// ---- Value dialog --------------------------------------------------------------------------

TEST_F(EditorDialogs, TheValueDialogTakesAValidTermAndRefusesOthersWithTheirMessage) {
  TRezObj* a = Point(0, 0, "A");
  TRezObj* k = list->AddObject(TGXCircle::Create(list.get(), true, "2", a));
  // The term "radius(k)" further down refers to the circle by this name.
  k->Name = "k";
  // The dialog is given the circle that owns the term, which lets it refuse a term that refers
  // back to that circle. Dialogs for a new object get nullptr there.
  TWertEingabeDlg dialog(nullptr, TCommandId::EditRadiusTerm, {100, 100}, list.get(), k, "2");
  ShowActive(dialog);
  QApplication::processEvents();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral(" Kreisradius : "));
  TFormatEditWidget* field = dialog.TermField;
  EXPECT_EQ(Focused(), field);
  EXPECT_TRUE(field->Edit().HasSelection());  // the line is selected: typing replaces it
  Shoot(dialog, "dialog-value.png");

  // A refusal marks the fault in one of two ways. Blanks alone count as no input and the whole
  // line is selected for retyping; a circular term keeps its text and the caret goes to the
  // offending name, behind the 7 characters of "radius(".
  struct Case {
    const char* typed;
    std::string message;
    bool lineSelected;  // else the caret stands before the fault
  } refused[] = {{"   ", MsgText[34], true}, {"radius(k)*2", MsgText[85], false}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.typed);
    Key(field, Qt::Key_A, Qt::ControlModifier);
    Type(field, c.typed);
    messages.clear();
    Key(field, Qt::Key_Return);
    // An assertion that ends the test, since the next check reads the first message and would run
    // past an empty list.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.message);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.Valid);
    EXPECT_EQ(Focused(), field);
    EXPECT_EQ(field->Edit().HasSelection(), c.lineSelected);
  }
  // The circular term has the caret before the name.
  EXPECT_EQ(field->Edit().CaretPos(), (TTextPos{7, 0}));
  // A syntax error: the parser's message and the caret before the fault.
  Key(field, Qt::Key_A, Qt::ControlModifier);
  // The fault is the "*" at index 4. The term is checked without blanks, where it would be at
  // index 2, so the position has to be mapped back to the text as typed.
  Type(field, "3 + * 4");
  messages.clear();
  QTest::mouseClick(dialog.OkayButton, Qt::LeftButton);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_FALSE(messages[0].empty());
  EXPECT_EQ(field->Edit().CaretPos(), (TTextPos{4, 0}));
  EXPECT_FALSE(field->Edit().HasSelection());
  Shoot(dialog, "dialog-value-error.png");
  // Valid: Enter closes.
  Key(field, Qt::Key_A, Qt::ControlModifier);
  Type(field, "x(A) + 3");
  messages.clear();
  Key(field, Qt::Key_Return);
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.Valid);
  EXPECT_EQ(dialog.Term(), "x(A)+3");  // the term as it was checked, without blanks
}

// Three ways out with an incomplete term in the field: 0 is Escape, 1 closes the window, 2 clicks
// Cancel. Any check of "3+" would leave a message, so an empty list shows that none ran.
TEST_F(EditorDialogs, EscapeAndTheCloseBoxCancelWithoutAnyCheck) {
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    TWertEingabeDlg dialog(nullptr, TCommandId::CircleWithRadius, {100, 100}, list.get(), nullptr, "2");
    ShowActive(dialog);
    QApplication::processEvents();
    Key(dialog.TermField, Qt::Key_A, Qt::ControlModifier);
    Type(dialog.TermField, "3+");
    messages.clear();
    if (way == 0) Key(dialog.TermField, Qt::Key_Escape);
    if (way == 1) dialog.close();
    if (way == 2) QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.Valid);
  }
}

// Here Enter follows the focus: on a focused Cancel button it cancels, although the dialog's
// default action would be to accept. The same rule is tested for four dialogs at once.
TEST_F(EditorDialogs, EnterOnTheFocusedCancelButtonCancelsWithoutAnyCheck) {
  TRezObj* a = Point(0, 0, "A");
  // The slider runs from 0 to 2 and stands at 1.
  auto* slider = static_cast<TGNumberObj*>(list->AddObject(TGNumberObj::Create(list.get(), true, 0, 1, 2, 100)));
  TWertEingabeDlg value(nullptr, TCommandId::CircleWithRadius, {100, 100}, list.get(), nullptr, "");
  TKoordEingabeDlg coordinates(nullptr, {100, 100}, list.get(), nullptr, "", "");
  TRangeEditWin range(nullptr, *slider, "Zahlobjekt", {20, 20});
  TObjNameDlg name(nullptr);
  name.SetObject(*a);
  struct Case {
    QDialog* dialog;
    QPushButton* cancel;
    QWidget* field;
  } cases[] = {{&value, value.CancelButton, value.TermField},
               {&coordinates, coordinates.CancelButton, coordinates.XField},
               {&range, range.CancelButton, range.UpperEdit},
               {&name, name.CancelButton, name.NameEdit}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog->windowTitle().toStdString());
    ShowActive(*c.dialog);
    // What stands in the field would be refused or would change the object.
    c.field->setFocus();
    Key(c.field, Qt::Key_A, Qt::ControlModifier);
    Key(c.field, Qt::Key_Delete);
    // Together with the "_" typed at the start, this leaves content that an accept would not pass
    // over: a name beginning with "_" is refused with a message, and a 9 in the range window would
    // move the upper bound away from 2.
    Type(c.field, "9");
    Key(c.field, Qt::Key_Home);
    Type(c.field, "_");
    c.cancel->setFocus();
    // Cleared after the focus has moved to the button, so that only messages caused by the Enter
    // key are counted.
    messages.clear();
    Key(c.cancel, Qt::Key_Return);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(c.dialog->isVisible());
    EXPECT_EQ(c.dialog->result(), QDialog::Rejected);
  }
  EXPECT_EQ(a->GetName(), "A");
  EXPECT_DOUBLE_EQ(slider->MaxValue, 2);
}

// The caption depends on the command alone and can be asked for without a dialog. A command
// without a caption of its own gets the general "Wert-Eingabe".
TEST_F(EditorDialogs, CaptionsAndStartTextsByCommand) {
  struct Case {
    TCommandId kind;
    const char* caption;
  } cases[] = {{TCommandId::CircleWithRadius, " Kreisradius : "},
               {TCommandId::LineAtAngle, " Winkelgr\xF6\xDF" "e : "},
               {TCommandId::EditRadiusTerm, " Kreisradius : "},
               {TCommandId::EditAngleTerm, " Winkelgr\xF6\xDF" "e : "},
               {TCommandId::NewTermObject, " Term : "},
               {TCommandId::FunctionGraph, " Funktions-Term f(x) = "},
               {TCommandId::EditFunctionTerm, " Funktions-Term f(x) = "},
               {TCommandId::None, "Wert-Eingabe"}};
  for (const Case& c : cases)
    EXPECT_EQ(TWertEingabeDlg::CaptionFor(c.kind), c.caption) << static_cast<int>(c.kind);
  // A term with markup characters stands in the field as typed.
  TWertEingabeDlg dialog(nullptr, TCommandId::FunctionGraph, {0, 0}, list.get(), nullptr, "if(x<1;x;2)");
  // The field holds marked-up text, so the "<" must be escaped on the way in and restored on the
  // way out. Read as a tag, it would swallow part of the term.
  EXPECT_EQ(dialog.Term(), "if(x<1;x;2)");
}

TEST_F(EditorDialogs, TheExecutersValueDialogAnswersOnlyForOkayWithAValidTerm) {
  // The term goes in as the start text and comes out as the answer. It changes only when the call
  // returns true.
  std::string term = "45";
  WhenModal([] {
    // The start text is selected when the dialog opens, so typing replaces it. Otherwise the
    // result would contain the 45 as well.
    Type(QApplication::focusWidget(), "30");
    Key(QApplication::focusWidget(), Qt::Key_Return);
  });
  ASSERT_TRUE(RunValueDialog(nullptr, TCommandId::LineAtAngle, {50, 50}, list.get(), nullptr, term));
  EXPECT_EQ(term, "30");
  WhenModal([] { Key(QApplication::focusWidget(), Qt::Key_Escape); });
  EXPECT_FALSE(RunValueDialog(nullptr, TCommandId::LineAtAngle, {50, 50}, list.get(), nullptr, term));
  EXPECT_EQ(term, "30");
}

TEST_F(EditorDialogs, AnObjectNamedInTheDialogGoesToItsActiveField) {
  TRezObj* a = Point(1, 2, "A");
  TRezObj* slider = list->AddObject(TGNumberObj::Create(list.get(), true, 0, 1, 5, 100));
  slider->Name = "t";
  TKoordEingabeDlg dialog(nullptr, {0, 0}, list.get(), nullptr, "", "");
  ShowActive(dialog);
  Type(dialog.XField, "2*");
  // The name goes to the field that has the focus, first X, then Y. The number's name arrives with
  // a blank on either side, the point's name without; TermOf drops such blanks, so "2* t " is read
  // as "2*t".
  dialog.InsertObjectName(*slider);
  dialog.YField->setFocus();
  Type(dialog.YField, "y(");
  dialog.InsertObjectName(*a);
  Type(dialog.YField, ")");
  EXPECT_EQ(TTermForm::FirstLine(*dialog.XField), "2* t ");
  EXPECT_EQ(TTermForm::FirstLine(*dialog.YField), "y(A)");
  Key(dialog.YField, Qt::Key_Return);
  EXPECT_TRUE(dialog.Valid);
  EXPECT_EQ(TTermForm::TermOf(*dialog.XField), "2*t");
}

// ---- Coordinate dialog ---------------------------------------------------------------------

TEST_F(EditorDialogs, TheCoordinateDialogChecksXThenY) {
  Point(1, 2, "A");
  TRezObj* p = list->AddObject(TGXPoint::Create(list.get(), "1", "x(A)", true));
  p->Name = "P";
  // The point itself is passed so that the dialog can find a term that refers back to it.
  TKoordEingabeDlg dialog(nullptr, {80, 80}, list.get(), p, "1", "x(A)");
  ShowActive(dialog);
  QApplication::processEvents();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Koordinaten eingeben :"));
  EXPECT_EQ(Focused(), dialog.XField);
  EXPECT_EQ(Plain(*dialog.XField), "1");
  EXPECT_EQ(Plain(*dialog.YField), "x(A)");
  // Entering a field puts the caret at the end of its line.
  Key(dialog.XField, Qt::Key_Tab);
  EXPECT_EQ(Focused(), dialog.YField);
  EXPECT_EQ(dialog.YField->Edit().CaretPos(), (TTextPos{4, 0}));
  // X holds a valid 1, so the check passes on to Y, now "x(A)+x(P)". The point's own name stands
  // at index 7 there.
  Type(dialog.YField, "+x(P)");
  Shoot(dialog, "dialog-coordinates.png");
  messages.clear();
  Key(dialog.YField, Qt::Key_Return);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], MsgText[85]);  // the point would depend on itself
  EXPECT_EQ(Focused(), dialog.YField);
  EXPECT_EQ(dialog.YField->Edit().CaretPos(), (TTextPos{7, 0}));  // before the point's own name
  Key(dialog.YField, Qt::Key_End);
  // The five steps back remove exactly "+x(P)", which makes Y valid again. End is needed first
  // because the refusal has left the caret in the middle of the line.
  for (int i = 0; i < 5; ++i) Key(dialog.YField, Qt::Key_Backspace);
  dialog.XField->setFocus();
  // Entering the field has put the caret behind its single character, so one Backspace empties it.
  // With Y valid, the message can only come from X.
  Key(dialog.XField, Qt::Key_Backspace);
  messages.clear();
  Key(dialog.XField, Qt::Key_Return);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], MsgText[34]);
  Type(dialog.XField, "2");
  Key(dialog.XField, Qt::Key_Return);
  EXPECT_TRUE(dialog.Valid);
  EXPECT_EQ(TTermForm::FirstLine(*dialog.XField), "2");
  EXPECT_EQ(TTermForm::FirstLine(*dialog.YField), "x(A)");
}

// ---- Term edit dialog ----------------------------------------------------------------------

TEST_F(EditorDialogs, TheTermEditDialogShowsAndSetsTheOptions) {
  Point(1, 2, "A");
  // Named T1 on the next line, so that the term can be made to refer to its own object later on.
  auto* t = static_cast<TGTermObj*>(list->AddObject(TGTermObj::Create(list.get(), true, true, "", "x(A)*2")));
  t->Name = "T1";
  TTermEditDlg dialog(nullptr, {60, 60}, list.get(), *t);
  ShowActive(dialog);
  QApplication::processEvents();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Term editieren"));
  EXPECT_EQ(dialog.OptionsGroup->title(), QStringLiteral(" Anzeige-Optionen : "));
  EXPECT_TRUE(dialog.ShowTermBox->isChecked());
  EXPECT_FALSE(dialog.ShowCommentBox->isChecked());
  EXPECT_FALSE(dialog.CommentEdit->isEnabled());
  EXPECT_EQ(dialog.DigitsEdit->minimum(), 2);
  EXPECT_EQ(dialog.DigitsEdit->maximum(), 8);
  EXPECT_EQ(dialog.DigitsEdit->toolTip(), QStringLiteral("Bereich: 2...8"));
  EXPECT_EQ(Focused(), dialog.TermField);
  EXPECT_TRUE(dialog.TermField->Edit().HasSelection());
  // The options enable each other.
  Click(dialog.ShowCommentBox);
  // The comment field is usable only while both the term and the comment are switched on, and
  // ticking the comment box moves the focus into it at once.
  EXPECT_TRUE(dialog.CommentEdit->isEnabled());
  EXPECT_EQ(Focused(), dialog.CommentEdit);
  Type(dialog.CommentEdit, "cm");
  Click(dialog.ShowTermBox);
  EXPECT_FALSE(dialog.ShowNameBox->isEnabled());
  EXPECT_FALSE(dialog.ShowCommentBox->isEnabled());
  EXPECT_FALSE(dialog.CommentEdit->isEnabled());
  // Switching the term off disabled the other options without clearing them: the comment box is
  // still ticked, so its field comes back without another click.
  Click(dialog.ShowTermBox);
  EXPECT_TRUE(dialog.CommentEdit->isEnabled());
  Shoot(dialog, "dialog-term-edit.png");
  // A term that names its own object is refused with a beep, and the dialog stays.
  dialog.TermField->setFocus();
  Key(dialog.TermField, Qt::Key_A, Qt::ControlModifier);
  Type(dialog.TermField, "val(T1)+1");
  // The beep counter runs on across tests, so the check compares it with its value just before the
  // click.
  const int beeps = plat::BeepCount();
  messages.clear();
  QTest::mouseClick(dialog.OkayButton, Qt::LeftButton);
  EXPECT_EQ(plat::BeepCount(), beeps + 1);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_TRUE(dialog.isVisible());
  Key(dialog.TermField, Qt::Key_A, Qt::ControlModifier);
  Type(dialog.TermField, "x(A)+1");
  dialog.DigitsEdit->setValue(5);
  QTest::mouseClick(dialog.OkayButton, Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(dialog.Valid);
  // The object writes its term in its own form, with blanks around the plus that were not typed.
  EXPECT_EQ(t->GetTermText(), "x(A) + 1");
  EXPECT_EQ(t->GetDigits(), 5);
  EXPECT_EQ(t->Comment, "cm");
  EXPECT_TRUE(t->ShowTerm);
  // A stands at x = 1, so x(A) + 1 gives 2: the object was recalculated with the new term on
  // accepting.
  EXPECT_DOUBLE_EQ(t->Value, 2);
}

// ---- Range window --------------------------------------------------------------------------

TEST_F(EditorDialogs, TheRangeWindowKeepsItsBoundsInOrder) {
  // The slider runs from 0 to 2 and stands at 1. A step of 0 means no fixed step, which the window
  // shows as an unticked box and a disabled field.
  auto* slider = static_cast<TGNumberObj*>(list->AddObject(TGNumberObj::Create(list.get(), true, 0, 1, 2, 100)));
  slider->Name = "t";
  slider->Quant = 0;
  // An object that depends on the slider, to show that the new value is passed on: twice 1 is 2
  // now and twice 3 is 6 at the end.
  auto* twice = static_cast<TGTermObj*>(list->AddObject(TGTermObj::Create(list.get(), true, true, "", "2*t")));
  ASSERT_DOUBLE_EQ(twice->Value, 2);
  TRangeEditWin win(nullptr, *slider, "Zahlobjekt t editieren", {20, 20});
  ShowActive(win);
  QApplication::processEvents();
  EXPECT_EQ(win.LowerEdit->text(), QStringLiteral("0"));
  EXPECT_EQ(win.UpperEdit->text(), QStringLiteral("2"));
  EXPECT_FALSE(win.StepBox->isChecked());
  EXPECT_FALSE(win.StepEdit->isEnabled());
  EXPECT_EQ(win.StepEdit->text(), QStringLiteral("0"));
  // Lower bound 3 over the upper bound 2: the upper bound becomes 4.
  win.LowerEdit->setFocus();
  win.LowerEdit->selectAll();
  Type(win.LowerEdit, "3");
  // The bounds are put in order when the field loses the focus, not with each key. The value 1 is
  // now below the range and is lifted to the new lower bound 3.
  Key(win.LowerEdit, Qt::Key_Tab);
  EXPECT_EQ(win.UpperEdit->text(), QStringLiteral("4"));
  EXPECT_EQ(win.ValueEdit->text(), QStringLiteral("3"));
  // The box takes the slider's step, or the default one where that is smaller.
  slider->Quant = 1e-6;
  Click(win.StepBox);
  EXPECT_TRUE(win.StepEdit->isEnabled());
  EXPECT_DOUBLE_EQ(win.StepEdit->Value(), 0.001);
  // A step larger than the range becomes a power of ten below it.
  win.StepEdit->setFocus();
  win.StepEdit->selectAll();
  // The range is 3 to 4 by now, so a step of 7 doesn't fit and becomes 1.
  Type(win.StepEdit, "7");
  Key(win.StepEdit, Qt::Key_Tab);
  EXPECT_DOUBLE_EQ(win.StepEdit->Value(), 1);
  Shoot(win, "dialog-range.png");
  Click(win.StepBox);
  EXPECT_EQ(win.StepEdit->text(), QStringLiteral("0"));
  EXPECT_FALSE(win.StepEdit->isEnabled());
  // Ticking the box again reads the step from the slider anew. It still has 1e-6 there, so the
  // default 0.001 is used and the 1 from before is forgotten; the slider ends with 0.001.
  Click(win.StepBox);
  Key(win.StepEdit, Qt::Key_Return);
  EXPECT_FALSE(win.isVisible());
  EXPECT_EQ(win.result(), QDialog::Accepted);
  EXPECT_DOUBLE_EQ(slider->MinValue, 3);
  EXPECT_DOUBLE_EQ(slider->MaxValue, 4);
  EXPECT_DOUBLE_EQ(slider->Value, 3);
  EXPECT_DOUBLE_EQ(slider->Quant, 0.001);
  // What depends on the slider follows it, and no drag is left behind.
  EXPECT_DOUBLE_EQ(twice->Value, 6);
  EXPECT_EQ(list->Drag().Dragged(), nullptr);
}

// Keys that can't continue a number are dropped with a beep and the text stays as it was. The
// three beeps counted here are the second ".", the "." after the exponent and the "x".
TEST_F(EditorDialogs, TheNumberFieldFiltersKeys) {
  TFloatEdit edit;
  ShowActive(edit);
  edit.setFocus();
  edit.selectAll();
  const int beeps = plat::BeepCount();
  Type(&edit, "1.5.2");  // the second "." is refused
  EXPECT_EQ(edit.text(), QStringLiteral("1.52"));
  EXPECT_EQ(plat::BeepCount(), beeps + 1);
  Type(&edit, "e.");  // no separator after the exponent
  EXPECT_EQ(edit.text(), QStringLiteral("1.52e"));
  Type(&edit, "-3x");
  EXPECT_EQ(edit.text(), QStringLiteral("1.52e-3"));
  EXPECT_EQ(plat::BeepCount(), beeps + 3);
  // The exponent counts in the value: 1.52e-3 is 0.00152.
  EXPECT_DOUBLE_EQ(edit.Value(), 0.00152);
  // The sign at the start is replaced, not doubled.
  Key(&edit, Qt::Key_Home);
  Type(&edit, "-");
  Key(&edit, Qt::Key_Home);
  Type(&edit, "+");
  EXPECT_EQ(edit.text(), QStringLiteral("+1.52e-3"));
  // setText goes past the key filter, so the value has to cope with whatever stands in the field.
  // A comma counts as a decimal separator, and text that is no number leaves the last valid value,
  // here 1.5.
  edit.setText("1,5");
  EXPECT_DOUBLE_EQ(edit.Value(), 1.5);
  edit.setText("abc");
  EXPECT_DOUBLE_EQ(edit.Value(), 1.5);  // the last valid number
}

// ---- Name dialog ---------------------------------------------------------------------------

TEST_F(EditorDialogs, TheNameDialogRefusesBadNamesWithTheirMessage) {
  TRezObj* a = Point(0, 0, "A");
  Point(1, 0, "B");
  TObjNameDlg dialog(nullptr);
  dialog.HideStyleButtons();
  dialog.PlaceAt({300, 200});
  dialog.SetObject(*a);
  ShowActive(dialog);
  QApplication::processEvents();
  EXPECT_EQ(dialog.windowTitle(), plat::ToQString("Objektnamen \xE4ndern"));
  EXPECT_FALSE(dialog.ToolRow->BoldButton->isVisible());
  EXPECT_TRUE(dialog.ToolRow->FontList->isVisible());
  EXPECT_EQ(Focused(), dialog.NameEdit);
  EXPECT_EQ(Plain(*dialog.NameEdit), "A");
  EXPECT_TRUE(dialog.NameEdit->Edit().HasSelection());
  Shoot(dialog, "dialog-name.png");
  // Expected message row and selection for each refused name. The selection marks the fault: the
  // leading "_" at 0 to 1, the blank in "a b" at 1 to 2, and the whole name if it is taken. An
  // empty name has nothing to mark.
  struct Case {
    const char* typed;
    int row;
    int selStart, selEnd;
  } cases[] = {{"", 89, 0, 0}, {"_a", 66, 0, 1}, {"a b", 66, 1, 2}, {"B", 67, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Key(dialog.NameEdit, Qt::Key_A, Qt::ControlModifier);
    // Deleted explicitly because the first case types nothing and would otherwise leave the old
    // name in the field.
    Key(dialog.NameEdit, Qt::Key_Delete);
    Type(dialog.NameEdit, c.typed);
    messages.clear();
    Key(dialog.NameEdit, Qt::Key_Return);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], MsgText[static_cast<std::size_t>(c.row)]);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.NameEdit->Edit().Selection().StartIndex, c.selStart);
    EXPECT_EQ(dialog.NameEdit->Edit().Selection().EndIndex, c.selEnd);
    // The object is renamed only when the name is accepted; a refused attempt must leave it alone.
    EXPECT_EQ(a->GetName(), "A");
  }
  Key(dialog.NameEdit, Qt::Key_A, Qt::ControlModifier);
  Type(dialog.NameEdit, "P1");
  Key(dialog.NameEdit, Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(a->GetName(), "P1");
  EXPECT_TRUE(list->Modified);
  auto* label = dynamic_cast<TGTextObj*>(a->GetNameLabel());
  ASSERT_NE(label, nullptr);
  // The label's text may carry format tags, so they are removed before it is compared with the
  // plain name.
  EXPECT_EQ(StripTags(label->GetText()), "P1");
  EXPECT_TRUE(label->IsVisible());
  EXPECT_EQ(label->LayoutWidth, NameBoxSize.x);
}

TEST_F(EditorDialogs, TheNameFieldGrowsWithTheSizeChosenForTheName) {
  TRezObj* a = Point(0, 0, "A");
  TObjNameDlg dialog(nullptr);
  dialog.SetObject(*a);
  ShowActive(dialog);
  TFormatEditWidget* field = dialog.NameEdit;
  // The height for one line of the start font, taken while the dialog is shown; the growth below
  // is measured against it. A free height of at least 0 means that the text fits into the field.
  const int oneLine = field->height();
  EXPECT_GE(field->Edit().GetFreeHeight(), 0);
  // The name is selected: a larger size applies to it, and the field shows it whole.
  dialog.ToolRow->SizeField->setCurrentText("36");
  emit dialog.ToolRow->SizeField->activated(0);
  QApplication::processEvents();
  EXPECT_EQ(field->Edit().GetFontAt({0, 0})->Size, 36);
  EXPECT_GT(field->height(), oneLine);
  EXPECT_GE(field->Edit().GetFreeHeight(), 0);
  // The dialog has to grow with the field, or the larger name would be cut off at its edge.
  EXPECT_GE(dialog.height(), field->height());
  Shoot(dialog, "dialog-name-large.png");
  // Back to the start font's size: one line of it again.
  field->Edit().SetSelection(0, 0, -1, 0);
  // The -1 as end index reaches the end of the line, so the size is set for the whole name.
  field->Edit().SetFontSize(10);
  EXPECT_EQ(field->height(), oneLine);
}

TEST_F(EditorDialogs, AnAngleSharesItsNamesOnlyWithAngles) {
  TRezObj* a = Point(0, 0, "A");
  TRezObj* b = Point(1, 0, "B");
  TRezObj* c = Point(0, 1, "C");
  TRezObj* w = list->AddObject(TGAngle::Create(list.get(), true, b, a, c));
  w->SetName("w");
  // A second angle, so that the name "v" is already taken by an object of the same kind.
  TRezObj* v = list->AddObject(TGAngle::Create(list.get(), true, c, a, b));
  v->SetName("v");
  TObjNameDlg dialog(nullptr);
  dialog.SetObject(*w);
  ShowActive(dialog);
  // The angle's name is in the Symbol face.
  EXPECT_EQ(dialog.Format.Face, "Symbol");
  EXPECT_EQ(dialog.NameEdit->Edit().GetFontAt({0, 0})->Face, "Symbol");
  Key(dialog.NameEdit, Qt::Key_A, Qt::ControlModifier);
  Type(dialog.NameEdit, "v");
  messages.clear();
  Key(dialog.NameEdit, Qt::Key_Return);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], MsgText[67]);
  Key(dialog.NameEdit, Qt::Key_A, Qt::ControlModifier);
  // "A" belongs to a point. An angle may use it too, so no further message comes and the count
  // stays at one from the refused "v".
  Type(dialog.NameEdit, "A");
  Key(dialog.NameEdit, Qt::Key_Return);
  EXPECT_TRUE(messages.size() == 1u);
  EXPECT_EQ(w->GetName(), "A");
  // The label keeps the Symbol face, also written against the start font.
  auto* label = dynamic_cast<TGTextObj*>(w->GetNameLabel());
  ASSERT_NE(label, nullptr);
  EXPECT_NE(label->GetText().find("Symbol"), std::string::npos) << label->GetText();
  // Opened again, the dialog finds the label's format.
  TObjNameDlg again(nullptr);
  // The format isn't remembered by the dialog: this second one reads the face back from the label
  // that the first one wrote.
  again.SetObject(*w);
  EXPECT_EQ(again.Format.Face, "Symbol");
  EXPECT_EQ(again.NameEdit->Edit().DefaultFont().name, "Symbol");
  EXPECT_EQ(Plain(*again.NameEdit), "A");
  EXPECT_TRUE(again.NameEdit->Edit().HasSelection());  // fewer than two characters
}

TEST_F(EditorDialogs, RenamingAnObjectWithoutALabelLeavesItsFirstChildAlone) {
  TRezObj* a = list->AddObject(TGPoint::CreateAtWorld(list.get(), 0, 0, true));
  a->Name = "A";  // no label yet
  // A's first child is a circle, not a label.
  auto* k = static_cast<TGXCircle*>(list->AddObject(TGXCircle::Create(list.get(), true, "2", a)));
  // Both assertions secure the situation under test: the circle is the first child and there is no
  // label. Code that takes the first child for the label would write the name into the circle.
  ASSERT_EQ(a->Children.Get(0), k);
  ASSERT_EQ(a->GetNameLabel(), nullptr);
  TObjNameDlg dialog(nullptr);
  dialog.SetObject(*a);
  ShowActive(dialog);
  Key(dialog.NameEdit, Qt::Key_A, Qt::ControlModifier);
  Type(dialog.NameEdit, "Z");
  // The whole name is selected by the -1 and then made bold, so the new label must take over the
  // format and not just the letters.
  dialog.NameEdit->Edit().SetSelection(0, 0, -1, 0);
  dialog.NameEdit->Edit().SetBold(true);
  ASSERT_TRUE(dialog.TryAccept());
  EXPECT_EQ(a->GetName(), "Z");
  EXPECT_DOUBLE_EQ(k->Radius, 2);
  EXPECT_TRUE(k->IsValid());
  // The label made by the renaming takes the formatted name.
  auto* label = dynamic_cast<TGTextObj*>(a->GetNameLabel());
  ASSERT_NE(label, nullptr);
  // The label and the circle are pointers to different classes, so one is cast to the common base
  // to make them comparable.
  EXPECT_NE(label, static_cast<TRezObj*>(k));
  EXPECT_EQ(label->GetText(), "<b>Z</b>");
}

// The dialog isn't shown here: keys are sent straight to its field and TryAccept is called
// directly, so the test doesn't depend on the focus.
TEST_F(EditorDialogs, ANumberObjectTakesTheShowNameBox) {
  auto* slider = list->AddObject(TGNumberObj::Create(list.get(), true, 0, 1, 5, 100));
  slider->SetName("t");
  static_cast<TGNumber*>(slider)->SetShowName(false);
  TObjNameDlg dialog(nullptr);
  dialog.SetObject(*slider);
  EXPECT_FALSE(dialog.ShowNameBox->isChecked());
  // The box is taken over together with the name when the dialog accepts.
  dialog.ShowNameBox->setChecked(true);
  Key(dialog.NameEdit, Qt::Key_A, Qt::ControlModifier);
  Type(dialog.NameEdit, "s");
  ASSERT_TRUE(dialog.TryAccept());
  EXPECT_EQ(slider->GetName(), "s");
  EXPECT_TRUE(static_cast<TGNumber*>(slider)->ShowName);
}

// ---- Text window ---------------------------------------------------------------------------

class TextWindow : public EditorDialogs {
 protected:
  void SetUp() override {
    // The base class has to build the construction first, since the new boxes are made for it.
    EditorDialogs::SetUp();
    paintBox.resize(400, 300);
    // Placed away from the desktop's origin, so that a mix-up of paint box and desktop coordinates
    // shows up as an offset of 100 in the position checks.
    paintBox.move(100, 100);
    paintBox.show();
    QApplication::processEvents();
  }
  // A new box as the executer makes it: blank, not yet in the construction.
  TRezObjPtr NewBox(plat::Point at) {
    TRezObjPtr box = TGComment::StaticClass().NewBlank(list.get());
    // The pointer returned here keeps the ownership. The window works on the box through a plain
    // pointer, so the box must outlive it.
    box->InitCreate(list.get(), false);
    box->SetScreenPos(at);
    return box;
  }
  QWidget paintBox;
};

TEST_F(TextWindow, ANewBoxIsAsLargeAsItsTextAndStandsWhereTheTextAreaWas) {
  TRezObjPtr box = NewBox({50, 60});
  TTextWin win(&paintBox, {50, 60}, box.get(), list.get());
  ShowActive(win);
  QApplication::processEvents();
  EXPECT_EQ(win.windowTitle(), QStringLiteral("Kommentartext editieren"));
  EXPECT_GE(win.width(), 265);
  EXPECT_GE(win.height(), 180);
  // The editor's text area opens at the point.
  EXPECT_EQ(paintBox.mapFromGlobal(win.Editor->mapToGlobal(QPoint(0, 0))), QPoint(50, 60));
  EXPECT_EQ(Focused(), win.Editor);
  Type(win.Editor, "Ein Text");
  Key(win.Editor, Qt::Key_Return);
  Type(win.Editor, "in zwei Zeilen");
  Shoot(win, "dialog-text.png");
  // Measured before closing, while the editor still holds the typed lines. The box is expected to
  // be 3 pixels larger than the text in both directions.
  const plat::Point extent = win.Editor->Edit().GetTextExtent();
  // Closing the window takes the text over, unlike Escape. The line break is stored as a tag in
  // the box's text.
  win.close();
  EXPECT_TRUE(win.HasText());
  auto* comment = static_cast<TGComment*>(box.get());
  EXPECT_EQ(comment->GetText(), "Ein Text<br>in zwei Zeilen");
  EXPECT_EQ(comment->LayoutWidth, extent.x + 3);
  EXPECT_EQ(comment->LayoutHeight, extent.y + 3);
  EXPECT_EQ(comment->GetScreenPos(), (plat::Point{50, 60}));
  EXPECT_TRUE(list->Modified);
}

TEST_F(TextWindow, AWindowMovedOffThePaintBoxPutsTheBoxAt20And20) {
  TRezObjPtr box = NewBox({50, 60});
  TTextWin win(&paintBox, {50, 60}, box.get(), list.get());
  ShowActive(win);
  QApplication::processEvents();
  Type(win.Editor, "weg");
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The window's corner now lies near the lower right end of the screen, outside the paint box,
  // which ends at 500,400 on the desktop. A box placed there would be out of view, so the fixed
  // position is used instead.
  win.move(screen.right() - 50, screen.bottom() - 50);
  QApplication::processEvents();
  // Takes the text without closing the window, so the position is worked out from where the window
  // stands now.
  win.Commit();
  EXPECT_TRUE(win.HasText());
  EXPECT_EQ(win.Placed(), (plat::Point{20, 20}));
  EXPECT_EQ(box->GetScreenPos(), (plat::Point{20, 20}));
}

TEST_F(TextWindow, EmptyingAnExistingBoxRemovesItAndEscapeKeepsIt) {
  auto owned = TGComment::Create(list.get(), {30, 40}, 0);
  // The construction owns the box from here on; the plain pointer stays usable while the box is in
  // the list.
  TGComment* box = static_cast<TGComment*>(list->AddObject(std::move(owned)));
  box->SetText("alt");
  {
    TTextWin win(&paintBox, {30, 40}, box, list.get());
    ShowActive(win);
    QApplication::processEvents();
    EXPECT_EQ(Plain(*win.Editor), "alt");
    // The caret starts behind the existing text with nothing selected, so typing adds to it: "alt"
    // would become "alter", had Escape not thrown the change away.
    EXPECT_EQ(win.Editor->Edit().CaretPos(), (TTextPos{3, 0}));
    Type(win.Editor, "er");
    Key(win.Editor, Qt::Key_Escape);
    EXPECT_FALSE(win.isVisible());
    // After Escape the answer concerns the box's old text, not the editor's, so the box counts as
    // filled and is kept.
    EXPECT_TRUE(win.HasText());
    EXPECT_EQ(box->GetText(), "alt");
  }
  {
    TTextWin win(&paintBox, {30, 40}, box, list.get());
    ShowActive(win);
    QApplication::processEvents();
    Type(win.Editor, "!");
    // Plain Enter starts a new line in this window, so taking the text by key needs Ctrl.
    Key(win.Editor, Qt::Key_Return, Qt::ControlModifier);  // Ctrl+Enter takes the text
    EXPECT_TRUE(win.HasText());
    EXPECT_EQ(box->GetText(), "alt!");
    EXPECT_EQ(box->GetScreenPos(), (plat::Point{30, 40}));  // not moved: where it was
  }
  TTextWin win(&paintBox, {30, 40}, box, list.get());
  ShowActive(win);
  QApplication::processEvents();
  Key(win.Editor, Qt::Key_A, Qt::ControlModifier);
  Key(win.Editor, Qt::Key_Delete);
  win.close();
  // This answer is what tells the caller that the box has become empty.
  EXPECT_FALSE(win.HasText());
}

TEST_F(TextWindow, TheWindowGrowsWhenTheTextNeedsRoom) {
  TRezObjPtr box = NewBox({10, 10});
  TTextWin win(&paintBox, {10, 10}, box.get(), list.get());
  ShowActive(win);
  QApplication::processEvents();
  TFormatEdit& e = win.Editor->Edit();
  // Height of a line in pixels from the font size in points, at 96 pixels and 72 points to the
  // inch: size 10 gives 13.33, rounded to 13, and the window would grow to 2 * 13 + 10 = 36 free
  // pixels.
  const int line = static_cast<int>(std::lround(96 * e.CurrentFormat().Size / 72.0));
  int grown = 0;
  // Adds empty lines until the window grows for the first time. The limit of 40 keeps the test
  // from running on if it doesn't.
  for (int i = 0; i < 40 && grown == 0; ++i) {
    const int before = win.height();
    Key(win.Editor, Qt::Key_Return);
    // The new size is in effect only after pending events are handled; measured earlier, the
    // growth could be missed.
    QApplication::processEvents();
    grown = win.height() - before;
    // The free height fell below two lines: the window grew by what was missing and 10
    // more, so that two lines and 10 pixels are free now.
    if (grown != 0) {
      EXPECT_EQ(e.GetFreeHeight(), 2 * line + 10);
    }
  }
  // The exact check inside the loop runs only after growth, so this one makes a window that stays
  // as it is fail the test.
  EXPECT_GT(grown, 0);
  EXPECT_GE(e.GetFreeHeight(), 2 * line);
}

}  // namespace
