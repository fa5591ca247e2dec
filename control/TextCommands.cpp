// Commands of the text boxes: a new text box, and the text window of one.
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "objects/RezText.h"

namespace {

void NewTextBox(TCmdExecuter& ex, const TCommandRow&, plat::Point) { ex.NewTextBox(); }

constexpr TKindOf kTextBox[] = {&TGComment::StaticClass};

constexpr TCommandRow kTextRows[] = {
    {.Id = TCommandId::NewTextBox, .Run = NewTextBox, .Makes = kTextBox},
};

}  // namespace

REGISTER_COMMAND_ROWS(kTextRows)

void TCmdExecuter::EditComment(TRezObj* textBox) {
  if (!textBox || !Construction) return;
  // Rendered again from its text when it is next drawn, whatever the window does.
  if (auto* text = dynamic_cast<TGTextObj*>(textBox)) text->ClearRendering();
  bool hasText = false;
  {
    const TDialogScope dialog(*this);
    hasText = dialogs_->EditText(textBox, ScreenPos(textBox->GetScreenPos()), "Kommentartext editieren");
  }
  if (hasText) {
    textBox->SetVisible(true);
  } else {
    if (CurrentObject == textBox) CurrentObject = nullptr;
    FreeFromConstruction(textBox);
  }
  Construction->RedrawAll();
}

void TCmdExecuter::NewTextBox() {
  if (!Construction) return;
  TRezObjPtr box = TGComment::StaticClass().NewBlank(Construction.get());
  if (!box) return;
  box->InitCreate(Construction.get(), false);
  box->SetScreenPos(LastPoint);
  bool hasText = false;
  {
    const TDialogScope dialog(*this);
    hasText = dialogs_->EditText(box.get(), ScreenPos(LastPoint), "Kommentartext editieren");
  }
  if (hasText) {
    if (TRezObj* added = AddNew(std::move(box))) added->SetVisible(true);
  }
  Construction->RedrawAll();
}
