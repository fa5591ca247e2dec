#pragma once
// One mouse move of a drag as the construction's drag step hands it to the objects it
// recomputes: where the mouse is and how it moved. The dragged object follows it; the
// other objects of the drag list recompute from their parents as always (points that
// choose between two solutions take the direction of the move into account).
#include <cstdint>

#include "platform/Geometry.h"

class TRezObj;

// The direction of a mouse move against the one before (the dot product of the two pixel
// deltas): the mouse turned back, there is no common direction (also the first move), or
// it goes on the same way.
enum : std::uint8_t { kMoveTurnedBack = 0, kMoveUnrelated = 1, kMoveOnward = 2 };

struct TDragStep {
  // The object that follows the mouse; null while an animation moves its source.
  const TRezObj* Dragged = nullptr;
  // The mouse in world coordinates, and the world delta of this move.
  double X = 0, Y = 0;
  double DX = 0, DY = 0;
  // The mouse pixel.
  plat::Point Pixel;
  std::uint8_t Direction = kMoveUnrelated;
};
