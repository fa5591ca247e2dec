#pragma once
// A 32-bit off-screen picture (QImage inside) with an optional transparent colour.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Geometry.h"

namespace plat {

class Bitmap {
 public:
  Bitmap();
  Bitmap(int width, int height, Color fill = kWhite);
  Bitmap(const Bitmap& other);
  Bitmap& operator=(const Bitmap& other);
  Bitmap(Bitmap&&) noexcept;
  Bitmap& operator=(Bitmap&&) noexcept;
  ~Bitmap();

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsEmpty() const { return width_ == 0; }
  // False when the size is impossible or the memory cannot be had; the bitmap then
  // keeps its old content.
  bool Resize(int width, int height);
  void Fill(Color color);
  // Makes this bitmap hold the pixels of `source` without copying them: the two share one
  // store until either is written, when the writer first gets a copy of its own (Fill
  // copies nothing, it writes every pixel). The store this bitmap gives up is kept by
  // `source` for its next Fill, so that a buffer filled, drawn and handed over on every
  // frame needs no new memory. Each keeps its own transparent colour. False, with nothing
  // changed, when the two differ in size or format.
  bool ShareFrom(const Bitmap& source);

  Color Pixel(int x, int y) const;  // black outside
  void SetPixel(int x, int y, Color color);

  // The pixels as 0xFFRRGGBB words, row y at Bits() + y * Stride() (null when empty).
  // Bits() first gives this bitmap its own copy of pixels it shares with a copy of it,
  // so a pointer taken before copying the bitmap must be taken anew.
  std::uint32_t* Bits();
  const std::uint32_t* ConstBits() const;
  std::ptrdiff_t Stride() const { return stride_; }  // in pixels

  bool HasTransparentColor() const { return transparent_; }
  Color TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(Color c) {
    transparent_ = true;
    transparentColor_ = c;
  }
  void ClearTransparentColor() { transparent_ = false; }

  // Writes and reads PNG files (tests and screenshots). Loading keeps the old content
  // when the file cannot be read; a picture's alpha channel is dropped.
  bool SavePng(const std::string& path) const;
  bool LoadPng(const std::string& path);
  // PNG data in memory (stored pictures), written at compression level 9.
  bool FromPngData(const std::vector<std::uint8_t>& data);
  bool FromPngData(const std::uint8_t* data, std::size_t size);
  bool ToPngData(std::vector<std::uint8_t>& data) const;
  // The part of the bitmap inside `r` (cut to the bitmap); empty when nothing is left.
  // The transparent colour is kept.
  Bitmap Copy(const Rect& r) const;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  // The image's size and row length, kept beside it for the drawing loops.
  void Measure();
  // Resize to a smaller picture in the store this bitmap holds alone; false when that
  // cannot be (the store is shared, too small or much too large), nothing changed then.
  bool ShrinkInPlace(int width, int height);
  std::unique_ptr<Impl> impl_;
  bool transparent_ = false;
  Color transparentColor_ = kWhite;
  int width_ = 0, height_ = 0;
  std::ptrdiff_t stride_ = 0;
};

}  // namespace plat
