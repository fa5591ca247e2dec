#include "platform/Bitmap.h"

#include <QImage>

#include "platform/QtBridge.h"

namespace plat {

struct Bitmap::Impl {
  QImage image;
};

Bitmap::Bitmap() : impl_(std::make_unique<Impl>()) {}

Bitmap::Bitmap(int width, int height, Color fill) : impl_(std::make_unique<Impl>()) {
  if (width > 0 && height > 0) {
    impl_->image = QImage(width, height, QImage::Format_RGB32);
    if (!impl_->image.isNull()) impl_->image.fill(ToQColor(fill));
  }
}

Bitmap::Bitmap(const Bitmap& other)
    : impl_(std::make_unique<Impl>(*other.impl_)),
      transparent_(other.transparent_),
      transparentColor_(other.transparentColor_) {}

Bitmap& Bitmap::operator=(const Bitmap& other) {
  if (this != &other) {
    *impl_ = *other.impl_;
    transparent_ = other.transparent_;
    transparentColor_ = other.transparentColor_;
  }
  return *this;
}

Bitmap::Bitmap(Bitmap&&) noexcept = default;
Bitmap& Bitmap::operator=(Bitmap&&) noexcept = default;
Bitmap::~Bitmap() = default;

int Bitmap::Width() const { return impl_ ? impl_->image.width() : 0; }
int Bitmap::Height() const { return impl_ ? impl_->image.height() : 0; }
bool Bitmap::IsEmpty() const { return !impl_ || impl_->image.isNull(); }

bool Bitmap::Resize(int width, int height) {
  // Refuse sizes beyond any screen (and beyond what the allocation could hold).
  if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return false;
  if (width == Width() && height == Height()) return true;
  QImage next(width, height, QImage::Format_RGB32);
  if (next.isNull()) return false;
  next.fill(Qt::white);
  impl_->image = std::move(next);
  return true;
}

void Bitmap::Fill(Color color) {
  if (!IsEmpty()) impl_->image.fill(ToQColor(color));
}

Color Bitmap::Pixel(int x, int y) const {
  if (IsEmpty() || x < 0 || y < 0 || x >= Width() || y >= Height()) return kBlack;
  return FromQRgb(impl_->image.pixel(x, y));
}

void Bitmap::SetPixel(int x, int y, Color color) {
  if (IsEmpty() || x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  impl_->image.setPixel(x, y, ToQColor(color).rgb());
}

QImage& ImageOf(Bitmap& bitmap) { return bitmap.impl()->image; }
const QImage& ImageOf(const Bitmap& bitmap) { return bitmap.impl()->image; }

bool Bitmap::SavePng(const std::string& path) const {
  if (IsEmpty()) return false;
  return impl_->image.save(QString::fromStdString(path), "PNG");
}

}  // namespace plat
