#pragma once
// The model's description of a popup menu: items with captions, command tags and click
// handlers. The control turns it into a real menu.
#include <functional>
#include <string>
#include <vector>

struct TMenuItem {
  std::string Caption;  // "-" is a separator
  int Tag = 0;          // command id
  bool Checked = false;
  bool Enabled = true;
  bool RadioItem = false;
  std::function<void(const TMenuItem&)> OnClick;  // empty for separators

  bool IsSeparator() const { return Caption == "-"; }
};

class TPopupMenu {
 public:
  std::vector<TMenuItem> Items;

  void Clear() { Items.clear(); }
  TMenuItem& Add(std::string caption, int tag, std::function<void(const TMenuItem&)> onClick = {}) {
    Items.push_back(TMenuItem{std::move(caption), tag, false, true, false, std::move(onClick)});
    return Items.back();
  }
  void AddSeparator() { Items.push_back(TMenuItem{"-", 0, false, true, false, {}}); }
  int Count() const { return static_cast<int>(Items.size()); }
  // Runs the click handler of the item with this tag; false when none has it.
  bool Click(int tag) const {
    for (const TMenuItem& item : Items)
      if (item.Tag == tag && !item.IsSeparator() && item.OnClick) {
        item.OnClick(item);
        return true;
      }
    return false;
  }
};
