// The Windows 3.x edition keeps its settings in a section of its own, so
// that both editions can share one settings file: what it reads and writes
// of that file are the tests both editions share (edition_settings.h), run
// here for this one.
#include <gtest/gtest.h>

#include "tirvane/edition_settings.h"
#include "tirvane/tirvane.h"

namespace {

using editionsettings::EditionSettingsTest;

TEST_F(EditionSettingsTest, EditionNameIsTheSectionOfThisEdition) {
    EXPECT_STREQ(EditionName, "Tirvane For Win 3.x");
}

}  // namespace
