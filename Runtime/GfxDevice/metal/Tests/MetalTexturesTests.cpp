// The Metal device's texture store and bindings over the kit: uploads (levels, conversion, refusals),
// the native-texture cache and its end-of-pass copies, the slot ranges and the sampler cache.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/Formats/TextureFormat.h"
#include "Runtime/GfxDevice/Formats/TextureImageSizes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalTextureState.h"
#include "Runtime/GfxDevice/metal/MetalTextures.h"
#include "Runtime/GfxDevice/metal/Tests/MetalTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// Drives the device's texture calls and checks the outcome from three sides: the store entry
// behind a texture ID, the bytes read back from the kit's texture, and the commands recorded by
// the current render encoder. Each fixture test calls Make first, since the device does not exist
// before that and a test may need its own profile. Binding tests then open a pass, because the
// recorded calls they compare belong to an encoder. Many tests end by expecting no kit refusals,
// so a call the kit rejects fails them even when the visible result looks right. The last test
// needs no device and checks the slot range bookkeeping alone.
class MetalTextures : public ::testing::Test
{
protected:
    // Also runs when Make failed or was never called; StopMetalDevice accepts a null device and
    // still resets the process-wide state for the next test.
    void TearDown() override { StopMetalDevice(device); }
    void Make(const mtl::DeviceProfile& profile = mtl::DeviceProfile())
    {
        device = StartMetalDevice(profile);
        ASSERT_NE(device, nullptr);
    }
    static int Format(TextureFormat format, bool sRGB = false) { return GetGraphicsFormat(format, sRGB); }
    mtl::Texture TextureOf(TextureID id)
    {
        // An ID without an entry gives an empty texture, which tests as false, so callers can
        // check for absence without a lookup of their own.
        const MetalTextureEntry* entry = MetalTextureLookup(id);
        return entry ? entry->texture : mtl::Texture();
    }
    // Works for formats of four bytes per texel only, as both the buffer and the row pitch use
    // width * 4. Width and height are those of the level read, not of the texture: level 1 of a 4
    // x 4 texture is read as 2 x 2 and gives 16 bytes.
    std::vector<uint8_t> Read(const mtl::Texture& texture, int width, int height, uint32_t level = 0,
                              uint32_t slice = 0)
    {
        std::vector<uint8_t> out(size_t(width) * height * 4);
        texture.getBytes(out.data(), size_t(width) * 4, 0, mtl::Region::Make2D(0, 0, width, height), level,
                         slice);
        return out;
    }
    // The recording belongs to the encoder of the current pass, so after a new pass begins, the
    // commands of the previous one no longer count.
    std::vector<mtl::RecordedCommand> Commands()
    {
        return device->CommandState().renderEncoder.recordedCommands();
    }
    static size_t CountOf(const std::vector<mtl::RecordedCommand>& commands, const std::string& selector)
    {
        size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const mtl::RecordedCommand& c : commands)
            n += c.selector == selector;
        return n;
    }
    // Returns the first match as a pointer into the caller's vector, or null. The vector must stay
    // alive and unchanged while the pointer is used, so never pass the result of Commands()
    // directly.
    static const mtl::RecordedCommand* Find(const std::vector<mtl::RecordedCommand>& commands,
                                            const std::string& selector)
    {
        for (const mtl::RecordedCommand& c : commands)
            if (c.selector == selector)
                return &c;
        return nullptr;
    }
    // Stage 1 is the vertex stage and stage 2 the fragment stage, as the recorded selectors show.
    // The list is copied because the elements of an initializer_list are const.
    void Bind(int stage, std::initializer_list<GfxTextureParam> params)
    {
        std::vector<GfxTextureParam> list(params);
        device->SetTextures(stage, int(list.size()), list.data());
    }
    // A sampler of -1 binds the texture alone, with no sampler call.
    static GfxTextureParam Param(int slot, int sampler, TextureID id)
    {
        GfxTextureParam p;
        p.index = slot;
        p.samplerIndex = sampler;
        p.textureID = id;
        return p;
    }
    // Fills the whole mip chain with one byte value, alpha included, so a single byte read back is
    // enough to tell which upload a texture holds.
    void UploadRGBA(TextureID id, int width, int height, uint8_t value, int mips = 1)
    {
        const size_t size = size_t(ComputeMipChainSize(width, height, kTexFormatRGBA32, mips));
        std::vector<uint8_t> pixels(size, value);
        device->UploadTexture2D(id, 2, pixels.data(), int(size), width, height, Format(kTexFormatRGBA32),
                                mips, 0);
    }

    GfxDeviceMetal* device = nullptr;
};

TEST_F(MetalTextures, UploadCreatesTheLevelsTheFormatAllows)
{
    Make();
    struct Case
    {
        TextureFormat format;
        // The requested count goes to the upload and levels is the count expected on the texture.
        // For the first PVRTC case the sizes kept are 256, 128, 64, 32 and 16, hence 5 of the 9
        // requested.
        int dimension, size, requested, levels;
    } cases[] = {
        {kTexFormatRGBA32, 2, 4, 3, 3},
        {kTexFormatPVRTC2BPP_RGB, 2, 256, 9, 5}, // 256 down to 16: the levels under 16 are dropped
        {kTexFormatPVRTC4BPP_RGBA, 4, 64, 7, 3}, // a 4-bit cube stops at 16 as well
        {kTexFormatPVRTC4BPP_RGBA, 2, 64, 7, 4}, // a 4-bit 2D texture stops at 8
        {kTexFormatRGBA32, 2, 8, 20, 4},         // never more than the full chain
    };
    // Each case takes a fresh ID, so no case replaces the texture of an earlier one.
    TextureID id = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " size " << c.size);
        const int faces = c.dimension == 4 ? 6 : 1;
        // Sized by the requested count, not the expected one, so a missing level comes from the
        // format's limit and not from a lack of data.
        const size_t face = size_t(ComputeMipChainSize(c.size, c.size, c.format, c.requested));
        std::vector<uint8_t> data(face * faces, 0x5A);
        // The cube upload takes the bytes of one face, the 2D upload the bytes of the whole
        // buffer.
        if (c.dimension == 4)
            device->UploadTextureCube(id, data.data(), int(face), c.size, Format(c.format), c.requested, 0);
        else
            device->UploadTexture2D(id, 2, data.data(), int(data.size()), c.size, c.size, Format(c.format),
                                    c.requested, 0);
        const mtl::Texture t = TextureOf(id);
        ASSERT_TRUE(t);
        EXPECT_EQ(int(t.mipmapLevelCount()), c.levels);
        EXPECT_EQ(int(t.sliceCount()), faces);
        ++id;
    }
    // Shows that the surplus levels were dropped before they reached the kit, not refused by it.
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

TEST_F(MetalTextures, UploadFillsEveryLevelAndSliceAndConvertsTheFormat)
{
    Make();
    // RGB24 is converted to RGBA8 (alpha 255); level 1 follows level 0.
    std::vector<uint8_t> rgb(4 * 4 * 3 + 2 * 2 * 3);
    // Each byte holds its own offset (60 bytes, so none wraps), which lets the expected values
    // below name the source position they came from.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i);
    device->UploadTexture2D(11, 2, rgb.data(), int(rgb.size()), 4, 4, Format(kTexFormatRGB24), 2, 0);
    const mtl::Texture t = TextureOf(11);
    ASSERT_TRUE(t);
    EXPECT_EQ(t.pixelFormat(), mtl::PixelFormatRGBA8Unorm);
    const std::vector<uint8_t> level0 = Read(t, 4, 4);
    EXPECT_EQ((std::vector<uint8_t>(level0.begin(), level0.begin() + 8)),
              (std::vector<uint8_t>{0, 1, 2, 255, 3, 4, 5, 255}));
    const std::vector<uint8_t> level1 = Read(t, 2, 2, 1);
    // Level 0 takes 4 * 4 * 3 = 48 source bytes, so the first texel of level 1 comes from offsets
    // 48, 49 and 50.
    EXPECT_EQ((std::vector<uint8_t>(level1.begin(), level1.begin() + 4)),
              (std::vector<uint8_t>{48, 49, 50, 255}));

    // A 2D array: slice s starts at s times the bytes per slice.
    std::vector<uint8_t> slices(3 * 16);
    // Slice s is filled with 10 + s, so slice 2 must read back as 12; a wrong slice stride would
    // show another value.
    for (int s = 0; s < 3; ++s)
        std::memset(&slices[s * 16], 10 + s, 16);
    device->UploadTexture2DArray(12, slices.data(), 16, 2, 2, 3, Format(kTexFormatRGBA32), 1, 0);
    const mtl::Texture array = TextureOf(12);
    ASSERT_TRUE(array);
    EXPECT_EQ(array.textureType(), mtl::TextureType2DArray);
    EXPECT_EQ(Read(array, 2, 2, 0, 2)[0], 12);

    // sRGB picks the sRGB pixel format.
    UploadRGBA(13, 2, 2, 1);
    // Same size and bytes as texture 13, so the sRGB flag is the only difference that can change
    // the pixel format.
    std::vector<uint8_t> px(16, 1);
    device->UploadTexture2D(14, 2, px.data(), 16, 2, 2, Format(kTexFormatRGBA32, true), 1, 0);
    EXPECT_EQ(TextureOf(13).pixelFormat(), mtl::PixelFormatRGBA8Unorm);
    EXPECT_EQ(TextureOf(14).pixelFormat(), mtl::PixelFormatRGBA8Unorm_sRGB);
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

TEST_F(MetalTextures, BadUploadsAreRefusedAndLogged)
{
    Make();
    UploadRGBA(20, 4, 4, 7);
    // Kept to compare identity later: a refused upload must leave this very texture in the store,
    // not an equal new one.
    const mtl::Texture before = TextureOf(20);
    ASSERT_TRUE(before);
    {
        LogCapture capture;
        // One byte less than the 64 that a 4 x 4 RGBA32 level needs.
        std::vector<uint8_t> shortData(4 * 4 * 4 - 1, 1);
        device->UploadTexture2D(20, 2, shortData.data(), int(shortData.size()), 4, 4,
                                Format(kTexFormatRGBA32), 1, 0);
        EXPECT_EQ(capture.Count("is shorter than its 1 levels and 1 slices"), 1u);
        // Two levels need 80 bytes; 64 are not enough.
        std::vector<uint8_t> oneLevel(64, 1);
        device->UploadTexture2D(20, 2, oneLevel.data(), 64, 4, 4, Format(kTexFormatRGBA32), 2, 0);
        EXPECT_EQ(capture.Count("is shorter than its 2 levels"), 1u);
        // A cube whose faces overrun the buffer.
        device->UploadTextureCube(21, oneLevel.data(), 64, 8, Format(kTexFormatRGBA32), 1, 0);
        // The capture counts from its start, so the two earlier messages are included and the cube
        // adds the third. One 8 x 8 face needs 256 bytes and only 64 are given per face.
        EXPECT_EQ(capture.Count("is shorter than"), 3u);
    }
    EXPECT_EQ(TextureOf(20), before);
    // The ID had no texture before the refused cube upload and must not have gained one.
    EXPECT_FALSE(TextureOf(21));
    {
        LogCapture capture;
        std::vector<uint8_t> data(16, 1);
        // 0x100000 is 1048576, the first ID past the valid range. The upload and the delete log
        // the message once each, which makes the two counted below.
        device->UploadTexture2D(0x100000, 2, data.data(), 16, 2, 2, Format(kTexFormatRGBA32), 1, 0);
        device->DeleteTexture(0x100000);
        EXPECT_EQ(capture.Count("Resource ID out of range in GetResource: 1048576 (max is 1048575)"), 2u);
        // Asked for after the count, so anything this call logs does not affect it.
        EXPECT_EQ(device->GetNativeTexturePointer(0x100000), nullptr);
    }
    // Deleting an ID without an entry does nothing.
    const size_t entries = MetalTextureEntryCount();
    // Unlike the ID above, 999 is within the range and simply has no entry, so the entry count
    // must not move.
    device->DeleteTexture(999);
    EXPECT_EQ(MetalTextureEntryCount(), entries);
    device->DeleteTexture(20);
    EXPECT_EQ(MetalTextureEntryCount(), entries - 1);
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

TEST_F(MetalTextures, UnsupportedCompressedFormatIsUploadedAsRGBA32AfterTheWarning)
{
    Make();
    // The warning is checked as printed on the console, newline included, so the console hook is
    // used here and not LogCapture.
    ConsoleCapture capture;
    // A DXT1 block covers 4 x 4 texels in 8 bytes, so the four blocks take 32 bytes.
    std::vector<uint8_t> dxt(8 * 4, 0); // 8 x 8 DXT1: four blocks
    device->UploadTexture2D(30, 2, dxt.data(), int(dxt.size()), 8, 8, Format(kTexFormatDXT1), 1, 0);
    EXPECT_EQ(capture.Count("WARNING: DXT texture format is not supported, decompressing texture\n"), 1u);
    const mtl::Texture t = TextureOf(30);
    ASSERT_TRUE(t);
    // The test depends on the default profile not supporting DXT; with a profile that does,
    // neither the warning nor this format would be expected.
    EXPECT_EQ(t.pixelFormat(), mtl::PixelFormatRGBA8Unorm);
    EXPECT_EQ(t.width(), 8u);
}

TEST_F(MetalTextures, SubUploadWritesOneRectangleConvertedLikeTheFullUpload)
{
    Make();
    std::vector<uint8_t> rgb(4 * 4 * 3, 0);
    device->UploadTexture2D(40, 2, rgb.data(), int(rgb.size()), 4, 4, Format(kTexFormatRGB24), 1, 0);
    const uint8_t patch[2 * 3] = {9, 8, 7, 6, 5, 4};
    // Level 0, x 1, y 2, then 2 texels wide and 1 high: the six bytes of the patch exactly.
    device->UploadTextureSubData2D(40, patch, sizeof(patch), 0, 1, 2, 2, 1, Format(kTexFormatRGB24));
    const std::vector<uint8_t> px = Read(TextureOf(40), 4, 4);
    // Byte offset of texel (1, 2) in the RGBA readback: row 2 of 4 texels plus column 1 is texel
    // 9, at byte 36.
    const size_t at = (2 * 4 + 1) * 4;
    EXPECT_EQ((std::vector<uint8_t>(px.begin() + at, px.begin() + at + 8)),
              (std::vector<uint8_t>{9, 8, 7, 255, 6, 5, 4, 255}));
    // A texel outside the rectangle keeps the zero of the first upload.
    EXPECT_EQ(px[0], 0);
    // A rectangle larger than its bytes is refused; one outside the level is refused by the kit's checks
    // and never touches memory.
    LogCapture capture;
    // 2 x 2 RGB24 texels need 12 bytes, twice what the patch has.
    device->UploadTextureSubData2D(40, patch, sizeof(patch), 0, 0, 0, 2, 2, Format(kTexFormatRGB24));
    EXPECT_EQ(capture.Count("does not fit its 6 bytes"), 1u);
}

TEST_F(MetalTextures, NativePointerKeepsItsTextureAndReceivesSameShapedUploads)
{
    Make();
    UploadRGBA(50, 4, 4, 1);
    void* first = device->GetNativeTexturePointer(50);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(device->GetNativeTexturePointer(50), first);

    // Same shape: the held texture keeps its identity and gets the pixels at the pass's end.
    UploadRGBA(50, 4, 4, 77);
    // The store has moved on to a new texture while the pointer handed out earlier still names the
    // old one, so the two differ until a copy brings the pixels across.
    EXPECT_NE(TextureOf(50).Get(), first);
    EXPECT_EQ(device->GetNativeTexturePointer(50), first);
    // The copy is made when a pass ends, so one has to be opened first even though nothing is
    // drawn in it.
    device->MetalEnsurePass();
    device->MetalEndPass(true);
    // Waits for completion, because the copy is GPU work and the read below would otherwise race
    // with it.
    MetalCommit(device->CommandState(), MetalCommitWait::UntilCompleted);
    const mtl::Texture held = mtl::Texture::FromNative(first);
    EXPECT_EQ(Read(held, 4, 4)[5], 77);
    // A copy left in the list would be made again at the end of the next pass.
    EXPECT_TRUE(device->TextureState().pendingNativeCopies.empty());

    // Another shape: the warning, and the next request hands out the new texture.
    ConsoleCapture capture;
    // Going from 4 x 4 to 8 x 8 means the held texture cannot take the pixels, so the link between
    // it and the ID is given up.
    UploadRGBA(50, 8, 8, 3);
    EXPECT_EQ(capture.Count("You are reformatting texture, after you got pointer to it"), 1u);
    void* second = device->GetNativeTexturePointer(50);
    EXPECT_NE(second, first);
    EXPECT_EQ(second, TextureOf(50).Get());
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

TEST_F(MetalTextures, RegisteredNativeTextureIsBoundAndUnregistered)
{
    Make();
    mtl::Device metal = GetAppMetalDevice();
    mtl::Texture own = metal.newTexture(
        mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormatRGBA8Unorm, 2, 2, false));
    device->RegisterNativeTexture(60, own.Get(), 0);
    // The store refers to the caller's texture itself; no copy is made.
    EXPECT_EQ(TextureOf(60), own);
    device->UnregisterNativeTexture(60);
    EXPECT_FALSE(TextureOf(60));
    // The one reference left is the test's own, so unregistering gave back whatever registering
    // had taken.
    EXPECT_EQ(own.retainCount(), 1);
}

TEST_F(MetalTextures, SlotRangesIssueOneCallPerStageAndKind)
{
    Make();
    UploadRGBA(70, 2, 2, 1);
    UploadRGBA(71, 2, 2, 2);
    device->MetalEnsurePass();
    // Opening the pass may itself record commands, so the ones checked next are counted from here.
    const size_t start = Commands().size();
    Bind(2, {Param(5, -1, 70)});
    std::vector<mtl::RecordedCommand> c = Commands();
    c.erase(c.begin(), c.begin() + long(start));
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].selector, "setFragmentTexture:atIndex:");
    // A single dirty slot uses the call for one texture, whose argument is the slot index.
    EXPECT_EQ(c[0].arguments, (std::vector<int64_t>{5}));

    // Slots 2 and 5 dirty: one range call over 2..5, slots 3 and 4 passed as they are (nil).
    Bind(2, {Param(2, -1, 71), Param(5, -1, 71)});
    c = Commands();
    const mtl::RecordedCommand* range = Find(c, "setFragmentTextures:withRange:");
    ASSERT_NE(range, nullptr);
    // The range is first slot and length, not first and last: 2 to 5 is {2, 4}.
    EXPECT_EQ(range->arguments, (std::vector<int64_t>{2, 4}));
    ASSERT_EQ(range->objects.size(), 4u);
    EXPECT_EQ(range->objects[0], TextureOf(71).Get());
    EXPECT_EQ(range->objects[1], nullptr);
    EXPECT_EQ(range->objects[2], nullptr);
    EXPECT_EQ(range->objects[3], TextureOf(71).Get());

    // The same binding again issues nothing.
    const size_t before = Commands().size();
    Bind(2, {Param(2, -1, 71)});
    EXPECT_EQ(Commands().size(), before);
    // ID 0 binds nothing and leaves the slot as it was.
    Bind(2, {Param(2, -1, 0)});
    EXPECT_EQ(Commands().size(), before);
    // Indexed by stage, then slot.
    EXPECT_EQ(device->TextureState().textures[2][2], TextureOf(71));

    // A new pass receives every binding made so far.
    device->MetalEndPass(true);
    device->MetalEnsurePass();
    // The bindings of both earlier calls arrive together as one range, though nothing was bound
    // since the pass began.
    EXPECT_EQ(CountOf(Commands(), "setFragmentTextures:withRange:"), 1u);
}

TEST_F(MetalTextures, SlotsOutsideTheStageLogOnceAndBindNothing)
{
    Make();
    UploadRGBA(80, 2, 2, 1);
    device->MetalEnsurePass();
    const size_t before = Commands().size();
    LogCapture capture;
    // 64 and 16 are the first indices past the end of the texture and sampler slots.
    Bind(2, {Param(64, 16, 80)});
    Bind(1, {Param(200, 99, 80)});
    EXPECT_EQ(capture.Count("texture slot 64 is outside the 64 slots"), 1u);
    EXPECT_EQ(capture.Count("sampler slot 16 is outside the 16 slots"), 1u);
    // The second Bind is out of range as well, in another stage and with other numbers, yet adds
    // no message: each kind is logged once, not once per slot or stage.
    EXPECT_EQ(capture.Count("is outside the"), 2u);
    EXPECT_EQ(Commands().size(), before);
}

TEST_F(MetalTextures, MissingTextureBindsTheTransparentFallback)
{
    Make();
    device->MetalEnsurePass();
    // No texture was ever uploaded under this ID, which differs from ID 0: 0 leaves the slot
    // alone, a missing texture gets the fallback.
    Bind(2, {Param(0, 0, 1234)});
    const mtl::Texture fallback = device->TextureState().defaultTexture;
    ASSERT_TRUE(fallback);
    EXPECT_EQ(device->TextureState().textures[2][0], fallback);
    EXPECT_EQ(fallback.width(), 4u);
    const std::vector<uint8_t> px = Read(fallback, 4, 4);
    // 4 x 4 texels of four zero bytes: transparent black.
    EXPECT_EQ(px, std::vector<uint8_t>(64, 0));
    const mtl::SamplerSettings s = device->TextureState().samplerStates[2][0].settings();
    EXPECT_EQ(s.label, "Sampler_flt0_wrap111");
    // Nearest filtering.
    EXPECT_EQ(s.minFilter, 0u);
    EXPECT_EQ(s.sAddressMode, 0u); // clamp to edge
}

TEST_F(MetalTextures, SamplersAreSharedByKeyAndMapTheSettings)
{
    Make();
    struct Case
    {
        int filter, wrap, aniso;
        // Expected values are Metal's own enum numbers: min filter 0 nearest and 1 linear, mip
        // filter 1 nearest and 2 linear, address mode 0 clamp to edge, 2 repeat and 3 mirror
        // repeat. Anisotropy 0 becomes 1, the lowest value Metal accepts.
        uint32_t minFilter, mipFilter, address, maxAnisotropy;
    } cases[] = {
        {0, 0, 0, 0, 1, 2, 1},
        {1, 1, 1, 1, 1, 0, 1},
        {2, 2, 4, 1, 2, 3, 4},
        {2, 3, 32, 1, 2, 3, 16}, // anisotropy 32 is clamped to 16; wrap 3 samples as mirror
    };
    TextureID id = 90;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "filter " << c.filter << " wrap " << c.wrap << " aniso " << c.aniso);
        UploadRGBA(id, 2, 2, 1);
        GfxTextureSamplerParams params;
        params.filterMode = c.filter;
        params.wrapU = params.wrapV = params.wrapW = c.wrap;
        params.anisoLevel = c.aniso;
        device->SetTextureParams(id, params);
        // Goes through the key stored with the texture, so this checks both that SetTextureParams
        // updated the key and that the key turns into the right state.
        const mtl::SamplerState sampler =
            MetalSamplerFor(device->TextureState(), MetalTextureLookup(id)->samplerKey);
        const mtl::SamplerSettings s = sampler.settings();
        EXPECT_EQ(s.minFilter, c.minFilter);
        EXPECT_EQ(s.magFilter, c.minFilter);
        EXPECT_EQ(s.mipFilter, c.mipFilter);
        EXPECT_EQ(s.sAddressMode, c.address);
        EXPECT_EQ(s.rAddressMode, c.address);
        EXPECT_EQ(s.maxAnisotropy, c.maxAnisotropy);
        ++id;
    }
    // Two textures with the same settings share one sampler state.
    GfxTextureSamplerParams params;
    UploadRGBA(100, 2, 2, 1);
    UploadRGBA(101, 2, 2, 1);
    device->SetTextureParams(100, params);
    device->SetTextureParams(101, params);
    device->MetalEnsurePass();
    Bind(2, {Param(0, 0, 100), Param(1, 1, 101)});
    // Equal handles mean one sampler object, not two with equal settings.
    EXPECT_EQ(device->TextureState().samplerStates[2][0], device->TextureState().samplerStates[2][1]);
    // Slots 0 and 1 are adjacent and set in one Bind, so one range call covers them.
    EXPECT_EQ(CountOf(Commands(), "setFragmentSamplerStates:withRange:"), 1u);
}

TEST_F(MetalTextures, NvidiaGetsSingleSamplerCalls)
{
    mtl::DeviceProfile profile;
    // The device name is what turns on the isNVIDIA capability asserted below; without it the test
    // would check the ordinary path.
    profile.name = "NVIDIA GeForce";
    Make(profile);
    ASSERT_TRUE(GetGraphicsCapsMetal().isNVIDIA);
    UploadRGBA(110, 2, 2, 1);
    device->MetalEnsurePass();
    Bind(1, {Param(0, 0, 110), Param(1, 1, 110)});
    const std::vector<mtl::RecordedCommand> c = Commands();
    // The same two adjacent slots would go out as one range call on other devices. Only samplers
    // are split; the textures still use the range form.
    EXPECT_EQ(CountOf(c, "setVertexSamplerState:atIndex:"), 2u);
    EXPECT_EQ(CountOf(c, "setVertexSamplerStates:withRange:"), 0u);
    EXPECT_EQ(CountOf(c, "setVertexTextures:withRange:"), 1u);
}

TEST(MetalBindingRange, AddsSlotsToBothPairs)
{
    MetalBindingRange r;
    // A slot of -1 is ignored, and -1 is also the value of an empty range.
    r.Add(-1);
    EXPECT_EQ(r.newMin, -1);
    r.Add(5);
    EXPECT_EQ(r.newMin, 5);
    EXPECT_EQ(r.newMax, 5);
    r.Add(2);
    EXPECT_EQ(r.newMin, 2);
    EXPECT_EQ(r.allMin, 2);
    EXPECT_EQ(r.allMax, 5);
    // Empties the pair of new slots only. Adding 9 then gives a new range of 9 to 9, while the
    // range of all slots grows from 2 to 5 into 2 to 9.
    r.ClearNew();
    r.Add(9);
    EXPECT_EQ(r.newMin, 9);
    EXPECT_EQ(r.newMax, 9);
    EXPECT_EQ(r.allMin, 2);
    EXPECT_EQ(r.allMax, 9);
}
} // namespace
