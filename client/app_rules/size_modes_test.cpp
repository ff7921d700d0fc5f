// Compact and normal mode, and the size a restore gives back when the mode
// changed while the window was maximised.
#include "client/app_rules/size_modes.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

// Each test starts from the defaults: panel shown at maximise and now, saved size 936 x 529,
// PanelWidth 341.
struct SizeModes : ::testing::Test {
  SizeModeState state;
  LayoutConstants k;
};

TEST_F(SizeModes, CompactAndNormalGiveUpAndTakeBackThePanelWidth) {
  ModeChange compact = EnterCompactMode(state, k, false, UiSize{1000, 600});
  EXPECT_TRUE(compact.changed);
  // The minimum width drops by the panel: 936 - 341 = 595, and the unmaximised window shrinks from
  // 1000 to 1000 - 341 = 659.
  EXPECT_EQ(compact.minSize, (UiSize{595, 529}));
  EXPECT_TRUE(compact.resize);
  EXPECT_EQ(compact.newSize, (UiSize{659, 600}));
  EXPECT_EQ(k.PanelWidth, 0);
  EXPECT_EQ(state.PanelShown, 0);

  // PanelWidth is set back to 341 before the widening, so 659 + 341 gives the starting 1000.
  ModeChange normal = EnterNormalMode(state, k, false, UiSize{659, 600});
  EXPECT_TRUE(normal.changed);
  EXPECT_EQ(normal.minSize, (UiSize{936, 529}));
  EXPECT_EQ(normal.newSize, (UiSize{1000, 600}));
  EXPECT_EQ(k.PanelWidth, 341);
  EXPECT_EQ(state.PanelShown, 1);
}

TEST_F(SizeModes, ARepeatedModeChangesNothing) {
  // The state already has the panel shown, so normal mode returns before touching anything.
  EXPECT_FALSE(EnterNormalMode(state, k, false, UiSize{936, 529}).changed);
  EnterCompactMode(state, k, false, UiSize{936, 529});
  // The second compact call returns early, so the minimum width is not lowered twice and
  // PanelWidth stays 0.
  ModeChange again = EnterCompactMode(state, k, false, UiSize{595, 529});
  EXPECT_FALSE(again.changed);
  EXPECT_FALSE(again.resize);
  EXPECT_EQ(k.PanelWidth, 0);
}

TEST_F(SizeModes, CompactWhileMaximisedRestoresToTheSavedWidthWithoutThePanel) {
  SaveClientSize(state, UiSize{1000, 600});
  NoteMaximised(state);
  ModeChange compact = EnterCompactMode(state, k, true, UiSize{1920, 1040});
  EXPECT_FALSE(compact.resize) << "a maximised window keeps its size";
  UiSize size;
  // The panel was shown at maximise but is hidden now, so the saved width loses it: 1000 - 341 =
  // 659.
  ASSERT_TRUE(SizeAfterRestore(state, k, size));
  EXPECT_EQ(size, (UiSize{659, 600}));
}

// Maximising while compact notes PanelShown as 0; showing the panel then makes restore add it
// back: 595 + 341 = 936.
TEST_F(SizeModes, NormalWhileMaximisedAfterMaximisingCompactRestoresWiderByThePanel) {
  EnterCompactMode(state, k, false, UiSize{936, 529});
  SaveClientSize(state, UiSize{595, 529});
  NoteMaximised(state);
  EXPECT_FALSE(EnterNormalMode(state, k, true, UiSize{1920, 1040}).resize);
  UiSize size;
  ASSERT_TRUE(SizeAfterRestore(state, k, size));
  EXPECT_EQ(size, (UiSize{936, 529}));
}

TEST_F(SizeModes, AnUnchangedModeLeavesTheRestoredSizeToTheSystem) {
  SaveClientSize(state, UiSize{1000, 600});
  NoteMaximised(state);
  // Preset to 1 x 1 to show that a false answer leaves the size untouched.
  UiSize size{1, 1};
  EXPECT_FALSE(SizeAfterRestore(state, k, size));
  EXPECT_EQ(size, (UiSize{1, 1}));
}

}  // namespace
}  // namespace kavrel
