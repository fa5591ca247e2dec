#pragma once
// The desktop container's main window: a drawing area that the control (or, until it
// exists, the container itself) paints. The container draws a loaded construction
// through the model's own redraw into an off-screen picture and shows that picture.
#include <QWidget>

#include <memory>
#include <string>

#include "model/RezObjListe.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"

class DrawingArea : public QWidget {
 public:
  explicit DrawingArea(QWidget* parent = nullptr);
  ~DrawingArea() override;

  // Loads a construction file; the load result (0 = loaded). Messages go through the
  // message box handler and are also shown in the area when nothing could be loaded.
  int Load(const std::string& path);
  TRezObjListe* Construction() const { return construction_.get(); }
  void SetMessage(const std::string& text1252) { message_ = text1252; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void EnsureScreen();
  plat::Bitmap screen_;
  std::unique_ptr<plat::Canvas> canvas_;
  std::unique_ptr<TRezObjListe> construction_;
  std::string message_;
};

class ViewerWindow : public QWidget {
 public:
  explicit ViewerWindow(QWidget* parent = nullptr);
  DrawingArea* drawingArea() const { return area_; }

 private:
  DrawingArea* area_;
};

// The container's message boxes: each message in a box over `owner` with the title and
// icon of its kind. Headless (a run for --screenshot or --save-copy, or without a
// screen) nobody could close a box, so the message goes to the standard error stream
// instead, as "Title: text".
plat::MessageBoxHandler ViewerMessageBoxes(QWidget* owner, bool headless);
