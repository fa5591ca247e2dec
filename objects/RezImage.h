#pragma once
// Pictures: a raster image between two world corners, stored in the file as PNG data in
// a text coding and drawn stretched beneath everything else (TGImage); its image under a
// transformation, drawn as a parallelogram (TGMappedImage); and the set square, a drawing
// triangle that the mouse moves and turns (TGSetsquare). Pictures are fixed: the mouse
// neither moves nor resizes them.
#include <array>
#include <string>
#include <string_view>

#include "base/XxCode.h"
#include "model/RezObj.h"
#include "numerics/MathLib.h"
#include "platform/Bitmap.h"
#include "platform/Region.h"

class TGTransformation;

class TGImage : public TRezObj {
  REZ_CLASS(TGImage)
 public:
  explicit TGImage(TRezObjListe* owner) : TRezObj(owner) {}

  // A hidden picture without picture data: what a mapped picture starts from.
  static TOwned<TGImage> CreateFromFile(TRezObjListe* owner);
  // A shown picture of a copy of `bitmap` between the corners (left, top) and (right,
  // bottom); with an empty bitmap it holds no picture.
  static TOwned<TGImage> CreateFromBitmap(TRezObjListe* owner, double left, double top, double right, double bottom,
                                          const plat::Bitmap& bitmap);
  // The same from a PNG image, whose bytes are then stored as they are.
  static TOwned<TGImage> CreateFromPng(TRezObjListe* owner, double left, double top, double right, double bottom,
                                       TByteBlock png);

  plat::Bitmap Picture;
  // (X, Y) is the left-top corner; (Right, Bottom) the right-bottom one.
  double Right = 0, Bottom = 0;
  plat::Rect ScreenRect;
  bool Fixed = true;

  // The object holds picture data of its own.
  virtual bool HasPicture() const { return ownsPicture_; }
  // The images of the left-top, right-top and right-bottom corners; false when invalid.
  virtual bool GetCorners(std::array<TFloatPoint, 3>& corners) const;

  // Reads the picture from the coded text of a file: false, leaving no picture, when the
  // text or the PNG in it cannot be read.
  bool DecodePictureData(std::string_view text);
  // The coded text the file stores: the PNG bytes a picture came with, else the bitmap
  // written as PNG at level 9; when writing fails, the bytes it was read from. False,
  // with an empty text, when there is nothing to store or nothing could be written (the
  // element's writer then fails the save).
  bool EncodePictureData(std::string& text) const;

  std::string_view NamePrefix() const override { return "Bild"; }
  bool IsSameAs(const TRezObj&) const override { return false; }
  void UpdateScreen() override;
  void SetupPenBrush(const TDrawContext& dc, bool drawing) override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  void Refresh() override {}
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void Recompute() override { UpdateScreen(); }
  bool AcceptsInput(TInputType code) const override;
  void BuildContextMenu(TPopupMenu& menu) override;
  double DistanceTo(double x, double y) override;
  int GetCursor(plat::Point) const override { return 0; }

 protected:
  // The look every picture has, whatever a file says.
  void SetFixedLook();
  // The element's "position": its corners (and the other points kinds keep there).
  virtual void ReadPosition(const plat::XmlNode& position);
  virtual void WritePosition(plat::XmlNode& position) const;
  // Whether the picture is drawn in the look of a hidden object shown as a ghost.
  bool InGhostLook() const { return !IsVisible() && IsGhostShown(); }

  bool ownsPicture_ = false;
  // The PNG bytes of the picture: stored as they are when keepPng_ is set, else only in
  // place of a bitmap that cannot be written (or was never read).
  TByteBlock png_;
  bool keepPng_ = false;
};

class TGMappedImage : public TGImage {
  REZ_CLASS(TGMappedImage)
 public:
  explicit TGMappedImage(TRezObjListe* owner) : TGImage(owner) {}

  // The image of `source` (a picture) under `transformation`, computed; shown when
  // `visible` is set.
  static TOwned<TGMappedImage> Create(TRezObjListe* owner, bool visible, TRezObj* transformation, TRezObj* source);

  // The image of the source's right-top corner (c1); c0 is (X, Y), c2 (Right, Bottom).
  TFloatPoint Corner2;

  bool HasPicture() const override { return false; }
  bool GetCorners(std::array<TFloatPoint, 3>& corners) const override;
  void UpdateScreen() override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  void Refresh() override;
  void Recompute() override;
  void BuildContextMenu(TPopupMenu& menu) override;
  double DistanceTo(double x, double y) override;

 protected:
  void ReadPosition(const plat::XmlNode& position) override;
  void WritePosition(plat::XmlNode& position) const override;
  // The screen corners of the transfer: s0 for the bitmap's left-top, s1 for its
  // right-top, s0 + s2 - s1 for its left-bottom.
  std::array<plat::Point, 3> transfer_{};
  plat::Region region_;
};

class TGSetsquare : public TGMappedImage {
  REZ_CLASS(TGSetsquare)
 public:
  explicit TGSetsquare(TRezObjListe* owner) : TGMappedImage(owner) {}

  // A set square whose hypotenuse runs from `corner` through `midTop`, computed and shown.
  static TOwned<TGSetsquare> Create(TRezObjListe* owner, TFloatPoint corner, TFloatPoint midTop);

  // The middle of the hypotenuse, about which the triangle turns, and half its length.
  TFloatPoint MidTop;
  double HalfHypotenuse = 0;
  // The largest side of the drawing buffer in pixels: a set square that would need more
  // is invalid.
  static constexpr int kMaxBufferSide = 4096;

  bool IsSetsquare() const override { return true; }
  void AfterZoom() override;
  void UpdateScreen() override;
  void Draw(const TDrawContext& dc) override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  void RecomputeInDrag(const TDragStep& step) override;
  bool AcceptsInput(TInputType code) const override;
  void BuildContextMenu(TPopupMenu& menu) override;
  double DistanceTo(double x, double y) override;

  const plat::Bitmap& Buffer() const { return buffer_; }

 protected:
  void ReadPosition(const plat::XmlNode& position) override;
  void WritePosition(plat::XmlNode& position) const override;

 private:
  // Sizes the buffer to the triangle at the current zoom and marks it for drawing; false,
  // with the set square invalid, when that size is not sane.
  bool PrepareBuffer();
  // The other corners from c0 and MidTop.
  void PlaceCorners();
  plat::Bitmap buffer_;
  plat::Point midTopPixel_;
  bool redraw_ = false;
};

// The set square's picture: a transparent-white drawing triangle on a 2:1 rectangle, its
// hypotenuse along the top edge.
plat::Bitmap MakeSetsquarePicture();
