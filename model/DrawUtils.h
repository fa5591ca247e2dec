#pragma once
// Stateless drawing routines in screen pixels that the object kinds draw with: segments,
// rectangles, circles and elliptic arcs in a line style (dashed by hand where a thick pen
// cannot dash), endless straight lines clipped to the view, the marks of points, and small
// colour, region, window-position and bitmap helpers. Coordinates are doubles and are
// rounded (RoundClamped) only when they go to the canvas; angles are radians.
//
// Line styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot. Dashed primitives take
// a unit length in pixels (the view scale); the step of the pattern is 0.4 units for style
// 1, 0.1 for style 2 and 0.25 for the others.
#include <vector>

#include "numerics/MathLib.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Color.h"
#include "platform/Region.h"

class TRezObj;
struct TDrawContext;

// The step of a style's dash pattern in units.
double DashStepFactor(int style);

// The segment, each end outside the canvas's clip rectangle moved to where the segment
// crosses the rectangle's border.
void DrawClippedLine(plat::Canvas& canvas, double x1, double y1, double x2, double y2);
void DrawDashedLine(plat::Canvas& canvas, int style, double unit, double x1, double y1, double x2, double y2);
// The rectangle with opposite corners (x1, y1) and (x2, y2).
void DrawDashedRect(plat::Canvas& canvas, int style, double unit, double x1, double y1, double x2, double y2);
// The ellipse with centre (cx, cy) and signed radii rx, ry (ry is negative for the y-up
// view). Circles too large for the canvas's ellipse are drawn as a curve through at most
// 25 points near the visible area; `hints` are points of the circle, the first visible of
// which is where that curve starts.
void DrawDashedCircle(plat::Canvas& canvas, int style, const std::vector<TFloatPoint>* hints, double unit, double cx,
                      double cy, double rx, double ry);
// The points through which a circle too large for the canvas is drawn: 15 degrees apart,
// starting where the circle comes nearest to the clip rectangle's centre (or at the first
// visible hint) and running both ways until each leaves the rectangle, 25 at most; none
// when the circle does not come near the rectangle.
std::vector<TFloatPoint> LargeCirclePoints(const plat::Rect& clip, const std::vector<TFloatPoint>* hints, double cx,
                                           double cy, double rx, double ry);
// The elliptic arc from angle start counter-clockwise to angle end.
void DrawDashedArc(plat::Canvas& canvas, int style, double scaleX, double scaleY, double cx, double cy, double rx,
                   double ry, double start, double end);
// DirectionAngle(cos angle, sin angle / ratio), in [0, 2 pi).
double EllipseParamAngle(double angle, double ratio);
// The whole straight line through two points, across the clip rectangle.
void DrawEndlessLine(plat::Canvas& canvas, double x1, double y1, double x2, double y2);
// "+" and "x" of half size h with the current pen.
void DrawPlusMark(plat::Canvas& canvas, double unit, double x, double y, double h);
void DrawCrossMark(plat::Canvas& canvas, double unit, double x, double y, double h);

// The same on a kind's draw context: on its canvas, with the zoom-following scale of its
// view (ViewScaleX) as the unit of dash patterns and marks.
void DrawDashedLine(const TDrawContext& dc, int style, double x1, double y1, double x2, double y2);
void DrawDashedCircle(const TDrawContext& dc, int style, const std::vector<TFloatPoint>* hints, double cx, double cy,
                      double rx, double ry);
// The arc's ellipse is mapped by the view's two zoom-following scales.
void DrawDashedArc(const TDrawContext& dc, int style, double cx, double cy, double rx, double ry, double start,
                   double end);
void DrawEndlessLine(const TDrawContext& dc, double x1, double y1, double x2, double y2);
void DrawPlusMark(const TDrawContext& dc, double x, double y, double h);
void DrawCrossMark(const TDrawContext& dc, double x, double y, double h);

// Each channel c becomes 255 - round(f (255 - c)), or round(f c); kept within 0..255.
plat::Color LightenColor(plat::Color color, double f);
plat::Color DarkenColor(plat::Color color, double f);
// Bits per pixel as a class: 0, 1, 4, 8, 15, 16, 24, 32 give 0 to 7, anything else 8.
int ColorDepthClass(int bitsPerPixel);
int ScreenColorDepthClass();
// Pixels covered by a region (0 for none).
long long RegionPixelCount(const plat::Region* region);
// The box to which the interior regions of a view's boundaries are built: its drawing area
// with a small margin. An area clips to the drawing area anyway, and a huge circle or far
// polygon is not rasterised row by row where nobody sees it.
plat::Rect RegionLimit(const plat::Rect& screenRect);
// Moves a window position so that the window lies inside the desktop, 5 pixels in.
void KeepOnDesktop(int width, int height, int& x, int& y);
void KeepOnDesktop(const plat::Rect& desktop, int width, int height, int& x, int& y);
// (a, b) = (c, d) or (a, b) = (d, c).
bool IsSamePair(const TRezObj* a, const TRezObj* b, const TRezObj* c, const TRezObj* d);

void ReplaceBitmapColor(plat::Bitmap& bitmap, plat::Color from, plat::Color to);
// Recolours: the transparent colour stays, c1 becomes c2, other pixels are shifted by the
// step from c1 to c2, channel by channel.
void TintBitmap(plat::Bitmap& bitmap, plat::Color transparent, plat::Color c1, plat::Color c2);
void FillBitmap(plat::Bitmap* bitmap, plat::Color color);
// The source cut after its last column and row that hold a pixel not of its transparent
// colour (with one column and row of margin); 1 x 1 for a fully transparent source.
void TrimBitmap(const plat::Bitmap& source, plat::Bitmap& target);
