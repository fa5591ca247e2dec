#pragma once
// The debug log's entry point. Lines are formatted like messages ("%s", "%d") and handed
// to the log writer, which writes them only while debug mode is on.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/Format.h"

using TDebugLogWriter = std::function<void(const std::string& line)>;

// Installs the writer that receives every line while debug mode is on (the log file
// writer at start-up, a collector in tests). An empty writer drops the lines.
void SetDebugLogWriter(TDebugLogWriter writer);
void SetDebugMode(bool on);
bool IsDebugMode();

void DebugLog(std::string_view format, std::initializer_list<FmtArg> args = {});
