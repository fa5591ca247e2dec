#include "host/ViewerWindow.h"

#include <QPainter>
#include <QVBoxLayout>

DrawingArea::DrawingArea(QWidget* parent) : QWidget(parent) {
  setMinimumSize(200, 150);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void DrawingArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
}

ViewerWindow::ViewerWindow(QWidget* parent) : QWidget(parent), area_(new DrawingArea(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(area_);
  setWindowTitle(QStringLiteral("Planoxa"));
  resize(800, 600);
}
