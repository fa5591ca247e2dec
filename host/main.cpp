// planoxa-view: the desktop container of the construction viewer.
//   planoxa-view [FILE] [--screenshot OUT.png] [--save-copy OUT.pnz [--save-mode 1|2|3]] [--size WxH]
// --size gives the drawing area's size (800x600 without it).
// Without a file it shows the bundled example.
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/GlobVars.h"
#include "control/FileIO.h"
#include "control/Startup.h"
#include "host/ViewerWindow.h"
#include "platform/Dialogs.h"

namespace {

struct Options {
  std::string dataFile;
  std::string screenshot;
  std::string saveCopy;
  int saveMode = 2;
  int width = 800, height = 600;
  bool help = false;
};

bool ParseOptions(int argc, char** argv, Options& out, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    auto value = [&](std::string& target) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a file name";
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
        error = "--save-mode takes 1 (compressed), 2 (XML) or 3 (XML with TABs)";
        return false;
      }
      out.saveMode = mode[0] - '0';
    } else if (std::strcmp(arg, "--size") == 0) {
      std::string size;
      if (!value(size)) return false;
      int w = 0, h = 0;
      if (std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2 || w < 50 || h < 50 || w > 8000 || h > 8000) {
        error = "--size takes WIDTHxHEIGHT, for example 800x600";
        return false;
      }
      out.width = w;
      out.height = h;
    } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      out.help = true;
    } else if (std::strcmp(arg, "/debug") == 0 || std::strcmp(arg, "-debug") == 0) {
      // Debug mode is read by the start-up code from the command line itself.
    } else if (arg[0] == '-' && arg[1] == '-') {
      error = std::string("unknown option ") + arg;
      return false;
    } else {
      out.dataFile = arg;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "planoxa-view: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::printf("usage: planoxa-view [FILE] [--screenshot OUT.png] [--save-copy OUT.pnz [--save-mode 1|2|3]] [--size WxH]\n");
    return 0;
  }

  QApplication app(argc, argv);
  PlanoxaStartup(argc, argv);
  const bool batch = !options.screenshot.empty() || !options.saveCopy.empty();

  ViewerWindow window;
  // What the control does when it creates its form: the screen's resolution and the
  // start font.
  const double ppi = app.primaryScreen() ? app.primaryScreen()->logicalDotsPerInchX() : 96.0;
  PixelsPerCmX = PixelsPerCmY = ViewScaleX = ViewScaleY = ppi / 2.54;
  DefaultTextFont.size = 10;
  UseBackBuffer = true;

  DrawingArea* area = window.drawingArea();
  // Without a screen (the offscreen platform of test runs) a box could not be closed.
  const QString platform = QGuiApplication::platformName();
  const bool headless = batch || platform == QStringLiteral("offscreen") || platform == QStringLiteral("minimal");
  plat::SetMessageBoxHandler(
      [area, show = ViewerMessageBoxes(&window, headless)](plat::MessageKind kind, const std::string& text) {
        area->SetMessage(text);
        show(kind, text);
      });
  // The handler refers to the window: it goes before the window does.
  struct HandlerReset {
    ~HandlerReset() { plat::SetMessageBoxHandler(nullptr); }
  } handlerReset;

  window.resize(options.width, options.height);
  window.show();
  const std::string file = options.dataFile.empty() ? std::string(PLANOXA_EXAMPLES_DIR) + "/points-and-lines.pnz"
                                                    : options.dataFile;
  const int loaded = area->Load(file);

  if (!options.saveCopy.empty()) {
    if (loaded != kLoadOk || !area->Construction()) return 1;
    const int saved = SaveConstruction(options.saveCopy, *area->Construction(), nullptr,
                                         static_cast<std::uint8_t>(options.saveMode));
    if (saved != kSaveOk) {
      std::fprintf(stderr, "planoxa-view: cannot write %s\n", options.saveCopy.c_str());
      return 1;
    }
    if (options.screenshot.empty()) return 0;
  }

  if (!options.screenshot.empty()) {
    int result = loaded == kLoadOk ? 0 : 1;
    QTimer::singleShot(0, [&]() {
      QImage image = window.grab().toImage();
      if (!image.save(QString::fromStdString(options.screenshot), "PNG")) {
        std::fprintf(stderr, "planoxa-view: cannot write %s\n", options.screenshot.c_str());
        result = 1;
      }
      app.quit();
    });
    app.exec();
    return result;
  }
  return app.exec();
}
