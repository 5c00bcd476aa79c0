// The render-buffer manager: its lifetime and per-frame collection, and the temporary pool on a null
// device with a capabilities fixture: names, last-released-first reuse, the whole descriptor as the key,
// sizes relative to the current camera, the cube and anti-aliasing rules, collection by age, descriptors the
// device cannot create, strangers, double releases, temporaries destroyed behind the pool's back, and the
// temporary buffers.
#include "Runtime/Graphics/RenderBufferManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Tests/LogCapture.h"

// Drives the manager in two ways: the first two tests go through the global init, get and clean-up
// functions, and the others use a pool of their own built by the TemporaryPoolTest fixture. A
// descriptor goes into GetTemporary, the texture comes back through ReleaseTemporary, and
// GarbageCollect ages what was released by a counter that moves once per call. Reuse is proved by
// comparing pointers, while destruction is proved by looking up instance IDs saved beforehand,
// because a destroyed texture's pointer must not be read. The fixture's device, capability
// override and camera hook are process-wide state, so they have to be in place before the pool is
// used and withdrawn after it is gone.
TEST(RenderBufferManager, CollectionAdvancesTheFrameCount)
{
    LogCapture capture;
    ASSERT_TRUE(InitRenderBufferManager());
    // A second init returns false and logs once; the first manager stays in place, and line by
    // line below it is still the one both getters reach.
    EXPECT_FALSE(InitRenderBufferManager());
    EXPECT_EQ(capture.Count("exists already"), 1u);
    RenderBufferManager& manager = GetRenderBufferManager();
    EXPECT_EQ(&manager, GetRenderBufferManagerPtr());
    EXPECT_EQ(manager.GetFrameCount(), 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(manager.GarbageCollect(kRenderBufferFramesToKeep));
    // A negative age is refused with a message, yet the call still counts as a frame: three good
    // collections plus this one give the 4 checked below.
    EXPECT_FALSE(manager.GarbageCollect(-1));
    EXPECT_EQ(capture.Count("is negative"), 1u);
    EXPECT_EQ(manager.GetFrameCount(), 4u);
    EXPECT_EQ(manager.GetPooledTextureCount(), 0u);
    EXPECT_EQ(manager.GetPooledBufferCount(), 0u);
    manager.Cleanup();
    CleanupRenderBufferManager();
    EXPECT_EQ(GetRenderBufferManagerPtr(), nullptr);

    // A new manager starts counting again.
    ASSERT_TRUE(InitRenderBufferManager());
    EXPECT_EQ(GetRenderBufferManager().GetFrameCount(), 0u);
    CleanupRenderBufferManager();
    // Cleaning up with no manager present has to be harmless, so callers need not track whether
    // one exists.
    CleanupRenderBufferManager();
}

TEST(RenderBufferManager, StandInWithoutAManagerLogsOnce)
{
    // The report comes once per absence: one made and gone here starts a new absence, whatever an
    // earlier test (or this one, in an earlier repeat) asked of the stand-in.
    ASSERT_TRUE(InitRenderBufferManager());
    CleanupRenderBufferManager();
    LogCapture capture;
    ASSERT_EQ(GetRenderBufferManagerPtr(), nullptr);
    // With no manager the getter still returns an object that accepts calls. Two calls give one
    // message, so the report belongs to the absence and not to each call.
    GetRenderBufferManager().GarbageCollect(kRenderBufferFramesToKeep);
    GetRenderBufferManager().Cleanup();
    EXPECT_EQ(capture.Count("no render-buffer manager"), 1u);
}

namespace
{
// Adds a list of discarded surfaces to the recording device, so a test can tell whether reusing a
// texture threw its contents away.
class PoolDevice : public TextureRecordingDevice
{
public:
    // Only the pointer is stored. The surface may be gone by the time a test looks, so check
    // whether the list is empty and do not dereference its entries.
    void DiscardContents(RenderSurfaceBase*& surface) override { discarded.push_back(surface); }
    std::vector<RenderSurfaceBase*> discarded;
};

// The current camera the pool sees: a pixel size, or none.
int g_CameraWidth = 0, g_CameraHeight = 0;
bool g_HasCamera = false;
// Installed as the current-camera hook. It reads globals because a plain function has no access to
// the fixture; with no camera it returns false and leaves both rectangles untouched.
bool TestCameraRects(Rectf* pixel, Rectf* normalized)
{
    if (!g_HasCamera)
        return false;
    *pixel = Rectf(0, 0, float(g_CameraWidth), float(g_CameraHeight));
    *normalized = Rectf(0, 0, 1, 1);
    return true;
}

// Builds the object system, capabilities, device and camera hook around one pool, and takes them
// down again in an order that keeps the pool's surroundings alive until it is destroyed.
class TemporaryPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tables and type registry must exist before a class can be registered, and the
        // runtime types are initialized only after the last registration. The ASSERTs stop the
        // setup at the first failure.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        ASSERT_TRUE(RegisterRenderTextureClass("Core"));
        InitializeAllRuntimeTypes();
        // Turns on every capability bit for every format, so format support does not decide the
        // outcome of a test.
        for (uint32_t& bits : formats.formatCaps)
            bits = 0xFFFFFFFFu;
        // The size tests depend on this limit: 8192x4096 must be halved twice to fit, and
        // 3000x3000 must stay too large.
        caps.maxRenderTextureSize = 2048;
        caps.npotRT = 2;
        caps.hasRenderToCubemap = caps.hasDepthCubemap = caps.has2DArray = true;
        caps.hasDepthRenderTexture = caps.hasNativeShadowMap = true;
        caps.hasRenderTextureMipMaps = caps.hasMSAA = caps.canSampleDepth = true;
        caps.formats = &formats;
        caps.defaultColorFormat = kRTFormatARGB32;
        caps.defaultHDRColorFormat = 2;
        // The override and the device are passed as addresses of fixture members, so TearDown has
        // to reset both before the fixture is destroyed.
        RenderTexture::SetCapsOverride(&caps);
        SetGfxDevice(&device);
        RenderTextureCameraHooks hooks;
        hooks.currentCameraRects = &TestCameraRects;
        SetRenderTextureCameraHooks(hooks);
        // The camera globals outlive a test. Resetting the flag here means that zero and negative
        // sizes are refused unless a test turns the camera on itself.
        g_HasCamera = false;
        // Built last, once the device, capabilities and camera hook are all in place. The optional
        // lets TearDown choose the moment of destruction.
        pool.emplace();
    }
    void TearDown() override
    {
        // The pool goes first, while the object tables, device and capabilities its textures were
        // made with still exist.
        pool.reset();
        SetRenderTextureCameraHooks(RenderTextureCameraHooks());
        // Deletes from newest to oldest. The test-then-decrement form suits an unsigned index: two
        // entries give 1 then 0, and an empty list never enters the body.
        for (size_t i = produced.size(); i-- > 0;)
            DeleteObjectInternal(produced[i]);
        RenderTexture::SetCapsOverride(nullptr);
        SetGfxDevice(nullptr);
        DestroyObjectTablesAndTypeRegistry();
        ResetTextureIDPool();
    }
    // Sets only the size and leaves the other fields at their defaults, so two calls with the same
    // size give equal pool keys.
    static RenderTextureDescriptor Desc(int width, int height)
    {
        RenderTextureDescriptor desc;
        desc.width = width;
        desc.height = height;
        return desc;
    }
    // Asks the instance-ID map instead of the pointer, which makes it usable after the object is
    // destroyed. Save the ID while the texture is still alive.
    static bool Exists(int32_t instanceID) { return InstanceIDMapFind(instanceID) != nullptr; }

    GraphicsCaps formats;
    RenderTextureCaps caps;
    PoolDevice device;
    // Declared after the device and capabilities, so member destruction order also removes it
    // before them if TearDown has not already done so.
    std::optional<RenderBufferManager> pool;
    // Objects a test makes without going through the pool; TearDown deletes them, so do not delete
    // them in the test as well.
    std::vector<Object*> produced;
};
} // namespace

TEST_F(TemporaryPoolTest, NamesCountUpAndTheLastReleasedComesBackFirst)
{
    const RenderTextureDescriptor desc = Desc(256, 256);
    RenderTexture* first = pool->GetTemporary(desc);
    RenderTexture* second = pool->GetTemporary(desc);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    // The name joins a running number and the size. The number counts textures made, not requests:
    // after two reuses below, the next new texture is number 3.
    EXPECT_STREQ(first->GetName(), "TempBuffer 1 256x256");
    EXPECT_STREQ(second->GetName(), "TempBuffer 2 256x256");
    EXPECT_TRUE(first->IsCreated());
    EXPECT_EQ(first->GetHideFlags(), 61u);
    EXPECT_EQ(pool->GetInUseTextureCount(), 2u);
    pool->ReleaseTemporary(first);
    pool->ReleaseTemporary(second);
    EXPECT_EQ(pool->GetInUseTextureCount(), 0u);
    // Free textures with equal descriptors share one entry, so two released textures still count
    // as one descriptor.
    EXPECT_EQ(pool->GetFreeDescriptorCount(), 1u);
    // The free list works as a stack. Releasing first and then second leaves second at the head
    // with first behind it.
    EXPECT_EQ(pool->GetTemporary(desc), second);
    EXPECT_EQ(pool->GetTemporary(desc), first);
    EXPECT_EQ(pool->GetFreeDescriptorCount(), 0u) << "the emptied list's slot went";
    RenderTexture* third = pool->GetTemporary(desc);
    EXPECT_STREQ(third->GetName(), "TempBuffer 3 256x256");
    // The pooled count includes textures that are handed out: all three are out at this point.
    EXPECT_EQ(pool->GetPooledTextureCount(), 3u);
}

// For each field, checks that changing it alone leads to a different texture, and that both
// descriptors then find their own texture again. A new descriptor field needs a row in the table.
TEST_F(TemporaryPoolTest, EveryDescriptorFieldIsPartOfTheKey)
{
    using Change = void (*)(RenderTextureDescriptor&);
    // The lambdas capture nothing, so they convert to plain function pointers. Each must set a
    // value that differs from the one in base, or its row would ask for the same key twice.
    const Change changes[] = {
        [](RenderTextureDescriptor& d) { d.width = 128; },
        [](RenderTextureDescriptor& d) { d.height = 128; },
        [](RenderTextureDescriptor& d) { d.antiAliasing = 2; },
        [](RenderTextureDescriptor& d) { d.volumeDepth = 2; },
        [](RenderTextureDescriptor& d) { d.colorFormat = 2; },
        [](RenderTextureDescriptor& d) { d.depthFormat = kDepthFormat16; },
        [](RenderTextureDescriptor& d) { d.dimension = kTexDim2DArray; },
        [](RenderTextureDescriptor& d) { d.shadowSamplingMode = 1; },
        [](RenderTextureDescriptor& d) { d.vrUsage = 1; },
        [](RenderTextureDescriptor& d) { d.flags |= kRTFlagMipMap; },
        [](RenderTextureDescriptor& d) { d.memoryless = kRTMemorylessDepth; },
    };
    const RenderTextureDescriptor base = Desc(64, 64);
    for (size_t i = 0; i < std::size(changes); ++i)
    {
        SCOPED_TRACE(i);
        // From the second pass on this gets back the texture released at the end of the previous
        // pass, so the base entry is shared by all rows.
        RenderTexture* original = pool->GetTemporary(base);
        ASSERT_NE(original, nullptr);
        pool->ReleaseTemporary(original);
        // A fresh copy for each row keeps the changes from adding up, so one field at a time is
        // tested.
        RenderTextureDescriptor other = base;
        changes[i](other);
        RenderTexture* changed = pool->GetTemporary(other);
        ASSERT_NE(changed, nullptr);
        EXPECT_NE(changed, original);
        // Released before base is asked for again, so that both textures are free and the match is
        // decided by the key and not by which one happens to be available.
        pool->ReleaseTemporary(changed);
        EXPECT_EQ(pool->GetTemporary(base), original) << "the same descriptor still finds its own";
        pool->ReleaseTemporary(original);
        EXPECT_EQ(pool->GetTemporary(other), changed);
        pool->ReleaseTemporary(changed);
    }
}

TEST_F(TemporaryPoolTest, SizesRelativeToTheCurrentCamera)
{
    struct Case
    {
        int width, height;
        int expectWidth, expectHeight;
    };
    // Against a 1024x768 camera, a negative size divides the camera's: -2 gives 512x384, and -3
    // gives 1024 / 3 = 341, rounded down. Zero means the full camera size, and so does a positive
    // size paired with a non-positive one, which is why 300 becomes 1024. A divisor larger than
    // the camera, such as 4096, stops at 1. INT_MIN is there because its negation does not fit in
    // an int.
    const Case cases[] = {
        {-2, -2, 512, 384},   {0, -4, 1024, 192},   {-3, 0, 341, 768},
        {300, -1, 1024, 768}, {-4096, -4096, 1, 1}, {INT_MIN, INT_MIN, 1, 1},
    };
    g_HasCamera = true;
    g_CameraWidth = 1024;
    g_CameraHeight = 768;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        RenderTexture* texture = pool->GetTemporary(Desc(c.width, c.height));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataWidth(), c.expectWidth);
        EXPECT_EQ(texture->GetDataHeight(), c.expectHeight);
    }
    // Without a camera there is nothing to divide, so even a full-size request of 0x0 returns
    // null.
    g_HasCamera = false;
    LogCapture capture;
    EXPECT_EQ(pool->GetTemporary(Desc(-2, -2)), nullptr);
    EXPECT_EQ(pool->GetTemporary(Desc(0, 0)), nullptr);
    EXPECT_EQ(capture.Count(""), 0u) << "refused without a message";
}

TEST_F(TemporaryPoolTest, CubesMustBeSquarePowersOfTwoAndSamplesAtLeastOne)
{
    struct Case
    {
        int width, height, samples;
        bool made;
    };
    // Each refused row breaks a rule: 100x100 is square but no power of two, 128x64 is not square,
    // 0 and -128 are no usable size without a camera, and 0 or -3 samples are below one. Only
    // 128x128 with one sample passes.
    const Case cubes[] = {{100, 100, 1, false}, {128, 128, 1, true},    {128, 64, 1, false},
                          {0, 0, 1, false},     {-128, -128, 1, false}, {128, 128, 0, false},
                          {256, 256, -3, false}};
    LogCapture capture;
    for (const Case& c : cubes)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " x" << c.samples);
        RenderTextureDescriptor desc = Desc(c.width, c.height);
        desc.dimension = kTexDimCube;
        desc.antiAliasing = c.samples;
        RenderTexture* cube = pool->GetTemporary(desc);
        EXPECT_EQ(cube != nullptr, c.made);
        if (cube != nullptr)
        {
            EXPECT_EQ(cube->GetDimension(), kTexDimCube);
        }
    }
    // The sample rule is not limited to cubes: a plain 2D request with zero samples is refused
    // too.
    RenderTextureDescriptor flat = Desc(64, 64);
    flat.antiAliasing = 0;
    EXPECT_EQ(pool->GetTemporary(flat), nullptr);
    EXPECT_EQ(capture.Count(""), 0u);
}

TEST_F(TemporaryPoolTest, SixtyFourSamplesAreClampedToThirtyTwoBeforeTheLookup)
{
    RenderTextureDescriptor desc = Desc(64, 64);
    desc.antiAliasing = 64;
    RenderTexture* texture = pool->GetTemporary(desc);
    ASSERT_NE(texture, nullptr);
    // The texture carries the clamped count, so requests for 64 and for 32 samples end at the same
    // key and share one free texture.
    EXPECT_EQ(texture->GetDescriptor().antiAliasing, 32);
    pool->ReleaseTemporary(texture);
    desc.antiAliasing = 32;
    EXPECT_EQ(pool->GetTemporary(desc), texture);
}

TEST_F(TemporaryPoolTest, AReleasedTextureSurvivesFifteenCollectionsAndGoesWithTheSixteenth)
{
    const RenderTextureDescriptor desc = Desc(32, 32);
    RenderTexture* old = pool->GetTemporary(desc);
    RenderTexture* young = pool->GetTemporary(desc);
    // Saved now because either texture may be destroyed before it is checked.
    const int32_t oldID = old->GetInstanceID(), youngID = young->GetInstanceID();
    pool->ReleaseTemporary(old);
    for (int frame = 1; frame <= 15; ++frame)
    {
        ASSERT_TRUE(pool->GarbageCollect(kRenderBufferFramesToKeep));
        // The two releases are five frames apart, so old, released at counter 0, becomes due five
        // collections before young.
        if (frame == 5)
            pool->ReleaseTemporary(young); // released at counter 5
    }
    EXPECT_TRUE(Exists(oldID));
    EXPECT_EQ(pool->GetPooledTextureCount(), 2u);
    ASSERT_TRUE(pool->GarbageCollect(kRenderBufferFramesToKeep)); // the 16th
    EXPECT_FALSE(Exists(oldID));
    EXPECT_TRUE(Exists(youngID)) << "the walk stops at the first young node";
    EXPECT_EQ(pool->GetPooledTextureCount(), 1u);
    // Young was released at counter 5, so its sixteenth collection is the 21st overall: the 16
    // already run plus these five. Its descriptor's entry goes with it.
    for (int frame = 0; frame < 5; ++frame)
        ASSERT_TRUE(pool->GarbageCollect(kRenderBufferFramesToKeep));
    EXPECT_FALSE(Exists(youngID));
    EXPECT_EQ(pool->GetFreeDescriptorCount(), 0u);

    // Collection with age 0 takes every texture released before the call; handed-out ones stay.
    RenderTexture* kept = pool->GetTemporary(desc);
    RenderTexture* given = pool->GetTemporary(desc);
    const int32_t keptID = kept->GetInstanceID(), givenID = given->GetInstanceID();
    pool->ReleaseTemporary(given);
    ASSERT_TRUE(pool->GarbageCollect(0));
    EXPECT_EQ(pool->GetPooledTextureCount(), 1u);
    EXPECT_FALSE(Exists(givenID));
    EXPECT_TRUE(Exists(keptID));
}

TEST_F(TemporaryPoolTest, ReleasingAStrangerOrTwiceChangesNothing)
{
    Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    // The pool did not make this texture and will not destroy it, so the fixture takes it over.
    produced.push_back(object);
    RenderTexture* stranger = static_cast<RenderTexture*>(object);
    LogCapture capture;
    pool->ReleaseTemporary(stranger);
    // Releasing null is silent: the single message counted below comes from the stranger.
    pool->ReleaseTemporary(nullptr);
    EXPECT_EQ(capture.Count("Attempting to release a non-temporary RenderTexture as a temporary texture."),
              1u);
    EXPECT_EQ(pool->GetPooledTextureCount(), 0u);
    EXPECT_EQ(stranger->GetTemporaryNode(), nullptr);

    // A temporary of another pool is a stranger here.
    RenderBufferManager other;
    RenderTexture* foreign = other.GetTemporary(Desc(16, 16));
    pool->ReleaseTemporary(foreign);
    EXPECT_EQ(capture.Count("Attempting to release a non-temporary"), 2u);
    // Its own pool can still take the texture back, since the refused release above left it handed
    // out there.
    other.ReleaseTemporary(foreign);

    const RenderTextureDescriptor desc = Desc(16, 16);
    RenderTexture* texture = pool->GetTemporary(desc);
    pool->ReleaseTemporary(texture);
    pool->ReleaseTemporary(texture);
    // If the second release had linked the texture again, this request and the next would both
    // return it, and two users would share one texture.
    EXPECT_EQ(pool->GetTemporary(desc), texture);
    RenderTexture* next = pool->GetTemporary(desc);
    EXPECT_NE(next, texture) << "the second release did not pool it twice";
    EXPECT_EQ(pool->GetPooledTextureCount(), 2u);
}

TEST_F(TemporaryPoolTest, DescriptorsTheDeviceCannotCreateArePooledUncreated)
{
    LogCapture capture;
    struct Case
    {
        const char* label;
        RenderTextureDescriptor desc;
    };
    // 3000 is above the 2048 limit and no power of two, so it is not halved to fit. INT_MAX is no
    // power of two either, and also puts the size arithmetic under strain.
    RenderTextureDescriptor npot = Desc(3000, 3000);
    RenderTextureDescriptor huge = Desc(INT_MAX, INT_MAX);
    RenderTextureDescriptor volume = Desc(64, 64);
    volume.dimension = kTexDim3D; // the fixture has no volume targets
    for (const Case& c : {Case{"past the limit", npot}, Case{"huge", huge}, Case{"no volumes", volume}})
    {
        SCOPED_TRACE(c.label);
        RenderTexture* texture = pool->GetTemporary(c.desc);
        ASSERT_NE(texture, nullptr);
        // A non-null result does not mean the surfaces exist. The pool keeps such a texture under
        // its descriptor like any other, so callers must check IsCreated.
        EXPECT_FALSE(texture->IsCreated());
        EXPECT_NE(std::string(texture->GetName()).find("TempBuffer"), std::string::npos);
        pool->ReleaseTemporary(texture);
        EXPECT_EQ(pool->GetTemporary(c.desc), texture);
    }
    // At least one failure per case; the lower bound leaves room for another attempt when the
    // texture is handed out again.
    EXPECT_GE(capture.Count("RenderTexture.Create failed"), 3u);

    // A power-of-two size past the limit is halved until it fits, and then created.
    RenderTexture* halved = pool->GetTemporary(Desc(8192, 4096));
    ASSERT_NE(halved, nullptr);
    EXPECT_TRUE(halved->IsCreated());
    // 8192x4096 becomes 4096x2048 and then 2048x1024. Both sides are halved together, which keeps
    // the proportions.
    EXPECT_EQ(halved->GetDataWidth(), 2048);
    EXPECT_EQ(halved->GetDataHeight(), 1024);
    pool->ReleaseTemporary(halved);
    EXPECT_EQ(pool->GetTemporary(Desc(8192, 4096)), halved);

    // Values outside the tables are refused with the setters' messages.
    RenderTextureDescriptor format = Desc(16, 16);
    format.colorFormat = 99;
    RenderTextureDescriptor depth = Desc(16, 16);
    depth.depthFormat = -1;
    RenderTextureDescriptor dimension = Desc(16, 16);
    dimension.dimension = 77;
    // Unlike the sizes above, an invalid format, depth format or dimension yields no texture at
    // all, only one message each.
    EXPECT_EQ(pool->GetTemporary(format), nullptr);
    EXPECT_EQ(pool->GetTemporary(depth), nullptr);
    EXPECT_EQ(pool->GetTemporary(dimension), nullptr);
    EXPECT_EQ(capture.Count("Invalid RenderTextureFormat!"), 1u);
    EXPECT_EQ(capture.Count("Invalid DepthBufferFormat!"), 1u);
    EXPECT_EQ(capture.Count("Setting unsupported RenderTexture dimension 77"), 1u);
}

TEST_F(TemporaryPoolTest, FirstUseFlagDefersCreationAndDiscardsOnReuse)
{
    RenderTextureDescriptor deferred = Desc(64, 64);
    deferred.flags |= kRTFlagCreatedFromScript;
    RenderTexture* texture = pool->GetTemporary(deferred);
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(texture->IsCreated());
    // Created by hand so that there are surfaces whose contents the reuse below can discard.
    ASSERT_TRUE(texture->Create());
    // Changes the sampling settings as a user might. The next request must put the defaults back,
    // or one user's filter and wrap modes would leak to the next.
    texture->GetSettings().m_FilterMode = 0;
    texture->GetSettings().m_Aniso = 9;
    texture->GetSettings().m_WrapU = 0;
    pool->ReleaseTemporary(texture);
    // Cleared after the release, so that only discards made by the next request are counted.
    device.discarded.clear();
    EXPECT_EQ(pool->GetTemporary(deferred), texture);
    EXPECT_EQ(texture->GetSettings().m_FilterMode, kTexFilterBilinear);
    EXPECT_EQ(texture->GetSettings().m_Aniso, 0);
    EXPECT_EQ(texture->GetSettings().m_WrapU, 1);
    EXPECT_FALSE(device.discarded.empty()) << "contents discarded for a first-use request";
    EXPECT_NE(texture->GetDescriptor().flags & kRTFlagCreatedFromScript, 0u);

    // Without the flag the surfaces are made at once and kept on reuse.
    RenderTexture* plain = pool->GetTemporary(Desc(64, 64));
    EXPECT_TRUE(plain->IsCreated());
    // The size is the same as for the deferred texture, but the flag is part of the key, so the
    // two are not mixed.
    EXPECT_EQ(plain->GetDescriptor().flags & kRTFlagCreatedFromScript, 0u);
    pool->ReleaseTemporary(plain);
    device.discarded.clear();
    EXPECT_EQ(pool->GetTemporary(Desc(64, 64)), plain);
    EXPECT_TRUE(device.discarded.empty());
}

TEST_F(TemporaryPoolTest, DefaultFormatsResolveAndSRGBNeedsLinearSpace)
{
    RenderTextureDescriptor byDefault = Desc(16, 16);
    byDefault.colorFormat = kRTFormatDefault;
    byDefault.flags |= kRTFlagSRGB;
    RenderTexture* texture = pool->GetTemporary(byDefault);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDescriptor().colorFormat, caps.defaultColorFormat);
    // This test does not set the color space, so it checks the gamma result only when that
    // applies; the next test covers both spaces with a query of its own.
    if (GetShaderActiveColorSpace() != 1)
    {
        EXPECT_EQ(texture->GetDescriptor().flags & kRTFlagSRGB, 0u) << "gamma space: no sRGB conversion";
    }
    RenderTextureDescriptor hdr = Desc(16, 16);
    hdr.colorFormat = kRTFormatDefaultHDR;
    hdr.flags |= kRTFlagSRGB;
    RenderTexture* hdrTexture = pool->GetTemporary(hdr);
    ASSERT_NE(hdrTexture, nullptr);
    EXPECT_EQ(hdrTexture->GetDescriptor().colorFormat, caps.defaultHDRColorFormat);
    EXPECT_EQ(hdrTexture->GetDescriptor().flags & kRTFlagSRGB, 0u) << "never on the default HDR format";
    // Released so the explicit request below can find it. Its descriptor may still be read
    // afterwards, because a free texture lives on until a collection takes it.
    pool->ReleaseTemporary(texture);
    RenderTextureDescriptor explicitFormat = Desc(16, 16);
    explicitFormat.colorFormat = caps.defaultColorFormat;
    // Copies the flags as resolved, since the sRGB bit may have been dropped from the request. The
    // lookup matches what a request turns into, not how it was written.
    explicitFormat.flags = texture->GetDescriptor().flags;
    EXPECT_EQ(pool->GetTemporary(explicitFormat), texture) << "the resolved format is the key";
}

namespace
{
// Lives at namespace scope because the query lambda captures nothing and can read only such a
// variable; each row sets it before its request.
int32_t g_PoolColorSpace = 0;
} // namespace

TEST_F(TemporaryPoolTest, TheSRGBBitStaysOnlyInLinearSpaceAndOffTheDefaultHDRFormat)
{
    SetShaderColorSpaceQuery([] { return g_PoolColorSpace; });
    // The query goes with the test even when an assertion ends it early.
    struct Uninstall
    {
        ~Uninstall() { SetShaderColorSpaceQuery(nullptr); }
    } uninstall;
    struct Case
    {
        int32_t colorSpace;
        int32_t format;
        bool requested, kept;
    };
    const Case cases[] = {
        {1, kRTFormatDefault, true, true},
        {1, kRTFormatDefault, false, false},
        {1, kRTFormatDefaultHDR, true, false},        // the default HDR format never converts
        {1, caps.defaultHDRColorFormat, true, false}, // nor when it is named directly
        {0, kRTFormatDefault, true, false},           // gamma space: no conversion
        {0, kRTFormatDefaultHDR, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "space " << c.colorSpace << " format " << c.format);
        g_PoolColorSpace = c.colorSpace;
        RenderTextureDescriptor desc = Desc(16, 16);
        desc.colorFormat = c.format;
        // The bit is set or cleared explicitly, so a row does not depend on the descriptor's
        // default flags.
        if (c.requested)
            desc.flags |= kRTFlagSRGB;
        else
            desc.flags &= ~uint32_t(kRTFlagSRGB);
        RenderTexture* texture = pool->GetTemporary(desc);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ((texture->GetDescriptor().flags & kRTFlagSRGB) != 0, c.kept);
        // Later rows may get this texture back when they resolve to the same key. The second and
        // the fifth row, for instance, both end as the default color format without sRGB.
        pool->ReleaseTemporary(texture);
    }
}

TEST_F(TemporaryPoolTest, TemporariesDestroyedElsewhereLeaveThePool)
{
    const RenderTextureDescriptor desc = Desc(16, 16);
    RenderTexture* a = pool->GetTemporary(desc);
    RenderTexture* b = pool->GetTemporary(desc);
    RenderTexture* c = pool->GetTemporary(desc);
    pool->ReleaseTemporary(a);
    pool->ReleaseTemporary(b);
    // The free list is b then a. Deleting its head must move the head on to a, and deleting the
    // handed-out c must lower the in-use count, which leaves one pooled texture.
    DeleteObjectInternal(b); // the head of the free list
    DeleteObjectInternal(c); // handed out
    EXPECT_EQ(pool->GetPooledTextureCount(), 1u);
    EXPECT_EQ(pool->GetInUseTextureCount(), 0u);
    EXPECT_EQ(pool->GetTemporary(desc), a);
    RenderTexture* fresh = pool->GetTemporary(desc);
    EXPECT_NE(fresh, a);
    pool->ReleaseTemporary(fresh);
    // Releasing a last puts it at the head with fresh behind it, so the deletion below unlinks
    // from inside the list and not at its head.
    pool->ReleaseTemporary(a);
    DeleteObjectInternal(fresh); // behind the head
    EXPECT_EQ(pool->GetTemporary(desc), a);
    // Taking a empties the list. An entry left over for the deleted fresh would keep this count at
    // 1.
    EXPECT_EQ(pool->GetFreeDescriptorCount(), 0u);
}

TEST_F(TemporaryPoolTest, ReleaseEverythingDestroysHandedOutAndFreeTextures)
{
    RenderTexture* out = pool->GetTemporary(Desc(16, 16));
    RenderTexture* free = pool->GetTemporary(Desc(32, 32));
    const int32_t outID = out->GetInstanceID(), freeID = free->GetInstanceID();
    pool->ReleaseTemporary(free);
    pool->Cleanup();
    EXPECT_FALSE(Exists(freeID));
    EXPECT_TRUE(Exists(outID)) << "clean-up keeps what is handed out";
    // Unlike Cleanup, this also destroys textures that are still handed out, so pointers held by
    // users dangle afterwards.
    pool->ReleaseEverything();
    EXPECT_FALSE(Exists(outID));
    EXPECT_EQ(pool->GetPooledTextureCount(), 0u);
    EXPECT_NE(pool->GetTemporary(Desc(16, 16)), nullptr) << "the pool works on afterwards";
}

TEST_F(TemporaryPoolTest, SeparateArgumentsBuildTheDescriptor)
{
    struct Case
    {
        uint32_t creation;
        int readWrite;
        int depthBits;
        int dimension;
        uint32_t flags;
        int depthFormat;
    };
    // Most creation bits turn a flag on, but mip generation is reversed: it is on unless
    // kRTCreateNoAutoGenerateMips is given. kRTCreateOnFirstUse becomes kRTFlagCreatedFromScript,
    // and cube and array bits choose the dimension instead of a flag. Depth bits 0, 16 and 24
    // select the matching depth format.
    const Case cases[] = {
        {0, 1, 0, kTexDim2D, kRTFlagDefault | kRTFlagAutoGenerateMips, kDepthFormatNone},
        {kRTCreateCube, 1, 16, kTexDimCube, kRTFlagDefault | kRTFlagAutoGenerateMips, kDepthFormat16},
        {kRTCreate2DArray | kRTCreateRandomWrite, 1, 24, kTexDim2DArray,
         kRTFlagDefault | kRTFlagAutoGenerateMips | kRTFlagRandomWrite, kDepthFormat24},
        {kRTCreateMipMap | kRTCreateNoAutoGenerateMips | kRTCreateDepthSurface | kRTCreateBindMS, 1, 0,
         kTexDim2D, kRTFlagDefault | kRTFlagMipMap | kRTFlagDepthSurfaceFlag | kRTFlagBindMS,
         kDepthFormatNone},
        {kRTCreateOnFirstUse, 1, 0, kTexDim2D,
         kRTFlagDefault | kRTFlagAutoGenerateMips | kRTFlagCreatedFromScript, kDepthFormatNone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.creation);
        // 64x64 is a square power of two, so the same size also satisfies the cube row.
        RenderTexture* texture =
            pool->GetTemporary(64, 64, c.depthBits, kRTFormatARGB32, c.readWrite, c.creation, 1, 0);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDescriptor().dimension, c.dimension);
        EXPECT_EQ(texture->GetDescriptor().flags, c.flags);
        EXPECT_EQ(texture->GetDescriptor().depthFormat, c.depthFormat);
        EXPECT_EQ(texture->GetDescriptor().shadowSamplingMode, 2);
    }
}

TEST_F(TemporaryPoolTest, TemporaryBuffersAreKeyedByCountStrideAndType)
{
    LogCapture capture;
    GfxBuffer* buffer = pool->GetTemporaryBuffer(16, 4, kGfxBufferTargetVertex);
    ASSERT_NE(buffer, nullptr);
    // The size in bytes is count times stride: 16 * 4 = 64.
    EXPECT_EQ(buffer->desc.size, 64u);
    pool->ReleaseTemporaryBuffer(buffer);
    EXPECT_EQ(pool->GetPooledBufferCount(), 1u);
    // The first buffer is free at this point, but its stride is 4 and not 8, so a new one is made.
    GfxBuffer* other = pool->GetTemporaryBuffer(16, 8, kGfxBufferTargetVertex);
    EXPECT_NE(other, buffer);
    EXPECT_EQ(pool->GetTemporaryBuffer(16, 4, kGfxBufferTargetVertex), buffer);
    // This count covers free buffers only, unlike the texture count: both buffers are handed out
    // here and it reads 0.
    EXPECT_EQ(pool->GetPooledBufferCount(), 0u);
    pool->ReleaseTemporaryBuffer(buffer);
    // The second release is refused with a message and adds nothing, so the count of 2 below is
    // this buffer plus the other one.
    pool->ReleaseTemporaryBuffer(buffer);
    EXPECT_EQ(capture.Count("not a handed-out temporary buffer"), 1u);
    pool->ReleaseTemporaryBuffer(other);
    EXPECT_EQ(pool->GetPooledBufferCount(), 2u);
    // Buffers age like textures: they survive kRenderBufferFramesToKeep collections after their
    // release and go with the next one.
    for (int frame = 0; frame < kRenderBufferFramesToKeep; ++frame)
        pool->GarbageCollect(kRenderBufferFramesToKeep);
    EXPECT_EQ(pool->GetPooledBufferCount(), 2u);
    pool->GarbageCollect(kRenderBufferFramesToKeep);
    EXPECT_EQ(pool->GetPooledBufferCount(), 0u);

    // Zero count, negative stride and a product near 2^62 each return null with one message,
    // whereas texture requests with bad sizes are refused silently.
    EXPECT_EQ(pool->GetTemporaryBuffer(0, 4, kGfxBufferTargetVertex), nullptr);
    EXPECT_EQ(pool->GetTemporaryBuffer(4, -1, kGfxBufferTargetVertex), nullptr);
    EXPECT_EQ(pool->GetTemporaryBuffer(INT_MAX, INT_MAX, kGfxBufferTargetVertex), nullptr);
    EXPECT_EQ(capture.Count("temporary buffer of"), 3u);

    // A compute kind needs compute support (ES 3.1 and later).
    const uint32_t savedCaps = GetGraphicsCaps().shaderCaps;
    // The capabilities are global, so the bit is first cleared and then set explicitly; neither
    // result depends on the starting value. The checks in between are EXPECTs, so a failed one
    // still reaches the line that restores the saved value.
    GetGraphicsCaps().shaderCaps = savedCaps & ~0x4000u;
    EXPECT_EQ(pool->GetTemporaryBuffer(8, 16, 0x4u), nullptr);
    GetGraphicsCaps().shaderCaps = savedCaps | 0x4000u;
    GfxBuffer* compute = pool->GetTemporaryBuffer(8, 16, 0x4u);
    EXPECT_NE(compute, nullptr);
    pool->ReleaseTemporaryBuffer(compute);
    GetGraphicsCaps().shaderCaps = savedCaps;
}

TEST_F(TemporaryPoolTest, NodesAreSmall)
{
    // An exact size, so adding a field to the node fails here and makes the memory cost a
    // deliberate choice.
    EXPECT_EQ(pool->GetTextureNodeBytes(), 24u);
    // The eleven descriptor fields at four bytes each make the 44-byte key. With an 8-byte pointer
    // that leaves 4 bytes for the hash and none for padding.
    EXPECT_LE(pool->GetFreeMapSlotBytes(), 56u) << "hash, 44-byte key and head pointer";
}
