/*
 * Draws a loaded construction into an off-screen bitmap and copies that picture to the widget on
 * each paint. Loading and resizing first fit the bitmap to the widget, then have the construction
 * redraw itself; painting never redraws the model. Without a construction the area shows the last
 * message on white. The message handler at the end stands apart from the widgets and only shares
 * their line-break conversion.
 */
#include "host/ViewerWindow.h"

#include <QMessageBox>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cstdio>

#include "control/FileIO.h"
#include "platform/QtBridge.h"
#include "platform/Text1252.h"

namespace {

// The messages break lines with "\r\n", and a lone "\r" (as in "\r\r\n"): all as "\n".
std::string WithLineFeeds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "\r" directly before "\n" is dropped, any other becomes a line feed: "a\r\r\nb" gives
    // "a\n\nb".
    if (text[i] != '\r') out += text[i];
    else if (i + 1 >= text.size() || text[i + 1] != '\n') out += '\n';
  }
  return out;
}

}  // namespace

DrawingArea::DrawingArea(QWidget* parent) : QWidget(parent) {
  setMinimumSize(200, 150);
  // Qt no longer clears the background, so paintEvent must cover the whole area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

DrawingArea::~DrawingArea() {
  // The construction was given a bare pointer to the canvas, so it goes first.
  construction_.reset();
  canvas_.reset();
}

void DrawingArea::EnsureScreen() {
  // A widget with no width or height still gets a bitmap of at least 1x1.
  const int w = std::max(1, width()), h = std::max(1, height());
  if (!canvas_) {
    screen_ = plat::Bitmap(w, h);
    canvas_ = std::make_unique<plat::Canvas>(screen_);
  } else if (screen_.Width() != w || screen_.Height() != h) {
    // Resized in place, because the canvas was made on this very bitmap and is kept.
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
    // A failed load also drops the construction shown before, so paintEvent falls back to the
    // message.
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
                     plat::ToQString(WithLineFeeds(message_)));
  }
}

ViewerWindow::ViewerWindow(QWidget* parent) : QWidget(parent), area_(new DrawingArea(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(area_);
  setWindowTitle(QStringLiteral("Planoxa"));
  resize(800, 600);
}

plat::MessageBoxHandler ViewerMessageBoxes(QWidget* owner, bool headless) {
  // The handler keeps only the pointer, so a non-null owner must outlive it.
  return [owner, headless](plat::MessageKind kind, const std::string& text1252) {
    const std::string text = WithLineFeeds(text1252);
    const char* title = plat::MessageKindTitle(kind);
    if (headless) {
      std::fprintf(stderr, "%s: %s\n", plat::Cp1252ToUtf8(title).c_str(), plat::Cp1252ToUtf8(text).c_str());
      return;
    }
    const QMessageBox::Icon icon = kind == plat::MessageKind::Error     ? QMessageBox::Critical
                                   : kind == plat::MessageKind::Warning ? QMessageBox::Warning
                                                                        : QMessageBox::Information;
    QMessageBox box(icon, plat::ToQString(title), plat::ToQString(text), QMessageBox::Ok, owner);
    // Blocks the caller until the box is closed.
    box.exec();
  };
}
