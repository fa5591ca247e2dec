#pragma once
// The control's built-in pictures, decoded from the PNGs carried in the program.
#include <QPixmap>
#include <vector>

namespace dlg {

// The tool-button pictures, index 0 to 40 (ToolButtonImageCount), 32 x 32 each.
std::vector<QPixmap> LoadButtonImages();
QPixmap LogoPicture();
QPixmap SuccessPicture();
QPixmap FailPicture();

}  // namespace dlg
