/*
 * Turns PNG bytes linked into the program into pixmaps and cursors. Each public function hands an
 * array and its size to Decode, and nothing is cached, so a caller that needs a picture often
 * should keep it. As with any QPixmap, the application object must exist before the first call.
 */
#include "control/dialogs/Pictures.h"

#include <cstddef>

#include "control/ToolBar.h"
#include "platform/QtBridge.h"

// An array declared without a length has no sizeof here, so each picture brings its size along.
extern const unsigned char planoxa_picture_toolbuttons[];
extern const std::size_t planoxa_picture_toolbuttons_size;
extern const unsigned char planoxa_picture_logo[];
extern const std::size_t planoxa_picture_logo_size;
extern const unsigned char planoxa_picture_success[];
extern const std::size_t planoxa_picture_success_size;
extern const unsigned char planoxa_picture_fail[];
extern const std::size_t planoxa_picture_fail_size;
// Pastes the name into both declarations: HAND gives planoxa_cursor_HAND and
// planoxa_cursor_HAND_size.
#define PLANOXA_CURSOR(name)                          \
  extern const unsigned char planoxa_cursor_##name[]; \
  extern const std::size_t planoxa_cursor_##name##_size;
PLANOXA_CURSOR(HAND)
PLANOXA_CURSOR(HILFEPFEIL)
PLANOXA_CURSOR(KREUZ)
PLANOXA_CURSOR(KREUZKREIS)
PLANOXA_CURSOR(ZANGE)
#undef PLANOXA_CURSOR

namespace dlg {
namespace {
QPixmap Decode(const unsigned char* data, std::size_t size) {
  // Our pictures are read directly; Qt's reader would first load every image format
  // plugin at the start of the control.
  if (QImage image; plat::DecodePngImage(data, size, image)) return QPixmap::fromImage(std::move(image));
  // Reached when our own decoder refuses the data; if Qt cannot read it either, the pixmap stays
  // null.
  QPixmap pixmap;
  pixmap.loadFromData(data, static_cast<uint>(size), "PNG");
  return pixmap;
}
}  // namespace

std::vector<QPixmap> LoadButtonImages() {
  const QPixmap strip = Decode(planoxa_picture_toolbuttons, planoxa_picture_toolbuttons_size);
  std::vector<QPixmap> images;
  images.reserve(ToolButtonImageCount);
  // The pictures lie side by side in one strip: number 5 covers the columns 160 to 191. The
  // position in the vector is the picture's index.
  for (int i = 0; i < ToolButtonImageCount; ++i) images.push_back(strip.copy(i * 32, 0, 32, 32));
  return images;
}

QPixmap LogoPicture() { return Decode(planoxa_picture_logo, planoxa_picture_logo_size); }
QPixmap SuccessPicture() { return Decode(planoxa_picture_success, planoxa_picture_success_size); }
QPixmap FailPicture() { return Decode(planoxa_picture_fail, planoxa_picture_fail_size); }

// Names are compared exactly, upper case included. The hot spot is counted in pixels from the top
// left corner of the picture.
std::optional<QCursor> CursorPicture(std::string_view name) {
  struct Row {
    std::string_view name;
    const unsigned char* data;
    std::size_t size;
    int hotX, hotY;  // as in resources/cursors/hotspots.txt
  };
  const Row rows[] = {
      {"HAND", planoxa_cursor_HAND, planoxa_cursor_HAND_size, 16, 4},
      {"HILFEPFEIL", planoxa_cursor_HILFEPFEIL, planoxa_cursor_HILFEPFEIL_size, 1, 1},
      {"KREUZ", planoxa_cursor_KREUZ, planoxa_cursor_KREUZ_size, 15, 15},
      {"KREUZKREIS", planoxa_cursor_KREUZKREIS, planoxa_cursor_KREUZKREIS_size, 15, 15},
      {"ZANGE", planoxa_cursor_ZANGE, planoxa_cursor_ZANGE_size, 3, 3},
  };
  for (const Row& row : rows) {
    if (row.name != name) continue;
    const QPixmap pixmap = Decode(row.data, row.size);
    // A picture that cannot be decoded gives no cursor, the same answer as an unknown name.
    if (pixmap.isNull()) return std::nullopt;
    return QCursor(pixmap, row.hotX, row.hotY);
  }
  return std::nullopt;
}

}  // namespace dlg
