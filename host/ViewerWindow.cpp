#include "host/ViewerWindow.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "control/FileIO.h"
#include "platform/QtBridge.h"

DrawingArea::DrawingArea(QWidget* parent) : QWidget(parent) {
  setMinimumSize(200, 150);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

DrawingArea::~DrawingArea() {
  construction_.reset();
  canvas_.reset();
}

void DrawingArea::EnsureScreen() {
  const int w = std::max(1, width()), h = std::max(1, height());
  if (!canvas_) {
    screen_ = plat::Bitmap(w, h);
    canvas_ = std::make_unique<plat::Canvas>(screen_);
  } else if (screen_.Width() != w || screen_.Height() != h) {
    screen_.Resize(w, h);
  }
}

int DrawingArea::Load(const std::string& path) {
  EnsureScreen();
  // The construction shown so far lends the new one its window, drawing area and canvas.
  auto current = std::make_unique<TRezObjListe>(plat::WindowHandle(), plat::Rect{0, 0, width(), height()},
                                                canvas_.get());
  current->SetBuffered(true);
  int result = LoadConstruction(path, current, nullptr);
  if (result == kLoadOk) {
    construction_ = std::move(current);
    construction_->SetScreenRect({0, 0, width(), height()});
    construction_->RedrawAll();
    message_.clear();
  } else {
    construction_.reset();
  }
  update();
  return result;
}

void DrawingArea::resizeEvent(QResizeEvent*) {
  EnsureScreen();
  if (construction_) {
    construction_->SetScreenRect({0, 0, width(), height()});
    construction_->RedrawAll();
  }
}

void DrawingArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (construction_ && canvas_) {
    painter.drawImage(0, 0, plat::ImageOf(screen_));
    return;
  }
  painter.fillRect(rect(), Qt::white);
  if (!message_.empty()) {
    painter.setPen(Qt::black);
    painter.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     plat::ToQString(message_).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  }
}

ViewerWindow::ViewerWindow(QWidget* parent) : QWidget(parent), area_(new DrawingArea(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(area_);
  setWindowTitle(QStringLiteral("Planoxa"));
  resize(800, 600);
}
