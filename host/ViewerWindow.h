#pragma once
// The desktop container's main window: a drawing area that the control (or, until it
// exists, the container itself) paints.
#include <QWidget>

class QLabel;

class DrawingArea : public QWidget {
 public:
  explicit DrawingArea(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class ViewerWindow : public QWidget {
 public:
  explicit ViewerWindow(QWidget* parent = nullptr);
  DrawingArea* drawingArea() const { return area_; }

 private:
  DrawingArea* area_;
};
