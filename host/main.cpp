// planoxa-view: the desktop container of the construction viewer.
//   planoxa-view [FILE|URL|PAGE.html] [--screenshot OUT.png] [--save-copy OUT.pnz [--save-mode 1|2|3]]
//                [--size WxH]
// It loads the control module, places the control in its window and hands it the file or
// URL as it stands (or the DataFile of the page's control element); without one, the
// bundled example. --size gives the window's size (800x600 without it). A batch run
// (--screenshot, --save-copy) shows no window: it draws on Qt's offscreen platform unless
// QT_QPA_PLATFORM names another, so it needs no display.
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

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

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "planoxa-view: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::printf(
        "usage: planoxa-view [FILE|URL|PAGE.html] [--screenshot OUT.png] [--save-copy OUT.pnz [--save-mode 1|2|3]] "
        "[--size WxH]\n");
    return 0;
  }

  const bool batch = !options.screenshot.empty() || !options.saveCopy.empty();
  if (batch) ChooseBatchPlatform();
  QApplication app(argc, argv);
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
    window.show();
    const std::string file = options.dataFile.empty() ? std::string(PLANOXA_EXAMPLES_DIR) + "/points-and-lines.pnz"
                                                      : options.dataFile;
    if (!window.Show(file) || !window.Control()) {
      std::fprintf(stderr, "planoxa-view: das Steuerelement kann nicht erzeugt werden\n");
      return 1;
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
