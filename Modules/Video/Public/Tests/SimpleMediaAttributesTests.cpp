/*
 * Checks how media attributes are stored: the defaults, the audio track fields and cloning. A
 * SimpleMediaAttributes is filled through its setters and read back through its getters, and the
 * clone is read through the MediaAttributes base. Setters can affect each other, so their order
 * matters: a size also sets the crop. The tests share no state.
 */
#include <gtest/gtest.h>

#include <array>

#include "Modules/Video/Public/SimpleMediaAttributes.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
TEST(VideoSimpleMediaAttributesTest, DefaultsAndSizeSetsCrop)
{
    SimpleMediaAttributes a;
    int x = 0, y = 0, w = 0, h = 0;
    a.GetCrop(x, y, w, h);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    int n = 0, d = 0;
    a.GetPixelAspectRatio(n, d);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(d, 1);
    int e1 = 0, e2 = 0;
    a.GetExtra(e1, e2);
    EXPECT_EQ(e1, 1);
    EXPECT_EQ(e2, 2);
    EXPECT_EQ(a.GetSplitAlpha(), 1);
    EXPECT_EQ(a.GetAlphaLayout(), 0);
    EXPECT_EQ(a.GetMediaType(), 6);
    EXPECT_EQ(a.GetFrameRate(), 0.0);
    // Setting the size replaces the -1 crop with the whole picture, here 0, 0, 320, 200.
    a.SetSize(320, 200);
    a.GetCrop(x, y, w, h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    a.SetFrameRate(29.97f);
    // The setter is given a float and the getter returns a double, so the stored value is 29.97f
    // widened, which differs from the double 29.97.
    EXPECT_EQ(a.GetFrameRate(), static_cast<double>(29.97f));
}

TEST(VideoSimpleMediaAttributesTest, OutOfRangeTracksReadZeroAndIgnoreWrites)
{
    SimpleMediaAttributes a;
    a.ResizeAudioTracks(2);
    a.SetAudioChannelCount(1, 2);
    a.SetAudioSampleRate(1, 48000);
    a.SetAudioLanguage(1, "fra");
    // With two tracks, -1 is below the range, 2 is the first index past it and 100 is far outside.
    for (int bad : {-1, 2, 100})
    {
        a.SetAudioChannelCount(bad, 6);
        a.SetAudioSampleRate(bad, 8000);
        a.SetAudioLanguage(bad, "deu");
        EXPECT_EQ(a.GetAudioChannelCount(bad), 0);
        EXPECT_EQ(a.GetAudioSampleRate(bad), 0u);
        EXPECT_STREQ(a.GetAudioLanguage(bad), "");
    }
    EXPECT_EQ(a.GetAudioChannelCount(1), 2);
    EXPECT_EQ(a.GetAudioSampleRate(1), 48000u);
    EXPECT_STREQ(a.GetAudioLanguage(1), "fra");
    // Track 0 was never written, so a 6 here would mean that a bad index had been clamped to it.
    EXPECT_EQ(a.GetAudioChannelCount(0), 0);
    a.ResizeAudioTracks(1000);
    EXPECT_EQ(a.GetAudioTrackCount(), SimpleMediaAttributes::kMaxAudioTracks);
    a.ResizeAudioTracks(-3);
    EXPECT_EQ(a.GetAudioTrackCount(), 0);
}

TEST(VideoSimpleMediaAttributesTest, CloneCopiesEveryField)
{
    SimpleMediaAttributes a;
    a.SetKind(7);
    a.SetSize(64, 48);
    // The crop has to follow SetSize, which would otherwise overwrite it with 0, 0, 64, 48.
    a.SetCrop(1, 2, 3, 4);
    a.SetPixelAspectRatio(16, 9);
    a.SetFrameRate(25.0f);
    a.SetFlags(0x55);
    a.SetFrameCount(99);
    a.SetAlphaLayout(3);
    a.SetSplitAlpha(0);
    a.SetExtra(5, 6);
    a.ResizeAudioTracks(1);
    a.SetAudioChannelCount(0, 2);
    a.SetAudioSampleRate(0, 44100);
    a.SetAudioLanguage(0, "eng");
    MediaAttributes* b = a.Clone(kMemVideo);
    int x, y, w, h, n, d, e1, e2;
    b->GetCrop(x, y, w, h);
    b->GetPixelAspectRatio(n, d);
    b->GetExtra(e1, e2);
    EXPECT_EQ(b->GetKind(), 7);
    EXPECT_EQ((std::array<int, 8>{x, y, w, h, n, d, e1, e2}), (std::array<int, 8>{1, 2, 3, 4, 16, 9, 5, 6}));
    EXPECT_EQ(b->GetFrameRate(), 25.0);
    EXPECT_EQ(b->GetFlags(), 0x55u);
    EXPECT_EQ(b->GetFrameCount(), 99);
    EXPECT_EQ(b->GetAlphaLayout(), 3);
    EXPECT_EQ(b->GetSplitAlpha(), 0);
    EXPECT_EQ(b->GetAudioTrackCount(), 1);
    EXPECT_EQ(b->GetAudioChannelCount(0), 2);
    EXPECT_EQ(b->GetAudioSampleRate(0), 44100u);
    EXPECT_STREQ(b->GetAudioLanguage(0), "eng");
    // The clone belongs to the caller and is freed under the label that was passed to Clone.
    DeleteWithLabel(b, kMemVideo);
}
} // namespace
