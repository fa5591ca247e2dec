/*
 * Sends messages and beeps through two replaceable handlers, each held in a function-local static
 * that is created on first use. An empty handler is valid: a message then goes to stderr, and a
 * beep is only counted.
 */
#include "platform/Dialogs.h"

#include <cstdio>

#include "platform/Text1252.h"

namespace plat {

namespace {
MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}
}  // namespace

void ShowMessageBox(MessageKind kind, const std::string& text1252) {
  if (Handler()) {
    Handler()(kind, text1252);
    return;
  }
  // The titles are plain ASCII, so only the text needs converting.
  std::fprintf(stderr, "%s: %s\n", MessageKindTitle(kind), Cp1252ToUtf8(text1252).c_str());
}

const char* MessageKindTitle(MessageKind kind) {
  return kind == MessageKind::Error ? "Fehler" : kind == MessageKind::Warning ? "Warnung" : "Hinweis";
}

namespace {
std::function<void()>& BeepHandler() {
  static std::function<void()> handler;
  return handler;
}
int& Beeps() {
  static int count = 0;
  return count;
}
}  // namespace

void Beep() {
  ++Beeps();
  if (BeepHandler()) BeepHandler()();
}
void SetBeepHandler(std::function<void()> handler) { BeepHandler() = std::move(handler); }
int BeepCount() { return Beeps(); }

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  // Moved out first, so the caller can reinstall it later.
  MessageBoxHandler old = std::move(Handler());
  Handler() = std::move(handler);
  return old;
}

}  // namespace plat
