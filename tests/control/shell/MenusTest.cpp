// The control's menus, keys and tool buttons, driven by simulated input: context menus
// and their commands, the colour dialog and attribute menus, the main menu's save with
// its file dialog, the keys, and the tool buttons.
#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTranslator>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/GlobVars.h"
#include "control/ControlMenus.h"
#include "control/ControlMenusWidget.h"
#include "control/FileIO.h"
#include "control/PlanoxaXWidget.h"
#include "control/ToolBarWidget.h"
#include "model/RezObj.h"
#include "model/RezPoint.h"
#include "objects/RezDerivedPoints.h"
#include "platform/Messages.h"
#include "platform/QtBridge.h"
#include "platform/Text1252.h"
#include "platform/Timer.h"
#include "support/TempDir.h"

namespace {

using plat_test::TempDir;
using plat_test::TestOutputPath;

// Example("") gives the examples folder with a trailing slash, which the test of the save dialog's
// starting folder relies on.
std::string Example(const std::string& name) {
  const char* src = std::getenv("PLANOXA_SOURCE_DIR");
  return std::string(src ? src : ".") + "/examples/" + name;
}

// Reads in binary mode so that line ends stay as they are in the file. A file that cannot be
// opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// An executer that notes the animation keys it gets.
class TKeyNotingExecuter : public TCmdExecuter {
 public:
  using TCmdExecuter::TCmdExecuter;
  // The key is noted and then handed on, so the control behaves as it would with a plain executer.
  bool AnimationKey(char key, TShiftState shift) override {
    keys += key;
    return TCmdExecuter::AnimationKey(key, shift);
  }
  std::string keys;
};

// The control's windows for its executer, with a step that runs while one of them opens
// (as a host's own code may run during a modal window).
struct THookedDialogs : TExecuterDialogs {
  // The hook is taken out before it runs, so it works once: a window opened by the step itself
  // does not start it again. The local copy also keeps the function alive while it runs.
  void Opening() {
    if (auto step = std::exchange(whileOpen, nullptr)) step();
  }
  // This and the three methods below run the hook first and then pass the call on to the control.
  // A step set in whileOpen therefore acts in the middle of an executer step, just before the real
  // window opens.
  void ShowMessage(plat::MessageKind kind, const std::string& text) override {
    Opening();
    control->ShowMessage(kind, text);
  }
  bool AskYesNo(const std::string& question) override {
    Opening();
    return control->AskYesNo(question);
  }
  int ChooseFromList(plat::Point screen, const std::vector<std::string>& lines) override {
    Opening();
    return control->ChooseFromList(screen, lines);
  }
  bool ShowTaskResult(bool success, bool offerLink) override {
    Opening();
    return control->ShowTaskResult(success, offerLink);
  }
  // Set from the executer factory in SetUp and not owned here.
  TExecuterDialogs* control = nullptr;
  std::function<void()> whileOpen;
};

// Drives the control by simulated mouse and key input. Menus and dialogs may run their own event
// loops inside the click that opens them, so a test arms its answers with WhenShown before it
// clicks, and a chain of windows is answered by steps that arm the next step. RunUntil then waits
// for what arrives later through posted messages.
class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory lets the test put its own executer into the control. The dialogs interface the
    // control passes in is wrapped by dialogs_, which the executer reaches through a pointer, so
    // the fixture has to live longer than the executer.
    control_ = new TPlanoxaX([this](plat::WindowHandle w, TExecuterToolBar* t, TExecuterPaintBox* p, TExecuterDialogs* d) {
      dialogs_.control = d;
      return std::make_unique<TKeyNotingExecuter>(std::move(w), t, p, &dialogs_);
    });
    control_->resize(640, 480);
    control_->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The steps hold references to locals of the test body, which has ended by now, so a timer
    // that is still polling must go before events are processed below.
    for (QTimer* t : watchers_) delete t;
    // Null in the tests that have released the control themselves.
    if (control_) control_->Release();
    plat::ProcessPendingMessages();
    QCoreApplication::processEvents();
  }
  // Moves the simulated time on in steps of 50 ms, so the duration is rounded up: Wait(60)
  // advances by 100. After each step the posted messages run before Qt's events.
  void Wait(int ms) {
    for (int t = 0; t < ms; t += 50) {
      clock_.Advance(50);
      plat::ProcessPendingMessages();
      QCoreApplication::processEvents();
    }
  }
  void Load(const std::string& path) {
    ASSERT_EQ(control_->PutDataFile(path), plx::kOk);
    // Waits up to 3000 simulated milliseconds for the drawing. The two checks below make the
    // failure visible if it has not come by then.
    for (int t = 0; t < 3000 && !(control_->Construction() && control_->Construction()->Count() > 5); t += 50) Wait(50);
    ASSERT_NE(control_->Construction(), nullptr);
    ASSERT_GT(control_->Construction()->Count(), 5);
  }
  // Lets posted messages and events run until `done` holds (or a second has passed).
  // Gives up after 20 s: a dialog of a sanitizer build on a busy machine may take seconds
  // to show.
  void RunUntil(const std::function<bool()>& done) {
    // Real time, unlike clock_, which stands still in this loop. A condition that depends on the
    // simulated clock has to be reached with Wait.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20000) {
      plat::ProcessPendingMessages();
      QCoreApplication::processEvents();
      // Besides sparing the processor, the short wait lets the 5 ms timers of WhenShown fire.
      QTest::qWait(5);
    }
  }
  // Runs `step` on the next popup or modal window that shows, other than `notThis`.
  void WhenShown(std::function<void(QWidget*)> step, QWidget* notThis = nullptr) {
    auto* timer = new QTimer;
    watchers_.push_back(timer);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step, notThis] {
      // An open menu is looked at before a modal window. While a menu that led to a dialog is
      // still closing, it may be found here again, which is why a step started from a menu passes
      // that menu as notThis.
      QWidget* w = QApplication::activePopupWidget();
      if (!w) w = QApplication::activeModalWidget();
      if (!w || w == notThis || !w->isVisible()) return;
      // Stopped before the step, because a step often opens the next window and thereby a nested
      // event loop in which this timer would fire again.
      timer->stop();
      step(w);
    });
    timer->start();
  }
  // Gives the first object of that name, or nullptr. It needs a loaded construction.
  TRezObj* Named(const std::string& name) {
    TRezObjListe* list = control_->Construction();
    for (int i = 0; i < list->Count(); ++i)
      if (list->Get(i)->GetName() == name) return list->Get(i);
    return nullptr;
  }
  // The object's screen coordinates are used directly as positions in the paint box.
  QPoint At(const TRezObj* obj) const { return QPoint(obj->ScreenX, obj->ScreenY); }
  void RightClick(QPoint p) { QTest::mouseClick(control_->PaintBox(), Qt::RightButton, {}, p); }
  // The commands of a menu in their order, read from the data of its actions. Separators carry no
  // command and are left out.
  static std::vector<int> Tags(QMenu* menu) {
    std::vector<int> tags;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) tags.push_back(a->data().toInt());
    return tags;
  }
  static QAction* ActionTagged(QMenu* menu, int tag) {
    for (QAction* a : menu->actions())
      if (!a->isSeparator() && a->data().toInt() == tag) return a;
    return nullptr;
  }
  static void Choose(QMenu* menu, int tag) {
    QAction* a = ActionTagged(menu, tag);
    // A missing item would leave the menu open and its event loop waiting, so the menu is closed
    // before the check fails.
    if (!a) menu->close();
    ASSERT_NE(a, nullptr) << "no item " << tag;
    // Clicks the middle of the item instead of triggering the action, so that the menu closes and
    // reports its choice the way it does for a user.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
  }
  // Saves a picture to look at. Whether saving succeeded is not checked.
  static void Shoot(QWidget* w, const std::string& name) { w->grab().save(QString::fromStdString(TestOutputPath(name))); }

  // The point of the context menu's commands with "Farbe..." chosen and the colour dialog
  // answered by `answer`.
  void ColourFromMenu(TRezObj* obj, const std::function<void(QColorDialog*)>& answer) {
    bool dialogSeen = false;
    WhenShown([&](QWidget* w) {
      auto* menu = qobject_cast<QMenu*>(w);
      ASSERT_NE(menu, nullptr);
      // Armed before the item is chosen, because the choice leads to the dialog and control may
      // not return here until the dialog is closed.
      WhenShown(
          [&](QWidget* d) {
            auto* dialog = qobject_cast<QColorDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            // Set before the answer is given, so the wait below also asks that no modal window is
            // left.
            dialogSeen = true;
            answer(dialog);
          },
          menu);
      Choose(menu, 61);
    });
    RightClick(At(obj));
    RunUntil([&] { return dialogSeen && !QApplication::activeModalWidget(); });
    EXPECT_TRUE(dialogSeen);
  }

  plat::ManualClock clock_;
  THookedDialogs dialogs_;
  TPlanoxaX* control_ = nullptr;
  // Owns the timers of WhenShown. A timer that has fired is stopped but stays here until TearDown.
  std::vector<QTimer*> watchers_;
};

TEST_F(MenusTest, RightClickOnAnObjectOpensItsFilteredContextMenu) {
  Load(Example("segments.pnz"));
  TRezObj* a = Named("A");
  ASSERT_NE(a, nullptr);
  std::vector<int> tags;
  QString name;
  WhenShown([&](QWidget* w) {
    auto* menu = qobject_cast<QMenu*>(w);
    ASSERT_NE(menu, nullptr);
    name = menu->objectName();
    tags = Tags(menu);
    Shoot(menu, "menus-context-point.png");
    // Closes the menu without a choice, which ends the right click that opened it. Name and tags
    // are therefore filled in when RightClick returns.
    QTest::keyClick(menu, Qt::Key_Escape);
  });
  RightClick(At(a));
  EXPECT_EQ(name, "ContextMenu");
  EXPECT_EQ(control_->MenuObject, a);
  // What the point offers, less what a context menu may not carry.
  TPopupMenu full;
  // The expected list is worked out from the object's own menu and the filter, so it follows when
  // either of them changes.
  a->BuildContextMenu(full);
  std::vector<int> expected;
  for (const TMenuItem& item : full.Items)
    if (!item.IsSeparator() && IsContextMenuCmd(item.Tag)) expected.push_back(item.Tag);
  EXPECT_EQ(tags, expected);
  // The colour item must be among them, so two empty lists would not pass as equal.
  EXPECT_NE(std::find(tags.begin(), tags.end(), 61), tags.end());
  // A menu closed without a choice leaves no command.
  EXPECT_EQ(control_->Executer()->Command(), TCommandId::None);
}

TEST_F(MenusTest, ColourChosenFromTheMenuRecoloursTheObject) {
  Load(Example("segments.pnz"));
  TRezObj* a = Named("A");
  ASSERT_NE(a, nullptr);
  ColourFromMenu(a, [&](QColorDialog* dialog) {
    // The colour is set on the dialog and reaches the object through accept, which the test below
    // with reject confirms from the other side.
    dialog->setCurrentColor(QColor(200, 10, 20));
    Shoot(dialog, "menus-colour-dialog.png");
    dialog->accept();
  });
  EXPECT_EQ(a->Color, plat::MakeColor(200, 10, 20));
  EXPECT_EQ(control_->Executer()->Command(), TCommandId::None);
}

TEST_F(MenusTest, CancelledColourDialogLeavesNoCommandForTheNextClick) {
  Load(Example("segments.pnz"));
  TRezObj* a = Named("A");
  TRezObj* b = Named("B");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Both colours are kept: A must not take the cancelled colour, and B must not take it from the
  // click that follows.
  const plat::Color before = a->Color, beforeB = b->Color;
  ColourFromMenu(a, [](QColorDialog* dialog) {
    dialog->setCurrentColor(QColor(1, 200, 3));
    dialog->reject();
  });
  EXPECT_EQ(control_->Executer()->Command(), TCommandId::None);
  // The next click on another object picks it; nothing is recoloured.
  QTest::mouseClick(control_->PaintBox(), Qt::LeftButton, {}, At(b));
  // A second click, in the corner of the drawing, gives a colour command that had stayed behind
  // one more chance to show itself.
  QTest::mouseClick(control_->PaintBox(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(a->Color, before);
  EXPECT_EQ(b->Color, beforeB);
  EXPECT_EQ(control_->Executer()->Command(), TCommandId::None);
}

TEST_F(MenusTest, AttributeMenusSetTheStyleOrLeaveNoCommand) {
  Load(Example("segments.pnz"));
  TRezObj* s1 = Named("s1");
  TRezObj* a = Named("A");
  ASSERT_NE(s1, nullptr);
  ASSERT_NE(a, nullptr);
  // The two end points are needed to work out a place on the line.
  ASSERT_GE(s1->Parents.Count(), 2);
  const TRezObj* p1 = s1->Parents.Get(0);
  const TRezObj* p2 = s1->Parents.Get(1);
  // A quarter of the way along (the middle holds the point C).
  const QPoint onLine(p1->ScreenX + (p2->ScreenX - p1->ScreenX) / 4, p1->ScreenY + (p2->ScreenY - p1->ScreenY) / 4);

  // The line's menu, "dashed" chosen by a click on its picture.
  bool chosen = false;
  WhenShown([&](QWidget* w) {
    auto* menu = qobject_cast<QMenu*>(w);
    ASSERT_NE(menu, nullptr);
    Shoot(menu, "menus-context-segment.png");
    EXPECT_EQ(control_->MenuObject, s1) << (control_->MenuObject ? control_->MenuObject->GetName() : "none");
    WhenShown(
        [&](QWidget* m) {
          auto* lines = qobject_cast<QMenu*>(m);
          ASSERT_NE(lines, nullptr);
          EXPECT_EQ(lines->objectName(), "LinesMenu");
          Shoot(lines, "menus-lines.png");
          // Ensures that index 3 exists before it is used.
          ASSERT_EQ(lines->actions().size(), 6);
          auto* item = qobject_cast<QWidgetAction*>(lines->actions()[3]);
          ASSERT_NE(item, nullptr);
          QWidget* picture = item->defaultWidget();
          ASSERT_NE(picture, nullptr);
          EXPECT_EQ(picture->size(), QSize(80, 20));
          // The entry is a widget placed in the menu, so the click goes to that widget. With a
          // size of 80 by 20, (40, 10) is its middle.
          QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(40, 10));
          chosen = true;
        },
        menu);
    Choose(menu, 63);
  });
  RightClick(onLine);
  RunUntil([&] { return chosen && !QApplication::activePopupWidget(); });
  // The menu may be closed before the choice has been carried out, so the style is waited for
  // separately.
  RunUntil([&] { return s1->PenStyle == 1; });
  EXPECT_EQ(s1->PenStyle, 1);
  EXPECT_EQ(control_->Executer()->Command(), TCommandId::None);

  // The point's shape menu closed without a choice.
  bool closed = false;
  // Kept to show that closing the shape menu changes nothing on the point.
  const int shape = a->Shape;
  WhenShown([&](QWidget* w) {
    auto* menu = qobject_cast<QMenu*>(w);
    ASSERT_NE(menu, nullptr);
    WhenShown(
        [&](QWidget* m) {
          auto* shapes = qobject_cast<QMenu*>(m);
          ASSERT_NE(shapes, nullptr);
          EXPECT_EQ(shapes->objectName(), "ShapeMenu");
          Shoot(shapes, "menus-shapes.png");
          // Escape is sent to the inner menu, so the object's menu has already done its part by
          // leading here.
          QTest::keyClick(shapes, Qt::Key_Escape);
          closed = true;
        },
        menu);
    Choose(menu, 62);
  });
  RightClick(At(a));
  RunUntil([&] { return closed && !QApplication::activePopupWidget(); });
  EXPECT_TRUE(closed);
  EXPECT_EQ(control_->Executer()->Command(), TCommandId::None);
  EXPECT_EQ(a->Shape, shape);
}

TEST_F(MenusTest, PatternMenuPicture) {
  // Made without a parent, so the pointer owns the menu.
  std::unique_ptr<QMenu> menu(MakeAttributeMenu(TCommandId::ChangeFill, nullptr));
  // popup returns at once, unlike exec, so the menu can be examined and photographed from here
  // while it is open.
  menu->popup(QPoint(0, 0));
  QCoreApplication::processEvents();
  EXPECT_EQ(Tags(menu.get()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  Shoot(menu.get(), "menus-patterns.png");
  menu->close();
}

// A picture's menu offers to hide it and nothing else: its frame item is no context menu
// command, since pictures stay fixed.
TEST_F(MenusTest, APictureIsHiddenFromItsMenu) {
  Load(Example("pictures.pnz"));
  TRezObj* picture = Named("Bild1");
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(picture->IsVisible());
  // The place is given in world coordinates and converted with the view in use, so the click hits
  // the picture whatever the scale of the drawing.
  const plat::Point at = control_->Construction()->WorldToScreen(-4, 3.25);
  std::vector<int> tags;
  WhenShown([&](QWidget* w) {
    auto* menu = qobject_cast<QMenu*>(w);
    ASSERT_NE(menu, nullptr);
    tags = Tags(menu);
    Choose(menu, 112);
  });
  RightClick(QPoint(at.x, at.y));
  // Hiding is carried out after the choice, so the test waits for its effect and not just for the
  // menu to close.
  RunUntil([&] { return !picture->IsVisible(); });
  EXPECT_EQ(tags, std::vector<int>{112});
  EXPECT_FALSE(picture->IsVisible());
  // The second picture shows that the command worked on the clicked object alone.
  EXPECT_TRUE(Named("Bild2")->IsVisible());
}

TEST_F(MenusTest, RightClickDuringACommandCancelsItAndOpensNoMenu) {
  Load(Example("segments.pnz"));
  control_->Executer()->SetCommand(TCommandId::Segment);
  ASSERT_EQ(control_->Executer()->Command(), TCommandId::Segment);
  bool menuShown = false;
  // Here the step is a trap: it should not run. If a menu did open, closing it keeps the test from
  // hanging, and the flag reports it.
  WhenShown([&](QWidget* w) {
    menuShown = true;
    w->close();
  });
  RightClick(QPoint(20, 20));
  // Thirty milliseconds cover several polls of the 5 ms timer, so a menu that had opened would
  // have been noticed.
  QTest::qWait(30);
  EXPECT_FALSE(menuShown);
  EXPECT_EQ(control_->Executer()->Command(), TCommandId::None);
}

TEST_F(MenusTest, EscCancelsACommand) {
  Load(Example("segments.pnz"));
  control_->Executer()->SetCommand(TCommandId::Segment);
  // The first end of the segment is given, so the command is half done and still waiting when
  // Escape arrives.
  QTest::mouseClick(control_->PaintBox(), Qt::LeftButton, {}, QPoint(30, 30));
  ASSERT_EQ(control_->Executer()->Command(), TCommandId::Segment);
  QTest::keyClick(control_, Qt::Key_Escape);
  EXPECT_EQ(control_->Executer()->Command(), TCommandId::None);
}

TEST_F(MenusTest, LettersZoomAndKeypadKeysGoToTheAnimation) {
  Load(Example("segments.pnz"));
  TRezObjListe* list = control_->Construction();
  // The cast holds because the factory in SetUp makes this type of executer and no other.
  auto* executer = static_cast<TKeyNotingExecuter*>(control_->Executer());
  const double scale = list->View().ScaleX();
  QTest::keyClick(control_, Qt::Key_G);
  EXPECT_DOUBLE_EQ(list->View().ScaleX(), scale * 1.5);
  QTest::keyClick(control_, Qt::Key_K);
  // The two steps are not exact opposites: 1.5 * 0.66666 is 0.99999. The scale reached here is
  // therefore read again and used for the checks below instead of the first one.
  EXPECT_DOUBLE_EQ(list->View().ScaleX(), scale * 1.5 * 0.66666);
  const double zoomed = list->View().ScaleX();
  // The main keyboard's signs and other letters do nothing.
  for (Qt::Key key : {Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Asterisk, Qt::Key_A, Qt::Key_Z})
    QTest::keyClick(control_, key);
  EXPECT_EQ(executer->keys, "");
  EXPECT_EQ(list->View().ScaleX(), zoomed);
  // The same signs as before, now with the keypad modifier, which is what separates the animation
  // keys from the main keyboard.
  for (Qt::Key key : {Qt::Key_Asterisk, Qt::Key_Plus, Qt::Key_Minus}) QTest::keyClick(control_, key, Qt::KeypadModifier);
  EXPECT_EQ(executer->keys, "*+-");
  // The animation keys leave the zoom alone.
  EXPECT_EQ(list->View().ScaleX(), zoomed);
}

// The host lets go of the control while a window of a step is open: the step ends in an
// executer that is still there, and the control goes once the step has returned.
TEST_F(MenusTest, ReleasedDuringTheSelectionWindowTheControlGoesAfterTheStep) {
  Load(Example("segments.pnz"));
  TRezObj* a = Named("A");
  ASSERT_NE(a, nullptr);
  TRezObjListe* list = control_->Construction();
  // A second point on the very place of A makes the click ambiguous, so the control has to ask
  // with a selection window which of them is meant.
  list->AddObject(TGPoint::CreateAtWorld(list, a->X, a->Y, true));
  list->RedrawAll();
  // Becomes null by itself when the widget is deleted, so it can be asked about the control after
  // control_ has been given up.
  QPointer<TPlanoxaX> control(control_);
  // A copy of the handle, kept to see after the step whether the window behind it still exists.
  const plat::WindowHandle window = control_->ControlWindow();
  bool chosen = false;
  WhenShown([&](QWidget* w) {
    control_->Release();
    // The fixture's reference is given back, so TearDown must not release it again.
    control_ = nullptr;
    // The control has left the page, its executer is still there.
    EXPECT_TRUE(control);
    EXPECT_FALSE(control->isVisible());
    EXPECT_NE(control->Executer(), nullptr);
    // Return accepts the window, so the interrupted step goes on in an executer whose control has
    // been let go.
    QTest::keyClick(w, Qt::Key_Return);
    chosen = true;
  });
  // The local pointer is used because the step sets control_ to null during this click.
  QTest::mouseClick(control->PaintBox(), Qt::LeftButton, {}, At(a));
  EXPECT_TRUE(chosen);
  RunUntil([&] { return !QApplication::activeModalWidget(); });
  ASSERT_TRUE(control);
  // The executer goes at the end of the step, while the widget itself still waits for its deferred
  // deletion.
  EXPECT_EQ(control->Executer(), nullptr);
  EXPECT_FALSE(window.IsValid());
  // Deferred deletions are not carried out by ordinary event processing at this level, so they are
  // sent by hand before the last check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(control);
}

TEST_F(MenusTest, ReleasedDuringAQuestionOfAStepTheControlGoesAfterTheStep) {
  Load(Example("segments.pnz"));
  TRezObj* a = Named("A");
  ASSERT_NE(a, nullptr);
  QPointer<TPlanoxaX> control(control_);
  bool asked = false;
  // The hook runs when the executer asks its question, before the control's own version of the
  // window is called.
  dialogs_.whileOpen = [&] {
    asked = true;
    control_->Release();
    control_ = nullptr;
  };
  // Deleting A asks first: its segment goes with it. The mouse comes over A, then clicks.
  control_->Executer()->SetCommand(TCommandId::Delete);
  // Built by hand and sent directly, so it is delivered before the click and carries the position
  // of A both in the paint box and on the screen.
  QMouseEvent move(QEvent::MouseMove, QPointF(At(a)), control->PaintBox()->mapToGlobal(QPointF(At(a))), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(control->PaintBox(), &move);
  QTest::mouseClick(control->PaintBox(), Qt::LeftButton, {}, At(a));
  EXPECT_TRUE(asked);
  ASSERT_TRUE(control);
  EXPECT_EQ(control->Executer(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(control);
}

// The macros button of a construction with several macros opens the macros menu; the
// chosen macro, replayed on two clicked circles, makes what the intersection tool makes
// on the same circles, object by object.
TEST_F(MenusTest, AMacroChosenFromTheMacrosMenuBuildsWhatTheToolBuilds) {
  // What is compared between the two runs. Pointers would differ after the second load, so parents
  // are written as text.
  struct Made {
    std::string kind;
    std::vector<std::string> parents;  // names, and "#k" for the k-th object made
    double x, y;
    bool visible, valid;
    // Stays -1 for an object that is not an intersection point.
    int solution;
  };
  auto madeSince = [](TRezObjListe& list, int before) {
    std::vector<Made> made;
    std::vector<TRezObj*> objects;
    // The new objects are gathered first and described in a second pass, so a parent can be
    // recognised as one of them wherever it stands in the list.
    for (int i = before; i <= list.LastActive(); ++i) objects.push_back(list.Get(i));
    for (TRezObj* o : objects) {
      Made m{std::string(o->ClassType().NameView()), {}, o->X, o->Y, o->IsVisible(), o->IsValid(), -1};
      for (int k = 0; k < o->Parents.Count(); ++k) {
        TRezObj* parent = o->Parents.Get(k);
        const auto at = std::find(objects.begin(), objects.end(), parent);
        // A parent made in the same run is written by its place among the new objects, so the
        // first one becomes "#0". A parent that was there before keeps its name, as "k1" does for
        // the clicked circle.
        m.parents.push_back(at != objects.end() ? "#" + std::to_string(at - objects.begin()) : parent->GetName());
      }
      if (auto* p = dynamic_cast<TGIntersectPt*>(o)) m.solution = p->SolutionIndex;
      made.push_back(m);
    }
    return made;
  };
  auto clickCircles = [this] {
    TRezObjListe& list = *control_->Construction();
    // On k1 only and on k2 only.
    for (const auto& [x, y] : {std::pair{-4.0, -2.0}, std::pair{2.0, 5.0}}) {
      const plat::Point p = list.WorldToScreen(x, y);
      // The pointer comes over the circle first, as a hand moves it there.
      QTest::mouseMove(control_->PaintBox(), QPoint(p.x, p.y));
      QTest::mouseClick(control_->PaintBox(), Qt::LeftButton, {}, QPoint(p.x, p.y));
    }
  };

  Load(Example("macros.pnz"));
  TToolBarWidget* bar = control_->ToolBar1();
  QToolButton* macros = nullptr;
  // The button is found by its command number and not by its position, so the order of the tool
  // bar does not matter.
  for (int i = 0; i < bar->ButtonCount(); ++i)
    if (bar->Button(i).Tag() == 145) macros = bar->ButtonWidget(i);
  ASSERT_NE(macros, nullptr);
  bool chosen = false;
  WhenShown([&](QWidget* w) {
    auto* menu = qobject_cast<QMenu*>(w);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "MakrosMenu");
    // An item's tag is the index of its macro: the drawing has two, and choosing tag 1 leads to
    // MacroIndex 1 below.
    EXPECT_EQ(Tags(menu), (std::vector<int>{0, 1}));
    EXPECT_EQ(ActionTagged(menu, 1)->text(), QStringLiteral("Schnittpunkte zweier Kreise"));
    Shoot(menu, "menus-macros.png");
    chosen = true;
    Choose(menu, 1);
  });
  // LastActive is the index of the last object, so this is the index the first new object will
  // get.
  const int before = control_->Construction()->LastActive() + 1;
  QTest::mouseClick(macros, Qt::LeftButton);
  RunUntil([&] { return chosen && !QApplication::activePopupWidget(); });
  ASSERT_TRUE(chosen);
  EXPECT_EQ(control_->Executer()->MacroIndex, 1);
  clickCircles();
  // The index falls below zero when the replay is over. Until then the new objects may be
  // incomplete.
  RunUntil([&] { return control_->Executer()->MacroIndex < 0; });
  const std::vector<Made> replayed = madeSince(*control_->Construction(), before);
  Shoot(control_, "menus-macro-replayed.png");

  // The same drawing is loaded afresh, so the tool starts from the same circles and the index in
  // before is valid for this run too.
  Load(Example("macros.pnz"));
  control_->Executer()->SetCommand(TCommandId::Intersection);
  clickCircles();
  RunUntil([&] { return !control_->Executer()->HasCommand() || control_->Construction()->LastActive() >= before; });
  const std::vector<Made> byHand = madeSince(*control_->Construction(), before);

  // The sizes are required first, since the loop below uses the same index in both lists.
  ASSERT_EQ(replayed.size(), 3u);
  ASSERT_EQ(byHand.size(), replayed.size());
  for (std::size_t i = 0; i < replayed.size(); ++i) {
    const Made& a = replayed[i];
    const Made& b = byHand[i];
    EXPECT_EQ(a.kind, b.kind) << i;
    EXPECT_EQ(a.parents, b.parents) << i;
    EXPECT_NEAR(a.x, b.x, 1e-9) << i;
    EXPECT_NEAR(a.y, b.y, 1e-9) << i;
    EXPECT_EQ(a.visible, b.visible) << i;
    EXPECT_TRUE(a.valid) << i;
    EXPECT_EQ(a.solution, b.solution) << i;
  }
  // Two circles meet in two points. The second and third object made are these points, told apart
  // by solution 0 and 1.
  EXPECT_EQ(replayed[1].solution, 0);
  EXPECT_EQ(replayed[2].solution, 1);
}

// Adds a temporary folder and the way through the main menu to the save dialog, shared by the
// tests below.
class SaveTest : public MenusTest {
 protected:
  // "Zeichnung speichern unter..." from the main menu, the file dialog answered with
  // `name`, and then `more` for a window that follows (none: nothing may follow).
  void SaveAs(const std::string& name, const std::function<void(QWidget*)>& more = {}) {
    bool done = false;
    WhenShown([&](QWidget* w) {
      auto* menu = qobject_cast<QMenu*>(w);
      ASSERT_NE(menu, nullptr);
      EXPECT_EQ(menu->objectName(), "MainMenu");
      Shoot(menu, "menus-main.png");
      WhenShown(
          [&](QWidget* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(QString::fromStdString(name));
            // Armed before the dialog is accepted, because accepting can bring up the next window
            // straight away. The file dialog is excluded since it may still count as the active
            // modal window.
            if (more) WhenShown(more, dialog);
            // QFileDialog declares accept as protected. Through the base class it can be called,
            // and being virtual it still runs the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept();
            done = true;
          },
          menu);
      Choose(menu, kMainSave);
    });
    // A place near the corner, where no object lies, brings up the main menu instead of an
    // object's menu.
    RightClick(QPoint(3, 3));
    RunUntil([&] { return done && !QApplication::activeModalWidget(); });
    EXPECT_TRUE(done);
  }
  TempDir dir_;
};

TEST_F(SaveTest, SavedFileGetsThePnzExtensionAndLoadsBackEqual) {
  Load(Example("segments.pnz"));
  const std::string chosen = (dir_ / "copy.txt"), target = (dir_ / "copy.pnz");
  SaveAs(chosen);
  // The extension has been replaced and not appended, and no file was left under the typed name.
  EXPECT_FALSE(std::filesystem::exists(chosen));
  ASSERT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ(control_->SaveFileName(), target);
  EXPECT_EQ(control_->Executer()->Command(), TCommandId::None);
  std::unique_ptr<TRezObjListe> loaded;
  // Loads into a list of its own, beside the one in the control, so the two can be compared.
  ASSERT_EQ(LoadConstruction(target, loaded, nullptr), kLoadOk);
  // The same objects, in the same order, with the same attributes.
  const auto objects = [](const std::string& text) { return text.substr(std::min(text.find("<objlist>"), text.size())); };
  const std::string saved = SavedFileContents(*control_->Construction(), nullptr, 2);
  // The cut below gives an empty text when the tag is missing, so without this check two empty
  // texts would count as equal.
  EXPECT_NE(saved.find("<objlist>"), std::string::npos);
  EXPECT_EQ(objects(SavedFileContents(*loaded, nullptr, 2)), objects(saved));
  EXPECT_EQ(loaded->Commands, control_->Construction()->Commands);
}

TEST_F(SaveTest, ResetReloadsTheFileAndForgetsTheSaveName) {
  Load(Example("segments.pnz"));
  const double scale = control_->Construction()->View().ScaleX();
  SaveAs(dir_ / "copy.pnz");
  ASSERT_FALSE(control_->SaveFileName().empty());
  // Changes the zoom, so that the reload can be recognised by the old scale coming back.
  QTest::keyClick(control_, Qt::Key_G);
  ASSERT_NE(control_->Construction()->View().ScaleX(), scale);
  WhenShown([&](QWidget* w) {
    auto* menu = qobject_cast<QMenu*>(w);
    ASSERT_NE(menu, nullptr);
    Choose(menu, kMainReset);
  });
  RightClick(QPoint(3, 3));
  RunUntil([&] { return !QApplication::activePopupWidget(); });
  ASSERT_NE(control_->Construction(), nullptr);
  EXPECT_EQ(control_->Construction()->View().ScaleX(), scale);
  // After the reset no name is left from the earlier save, although that save had succeeded.
  EXPECT_TRUE(control_->SaveFileName().empty());
  EXPECT_EQ(control_->Executer()->Command(), TCommandId::None);
}

TEST_F(SaveTest, ExistingTargetIsAskedAboutUnderItsRealName) {
  Load(Example("segments.pnz"));
  const std::string target = (dir_ / "copy.pnz");
  { std::ofstream(target) << "OLD"; }
  // "copy.txt" does not exist, but "copy.pnz" is the file that would be replaced.
  QString question;
  // The name with .txt is turned into copy.pnz before the check for an existing file, so the
  // question must name copy.pnz. It is answered with No first, and the old content has to survive.
  SaveAs((dir_ / "copy.txt"), [&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    question = box->text();
    box->button(QMessageBox::No)->click();
  });
  EXPECT_TRUE(question.contains(QString::fromStdString(target))) << question.toStdString();
  EXPECT_EQ(ReadAll(target), "OLD");
  // The same again, answered with Yes: now the file is replaced.
  SaveAs((dir_ / "copy.txt"), [](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    box->button(QMessageBox::Yes)->click();
  });
  EXPECT_NE(ReadAll(target), "OLD");
  EXPECT_EQ(control_->Executer()->Command(), TCommandId::None);
}

TEST_F(SaveTest, UnwritableTargetIsReported) {
  Load(Example("segments.pnz"));
  const std::string target = dir_ / "missing/x.pnz";
  // No message handler is set by this fixture, so the report is read from the error output, which
  // is captured around the save.
  testing::internal::CaptureStderr();
  // The folder "missing" does not exist in the temporary folder, so the file cannot be created
  // there.
  SaveAs(dir_ / "missing/x");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists(target));
  // The text is cut off before its umlaut, so the check does not depend on the encoding of the
  // output.
  EXPECT_NE(said.find("Offenbar ist die Zieldatei schreibgesch"), std::string::npos) << said;
  // The report names the file with the added extension, the one that could not be written.
  EXPECT_NE(said.find("x.pnz"), std::string::npos) << said;
  EXPECT_EQ(control_->Executer()->Command(), TCommandId::None);
}

TEST_F(SaveTest, ToolButtonsStartTheirCommandsAndShowTheirState) {
  // The drawing with a tool string: point (0x79), segment (0x7A), save (0x68).
  std::string text = ReadAll(Example("segments.pnz"));
  // Two hexadecimal digits stand for one tool. The text must match the drawing exactly, and the
  // check below stops the test if it does not.
  const std::string tools = "<commands>\n797A2D2B7268\n</commands>";
  const std::size_t at = text.find(tools);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, tools.size(), "<commands>\n797A68\n</commands>");
  const std::string path = (dir_ / "tools.pnz");
  { std::ofstream(path, std::ios::binary) << text; }
  Load(path);
  TToolBarWidget* bar = control_->ToolBar1();
  ASSERT_TRUE(bar->Bar()->isVisible());
  QToolButton* point = bar->ButtonWidget(0);
  QToolButton* segment = bar->ButtonWidget(1);
  // The hexadecimal 79 and 7A are 121 and 122, the tags of the first two buttons.
  ASSERT_EQ(bar->Button(0).Tag(), 121);
  ASSERT_EQ(bar->Button(1).Tag(), 122);
  QTest::mouseClick(segment, Qt::LeftButton);
  EXPECT_EQ(control_->Executer()->Command(), TCommandId::Segment);
  EXPECT_TRUE(segment->isChecked());
  Shoot(control_, "menus-tool-bar.png");
  QTest::mouseClick(point, Qt::LeftButton);
  EXPECT_EQ(control_->Executer()->Command(), TCommandId::FreePoint);
  EXPECT_TRUE(point->isChecked());
  // Starting another command releases the button of the previous one, so the pressed button shows
  // the command in force.
  EXPECT_FALSE(segment->isChecked());
  QTest::keyClick(control_, Qt::Key_Escape);
  EXPECT_EQ(control_->Executer()->Command(), TCommandId::None);
  EXPECT_FALSE(point->isChecked());
  // The save button opens the file dialog; cancelled, nothing is written.
  bool asked = false;
  WhenShown([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    asked = true;
    dialog->reject();
  });
  // The third pair of digits, 68, is the save tool, hence index 2.
  QTest::mouseClick(bar->ButtonWidget(2), Qt::LeftButton);
  RunUntil([&] { return asked; });
  EXPECT_TRUE(asked);
  EXPECT_EQ(control_->Executer()->Command(), TCommandId::None);
  // A cancelled dialog leaves no name behind for the next save.
  EXPECT_TRUE(control_->SaveFileName().empty());
}

// The save dialog starts beside the construction's own file, under its name, and then
// with the name chosen last.
TEST_F(SaveTest, TheSaveDialogStartsAtTheConstructionsFileAndThenAtTheLastName) {
  Load(Example("segments.pnz"));
  // Opens the save dialog from the main menu, notes folder and file name as they stand at the
  // start, and cancels. It can therefore be used twice without affecting what the dialog
  // remembers.
  auto startOfDialog = [&] {
    std::pair<QString, QString> start;
    bool asked = false;
    WhenShown([&](QWidget* w) {
      auto* menu = qobject_cast<QMenu*>(w);
      ASSERT_NE(menu, nullptr);
      WhenShown(
          [&](QWidget* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            // Qt's own file dialog gives its name field this object name, so the field can be
            // found without knowing the layout.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            start = {dialog->directory().absolutePath(), name->text()};
            Shoot(dialog, "save-dialog.png");
            asked = true;
            dialog->reject();
          },
          menu);
      Choose(menu, kMainSave);
    });
    RightClick(QPoint(3, 3));
    RunUntil([&] { return asked && !QApplication::activeModalWidget(); });
    EXPECT_TRUE(asked);
    return start;
  };
  const auto first = startOfDialog();
  // The path ends in a slash, so absolutePath gives the examples folder itself and not the one
  // above it.
  EXPECT_EQ(first.first, QFileInfo(QString::fromStdString(Example(""))).absolutePath());
  EXPECT_EQ(first.second, QStringLiteral("segments.pnz"));
  // A completed save between the two looks moves the starting point to its folder and name.
  SaveAs(dir_ / "copy.pnz");
  const auto second = startOfDialog();
  EXPECT_EQ(second.first, QString::fromStdString(dir_.Path()));
  EXPECT_EQ(second.second, QStringLiteral("copy.pnz"));
  EXPECT_EQ(control_->Executer()->Command(), TCommandId::None);
}

// Notes every text Qt asks a translation for and finds none for: installed before the
// dialog translations, it is asked after them.
class TUntranslatedTexts : public QTranslator {
 public:
  QString translate(const char* context, const char* source, const char*, int) const override {
    const std::string c = context ? context : "", t = source ? source : "";
    // Key names of shortcuts, the layout direction, the writer of the test's pictures and
    // the error of a file that vanished while the save dialog read its folder (other tests'
    // files come and go in the temporary folder) are no texts of a dialog.
    if (!t.empty() && c != "QShortcut" && c != "QGuiApplication" && c != "QImageWriter" && c != "QIODevice")
      missing.insert(c + ": " + t);
    // A null string tells Qt that nothing was found here, so noting a text does not change what
    // the user sees.
    return {};
  }
  // No translation file is loaded, and the base class would report that as empty. Answering false
  // makes Qt treat this as a working translator.
  bool isEmpty() const override { return false; }
  // Mutable because translate is const. As a set it holds a text once, however often Qt asks for
  // it.
  mutable std::set<std::string> missing;
};

// Walks through the dialogs in one language and gathers their texts. Translators belong to the
// whole application, so TearDown has to undo what a test has installed.
class GermanDialogsTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    // Installed here, before a test body installs its language. Qt asks the translator installed
    // last first, so a text arrives here when the others had nothing for it.
    QCoreApplication::installTranslator(&untranslated_);
  }
  void TearDown() override {
    // Taken out of the application before the member is destroyed with the fixture.
    QCoreApplication::removeTranslator(&untranslated_);
    // Puts German back, so that a test which chose another language does not affect the ones after
    // it.
    plat::InstallDialogTranslations("de");
    SaveTest::TearDown();
  }
  // Every text of the colour dialog, the save dialog and a question over the control, as
  // the user sees them (also as pictures, under `name`).
  std::vector<QString> DialogTexts(const std::string& name) {
    std::vector<QString> texts;
    // Takes the title of the window and the texts of the labels and buttons inside it, at whatever
    // depth they lie.
    auto collect = [&texts](QWidget* w) {
      texts.push_back(w->windowTitle());
      for (QWidget* c : w->findChildren<QWidget*>()) {
        if (auto* l = qobject_cast<QLabel*>(c)) texts.push_back(l->text());
        // Text and tool tip are joined into one entry. A button without a tool tip is therefore
        // found by Shows under its text alone.
        if (auto* b = qobject_cast<QAbstractButton*>(c)) texts.push_back(b->text() + b->toolTip());
      }
    };
    Load(Example("segments.pnz"));
    ColourFromMenu(Named("A"), [&](QColorDialog* dialog) {
      collect(dialog);
      Shoot(dialog, name + "-colour.png");
      // Cancelled after its texts are taken, so the drawing stays as it was loaded.
      dialog->reject();
    });
    bool saved = false;
    WhenShown([&](QWidget* w) {
      auto* menu = qobject_cast<QMenu*>(w);
      ASSERT_NE(menu, nullptr);
      WhenShown(
          [&](QWidget* d) {
            collect(d);
            Shoot(d, name + "-save.png");
            static_cast<QDialog*>(d)->reject();
            saved = true;
          },
          menu);
      Choose(menu, kMainSave);
    });
    RightClick(QPoint(3, 3));
    RunUntil([&] { return saved && !QApplication::activeModalWidget(); });
    const std::string target = dir_ / "copy.pnz";
    { std::ofstream(target) << "OLD"; }
    // The target now exists, so saving leads to the question. It is answered with No after its
    // texts and the captions of its two buttons have been kept.
    SaveAs(target, [&](QWidget* w) {
      collect(w);
      Shoot(w, name + "-question.png");
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      yes = box->button(QMessageBox::Yes)->text();
      no = box->button(QMessageBox::No)->text();
      box->button(QMessageBox::No)->click();
    });
    return texts;
  }
  // Compares whole entries, including the & that marks a shortcut letter, so "Save" does not match
  // "&Save".
  static bool Shows(const std::vector<QString>& texts, const QString& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  TUntranslatedTexts untranslated_;
  QString yes, no;
};

// One text per line, for the message of a failed check.
std::string Joined(const std::set<std::string>& texts) {
  std::string all;
  for (const std::string& t : texts) all += t + "\n";
  return all;
}

TEST_F(GermanDialogsTest, QtsDialogsAndQuestionsAreGerman) {
  ASSERT_TRUE(plat::InstallDialogTranslations("de")) << "Qt's German translation is not installed";
  const std::vector<QString> texts = DialogTexts("german");
  EXPECT_EQ(yes, QStringLiteral("&Ja"));
  EXPECT_EQ(no, QStringLiteral("&Nein"));
  // Checked after the dialogs have been opened, since texts are noted when Qt asks for them.
  EXPECT_TRUE(untranslated_.missing.empty()) << Joined(untranslated_.missing);
  for (const char* english : {"Select Color", "&Basic colors", "Look in:", "File &name:", "&Save", "&Yes", "&No"})
    EXPECT_FALSE(Shows(texts, QString::fromUtf8(english))) << english;
}

// Without Qt's translation file our own German texts stand in, for every text of them.
TEST_F(GermanDialogsTest, WithoutQtsTranslationOurOwnGermanTextsStandIn) {
  // An empty folder is given as the place of Qt's translations, which stands for an installation
  // without them.
  TempDir empty;
  // False says that Qt's own file was not loaded. The German texts are in force all the same, as
  // the checks below show.
  EXPECT_FALSE(plat::InstallDialogTranslations("de", QString::fromStdString(empty.Path())));
  const std::vector<QString> texts = DialogTexts("own-german");
  EXPECT_EQ(yes, QStringLiteral("&Ja"));
  EXPECT_EQ(no, QStringLiteral("&Nein"));
  EXPECT_TRUE(untranslated_.missing.empty()) << Joined(untranslated_.missing);
  EXPECT_TRUE(Shows(texts, QString::fromUtf8("Farbe w\xC3\xA4hlen")));
  EXPECT_TRUE(Shows(texts, QStringLiteral("Suchen in:")));
  EXPECT_TRUE(Shows(texts, QStringLiteral("&Speichern")));
}

// With an English translation module Qt's dialogs speak Qt's own English; a French one
// gets Qt's French.
TEST_F(GermanDialogsTest, OtherLanguagesGetQtsOwnTexts) {
  // English needs no translation file, so the result is false and Qt shows the texts written in
  // its source.
  EXPECT_FALSE(plat::InstallDialogTranslations("en"));
  // The returned texts are not needed here: the call is made for the captions it leaves in yes and
  // no, and for the pictures.
  DialogTexts("english");
  EXPECT_EQ(yes, QStringLiteral("&Yes"));
  // The French part runs if Qt's French translation is installed and is passed over otherwise, so
  // it does not demand that file.
  if (plat::InstallDialogTranslations("fr")) {
    DialogTexts("french");
    EXPECT_EQ(yes, QStringLiteral("&Oui"));
  }
}

}  // namespace
