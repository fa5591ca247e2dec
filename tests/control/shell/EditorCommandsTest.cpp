// The commands that ask for a term, a value, a range, a name or a text open their dialogs
// over the control, and what the user types there builds or changes the objects.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/GlobVars.h"
#include "control/FormatEditWidget.h"
#include "control/PlanoxaXWidget.h"
#include "control/dialogs/NameDialog.h"
#include "control/dialogs/TermDialogs.h"
#include "control/dialogs/TextWin.h"
#include "model/RezNumbers.h"
#include "model/RezObj.h"
#include "model/RezPoint.h"
#include "objects/AngleLines.h"
#include "objects/RezCircle.h"
#include "objects/RezText.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/Timer.h"

namespace {

// Falls back to the working directory when the variable is unset, so "segments.pnz" then means
// "./examples/segments.pnz".
std::string Example(const std::string& name) {
  const char* src = std::getenv("PLANOXA_SOURCE_DIR");
  return std::string(src ? src : ".") + "/examples/" + name;
}

// Loads segments.pnz into a shown control for each test. A test arms WhenShown first and calls the
// command second: the command runs its dialog modally and returns once the dialog has closed, so
// the armed step has to do the typing from inside that call.
class EditorCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Message boxes are collected instead of shown, so none can block a test. The former handler
    // is kept for TearDown to put back.
    old_ = plat::SetMessageBoxHandler([this](plat::MessageKind, const std::string& t) { messages.push_back(t); });
    control_ = new TPlanoxaX();
    control_->resize(640, 480);
    control_->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(control_->PutDataFile(Example("segments.pnz")), plx::kOk);
    // Loading goes on after PutDataFile has returned, driven by the manual clock. The loop grants
    // it at most 3000 simulated milliseconds in steps of 50 and takes more than five objects as
    // the sign that the drawing is there.
    for (int t = 0; t < 3000 && !(list() && list()->Count() > 5); t += 50) {
      clock_.Advance(50);
      plat::ProcessPendingMessages();
      QCoreApplication::processEvents();
    }
    ASSERT_NE(list(), nullptr);
  }
  void TearDown() override {
    // A step whose window did not come is still polling. Its timer goes first, so it cannot fire
    // on something that opens while the control is released.
    for (QTimer* t : watchers_) delete t;
    if (control_) control_->Release();
    // What the release has posted runs while the collecting handler is still installed. That
    // handler captures this fixture, so the old one must be back before the fixture is destroyed.
    plat::ProcessPendingMessages();
    QCoreApplication::processEvents();
    plat::SetMessageBoxHandler(old_);
  }
  TRezObjListe* list() const { return control_->Construction(); }
  TCmdExecuter& ex() const { return *control_->Executer(); }
  // Returns the first object of that name in list order, or nullptr when there is none.
  TRezObj* Named(const std::string& name) {
    for (int i = 0; i < list()->Count(); ++i)
      if (list()->Get(i)->GetName() == name) return list()->Get(i);
    return nullptr;
  }
  // Runs `step` on the next modal window that shows.
  void WhenShown(std::function<void(QWidget*)> step) {
    auto* timer = new QTimer;
    watchers_.push_back(timer);
    timer->setInterval(5);
    // The timer is also the context object of the connection, so deleting it in TearDown ends the
    // polling. Waiting for the focus to be inside the modal window matters because the typing
    // helpers send their keys to whatever widget has it.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
      QWidget* w = QApplication::activeModalWidget();
      QWidget* focus = QApplication::focusWidget();
      if (!w || !w->isVisible() || !focus || focus->window() != w) return;
      // Stopped before the step runs, since the step may process events and would otherwise be
      // started a second time.
      timer->stop();
      step(w);
    });
    timer->start();
  }
  // The receiver is looked up at each call, so a step can type, press Tab and go on typing in the
  // next field.
  static void TypeIntoFocus(const char* text) { QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(text)); }
  static void KeyIntoFocus(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, mods);
  }

  TPlanoxaX* control_ = nullptr;
  plat::ManualClock clock_;
  // Owns the timers, including those that have already fired, until TearDown deletes them.
  std::vector<QTimer*> watchers_;
  std::vector<std::string> messages;
  plat::MessageBoxHandler old_;
};

// The term is asked for before the command is set: AskRadiusTerm leaves it in TermText, and the
// click on A then builds the circle from it.
TEST_F(EditorCommands, TheRadiusCommandAsksForItsTermAndMakesTheCircle) {
  TRezObj* a = Named("A");
  ASSERT_NE(a, nullptr);
  WhenShown([](QWidget* w) {
    EXPECT_NE(dynamic_cast<TWertEingabeDlg*>(w), nullptr);
    TypeIntoFocus("1.5");
    KeyIntoFocus(Qt::Key_Return);
  });
  ASSERT_TRUE(ex().AskRadiusTerm());
  EXPECT_EQ(ex().TermText, "1.5");
  ex().SetCommand(TCommandId::CircleWithRadius);
  // The mouse comes over the point, then clicks it.
  QTest::mouseMove(control_->PaintBox(), QPoint(a->ScreenX, a->ScreenY));
  QTest::mouseClick(control_->PaintBox(), Qt::LeftButton, {}, QPoint(a->ScreenX, a->ScreenY));
  // A newly made object is the last active one of the list, so the cast checks both that something
  // was made and that it is a circle.
  auto* circle = dynamic_cast<TGXCircle*>(list()->Get(list()->LastActive()));
  ASSERT_NE(circle, nullptr);
  EXPECT_DOUBLE_EQ(circle->Radius, 1.5);
  EXPECT_EQ(circle->Parents.Get(0), a);

  // Its radius term again, from the context menu: a term of its own radius is refused.
  WhenShown([](QWidget* w) {
    auto* dialog = dynamic_cast<TWertEingabeDlg*>(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TTermForm::FirstLine(*dialog->TermField), "1.5");
    // Ctrl+A selects the old term, so that what is typed next replaces it instead of being added
    // to it.
    KeyIntoFocus(Qt::Key_A, Qt::ControlModifier);
    TypeIntoFocus(("radius(" + dialog->Edited->GetName() + ")").c_str());
    KeyIntoFocus(Qt::Key_Return);
    // The refused term leaves the dialog open, which lets the same step correct it to 2.5 and
    // accept.
    EXPECT_TRUE(dialog->isVisible());
    KeyIntoFocus(Qt::Key_A, Qt::ControlModifier);
    TypeIntoFocus("2.5");
    KeyIntoFocus(Qt::Key_Return);
  });
  // Cleared so that the comparison below sees the messages of this edit alone: one for the refused
  // term, none for the accepted one.
  messages.clear();
  ex().SetCommand(TCommandId::EditRadiusTerm);
  ex().ApplyToObject(circle, 0);
  EXPECT_EQ(messages, (std::vector<std::string>{MsgText[85]}));
  EXPECT_DOUBLE_EQ(circle->Radius, 2.5);
}

TEST_F(EditorCommands, TheAngleLineAsksForItsAngleAndTakesTheSideFromAThirdPoint) {
  TRezObj* f = Named("F");
  TRezObj* g = Named("G");
  TRezObj* a = Named("A");
  ASSERT_TRUE(f && g && a);
  WhenShown([](QWidget* w) {
    auto* dialog = dynamic_cast<TWertEingabeDlg*>(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(" Winkelgr\u00f6\u00dfe : "));
    EXPECT_EQ(TTermForm::FirstLine(*dialog->TermField), "45");
    // Typed over the offered 45 without selecting it first. TermText is "30" afterwards and not
    // "4530", so the dialog opens with its term selected.
    TypeIntoFocus("30");
    KeyIntoFocus(Qt::Key_Return);
  });
  ASSERT_TRUE(ex().AskAngleTerm());
  EXPECT_EQ(ex().TermText, "30");
  // A plain number leaves the side open: the third point decides it.
  EXPECT_TRUE(ex().AskOrientation);
  ex().SetCommand(TCommandId::LineAtAngle);
  // The order of the clicks counts: F and G become parents 0 and 1, while A settles the sign of
  // the angle.
  for (TRezObj* p : {f, g, a}) {
    QTest::mouseMove(control_->PaintBox(), QPoint(p->ScreenX, p->ScreenY));
    QTest::mouseClick(control_->PaintBox(), Qt::LeftButton, {}, QPoint(p->ScreenX, p->ScreenY));
  }
  auto* line = dynamic_cast<TGXLine*>(list()->Get(list()->LastActive()));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Parents.Get(0), f);
  EXPECT_EQ(line->Parents.Get(1), g);
  // A lies clockwise of G->F: the angle turns that way.
  EXPECT_EQ(line->TermText(), "-30");
  // Angle is kept in radians, so it is turned into degrees for the comparison.
  EXPECT_NEAR(line->Angle * 180 / M_PI, -30, 1e-9);

  // The angle again, from the line's context menu.
  WhenShown([](QWidget* w) {
    auto* dialog = dynamic_cast<TWertEingabeDlg*>(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TTermForm::FirstLine(*dialog->TermField), "-30");
    KeyIntoFocus(Qt::Key_A, Qt::ControlModifier);
    // B has the x coordinate -1, so the term gives 2 * (-1) + 62 = 60 degrees.
    TypeIntoFocus("2*x(B)+62");
    KeyIntoFocus(Qt::Key_Return);
  });
  ex().SetCommand(TCommandId::EditAngleTerm);
  ex().ApplyToObject(line, 0);
  EXPECT_NEAR(line->Angle * 180 / M_PI, 60, 1e-9);
  // The point the term names became a parent: the angle follows it.
  EXPECT_TRUE(line->Parents.Contains(Named("B")));
}

// The point starts at the terms "1" and "x(A)". Both are replaced in one visit to the dialog, and
// the values must follow the new terms at once.
TEST_F(EditorCommands, TheCoordinateTermsOfAPointChangeInTheirDialog) {
  TRezObj* p = list()->AddObject(TGXPoint::Create(list(), "1", "x(A)", true));
  ASSERT_NE(p, nullptr);
  p->SetName("P");
  WhenShown([](QWidget* w) {
    auto* dialog = dynamic_cast<TKoordEingabeDlg*>(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TTermForm::FirstLine(*dialog->XField), "1");
    EXPECT_EQ(TTermForm::FirstLine(*dialog->YField), "x(A)");
    KeyIntoFocus(Qt::Key_A, Qt::ControlModifier);
    TypeIntoFocus("2");
    // Tab leads from the x field to the y field, and the Return after it accepts both terms
    // together.
    KeyIntoFocus(Qt::Key_Tab);
    KeyIntoFocus(Qt::Key_A, Qt::ControlModifier);
    TypeIntoFocus("y(B)");
    KeyIntoFocus(Qt::Key_Return);
  });
  ex().SetCommand(TCommandId::EditCoordinateTerms);
  ex().ApplyToObject(p, 0);
  auto* point = static_cast<TGXPoint*>(p);
  EXPECT_EQ(point->XText(), "2");
  EXPECT_EQ(point->YText(), "y(B)");
  EXPECT_DOUBLE_EQ(point->X, 2);
  // This is the y coordinate of B, reached through the term and not typed as a number.
  EXPECT_DOUBLE_EQ(point->Y, 3);
  EXPECT_FALSE(ex().DialogOpen());
}

TEST_F(EditorCommands, ANewTermObjectAndItsEditDialog) {
  WhenShown([](QWidget*) {
    TypeIntoFocus("2*3");
    KeyIntoFocus(Qt::Key_Return);
  });
  ex().SetCommand(TCommandId::NewTermObject);
  // The command needs no click in the drawing: executing it opens the dialog, and the object
  // exists when the call returns.
  ex().ExecuteCommand(0, 0);
  auto* term = dynamic_cast<TGTermObj*>(list()->Get(list()->LastActive()));
  ASSERT_NE(term, nullptr);
  EXPECT_DOUBLE_EQ(term->Value, 6);
  WhenShown([](QWidget* w) {
    auto* dialog = dynamic_cast<TTermEditDlg*>(w);
    ASSERT_NE(dialog, nullptr);
    KeyIntoFocus(Qt::Key_A, Qt::ControlModifier);
    TypeIntoFocus("2*4");
    dialog->DigitsEdit->setValue(6);
    QTest::mouseClick(dialog->OkayButton, Qt::LeftButton);
  });
  // EditTermObject takes no argument and works on CurrentObject, which therefore has to be set
  // first.
  ex().CurrentObject = term;
  ex().EditTermObject();
  EXPECT_DOUBLE_EQ(term->Value, 8);
  EXPECT_EQ(term->GetDigits(), 6);
}

TEST_F(EditorCommands, RenamingFromTheCommandRenamesAndLabels) {
  TRezObj* a = Named("A");
  ASSERT_NE(a, nullptr);
  WhenShown([](QWidget* w) {
    EXPECT_NE(dynamic_cast<TObjNameDlg*>(w), nullptr);
    TypeIntoFocus("Q");
    KeyIntoFocus(Qt::Key_Return);
  });
  ex().RenameObject(a);
  EXPECT_EQ(a->GetName(), "Q");
  auto* label = dynamic_cast<TGTextObj*>(a->GetNameLabel());
  ASSERT_NE(label, nullptr);
  // The label is searched for the letter and not compared as a whole, so formatting around the
  // name does not matter.
  EXPECT_NE(label->GetText().find('Q'), std::string::npos);
  EXPECT_FALSE(ex().DialogOpen());
}

TEST_F(EditorCommands, ANewTextBoxAndEmptyingItAgain) {
  // Index of the last object before the box is made: one higher afterwards means one new object,
  // the same again means the box is gone.
  const int before = list()->LastActive();
  WhenShown([](QWidget* w) {
    auto* win = dynamic_cast<TTextWin*>(w);
    ASSERT_NE(win, nullptr);
    TypeIntoFocus("Notiz");
    // Closing the window keeps the typed text, whereas Escape further down drops it.
    win->close();
  });
  ex().LastPoint = {60, 70};
  ex().SetCommand(TCommandId::NewTextBox);
  ex().ExecuteCommand(60, 70);
  ASSERT_EQ(list()->LastActive(), before + 1);
  auto* box = dynamic_cast<TGComment*>(list()->Get(list()->LastActive()));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetText(), "Notiz");
  EXPECT_TRUE(box->IsVisible());
  EXPECT_EQ(box->GetScreenPos(), (plat::Point{60, 70}));
  // Escape leaves the box as it was, drawn again.
  WhenShown([](QWidget*) {
    TypeIntoFocus("xyz");
    KeyIntoFocus(Qt::Key_Escape);
  });
  ex().EditComment(box);
  EXPECT_EQ(box->GetText(), "Notiz");
  EXPECT_TRUE(box->IsShown());
  EXPECT_FALSE(box->AndMask.IsEmpty());
  WhenShown([](QWidget* w) {
    KeyIntoFocus(Qt::Key_A, Qt::ControlModifier);
    KeyIntoFocus(Qt::Key_Delete);
    w->close();
  });
  ex().EditComment(box);
  // A box left empty is taken out of the list, so the last index is back at its starting value.
  EXPECT_EQ(list()->LastActive(), before);
}

TEST_F(EditorCommands, TheSliderRangeWindowSetsTheRange) {
  TRezObj* s = list()->AddObject(TGNumberObj::Create(list(), true, 0, 1, 5, 200));
  s->Name = "k";
  auto* slider = static_cast<TGNumberObj*>(s);
  WhenShown([](QWidget* w) {
    auto* win = dynamic_cast<TRangeEditWin*>(w);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Zahlobjekt k editieren"));
    // The upper limit is focused directly, so the lower one keeps its 0 when Return accepts the
    // window.
    win->UpperEdit->setFocus();
    win->UpperEdit->selectAll();
    TypeIntoFocus("10");
    KeyIntoFocus(Qt::Key_Return);
  });
  ex().CurrentObject = slider;
  ex().EditNumberRange();
  EXPECT_DOUBLE_EQ(slider->MaxValue, 10);
  EXPECT_DOUBLE_EQ(slider->MinValue, 0);
}

}  // namespace
