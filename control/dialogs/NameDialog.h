#pragma once
// The name dialog: renames an object and lays out its name label in the formats the user
// gives the name. Okay (Enter) checks the name; Abbrechen (Escape, the close box) leaves
// everything as it was.
#include <QDialog>

#include "base/FormatText.h"
#include "platform/Geometry.h"

class QCheckBox;
class QPushButton;
class TFormatEditWidget;
class TFormatToolRow;
class TRezObj;
class TRezObjListe;

class TObjNameDlg : public QDialog {
 public:
  explicit TObjNameDlg(QWidget* owner);

  TFormatEditWidget* NameEdit = nullptr;
  TFormatToolRow* ToolRow = nullptr;
  QCheckBox* ShowNameBox = nullptr;
  QPushButton* OkayButton = nullptr;
  QPushButton* CancelButton = nullptr;
  // The format of the name as the dialog found it.
  TFormatFont Format;

  void HideStyleButtons();
  // Centred on a screen point, at least 5 pixels inside the desktop.
  void PlaceAt(plat::Point screen);
  // The object to rename: the editor shows its name in the formats of its label.
  void SetObject(TRezObj& obj);
  // Okay: true when the name was taken.
  bool TryAccept();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TRezObj* obj_ = nullptr;
  bool place_ = false;
  plat::Point placeAt_;
  TRezObjListe* list_ = nullptr;
};

// The dialog as the command executer opens it; true when the object was renamed.
bool RunNameDialog(QWidget* owner, TRezObj& obj, plat::Point screen);
