// The small windows of the control: what they show for which input, where they go, and
// how they close. They run headless; each writes its picture to the test output folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <string>

#include "base/GlobVars.h"
#include "control/SmallDialogs.h"
#include "control/Startup.h"
#include "control/dialogs/AboutBox.h"
#include "control/dialogs/PropPage.h"
#include "control/dialogs/SelectWin.h"
#include "control/dialogs/ValidateResultWin.h"
#include "platform/QtBridge.h"
#include "support/TempDir.h"

namespace {

// Shared startup runs once before the first test of the suite, not per test, so a test that
// changes global state such as the message table has to put it back itself.
class Dialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PlanoxaStartup(); }
};

// Shows the widget and handles pending events first, so layout and painting are done before the
// grab. The widget stays visible afterwards, even one that was already closed. A failed save is
// reported with the file name and the test goes on.
void SavePicture(QWidget& w, const char* name) {
  w.show();
  QApplication::processEvents();
  EXPECT_TRUE(w.grab().save(QString::fromStdString(plat_test::TestOutputPath(name)))) << name;
}


// ---- Placement ----------------------------------------------------------------------

TEST(AboutBoxPosition, StaysTenPixelsInsideTheDesktop) {
  const plat::Rect desk{0, 0, 1024, 768};
  // The request names the wanted centre of a box 300 wide and 201 high. Its corner is the request
  // minus half the size, then held 10 pixels inside the edges: for 0,0 the raw x is -150 and
  // becomes 10; for 1024 it is 874 and becomes 714.
  struct Case { int x, y; plat::Point want; } cases[] = {
      {512, 384, {512 - 150, 384 - 100}},  // centred on the request
      {0, 0, {10, 10}},                    // top left corner
      {1024, 768, {1024 - 300 - 10, 768 - 201 - 10}},
      {1024, 0, {1024 - 300 - 10, 10}},
      {0, 768, {10, 768 - 201 - 10}},
      {160, 110, {10, 10}},  // 160 - 150 = 10 exactly: kept
  };
  for (const Case& c : cases) {
    const int h = 201;  // odd: half rounded toward zero
    plat::Point want = c.want;
    // Integer division makes half of 201 equal to 100, so the centred row wants y = 384 - 100 =
    // 284.
    if (c.x == 512) want.y = 384 - h / 2;
    EXPECT_EQ(AboutBoxPosition(c.x, c.y, 300, h, desk), want) << c.x << "," << c.y;
  }
  // A desktop whose virtual screen starts left of and above the primary one.
  EXPECT_EQ(AboutBoxPosition(-1280, -200, 300, 200, plat::Rect{-1280, -200, 1024, 768}),
            (plat::Point{-1270, -190}));
  // Wider than the desktop: the right edge wins.
  EXPECT_EQ(AboutBoxPosition(50, 50, 2000, 100, desk).x, 1024 - 2000 - 10);
}

TEST(CentreOnControl, HalvesRoundTowardZero) {
  // The rectangle holds edges, not a size: 401 - 100 = 301 wide, and (301 - 100) / 2 gives 100
  // added to the left edge. Vertically (351 - 50 - 50) / 2 gives 125 added to the top.
  EXPECT_EQ(CentreOnControl({100, 50, 401, 351}, 100, 50), (plat::Point{100 + 100, 50 + 125}));
  // A window larger than the control: negative halves round toward zero too.
  EXPECT_EQ(CentreOnControl({0, 0, 100, 100}, 201, 103), (plat::Point{-50, -1}));
}

// The filter text alternates label and patterns, separated by "|". Patterns split at ";" and are
// joined with blanks, the empty one between two semicolons drops out, and the pairs are joined by
// ";;" as Qt expects. A label without a pattern passes through unchanged.
TEST(FileFilter, PairsBecomeNameFilters) {
  EXPECT_EQ(FileFilterToNameFilters(PropPageFilter), "Planoxa-Dateien (*.qrtv *.pnz)");
  EXPECT_EQ(FileFilterToNameFilters("A|*.a|B|*.b;;*.c"), "A (*.a);;B (*.b *.c)");
  EXPECT_EQ(FileFilterToNameFilters("Alle"), "Alle");
}

// ---- Task result window ---------------------------------------------------------------

struct ResultCase {
  bool success, link;
  const char* caption;
  const char* message;
  bool checkBox, tryAgain;
};

// One table checks both the function that picks the texts and the window that shows them, so the
// two can't drift apart. The check box is expected with a link, the try-again label only for a
// failure without one.
TEST_F(Dialogs, ResultWindowForms) {
  const ResultCase cases[] = {
      {true, true, "Sehr gut !!!", "Diese Konstruktion ist korrekt.", true, false},
      {true, false, "Sehr gut !!!", "Diese Konstruktion ist korrekt.", false, false},
      {false, true, "Schade !", "Diese Konstruktion ist falsch.", true, false},
      {false, false, "Schade !", "Diese Konstruktion ist falsch.", false, true},
  };
  QWidget form;
  form.resize(640, 480);
  form.show();
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(std::string(c.success ? "success" : "failure") + (c.link ? " with link" : ""));
    const TValidationResultView v = ValidationResultView(c.success, c.link);
    EXPECT_EQ(v.Caption, c.caption);
    EXPECT_EQ(v.Message, c.message);

    // The window takes link before success, while ValidationResultView takes success before link.
    // All are bools, so swapped arguments would compile and show the wrong form.
    TValidationResultWin win(&form, true, c.link, c.success);
    // A child widget reports itself invisible while its window is hidden, so the visibility checks
    // below need the window shown.
    win.show();
    QApplication::processEvents();
    EXPECT_EQ(win.windowTitle(), QString::fromLatin1(c.caption));
    EXPECT_EQ(win.ResMess->text(), QString::fromLatin1(c.message));
    EXPECT_EQ(win.CB_GoToNext->isVisible(), c.checkBox);
    EXPECT_EQ(win.CB_GoToNext->isChecked(), c.checkBox);
    EXPECT_EQ(win.Label1->isVisible(), c.tryAgain);
    EXPECT_EQ(win.SuccessPic->isVisible(), c.success);
    EXPECT_EQ(win.FailPic->isVisible(), !c.success);
    EXPECT_TRUE(win.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(win.ResMess->wordWrap());
    EXPECT_TRUE(win.OkButton->isDefault());
    const std::string name = std::string("control-result-") + (c.success ? "success" : "failure") +
                             (c.link ? "-link" : "") + ".png";
    SavePicture(win, name.c_str());
  }
  // The "c" after E4 is written as \x63 because a plain c is a hex digit and would be read as part
  // of the escape. FromQString gives the one-byte text in which E4 is the umlaut.
  EXPECT_EQ(plat::FromQString(TValidationResultWin(&form, true, true, true).CB_GoToNext->text()),
            "Automatisch zur n\xE4\x63hsten Aufgabe weiterschalten !");
}

TEST_F(Dialogs, ResultWindowFollowsTheTable) {
  // The texts come from the message table, so a translation reaches the window.
  const std::string saved = MsgText[114];
  MsgText[114] = "Pity !";
  TValidationResultWin win(nullptr, false, false, false);
  // The table is global, so the row is restored before the check: a failure can't leak the changed
  // text into later tests. It also proves that the window took its caption during construction.
  MsgText[114] = saved;
  EXPECT_EQ(win.windowTitle(), QStringLiteral("Pity !"));
}

// The second argument picks the reference: true centres on the given control, false on the frame
// of the top-level form that contains it. Neither window is shown, so the position must be set by
// the constructor.
TEST_F(Dialogs, ResultWindowIsCentredOnTheControl) {
  QWidget form;
  form.setGeometry(40, 30, 700, 500);
  auto* paintBox = new QWidget(&form);
  // The odd size and the offset inside the form make a mix-up of local and global coordinates, or
  // of the control and its form, change the expected position.
  paintBox->setGeometry(100, 20, 401, 301);
  form.show();
  QApplication::processEvents();
  const QPoint origin = paintBox->mapToGlobal(QPoint(0, 0));

  TValidationResultWin centred(paintBox, true, false, true);
  EXPECT_EQ(centred.pos(), QPoint(origin.x() + (401 - centred.width()) / 2,
                                  origin.y() + (301 - centred.height()) / 2));
  TValidationResultWin onForm(paintBox, false, false, true);
  const QRect f = form.frameGeometry();
  EXPECT_EQ(onForm.pos(), QPoint(f.left() + (f.width() - onForm.width()) / 2,
                                 f.top() + (f.height() - onForm.height()) / 2));
}

// ---- Selection window -------------------------------------------------------------------

class SelectWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lines are one-byte strings in which FC is the umlaut; the list must show them as
    // Unicode.
    win.SetLines({"A", "B", "P\xFCnktchen"});
    win.show();
    QApplication::processEvents();
  }
  // The owner is declared first so that the window, a member and not a heap object, is destroyed
  // before it. In the other order the owner would delete its child window, and the member would
  // then be destroyed a second time.
  QWidget owner;
  TSelectWin win{&owner};
};

TEST_F(SelectWinTest, ShowsTheLinesWithTheFirstSelected) {
  EXPECT_EQ(win.windowTitle(), QString::fromUtf8("Ausw\u00e4hlen..."));
  ASSERT_EQ(win.ListBox->count(), 3);
  EXPECT_EQ(win.ListBox->item(2)->text(), QString::fromUtf8("P\u00fcnktchen"));
  EXPECT_EQ(win.SelectedIndex(), 0);
  EXPECT_TRUE(win.OkayButton->isDefault());
  EXPECT_TRUE(win.OkayButton->font().bold());
  EXPECT_TRUE(win.CancelButton->font().bold());
  SavePicture(win, "control-select.png");
}

// Enter must confirm even with the focus on Cancel, so the window has to handle the key before the
// focused button can click itself.
TEST_F(SelectWinTest, EnterConfirmsWhicheverControlHasTheFocus) {
  for (QWidget* target : {static_cast<QWidget*>(win.ListBox), static_cast<QWidget*>(win.CancelButton)}) {
    // -1 is neither Accepted nor Rejected, so a result left from the previous round can't satisfy
    // the check. The window is shown again because the previous round closed it.
    win.setResult(-1);
    win.show();
    target->setFocus();
    win.ListBox->setCurrentRow(1);
    QTest::keyClick(target, Qt::Key_Return);
    EXPECT_EQ(win.result(), QDialog::Accepted) << target->metaObject()->className();
    EXPECT_FALSE(win.isVisible());
    EXPECT_EQ(win.SelectedIndex(), 1);
  }
  win.setResult(-1);
  win.show();
  // Key_Enter is the key of the numeric pad, which Qt reports separately from Key_Return.
  QTest::keyClick(win.ListBox, Qt::Key_Enter);
  EXPECT_EQ(win.result(), QDialog::Accepted);
}

TEST_F(SelectWinTest, EscCancelsWhicheverControlHasTheFocus) {
  for (QWidget* target : {static_cast<QWidget*>(win.ListBox), static_cast<QWidget*>(win.OkayButton)}) {
    // Without this reset the Esc check would prove nothing, since a dialog's result starts as 0,
    // which equals Rejected.
    win.setResult(-1);
    win.show();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_EQ(win.result(), QDialog::Rejected) << target->metaObject()->className();
    EXPECT_FALSE(win.isVisible());
  }
}

TEST_F(SelectWinTest, OtherKeysMoveTheSelection) {
  win.ListBox->setFocus();
  QTest::keyClick(win.ListBox, Qt::Key_Down);
  EXPECT_TRUE(win.isVisible());
  EXPECT_EQ(win.SelectedIndex(), 1);
}

TEST_F(SelectWinTest, DoubleClickConfirmsTheClickedLine) {
  // visualItemRect answers in viewport coordinates, so the clicks below go to the viewport and not
  // to the list box itself.
  const QRect line = win.ListBox->visualItemRect(win.ListBox->item(2));
  // The first click of a double click selects the line.
  QTest::mouseClick(win.ListBox->viewport(), Qt::LeftButton, {}, line.center());
  EXPECT_TRUE(win.isVisible());
  QTest::mouseDClick(win.ListBox->viewport(), Qt::LeftButton, {}, line.center());
  EXPECT_EQ(win.result(), QDialog::Accepted);
  EXPECT_FALSE(win.isVisible());
  EXPECT_EQ(win.SelectedIndex(), 2);
}

TEST_F(SelectWinTest, ButtonsCloseWithTheirResults) {
  QTest::mouseClick(win.CancelButton, Qt::LeftButton);
  EXPECT_EQ(win.result(), QDialog::Rejected);
  win.show();
  QTest::mouseClick(win.OkayButton, Qt::LeftButton);
  EXPECT_EQ(win.result(), QDialog::Accepted);
}

// ChooseFromList blocks in its own modal loop. The answer is therefore queued before the call and
// runs inside that loop, where it finds the window as the active modal widget.
TEST(ChooseFromList, ReturnsTheConfirmedLineOrNone) {
  QWidget owner;
  int seen = -2;
  QPoint where;
  auto answer = [&](Qt::Key key) {
    // The key is captured by value because the parameter is gone when the timer fires; the other
    // variables live in the test body and outlast the modal call.
    QTimer::singleShot(0, [&, key] {
      auto* w = dynamic_cast<TSelectWin*>(QApplication::activeModalWidget());
      if (!w) return;
      where = w->pos();
      seen = w->SelectedIndex();
      QTest::keyClick(w->ListBox, Qt::Key_Down);
      QTest::keyClick(w->ListBox, key);
    });
  };
  answer(Qt::Key_Return);
  EXPECT_EQ(ChooseFromList(&owner, QPoint(120, 80), {"A", "B", "C"}), 1);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(where, QPoint(120, 80));
  answer(Qt::Key_Escape);
  EXPECT_EQ(ChooseFromList(&owner, QPoint(0, 0), {"A", "B"}), -1);
}

// ---- About box -------------------------------------------------------------------------

TEST_F(Dialogs, AboutBoxTextsAndCorners) {
  // The placement uses the whole virtual desktop. A request at its top left corner puts half the
  // box outside, so the corner is pulled in to 10,10.
  const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
  auto box = CreateAboutBox(desk.left(), desk.top(), "2.6.0.142");
  EXPECT_EQ(box->windowTitle(), QString::fromUtf8("\u00dcber..."));
  EXPECT_EQ(box->Label1->text(), QStringLiteral("Version 2.6.0.142"));
  EXPECT_EQ(box->pos(), desk.topLeft() + QPoint(10, 10));
  EXPECT_TRUE(box->OkButton->isDefault());
  EXPECT_FALSE(box->ProgramIcon->pixmap().isNull());

  // QRect::right() and bottom() name the last pixel inside, hence the + 1 to reach the true edge.
  // The box must then end 10 pixels before it.
  auto far = CreateAboutBox(desk.right() + 1, desk.bottom() + 1, "3.1");
  EXPECT_EQ(far->pos().x() + far->width(), desk.left() + desk.width() - 10);
  EXPECT_EQ(far->pos().y() + far->height(), desk.top() + desk.height() - 10);

  // Esc closes like "OK".
  box->show();
  QTest::keyClick(box.get(), Qt::Key_Escape);
  // A plain QDialog rejects on Esc, and a fresh result equals Rejected, so Accepted can only come
  // from the box's own handling of the key.
  EXPECT_EQ(box->result(), QDialog::Accepted);
  SavePicture(*box, "control-about.png");
}

// ---- Property page ---------------------------------------------------------------------

struct FakeControl : IDataFileProperty {
  // Public, so the test can see exactly when the page writes to it. The text is held in one-byte
  // form.
  std::string dataFile;
  std::string GetDataFile() const override { return dataFile; }
  void SetDataFile(const std::string& v) override { dataFile = v; }
};

TEST_F(Dialogs, PropertyPageCarriesDataFileBothWays) {
  TPLXPropPage1 page;
  EXPECT_EQ(plat::FromQString(page.Label1->text()),
            "Tragen Sie hier die QRTV-Datei ein, in der Ihre Zeichnung gespeichert ist :  ");
  EXPECT_EQ(page.windowTitle(), QStringLiteral("PlanoxaX-Eigenschaften"));
  EXPECT_EQ(page.Btn_Browse->text(), QStringLiteral("Durchsuchen..."));
  EXPECT_EQ(page.OpenDialog1->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(page.OpenDialog1->nameFilters(), QStringList{QStringLiteral("Planoxa-Dateien (*.qrtv *.pnz)")});

  // Without a control the page changes nothing.
  page.Ed_DataFile->setText(QStringLiteral("x"));
  // With no control set the call must leave the edit's text as it is, neither clearing it nor
  // failing.
  page.UpdatePropertyPage();
  EXPECT_EQ(page.Ed_DataFile->text(), QStringLiteral("x"));

  FakeControl control;
  control.dataFile = "K\xF6rper.pnz";
  page.SetControl(&control);
  // UpdatePropertyPage copies from the control into the edit, and UpdateObject further down copies
  // back. Both convert between one-byte text and Unicode, which the umlauts check.
  page.UpdatePropertyPage();
  EXPECT_EQ(page.Ed_DataFile->text(), QString::fromUtf8("K\u00f6rper.pnz"));
  page.Ed_DataFile->setText(QString::fromUtf8("/tmp/\u00c4hnlich.qrtv"));
  EXPECT_EQ(control.dataFile, "K\xF6rper.pnz");  // not before the page applies
  page.UpdateObject();
  EXPECT_EQ(control.dataFile, "/tmp/\xC4hnlich.qrtv");
  SavePicture(page, "control-proppage.png");
}

TEST_F(Dialogs, BrowseCancelledLeavesTheEdit) {
  TPLXPropPage1 page;
  page.Ed_DataFile->setText(QStringLiteral("alt.pnz"));
  bool ran = false;
  // Btn_BrowseClick returns only after the dialog closes, so the cancel is queued beforehand. The
  // flag proves that the dialog was really open when it was rejected.
  QTimer::singleShot(0, [&] {
    ran = page.OpenDialog1->isVisible();
    page.OpenDialog1->reject();
  });
  page.Btn_BrowseClick();
  EXPECT_TRUE(ran);
  EXPECT_EQ(page.Ed_DataFile->text(), QStringLiteral("alt.pnz"));
}

TEST_F(Dialogs, BrowseConfirmedTakesTheFullPath) {
  plat_test::TempDir dir;
  const std::string file = dir / "Aufgabe.pnz";
  // The file must exist, since the dialog accepts existing files only. The temporary stream closes
  // at the end of the statement, so the content is on disk before the dialog looks.
  std::ofstream(file) << "x";
  TPLXPropPage1 page;
  page.Ed_DataFile->setText(QStringLiteral("alt.pnz"));
  QTimer::singleShot(0, [&] {
    page.OpenDialog1->setDirectory(QString::fromStdString(dir.Path()));
    page.OpenDialog1->selectFile(QStringLiteral("Aufgabe.pnz"));
    SavePicture(*page.OpenDialog1, "control-proppage-open.png");
    // QFileDialog makes accept() protected, while QDialog has it public. The call through the base
    // class compiles and still reaches the override, because accept() is virtual.
    static_cast<QDialog*>(page.OpenDialog1)->accept();  // the file dialog checks the file
  });
  page.Btn_BrowseClick();
  EXPECT_EQ(page.Ed_DataFile->text(), QString::fromStdString(file));
}

}  // namespace
