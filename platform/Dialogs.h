#pragma once
// Message boxes. The control installs a handler that shows real dialogs; without one the
// text goes to the standard error stream, so that nothing the user should read is lost
// in a headless run. Tests install a collector.
#include <functional>
#include <string>

namespace plat {

enum class MessageKind { Information, Warning, Error };

using MessageBoxHandler = std::function<void(MessageKind kind, const std::string& text1252)>;

void ShowMessageBox(MessageKind kind, const std::string& text1252);
// The title of a box of that kind, Windows-1252: "Fehler", "Warnung", "Hinweis".
const char* MessageKindTitle(MessageKind kind);
// Installs a handler and returns the one installed before.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The error beep of a refused action. The control installs the real beep; the number of
// beeps so far is kept for tests.
void Beep();
void SetBeepHandler(std::function<void()> handler);
int BeepCount();

}  // namespace plat
