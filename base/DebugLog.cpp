#include "base/DebugLog.h"

namespace {
struct LogState {
  bool debugMode = false;
  TDebugLogWriter writer;
};
LogState& State() {
  static LogState state;
  return state;
}
}  // namespace

void SetDebugLogWriter(TDebugLogWriter writer) { State().writer = std::move(writer); }
void SetDebugMode(bool on) { State().debugMode = on; }
bool IsDebugMode() { return State().debugMode; }

void DebugLog(std::string_view format, std::initializer_list<FmtArg> args) {
  LogState& state = State();
  if (!state.debugMode || !state.writer) return;
  state.writer(FormatMsg(format, args));
}
