// The bundle's images: every image of the manifest is drawn at build time with its size,
// and the sizes hold the layout's fixed coordinates.
#include "gui/bitmap.h"
#include "tools/imagegen/manifest.h"

#include <gtest/gtest.h>

namespace {

const std::string kResources = std::string(QV_BINARY_DIR) + "/QuorvellaneVesk.vst/Contents/Resources/";

struct ResourceFolder : ::testing::Test {
    void SetUp() override {
        VSTGUI::setResourceFolderOverride([] { return kResources; });
    }
    void TearDown() override { VSTGUI::setResourceFolderOverride(nullptr); }
};

TEST_F(ResourceFolder, EveryManifestImageExistsWithItsSize) {
    for (const imagegen::Image& image : imagegen::kImages) {
        VSTGUI::CBitmap bitmap(VSTGUI::CResourceDescription(image.number));
        EXPECT_TRUE(bitmap.isLoaded()) << image.number;
        EXPECT_EQ(bitmap.getWidth(), image.width) << image.number;
        EXPECT_EQ(bitmap.getHeight(), image.height()) << image.number;
    }
}

long width(long id) {
    return VSTGUI::CBitmap(VSTGUI::CResourceDescription(id)).getWidth();
}
long height(long id) {
    return VSTGUI::CBitmap(VSTGUI::CResourceDescription(id)).getHeight();
}

TEST_F(ResourceFolder, SizesHoldTheFixedCoordinates) {
    EXPECT_EQ(width(130), 623);
    EXPECT_EQ(height(130), 731);
    EXPECT_EQ(width(145), 599); // 565 display columns from x = 34
    const long k = width(136);
    EXPECT_EQ(k, 38);
    EXPECT_EQ(height(137), 65 * 38);
    EXPECT_EQ(height(139), 65 * width(139));
    // Main pages end above the IR display at y 199, which ends above the lower pane at 407.
    EXPECT_LE(7 + height(148) / 2 + height(152), 199);
    EXPECT_LE(199 + height(145), 407);
    EXPECT_LE(407 + height(148) / 2 + height(179), 731);
    // The IR page: four file buttons before the name labels at x 54; the busy lamp beside
    // the on/off button; the shape sliders and their invert buttons in 46-pixel steps.
    EXPECT_LE(2 + 4 * width(165), 54);
    EXPECT_LE(568 + width(142), width(152) - 1 - width(143));
    EXPECT_LE(width(185) + width(186), 46);
    // The EQ band tab view fits its page; the band page holds its on/off button.
    EXPECT_LE(50 + width(159), width(153));
    EXPECT_LE(474 + k / 2 - width(144) / 2 + width(144), width(159));
    // The settings menus end at 182, 320 and 413.
    EXPECT_LE(width(146), 182 - 4);
    EXPECT_LE(width(147), 413 - 320);
    // Browser rows step 16 pixels: radios of half the image's height + 3.
    EXPECT_EQ(height(172) / 2 + 3, 16);
    EXPECT_EQ(69 + height(175), 281);
    // The about box fits the window with the pane hidden.
    EXPECT_LE((423 - height(131)) / 2 + 50 + height(131), 423);
}

} // namespace
