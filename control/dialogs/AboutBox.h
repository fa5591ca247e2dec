#pragma once
// The about box of the control: its picture, two description lines, the version, "OK".
#include <QDialog>

#include <memory>
#include <string>

class QLabel;
class QPushButton;

class TPlanoxaXAbout : public QDialog {
 public:
  explicit TPlanoxaXAbout(const std::string& versionText1252, QWidget* parent = nullptr);

  QLabel* ProgramIcon = nullptr;
  QLabel* ProductName = nullptr;
  QLabel* Comments = nullptr;
  QLabel* Label1 = nullptr;  // "Version ..."
  QPushButton* OkButton = nullptr;

 protected:
  // "OK" is the cancel button too: Esc closes with OK.
  void reject() override;
};

// The about box, placed for a request at the screen point (x, y) and kept inside the
// virtual desktop; not shown yet.
std::unique_ptr<TPlanoxaXAbout> CreateAboutBox(int x, int y, const std::string& versionText1252);
// The about box, modal, freed when it closes.
void ShowAbout(int x, int y, const std::string& versionText1252);
