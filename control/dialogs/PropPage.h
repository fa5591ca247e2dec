#pragma once
// The property page of the control: the construction file it shows (DataFile), typed in
// or chosen with a file dialog; it reaches the control when the page applies.
#include <QWidget>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class IDataFileProperty;

class TPLXPropPage1 : public QWidget {
 public:
  explicit TPLXPropPage1(QWidget* parent = nullptr);

  // The control the page edits (not owned); none leaves the page alone.
  void SetControl(IDataFileProperty* control) { control_ = control; }

  // The edit shows the control's DataFile.
  void UpdatePropertyPage();
  // The control's DataFile becomes the edit's text.
  void UpdateObject();
  // The file dialog; a confirmed file with its full path becomes the edit's text.
  void Btn_BrowseClick();

  QLabel* Label1 = nullptr;
  QLineEdit* Ed_DataFile = nullptr;
  QPushButton* Btn_Browse = nullptr;
  QFileDialog* OpenDialog1 = nullptr;

 private:
  IDataFileProperty* control_ = nullptr;
};
