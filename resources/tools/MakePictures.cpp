// Draws the pictures of the control: the tool-button strip (41 pictures of 32 x 32, in
// the order of the button image list), the logo of the about box and the two pictures of
// the task result window. Run by hand when a picture changes:
//   cmake --build BUILD --target planoxa-make-pictures && BUILD/resources/planoxa-make-pictures resources/pictures
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Plain integer colours need no running application, so these can be built before main. In the
// tool pictures kLine mostly marks what is given and kNew what the tool adds.
const QColor kInk(20, 20, 20);
const QColor kLine(0, 70, 160);
const QColor kCircle(170, 40, 40);
const QColor kNew(0, 140, 60);
const QColor kPoint(200, 30, 30);
const QColor kGhost(130, 130, 130);

// Sets the pen and also clears the brush, so a closed shape drawn next is an outline. The setting
// lasts until the next change, so several lines can follow one call.
void Pen(QPainter& p, QColor c, double w = 2.0, Qt::PenStyle s = Qt::SolidLine) {
  QPen pen(c, w, s, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
}
// Leaves its own thin ink pen set, so a line drawn after a dot needs Pen again. The pictures draw
// dots after the lines they sit on, because the later shape covers the earlier one.
void Dot(QPainter& p, QPointF c, QColor fill = kPoint, double r = 3.0) {
  p.setPen(QPen(kInk, 1.0));
  p.setBrush(fill);
  p.drawEllipse(c, r, r);
  p.setBrush(Qt::NoBrush);
}
// The two back corners of the head lie 6 units from the tip b, turned 0.45 radians to either side
// of the shaft. For an arrow from (0, 0) to (10, 0) they are about (4.6, 2.6) and (4.6, -2.6).
void Arrow(QPainter& p, QPointF a, QPointF b, QColor c, double w = 2.0) {
  Pen(p, c, w);
  p.drawLine(a, b);
  const double ang = std::atan2(b.y() - a.y(), b.x() - a.x());
  const double len = 6.0;
  QPolygonF head;
  head << b << QPointF(b.x() - len * std::cos(ang - 0.45), b.y() - len * std::sin(ang - 0.45))
       << QPointF(b.x() - len * std::cos(ang + 0.45), b.y() - len * std::sin(ang + 0.45));
  p.setBrush(c);
  p.setPen(QPen(c, 1.0));
  p.drawPolygon(head);
  p.setBrush(Qt::NoBrush);
}
// Takes a polygon with any number of corners; the regular polygon and the area picture use it too.
// The fill has alpha 70 of 255, so what lies beneath shows through.
void Triangle(QPainter& p, QPolygonF t, QColor c, bool filled = true) {
  p.setPen(QPen(c, 1.5));
  p.setBrush(filled ? QColor(c.red(), c.green(), c.blue(), 70) : Qt::transparent);
  p.drawPolygon(t);
  p.setBrush(Qt::NoBrush);
}
// The size is in pixels, so it does not depend on the resolution of the screen; a fraction is cut
// off. Qt takes another font where this one is not installed, which changes the pictures.
void Text(QPainter& p, QRectF r, const QString& s, double px, QColor c = kInk, bool bold = true) {
  QFont f("DejaVu Sans");
  f.setPixelSize(static_cast<int>(px));
  f.setBold(bold);
  p.setFont(f);
  p.setPen(c);
  p.drawText(r, Qt::AlignCenter, s);
}
// (x, y) is the top left corner of the square of side s around the triangle, whose tip stands at
// 30 % of the width: Tri(2, 16, 10) has the corners (2, 26), (12, 26) and (5, 16).
QPolygonF Tri(double x, double y, double s) {
  return QPolygonF() << QPointF(x, y + s) << QPointF(x + s, y + s) << QPointF(x + s * 0.3, y);
}

using Draw = std::function<void(QPainter&)>;

// The index is the place in the strip, and each function draws in its own square from (0, 0) to
// (32, 32), y pointing down. Each slot must be set: calling an empty std::function throws. A
// further picture needs a larger count here.
std::vector<Draw> ToolPictures() {
  std::vector<Draw> d(41);
  d[0] = [](QPainter& p) { Dot(p, {16, 16}, kPoint, 5); };  // free point
  d[1] = [](QPainter& p) {  // point on a line
    // The line falls 20 over a width of 26, so it is at y = 16 at x = 16, exactly under the dot.
    Pen(p, kLine); p.drawLine(QPointF(3, 26), QPointF(29, 6)); Dot(p, {16, 16}, kNew, 4);
  };
  d[2] = [](QPainter& p) {  // segment
    Pen(p, kLine); p.drawLine(QPointF(6, 24), QPointF(26, 8)); Dot(p, {6, 24}); Dot(p, {26, 8});
  };
  d[3] = [](QPainter& p) {  // line through two points
    // Unlike the segment, the line runs on past both points, almost to the edges.
    Pen(p, kLine); p.drawLine(QPointF(1, 29), QPointF(31, 3)); Dot(p, {9, 22}); Dot(p, {23, 10});
  };
  d[4] = [](QPainter& p) { Arrow(p, {5, 26}, {27, 7}, kLine, 2.5); Dot(p, {5, 26}); };  // vector
  d[5] = [](QPainter& p) {  // circle by centre and point
    Pen(p, kCircle); p.drawEllipse(QPointF(16, 16), 12, 12); Dot(p, {16, 16}); Dot(p, {28, 16});
  };
  d[6] = [](QPainter& p) {  // regular polygon
    QPolygonF poly;
    for (int k = 0; k < 5; ++k) {
      // Starts at the top, as y points down, and goes on in steps of 72 degrees. The centre is at
      // y = 17 because the corners reach from 5 to about 26.7, which puts the figure near the
      // middle of the square.
      const double a = -M_PI / 2 + k * 2 * M_PI / 5;
      poly << QPointF(16 + 12 * std::cos(a), 17 + 12 * std::sin(a));
    }
    Triangle(p, poly, kLine);
    for (const QPointF& v : poly) Dot(p, v, kPoint, 2.0);
  };
  d[7] = [](QPainter& p) {  // intersection
    Pen(p, kLine); p.drawLine(QPointF(3, 27), QPointF(29, 5));
    Pen(p, kCircle); p.drawLine(QPointF(3, 8), QPointF(29, 24)); Dot(p, {16.6, 16.3}, kNew, 4);
  };
  d[8] = [](QPainter& p) {  // midpoint
    Pen(p, kLine); p.drawLine(QPointF(4, 24), QPointF(28, 8)); Dot(p, {4, 24}); Dot(p, {28, 8});
    // The mean of the ends: (4 + 28) / 2 = 16 and (24 + 8) / 2 = 16.
    Dot(p, {16, 16}, kNew, 4);
  };
  d[9] = [](QPainter& p) {  // perpendicular bisector
    Pen(p, kLine); p.drawLine(QPointF(4, 24), QPointF(28, 12)); Dot(p, {4, 24}); Dot(p, {28, 12});
    // Direction (14, 28) against (24, -12) of the segment: the product 336 - 336 is 0, so they are
    // at right angles. It passes the midpoint (16, 18).
    Pen(p, kNew); p.drawLine(QPointF(9, 4), QPointF(23, 32));
  };
  d[10] = [](QPainter& p) {  // angle bisector
    Pen(p, kLine); p.drawLine(QPointF(4, 27), QPointF(30, 27)); p.drawLine(QPointF(4, 27), QPointF(22, 4));
    Pen(p, kNew, 2.0, Qt::DashLine); p.drawLine(QPointF(4, 27), QPointF(30, 11)); Dot(p, {4, 27});
  };
  d[11] = [](QPainter& p) {  // parallel
    Pen(p, kLine); p.drawLine(QPointF(2, 28), QPointF(22, 4));
    // The same direction (20, -24) as the first line, moved so that it runs through the point (20,
    // 18).
    Pen(p, kNew); p.drawLine(QPointF(10, 30), QPointF(30, 6)); Dot(p, {20, 18});
  };
  d[12] = [](QPainter& p) {  // perpendicular
    Pen(p, kLine); p.drawLine(QPointF(2, 26), QPointF(30, 26));
    Pen(p, kNew); p.drawLine(QPointF(16, 26), QPointF(16, 3));
    // The square's lower left corner is the foot (16, 26), which makes it the mark of the right
    // angle.
    Pen(p, kInk, 1.0); p.drawRect(QRectF(16, 20, 6, 6)); Dot(p, {16, 9});
  };
  d[13] = [](QPainter& p) {  // reflection in a line
    Pen(p, kInk, 1.5, Qt::DashLine); p.drawLine(QPointF(16, 2), QPointF(16, 30));
    Triangle(p, QPolygonF() << QPointF(3, 24) << QPointF(12, 24) << QPointF(10, 8), kLine);
    // Each corner is mirrored at x = 16, so x becomes 32 - x and y stays: (3, 24) gives (29, 24).
    Triangle(p, QPolygonF() << QPointF(29, 24) << QPointF(20, 24) << QPointF(22, 8), kNew);
  };
  d[14] = [](QPainter& p) {  // reflection in a point
    Triangle(p, QPolygonF() << QPointF(3, 14) << QPointF(13, 14) << QPointF(5, 4), kLine);
    // Both coordinates are taken from 32, as the centre is (16, 16): (5, 4) gives (27, 28).
    Triangle(p, QPolygonF() << QPointF(29, 18) << QPointF(19, 18) << QPointF(27, 28), kNew);
    Dot(p, {16, 16});
  };
  d[15] = [](QPainter& p) {  // translation
    Triangle(p, Tri(2, 16, 10), kLine);
    // The same shape and size as the first, shifted by (17, -13).
    Triangle(p, Tri(19, 3, 10), kNew);
    Arrow(p, {10, 20}, {24, 10}, kInk, 1.5);
  };
  d[16] = [](QPainter& p) {  // rotation
    Triangle(p, QPolygonF() << QPointF(18, 26) << QPointF(29, 26) << QPointF(26, 18), kLine);
    Triangle(p, QPolygonF() << QPointF(6, 14) << QPointF(6, 3) << QPointF(13, 5), kNew);
    Dot(p, {6, 26});
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // rectangle is centred on the dot (6, 26), so this is radius 16 from 15 to 70 degrees.
    Pen(p, kInk, 1.5); p.drawArc(QRectF(-10, 10, 32, 32), 15 * 16, 55 * 16);
  };
  d[17] = [](QPainter& p) {  // dilation
    Pen(p, kGhost, 1.0); p.drawLine(QPointF(3, 29), QPointF(29, 29)); p.drawLine(QPointF(3, 29), QPointF(26, 4));
    Triangle(p, QPolygonF() << QPointF(3, 29) << QPointF(14, 29) << QPointF(12, 19), kLine);
    // Shares the corner (3, 29), the centre, with the small one. It stays unfilled so that it does
    // not tint the small one beneath it.
    Triangle(p, QPolygonF() << QPointF(3, 29) << QPointF(29, 29) << QPointF(26, 4), kNew, false);
    Dot(p, {3, 29});
  };
  d[18] = [](QPainter& p) {  // inversion in a circle
    Pen(p, kCircle); p.drawEllipse(QPointF(14, 16), 10, 10); Dot(p, {14, 16}, kInk, 1.5);
    // Both points lie on one ray from the centre (14, 16): the offsets are (5, -2) and (15, -6),
    // one inside the circle and one outside.
    Dot(p, {19, 14}); Dot(p, {29, 10}, kNew);
    Pen(p, kGhost, 1.0, Qt::DotLine); p.drawLine(QPointF(14, 16), QPointF(29, 10));
  };
  d[19] = [](QPainter& p) {  // locus
    Pen(p, kNew, 2.0, Qt::DotLine);
    QPainterPath path(QPointF(3, 24));
    path.cubicTo(QPointF(10, 0), QPointF(18, 34), QPointF(27, 9));
    p.drawPath(path); Dot(p, {27, 9});
  };
  d[20] = [](QPainter& p) {  // delete
    Pen(p, kLine); p.drawLine(QPointF(4, 26), QPointF(24, 6)); Dot(p, {4, 26}); Dot(p, {24, 6});
    Pen(p, QColor(210, 0, 0), 3.0); p.drawLine(QPointF(17, 17), QPointF(29, 29)); p.drawLine(QPointF(29, 17), QPointF(17, 29));
  };
  d[21] = [](QPainter& p) {  // distance
    Pen(p, kLine); p.drawLine(QPointF(4, 20), QPointF(28, 20)); Dot(p, {4, 20}); Dot(p, {28, 20});
    // Ticks at 6, 10, 14, 18, 22 and 26; the remainder by 8 is 6 at 6, 14 and 22, which makes
    // every second tick a long one.
    Pen(p, kInk, 1.0); for (int x = 6; x <= 26; x += 4) p.drawLine(QPointF(x, 24), QPointF(x, x % 8 == 6 ? 30 : 27));
    Text(p, QRectF(0, 1, 32, 14), "cm", 11, kInk);
  };
  d[22] = [](QPainter& p) {  // angle size
    Pen(p, kLine); p.drawLine(QPointF(4, 27), QPointF(30, 27)); p.drawLine(QPointF(4, 27), QPointF(24, 7));
    // The rectangle is centred on the vertex (4, 27), and the second arm rises 20 over 20, so 45
    // degrees end exactly on it.
    Pen(p, kCircle, 1.5); p.drawArc(QRectF(-10, 13, 28, 28), 0, 45 * 16);
    Text(p, QRectF(16, 6, 16, 16), QString::fromUtf8("°"), 14, kCircle);
  };
  d[23] = [](QPainter& p) {  // save: a disk
    // Painted from back to front: the body first, then the parts that lie on it.
    p.setPen(QPen(kInk, 1.0)); p.setBrush(QColor(60, 90, 170)); p.drawRect(QRectF(5, 5, 22, 22));
    p.setBrush(QColor(230, 230, 230)); p.drawRect(QRectF(10, 5, 12, 8));
    p.setBrush(Qt::white); p.drawRect(QRectF(9, 17, 14, 10));
    p.setBrush(kInk); p.drawRect(QRectF(18, 6, 3, 6)); p.setBrush(Qt::NoBrush);
  };
  d[24] = [](QPainter& p) {  // animation: play
    p.setPen(QPen(kInk, 1.0)); p.setBrush(kNew);
    p.drawPolygon(QPolygonF() << QPointF(9, 6) << QPointF(26, 16) << QPointF(9, 26)); p.setBrush(Qt::NoBrush);
  };
  d[25] = [](QPainter& p) {  // animation running: stop
    p.setPen(QPen(kInk, 1.0)); p.setBrush(QColor(210, 0, 0));
    p.drawRect(QRectF(8, 7, 6, 18)); p.drawRect(QRectF(18, 7, 6, 18)); p.setBrush(Qt::NoBrush);
  };
  d[26] = [](QPainter& p) {  // text box
    p.setPen(QPen(kInk, 1.0)); p.setBrush(QColor(255, 250, 210)); p.drawRect(QRectF(3, 5, 26, 22)); p.setBrush(Qt::NoBrush);
    Text(p, QRectF(3, 5, 14, 14), "A", 12, kLine);
    // The first rule starts at x = 17, right of the box of the letter; the others lie below it and
    // use the full width.
    Pen(p, kGhost, 1.5); p.drawLine(QPointF(17, 12), QPointF(26, 12)); p.drawLine(QPointF(7, 18), QPointF(26, 18)); p.drawLine(QPointF(7, 23), QPointF(22, 23));
  };
  d[27] = [](QPainter& p) {  // line at a given angle
    Pen(p, kGhost, 1.5); p.drawLine(QPointF(2, 26), QPointF(30, 26));
    Pen(p, kLine); p.drawLine(QPointF(4, 30), QPointF(26, 2)); Dot(p, {7, 26});
    // Centred on the dot (7, 26) with radius 10. The line rises 28 over 22, about 52 degrees, so
    // the arc ends on it.
    Pen(p, kCircle, 1.5); p.drawArc(QRectF(-3, 16, 20, 20), 0, 52 * 16);
    Text(p, QRectF(16, 12, 16, 14), QString::fromUtf8("α"), 13, kCircle);
  };
  d[28] = [](QPainter& p) {  // circle with given radius
    Pen(p, kCircle); p.drawEllipse(QPointF(16, 16), 12, 12); Dot(p, {16, 16});
    Pen(p, kInk, 1.5); p.drawLine(QPointF(16, 16), QPointF(28, 16));
    Text(p, QRectF(16, 4, 12, 12), "r", 11, kInk);
  };
  d[29] = [](QPainter& p) { Text(p, QRectF(0, 0, 32, 32), "f(x)", 12, kLine); };  // term
  d[30] = [](QPainter& p) {  // number
    p.setPen(QPen(kInk, 1.0)); p.setBrush(Qt::white); p.drawRect(QRectF(2, 8, 28, 16)); p.setBrush(Qt::NoBrush);
    Text(p, QRectF(2, 8, 28, 16), "1,5", 12, kLine);
  };
  d[31] = [](QPainter& p) {  // macros
    p.setPen(QPen(kInk, 1.0)); p.setBrush(QColor(230, 230, 250)); p.drawRoundedRect(QRectF(3, 5, 26, 22), 4, 4); p.setBrush(Qt::NoBrush);
    Text(p, QRectF(3, 5, 26, 22), "M", 16, kLine);
  };
  d[32] = [](QPainter& p) {  // check of the construction
    Pen(p, kNew, 4.0); p.drawPolyline(QPolygonF() << QPointF(5, 17) << QPointF(13, 25) << QPointF(27, 7));
  };
  d[33] = [](QPainter& p) { Pen(p, kCircle); p.drawEllipse(QPointF(16, 16), 14, 8); };  // ellipse
  d[34] = [](QPainter& p) {  // parabola
    // The control point lies below the picture on purpose: the curve goes only halfway towards it,
    // so its lowest point is 4 / 4 + 50 / 2 + 4 / 4 = 27.
    Pen(p, kCircle); QPainterPath path(QPointF(4, 4)); path.quadTo(QPointF(16, 50), QPointF(28, 4)); p.drawPath(path);
  };
  d[35] = [](QPainter& p) {  // hyperbola
    Pen(p, kCircle);
    // Halfway along, this branch is at x = 11.5 and the other at 20.5, which leaves a gap of 9
    // between them.
    QPainterPath l(QPointF(3, 3)); l.quadTo(QPointF(20, 16), QPointF(3, 29)); p.drawPath(l);
    QPainterPath r(QPointF(29, 3)); r.quadTo(QPointF(12, 16), QPointF(29, 29)); p.drawPath(r);
  };
  d[36] = [](QPainter& p) {  // function graph
    Pen(p, kGhost, 1.0); p.drawLine(QPointF(2, 17), QPointF(30, 17)); p.drawLine(QPointF(6, 2), QPointF(6, 30));
    Pen(p, kLine); QPolygonF g;
    // The axes cross at (6, 17) and one period is 20 wide. The sine is subtracted because y points
    // down: x = 11 gives 17 - 9 = 8, the crest.
    for (int x = 2; x <= 30; ++x) g << QPointF(x, 17 - 9 * std::sin((x - 6) * M_PI / 10));
    p.drawPolyline(g);
  };
  d[37] = [](QPainter& p) {  // release a bound point
    Pen(p, kLine); p.drawLine(QPointF(2, 26), QPointF(30, 26));
    Arrow(p, {16, 22}, {16, 11}, kInk, 1.5); Dot(p, {16, 7}, kPoint, 4);
  };
  d[38] = [](QPainter& p) {  // bind a point to a line
    Pen(p, kLine); p.drawLine(QPointF(2, 26), QPointF(30, 26));
    Dot(p, {16, 6}, kPoint, 4); Arrow(p, {16, 11}, {16, 23}, kInk, 1.5);
  };
  d[39] = [](QPainter& p) {  // ray
    Pen(p, kLine); p.drawLine(QPointF(5, 26), QPointF(32, 4)); Dot(p, {5, 26});
  };
  d[40] = [](QPainter& p) {  // area
    Triangle(p, QPolygonF() << QPointF(3, 27) << QPointF(29, 27) << QPointF(25, 8) << QPointF(9, 4), kNew);
    Text(p, QRectF(3, 6, 26, 22), "A", 13, kInk);
  };
  return d;
}

// A new QImage holds undefined pixels, so it has to be filled before anything is painted over it.
QImage Blank(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  return img;
}

// PNG loses nothing at any quality; 0 asks for the smallest file. The folder must exist, since
// saving does not create it.
bool Save(const QImage& img, const QString& dir, const char* name) {
  const QString path = dir + "/" + name;
  if (!img.save(path, "PNG", 0)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Must exist before text is drawn, as Qt's fonts need it. It also takes the options meant for Qt
  // out of argc and argv, so the arguments are counted only afterwards.
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);

  const std::vector<Draw> tools = ToolPictures();
  QImage strip = Blank(32 * static_cast<int>(tools.size()), 32);
  {
    // The painter lives in a block of its own so that it has finished with the image before the
    // image is saved. The other pictures do the same.
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < tools.size(); ++i) {
      p.save();
      p.translate(32.0 * static_cast<double>(i), 0);
      // Set after the shift, so it is in the picture's own coordinates: for i = 2 it covers x from
      // 64 to 95 of the strip. It keeps strokes that leave the square out of the neighbouring
      // pictures.
      p.setClipRect(QRect(0, 0, 32, 32));
      tools[i](p);
      // Takes back the shift, the clip, the pen and the brush; without it the shifts would add up
      // from picture to picture.
      p.restore();
    }
  }

  // The logo: a triangle with its circumcircle over the name.
  QImage logo = Blank(64, 80);
  {
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 1.0));
    p.setBrush(QColor(240, 245, 255));
    p.drawRoundedRect(QRectF(1, 1, 62, 78), 6, 6);
    const QPointF a(12, 46), b(52, 46), c(24, 14);
    // Circumcentre of a, b, c.
    const double d = 2 * (a.x() * (b.y() - c.y()) + b.x() * (c.y() - a.y()) + c.x() * (a.y() - b.y()));
    // The divisor is zero when the three points lie on one line, so they must not. Here d = -2560,
    // which gives ux = 32 and uy = 35.25.
    const double ux = ((a.x() * a.x() + a.y() * a.y()) * (b.y() - c.y()) + (b.x() * b.x() + b.y() * b.y()) * (c.y() - a.y()) +
                       (c.x() * c.x() + c.y() * c.y()) * (a.y() - b.y())) / d;
    const double uy = ((a.x() * a.x() + a.y() * a.y()) * (c.x() - b.x()) + (b.x() * b.x() + b.y() * b.y()) * (a.x() - c.x()) +
                       (c.x() * c.x() + c.y() * c.y()) * (b.x() - a.x())) / d;
    const QPointF u(ux, uy);
    // The distance to one corner serves for all three; it is about 22.7, so the circle ends near y
    // = 58, above the name that starts at 60.
    const double r = std::hypot(a.x() - ux, a.y() - uy);
    Pen(p, kCircle, 2.0); p.drawEllipse(u, r, r);
    Triangle(p, QPolygonF() << a << b << c, kLine);
    Dot(p, a); Dot(p, b); Dot(p, c);
    Text(p, QRectF(0, 60, 64, 18), "Planoxa", 11, kLine);
  }

  // The task results: a green tick in a circle, a red cross in a circle.
  QImage success = Blank(48, 48);
  {
    QPainter p(&success);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 110, 40), 2.0)); p.setBrush(QColor(200, 240, 200)); p.drawEllipse(QPointF(24, 24), 21, 21);
    Pen(p, QColor(0, 130, 50), 6.0); p.drawPolyline(QPolygonF() << QPointF(13, 25) << QPointF(21, 33) << QPointF(35, 15));
  }
  QImage fail = Blank(48, 48);
  {
    QPainter p(&fail);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 0, 0), 2.0)); p.setBrush(QColor(250, 210, 200)); p.drawEllipse(QPointF(24, 24), 21, 21);
    Pen(p, QColor(200, 0, 0), 6.0); p.drawLine(QPointF(15, 15), QPointF(33, 33)); p.drawLine(QPointF(33, 15), QPointF(15, 33));
  }

  // Stops at the first picture that cannot be written: later ones are not tried and earlier ones
  // stay on disk.
  const bool ok = Save(strip, dir, "toolbuttons.png") && Save(logo, dir, "logo.png") &&
                  Save(success, dir, "success.png") && Save(fail, dir, "fail.png");
  return ok ? 0 : 1;
}
