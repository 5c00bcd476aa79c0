// Camera stacks: grouping a render list into runs of equal keys, the target type each stack takes
// (back buffer, target, intermediate), the quality level's sample count, the built-in temporaries a
// stack shares and gives back, and the one-camera scope. Cameras live on game objects of the engine
// fixture; textures come from the temporary pool on a null device whose render-texture capabilities
// allow every format.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/Component/Tests/CameraRenderFixture.h"
#include "Tests/LogCapture.h"

namespace
{
// Cameras made on the fixture are turned into instance ID lists, BuildCameraStacks groups those
// into stacks, and a CameraStackState begun on a stack reports where that stack would draw. A
// state has to go through CameraStackStateInit before it is begun or filled, and some calls that
// take only a camera answer through whichever state was last made current. The tests also share
// graphics caps, quality settings, tier settings, the active texture and the temporary pool, so a
// test that changes them between cases puts them back. Release is checked by identity: asking the
// pool for the same descriptor must return the very texture that was given back.
class CameraStackTest : public cameratests::CameraRenderFixture
{
protected:
    // A null camera becomes ID 0 instead of being skipped, so the list keeps one entry per
    // argument, in order.
    static dynamic_array<int32_t> IDs(std::initializer_list<Camera*> cameras)
    {
        dynamic_array<int32_t> ids;
        for (Camera* camera : cameras)
            ids.push_back(camera != nullptr ? camera->GetInstanceID() : 0);
        return ids;
    }

    // Copies only the camera IDs of each stack into plain vectors, so one expectation compares the
    // whole grouping, both the order of the stacks and the order inside them.
    static std::vector<std::vector<int32_t>> Groups(const dynamic_array<CameraStack>& stacks)
    {
        std::vector<std::vector<int32_t>> groups;
        for (const CameraStack& stack : stacks)
            groups.emplace_back(stack.cameras.begin(), stack.cameras.end());
        return groups;
    }

    // The target type of a one-stack list.
    CameraStackTargetType TypeOf(std::initializer_list<Camera*> cameras, bool* msaa = nullptr)
    {
        // The cameras passed in must all share one key. Two stacks would fail the expectation
        // below, so each use also shows that the settings under test do not split a stack.
        dynamic_array<CameraStack> stacks;
        BuildCameraStacks(IDs(cameras), stacks);
        EXPECT_EQ(stacks.size(), 1u);
        // EXPECT_EQ does not leave the function, and ASSERT_EQ cannot be used where a value is
        // returned, so this check is what keeps stacks[0] from being read in an empty array.
        if (stacks.empty())
            return CameraStackTargetType::kIntermediate;
        CameraStackState state;
        CameraStackStateInit(state);
        // Begin alone settles the target type and the MSAA flag; no camera is made current and no
        // target is requested here.
        CameraStackStateBegin(state, stacks[0], true);
        // The caller's flag is written only when a stack was built; after the early return above
        // it keeps the value it came in with.
        if (msaa != nullptr)
            *msaa = state.msaa;
        return state.targetType;
    }
};

// Camera b alone asks for HDR, yet all three still form one stack: HDR is a property collected
// from the members, not part of the key that separates them.
TEST_F(CameraStackTest, EqualNeighboursShareAStackAndListsStayApart)
{
    Camera* a = NewCamera("A");
    Camera* b = NewCamera("B");
    Camera* c = NewCamera("C");
    Camera* offscreen = NewCamera("Offscreen");
    Camera* disabled = NewCamera("Disabled");
    ASSERT_TRUE(a && b && c && offscreen && disabled);
    RenderTexture* texture = NewTexture(64, 64, kRTFormatARGB32, 1);
    ASSERT_NE(texture, nullptr);
    CameraSetTargetTexture(*offscreen, texture);
    disabled->SetEnabled(false);
    b->SetAllowHDR(true);

    // The on-screen list: one stack whatever the off-screen list holds; disabled cameras and IDs
    // that no longer resolve are left out.
    dynamic_array<CameraStack> stacks;
    // This result is not checked by itself. The next build goes into the same array, and its size
    // of 1 shows that a build replaces the stacks instead of appending, which would give 2.
    BuildCameraStacks(IDs({a, disabled, b, c}), stacks);
    dynamic_array<int32_t> withStale = IDs({a, b, c});
    // An ID with no camera behind it, placed last, must neither add a member nor open a second
    // stack.
    withStale.push_back(987654);
    BuildCameraStacks(withStale, stacks);
    ASSERT_EQ(stacks.size(), 1u);
    EXPECT_EQ(Groups(stacks), (std::vector<std::vector<int32_t>>{
                                  {a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()}}));
    EXPECT_TRUE(stacks[0].hdr) << "one camera with HDR, allowed by the tier, makes the stack HDR";
    EXPECT_EQ(stacks[0].key.targetTexture, nullptr);

    // The off-screen camera is built from a list of its own, and its texture becomes part of the
    // stack's key.
    BuildCameraStacks(IDs({offscreen}), stacks);
    ASSERT_EQ(stacks.size(), 1u);
    EXPECT_EQ(stacks[0].key.targetTexture, texture);
    EXPECT_EQ(stacks[0].key.offscreenColorSurfaceCount, 1);

    // A list of nothing that renders gives no stacks (the earlier ones are dropped).
    BuildCameraStacks(IDs({disabled}), stacks);
    EXPECT_TRUE(stacks.empty());
}

// A camera's HDR counts only while the current graphics tier allows HDR, for a stack and for the
// one-camera state alike; an HDR stack without the tier's HDR draws straight to the back buffer.
TEST_F(CameraStackTest, HDRNeedsTheCurrentTiersHDR)
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    ASSERT_NE(settings, nullptr);
    // All three tiers are switched together, so the outcome does not depend on which tier is
    // current on the machine running the test.
    TierGraphicsSettings* tiers[] = {&settings->m_TierSettings_Tier1, &settings->m_TierSettings_Tier2,
                                     &settings->m_TierSettings_Tier3};
    bool saved[3];
    // The tier settings outlive this test, so their values are kept for the loop at the end to put
    // back.
    for (int t = 0; t < 3; ++t)
        saved[t] = tiers[t]->useHDR;
    Camera* camera = NewCamera("Hdr");
    ASSERT_NE(camera, nullptr);
    // The camera asks for HDR in both passes; only the tier's permission changes.
    camera->SetAllowHDR(true);
    for (const bool tierHDR : {true, false})
    {
        for (TierGraphicsSettings* tier : tiers)
            tier->useHDR = tierHDR;
        dynamic_array<CameraStack> stacks;
        BuildCameraStacks(IDs({camera}), stacks);
        ASSERT_EQ(stacks.size(), 1u);
        EXPECT_EQ(stacks[0].hdr, tierHDR) << tierHDR;
        CameraStackState state;
        CameraStackStateInit(state);
        CameraStackStateBegin(state, stacks[0], true);
        // HDR is the only thing here that calls for an intermediate, so with the tier's HDR off
        // the stack falls back to the back buffer.
        EXPECT_EQ(state.targetType,
                  tierHDR ? CameraStackTargetType::kIntermediate : CameraStackTargetType::kBackBuffer)
            << tierHDR;
        // The second way to fill a state, straight from a camera without building stacks, has to
        // reach the same HDR answer.
        CameraStackState single;
        CameraStackStateInit(single);
        CameraStackStateInitForCamera(single, *camera);
        EXPECT_EQ(single.hdr, tierHDR) << tierHDR;
        CameraStackStateReleaseBuiltins(single);
        CameraStackStateReleaseBuiltins(state);
        // The same camera serves both passes, so its current target is cleared to keep the second
        // pass from starting with one left by the first.
        camera->SetCurrentTargetTexture(nullptr);
    }
    for (int t = 0; t < 3; ++t)
        tiers[t]->useHDR = saved[t];
}

// Only neighbours are compared. With keys K, H, K the first and last cameras match, but merging
// them would move one across the half-width camera and change the drawing order, so three stacks
// come out.
TEST_F(CameraStackTest, ADifferentViewportBetweenEqualKeysMakesThreeStacks)
{
    Camera* first = NewCamera("First");
    Camera* half = NewCamera("Half");
    Camera* last = NewCamera("Last");
    ASSERT_TRUE(first && half && last);
    half->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    dynamic_array<CameraStack> stacks;
    BuildCameraStacks(IDs({first, half, last}), stacks);
    EXPECT_EQ(Groups(stacks),
              (std::vector<std::vector<int32_t>>{
                  {first->GetInstanceID()}, {half->GetInstanceID()}, {last->GetInstanceID()}}));
    ASSERT_EQ(stacks.size(), 3u);
    EXPECT_EQ(stacks[1].key.viewport, Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    // Equal keys in separate stacks: the split comes from the position in the list, not from a
    // difference between these two.
    EXPECT_TRUE(CameraStackKeysEqual(stacks[0].key, stacks[2].key));
    EXPECT_FALSE(CameraStackKeysEqual(stacks[0].key, stacks[1].key));
}

// Stacks built again into the same array are made anew: a reused stack keeps none of what it held.
TEST_F(CameraStackTest, StacksBuiltAgainIntoTheSameArrayKeepNothingOfTheLastBuild)
{
    Camera* hdr = NewCamera("Hdr");
    Camera* half = NewCamera("Half");
    Camera* plain = NewCamera("Plain");
    ASSERT_TRUE(hdr && half && plain);
    hdr->SetAllowHDR(true);
    half->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    dynamic_array<CameraStack> stacks;
    // Leaves HDR in the first slot and a half-width viewport in the second, the values a careless
    // reuse of the array would carry over.
    BuildCameraStacks(IDs({hdr, half, plain}), stacks);
    ASSERT_EQ(stacks.size(), 3u);
    EXPECT_TRUE(stacks[0].hdr);
    // Now the plain camera lands in the slot that held the HDR one, and the count drops from three
    // to two, so both a stale flag and a stale third stack would show.
    BuildCameraStacks(IDs({plain, half}), stacks);
    EXPECT_EQ(Groups(stacks),
              (std::vector<std::vector<int32_t>>{{plain->GetInstanceID()}, {half->GetInstanceID()}}));
    ASSERT_EQ(stacks.size(), 2u);
    EXPECT_FALSE(stacks[0].hdr) << "the first stack no longer holds the HDR camera";
    EXPECT_EQ(stacks[1].key.viewport, Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    EXPECT_FALSE(CameraStackKeysEqual(stacks[0].key, stacks[1].key));
}

// Each row changes one camera of a pair and leaves the other plain. The plain camera comes first,
// so a row expecting an intermediate shows that a single member's need moves the whole stack.
TEST_F(CameraStackTest, ScreenStacksDrawToTheBackBufferUnlessSomethingNeedsAnIntermediate)
{
    struct Case
    {
        const char* label;
        // The lambdas capture nothing, so they convert to plain function pointers. They receive
        // the caps by reference because some rows depend on the device as well as the camera.
        void (*change)(Camera&, GraphicsCaps&);
        CameraStackTargetType expected;
    };
    const Case cases[] = {
        {"forward, no HDR, no effects", [](Camera&, GraphicsCaps&) {}, CameraStackTargetType::kBackBuffer},
        {"dynamic resolution",
         [](Camera& c, GraphicsCaps& caps)
         {
             // Both halves are required, the device's support and the camera's permission. The
             // next row sets only the permission and stays on the back buffer.
             caps.hasDynamicResolution = true;
             c.SetAllowDynamicResolution(true);
         },
         CameraStackTargetType::kIntermediate},
        {"dynamic resolution the device lacks",
         [](Camera& c, GraphicsCaps&) { c.SetAllowDynamicResolution(true); },
         CameraStackTargetType::kBackBuffer},
        {"forced into a texture", [](Camera& c, GraphicsCaps&) { c.SetForceIntoRT(true); },
         CameraStackTargetType::kIntermediate},
        {"HDR", [](Camera& c, GraphicsCaps&) { c.SetAllowHDR(true); }, CameraStackTargetType::kIntermediate},
        {"deferred", [](Camera& c, GraphicsCaps&) { c.SetRenderingPath(3); },
         CameraStackTargetType::kIntermediate},
        {"orthographic deferred renders forward",
         [](Camera& c, GraphicsCaps&)
         {
             // The same rendering path as the row above, so the orthographic projection alone
             // accounts for the different result.
             c.SetRenderingPath(3);
             c.SetOrthographic(true);
         },
         CameraStackTargetType::kBackBuffer},
        {"an image filter",
         [](Camera& c, GraphicsCaps&) {
             // The filter does nothing and is not run here; its presence in the list is enough to
             // require an intermediate.
             AddImageFilter(c.GetImageFilters(),
                            ImageFilter{&c, [](Component*, RenderTexture*, RenderTexture*) {}});
         },
         CameraStackTargetType::kIntermediate},
    };
    for (const Case& c : cases)
    {
        Camera* plain = NewCamera("Plain");
        Camera* changed = NewCamera("Changed");
        ASSERT_TRUE(plain && changed);
        // Taken by value, since GetGraphicsCaps gives a reference to shared caps. Without the
        // restore below, the dynamic resolution support set by the second row would still be on
        // for the third, which expects a device without it.
        const GraphicsCaps kept = GetGraphicsCaps();
        c.change(*changed, GetGraphicsCaps());
        EXPECT_EQ(TypeOf({plain, changed}), c.expected) << c.label;
        GetGraphicsCaps() = kept;
    }
}

// A target texture is drawn to directly unless its format or sample count does not suit the
// cameras.
TEST_F(CameraStackTest, TargetTextureFormatAndSamplesChooseDirectOrIntermediate)
{
    struct Case
    {
        int format;
        int samples;
        bool hdr;
        bool deferred;
        CameraStackTargetType expected;
        bool msaa;
    };
    // HDR into ARGB32 needs an intermediate, while the same camera draws directly into format 2 or
    // the default HDR format. A target with 4 samples is direct for forward but not for deferred.
    // The MSAA flag is true even for targets with one sample, so it does not mirror the texture's
    // count; only the deferred row turns it off.
    const Case cases[] = {
        {kRTFormatARGB32, 1, true, false, CameraStackTargetType::kIntermediate, true},
        {kRTFormatARGB32, 1, false, false, CameraStackTargetType::kDirectTarget, true},
        {2, 1, true, false, CameraStackTargetType::kDirectTarget, true},
        {kRTFormatDefaultHDR, 1, true, false, CameraStackTargetType::kDirectTarget, true},
        {kRTFormatARGB32, 4, false, true, CameraStackTargetType::kIntermediate, false},
        {kRTFormatARGB32, 4, false, false, CameraStackTargetType::kDirectTarget, true},
    };
    for (const Case& c : cases)
    {
        Camera* camera = NewCamera("Target");
        ASSERT_NE(camera, nullptr);
        RenderTexture* texture = NewTexture(32, 32, c.format, c.samples);
        ASSERT_NE(texture, nullptr);
        CameraSetTargetTexture(*camera, texture);
        camera->SetAllowHDR(c.hdr);
        camera->SetAllowMSAA(true);
        // The path is set in both cases, so the rows do not depend on the camera's default.
        camera->SetRenderingPath(c.deferred ? 3 : 1);
        bool msaa = true;
        EXPECT_EQ(TypeOf({camera}, &msaa), c.expected) << "format " << c.format << " samples " << c.samples;
        EXPECT_EQ(msaa, c.msaa) << "format " << c.format << " samples " << c.samples;
    }
}

TEST_F(CameraStackTest, QualityAntiAliasingSetsTheSampleCountAndStackMSAA)
{
    struct Case
    {
        int quality;
        bool deviceMSAA;
        int samples;
        bool stackMSAA;
    };
    // Levels 0 and 1 both mean one sample and no stack MSAA, 16 is held to 8, and a device without
    // multisampling gives 1 even at level 4.
    const Case cases[] = {
        {0, true, 1, false}, {1, true, 1, false}, {2, true, 2, true},
        {4, true, 4, true},  {16, true, 8, true}, {4, false, 1, false},
    };
    Camera* camera = NewCamera("MSAA");
    ASSERT_NE(camera, nullptr);
    camera->SetAllowMSAA(true);
    for (const Case& c : cases)
    {
        SetQualityAntiAliasing(c.quality);
        GetGraphicsCaps().hasMultiSample = c.deviceMSAA;
        EXPECT_EQ(GetQualityMSAASamples(), c.samples) << c.quality;
        dynamic_array<CameraStack> stacks;
        // Stacks are built again for each row because the MSAA flag is worked out during the
        // build, from the quality level and caps of that moment.
        BuildCameraStacks(IDs({camera}), stacks);
        ASSERT_EQ(stacks.size(), 1u);
        EXPECT_EQ(stacks[0].msaa, c.stackMSAA) << c.quality;
    }
    // The last row left multisampling off, so it is turned back on before the check below;
    // otherwise the result of 1 could come from the device and not from the absent settings.
    SetManagerInContext(kManagerQualitySettings, nullptr);
    GetGraphicsCaps().hasMultiSample = true;
    EXPECT_EQ(GetQualityMSAASamples(), 1) << "no quality settings";
}

TEST_F(CameraStackTest, BuiltinTexturesAreSharedInTheStackAndGoBackToThePool)
{
    Camera* camera = NewCamera("Builtins");
    ASSERT_NE(camera, nullptr);
    CameraStackState state;
    CameraStackStateInit(state);
    // No stack is begun here, so the camera is put into the state by hand.
    state.currentCamera = camera;
    // CameraGetBuiltinRenderTexture is given only a camera and finds the slots through the current
    // state, so the state has to be installed before those lookups.
    SetCurrentCameraStackState(&state);

    RenderTexture* first =
        CreateTemporaryBuiltinRenderTexture(state, 5, 64, 32, kDepthFormat24, kRTFormatARGB32, 0, 1);
    ASSERT_NE(first, nullptr);
    // Size, depth and colour format all differ from the first request, yet the texture already in
    // slot 5 is returned: once a slot is filled, the arguments no longer matter.
    EXPECT_EQ(CreateTemporaryBuiltinRenderTexture(state, 5, 128, 128, kDepthFormatNone, 2, 0, 1), first)
        << "a second request of the type in one stack gets the same texture";
    EXPECT_EQ(CameraGetBuiltinRenderTexture(*camera, 5), first);
    EXPECT_EQ(CameraGetBuiltinRenderTexture(*camera, 6), nullptr) << "not created yet";
    RenderBufferManager& pool = GetRenderBufferManager();
    EXPECT_EQ(pool.GetPooledTextureCount(), 1u);

    // Releasing does two things, both checked below: it empties the slots, so lookups return null,
    // and it hands the textures back to the pool.
    CameraStackStateReleaseBuiltins(state);
    EXPECT_EQ(state.builtins[5], nullptr);
    EXPECT_EQ(CameraGetBuiltinRenderTexture(*camera, 5), nullptr);
    // Back in the pool: the same request is served with the same texture, no new one made.
    RenderTextureDescriptor desc;
    // These fields repeat the arguments of the first request, 64 by 32 with 24-bit depth, ARGB32,
    // no flags and one sample, so that the pool can match its free texture.
    desc.width = 64;
    desc.height = 32;
    desc.depthFormat = kDepthFormat24;
    desc.colorFormat = kRTFormatARGB32;
    desc.flags = 0;
    desc.antiAliasing = 1;
    EXPECT_EQ(pool.GetTemporary(desc), first);
    // Still 1: the pool reused its texture, which together with the equal pointer rules out a new
    // one.
    EXPECT_EQ(pool.GetPooledTextureCount(), 1u);
    // GetTemporary lent the texture out again, so the check has to return it.
    pool.ReleaseTemporary(first);

    // A request the pool refuses: the warning, and null kept in the slot.
    LogCapture capture;
    EXPECT_EQ(CreateTemporaryBuiltinRenderTexture(state, 6, 64, 32, kDepthFormat24, 99, 0, 1), nullptr);
    EXPECT_EQ(
        capture.Count("Failed to create temporary builtin render texture (type 6 size 64x32 color format 99 "
                      "depth format 2)"),
        1u);
    EXPECT_EQ(state.builtins[6], nullptr);
    // Type 20 has no slot. It is turned down with a message of its own, different from the one for
    // a failed creation.
    EXPECT_EQ(CreateTemporaryBuiltinRenderTexture(state, 20, 64, 32, kDepthFormat24, 0, 0, 1), nullptr);
    EXPECT_EQ(capture.Count("Invalid builtin render texture type 20"), 1u);
}

// Type one stands for whatever texture is active, so a request for it allocates nothing and
// ignores the size: 8 by 8 is asked for and the active 16 by 16 texture comes back.
TEST_F(CameraStackTest, BuiltinTypeOneIsTheActiveTextureAndFillsNoSlot)
{
    Camera* camera = NewCamera("Active");
    ASSERT_NE(camera, nullptr);
    RenderTexture* active = NewTexture(16, 16, kRTFormatARGB32, 1);
    ASSERT_NE(active, nullptr);
    ASSERT_TRUE(active->Create());
    RenderTextureSetActive(active);
    CameraStackState state;
    CameraStackStateInit(state);
    state.currentCamera = camera;
    // Asked before the state is installed, and with a texture already active, so the null can only
    // come from the lack of a stack state.
    EXPECT_EQ(CameraGetBuiltinRenderTexture(*camera, kBuiltinRenderTextureActive), nullptr)
        << "without a stack state";
    SetCurrentCameraStackState(&state);
    EXPECT_EQ(CreateTemporaryBuiltinRenderTexture(state, kBuiltinRenderTextureActive, 8, 8, 0, 0, 0, 1),
              active);
    EXPECT_EQ(CameraGetBuiltinRenderTexture(*camera, kBuiltinRenderTextureActive), active);
    for (RenderTexture* slot : state.builtins)
        EXPECT_EQ(slot, nullptr);
    // No pooled texture exists, which confirms that the request above was not served by a
    // temporary.
    EXPECT_EQ(GetRenderBufferManager().GetPooledTextureCount(), 0u);
    // The current-target type reads the camera's own field, so it follows this call and does not
    // need a filled slot.
    camera->SetCurrentTargetTexture(active);
    EXPECT_EQ(CameraGetBuiltinRenderTexture(*camera, kBuiltinRenderTextureCurrentTarget), active);
}

TEST_F(CameraStackTest, SingleCameraScopeMakesAStateAndPutsTheOldOnesBack)
{
    Camera* outer = NewCamera("Outer");
    Camera* camera = NewCamera("Standalone");
    ASSERT_TRUE(outer && camera);
    RenderTexture* target = NewTexture(40, 20, kRTFormatARGB32, 1);
    ASSERT_NE(target, nullptr);
    CameraSetTargetTexture(*camera, target);
    camera->SetAllowHDR(true);
    CameraStackState outerState;
    CameraStackStateInit(outerState);
    // Declared outside the block because they are compared after the scope has ended.
    RenderTexture* used = nullptr;
    RenderTextureDescriptor usedDesc;
    // Real outer values are installed first. With null ones, a scope that merely cleared the
    // globals on exit would look the same as one that restores them.
    SetCurrentRenderCamera(outer);
    SetCurrentCameraStackState(&outerState);
    {
        // The constructor makes the camera and its own state current; the destructor, at the
        // closing brace, puts the outer pair back and releases the intermediate.
        CameraSingleStackScope scope(*camera);
        EXPECT_EQ(GetCurrentRenderCamera(), camera);
        EXPECT_EQ(GetCurrentCameraStackState(), &scope.GetState());
        const CameraStackState& state = scope.GetState();
        EXPECT_TRUE(state.firstStack);
        EXPECT_TRUE(state.hdr);
        EXPECT_EQ(state.targetType, CameraStackTargetType::kIntermediate) << "HDR into an 8-bit target";
        // The camera now draws into a texture other than the target it was given. That target
        // returns below as the final target, where the result is resolved.
        RenderTexture* intermediate = camera->GetCurrentTargetTexture();
        ASSERT_NE(intermediate, nullptr);
        EXPECT_NE(intermediate, target);
        EXPECT_EQ(intermediate->GetDataWidth(), 40) << "the camera's pixel size";
        EXPECT_EQ(intermediate->GetDataHeight(), 20);
        EXPECT_EQ(intermediate->GetDescriptor().colorFormat, 2) << "half float for HDR";
        EXPECT_EQ(CameraStackStateGetCameraTarget(state), intermediate);
        EXPECT_EQ(CameraStackStateGetFinalTarget(state), target)
            << "the last camera resolves into its target";
        EXPECT_EQ(CameraStackStateGetFinalDestination(state), target);
        EXPECT_TRUE(CameraStackStateIsLastCamera(state));
        // The pointer and descriptor are saved while the state still exists; afterwards the
        // pointer is used only to compare with what the pool returns and to give the texture back.
        used = intermediate;
        usedDesc = CameraStackStateIntermediateDescriptor(state);
    }
    EXPECT_EQ(GetCurrentRenderCamera(), outer);
    EXPECT_EQ(GetCurrentCameraStackState(), &outerState);
    // The intermediate texture went back to the pool.
    RenderBufferManager& pool = GetRenderBufferManager();
    EXPECT_EQ(pool.GetTemporary(usedDesc), used);
    EXPECT_EQ(pool.GetPooledTextureCount(), 1u);
    pool.ReleaseTemporary(used);
}
// The camera's pixel rectangle is grabbed from its target into the intermediate, directly when the
// sample counts match and through a pooled temporary when they differ.
TEST_F(CameraStackTest, CopyingTheTargetIntoTheIntermediateGrabsThePixelRectangle)
{
    struct Case
    {
        const char* label;
        bool bottomOrigin;
        int intermediateSamples;
        CameraClearFlags clear;
        int grabY; // where the grab starts in the target
        // True when the grab lands in a surface of the intermediate itself, false when it lands in
        // a temporary first.
        bool direct;
    };
    const Case cases[] = {
        {"top origin, same samples", false, 1, CameraClearFlags::kDepth, 12, true},
        {"bottom origin", true, 1, CameraClearFlags::kDepth, 0, true},
        {"different samples go through a temporary", false, 4, CameraClearFlags::kDepth, 12, false},
        {"clear nothing also clears depth", false, 1, CameraClearFlags::kNothing, 12, true},
    };
    for (const Case& c : cases)
    {
        Camera* camera = NewCamera("Copy");
        ASSERT_NE(camera, nullptr);
        RenderTexture* target = NewTexture(32, 16, kRTFormatARGB32, 1);
        RenderTexture* intermediate = NewTexture(32, 16, kRTFormatARGB32, c.intermediateSamples);
        RenderTexture* active = NewTexture(8, 8, kRTFormatARGB32, 1);
        ASSERT_TRUE(target && intermediate && active && intermediate->Create() && active->Create());
        CameraSetTargetTexture(*camera, target);
        // Half the width and a quarter of the height of a 32 by 16 target give 16 by 4 pixels. The
        // rectangle starts at the bottom, so with a top origin the grab begins at row 16 - 0 - 4 =
        // 12, and with a bottom origin at row 0.
        camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 0.25f));
        camera->SetClearFlags(c.clear);
        camera->SetCurrentTargetTexture(intermediate);
        GetGraphicsCaps().uvStartsAtBottom = c.bottomOrigin;
        // A texture unrelated to the copy, so that a failure to restore the active texture shows
        // up.
        RenderTextureSetActive(active);
        device.grabs.clear();
        // The clear counter runs on across rows, so the difference from this value is checked, not
        // the total.
        const uint64_t clears = device.GetCounters().clears;
        LogCapture quiet;

        CameraCopyTargetToIntermediate(*camera);
        ASSERT_EQ(device.grabs.size(), 1u) << c.label;
        const cameratests::GrabRecord& grab = device.grabs[0];
        // The grab reads from the active texture, so the copy has to make the target active first.
        EXPECT_EQ(grab.active, target) << c.label;
        EXPECT_EQ(grab.x, 0) << c.label;
        EXPECT_EQ(grab.y, c.grabY) << c.label;
        EXPECT_EQ(grab.width, 16) << c.label;
        EXPECT_EQ(grab.height, 4) << c.label;
        // A texture may offer a separate resolved surface, and a grab into either one counts as
        // direct.
        EXPECT_EQ(grab.color == intermediate->GetColorSurface() ||
                      grab.color == intermediate->GetResolvedColorSurface(),
                  c.direct)
            << c.label;
        EXPECT_EQ(device.GetCounters().clears - clears, c.clear == CameraClearFlags::kNothing ? 1u : 0u)
            << c.label;
        EXPECT_EQ(GetActiveRenderTexture(), active) << c.label << ": the active texture comes back";
        GetGraphicsCaps().uvStartsAtBottom = false;

        // Nothing to copy into, or the target itself: nothing happens.
        device.grabs.clear();
        // Two cases that must return before grabbing: no current target, and a current target that
        // is the camera's own texture, where source and destination would be the same.
        camera->SetCurrentTargetTexture(nullptr);
        CameraCopyTargetToIntermediate(*camera);
        camera->SetCurrentTargetTexture(target);
        CameraCopyTargetToIntermediate(*camera);
        EXPECT_TRUE(device.grabs.empty()) << c.label;
    }
    // Four rows ran but only the one with 4 samples needed a temporary. The textures from
    // NewTexture are not counted by the pool.
    EXPECT_EQ(GetRenderBufferManager().GetPooledTextureCount(), 1u)
        << "one temporary, made once and given back";
}
TEST_F(CameraStackTest, AStateUsedAgainGivesBackItsIntermediate)
{
    Camera* camera = NewCamera("Reused");
    ASSERT_NE(camera, nullptr);
    camera->SetAllowHDR(true);
    dynamic_array<CameraStack> stacks;
    BuildCameraStacks(IDs({camera}), stacks);
    ASSERT_EQ(stacks.size(), 1u);
    CameraStackState state;
    CameraStackStateInit(state);
    // HDR is what makes this stack take an intermediate; without one there would be nothing for
    // the second Init to give back.
    CameraStackStateBegin(state, stacks[0], true);
    state.currentCamera = camera;
    ASSERT_EQ(state.targetType, CameraStackTargetType::kIntermediate);
    RenderTexture* intermediate = CameraStackStateGetCurrentTarget(state);
    ASSERT_NE(intermediate, nullptr);
    // Asking again returns the same texture, so repeated calls within a stack do not draw more
    // from the pool.
    EXPECT_EQ(CameraStackStateGetCurrentTarget(state), intermediate) << "allocated once per stack";
    // Has to be read before the state is initialised again, since Init resets the values it is
    // built from.
    const RenderTextureDescriptor desc = CameraStackStateIntermediateDescriptor(state);

    // Init on a used state must release what the holder owns. If it only overwrote the holder, the
    // pool would go on treating the texture as lent out and the request below would get a
    // different one.
    CameraStackStateInit(state);
    EXPECT_TRUE(state.intermediateHolder.IsEmpty());
    RenderBufferManager& pool = GetRenderBufferManager();
    EXPECT_EQ(pool.GetTemporary(desc), intermediate) << "back in the pool";
    pool.ReleaseTemporary(intermediate);
}
} // namespace
