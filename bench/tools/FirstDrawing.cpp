// planoxa-first-drawing: from the start of planoxa-view to its first drawing, stage by stage.
//   planoxa-first-drawing [--runs N] [FILE...]
// Starts planoxa-view --timing N times per file (default: the smallest and the largest of
// the examples folder) with its launch moment in PLANOXA_LAUNCH_NS and prints the median
// of each stage it reports. The window is real on the display of DISPLAY (for example
// under xvfb-run), else on Qt's offscreen platform. While the runs go on the tool holds a
// connection to that display, as a desktop session's window manager does: an X server
// that loses its last client starts afresh (a plain Xvfb does), and the next launch
// would wait for that instead of measuring its own start.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// One run: the stages in the order printed, each with its ms; empty when the run failed.
std::vector<std::pair<std::string, double>> RunOnce(const std::string& file) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "PLANOXA_LAUNCH_NS=", 18) != 0) env.emplace_back(*e);
  env.push_back("PLANOXA_LAUNCH_NS=" + std::to_string(MonotonicNs()));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string view = PLANOXA_VIEW, flag = "--timing", target = file;
  char* argv[] = {view.data(), flag.data(), target.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, view.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  if (spawned != 0) return {};
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  std::vector<std::pair<std::string, double>> stages;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    const std::size_t ms = line.rfind(" ms");
    if (ms == std::string::npos) continue;
    const std::size_t numberStart = line.find_last_of(' ', ms - 1);
    if (numberStart == std::string::npos) continue;
    std::string name = line.substr(0, numberStart);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    stages.emplace_back(name, std::strtod(line.c_str() + numberStart, nullptr));
  }
  return stages;
}

// A connection to the display of DISPLAY through libxcb, loaded at run time so that the
// tool links no X library; closed with the process.
bool HoldDisplay() {
  if (!std::getenv("DISPLAY")) return false;
  void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!xcb) return false;
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
  auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
  if (!connect || !hasError) return false;
  void* connection = connect(nullptr, nullptr);
  return connection && hasError(connection) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else files.emplace_back(argv[i]);
  }
  if (files.empty()) {
    std::vector<std::pair<std::uintmax_t, std::string>> examples;
    for (const auto& entry : std::filesystem::directory_iterator(PLANOXA_EXAMPLES_DIR))
      if (entry.path().extension() == ".pnz") examples.emplace_back(entry.file_size(), entry.path().string());
    std::sort(examples.begin(), examples.end());
    if (examples.empty()) {
      std::fprintf(stderr, "planoxa-first-drawing: keine Beispiele in %s\n", PLANOXA_EXAMPLES_DIR);
      return 1;
    }
    files.push_back(examples.front().second);
    files.push_back(examples.back().second);
  }
  if (std::getenv("DISPLAY") && !HoldDisplay())
    std::fprintf(stderr, "planoxa-first-drawing: keine Verbindung zur Anzeige %s; jeder Start wartet auf ihren Neubeginn\n",
                 std::getenv("DISPLAY"));
  int failures = 0;
  for (const std::string& file : files) {
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> values;
    for (int r = 0; r < runs; ++r) {
      const auto stages = RunOnce(file);
      if (stages.empty()) {
        std::fprintf(stderr, "planoxa-first-drawing: %s --timing %s ist gescheitert\n", PLANOXA_VIEW, file.c_str());
        ++failures;
        break;
      }
      for (const auto& [name, ms] : stages) {
        if (!values.count(name)) order.push_back(name);
        values[name].push_back(ms);
      }
    }
    std::printf("%s (median of %d runs)\n", std::filesystem::path(file).filename().c_str(), runs);
    for (const std::string& name : order) {
      std::vector<double>& v = values[name];
      std::sort(v.begin(), v.end());
      std::printf("  %-34s %8.1f ms\n", name.c_str(), v[v.size() / 2]);
    }
  }
  return failures == 0 ? 0 : 1;
}
