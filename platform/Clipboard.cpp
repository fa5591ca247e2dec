/*
 * Passes plain text between Qt's application clipboard and Windows-1252 strings; reading clears
 * the result first and fails without a clipboard or text, and writing without a clipboard does
 * nothing.
 */
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/QtBridge.h"

namespace plat {

bool GetClipboardText(std::string& text1252) {
  text1252.clear();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  const QMimeData* data = clipboard->mimeData();
  if (!data || !data->hasText()) return false;
  text1252 = FromQString(data->text());
  return true;
}

void SetClipboardText(const std::string& text1252) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(ToQString(text1252));
}

}  // namespace plat
