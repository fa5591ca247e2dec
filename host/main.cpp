// planoxa-view: the desktop container of the construction viewer.
//   planoxa-view [FILE|URL] [--screenshot OUT.png]
#include <QApplication>
#include <QImage>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

#include "control/Startup.h"
#include "host/ViewerWindow.h"

namespace {

struct Options {
  std::string dataFile;
  std::string screenshot;
  bool help = false;
};

bool ParseOptions(int argc, char** argv, Options& out, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--screenshot") == 0) {
      if (i + 1 >= argc) {
        error = "--screenshot needs a file name";
        return false;
      }
      out.screenshot = argv[++i];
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
    std::printf("usage: planoxa-view [FILE|URL] [--screenshot OUT.png]\n");
    return 0;
  }

  QApplication app(argc, argv);
  PlanoxaStartup(argc, argv);

  ViewerWindow window;
  window.show();

  if (!options.screenshot.empty()) {
    int result = 0;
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
