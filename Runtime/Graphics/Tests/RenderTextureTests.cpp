// Render textures on a recording device: the validation table against a capabilities fixture (one row
// per refusal), surface flags and texture IDs per case, the frozen description, release warnings,
// the surface-owner map, memory totals and the checked awake from load.
#include "Runtime/Graphics/RenderTexture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/StereoRenderTexture.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// One entry per surface-creation call. The layers field holds the depth argument of a colour call
// and the layers argument of a depth call, so the two kinds can be compared directly.
struct CreatedSurface
{
    bool color;
    TextureID id;
    int width, height, samples, dimension, format;
    uint32_t flags;
    int layers;
};

// Logs each request and then calls GfxDevice's own implementation by name, so the textures under
// test still receive surfaces from the base class while the tests read the recorded arguments.
class SurfaceRecordingDevice : public TextureRecordingDevice
{
public:
    RenderSurfaceBase* CreateRenderColorSurface(TextureID id, int width, int height, int samples, int depth,
                                                int dimension, int format, uint32_t flags) override
    {
        // The entry is filled by position, in the order of the struct's fields. Depth is the fifth
        // argument here but goes last, into layers.
        created.push_back({true, id, width, height, samples, dimension, format, flags, depth});
        return GfxDevice::CreateRenderColorSurface(id, width, height, samples, depth, dimension, format,
                                                   flags);
    }
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID id, int width, int height, int samples,
                                                int dimension, int format, uint32_t flags, int layers) override
    {
        // The leading false marks a depth surface. Tests rely on this push happening in call
        // order, because they find surfaces by their index.
        created.push_back({false, id, width, height, samples, dimension, format, flags, layers});
        return GfxDevice::CreateRenderDepthSurface(id, width, height, samples, dimension, format, flags, layers);
    }
    void OnSurfacesUnpooled(uint32_t kinds, RenderSurfaceBase* color, RenderSurfaceBase*,
                            RenderSurfaceBase*) override
    {
        // Pool notices keep the kinds mask and the colour surface; the other two surfaces are
        // dropped, so a test has to judge depth by the mask alone.
        pool.push_back({false, kinds, color});
    }
    void OnSurfacesPooled(uint32_t kinds, RenderSurfaceBase* color, RenderSurfaceBase*,
                          RenderSurfaceBase*) override
    {
        pool.push_back({true, kinds, color});
    }
    struct PoolNotice
    {
        bool pooled;
        uint32_t kinds;
        RenderSurfaceBase* color;
    };
    // The list grows for the whole life of the fixture. A test that creates several textures and
    // looks entries up by index has to clear it before each one.
    std::vector<CreatedSurface> created;
    std::vector<PoolNotice> pool;
};

// A device that renders every format and most dimensions.
RenderTextureCaps FullCaps(GraphicsCaps& formats)
{
    // Every capability bit of every format is set, so a format refusal can come only from a test
    // that clears an entry itself.
    for (uint32_t& bits : formats.formatCaps)
        bits = 0xFFFFFFFFu;
    RenderTextureCaps caps;
    // The size rows in the tests are built around this limit: 2048 fits, while 3000 and 4096 are
    // over it.
    caps.maxRenderTextureSize = 2048;
    caps.npotRT = 2;
    caps.hasRenderToCubemap = caps.hasDepthCubemap = caps.has2DArray = true;
    caps.hasVolumeTextures = caps.has3DRenderTarget = true;
    caps.hasDepthRenderTexture = caps.hasNativeShadowMap = true;
    caps.hasRenderTextureMipMaps = caps.hasMSAA = caps.canSampleDepth = true;
    // The result points at the caller's record instead of holding a copy, so that record must live
    // at least as long as the returned capabilities. Later changes to it are seen through this
    // pointer.
    caps.formats = &formats;
    caps.defaultColorFormat = kRTFormatARGB32;
    caps.defaultHDRColorFormat = 2;
    return caps;
}

// Gives each test a fresh type registry, a fully capable device and capabilities it can edit.
// Whatever Make produces is owned here and deleted in TearDown, so tests release such textures but
// do not delete them.
class RenderTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tables must exist before the classes register, and the classes go in from base to
        // derived. The runtime types are initialized once the last class is known; objects can be
        // produced after that.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        ASSERT_TRUE(RegisterRenderTextureClass("Core"));
        InitializeAllRuntimeTypes();
        caps = FullCaps(formats);
        // Textures read the capabilities through this pointer, so a test can change a field of
        // caps in place and see the effect at once. TearDown clears the pointer because the struct
        // dies with the fixture.
        RenderTexture::SetCapsOverride(&caps);
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // Textures go in reverse order of production, while the capabilities, the device and the
        // object tables are still in place for their destructors. The decrement inside the
        // condition lets the unsigned index stop at 0 and handles an empty list.
        for (size_t i = produced.size(); i-- > 0;)
            DeleteObjectInternal(produced[i]);
        RenderTexture::SetCapsOverride(nullptr);
        SetGfxDevice(nullptr);
        DestroyObjectTablesAndTypeRegistry();
        ResetTextureIDPool();
    }
    // Returns a texture that has a size but no surfaces yet; Create, or making it active, is what
    // allocates them. The description can still be changed until then.
    RenderTexture* Make(int width = 256, int height = 256)
    {
        Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0,
                                               kMemBaseObject, kCreateObjectDefault);
        // Recorded before the setters run, so TearDown deletes the object even if the test stops
        // early.
        produced.push_back(object);
        auto* texture = static_cast<RenderTexture*>(object);
        texture->SetWidth(width);
        texture->SetHeight(height);
        return texture;
    }

    // caps.formats points at this member, so clearing an entry here changes what the textures see.
    GraphicsCaps formats;
    RenderTextureCaps caps;
    SurfaceRecordingDevice device;
    std::vector<Object*> produced;
};
} // namespace

TEST_F(RenderTextureTest, ValidationTable)
{
    // Each row edits a default 256x256 descriptor and full capabilities, so a refusal is caused by
    // the row's own change. The lambdas capture nothing, which is what lets them convert to a
    // plain function pointer.
    struct Case
    {
        const char* label;
        void (*change)(RenderTextureDescriptor&, RenderTextureCaps&);
        bool ok;
        const char* message; // logged (null: nothing)
        int width, height;   // after validation, when ok
    };
    const Case cases[] = {
        {"plain", [](RenderTextureDescriptor&, RenderTextureCaps&) {}, true, nullptr, 256, 256},
        {"zero width", [](RenderTextureDescriptor& d, RenderTextureCaps&) { d.width = 0; }, false,
         "RenderTexture.Create failed: width & height must be larger than 0", 0, 0},
        {"cube 256x128",
         [](RenderTextureDescriptor& d, RenderTextureCaps&)
         {
             // 256 and 128 are both powers of two, so the part of the rule this row breaks is that
             // width must match height.
             d.dimension = kTexDimCube;
             d.height = 128;
         },
         false, "RenderTexture.Create failed: cube maps must be power of two and width must match height", 0,
         0},
        {"3000 too large", [](RenderTextureDescriptor& d, RenderTextureCaps&) { d.width = d.height = 3000; },
         false, "RenderTexture.Create failed: requested size is too large.", 0, 0},
        {"4096x2048 halved",
         [](RenderTextureDescriptor& d, RenderTextureCaps&)
         {
             // Only the width is over 2048, yet both sides are halved, which keeps the 2:1 shape:
             // 4096x2048 becomes 2048x1024. The 3000x3000 row above is refused instead of being
             // reduced.
             d.width = 4096;
             d.height = 2048;
         },
         true, nullptr, 2048, 1024},
        {"tiny maximum",
         [](RenderTextureDescriptor& d, RenderTextureCaps& c)
         {
             // Two halvings would bring 8 down to the limit of 2, but the limit itself counts as
             // too small, so the request is refused and the message quotes it.
             d.width = d.height = 8;
             c.maxRenderTextureSize = 2;
         },
         false, "RenderTexture.Create failed: maxRenderTextureSize(2) is too small", 0, 0},
        {"format not renderable",
         [](RenderTextureDescriptor&, RenderTextureCaps& c) {
             // The capabilities expose the formats as const, but the object behind the pointer is
             // the loop's own non-const record, so casting the const away and writing is well
             // defined. Just the entry for this one format is cleared.
             const_cast<GraphicsCaps*>(c.formats)
                 ->formatCaps[GetGraphicsFormatForRenderTextureFormat(0, false)] = 0;
         },
         false, "RenderTexture.Create failed: format unsupported - ", 0, 0},
        {"npot without support",
         [](RenderTextureDescriptor& d, RenderTextureCaps& c)
         {
             // The height stays 256, so one side that is not a power of two is enough for the
             // refusal.
             d.width = 100;
             c.npotRT = 0;
         },
         false, "RenderTexture.Create failed: non-power-of-two sizes not supported.", 0, 0},
        {"cube unsupported",
         [](RenderTextureDescriptor& d, RenderTextureCaps& c)
         {
             // The size stays 256x256, which satisfies the cube shape rule, so the missing
             // capability is what refuses this row.
             d.dimension = kTexDimCube;
             c.hasRenderToCubemap = false;
         },
         false, "RenderTexture.Create failed: cubemap not supported.", 0, 0},
        {"cube array", [](RenderTextureDescriptor& d, RenderTextureCaps&) { d.dimension = kTexDimCubeArray; },
         false, "RenderTexture.Create failed: CubeArray textures are not supported.", 0, 0},
        {"2D array unsupported",
         [](RenderTextureDescriptor& d, RenderTextureCaps& c)
         {
             d.dimension = kTexDim2DArray;
             c.has2DArray = false;
         },
         false, "RenderTexture.Create failed: 2DArray textures are not supported.", 0, 0},
        {"3D without render target",
         [](RenderTextureDescriptor& d, RenderTextureCaps& c)
         {
             // The default depth buffer is still present, which the next row shows to be a refusal
             // of its own. The missing render target is the reason reported here.
             d.dimension = kTexDim3D;
             c.has3DRenderTarget = false;
         },
         false, "RenderTexture.Create failed: volume texture not supported.", 0, 0},
        {"3D with depth", [](RenderTextureDescriptor& d, RenderTextureCaps&) { d.dimension = kTexDim3D; },
         false, "RenderTexture.Create failed: 3D textures with depth are not supported.", 0, 0},
        {"depth format without depth buffer",
         [](RenderTextureDescriptor& d, RenderTextureCaps&)
         {
             // A depth colour format needs a depth buffer. Validation supplies a 16-bit one and
             // logs the change, and the descriptor is accepted.
             d.colorFormat = kRTFormatDepth;
             d.depthFormat = kDepthFormatNone;
         },
         true, "Changing to a 16 bit depth buffer.", 256, 256},
        {"random write and memoryless colour",
         [](RenderTextureDescriptor& d, RenderTextureCaps&)
         {
             // The conflict is logged but does not refuse the descriptor, so a caller cannot take
             // a logged message as a sign of failure.
             d.flags |= kRTFlagRandomWrite;
             d.memoryless = kRTMemorylessColor;
         },
         true, "enableRandomWrite and RenderTextureMemoryless.Color are not compatible", 256, 256},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each row gets its own records because the changes are destructive: a format entry
        // cleared by one row would otherwise refuse the rows after it.
        GraphicsCaps localFormats;
        RenderTextureCaps local = FullCaps(localFormats);
        RenderTextureDescriptor d;
        c.change(d, local);
        LogCapture capture;
        // Validation may write to the descriptor, which is why the size is read back below. The 7
        // is an arbitrary instance ID that has to turn up in the log entry.
        EXPECT_EQ(ValidateRenderTextureDesc(d, local, 7), c.ok);
        if (c.message != nullptr)
        {
            // The assertion stops the test when nothing matched, so the entry at index 0 exists
            // when the next line reads it.
            ASSERT_EQ(capture.Count(c.message), 1u);
            EXPECT_EQ(capture.entries()[0].instanceId, 7);
        }
        else
            EXPECT_TRUE(capture.entries().empty());
        // Refused rows carry 0 for both sizes as a filler; what a refusal leaves in the descriptor
        // is not checked.
        if (c.ok)
        {
            EXPECT_EQ(d.width, c.width);
            EXPECT_EQ(d.height, c.height);
        }
    }
    // The adjustments themselves.
    RenderTextureDescriptor depth;
    // The table checks messages and sizes but not the other fields. Here a shadow map without a
    // depth buffer has to come back with 16-bit depth and sampling mode 0.
    depth.colorFormat = kRTFormatShadowmap;
    depth.depthFormat = kDepthFormatNone;
    EXPECT_TRUE(ValidateRenderTextureDesc(depth, caps, 0));
    EXPECT_EQ(depth.depthFormat, kDepthFormat16);
    EXPECT_EQ(depth.shadowSamplingMode, 0);
}

TEST_F(RenderTextureTest, SurfacesFlagsAndTextureIDsPerCase)
{
    // The booleans say which texture ID, if any, a surface was made with. Sampling reaches a
    // surface through that ID, so they tell which surface can be read as the colour or the depth
    // texture.
    struct Case
    {
        const char* label;
        int colorFormat, depthFormat, antiAliasing;
        uint32_t flags;
        // Expected: surfaces made, the colour (or depth) surface's texture and the samples.
        size_t surfaces;
        bool colorHasTexture, depthHasColorTexture, depthHasDepthTexture;
        int samples;
    };
    const Case cases[] = {
        {"colour with depth", kRTFormatARGB32, kDepthFormat24, 1, 0x82, 2, true, false, true, 1},
        {"colour without depth", kRTFormatARGB32, kDepthFormatNone, 1, 0x82, 2, true, false, false, 1},
        {"depth format", kRTFormatDepth, kDepthFormat24, 1, 0x82, 2, false, true, false, 1},
        {"msaa 4 with resolve", kRTFormatARGB32, kDepthFormat24, 4, 0x82, 3, false, false, false, 4},
        {"msaa 64 capped", kRTFormatARGB32, kDepthFormatNone, 64, 0x82, 3, false, false, false, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The checks below use the first and the last entry, so surfaces of the previous row have
        // to be gone.
        device.created.clear();
        RenderTexture* texture = Make();
        // The descriptor is copied, edited and set back as a whole before Create, because its
        // fields are frozen afterwards.
        RenderTextureDescriptor d = texture->GetDescriptor();
        d.colorFormat = c.colorFormat;
        d.depthFormat = c.depthFormat;
        d.antiAliasing = c.antiAliasing;
        d.flags = c.flags;
        texture->SetDescriptor(d);
        ASSERT_TRUE(texture->Create());
        // Two surfaces for a single-sampled texture, three with multisampling. A depth surface is
        // made even when the format asks for no depth, so the count stays at two in the second
        // row.
        ASSERT_EQ(device.created.size(), c.surfaces);
        const CreatedSurface& color = device.created[0];
        // Creation order is colour, then the resolved colour if there is one, then depth. Taking
        // the last entry therefore finds the depth surface for both counts.
        const CreatedSurface& depth = device.created.back();
        EXPECT_TRUE(color.color);
        EXPECT_FALSE(depth.color);
        // A request for 64 samples reaches the device as 32; the other rows pass through
        // unchanged.
        EXPECT_EQ(color.samples, c.samples);
        // Comparing the result of the comparison with the expected flag checks both directions:
        // the ID must match where the row says so and must differ where it does not.
        EXPECT_EQ(color.id == texture->GetTextureID(), c.colorHasTexture);
        // With a depth colour format the depth surface takes the place of the colour one: it
        // carries the texture's main ID, and the colour surface goes without.
        EXPECT_EQ(depth.id == texture->GetTextureID(), c.depthHasColorTexture);
        EXPECT_EQ(depth.id == texture->GetDepthTextureID(), c.depthHasDepthTexture);
        EXPECT_EQ(texture->IsDepthBoundAsTexture(), c.depthHasDepthTexture);
        if (c.surfaces == 3) // the resolved surface carries the texture
        {
            EXPECT_EQ(device.created[1].id, texture->GetTextureID());
        }
        // The relation is inverted here: the colour surface has this bit exactly when the
        // descriptor lacks the default flag.
        EXPECT_EQ((color.flags & 0x8000) != 0, (c.flags & kRTFlagDefault) == 0);
        EXPECT_EQ((color.flags & 0x80) != 0, (c.flags & kRTFlagAutoGenerateMips) != 0);
        // The depth surface of a texture without a depth format is marked with this bit, which
        // tells it apart from one that really stores depth.
        EXPECT_EQ((depth.flags & 0x1000) != 0, c.depthFormat == kDepthFormatNone);
        EXPECT_EQ(RenderTextureFindSurfaceOwner(texture->GetColorSurface()), texture);
        EXPECT_EQ(RenderTextureFindSurfaceOwner(texture->GetDepthSurface()), texture);
        // Taken before Release, since the texture gives its surfaces up there. Afterwards the
        // pointer serves as a lookup key and is not dereferenced.
        RenderSurfaceBase* colorSurface = texture->GetColorSurface();
        texture->Release();
        EXPECT_FALSE(texture->IsCreated());
        // The owner map must drop the entry on release; otherwise a lookup could lead from an old
        // surface address to a texture that no longer holds it.
        EXPECT_EQ(RenderTextureFindSurfaceOwner(colorSurface), nullptr);
    }
}

// A 2D array's depth covers every slice of its colour (a one-slice depth leaves the later slices'
// framebuffers incomplete on OpenGL ES, and their draws land on the back buffer); other textures
// keep a one-slice depth surface, a 3D one (which takes no depth) included.
TEST_F(RenderTextureTest, ADepthSurfaceHasTheSlicesOfItsColour)
{
    // The volume depth means slices both for an array and for a 3D texture, but only the array
    // hands it on to its depth surface: an array of 5 gives 5 and 5, a 3D texture of 4 gives 4 and
    // 1.
    struct Case
    {
        const char* label;
        int dimension, volumeDepth, depthFormat;
        int colorLayers, depthLayers;
    };
    const Case cases[] = {
        {"2D", kTexDim2D, 1, kDepthFormat24, 1, 1},
        {"2D array of 2", kTexDim2DArray, 2, kDepthFormat24, 2, 2},
        {"2D array of 5, 16-bit depth", kTexDim2DArray, 5, kDepthFormat16, 5, 5},
        {"3D of 4 without depth", kTexDim3D, 4, kDepthFormatNone, 4, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        device.created.clear();
        RenderTexture* texture = Make(64, 64);
        RenderTextureDescriptor d = texture->GetDescriptor();
        d.dimension = c.dimension;
        d.volumeDepth = c.volumeDepth;
        // The 3D row has to ask for no depth, since validation refuses a 3D texture that has it.
        d.depthFormat = c.depthFormat;
        texture->SetDescriptor(d);
        ASSERT_TRUE(texture->Create());
        ASSERT_EQ(device.created.size(), 2u);
        EXPECT_TRUE(device.created[0].color);
        EXPECT_EQ(device.created[0].layers, c.colorLayers);
        EXPECT_FALSE(device.created[1].color);
        EXPECT_EQ(device.created[1].layers, c.depthLayers);
        // The slice count is checked twice, in the request to the device and on the surface that
        // came back, because later code reads it from the surface.
        EXPECT_EQ(texture->GetDepthSurface()->depth, c.depthLayers);
        texture->Release();
    }
}

TEST_F(RenderTextureTest, TheDescriptionFreezesOnceCreated)
{
    RenderTexture* texture = Make(64, 64);
    ASSERT_TRUE(texture->Create());
    LogCapture capture;
    texture->SetWidth(64);            // refused even when equal
    texture->SetDimension(kTexDim2D); // equal: ignored silently
    texture->SetDimension(kTexDimCube);
    texture->SetColorFormat(5);
    // 99 is reported as an invalid format and not as a change to a created texture, so the range
    // check comes before the frozen check. The depth format and the anti-aliasing value below
    // behave the same way.
    texture->SetColorFormat(99);
    texture->SetDepthFormat(7);
    texture->SetAntiAliasing(0);
    texture->SetBindMS(true);
    EXPECT_EQ(capture.Count("Setting width of already created render texture is not supported!"), 1u);
    EXPECT_EQ(capture.Count("Setting dimension of already created render texture is not supported!"), 1u);
    EXPECT_EQ(capture.Count("Setting color format of already created render texture is not supported!"), 1u);
    EXPECT_EQ(capture.Count("Invalid RenderTextureFormat!"), 1u);
    EXPECT_EQ(capture.Count("Invalid DepthBufferFormat!"), 1u);
    EXPECT_EQ(capture.Count("Invalid antiAliasing value (must be at least 1)"), 1u);
    EXPECT_EQ(
        capture.Count("Setting bind as Texture2DMS of already created render texture is not supported!"), 1u);
    // Eight setter calls give seven messages: setting the equal dimension is the silent one. The
    // total also rules out a setter that logs twice.
    EXPECT_EQ(capture.entries().size(), 7u);
    EXPECT_EQ(texture->GetDescriptor().dimension, kTexDim2D);
    EXPECT_EQ(texture->GetDescriptor().colorFormat, kRTFormatARGB32);

    // Memory: 64 x 64 x 4 colour + 64 x 64 x 4 depth; the total follows creation and release.
    EXPECT_EQ(texture->GetMemorySize(), 64u * 64u * 8u);
    EXPECT_EQ(GetRenderTextureMemoryTotal(), 64u * 64u * 8u);
    texture->Release();
    EXPECT_EQ(GetRenderTextureMemoryTotal(), 0u);
    RenderTextureDescriptor huge;
    huge.width = huge.height = 16384;
    huge.colorFormat = 11; // four floats: 16 bytes a pixel, 2^32 bytes in all
    huge.depthFormat = kDepthFormatNone;
    // The cast on the first factor makes the whole product 64-bit. In 32 bits, 2^14 * 2^14 * 2^4 =
    // 2^32 would wrap around to 0.
    EXPECT_EQ(RenderTextureDescMemorySize(huge, caps), uint64_t(16384) * 16384 * 16);
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureWarnsAndStillReleases)
{
    RenderTexture* texture = Make(32, 32);
    // Create has not been called, so making the texture active has to create it; the next
    // assertion depends on that.
    RenderTextureSetActive(texture);
    ASSERT_TRUE(texture->IsCreated());
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), texture->GetColorSurface());
    LogCapture capture;
    texture->Release();
    EXPECT_EQ(capture.Count("Releasing render texture that is set to be RenderTexture.active!"), 1u);
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(GetActiveRenderTexture(), nullptr);
    // The device must not keep a released surface bound, so the release puts the back buffer in
    // its place.
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());

    // ReleaseAllRenderTextures releases every created texture.
    RenderTexture* a = Make(16, 16);
    RenderTexture* b = Make(16, 16);
    ASSERT_TRUE(a->Create());
    ASSERT_TRUE(b->Create());
    // Needs no list from the caller: both textures are found although neither is active or pooled.
    ReleaseAllRenderTextures();
    EXPECT_FALSE(a->IsCreated());
    EXPECT_FALSE(b->IsCreated());
}

TEST_F(RenderTextureTest, AwakeFromLoadRefusesOutOfRangeStoredValues)
{
    // The streamed read stores values without checking; awake from load must not let them index the
    // format tables.
    struct Stored
    {
        int field; // 3 depth format, 4 colour format (after width, height, anti-aliasing)
        int value;
        const char* message;
    } cases[] = {
        {4, 1000, "Invalid RenderTextureFormat!"},
        {4, -1, "Invalid RenderTextureFormat!"},
        {3, 3, "Invalid DepthBufferFormat!"},
    };
    for (const Stored& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Unequal sides make the run of five integers searched for below easier to tell from other
        // data in the stream.
        RenderTexture* source = Make(16, 17);
        RenderTextureDescriptor d = source->GetDescriptor();
        d.colorFormat = 5;
        source->SetDescriptor(d);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
        // Width, height, anti-aliasing, depth format and colour format as they lie in the stream.
        // The colour format was set to 5 above so that the last value is distinctive too.
        const int32_t pattern[5] = {16, 17, 1, 2, 5};
        size_t at = 0;
        // Steps by four bytes because the fields are four-byte integers. If nothing matches, the
        // loop ends with the pattern no longer fitting, and the assertion after it fails.
        for (; at + sizeof(pattern) <= bytes.size(); at += 4)
        {
            if (std::memcmp(bytes.data() + at, pattern, sizeof(pattern)) == 0)
                break;
        }
        ASSERT_LT(at + sizeof(pattern), bytes.size());
        // Overwrites one integer in place. Field 4 lies 16 bytes into the pattern, so the 5 stored
        // there becomes 1000 or -1, and the rest of the stream stays as written.
        std::memcpy(bytes.data() + at + size_t(c.field) * 4, &c.value, 4);
        RenderTexture* loaded = Make();
        ASSERT_TRUE(ReadObjectFromMemory(*loaded, bytes, 0));
        // Starts after the read, so the message counted below has to come from the awake step.
        LogCapture capture;
        loaded->AwakeFromLoad(kAwakeAfterLoading);
        EXPECT_EQ(capture.Count(c.message), 1u);
        // The target was made 256 wide, so 16 shows that the good values beside the bad one were
        // loaded and kept.
        EXPECT_EQ(loaded->GetDescriptor().width, 16);
        // Checks the range and not a particular replacement, since what matters is that the value
        // can index the format tables. Creating the texture below then proves the repaired
        // description usable.
        EXPECT_GE(loaded->GetDescriptor().colorFormat, 0);
        EXPECT_LE(loaded->GetDescriptor().colorFormat, kRTFormatLast);
        EXPECT_LE(loaded->GetDescriptor().depthFormat, kDepthFormat24);
        EXPECT_TRUE(loaded->Create());
    }
}

TEST_F(RenderTextureTest, TemporaryPoolReusesValidatesAndCollects)
{
    RenderBufferManager pool;
    RenderTextureDescriptor desc;
    desc.width = 64;
    desc.height = 32;
    RenderTexture* first = pool.GetTemporary(desc);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsCreated());
    // The name carries a running number and the size of the request.
    EXPECT_STREQ(first->GetName(), "TempBuffer 1 64x32");
    RenderTexture* second = pool.GetTemporary(desc); // the first is in use: a new one
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    pool.ReleaseTemporary(first);
    EXPECT_EQ(pool.GetTemporary(desc), first); // free and matching: reused
    RenderTextureDescriptor other = desc;
    other.depthFormat = kDepthFormatNone;
    pool.ReleaseTemporary(first);
    // The first texture is free and has the right size, but it has a depth buffer and this request
    // does not. It cannot be reused, which brings the pool to three.
    RenderTexture* third = pool.GetTemporary(other);
    EXPECT_NE(third, first); // another descriptor
    EXPECT_EQ(pool.GetPooledTextureCount(), 3u);

    // Refused descriptors and strangers.
    LogCapture capture;
    RenderTextureDescriptor bad = desc;
    bad.width = bad.height = 3000;
    // A refused size still yields a texture object, so a caller has to ask IsCreated; testing for
    // null is not enough.
    RenderTexture* uncreated = pool.GetTemporary(bad); // fails the creation check: pooled uncreated
    ASSERT_NE(uncreated, nullptr);
    EXPECT_FALSE(uncreated->IsCreated());
    EXPECT_EQ(capture.Count("RenderTexture.Create failed: requested size is too large."), 1u);
    pool.ReleaseTemporary(uncreated);
    DeleteObjectInternal(uncreated);
    RenderTexture* stranger = Make(8, 8);
    pool.ReleaseTemporary(stranger);
    EXPECT_EQ(capture.Count("Attempting to release a non-temporary RenderTexture as a temporary texture."),
              1u);
    pool.ReleaseTemporary(nullptr);
    // The refused texture, the foreign one and the null release leave no trace in the count: the
    // three entries are the first, the second and the third texture.
    EXPECT_EQ(pool.GetPooledTextureCount(), 3u);

    // A free entry goes once it has been unused for more than the frames to keep.
    pool.ReleaseTemporary(second);
    // No frame has passed since the first texture was released, so it and the second age together.
    // They outlast exactly the frames to keep and go on the next collection.
    for (int frame = 0; frame < kRenderBufferFramesToKeep; ++frame)
        ASSERT_TRUE(pool.GarbageCollect(kRenderBufferFramesToKeep));
    EXPECT_EQ(pool.GetPooledTextureCount(), 3u);
    ASSERT_TRUE(pool.GarbageCollect(kRenderBufferFramesToKeep));
    EXPECT_EQ(pool.GetPooledTextureCount(), 1u); // the two free since frame 0 went; the one in use stays
    // Cleanup passes over entries that are handed out, whatever their age, so the third texture
    // remains until it is released.
    pool.Cleanup();
    EXPECT_EQ(pool.GetPooledTextureCount(), 1u);
    pool.ReleaseTemporary(third);
    pool.Cleanup(); // frees every unused one
    EXPECT_EQ(pool.GetPooledTextureCount(), 0u);
}

TEST_F(RenderTextureTest, ClippingFlippingAndScaling)
{
    RenderTexture* texture = Make(64, 32);
    // Input rectangle, then the clipped one for a 64x32 texture. Starting at -10,-5 cuts 10 and 5
    // off the size, so 30x20 becomes 20x15. From 50,20 there is room for 14x12. At x 70 nothing is
    // left: the width is 0, not negative, and x stays 70.
    const struct
    {
        int x, y, width, height;
        int cx, cy, cw, ch;
    } cases[] = {
        {0, 0, 64, 32, 0, 0, 64, 32},  {-10, -5, 30, 20, 0, 0, 20, 15},  {50, 20, 30, 30, 50, 20, 14, 12},
        {70, 0, 10, 10, 70, 0, 0, 10}, {0, 0, 1000, 1000, 0, 0, 64, 32},
    };
    for (const auto& c : cases)
    {
        int x = c.x, y = c.y, w = c.width, h = c.height;
        // The rectangle is changed in place, hence the local copies; the table entry stays intact
        // for the failure text.
        texture->ClipRect(x, y, w, h);
        EXPECT_EQ(x, c.cx);
        EXPECT_EQ(y, c.cy);
        EXPECT_EQ(w, c.cw) << c.x << "," << c.y;
        EXPECT_EQ(h, c.ch) << c.x << "," << c.y;
    }
    // This is the global device record and not the fixture's override, so the fixture does not
    // reset it. The test sets it back to false when it is done.
    GetGraphicsCaps().uvStartsAtBottom = false;
    // The return value tells whether the sign was negative before the call, so a caller can put it
    // back later. With the origin at the bottom, as set further down, the same call leaves the
    // sign positive.
    EXPECT_FALSE(texture->SetFlipTexelSign(false)); // made negative
    float tw = 0, th = 0;
    texture->GetTexelSize(tw, th);
    EXPECT_FLOAT_EQ(th, -1.0f / 32);
    EXPECT_TRUE(texture->SetFlipTexelSign(true)); // it was negative
    texture->GetTexelSize(tw, th);
    EXPECT_FLOAT_EQ(th, 1.0f / 32);
    GetGraphicsCaps().uvStartsAtBottom = true;
    EXPECT_FALSE(texture->SetFlipTexelSign(false));
    texture->GetTexelSize(tw, th);
    EXPECT_FLOAT_EQ(th, 1.0f / 32);
    GetGraphicsCaps().uvStartsAtBottom = false;

    // Scaling needs both the texture's flag and the device's capability, so the checks add one at
    // a time and expect the full 64 until both are there.
    EXPECT_EQ(texture->GetScaledWidth(0.5f), 64); // not dynamically scaled
    RenderTextureDescriptor d = texture->GetDescriptor();
    d.flags |= kRTFlagDynamicScale;
    texture->SetDescriptor(d);
    EXPECT_EQ(texture->GetScaledWidth(0.5f), 64); // the device cannot scale
    caps.hasDynamicResolution = true;
    // 64 * 0.51 is 32.64, so the result is rounded up to 33 and not cut to 32.
    EXPECT_EQ(texture->GetScaledWidth(0.51f), 33);
    EXPECT_EQ(texture->GetScaledHeight(0.5f), 16);
    caps.hasDynamicResolution = false;
}

TEST_F(RenderTextureTest, NativeSettersFreezeOnceCreatedAndShadowSamplingOnlyForShadowmaps)
{
    RenderTexture* texture = Make(64, 64);
    texture->SetVRUsage(2);
    texture->SetEyeTexture(true);
    texture->SetAllocateWithVRDevice(true, false);
    texture->SetUseDynamicScale(true);
    // The request has no effect on a colour texture, which goes on reporting mode 2; the shadow
    // map at the end of the test accepts the same value.
    texture->SetShadowSamplingMode(1); // not a shadow map: ignored
    EXPECT_EQ(texture->GetVRUsage(), 2);
    EXPECT_NE(texture->GetDescriptor().flags & kRTFlagEyeTexture, 0u);
    EXPECT_NE(texture->GetDescriptor().flags & kRTFlagDynamicScale, 0u);
    EXPECT_TRUE(texture->GetAllocateColorWithVRDevice());
    EXPECT_FALSE(texture->GetAllocateDepthWithVRDevice());
    EXPECT_EQ(texture->GetShadowSamplingMode(), 2);
    EXPECT_EQ(texture->GetSettings().m_Aniso, 0); // eye textures sample without anisotropy

    ASSERT_TRUE(texture->Create());
    // The colour surface carries the VR usage and the VR-device allocation; the depth only the usage.
    ASSERT_EQ(device.created.size(), 2u);
    // Both bits of the mask are set on the colour surface. The depth surface has only 0x200, the
    // usage bit the two share, so 0x400 is the one for VR-device allocation.
    EXPECT_EQ(device.created[0].flags & 0x600u, 0x600u);
    EXPECT_EQ(device.created[1].flags & 0x600u, 0x200u);
    LogCapture capture;
    texture->SetVRUsage(0);
    texture->SetEyeTexture(false);
    // One call carries two settings and each is compared on its own, so the message names just the
    // half that would change.
    texture->SetAllocateWithVRDevice(true, true); // colour unchanged: only the depth is refused
    texture->SetUseDynamicScale(false);
    EXPECT_EQ(capture.Count("Setting XR usage of already created render texture is not supported!"), 1u);
    EXPECT_EQ(capture.Count("Setting eye texture of already created render texture is not supported!"), 1u);
    EXPECT_EQ(capture.Count("Setting allocate depth with VR device of already created render texture is not "
                            "supported!"),
              1u);
    EXPECT_EQ(capture.Count("Setting allocate color with VR device of already created render texture is not "
                            "supported!"),
              0u);
    EXPECT_EQ(capture.Count("Setting dynamic scaling of already created render texture is not supported!"),
              1u);
    EXPECT_EQ(capture.entries().size(), 4u);
    // A refused setter must leave the old value in place as well as log, since the surfaces were
    // made from it.
    EXPECT_EQ(texture->GetVRUsage(), 2);
    EXPECT_FALSE(texture->GetAllocateDepthWithVRDevice());

    RenderTexture* shadow = Make(64, 64);
    shadow->SetColorFormat(kRTFormatShadowmap);
    shadow->SetShadowSamplingMode(1);
    EXPECT_EQ(shadow->GetShadowSamplingMode(), 1);
}

TEST_F(RenderTextureTest, ThePoolTellsTheDeviceWhenSurfacesGoOutAndComeBack)
{
    RenderBufferManager pool;
    RenderTextureDescriptor desc;
    desc.width = desc.height = 32;
    RenderTexture* texture = pool.GetTemporary(desc);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(device.pool.empty()); // newly made, never pooled
    pool.ReleaseTemporary(texture);
    // The second release finds the texture already free. A repeated notice would tell the device
    // that surfaces went back which were never taken out again.
    pool.ReleaseTemporary(texture); // twice: told once
    ASSERT_EQ(device.pool.size(), 1u);
    EXPECT_TRUE(device.pool[0].pooled);
    // The default depth buffer is reported as depth with stencil, in contrast to the 16-bit one
    // below.
    EXPECT_EQ(device.pool[0].kinds, uint32_t(kPooledSurfaceColor | kPooledSurfaceDepthStencil));
    EXPECT_EQ(device.pool[0].color, texture->GetColorSurface());
    ASSERT_EQ(pool.GetTemporary(desc), texture);
    ASSERT_EQ(device.pool.size(), 2u);
    EXPECT_FALSE(device.pool[1].pooled);

    // A 16-bit depth buffer is named as depth, a missing one not at all.
    RenderTextureDescriptor shallow = desc;
    shallow.depthFormat = kDepthFormat16;
    RenderTextureDescriptor none = desc;
    none.depthFormat = kDepthFormatNone;
    // Each of these two lines takes a texture and returns it at once. Both are newly made, so
    // there is no going-out notice and each adds a single entry, at index 2 and then at index 3.
    pool.ReleaseTemporary(pool.GetTemporary(shallow));
    pool.ReleaseTemporary(pool.GetTemporary(none));
    ASSERT_EQ(device.pool.size(), 4u);
    EXPECT_EQ(device.pool[2].kinds, uint32_t(kPooledSurfaceColor | kPooledSurfaceDepth));
    EXPECT_EQ(device.pool[3].kinds, uint32_t(kPooledSurfaceColor));
    // Has to come before Cleanup, which would leave a texture that is still in use.
    pool.ReleaseTemporary(texture);
    pool.Cleanup();
}

// The render-target answers come from the device's capability record, not from assumptions.
TEST_F(RenderTextureTest, RenderTargetCapsFollowTheDeviceRecord)
{
    GraphicsCaps record;
    record.maxRenderTextureSize = 1024;
    record.npotRT = 2;
    for (uint32_t& bits : record.formatCaps)
        bits = 0xFFFFFFFFu;
    // Converted while only the size, the power-of-two support and the formats are filled in, so a
    // capability that is true here would have been assumed and not read from the record.
    const RenderTextureCaps none = GetRenderTextureCaps(record);
    EXPECT_FALSE(none.hasRenderToCubemap);
    EXPECT_FALSE(none.hasDepthCubemap);
    EXPECT_FALSE(none.hasRenderTextureMipMaps);
    EXPECT_FALSE(none.hasCubemapArray);
    EXPECT_FALSE(none.hasDynamicResolution);
    record.hasRenderToCubemap = record.hasRenderTextureMipMaps = true;
    record.hasCubeArrayTextures = record.hasDynamicResolution = true;
    record.hasNativeDepthTexture = true;
    const RenderTextureCaps all = GetRenderTextureCaps(record);
    EXPECT_TRUE(all.hasRenderToCubemap);
    // This answer was not set on the record under its own name; it follows from the flags switched
    // on above.
    EXPECT_TRUE(all.hasDepthCubemap);
    EXPECT_TRUE(all.hasRenderTextureMipMaps);
    EXPECT_TRUE(all.hasCubemapArray);
    EXPECT_TRUE(all.hasDynamicResolution);

    const struct
    {
        int dimension;
        const char* refusal; // without the caps
    } cases[] = {
        {kTexDimCube, "RenderTexture.Create failed: cubemap not supported."},
        {kTexDimCubeArray, "RenderTexture.Create failed: CubeArray textures are not supported."},
    };
    for (const auto& c : cases)
    {
        RenderTextureDescriptor d;
        // Equal sides that are a power of two meet the cube rules, which leaves the capability as
        // the only reason to refuse.
        d.width = d.height = 64;
        d.dimension = c.dimension;
        LogCapture capture;
        EXPECT_FALSE(ValidateRenderTextureDesc(d, none, 0)) << c.dimension;
        EXPECT_EQ(capture.Count(c.refusal), 1u) << c.dimension;
        // The same descriptor is validated a second time, so the refusal before it must not have
        // spoiled the fields.
        EXPECT_TRUE(ValidateRenderTextureDesc(d, all, 0)) << c.dimension;
    }

    // Through the device record: a mip chain is kept only where the device can hold one.
    RenderTexture::SetCapsOverride(nullptr);
    GraphicsCaps& current = GetGraphicsCaps();
    // The record is shared by the whole process, so it is copied here and put back at the end. The
    // checks in between do not leave the function on failure, so the restoring line is reached.
    const GraphicsCaps saved = current;
    current.hasRenderTextureMipMaps = false;
    RenderTexture* texture = Make(64, 64);
    texture->SetMipMap(true);
    EXPECT_EQ(texture->GetDescriptor().flags & kRTFlagMipMap, 0u);
    current.hasRenderTextureMipMaps = true;
    texture->SetMipMap(true);
    EXPECT_NE(texture->GetDescriptor().flags & kRTFlagMipMap, 0u);
    // A full chain for 64x64 runs 64, 32, 16, 8, 4, 2, 1, which is seven levels.
    EXPECT_EQ(texture->GetMipmapCount(), 7);
    current = saved;
}

// Only usage 1 renders the eyes apart: any other usage (not only 0) shares the left texture.
TEST_F(RenderTextureTest, OnlyTwoEyeUsageGivesTheRightEyeATextureOfItsOwn)
{
    struct Case
    {
        int32_t vrUsage;
        bool ownRightEye;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, false}})
    {
        SCOPED_TRACE(c.vrUsage);
        // A new pool for each usage makes the count below cover this pair alone. It is declared
        // before the pair, so it is still alive when the pair's destructor runs.
        RenderBufferManager pool;
        RenderTextureDescriptor desc;
        desc.width = 16;
        desc.height = 16;
        desc.vrUsage = c.vrUsage;
        StereoRenderTexture pair;
        pair.Allocate(desc, &pool);
        ASSERT_NE(pair.GetEye(0), nullptr);
        EXPECT_EQ(pair.GetEye(1) != pair.GetEye(0), c.ownRightEye);
        EXPECT_EQ(pool.GetPooledTextureCount(), c.ownRightEye ? 2u : 1u);
        // The pair hands its textures back first, because Cleanup frees just the unused ones.
        pair.Release();
        pool.Cleanup();
    }
}

TEST_F(RenderTextureTest, AStereoPairTakesOneTextureAnEyeOnlyForTwoEyeUsage)
{
    RenderBufferManager pool;
    RenderTextureDescriptor desc;
    desc.width = 32;
    desc.height = 32;
    LogCapture capture;
    {
        StereoRenderTexture shared;
        EXPECT_TRUE(shared.IsEmpty());
        shared.Allocate(desc, &pool);
        ASSERT_NE(shared.GetEye(0), nullptr);
        EXPECT_EQ(shared.GetEye(1), shared.GetEye(0)) << "VR usage 0: both eyes see the left texture";
        RenderTexture* first = shared.GetEye(0);
        // The second call is refused with a message. Overwriting the pair instead would leave the
        // first texture marked as in use with nobody left to release it.
        shared.Allocate(desc, &pool);
        EXPECT_EQ(capture.Count("StereoRenderTexture already allocated."), 1u);
        EXPECT_EQ(shared.GetEye(0), first) << "the first pair is kept";
        EXPECT_EQ(pool.GetPooledTextureCount(), 1u);
    } // destroyed while allocated: given back
    // The same descriptor is asked for again, so the count can stay at one only if the destructor
    // released the texture to the pool.
    EXPECT_EQ(pool.GetTemporary(desc) != nullptr, true);
    EXPECT_EQ(pool.GetPooledTextureCount(), 1u) << "the texture given back was reused";

    desc.vrUsage = kVRUsageTwoEyes;
    StereoRenderTexture pair;
    pair.Allocate(desc, &pool);
    ASSERT_NE(pair.GetEye(1), nullptr);
    EXPECT_NE(pair.GetEye(1), pair.GetEye(0));
    // Releasing empties the pair, so the second call below finds nothing to give back; it logs and
    // does not release the textures twice.
    pair.Release();
    EXPECT_TRUE(pair.IsEmpty());
    EXPECT_FALSE(pair.IsAllocated());
    pair.Release();
    EXPECT_EQ(capture.Count("Can't release a temp StereoRenderTexture that is not allocated."), 1u);
    pool.Cleanup();
}

namespace
{
// The pool an exit handler destroys, as a static render-buffer manager of the engine is destroyed at
// exit, and the colour surface of the texture it holds.
RenderBufferManager* g_PoolDestroyedAtExit = nullptr;
// Kept as an address to look up after the texture is gone; it is compared with the map's keys and
// not read through.
const RenderSurfaceBase* g_SurfaceDestroyedAtExit = nullptr;

// Exit code 0 when the pool's texture gave back its surfaces and its texture ID with nothing logged (a
// stray free of the owner map's slots, an ID the pool no longer knows) and the owner map no longer
// knows the surface; 3 otherwise, the logged messages on standard error. Leaves by _Exit, so nothing
// made before the handler's registration is torn down.
void DestroyThePoolAtExit()
{
    LogCapture capture;
    delete g_PoolDestroyedAtExit;
    // Copied straight after the delete, so the entries printed and judged below are those the
    // destruction caused.
    const std::vector<CapturedLogEntry> logged = capture.entries();
    for (const CapturedLogEntry& entry : logged)
        std::fprintf(stderr, "logged at exit: %s\n", entry.message.c_str());
    // Asked after the pool and its texture are gone, so this lookup also needs the owner map to be
    // alive this late in the exit.
    const bool forgotten = RenderTextureFindSurfaceOwner(g_SurfaceDestroyedAtExit) == nullptr;
    if (!forgotten)
        std::fprintf(stderr, "the owner map still knows the destroyed texture's surface\n");
    std::fflush(stderr);
    std::_Exit(logged.empty() && forgotten ? 0 : 3);
}
} // namespace

// GoogleTest runs suites whose names end in DeathTest before the others, which is why this test
// has a suite of its own on top of the shared fixture.
class RenderTextureDeathTest : public RenderTextureTest
{
};

// A fresh process (the child re-runs this test alone) registers its exit work before the first render
// texture registers its surfaces, so the surface-owner map, were it an ordinary static, would be
// destroyed first and the texture destroyed afterwards would hand the map's slots back a second time.
TEST_F(RenderTextureDeathTest, TexturesDestroyedByExitHandlersStillReachALiveSurfaceOwnerMap)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    // In this style the child starts the program anew. A merely forked child would inherit an
    // owner map that earlier tests may already have built, and the order being tested would be
    // lost.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Handlers and static destructors run in reverse order of registration, so a static first
    // built after atexit is gone before the handler starts. The handler replaces the status given
    // to exit: 0 means a clean teardown, 3 a failed one, and 2 says the texture was not set up
    // properly.
    EXPECT_EXIT(
        {
            // The log capture's own statics are made before the handler is registered, so they outlive it.
            {
                LogCapture warmUp;
            }
            std::atexit(&DestroyThePoolAtExit);
            g_PoolDestroyedAtExit = new RenderBufferManager();
            RenderTextureDescriptor desc;
            desc.width = 64;
            desc.height = 64;
            RenderTexture* texture = g_PoolDestroyedAtExit->GetTemporary(desc);
            if (texture == nullptr || !texture->IsCreated() ||
                RenderTextureFindSurfaceOwner(texture->GetColorSurface()) != texture)
                std::_Exit(2);
            g_SurfaceDestroyedAtExit = texture->GetColorSurface();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
