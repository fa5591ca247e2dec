// Which links the control follows, and what it says about the others.
#include <gtest/gtest.h>

#include <string>

#include "base/Declar.h"
#include "base/Format.h"
#include "control/Links.h"
#include "control/PlanoxaX.h"

namespace {

TEST(Links, PagesAndWebAddressesAreFollowedAndTheRestSaysWhy) {
  struct Case {
    const char* page;    // the hosting page ("": none)
    const char* target;  // as the construction names it
    int refusal;         // the message's resource id, 0: followed
  } cases[] = {
      {"file:///d/e/page.html", "next.pnz", 0},
      {"file:///d/e/page.html", "info.HTM", 0},
      {"file:///d/e/page.html", "info.html#oben", 0},
      {"http://h/d/page.html", "next.pnz", 0},
      {"http://h/d/page.html", "https://other/x.pdf", 0},
      {"file:///d/e/page.html", "http://other/", 0},
      // No page to go from.
      {"", "next.pnz", kLinkWithoutPageTextId},
      {"", "http://other/", kLinkWithoutPageTextId},
      // Above the top of the page's folders.
      {"http://h/page.html", "../../../x.pnz", kLinkWithoutAddressTextId},
      // Programs, scripts and files that are no pages.
      {"file:///d/e/page.html", "file:///usr/bin/env", kLinkNotAPageTextId},
      {"file:///d/e/page.html", "notes.txt", kLinkNotAPageTextId},
      {"file:///d/e/page.html", "run.sh", kLinkNotAPageTextId},
      {"file:///d/e/page.html", "javascript:alert(1)", kLinkNotAPageTextId},
      {"http://h/d/page.html", "file:///etc/passwd", kLinkNotAPageTextId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " + " + c.target);
    const std::string url = *c.page ? NavigationUrl(c.page, c.target) : std::string();
    const std::string why = LinkRefusalText(c.target, *c.page != 0, url);
    if (c.refusal == 0) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_EQ(why, FormatMsg(LoadResString(c.refusal), {std::string(c.target)}));
      // German, and naming the link.
      EXPECT_NE(why.find("Der Link \""), std::string::npos) << why;
      EXPECT_NE(why.find(c.target), std::string::npos) << why;
    }
  }
}

}  // namespace
