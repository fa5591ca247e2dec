#include "control/dialogs/Pictures.h"

#include <cstddef>

#include "control/ToolBar.h"

extern const unsigned char planoxa_picture_toolbuttons[];
extern const std::size_t planoxa_picture_toolbuttons_size;
extern const unsigned char planoxa_picture_logo[];
extern const std::size_t planoxa_picture_logo_size;
extern const unsigned char planoxa_picture_success[];
extern const std::size_t planoxa_picture_success_size;
extern const unsigned char planoxa_picture_fail[];
extern const std::size_t planoxa_picture_fail_size;

namespace dlg {
namespace {
QPixmap Decode(const unsigned char* data, std::size_t size) {
  QPixmap pixmap;
  pixmap.loadFromData(data, static_cast<uint>(size), "PNG");
  return pixmap;
}
}  // namespace

std::vector<QPixmap> LoadButtonImages() {
  const QPixmap strip = Decode(planoxa_picture_toolbuttons, planoxa_picture_toolbuttons_size);
  std::vector<QPixmap> images;
  images.reserve(ToolButtonImageCount);
  for (int i = 0; i < ToolButtonImageCount; ++i) images.push_back(strip.copy(i * 32, 0, 32, 32));
  return images;
}

QPixmap LogoPicture() { return Decode(planoxa_picture_logo, planoxa_picture_logo_size); }
QPixmap SuccessPicture() { return Decode(planoxa_picture_success, planoxa_picture_success_size); }
QPixmap FailPicture() { return Decode(planoxa_picture_fail, planoxa_picture_fail_size); }

}  // namespace dlg
