#pragma once
// What a kind draws with: the canvas it is handed and the view of its construction (the
// map, the window, the output scale and the zoom-following scales), with the background
// colour that erasing paints in. The construction makes one for each drawing (see
// TRezObjListe::DrawContext); kinds take nothing else of the view from elsewhere while
// they draw.
#include "model/RezView.h"
#include "platform/Canvas.h"
#include "platform/Color.h"

struct TDrawContext {
  plat::Canvas& Canvas;
  const TRezView& View;
  plat::Color BackColor = plat::kWhite;
};
