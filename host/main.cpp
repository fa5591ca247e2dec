// planoxa-view: the desktop container of the construction viewer.
//   planoxa-view [FILE|URL|PAGE.html] [--screenshot OUT.png] [--save-copy OUT.pnz [--save-mode 1|2|3]]
//                [--size WxH] [--timing]
// It loads the control module, places the control in its window and hands it the file or
// URL as it stands (or the DataFile of the page's control element); without one, the
// bundled example. --size gives the window's size (800x600 without it). A batch run
// (--screenshot, --save-copy) shows no window: it draws on Qt's offscreen platform unless
// QT_QPA_PLATFORM names another, so it needs no display. --timing shows the drawing in its
// window (offscreen without a display), prints how long each stage of the start took up to
// its first paint and ends; the process start is taken from PLANOXA_LAUNCH_NS (the
// launcher's CLOCK_MONOTONIC in nanoseconds), else from main.
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <time.h>

#include "host/Container.h"
#include "platform/Files.h"

namespace {

struct Options {
  std::string dataFile;
  std::string screenshot;
  std::string saveCopy;
  int saveMode = 2;
  int width = 800, height = 600;
  bool help = false;
  bool timing = false;
};

bool ParseOptions(int argc, char** argv, Options& out, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    auto value = [&](std::string& target) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " braucht einen Dateinamen";
        return false;
      }
      target = argv[++i];
      return true;
    };
    if (std::strcmp(arg, "--screenshot") == 0) {
      if (!value(out.screenshot)) return false;
    } else if (std::strcmp(arg, "--save-copy") == 0) {
      if (!value(out.saveCopy)) return false;
    } else if (std::strcmp(arg, "--save-mode") == 0) {
      std::string mode;
      if (!value(mode)) return false;
      if (mode != "1" && mode != "2" && mode != "3") {
        error = "--save-mode nimmt 1 (komprimiert), 2 (XML) oder 3 (XML mit TABs)";
        return false;
      }
      out.saveMode = mode[0] - '0';
    } else if (std::strcmp(arg, "--size") == 0) {
      std::string size;
      if (!value(size)) return false;
      int w = 0, h = 0;
      if (std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2 || w < 50 || h < 50 || w > 8000 || h > 8000) {
        error = "--size nimmt BREITExH\xC3\x96HE, zum Beispiel 800x600";
        return false;
      }
      out.width = w;
      out.height = h;
    } else if (std::strcmp(arg, "--timing") == 0) {
      out.timing = true;
    } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      out.help = true;
    } else if (strcasecmp(arg, "/debug") == 0 || strcasecmp(arg, "-debug") == 0) {
      // Debug mode (in any case) is read by the module's start-up from the command line itself.
    } else if (arg[0] == '-' && arg[1] == '-') {
      error = std::string("unbekannte Option ") + arg;
      return false;
    } else {
      out.dataFile = arg;
    }
  }
  return true;
}

std::string WithLineFeeds(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') out += text[i];
    else if (i + 1 >= text.size() || text[i + 1] != '\n') out += '\n';
  }
  return out;
}

// Runs the event loop until the control's load road has shown and painted the drawing
// (true), or its first attempt failed, or `limitMs` passed (false).
bool WaitForDrawing(QApplication& app, plx::IPlanoxaX* control, bool needPaint, int limitMs,
                    plx::LoadState& state) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < limitMs) {
    app.processEvents(QEventLoop::AllEvents, 20);
    control->GetLoadState(state);
    if (state.attempts > 0 && state.fetchResult == 0 && (!needPaint || state.painted)) return true;
    if (state.attempts > 0 && state.fetchResult != 0) return false;
  }
  return false;
}

// A batch run needs no display: without one (and without a platform the user chose) and
// with one alike, it draws on Qt's offscreen platform, so no window appears.
void ChooseBatchPlatform() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  if (!chosen || !*chosen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The moments of the start that --timing prints, in ms of CLOCK_MONOTONIC.
struct StartTimes {
  double launch = 0, main = 0, qt = 0, module = 0, control = 0, shown = 0;
  double firstPaintStart = 0, firstPaintEnd = 0, loadStart = 0, loadEnd = 0, drawnStart = 0, drawnEnd = 0;
};

// Watches the control's window for its first paint, the hiding of its drawing area while
// the file loads, and the paint that shows the construction.
class StartWatcher : public QObject {
 public:
  StartWatcher(QWidget* control, plx::IPlanoxaX* api, StartTimes& times) : control_(control), api_(api), t_(times) {}
  bool drawn = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || drawn || (widget != control_ && widget->parentWidget() != control_)) return false;
    if (event->type() == QEvent::Hide && t_.firstPaintEnd > 0 && t_.loadStart == 0) t_.loadStart = NowMs();
    if (event->type() == QEvent::Show && t_.loadStart > 0 && t_.loadEnd == 0) t_.loadEnd = NowMs();
    if (event->type() != QEvent::Paint) return false;
    // The paint is carried out here, so that its end can be taken.
    const double start = NowMs();
    const bool handled = watched->event(event);
    const double end = NowMs();
    if (t_.firstPaintStart == 0) t_.firstPaintStart = start;
    if (t_.loadStart == 0) t_.firstPaintEnd = end;
    plx::LoadState state;
    api_->GetLoadState(state);
    if (state.painted && t_.loadEnd > 0) {
      t_.drawnStart = start;
      t_.drawnEnd = end;
      drawn = true;
    }
    return handled;
  }

 private:
  QWidget* control_;
  plx::IPlanoxaX* api_;
  StartTimes& t_;
};

void WatchTree(QWidget* root, QObject* watcher) {
  root->installEventFilter(watcher);
  for (QWidget* child : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->installEventFilter(watcher);
}

void PrintStartTimes(const StartTimes& t) {
  auto row = [](const char* what, double from, double to) {
    std::printf("%-34s %8.1f ms\n", what, from > 0 && to >= from ? to - from : -1.0);
  };
  row("process start to main", t.launch, t.main);
  row("Qt start-up", t.main, t.qt);
  row("module start-up", t.qt, t.control);
  // The load timer runs from the handing over of the file; the window is shown and
  // painted first while it runs.
  row("load timer", t.control, t.loadStart);
  row("  in it: window shown, font database", t.control, t.shown);
  row("  in it: first layout and paint", t.shown, t.firstPaintEnd);
  row("load", t.loadStart, t.loadEnd);
  row("first paint of the construction", t.loadEnd, t.drawnEnd);
  const double total = t.drawnEnd - t.launch;
  const double timer = t.loadStart - t.control;
  std::printf("%-34s %8.1f ms\n", "total", total);
  std::printf("%-34s %8.1f ms\n", "total without the load timer", total - timer);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  StartTimes times;
  times.main = NowMs();
  if (const char* launch = std::getenv("PLANOXA_LAUNCH_NS")) times.launch = std::strtod(launch, nullptr) / 1e6;
  if (times.launch <= 0 || times.launch > times.main) times.launch = times.main;
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "planoxa-view: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::printf(
        "usage: planoxa-view [FILE|URL|PAGE.html] [--screenshot OUT.png] [--save-copy OUT.pnz [--save-mode 1|2|3]] "
        "[--size WxH] [--timing]\n");
    return 0;
  }

  const bool batch = !options.screenshot.empty() || !options.saveCopy.empty();
  if (batch || (options.timing && !std::getenv("DISPLAY"))) ChooseBatchPlatform();
  QApplication app(argc, argv);
  times.qt = NowMs();
  const QString platform = QGuiApplication::platformName();
  const bool headless = batch || platform == QStringLiteral("offscreen") || platform == QStringLiteral("minimal");

  host::ControlModule module;
  const std::string modulePath = host::FindControlModule();
  if (!module.Open(modulePath, error)) {
    std::fprintf(stderr, "planoxa-view: %s\n", error.c_str());
    return 1;
  }
  int result = 0;
  {
    host::Container window(module, !headless);
    window.resize(options.width, options.height);
    const std::string file = options.dataFile.empty() ? std::string(PLANOXA_EXAMPLES_DIR) + "/points-and-lines.pnz"
                                                      : options.dataFile;
    // The control gets its file before the window is shown: its load timer runs while the
    // window system makes the window and the fonts are read for the first paint.
    if (!window.Show(file) || !window.Control()) {
      std::fprintf(stderr, "planoxa-view: das Steuerelement kann nicht erzeugt werden\n");
      return 1;
    }
    times.control = NowMs();
    window.show();
    // The font database, which the first paints would read, is read while the timer runs.
    (void)QFontDatabase::families();
    times.shown = NowMs();
    if (options.timing) {
      if (!window.Failure().empty()) return 1;
      auto* controlWidget = static_cast<QWidget*>(window.Control()->Window());
      StartWatcher watcher(controlWidget, window.Control(), times);
      WatchTree(controlWidget, &watcher);
      QElapsedTimer clock;
      clock.start();
      while (!watcher.drawn && clock.elapsed() < 20000) app.processEvents(QEventLoop::WaitForMoreEvents);
      if (!watcher.drawn) {
        std::fprintf(stderr, "planoxa-view: die Zeichnung \"%s\" wurde nach 20 Sekunden noch nicht gezeigt\n", file.c_str());
        return 1;
      }
      PrintStartTimes(times);
      return 0;
    }
    if (!batch) return app.exec();
    // The container has said why nothing loads.
    if (!window.Failure().empty()) return 1;

    constexpr int kLimitMs = 20000;
    plx::LoadState state;
    const bool shown = WaitForDrawing(app, window.Control(), !options.screenshot.empty(), kLimitMs, state);
    if (!shown) {
      std::string why = !state.fetchText.empty() ? state.fetchText : state.statusText;
      if (why.empty() || state.attempts == 0)
        why = "Die Zeichnung \"" + file + "\" wurde nach " + std::to_string(kLimitMs / 1000) +
              " Sekunden noch nicht gezeigt." + (why.empty() ? std::string() : "\n" + why);
      std::fprintf(stderr, "planoxa-view: %s\n", WithLineFeeds(why).c_str());
      result = 1;
    }
    if (shown && !options.saveCopy.empty()) {
      if (window.Control()->SaveCopy(options.saveCopy, options.saveMode) != plx::kOk) {
        std::fprintf(stderr, "planoxa-view: %s\n", WithLineFeeds(window.Control()->LastErrorText()).c_str());
        result = 1;
      }
    }
    if (!options.screenshot.empty()) {
      app.processEvents();
      const QImage image = window.grab().toImage();
      // Written like every file of ours: through a temporary file, never over a device or pipe.
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      if (!image.save(&buffer, "PNG") || !plat::WriteFileAtomically(options.screenshot, png.toStdString())) {
        std::fprintf(stderr, "planoxa-view: das Bild \"%s\" kann nicht geschrieben werden\n", options.screenshot.c_str());
        result = 1;
      }
    }
  }
  app.processEvents();
  return result;
}
