#pragma once
// The window with the verdict of the task check: a picture, the result text and, with a
// link to the next task, the check box that moves on to it; it stays on top.
#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

class TValidationResultWin : public QDialog {
 public:
  // The owner is the control's drawing area. With the centre flag the window is centred on
  // that control, else on the owner's window.
  TValidationResultWin(QWidget* ownerControl, bool centre, bool linkToNext, bool success);

  QFrame* Panel = nullptr;
  QLabel* SuccessPic = nullptr;
  QLabel* FailPic = nullptr;
  QLabel* ResMess = nullptr;
  QCheckBox* CB_GoToNext = nullptr;
  QLabel* Label1 = nullptr;  // "Probier's nochmal !"
  QPushButton* OkButton = nullptr;
};
