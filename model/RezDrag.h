#pragma once
// The drag of a construction: the object that follows the mouse, the list of objects a
// drag step recomputes (the dragged object and its descendants, parents first), the mouse
// as its last move left it, and the layer a buffered drag step starts its picture from.
// The construction runs the drag (StartDrag, DragTo, EndDrag); this holds its state.
#include <cstdint>
#include <memory>
#include <vector>

#include "model/DragStep.h"
#include "model/ObjPtrList.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Geometry.h"

class TRezObj;
class TRezView;

class TRezDrag {
 public:
  // The object being dragged; null when none is (also while an animation runs).
  TRezObj* Dragged() const { return dragged_; }
  // The objects a drag step or an animation step recomputes, in that order.
  const TObjPtrList& List() const { return list_; }
  // The locus being recomputed when a drag has ended, null otherwise.
  TRezObj* Traced() const { return traced_; }

  // ---- The mouse ----
  // Records a mouse move to `pixel`: its delta against the last pixel, its direction
  // against the move before, and the same in world units of `view`. Returns the move, for
  // the object dragged now.
  TDragStep Track(plat::Point pixel, const TRezView& view);
  // The last move as Track recorded it.
  const TDragStep& LastMove() const { return last_; }
  plat::Point MousePixel() const { return last_.Pixel; }
  std::int32_t MouseDeltaX() const { return deltaX_; }
  std::int32_t MouseDeltaY() const { return deltaY_; }
  std::uint8_t MoveDirection() const { return last_.Direction; }
  double MouseX() const { return last_.X; }
  double MouseY() const { return last_.Y; }
  double MouseDX() const { return last_.DX; }
  double MouseDY() const { return last_.DY; }

  // The reference point of an area drag, on the area's grid.
  double AreaDragRefX = 0, AreaDragRefY = 0;

 private:
  friend class TRezObjListe;
  // Lets go of an object that leaves the construction.
  void Forget(const TRezObj* obj);
  // Lets go of every object (the construction frees them all).
  void LetGoOfAll() {
    dragged_ = root_ = traced_ = nullptr;
    list_.Clear();
  }

  TRezObj* dragged_ = nullptr;
  // The object StartDrag was given, and the structure its list was made for.
  TRezObj* root_ = nullptr;
  std::uint64_t listVersion_ = 0;
  TObjPtrList list_{false};
  TRezObj* traced_ = nullptr;
  TDragStep last_;
  std::int32_t deltaX_ = 0, deltaY_ = 0;

  // The drag layer: the back buffer after the z-order up to the first moving object, the
  // canvas settings at that point, the objects drawn on it by each step, and what the
  // picture depends on besides.
  struct TLayerStamp {
    std::uint64_t structure = 0;
    std::int32_t lastActive = -1;
    int count = 0;
    plat::Point origin;
    double scaleX = 0, scaleY = 0, skewX = 0, skewY = 0, viewScaleX = 0, viewScaleY = 0;
    plat::Rect screen;
    plat::Color back = plat::kWhite;
    std::int32_t groups = 0;
    const plat::Canvas* canvas = nullptr;
    int width = 0, height = 0;
    bool operator==(const TLayerStamp&) const = default;
  };
  struct TCanvasSettings {
    plat::Pen pen;
    plat::Brush brush;
    plat::Font font;
    plat::BackgroundMode backgroundMode = plat::BackgroundMode::Transparent;
    plat::Color backgroundColor = plat::kWhite;
    plat::FillMode polyFillMode = plat::FillMode::Alternate;
    plat::CopyMode copyMode = plat::CopyMode::Copy;
    plat::Point penPos;
  };
  std::unique_ptr<plat::Bitmap> layer_;
  bool layerValid_ = false;
  TLayerStamp layerStamp_;
  TCanvasSettings layerCanvas_;
  std::vector<TRezObj*> redrawn_;
  void DropLayer() {
    layerValid_ = false;
    redrawn_.clear();
  }
};
