/*
 * Runs grab passes against a device that notes each requested screen copy, and checks how many
 * copies are made, which region they take and which property sheet receives the texture. Two
 * routes are covered: PassGrab works for the current camera, while the command-buffer calls work
 * from a CameraGrabMap made for one camera. In both, a named grab is copied once and shared;
 * unnamed grabs of the current camera copy each time. ReleaseGrabTextures marks the end of a
 * camera's rendering, after which the next named grab copies anew. Pooled render textures and the
 * property name registry are set up and taken down around each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
// Replaces the copy with a note of its arguments, so no pixels are read or written. The second
// surface is ignored, and a missing colour surface is noted as texture 0.
class GrabRecordingDevice : public TextureRecordingDevice
{
public:
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int x, int y, int width,
                               int height) override
    {
        grabs.push_back({color != nullptr ? color->textureID : 0, x, y, width, height});
    }
    struct Grab
    {
        TextureID target;
        int x, y, width, height;
    };
    // In order of the calls, over the whole test unless it is cleared, so its size is the number
    // of copies made.
    std::vector<Grab> grabs;
};

// At namespace scope because the query is a plain function without access to the fixture. SetUp
// resets both variables, so a test may change them freely.
GrabCamera g_Camera;
bool g_HasCamera = true;
const GrabCamera* CurrentCamera()
{
    // Null is how the query says that no camera is rendering.
    return g_HasCamera ? &g_Camera : nullptr;
}

// Puts the recording device, permissive render texture limits, the name registry and the texture
// pool in place. The order in SetUp and TearDown matters, since the later parts use the earlier
// ones.
class GrabPasses : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // After the base SetUp, so that the recording device is the one in use for the rest of the
        // test.
        SetGfxDevice(&grabber);
        ASSERT_TRUE(RegisterRenderTextureClass("Core"));
        InitializeAllRuntimeTypes();
        // Every capability bit of every format is set, so no texture is refused because of its
        // format.
        for (uint32_t& bits : formats.formatCaps)
            bits = 0xFFFFFFFFu;
        caps.maxRenderTextureSize = 2048;
        caps.npotRT = 2;
        caps.formats = &formats;
        caps.defaultColorFormat = kRTFormatARGB32;
        // The override is given by address, and caps in turn points to formats. Both are members
        // of the fixture, so TearDown must take the override away before they are destroyed.
        RenderTexture::SetCapsOverride(&caps);
        if (!IsPropertyNameRegistryCreated())
        {
            ASSERT_TRUE(CreatePropertyNameRegistry());
        }
        ASSERT_TRUE(InitRenderBufferManager());
        // The fractions are chosen so that rounding the edges and rounding the size give different
        // results; see the region test below.
        g_Camera = GrabCamera{10.4f, 20.6f, 100.2f, 50.5f, kRTFormatARGB32, false};
        g_HasCamera = true;
        SetGrabCurrentCameraQuery(&CurrentCamera);
        GetGraphicsCaps().defaultColorFormat = kRTFormatARGB32;
    }
    void TearDown() override
    {
        // Grabbed textures go back to the pool first, while it still exists; then the pool is
        // emptied and removed. The name registry goes only after these.
        ReleaseGrabTextures();
        SetGrabCurrentCameraQuery(nullptr);
        GetRenderBufferManager().Cleanup();
        CleanupRenderBufferManager();
        RenderTexture::SetCapsOverride(nullptr);
        DestroyPropertyNameRegistry();
        // Clearing a vector keeps its memory, so shrink_to_fit asks for that to be given up as
        // well before the base class tears down.
        grabber.grabs.clear();
        grabber.grabs.shrink_to_fit();
        TextureTest::TearDown();
    }
    // A grab pass named name (null: unnamed), kept by the fixture.
    const ShaderScript::Pass& GrabPass(const char* name)
    {
        // There is one pass object for named grabs and one for unnamed. The reference stays valid
        // for the whole test, but a further call with another name changes the pass that an
        // earlier call returned.
        ShaderScript::Pass& pass = name != nullptr ? named : unnamed;
        pass.kind = ShaderScript::PassKind::kGrabPass;
        // Registers the name if it is new, so the registry must exist by now. -1 marks a pass
        // without a name.
        pass.grabTextureName = name != nullptr ? FastPropertyNameFromString(name) : -1;
        return pass;
    }
    ShaderScript::Pass named;
    ShaderScript::Pass unnamed;
    GrabRecordingDevice grabber;
    GraphicsCaps formats;
    RenderTextureCaps caps;
};

// The region comes from rounded edges, not from a rounded size. The left edge 10.4 becomes 10 and
// the right edge 110.6 becomes 111, so the width is 101 where rounding 100.2 would give 100.
// Vertically 20.6 becomes 21 and 71.1 becomes 71, a height of 50.
TEST_F(GrabPasses, TheCameraRegionRoundsEachEdge)
{
    const RectInt region = GrabCameraRegion(g_Camera);
    EXPECT_EQ(region.x, 10);
    EXPECT_EQ(region.y, 21);
    EXPECT_EQ(region.width, 101);
    EXPECT_EQ(region.height, 50);
    ShaderPropertySheet sheet;
    // The same numbers must reach the device, which shows that the pass uses this region without
    // rounding again.
    PassGrab(GrabPass(nullptr), sheet);
    ASSERT_EQ(grabber.grabs.size(), 1u);
    EXPECT_EQ(grabber.grabs[0].x, 10);
    EXPECT_EQ(grabber.grabs[0].y, 21);
    EXPECT_EQ(grabber.grabs[0].width, 101);
    EXPECT_EQ(grabber.grabs[0].height, 50);
}

TEST_F(GrabPasses, ANamedGrabIsCopiedOncePerCameraRendering)
{
    ShaderPropertySheet first, second;
    const ShaderScript::Pass& pass = GrabPass("_BackgroundTexture");
    PassGrab(pass, first);
    // The second grab finds the name already copied for this camera, so it just puts the existing
    // texture into its own sheet.
    PassGrab(pass, second);
    ASSERT_EQ(grabber.grabs.size(), 1u);
    const int32_t id = FastPropertyNameFromString("_BackgroundTexture");
    ASSERT_NE(first.GetTexture(id), nullptr);
    ASSERT_NE(second.GetTexture(id), nullptr);
    EXPECT_EQ(first.GetTexture(id)->textureID, second.GetTexture(id)->textureID);
    EXPECT_EQ(first.GetTexture(id)->textureID, grabber.grabs[0].target);
    // After the camera rendered, the next grab copies again.
    ReleaseGrabTextures();
    // The earlier copy no longer counts after the release, although the first sheet still had an
    // entry under that name.
    PassGrab(pass, first);
    EXPECT_EQ(grabber.grabs.size(), 2u);
}

TEST_F(GrabPasses, UnnamedGrabsCopyEachTimeIntoGrabTexture)
{
    ShaderPropertySheet first, second;
    PassGrab(GrabPass(nullptr), first);
    PassGrab(GrabPass(nullptr), second);
    // Unlike named grabs, the second one may not reuse the first picture: more may have been drawn
    // in between.
    ASSERT_EQ(grabber.grabs.size(), 2u);
    const int32_t id = GetDefaultGrabTextureName();
    EXPECT_EQ(id, FastPropertyNameFromString("_GrabTexture"));
    ASSERT_NE(first.GetTexture(id), nullptr);
    ASSERT_NE(second.GetTexture(id), nullptr);
    // The first temporary went back to the pool before the second was taken, so the pool reuses it.
    EXPECT_EQ(GetRenderBufferManager().GetPooledTextureCount(), 1u);
    EXPECT_EQ(grabber.grabs[0].target, grabber.grabs[1].target);
}

TEST_F(GrabPasses, TheDefaultGrabNameFollowsARecreatedRegistry)
{
    // Asked once under the first registry, so that an ID remembered from it would be stale after
    // the registry is replaced.
    const int32_t before = GetDefaultGrabTextureName();
    EXPECT_EQ(before, FastPropertyNameFromString("_GrabTexture"));
    // A new registry hands out its IDs in another order: the grab name must be the new one.
    DestroyPropertyNameRegistry();
    ASSERT_TRUE(CreatePropertyNameRegistry());
    // These names take the low IDs first and so push the grab name to a different ID than before.
    for (const char* name : {"_First", "_Second", "_Third"})
        FastPropertyNameFromString(name);
    const int32_t after = GetDefaultGrabTextureName();
    EXPECT_NE(after, before);
    EXPECT_STREQ(FastPropertyNameGetName(FastPropertyName{after}), "_GrabTexture");
    ShaderPropertySheet sheet;
    // The pass has to follow the change too: an unnamed grab looks up the default name when it
    // runs and must store its texture under the new ID.
    PassGrab(GrabPass(nullptr), sheet);
    EXPECT_NE(sheet.GetTexture(after), nullptr);
}

TEST_F(GrabPasses, WithoutACameraTheSheetStaysAsItWas)
{
    g_HasCamera = false;
    ShaderPropertySheet sheet;
    PassGrab(GrabPass(nullptr), sheet);
    // The texture is missing from the sheet and nothing was copied: the grab stops before it
    // changes anything.
    EXPECT_EQ(sheet.GetTexture(GetDefaultGrabTextureName()), nullptr);
    EXPECT_TRUE(grabber.grabs.empty());
}

// The flags start from 130. A camera format other than the default adds 4, and dynamic resolution
// adds 1024, but only if both the camera allows it and the device supports it. With both additions
// the sum is 130 + 4 + 1024 = 1158.
TEST_F(GrabPasses, DescriptionFlagsFollowFormatAndScaling)
{
    const struct
    {
        const char* name;
        int32_t cameraFormat;
        bool dynamic;
        bool capsDynamic;
        uint32_t flags;
    } cases[] = {
        {"Plain", kRTFormatARGB32, false, false, 130},
        {"OtherFormat", 2, false, false, 134},
        {"Dynamic", kRTFormatARGB32, true, true, 1154},
        {"DynamicWithoutSupport", kRTFormatARGB32, true, false, 130},
        {"DynamicOtherFormat", 2, true, true, 1158},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps().hasDynamicResolution = c.capsDynamic;
        // A copy, so the changes for one case do not carry over to the next.
        GrabCamera camera = g_Camera;
        camera.defaultColorFormat = c.cameraFormat;
        camera.allowDynamicResolution = c.dynamic;
        RenderTextureDescriptor desc;
        GrabTextureDescription(camera, desc);
        EXPECT_EQ(desc.flags, c.flags);
        // The width is that of the rounded region, 101, not the camera's 100.2.
        EXPECT_EQ(desc.width, 101);
        EXPECT_EQ(desc.colorFormat, c.cameraFormat);
    }
}
// Applied as a pass, a grab pass grabs into the global sheet, binds nothing and reports no vertex
// input; the device counts the set-up.
TEST_F(GrabPasses, ApplyingAGrabPassGrabsIntoTheGlobalSheet)
{
    ShaderPropertySheet& global = GetGlobalShaderProperties();
    const int32_t id = FastPropertyNameFromString("_BackgroundTexture");
    // A non-null address that is never dereferenced. It fills the output slots beforehand, so
    // finding null in them afterwards proves that the call wrote them and did not just leave them
    // alone.
    ShaderScript::SubProgram* sentinel = reinterpret_cast<ShaderScript::SubProgram*>(uintptr_t(8));
    ShaderScript::SubProgram* out[kPassProgramSlotCount] = {sentinel, sentinel, sentinel,
                                                            sentinel, sentinel, sentinel};
    const uint64_t before = grabber.GetPassSetUpCount();
    ShaderPropertySheet material;
    // The const_cast is allowed because the pass is a non-const member of the fixture; GrabPass
    // merely returns it as const. The result -1 means that there is no vertex input to report.
    EXPECT_EQ(PassApply(grabber, const_cast<ShaderScript::Pass&>(GrabPass("_BackgroundTexture")), 0, nullptr,
                        ShaderKeywordSet(), material, out),
              -1);
    EXPECT_EQ(grabber.GetPassSetUpCount(), before + 1);
    ASSERT_EQ(grabber.grabs.size(), 1u);
    ASSERT_NE(global.GetTexture(id), nullptr);
    EXPECT_EQ(global.GetTexture(id)->textureID, grabber.grabs[0].target);
    // The material's sheet is passed in as well but must stay without the texture.
    EXPECT_EQ(material.GetTexture(id), nullptr);
    for (ShaderScript::SubProgram* sub : out)
        EXPECT_EQ(sub, nullptr);
    // The global sheet outlives the test, so its entry for the grabbed texture is removed before
    // the fixture takes the textures down.
    global.Clear();
    ResetImmediateDrawPassRecord();
}
// A camera's grab record: the sheet is made before the camera draws, without a copy, and put into
// the global sheet; the first command-buffer grab pass copies, later ones share that copy.
TEST_F(GrabPasses, ACameraGrabRecordCopiesOnceForItsCommandBufferGrabs)
{
    ShaderPropertySheet& global = GetGlobalShaderProperties();
    const int32_t id = FastPropertyNameFromString("_BackgroundTexture");
    const ShaderScript::Pass& pass = GrabPass("_BackgroundTexture");
    {
        CameraGrabMap map;
        // The result is 1 here and again for the second call below, so it means that the map has a
        // sheet for the pass, not that one was just made. The size of the map shows the
        // difference.
        EXPECT_EQ(CameraGrabSheet(map, pass, g_Camera), 1);
        EXPECT_TRUE(grabber.grabs.empty()) << "made without a copy";
        ASSERT_EQ(map.Size(), 1u);
        ASSERT_NE(global.GetTexture(id), nullptr);
        // Noted before any copy, to show later that the copy goes into this very texture. Whoever
        // read it from the global sheet beforehand therefore sees the grabbed picture.
        const int32_t texture = global.GetTexture(id)->textureID;
        EXPECT_NE(texture, 0);
        EXPECT_EQ(CameraGrabSheet(map, pass, g_Camera), 1); // present: nothing new
        EXPECT_EQ(map.Size(), 1u);

        ShaderPropertySheet first, second;
        // The first call copies into the texture made above; the second finds the copy done and
        // just fills its sheet.
        PassGrabFromCommandBuffer(pass, first, map);
        PassGrabFromCommandBuffer(pass, second, map);
        ASSERT_EQ(grabber.grabs.size(), 1u);
        EXPECT_EQ(grabber.grabs[0].target, texture);
        EXPECT_EQ(grabber.grabs[0].x, 10);
        EXPECT_EQ(grabber.grabs[0].y, 21);
        EXPECT_EQ(grabber.grabs[0].width, 101);
        EXPECT_EQ(grabber.grabs[0].height, 50);
        ASSERT_NE(first.GetTexture(id), nullptr);
        ASSERT_NE(second.GetTexture(id), nullptr);
        EXPECT_EQ(first.GetTexture(id)->textureID, texture);
        EXPECT_EQ(second.GetTexture(id)->textureID, texture);
    }
    global.Clear();
}

TEST_F(GrabPasses, ACommandBufferGrabWithoutARecordEntryChangesNothing)
{
    CameraGrabMap map;
    ShaderPropertySheet sheet;
    // The map is empty, so there is no texture to copy into. The call does not make an entry
    // itself: CameraGrabSheet has to run first on this route.
    PassGrabFromCommandBuffer(GrabPass(nullptr), sheet, map);
    EXPECT_EQ(sheet.GetTexture(GetDefaultGrabTextureName()), nullptr);
    EXPECT_TRUE(grabber.grabs.empty());
    // An unnamed pass's record is kept under the default name.
    EXPECT_EQ(CameraGrabSheet(map, GrabPass(nullptr), g_Camera), 1);
    PassGrabFromCommandBuffer(GrabPass(nullptr), sheet, map);
    EXPECT_NE(sheet.GetTexture(GetDefaultGrabTextureName()), nullptr);
    EXPECT_EQ(grabber.grabs.size(), 1u);
    GetGlobalShaderProperties().Clear();
}

// Applied with a camera's command-buffer grab record, a grab pass grabs through that record: each
// name once per record, into the given sheet, with the record's camera's region; a second camera's
// record (after the first camera's grabs went back) copies again with its own region.
TEST_F(GrabPasses, ApplyingAGrabPassWithARecordGrabsOncePerCamera)
{
    const int32_t id = FastPropertyNameFromString("_BackgroundTexture");
    ShaderScript::Pass& pass = const_cast<ShaderScript::Pass&>(GrabPass("_BackgroundTexture"));
    ShaderScript::SubProgram* out[kPassProgramSlotCount] = {};
    ShaderPropertySheet material;
    // Whole numbers and another size, so the region shows which camera was used.
    const GrabCamera second{0.0f, 0.0f, 64.0f, 32.0f, kRTFormatARGB32, false};
    g_HasCamera = false; // the record's camera is used, not the current one
    const GrabCamera* cameras[2] = {&g_Camera, &second};
    const int expected[2][4] = {{10, 21, 101, 50}, {0, 0, 64, 32}};
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE(c);
        grabber.grabs.clear();
        // A new map and a new target sheet for each camera. The map remembers which names have
        // been copied, so keeping it would suppress the second camera's copy.
        CameraGrabMap map;
        ShaderPropertySheet target;
        CommandBufferGrab grab;
        grab.map = &map;
        grab.camera = cameras[c];
        grab.sheet = &target;
        const uint64_t before = grabber.GetPassSetUpCount();
        // Three draws of the same pass: each counts as a set-up, but the first alone copies.
        for (int draw = 0; draw < 3; ++draw)
            EXPECT_EQ(PassApply(grabber, pass, 0, nullptr, ShaderKeywordSet(), material, out, nullptr,
                                PassStencilSetting::kStateAndReference, &grab),
                      -1);
        EXPECT_EQ(grabber.GetPassSetUpCount(), before + 3);
        ASSERT_EQ(grabber.grabs.size(), 1u) << "one copy per name per camera";
        EXPECT_EQ(grabber.grabs[0].x, expected[c][0]);
        EXPECT_EQ(grabber.grabs[0].y, expected[c][1]);
        EXPECT_EQ(grabber.grabs[0].width, expected[c][2]);
        EXPECT_EQ(grabber.grabs[0].height, expected[c][3]);
        ASSERT_NE(target.GetTexture(id), nullptr);
        EXPECT_EQ(target.GetTexture(id)->textureID, grabber.grabs[0].target);
        EXPECT_EQ(material.GetTexture(id), nullptr);
        EXPECT_EQ(map.Size(), 1u);
        ReleaseGrabTextures(); // the camera has rendered
        // Checked while the map still exists: a named texture goes back with ReleaseGrabTextures
        // and is not held by the record. An unnamed one is, as the last test shows.
        EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u);
    }
    GetGlobalShaderProperties().Clear();
    ResetImmediateDrawPassRecord();
}

// A record that is not complete grabs nothing; without a record the current camera's grab runs.
TEST_F(GrabPasses, ARecordWithoutCameraOrSheetGrabsNothing)
{
    ShaderScript::Pass& pass = const_cast<ShaderScript::Pass&>(GrabPass("_BackgroundTexture"));
    CameraGrabMap map;
    ShaderPropertySheet target;
    // Each of these two records lacks one part, and both have a map. The missing part must be
    // noticed before the map is touched, so its size stays 0.
    CommandBufferGrab noCamera;
    noCamera.map = &map;
    noCamera.sheet = &target;
    CommandBufferGrab noSheet;
    noSheet.map = &map;
    noSheet.camera = &g_Camera;
    for (const CommandBufferGrab* grab : {&noCamera, &noSheet})
        PassGrabForCommandBuffer(pass, *grab);
    EXPECT_TRUE(grabber.grabs.empty());
    EXPECT_EQ(map.Size(), 0u);
    // Without a map the record is ignored altogether, even though its camera and sheet are set.
    // The pass falls back to the current camera, which SetUp provides, and makes the one copy
    // expected below.
    CommandBufferGrab noMap;
    noMap.camera = &g_Camera;
    noMap.sheet = &target;
    ShaderPropertySheet material;
    PassApply(grabber, pass, 0, nullptr, ShaderKeywordSet(), material, nullptr, nullptr,
              PassStencilSetting::kStateAndReference, &noMap);
    EXPECT_EQ(grabber.grabs.size(), 1u) << "the current camera's grab";
    // The record's sheet gets nothing, since the grab did not go through the record.
    EXPECT_EQ(target.GetTexture(FastPropertyNameFromString("_BackgroundTexture")), nullptr);
    GetGlobalShaderProperties().Clear();
    ResetImmediateDrawPassRecord();
}

// An unnamed grab of the record keeps its texture while later unnamed grabs replace theirs: a grab
// pass drawn by the camera itself between two command-buffer grabs does not hand the record's
// texture back to the pool, which could give it to the next taker while the record's sheets name it.
TEST_F(GrabPasses, ARecordKeepsItsUnnamedTextureUntilItGoes)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    const int32_t id = GetDefaultGrabTextureName();
    ShaderPropertySheet target;
    ShaderPropertySheet sheet;
    int32_t recordTexture = 0;
    {
        // The inner block sets the lifetime of the map, which holds the record's texture. The test
        // needs the map to go while the pool can still be asked.
        CameraGrabMap map;
        CommandBufferGrab grab;
        grab.map = &map;
        grab.camera = &g_Camera;
        grab.sheet = &target;
        PassGrabForCommandBuffer(GrabPass(nullptr), grab);
        ASSERT_NE(target.GetTexture(id), nullptr);
        recordTexture = target.GetTexture(id)->textureID;
        EXPECT_EQ(pool.GetInUseTextureCount(), 1u);

        // The first of these takes a second texture from the pool. The next one gives that texture
        // back and takes one again, so two remain in use: the record's and the latest unnamed one.
        PassGrab(GrabPass(nullptr), sheet);
        PassGrab(GrabPass(nullptr), sheet);
        ASSERT_NE(sheet.GetTexture(id), nullptr);
        EXPECT_NE(sheet.GetTexture(id)->textureID, recordTexture);
        EXPECT_EQ(pool.GetInUseTextureCount(), 2u) << "the record's texture stays out of the pool";

        // The record already has its copy, so this call adds none. The total stays at three: one
        // from the record and two from the camera's own passes.
        PassGrabForCommandBuffer(GrabPass(nullptr), grab);
        EXPECT_EQ(target.GetTexture(id)->textureID, recordTexture);
        EXPECT_EQ(grabber.grabs.size(), 3u) << "the record copied once, each unnamed pass grab once";
    }
    // With the map gone, what remains is the texture of the last unnamed pass grab, and
    // ReleaseGrabTextures returns that one.
    EXPECT_EQ(pool.GetInUseTextureCount(), 1u) << "the record gave its texture back";
    ReleaseGrabTextures();
    EXPECT_EQ(pool.GetInUseTextureCount(), 0u);
    GetGlobalShaderProperties().Clear();
}

} // namespace
