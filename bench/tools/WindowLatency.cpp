// planoxa-window-latency: how long a drag step takes to reach the screen.
//   planoxa-window-latency [--moves N] [--verbose] [FILE...]
// (--verbose: each move's time on the standard error stream)
// Without files: every file of the examples folder and a generated file of 1,000
// dependents. The control is shown in a real window (on the display of DISPLAY, for
// example under xvfb-run; without one on Qt's offscreen platform). For each file a free
// point that a press picks is dragged: the mouse events go to the paint box through Qt's
// event queue, one every 8 ms as a mouse sends them, and per move the time is taken from
// the event until the dragged point's pixels are at their new place: on an X display the
// root window is read back until the pixels around the point equal the control's picture,
// elsewhere until the paint has been done and flushed. Prints median, p99 and max per file;
// on an X display the whole drawing on the screen must equal the picture after the drag.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/GeneratedFiles.h"
#include "control/PlanoxaXModule.h"
#include "control/PlanoxaXWidget.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "platform/Bitmap.h"

#ifdef PLANOXA_HAVE_X11
#include <QGuiApplication>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Counts the paints of one widget; the count rises when a paint has been carried out.
class PaintProbe : public QObject {
 public:
  explicit PaintProbe(QWidget* box) : box_(box) { box->installEventFilter(this); }
  int paints = 0;
  Clock::time_point start, end;  // of the last paint
  Clock::time_point moveStart, moveEnd;  // of the last mouse move's handling

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != box_ || (event->type() != QEvent::Paint && event->type() != QEvent::MouseMove)) return false;
    if (event->type() == QEvent::MouseMove) {
      // Filters are not asked again for an event handed on here.
      moveStart = Clock::now();
      const bool handled = box_->event(event);
      moveEnd = Clock::now();
      return handled;
    }
    start = Clock::now();
    const bool handled = box_->event(event);
    end = Clock::now();
    ++paints;
    return handled;
  }

 private:
  QObject* box_;
};

#ifdef PLANOXA_HAVE_X11
// The root window of the X display that Qt draws on, read back.
class ScreenReader {
 public:
  ScreenReader() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return;
    display_ = XOpenDisplay(nullptr);
  }
  ~ScreenReader() {
    if (display_) XCloseDisplay(display_);
  }
  bool Active() const { return display_ != nullptr; }
  // True when the square of `half` pixels around the global point equals the picture's
  // square around the local point.
  bool Matches(QPoint global, const plat::Bitmap& picture, QPoint local, int half) {
    const int side = 2 * half + 1;
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), global.x() - half, global.y() - half,
                              static_cast<unsigned>(side), static_cast<unsigned>(side), AllPlanes, ZPixmap);
    if (!image) return false;
    bool same = true;
    for (int dy = -half; dy <= half && same; ++dy) {
      for (int dx = -half; dx <= half && same; ++dx) {
        const unsigned long onScreen = XGetPixel(image, dx + half, dy + half) & 0xFFFFFFul;
        const int x = local.x() + dx, y = local.y() + dy;
        if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height()) continue;
        const unsigned long wanted = picture.ConstBits()[y * picture.Stride() + x] & 0xFFFFFFu;
        same = onScreen == wanted;
      }
    }
    XDestroyImage(image);
    return same;
  }
  // The number of pixels of the picture that the screen shows otherwise, the picture's
  // top-left corner at the global point.
  long Differing(QPoint global, const plat::Bitmap& picture) {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), global.x(), global.y(),
                              static_cast<unsigned>(picture.Width()), static_cast<unsigned>(picture.Height()),
                              AllPlanes, ZPixmap);
    if (!image) return -1;
    long n = 0;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x)
        n += (XGetPixel(image, x, y) & 0xFFFFFFul) != (picture.ConstBits()[y * picture.Stride() + x] & 0xFFFFFFu);
    XDestroyImage(image);
    return n;
  }

 private:
  Display* display_ = nullptr;
};
#endif

// A site with nobody to answer message boxes: their texts go to the standard error stream
// instead of stopping the measurement.
class QuietSite final : public plx::IControlSite {
 public:
  plx::HResult QueryInterface(std::string_view, void** out) override {
    if (out) *out = nullptr;
    return plx::kNoInterface;
  }
  std::uint32_t AddRef() override { return 1; }
  std::uint32_t Release() override { return 1; }
  std::string PageUrl() override { return {}; }
  void Navigate(const std::string&) override {}
  void* ParentWindow() override { return nullptr; }
  bool IsDesignMode() override { return false; }
  bool UserPresent() override { return false; }
};

QuietSite quietSite;

struct Figures {
  double median = 0, p99 = 0, max = 0;
  int moves = 0;
  int dependents = 0;
  bool screenRead = false;
  std::string failure;
};

void RunEvents(int ms) {
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Shows the file, waits for its drawing and drags its most connected free point.
Figures Measure(const std::string& file, int moves, bool verbose) {
  Figures out;
  auto* control = new TPlanoxaX();
  control->SetClientSite(&quietSite);
  control->resize(800, 600);
  control->move(0, 0);
  control->show();
  control->PutDataFile(file);
  plx::LoadState state;
  const Clock::time_point limit = Clock::now() + std::chrono::seconds(20);
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    control->GetLoadState(state);
  } while (Clock::now() < limit && !(state.attempts > 0 && (state.fetchResult != 0 || state.painted)));
  TRezObjListe* list = control->Construction();
  QWidget* box = control->PaintBox();
  if (!state.painted || !list || !box) {
    out.failure = "not shown: " + state.fetchText + state.statusText;
    control->Release();
    return out;
  }
  RunEvents(100);
  TCmdExecuter* ex = control->Executer();
  const QPoint origin = box->mapToGlobal(QPoint(0, 0));
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QCoreApplication::postEvent(box, new QMouseEvent(type, QPointF(at), QPointF(origin + at), button, buttons,
                                                     Qt::NoModifier));
  };
  // The plain visible point whose press starts the longest drag.
  QPoint start;
  int best = -1;
  for (int i = 0; i < list->Count(); ++i) {
    auto* point = dynamic_cast<TGPoint*>(list->Get(i));
    if (!point || !point->IsPlain() || !point->IsVisible() || point->Parents.Count() != 0) continue;
    const plat::Point p = list->WorldToScreen(point->X, point->Y);
    if (p.x < 5 || p.y < 5 || p.x > box->width() - 30 || p.y > box->height() - 20) continue;
    send(QEvent::MouseMove, QPoint(p.x, p.y), Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, QPoint(p.x, p.y), Qt::LeftButton, Qt::LeftButton);
    RunEvents(20);
    if (ex->Mode() == TExecuterMode::Dragging && ex->CurrentObject == point) {
      const int dependents = list->Drag().List().Count() - 1;
      if (dependents > best) {
        best = dependents;
        start = QPoint(p.x, p.y);
      }
    }
    send(QEvent::MouseButtonRelease, QPoint(p.x, p.y), Qt::LeftButton, Qt::NoButton);
    RunEvents(20);
  }
  if (best < 0) {
    out.failure = "no free point to drag";
    control->Release();
    return out;
  }
  out.dependents = best;
  send(QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
  send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  RunEvents(50);
  PaintProbe probe(box);
#ifdef PLANOXA_HAVE_X11
  ScreenReader reader;
  out.screenRead = reader.Active();
#endif
  std::vector<double> times;
  for (int i = 0; i < moves; ++i) {
    // Two places 20 pixels apart in turn, so that every move changes the point's pixels.
    const QPoint to = start + (i % 2 == 0 ? QPoint(20, 10) : QPoint(0, 0));
    const int paintsBefore = probe.paints;
    const Clock::time_point sent = Clock::now();
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    bool done = false;
    while (!done && Clock::now() - sent < std::chrono::seconds(2)) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      if (probe.paints == paintsBefore) continue;
#ifdef PLANOXA_HAVE_X11
      if (reader.Active()) {
        done = reader.Matches(origin + to, control->ScreenBitmap(), to, 4);
        continue;
      }
#endif
      done = true;
    }
    times.push_back(Ms(Clock::now() - sent));
    if (verbose)
      std::fprintf(stderr, "move %d: %.2f ms (move handled from %.2f to %.2f, paint from %.2f to %.2f ms)\n", i,
                   times.back(), Ms(probe.moveStart - sent), Ms(probe.moveEnd - sent), Ms(probe.start - sent), Ms(probe.end - sent));
    // The next event comes 8 ms after this one, as from a mouse; the control's timers run.
    const Clock::time_point next = sent + std::chrono::milliseconds(8);
    while (Clock::now() < next) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
#ifdef PLANOXA_HAVE_X11
  // After the last step the whole drawing on the screen is the control's picture.
  if (reader.Active()) {
    RunEvents(20);
    if (const long n = reader.Differing(origin, control->ScreenBitmap()); n != 0)
      out.failure = "the screen shows " + std::to_string(n) + " pixels otherwise than the picture after the drag";
  }
#endif
  send(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
  RunEvents(20);
  std::sort(times.begin(), times.end());
  out.moves = static_cast<int>(times.size());
  out.median = times[times.size() / 2];
  // The time that 99 of 100 moves stay within.
  out.p99 = times[std::min(times.size() - 1, (times.size() * 99 + 99) / 100 - 1)];
  out.max = times.back();
  control->Release();
  RunEvents(20);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int moves = 100;
  bool verbose = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--moves") == 0 && i + 1 < argc) moves = std::max(2, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--verbose") == 0) verbose = true;
    else files.emplace_back(argv[i]);
  }
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  PlanoxaXModuleStartup();
  // A press on several objects asks which one is meant: nobody answers here, so the
  // question is closed, and the point is not dragged.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
  });
  closer.start(50);
  std::string generated;
  if (files.empty()) {
    const QDir examples(QStringLiteral(PLANOXA_EXAMPLES_DIR));
    for (const QString& name : examples.entryList({QStringLiteral("*.pnz")}, QDir::Files, QDir::Name))
      files.push_back(examples.filePath(name).toStdString());
    generated = QDir::temp().filePath(QStringLiteral("planoxa-latency-1000.pnz")).toStdString();
    // Two free points and 500 pairs of a line and a point on it: 1,000 dependents of the
    // first. The first line is hidden, so that a press on the first point picks it alone.
    std::string text = Generated(1002);
    const std::string firstLine = "<Line id=\"8\" name=\"g8\">";
    if (const std::size_t at = text.find(firstLine); at != std::string::npos)
      text.insert(at + firstLine.size(), "<appearance visible=\"false\"/>");
    std::ofstream(generated) << text;
    files.push_back(generated);
  }
  std::printf("platform %s, %d moves per file, times in ms from the mouse event to the pixels on %s\n",
              QGuiApplication::platformName().toUtf8().constData(), moves,
              std::getenv("DISPLAY") && QGuiApplication::platformName() == QStringLiteral("xcb") ? "the screen"
                                                                                                    : "the flushed paint");
  std::printf("%-40s %10s %8s %8s %8s\n", "file", "dependents", "median", "p99", "max");
  int failures = 0;
  for (const std::string& file : files) {
    const Figures f = Measure(file, moves, verbose);
    const std::string name = file == generated ? "generated-1000-dependents" : QDir(QString::fromStdString(file)).dirName().toStdString();
    if (!f.failure.empty() && f.moves == 0) {
      std::printf("%-40s %s\n", name.c_str(), f.failure.c_str());
      ++failures;
      continue;
    }
    std::printf("%-40s %10d %8.2f %8.2f %8.2f%s%s\n", name.c_str(), f.dependents, f.median, f.p99, f.max,
                f.screenRead ? "" : " (paint)", f.failure.empty() ? "" : ("  " + f.failure).c_str());
    if (!f.failure.empty()) ++failures;
    std::fflush(stdout);
  }
  if (!generated.empty()) std::remove(generated.c_str());
  return failures == 0 ? 0 : 1;
}
