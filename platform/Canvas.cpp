#include "platform/Canvas.h"

#include <QPainter>

#include "platform/QtBridge.h"

namespace plat {

Canvas::Canvas(Bitmap& target) : target_(&target) {}

void Canvas::FillRect(const Rect& r) {
  QImage& image = ImageOf(*target_);
  if (image.isNull() || r.IsEmpty() || brush.style == BrushStyle::Clear) return;
  QPainter painter(&image);
  painter.fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToQColor(brush.color));
}

}  // namespace plat
