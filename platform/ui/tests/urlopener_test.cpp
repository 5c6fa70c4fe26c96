// The opener in place gets every address; removing it restores the one before.
#include <gtest/gtest.h>

#include "platform/ui/urlopener.h"

TEST(UrlOpener, ARecorderTakesTheAddressesWhileItLives) {
  platform::ui::UrlRecorder outer;
  {
    platform::ui::UrlRecorder inner;
    EXPECT_TRUE(platform::ui::openUrl("https://a.example/x/"));
    EXPECT_EQ(inner.urls, std::vector<std::string>{"https://a.example/x/"});
  }
  EXPECT_TRUE(platform::ui::openUrl("https://b.example/"));
  EXPECT_EQ(outer.urls, std::vector<std::string>{"https://b.example/"});
}
