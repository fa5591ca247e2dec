// Calls of the debug log that must compile (case 0) and that must not (each other case):
// a format must be a literal whose placeholders match the arguments.
#include <string>

#include "base/DebugLog.h"

void Calls(const std::string& textFromFile, int n) {
#if CASE == 0
  DebugLog("plain");
  DebugLog("%s = %d%%", textFromFile, n);
  DebugLog("%d of %d", std::size_t{3}, 4L);
  LogIfDebug("%s", "literal");
  WriteLogLine("%s", static_cast<const char*>(nullptr));
#elif CASE == 1
  DebugLog(textFromFile);  // a text from a file as the format
#elif CASE == 2
  DebugLog(textFromFile.c_str());
#elif CASE == 3
  DebugLog("x = %d");  // a placeholder without its argument
#elif CASE == 4
  DebugLog("x", n);  // an argument without its placeholder
#elif CASE == 5
  DebugLog("x = %d", textFromFile);  // a text for an integer
#elif CASE == 6
  DebugLog("x = %s", n);  // an integer for a text
#elif CASE == 7
  DebugLog("x = %x", n);  // no such placeholder
#elif CASE == 8
  DebugLog("50%", n);  // a lone percent sign
#elif CASE == 9
  DebugLog("x = %d", true);  // a truth value is no integer
#endif
}
