#pragma once
// The control's built-in pictures, decoded from the PNGs carried in the program.
#include <QCursor>
#include <QPixmap>
#include <optional>
#include <string_view>
#include <vector>

namespace dlg {

// The tool-button pictures, index 0 to 40 (ToolButtonImageCount), 32 x 32 each.
std::vector<QPixmap> LoadButtonImages();
QPixmap LogoPicture();
QPixmap SuccessPicture();
QPixmap FailPicture();
// A screen cursor of our own by its resource name ("HAND", "HILFEPFEIL", "KREUZ",
// "KREUZKREIS", "ZANGE") with its hot spot; none for another name.
std::optional<QCursor> CursorPicture(std::string_view name);

}  // namespace dlg
