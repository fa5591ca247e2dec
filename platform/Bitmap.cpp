#include "platform/Bitmap.h"

#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <utility>

#include "platform/Png.h"
#include "platform/QtBridge.h"

namespace plat {

struct Bitmap::Impl {
  Impl() = default;
  // A copy takes the pixels only; the spare store stays with its bitmap.
  Impl(const Impl& other) : image(other.image) {}
  Impl& operator=(const Impl& other) {
    image = other.image;
    return *this;
  }
  QImage image;
  // A store of the same size that a bitmap this one was shared with gave up (see
  // ShareFrom): the next Fill writes into it instead of taking new memory.
  QImage spare;
};

namespace {

// Whether two pictures agree in everything but their pixels, so that one may take the
// other's store and look the same to every reader.
bool SameKind(const QImage& a, const QImage& b) {
  return a.width() == b.width() && a.height() == b.height() && a.format() == b.format() &&
         a.dotsPerMeterX() == b.dotsPerMeterX() && a.dotsPerMeterY() == b.dotsPerMeterY() &&
         a.devicePixelRatio() == b.devicePixelRatio() && a.offset() == b.offset() &&
         a.colorSpace() == b.colorSpace() && a.textKeys().isEmpty() && b.textKeys().isEmpty();
}

}  // namespace

Bitmap::Bitmap() : impl_(std::make_unique<Impl>()) {}

Bitmap::Bitmap(int width, int height, Color fill) : impl_(std::make_unique<Impl>()) {
  if (width > 0 && height > 0) {
    impl_->image = QImage(width, height, QImage::Format_RGB32);
    if (!impl_->image.isNull()) impl_->image.fill(ToQColor(fill));
  }
  Measure();
}

Bitmap::Bitmap(const Bitmap& other)
    : impl_(std::make_unique<Impl>(*other.impl_)),
      transparent_(other.transparent_),
      transparentColor_(other.transparentColor_),
      width_(other.width_),
      height_(other.height_),
      stride_(other.stride_) {}

Bitmap& Bitmap::operator=(const Bitmap& other) {
  if (this != &other) {
    *impl_ = *other.impl_;
    Measure();
    transparent_ = other.transparent_;
    transparentColor_ = other.transparentColor_;
  }
  return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : impl_(std::move(other.impl_)),
      transparent_(other.transparent_),
      transparentColor_(other.transparentColor_),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      stride_(std::exchange(other.stride_, 0)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  if (this != &other) {
    impl_ = std::move(other.impl_);
    transparent_ = other.transparent_;
    transparentColor_ = other.transparentColor_;
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    stride_ = std::exchange(other.stride_, 0);
  }
  return *this;
}
Bitmap::~Bitmap() = default;

void Bitmap::Measure() {
  const QImage& image = impl_->image;
  const bool empty = image.isNull();
  width_ = empty ? 0 : image.width();
  height_ = empty ? 0 : image.height();
  stride_ = empty ? 0 : static_cast<std::ptrdiff_t>(image.bytesPerLine() / 4);
}

bool Bitmap::Resize(int width, int height) {
  // Refuse sizes beyond any screen (and beyond what the allocation could hold).
  if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return false;
  if (width == Width() && height == Height()) return true;
  if (ShrinkInPlace(width, height)) return true;
  QImage next(width, height, QImage::Format_RGB32);
  if (next.isNull()) return false;
  next.fill(Qt::white);
  impl_->image = std::move(next);
  impl_->spare = QImage();
  Measure();
  return true;
}

bool Bitmap::ShrinkInPlace(int width, int height) {
  QImage& image = impl_->image;
  // A store that another picture shares would be copied first, and one more than twice
  // the size needed would keep memory the picture does not use: both take a new store.
  const qsizetype needed = qsizetype{width} * height * 4;
  if (image.isNull() || !image.isDetached() || image.format() != QImage::Format_RGB32 ||
      needed > image.sizeInBytes() || 2 * needed < image.sizeInBytes())
    return false;
  // The new picture's rows lie in the old store, which it keeps alive: its pages are in
  // memory already, while a new store would have each page found and cleared anew.
  auto* store = new QImage(std::move(image));
  QImage next(store->bits(), width, height, qsizetype{width} * 4, QImage::Format_RGB32,
              [](void* held) { delete static_cast<QImage*>(held); }, store);
  if (next.isNull()) {
    image = std::move(*store);
    delete store;
    return false;
  }
  next.fill(Qt::white);
  image = std::move(next);
  impl_->spare = QImage();
  Measure();
  return true;
}

void Bitmap::Fill(Color color) {
  if (IsEmpty()) return;
  QImage& image = impl_->image;
  if (!image.isDetached()) {
    // Shared with another bitmap: every pixel is written, so this one takes a store of
    // its own without copying the shared pixels into it first.
    QImage& spare = impl_->spare;
    if (!spare.isNull() && spare.isDetached() && SameKind(spare, image)) {
      std::swap(image, spare);
    } else {
      QImage next(image.width(), image.height(), image.format());
      if (!next.isNull()) {
        next.setDotsPerMeterX(image.dotsPerMeterX());
        next.setDotsPerMeterY(image.dotsPerMeterY());
        next.setDevicePixelRatio(image.devicePixelRatio());
        next.setOffset(image.offset());
        next.setColorSpace(image.colorSpace());
        for (const QString& key : image.textKeys()) next.setText(key, image.text(key));
        image = std::move(next);
      }
    }
    spare = QImage();
  }
  image.fill(ToQColor(color));
}

bool Bitmap::ShareFrom(const Bitmap& source) {
  if (&source == this || IsEmpty() || source.IsEmpty()) return false;
  QImage& image = impl_->image;
  const QImage& from = source.impl_->image;
  if (!SameKind(image, from)) return false;
  if (image.constBits() == from.constBits()) return true;
  // The store given up goes to the source as its spare, when nothing else holds it.
  QImage& spare = source.impl_->spare;
  spare = QImage();
  QImage old = std::move(image);
  image = from;
  if (old.isDetached()) spare = std::move(old);
  Measure();
  return true;
}

Color Bitmap::Pixel(int x, int y) const {
  if (IsEmpty() || x < 0 || y < 0 || x >= Width() || y >= Height()) return kBlack;
  return FromQRgb(impl_->image.pixel(x, y));
}

void Bitmap::SetPixel(int x, int y, Color color) {
  if (IsEmpty() || x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  impl_->image.setPixel(x, y, ToQColor(color).rgb());
}

std::uint32_t* Bitmap::Bits() {
  if (IsEmpty()) return nullptr;
  return reinterpret_cast<std::uint32_t*>(impl_->image.bits());
}

const std::uint32_t* Bitmap::ConstBits() const {
  if (IsEmpty()) return nullptr;
  return reinterpret_cast<const std::uint32_t*>(impl_->image.constBits());
}



QImage& ImageOf(Bitmap& bitmap) { return bitmap.impl()->image; }
const QImage& ImageOf(const Bitmap& bitmap) { return bitmap.impl()->image; }

namespace {

constexpr int kMaxSide = 32768;

// A decoded picture as a bitmap image; false for a picture beyond the size limit.
bool Adopt(QImage decoded, QImage& out) {
  if (decoded.isNull() || decoded.width() > kMaxSide || decoded.height() > kMaxSide) return false;
  QImage rgb = decoded.convertToFormat(QImage::Format_RGB32);
  if (rgb.isNull()) return false;
  out = std::move(rgb);
  return true;
}

bool ReadFrom(QImageReader& reader, QImage& out) {
  // The size is checked before the pixels are decoded.
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide)) return false;
  return Adopt(reader.read(), out);
}

}  // namespace

bool Bitmap::SavePng(const std::string& path) const {
  if (IsEmpty()) return false;
  QImageWriter writer(QString::fromStdString(path), "PNG");
  writer.setQuality(0);  // smallest file: zlib level 9
  return writer.write(impl_->image);
}

bool Bitmap::LoadPng(const std::string& path) {
  QImageReader reader(QString::fromStdString(path), "PNG");
  const bool ok = ReadFrom(reader, impl_->image);
  Measure();
  return ok;
}

bool Bitmap::FromPngData(const std::vector<std::uint8_t>& data) { return FromPngData(data.data(), data.size()); }

bool Bitmap::FromPngData(const std::uint8_t* data, std::size_t size) { return DecodePng(data, size, *this); }

bool Bitmap::ToPngData(std::vector<std::uint8_t>& data) const { return EncodePng(*this, data); }

Bitmap Bitmap::Copy(const Rect& r) const {
  Bitmap out;
  out.transparent_ = transparent_;
  out.transparentColor_ = transparentColor_;
  if (IsEmpty()) return out;
  const int l = std::max(0, std::min(r.left, r.right)), t = std::max(0, std::min(r.top, r.bottom));
  const int rr = std::min(Width(), std::max(r.left, r.right)), b = std::min(Height(), std::max(r.top, r.bottom));
  if (l >= rr || t >= b) return out;
  out.impl_->image = impl_->image.copy(l, t, rr - l, b - t);
  out.Measure();
  return out;
}

}  // namespace plat
