#pragma once
// The selection window that settles a click on several objects: a list of their names,
// "Okay" and "Abbrechen". Enter confirms and Esc cancels whichever control has the focus;
// a double click in the list confirms.
#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;

class TSelectWin : public QDialog {
 public:
  explicit TSelectWin(QWidget* owner);

  QListWidget* ListBox = nullptr;
  QPushButton* OkayButton = nullptr;
  QPushButton* CancelButton = nullptr;

  // Lines in Windows-1252; the first becomes the selected one.
  void SetLines(const std::vector<std::string>& lines1252);
  // The selected line, -1 without one.
  int SelectedIndex() const;

  void ListBoxDblClick();
  // The form's look at a key before its controls: true when the key closed the window.
  bool FormKeyDown(int key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// Shows the window modally with its top-left corner at a screen point, one line per
// candidate, the first selected. The index of the confirmed line, or -1.
int ChooseFromList(QWidget* owner, QPoint screenTopLeft, const std::vector<std::string>& lines1252);
