#pragma once
// Rectangles, polygons and the sample lists of curves: outcodes, clipping a segment or a
// line's half-plane to a rectangle, the centroid of a polygon, the refinement test of
// sampled curves. The Bezier outline and the line and circle fits of TVector3List are
// defined in CurveLib.cpp as well.
#include <array>
#include <cstdint>

#include "numerics/MathLib.h"
#include "numerics/Vector3.h"
#include "platform/Geometry.h"

// Outcode bits of RectOutcode.
enum : int { ocRight = 1, ocTop = 2, ocLeft = 4, ocBottom = 8 };

// Outcode of an integer point against an integer rectangle: ocRight (X >= Right), ocLeft
// (X <= Left), ocTop (Y <= Top), ocBottom (Y >= Bottom), 0 strictly inside. Unless
// keepCorners, a corner code is reduced to the side with the larger excess (the top or
// bottom side on equal excess).
int RectOutcode(const plat::Rect& rect, int x, int y, bool keepCorners);

// The points where the segment p1p2 crosses the border of the rectangle: the entry
// (nearer to p1) and the exit. With a single crossing and p1 (rounded) strictly inside,
// that crossing is the exit.
void ClipLineToRect(const plat::Rect& rect, TFloatPoint p1, TFloatPoint p2, TFloatPoint& entry, TFloatPoint& exit,
                    bool& hasEntry, bool& hasExit);

// When p (rounded) lies strictly inside the rectangle and q does not: bisection between
// them, keeping p inside and q outside, until they are at most 7 pixels apart (Manhattan);
// p then receives the last outside point. Otherwise p stays as it is.
void ApproachRectBorder(const plat::Rect& rect, TFloatPoint& p, TFloatPoint q);

// The part of the rectangle with corners c[0..3] (in order around it) on the side of the
// line ab to which the normal (-(b.y - a.y), b.x - a.x) points; empty when none of it is.
void HalfPlaneInRect(TFloatPointList& poly, const std::array<TFloatPoint, 4>& corners, TFloatPoint a, TFloatPoint b);

// Centroid and signed area (positive for counter-clockwise order with y up) of a polygon.
// A polygon without area (|2 * area| <= Epsilon) has no centroid: cx, cy then receive the
// mean of its vertices and the result is false.
bool PolygonCentroid(int count, const TFloatPoint* points, double& cx, double& cy, double& area);

// Whether a sampled curve needs a point between s1, s2 and s3: always when their states
// differ, never outside the view, else when the direction turns by more than
// CurveTurnTolerance.
bool TurnsSharply(const TVector3& s1, const TVector3& s2, const TVector3& s3);
