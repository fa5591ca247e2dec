#pragma once
// The text window: edits a text box in place, or writes a new one. Its editor's text area
// opens where the box stands; the window grows while the text grows. Closing the window
// (its close box, or Ctrl+Enter) takes the text, an empty text removes the box; Escape
// leaves the box as it was.
#include <QDialog>

#include "platform/Geometry.h"

class TFormatEditWidget;
class TFormatToolRow;
class TRezObj;
class TRezObjListe;

class TTextWin : public QDialog {
 public:
  // `owner`: the paint box; `target`: where the text area opens, in the owner's pixels;
  // `textBox`: the box to edit, or a new box that is not yet in the construction.
  TTextWin(QWidget* owner, plat::Point target, TRezObj* textBox, TRezObjListe* list);

  TFormatEditWidget* Editor = nullptr;
  TFormatToolRow* ToolRow = nullptr;
  // After the window closed: whether a text box with a text remains.
  bool HasText() const { return hasText_; }
  // Where the box was put, in the owner's pixels.
  plat::Point Placed() const { return placed_; }

  // Closes the window and takes the text.
  void Commit();
  // The window grows when the editor's free height falls below two lines.
  void GrowToText();
  // Escape: the box keeps its text and is rendered again as it was.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Place();
  void TakeText();
  // The editor's client origin on the screen.
  QPoint EditorOrigin() const;

  QWidget* owner_;
  plat::Point target_;
  TRezObj* box_;
  TRezObjListe* list_;
  bool existing_;
  bool hasText_ = false;
  bool taken_ = false;
  bool growing_ = false;
  plat::Point placed_;
  QPoint shownAt_;
};

// The window as the command executer opens it: true when a text remains.
bool RunTextWindow(QWidget* owner, plat::Point screen, TRezObj* textBox, TRezObjListe* list);
