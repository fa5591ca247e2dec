#pragma once
// The dialogs in which terms and numbers are typed: the value dialog (radius, angle, new
// term object, function term), the coordinate dialog, the term edit dialog of a term
// object, and the range window of a slider with its number fields. Term fields are
// formatted-text editors whose first line is the term. Enter is Okay; Escape and the
// close box cancel without any check.
#include <QDialog>
#include <QLineEdit>

#include <string>

#include "platform/Geometry.h"
#include "model/CommandCodes.h"

class QBoxLayout;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TFormatEditWidget;
class TGNumberObj;
class TGTermObj;
class TRezObj;
class TRezObjListe;
struct TSliderRange;

// The base of the three term dialogs.
class TTermForm : public QDialog {
 public:
  // `position`: the dialog's top left on the screen, kept on the desktop when shown.
  TTermForm(QWidget* owner, TCommandId kind, plat::Point position, TRezObjListe* list, TRezObj* edited);

  TCommandId Kind;
  TRezObj* Edited;
  TRezObjListe* List;
  // The dialog closed with valid terms.
  bool Valid = false;
  QPushButton* OkayButton = nullptr;
  QPushButton* CancelButton = nullptr;

  // Names an object in the term field that has or last had the focus.
  virtual void InsertObjectName(TRezObj& obj);
  // The first line of the field may be used as a term here; when not, the error box
  // says why and the field shows where.
  static bool ValidateTerm(TFormatEditWidget& field, TRezObjListe* list, const TRezObj* edited);
  // The first line of a term field as typed.
  static std::string FirstLine(TFormatEditWidget& field);
  // The term of a field as it was checked: its first line without blanks.
  static std::string TermOf(TFormatEditWidget& field);
  // A term field: one line in the given face, every key of the desktop's editing.
  static TFormatEditWidget* NewTermField(QWidget* parent, const char* face);
  // Puts a term text into a field: escaped for the markup, the line selected.
  static void SetTermText(TFormatEditWidget& field, const std::string& term);

 protected:
  // Okay: the terms are checked; the dialog closes only when they hold.
  virtual bool CheckAndApply() = 0;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void AddButtons(QBoxLayout* layout);
  // The field that has or last had the focus.
  TFormatEditWidget* ActiveField = nullptr;

 private:
  plat::Point position_;
};

// The value dialog: one term field, its caption by command.
class TWertEingabeDlg : public TTermForm {
 public:
  TWertEingabeDlg(QWidget* owner, TCommandId kind, plat::Point position, TRezObjListe* list, TRezObj* edited,
                  const std::string& term);
  TFormatEditWidget* TermField = nullptr;
  // The caption of a command's dialog.
  static std::string CaptionFor(TCommandId kind);
  std::string Term();

 protected:
  bool CheckAndApply() override;
};

// The coordinate dialog: x and y terms of a coordinate-term point.
class TKoordEingabeDlg : public TTermForm {
 public:
  TKoordEingabeDlg(QWidget* owner, plat::Point position, TRezObjListe* list, TRezObj* edited,
                   const std::string& xTerm, const std::string& yTerm);
  TFormatEditWidget* XField = nullptr;
  TFormatEditWidget* YField = nullptr;

 protected:
  bool CheckAndApply() override;
};

// The term edit dialog of a term object: its term and display options.
class TTermEditDlg : public TTermForm {
 public:
  TTermEditDlg(QWidget* owner, plat::Point position, TRezObjListe* list, TGTermObj& term);
  TFormatEditWidget* TermField = nullptr;
  QGroupBox* OptionsGroup = nullptr;
  QCheckBox* ShowTermBox = nullptr;
  QCheckBox* ShowNameBox = nullptr;
  QCheckBox* ShowCommentBox = nullptr;
  QLineEdit* CommentEdit = nullptr;
  QSpinBox* DigitsEdit = nullptr;

 protected:
  bool CheckAndApply() override;
  void hideEvent(QHideEvent* event) override;

 private:
  void UpdateEnabled();
  TGTermObj& term_;
};

// A one-line field for numbers: it takes digits, one decimal separator, an exponent and
// signs where they can stand, and remembers the last number it held.
class TFloatEdit : public QLineEdit {
 public:
  explicit TFloatEdit(QWidget* parent = nullptr);
  // The number of the text ("," read as "."); the last valid number, with the focus
  // back in the field, when the text is none.
  double Value();
  // Shows the number in general format with the system's decimal separator.
  void SetValue(double v, int digits = 15);
  double LastValid() const { return lastValid_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  double lastValid_ = 0;
};

// The range window of a slider: lower bound, value, upper bound and step.
class TRangeEditWin : public QDialog {
 public:
  // `sliderScreen`: the slider's screen position; the window opens 35, 20 pixels beside it.
  TRangeEditWin(QWidget* owner, TGNumberObj& slider, const std::string& caption, plat::Point sliderScreen);
  TFloatEdit* LowerEdit = nullptr;
  TFloatEdit* ValueEdit = nullptr;
  TFloatEdit* UpperEdit = nullptr;
  TFloatEdit* StepEdit = nullptr;
  QCheckBox* StepBox = nullptr;
  QPushButton* OkayButton = nullptr;
  QPushButton* CancelButton = nullptr;

  // The rules when a field is left or the box clicked.
  void LowerLeft();
  void ValueLeft();
  void UpperLeft();
  void StepLeft();
  void StepBoxClicked();
  // Okay: the slider takes the range.
  void Apply();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Read(TSliderRange& r);
  void Show(const TSliderRange& r);
  TGNumberObj& slider_;
  plat::Point position_;
};

// The dialogs as the command executer opens them: true when confirmed with valid input.
bool RunValueDialog(QWidget* owner, TCommandId kind, plat::Point screen, TRezObjListe* list, TRezObj* edited,
                    std::string& term);
bool RunCoordDialog(QWidget* owner, plat::Point screen, TRezObjListe* list, TRezObj& point, std::string& xTerm,
                    std::string& yTerm);
bool RunTermEditDialog(QWidget* owner, plat::Point screen, TRezObjListe* list, TGTermObj& term);
bool RunRangeWindow(QWidget* owner, TGNumberObj& slider, const std::string& caption, plat::Point sliderScreen);
