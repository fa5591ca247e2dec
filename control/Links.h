#pragma once
// Which links of a construction the control hands to its container: pages (local or on
// the web) and web addresses. Any other link is refused with a message that says why, in
// a box over the control, so that a click on a link never passes without an answer.
#include <string>

// The resource ids of the refusals.
inline constexpr int kLinkWithoutPageTextId = 63204;
inline constexpr int kLinkWithoutAddressTextId = 63205;
inline constexpr int kLinkNotAPageTextId = 63206;

// Why the control does not follow the link to `target1252` (Windows-1252, the link as the
// construction names it, for the message); empty when it follows it. `hasPage`: the
// control stands on a page; `urlUtf8`: the address the target gives beside that page
// (NavigationUrl; empty when it gives none).
std::string LinkRefusalText(const std::string& target1252, bool hasPage, const std::string& urlUtf8);
