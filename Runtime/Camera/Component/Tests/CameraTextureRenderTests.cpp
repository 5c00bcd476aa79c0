// The camera textures a render makes before its main image, on the null device: which of them a
// camera gets from its depth texture mode, rendering path and the scene's shadows, how each is made
// (pool, name, format, filtering), published as global textures and given back after the render, and
// the world-position texture of an omni-directional stereo render with its shader look-up.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/CameraRenderLoop.h"
#include "Runtime/Camera/Component/CameraRenderTextures.h"
#include "Runtime/Camera/Component/Tests/CameraRenderFixture.h"
#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using cameratests::CameraRenderFixture;

// What one camera texture looked like while the camera drew its main image.
struct SeenTexture
{
    // A camera without the texture leaves this false and the fields below at their starting
    // values; the formats and filter mode start at -1 so that a missing texture does not read as
    // format or mode 0.
    bool present = false;
    std::string name;
    int32_t colorFormat = -1;
    int32_t depthFormat = -1;
    int32_t filterMode = -1;
    int width = 0;
    int height = 0;
    // The global properties point at it.
    bool publishedFirst = false;
    // The second name is the "last camera" property for depth and depth-normals. The
    // world-position texture has one name, passed twice, so there both flags carry the same
    // answer.
    bool publishedSecond = false;
};

// Compares texture IDs, not pointers. An unset property or a null texture gives false, so
// "published" also implies that the camera still holds the texture.
bool GlobalIs(const char* property, const RenderTexture* texture)
{
    const ShaderPropertyTexture* slot =
        GetGlobalShaderProperties().GetTexture(FastPropertyNameFromString(property));
    return slot != nullptr && texture != nullptr && slot->textureID == texture->GetTextureID();
}

// Copies the values out instead of keeping the pointer, because the texture goes back to the pool
// when the render ends and the checks run after that.
SeenTexture See(const RenderTexture* texture, const char* first, const char* second)
{
    SeenTexture seen;
    if (texture == nullptr)
        return seen;
    seen.present = true;
    seen.name = texture->GetName();
    seen.colorFormat = texture->GetDescriptor().colorFormat;
    seen.depthFormat = texture->GetDescriptor().depthFormat;
    seen.filterMode = texture->GetSettings().m_FilterMode;
    seen.width = texture->GetDataWidth();
    seen.height = texture->GetDataHeight();
    seen.publishedFirst = GlobalIs(first, texture);
    seen.publishedSecond = GlobalIs(second, texture);
    return seen;
}

// Looks at the camera's textures while its main image is drawn (after the texture passes).
class RecordingPerform final : public CameraPerformRenderFunction
{
public:
    // Runs in the middle of CameraRender, the one moment at which the camera's textures, the
    // global properties and the keyword can all be observed. The tests read the recorded members
    // once the render has returned.
    void Perform(Camera& camera, int32_t, CameraCullResults&) override
    {
        ++calls;
        depth = See(camera.GetDepthTexture(), kCameraDepthTextureName, kLastCameraDepthTextureName);
        normals = See(camera.GetDepthNormalsTexture(), kCameraDepthNormalsTextureName,
                      kLastCameraDepthNormalsTextureName);
        ods = See(camera.GetODSWorldTexture(), kCameraODSWorldTextureName, kCameraODSWorldTextureName);
        softParticles = ShaderKeywordSetIsEnabled(GetGlobalShaderKeywords(), kSoftParticlesKeyword);
        target = GetActiveRenderTexture();
    }
    int calls = 0;
    SeenTexture depth;
    SeenTexture normals;
    SeenTexture ods;
    bool softParticles = false;
    // A marker address that is compared but never dereferenced. It keeps "Perform never ran" apart
    // from "Perform ran with no active render texture", which records null.
    RenderTexture* target = reinterpret_cast<RenderTexture*>(1);
};

// Shared set-up: one camera with a 40 by 30 target, hand-made cull results, and a Render call that
// leaves what it saw in `perform`. Tests change the settings, render, then check that record.
class CameraTextureRender : public CameraRenderFixture
{
protected:
    void SetUp() override
    {
        CameraRenderFixture::SetUp();
        ExemptMemoryLabelFromThisTest(kMemShader);
        camera = NewCamera("Cam");
        ASSERT_NE(camera, nullptr);
        camera->SetClearFlags(CameraClearFlags::kSolidColor);
        // The camera's size is its target's.
        target = NewTexture(40, 30, kRTFormatARGB32, 1);
        ASSERT_NE(target, nullptr);
        CameraSetTargetTexture(*camera, target);
    }
    void TearDown() override
    {
        // The context is touched only if the test installed a mapper; otherwise the manager slot
        // is left as the fixture found it.
        if (mapper != nullptr)
            SetManagerInContext(kManagerScriptMapper, nullptr);
        // Both cameras are covered because a test may swap the two pointers or give them the same
        // target. Either may be null, and the targets are detached before the base fixture tears
        // down.
        for (Camera* targeted : {camera, bare})
            if (targeted != nullptr)
                CameraSetTargetTexture(*targeted, nullptr);
        for (SharedLightData* light : lights)
            light->Release();
        lights.clear();
        // Global properties and keywords outlive a single test, so whatever the renders set is
        // reset here to keep the next test from starting with it.
        ClearGlobalShaderProperties();
        ShaderKeywordSetDisable(GetGlobalShaderKeywords(), kSoftParticlesKeyword);
        CameraRenderFixture::TearDown();
    }

    // Makes the shader without registering it, so a look-up by name cannot find it until
    // RegisterTestShader is called. The result can be null, and callers assert on it.
    Shader* NewShader(const char* name)
    {
        auto* shader = static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType()));
        if (shader != nullptr)
            enginetests::BuildTestShader(*shader, name, 1, false);
        return shader;
    }
    void InstallMapper()
    {
        mapper = NewManagerObject<ScriptMapper>();
        ASSERT_NE(mapper, nullptr);
        SetManagerInContext(kManagerScriptMapper, mapper);
    }
    // Cull results as a cull leaves them: complete, with the path; optionally a main directional light.
    void PrepareResults(CameraCullResults& results, int32_t path, bool shadowedSun)
    {
        results.m_IsComplete = true;
        results.m_RenderingPath = path;
        // Without a sun the light list stays empty and hasMainLight keeps its default.
        if (!shadowedSun)
            return;
        // The light is filled in before the culled entry is built, since the entry copies the type
        // from it. The raw pointer goes into `lights` so that TearDown can release it.
        SharedLightData* light = NewSharedLightData(kMemRenderer);
        light->ResetToDefaults();
        light->m_Type = int32_t(LightType::kDirectional);
        light->m_Shadows.m_Type = 2;
        lights.push_back(light);
        CulledLight culled;
        culled.lightData = RetainedPtr<SharedLightData>(light);
        culled.type = light->m_Type;
        results.m_CulledLights.lights.push_back(culled);
        // No cull runs here, so the flag and the count have to be set by hand to agree with the
        // one light just pushed.
        results.m_CulledLights.hasMainLight = true;
        results.m_CulledLights.directionalCount = 1;
    }
    // One render with the recording perform function; the pass context carries the ODS keyword on ask.
    void Render(CameraCullResults& results, bool ods = false)
    {
        CameraSingleStackScope stack(*camera);
        GlobalShaderPassState context;
        // The keyword goes into a pass context local to this call, so one ODS render does not turn
        // the next render into one.
        if (ods)
            ShaderKeywordSetEnable(context.keywords, kCameraODSKeyword);
        CameraRender(*camera, results, context, nullptr, kCameraRenderSetupViewport | kCameraRenderIfInactive,
                     perform, nullptr);
    }

    Camera* camera = nullptr;
    Camera* bare = nullptr; // a second camera of a test
    RenderTexture* target = nullptr;
    ScriptMapper* mapper = nullptr;
    std::vector<SharedLightData*> lights;
    // Overwritten by each render, except `calls`, which adds up. A test that expects exactly one
    // call per case assigns a new RecordingPerform first.
    RecordingPerform perform;
};

// Table-driven: each row sets the capabilities, graphics settings, quality levels and camera,
// renders once, and compares the textures seen. All rows share one camera and one mapper, so each
// setting is written again for every row.
TEST_F(CameraTextureRender, TheModeThePathAndTheShadowsChooseTheTextures)
{
    Shader* depthNormals = NewShader("Hidden/Test DepthNormals");
    Shader* screenShadows = NewShader("Hidden/Test ScreenSpaceShadows");
    // The built-in one, found by name while the setting selects the built-in shader and names none.
    Shader* builtinNormals = NewShader(kDepthNormalsTextureShaderName);
    InstallMapper();
    ASSERT_NE(depthNormals, nullptr);
    ASSERT_NE(screenShadows, nullptr);
    ASSERT_NE(builtinNormals, nullptr);
    struct Case
    {
        const char* what;
        uint32_t mode;
        int32_t path;
        bool deferredDepth; // the capabilities' deferred depth
        bool normalsShader; // the graphics settings name a depth-normals shader
        bool shadowedSun;   // a main directional light with shadows, screen-space shadows on
        bool depth;
        bool normals;
        // The depth-normals setting's mode and whether the built-in shader is registered by name.
        int32_t normalsMode = kBuiltinShaderModeBuiltin;
        // Registration is not undone between rows. Rows that expect the name look-up to fail must
        // therefore stand before the first row with this set; "depth-normals without the shader"
        // does.
        bool builtinRegistered = false;
    };
    // The last two rows differ in the setting's mode alone. With the built-in shader registered
    // and no shader named, the built-in mode finds it by name and makes the texture, while the
    // custom mode does not fall back to it and makes none.
    const Case cases[] = {
        {"nothing asked", 0, 1, false, true, false, false, false},
        {"depth", kCameraDepthTextureDepth, 1, false, true, false, true, false},
        {"depth-normals", kCameraDepthTextureDepthNormals, 1, false, true, false, false, true},
        {"both", kCameraDepthTextureDepth | kCameraDepthTextureDepthNormals, 1, false, true, false, true,
         true},
        {"depth-normals without the shader", kCameraDepthTextureDepthNormals, 1, false, false, false, false,
         false},
        {"deferred drops depth-normals", kCameraDepthTextureDepthNormals, 3, true, true, false, false, false},
        {"deferred without depth of its own", kCameraDepthTextureDepthNormals, 3, false, true, false, true,
         false},
        {"screen-space shadows", 0, 1, false, true, true, true, false},
        {"depth-normals turned off", kCameraDepthTextureDepthNormals, 1, false, true, false, false, false, 0},
        {"the built-in depth-normals shader by name", kCameraDepthTextureDepthNormals, 1, false, false, false,
         false, true, kBuiltinShaderModeBuiltin, true},
        {"a custom setting without its shader", kCameraDepthTextureDepthNormals, 1, false, false, false,
         false, false, kBuiltinShaderModeCustom, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Decides the two deferred rows. Path 3 never yields depth-normals here; with the
        // capability on no texture is made, and with it off the camera gets a depth texture
        // although only depth-normals was asked for.
        GetGraphicsCaps().hasNativeDepthTexture = c.deferredDepth;
        // Instance ID 0 leaves the setting without a shader, which makes the built-in mode depend
        // on the look-up by name.
        graphics->m_DepthNormals.m_Shader.SetInstanceID(c.normalsShader ? depthNormals->GetInstanceID() : 0);
        graphics->m_DepthNormals.m_Mode = c.normalsMode;
        if (c.builtinRegistered)
            enginetests::RegisterTestShader(*mapper, *builtinNormals);
        graphics->m_ScreenSpaceShadows.m_Shader.SetInstanceID(c.shadowedSun ? screenShadows->GetInstanceID()
                                                                            : 0);
        // The shadow row switches on the screen-space shader, cascades, quality shadows and a
        // shadowed main light together. Its depth texture mode is 0, so the depth texture it
        // expects comes from the shadows alone.
        graphics->m_TierSettings_Tier3.useCascadedShadowMaps = c.shadowedSun;
        // Written to every level, so the outcome does not depend on which quality level is
        // current.
        for (QualitySetting& level : quality->m_QualitySettings)
            level.shadows = c.shadowedSun ? 2 : 0;
        camera->SetDepthTextureMode(c.mode);
        camera->SetRenderingPath(c.path);
        // Pooled textures can come back with the same ID, so a property left from the previous row
        // could pass for one published by this render.
        ClearGlobalShaderProperties();
        perform = RecordingPerform();
        CameraCullResults results;
        PrepareResults(results, c.path, c.shadowedSun);
        Render(results);
        // An assertion, since the fields below mean nothing unless the main image was drawn. A new
        // recorder per row makes the expected count 1.
        ASSERT_EQ(perform.calls, 1);
        EXPECT_EQ(perform.depth.present, c.depth);
        EXPECT_EQ(perform.normals.present, c.normals);
        EXPECT_FALSE(perform.ods.present);
        if (c.depth)
        {
            EXPECT_EQ(perform.depth.name, "Camera DepthTexture");
            EXPECT_EQ(perform.depth.colorFormat, kRTFormatDepth);
            EXPECT_EQ(perform.depth.depthFormat, kDepthFormat24);
            EXPECT_EQ(perform.depth.filterMode, 0);
            // The size follows the camera's 40 by 30 target.
            EXPECT_EQ(perform.depth.width, 40);
            EXPECT_EQ(perform.depth.height, 30);
            EXPECT_TRUE(perform.depth.publishedFirst);
            EXPECT_TRUE(perform.depth.publishedSecond);
        }
        if (c.normals)
        {
            EXPECT_EQ(perform.normals.name, "Camera DepthNormalsTexture");
            EXPECT_EQ(perform.normals.colorFormat, kRTFormatARGB32);
            EXPECT_EQ(perform.normals.filterMode, 0);
            EXPECT_TRUE(perform.normals.publishedFirst);
            EXPECT_TRUE(perform.normals.publishedSecond);
        }
        // The main image draws into the camera's own target again.
        if (c.depth || c.normals)
        {
            // Drawing a texture switches the active target, so this is checked on the rows where a
            // texture was made. A pass that did not restore the target would leave its own texture
            // here.
            EXPECT_EQ(perform.target, target);
        }
        // The textures go back to the pool when the render releases its resources.
        EXPECT_EQ(camera->GetDepthTexture(), nullptr);
        EXPECT_EQ(camera->GetDepthNormalsTexture(), nullptr);
    }
}

// What a camera's texture-event buffers saw when they ran: the event, and whether the texture of that
// pass was already published as "_CameraDepthTexture" / "_CameraDepthNormalsTexture".
struct TextureEventSeen
{
    int32_t event;
    bool published;
    // Lets EXPECT_EQ compare the whole recorded list with the expected one, so order, count and
    // published state are checked in one step.
    bool operator==(const TextureEventSeen& other) const
    {
        return event == other.event && published == other.published;
    }
};
// The plug-in callback is a plain function and cannot capture test state, so it reaches the list
// and the camera through these globals. The list is a local of the test and must be unhooked
// before it goes out of scope.
std::vector<TextureEventSeen>* g_TextureEvents = nullptr;
Camera* g_TextureEventCamera = nullptr;
void RecordTextureEvent(int32_t event, void*)
{
    if (g_TextureEvents == nullptr || g_TextureEventCamera == nullptr)
        return;
    // Events 0 and 1 surround the depth pass, 2 and 3 the depth-normals pass. The event number
    // thus picks which texture to compare with which property.
    const bool depthPass = event < 2;
    const bool published =
        depthPass ? GlobalIs(kCameraDepthTextureName, g_TextureEventCamera->GetDepthTexture())
                  : GlobalIs(kCameraDepthNormalsTextureName, g_TextureEventCamera->GetDepthNormalsTexture());
    g_TextureEvents->push_back({event, published});
}

// Each pass has an event before its drawing and one after publishing. The first must see the
// property not yet pointing at the texture, the second must see that it does.
TEST_F(CameraTextureRender, TheTexturePassesRunTheirEventsBuffersBeforeDrawingAndAfterPublishing)
{
    Shader* depthNormals = NewShader("Hidden/Test DepthNormals");
    ASSERT_NE(depthNormals, nullptr);
    graphics->m_DepthNormals.m_Shader.SetInstanceID(depthNormals->GetInstanceID());
    graphics->m_DepthNormals.m_Mode = kBuiltinShaderModeBuiltin;
    GetGraphicsCaps().hasNativeDepthTexture = false;
    std::vector<RenderingCommandBuffer*> buffers;
    // Attached out of order; each reports its own event.
    for (int32_t event : {3, 1, 2, 0})
    {
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
        ASSERT_NE(buffer, nullptr);
        buffer->PluginEvent(&RecordTextureEvent, event);
        // The buffers stay attached through all the rows. A row that makes no texture must
        // therefore leave its buffers unexecuted, not merely unrecorded.
        EXPECT_TRUE(camera->AddCommandBuffer(event, buffer));
        buffers.push_back(buffer);
    }
    std::vector<TextureEventSeen> seen;
    g_TextureEvents = &seen;
    g_TextureEventCamera = camera;
    struct Case
    {
        const char* what;
        uint32_t mode;
        std::vector<TextureEventSeen> events;
    };
    // The expected order is that of the passes, not of attachment: buffers were added as 3, 1, 2,
    // 0, yet "both" must report 0, 1, 2, 3, with depth finished before depth-normals begins.
    const Case cases[] = {
        {"nothing asked", 0, {}},
        {"depth", kCameraDepthTextureDepth, {{0, false}, {1, true}}},
        {"depth-normals", kCameraDepthTextureDepthNormals, {{2, false}, {3, true}}},
        {"both", kCameraDepthTextureDepth | kCameraDepthTextureDepthNormals,
         {{0, false}, {1, true}, {2, false}, {3, true}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        camera->SetDepthTextureMode(c.mode);
        camera->SetRenderingPath(1);
        // Needed for the `false` of events 0 and 2: a reused texture still published from the
        // previous row would make the early event look as if it came after publishing.
        ClearGlobalShaderProperties();
        seen.clear();
        perform = RecordingPerform();
        CameraCullResults results;
        PrepareResults(results, 1, false);
        Render(results);
        ASSERT_EQ(perform.calls, 1);
        EXPECT_EQ(seen, c.events);
    }
    g_TextureEvents = nullptr;
    g_TextureEventCamera = nullptr;
    // Detached from the camera first, then the test gives up its own references.
    camera->RemoveAllCommandBuffers();
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->Release();
}

// Compares the pool's count after two equal renders. If the second render made a new depth texture
// instead of taking the pooled one, the count would grow by one.
TEST_F(CameraTextureRender, ThePooledTexturesAreReusedFromRenderToRender)
{
    camera->SetDepthTextureMode(kCameraDepthTextureDepth);
    RenderBufferManager& pool = GetRenderBufferManager();
    CameraCullResults first;
    PrepareResults(first, 1, false);
    Render(first);
    ASSERT_TRUE(perform.depth.present);
    // Read after the render, when the depth texture has already been given back, so it is counted
    // here.
    const size_t pooled = pool.GetPooledTextureCount();
    EXPECT_GE(pooled, 1u);
    CameraCullResults second;
    PrepareResults(second, 1, false);
    Render(second);
    EXPECT_TRUE(perform.depth.present);
    EXPECT_EQ(pool.GetPooledTextureCount(), pooled);
}

// The keyword needs the quality setting, a depth texture and a perspective camera. The setting is
// on throughout; the second row takes away the perspective and the third the texture.
TEST_F(CameraTextureRender, SoftParticlesSetTheirKeywordOnlyForPerspectiveCamerasWithATexture)
{
    for (QualitySetting& level : quality->m_QualitySettings)
        level.softParticles = true;
    struct Case
    {
        uint32_t mode;
        bool orthographic;
        bool keyword;
    };
    const Case cases[] = {
        {kCameraDepthTextureDepth, false, true}, {kCameraDepthTextureDepth, true, false}, {0, false, false}};
    for (const Case& c : cases)
    {
        // Left on from before: the render clears it first.
        ShaderKeywordSetEnable(GetGlobalShaderKeywords(), kSoftParticlesKeyword);
        camera->SetDepthTextureMode(c.mode);
        camera->SetOrthographic(c.orthographic);
        CameraCullResults results;
        PrepareResults(results, 1, false);
        Render(results);
        // Perform reads the keyword during the main image, so this is the state the particles
        // would be drawn with, not the state after the render.
        EXPECT_EQ(perform.softParticles, c.keyword) << c.mode << " " << c.orthographic;
    }
}

// Only "Diffuse" is registered, so the look-up by the texture's own shader name fails and the
// fallback is used. Two renders show that the camera keeps the result and does not search again.
TEST_F(CameraTextureRender, TheWorldTextureFindsItsShaderOnceAndFallsBackToDiffuse)
{
    InstallMapper();
    Shader* diffuse = NewShader("Diffuse");
    ASSERT_NE(diffuse, nullptr);
    enginetests::RegisterTestShader(*mapper, *diffuse);
    LogCapture capture;
    for (int render = 0; render < 2; ++render)
    {
        CameraCullResults results;
        PrepareResults(results, 1, false);
        Render(results, true);
        EXPECT_TRUE(perform.ods.present) << render;
        EXPECT_EQ(perform.ods.name, "Camera ODSWorldTexture");
        EXPECT_EQ(perform.ods.colorFormat, 11);
        EXPECT_EQ(perform.ods.filterMode, 0);
        EXPECT_TRUE(perform.ods.publishedFirst);
    }
    // One message for two renders: a search repeated on the second render would log it twice.
    EXPECT_EQ(capture.Count("Unable to find ODSWorldTexture shader"), 1u);
    EXPECT_EQ(camera->GetODSShader(), diffuse);
    EXPECT_EQ(camera->GetODSWorldTexture(), nullptr);
    // Without the keyword nothing is made.
    CameraCullResults results;
    PrepareResults(results, 1, false);
    // The camera already holds a shader from the renders above, so the missing keyword is the one
    // thing that keeps the texture from being made.
    Render(results, false);
    EXPECT_FALSE(perform.ods.present);
}

// The first half finds the named shader and logs nothing. The second half has no mapper at all, so
// neither the named shader nor the fallback can be found.
TEST_F(CameraTextureRender, TheWorldTextureUsesItsOwnShaderAndNothingWithoutAnyShader)
{
    InstallMapper();
    Shader* own = NewShader(kODSWorldTextureShaderName);
    ASSERT_NE(own, nullptr);
    enginetests::RegisterTestShader(*mapper, *own);
    {
        LogCapture capture;
        CameraCullResults results;
        PrepareResults(results, 1, false);
        Render(results, true);
        EXPECT_TRUE(perform.ods.present);
        EXPECT_EQ(camera->GetODSShader(), own);
        EXPECT_EQ(capture.Count("Unable to find ODSWorldTexture shader"), 0u);
    }
    // A new camera is needed because the first one has already stored its shader and would not
    // search again.
    bare = NewCamera("Bare");
    ASSERT_NE(bare, nullptr);
    CameraSetTargetTexture(*bare, target);
    // Takes the mapper out of the context but keeps the member, so it can be put back below and
    // TearDown still knows that one was installed.
    SetManagerInContext(kManagerScriptMapper, nullptr);
    LogCapture capture;
    // Render works on the `camera` member, so the bare camera is swapped in for the loop and
    // swapped out after it.
    std::swap(camera, bare);
    for (int render = 0; render < 2; ++render)
    {
        CameraCullResults results;
        PrepareResults(results, 1, false);
        Render(results, true);
        // The recorder is not reset, and the first half already counted one call, so the loop
        // expects 2 and then 3. The main image is still drawn when the world texture cannot be
        // made.
        EXPECT_EQ(perform.calls, 1 + render + 1);
        EXPECT_FALSE(perform.ods.present);
    }
    std::swap(camera, bare);
    // A failed search is remembered as well: the second render neither searches nor logs again.
    EXPECT_EQ(capture.Count("Unable to find ODSWorldTexture shader"), 1u);
    SetManagerInContext(kManagerScriptMapper, mapper);
}
} // namespace

namespace
{
// Draws counted per renderer tag, from the nodes' own draw callback.
std::vector<int32_t>* g_Drawn = nullptr;
// Stands in for real drawing and notes the node's tag. It runs once per pass drawn, so a node
// drawn with two passes adds its tag twice.
void RecordDraw(GfxDevice&, const RenderNode& node, int32_t, uint32_t)
{
    if (g_Drawn != nullptr)
        g_Drawn->push_back(node.rendererInstanceID);
}

// A renderer whose one node carries its material's record and draws through RecordDraw.
class DrawingRenderer : public TestRenderer
{
public:
    // Keeps the material by pointer without owning it; the test deletes the materials after the
    // renderers have left the registry.
    DrawingRenderer(Material* drawnWith, int32_t rendererTag) : TestRenderer(RendererType::kMeshRenderer)
    {
        material = drawnWith;
        tag = rendererTag;
        materials.push_back(drawnWith->GetInstanceID());
    }
    // Fills the queue slot the set-up names and returns its index, or -1 when the node could not
    // be completed.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup) override
    {
        RenderNode& node = queue.GetNode(static_cast<size_t>(setup.nodeIndex));
        RenderNodeInitFromRenderer(*this, setup.lodFade, node);
        SharedMaterialData* data = MaterialAcquireForRendering(*material);
        bool complete = RenderNodeSetMaterials(&data, 1, *setup.pages, node);
        // The reference from the acquire is dropped whether or not the materials were set, so the
        // failure path below has none of its own to give back.
        data->Release();
        RenderNodeClearProbeUsage(node);
        complete = complete && RenderNodeSetMaterialData(*this, *setup.pages, node);
        // The tag and the callbacks are written after the helpers have filled the node, so these
        // values are the ones that stay.
        node.rendererInstanceID = tag;
        node.draw = &RecordDraw;
        // With no batched callback, draws have to go through RecordDraw one node at a time, which
        // is what makes the counts exact.
        node.drawBatched = nullptr;
        node.customData = nullptr;
        node.cleanup = nullptr;
        if (!complete)
        {
            // A half-filled node may already hold references, and they are given back before the
            // slot is reported as unused.
            RenderNodeReleaseReferences(node);
            return -1;
        }
        return setup.nodeIndex;
    }
    Material* material;
};

// A shader of `passes` passes: the ones in `casters` of the shadow-caster light mode, the sub-shader
// tagged "RenderType" = `renderType` unless null.
Shader* BuildPassShader(Shader* shader, const char* name, int passes, std::initializer_list<int> casters,
                        const char* renderType)
{
    // Passes null through, so the caller can nest the object's creation in the call and assert on
    // the results together.
    if (shader == nullptr)
        return nullptr;
    shader->SetName(name);
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = name;
    SerializedSubShader subShader;
    if (renderType != nullptr)
        subShader.m_Tags.tags["RenderType"] = renderType;
    for (int i = 0; i < passes; ++i)
    {
        SerializedPass pass;
        // The mask names the vertex and fragment stages, and each of them gets one empty
        // sub-program below, so mask and programs agree.
        pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
        // `casters` holds pass indices. With 2 passes and {1}, pass 0 stays untagged and pass 1
        // becomes the shadow caster.
        for (int caster : casters)
            if (caster == i)
                pass.m_State.m_Tags.tags["LIGHTMODE"] = "ShadowCaster";
        pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(SerializedSubProgram());
        pass.m_Programs[kShaderStageFragment].m_SubPrograms.push_back(SerializedSubProgram());
        subShader.m_Passes.push_back(pass);
    }
    parsed.m_SubShaders.push_back(subShader);
    // Called last, once the parsed form holds its name, tags and passes, because the shader is set
    // up from that form.
    shader->AwakeFromLoad(kAwakeFromCode);
    return shader;
}

int Count(const std::vector<int32_t>& drawn, int32_t tag)
{
    return int(std::count(drawn.begin(), drawn.end(), tag));
}

// The depth pass draws the opaque pairs that have a shadow-caster pass, once each; the replacement
// pass draws the pairs whose shader's "RenderType" a sub-shader of the replacement shares, once per
// pass of that sub-shader.
TEST_F(CameraTextureRender, TheDepthAndReplacementPassesDrawThePairsTheirRulesChoose)
{
    auto newShader = [&] { return static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType())); };
    Shader* caster = BuildPassShader(newShader(), "Test/Caster", 2, {1}, "Opaque");
    Shader* noCaster = BuildPassShader(newShader(), "Test/NoCaster", 1, {}, "Opaque");
    Shader* cutout = BuildPassShader(newShader(), "Test/Cutout", 2, {0}, "TransparentCutout");
    // The depth-normals look: two passes for opaque, none for cutout.
    Shader* replacement = BuildPassShader(newShader(), "Hidden/Test DepthNormals", 2, {}, "Opaque");
    ASSERT_TRUE(caster && noCaster && cutout && replacement);
    struct Drawn
    {
        int32_t tag;
        Shader* shader;
        // A negative value leaves the material on its shader's own queue.
        int32_t queue;
        int depthDraws;
        int replacementDraws;
    };
    // Draw counts come from the passes that are used. Caster has two passes but one shadow caster,
    // so the depth pass draws it once; NoCaster has one pass, yet is drawn twice by the
    // replacement's two. Pair 4 shows that the queue limit of 2500 applies to the depth pass and
    // not to the replacement pass.
    const Drawn pairs[] = {
        {1, caster, -1, 1, 2},   // opaque with a caster pass
        {2, noCaster, -1, 0, 2}, // no caster pass: not in the depth pass
        {3, caster, 2500, 1, 2}, // the last opaque queue
        {4, caster, 2501, 0, 2}, // past it
        {5, cutout, -1, 1, 0},   // no sub-shader of its render type in the replacement
    };
    // Held by pointer so that a renderer's address does not change when the vector grows, since
    // the registry is given a reference to it.
    std::vector<std::unique_ptr<DrawingRenderer>> renderers;
    std::vector<Material*> materials;
    RendererRegistry& registry = GetRendererRegistry();
    for (const Drawn& pair : pairs)
    {
        Material* material = MaterialCreateWithShader(pair.shader, kMaterialInternalHideFlags);
        ASSERT_NE(material, nullptr);
        materials.push_back(material);
        if (pair.queue >= 0)
            MaterialSetCustomRenderQueue(*material, pair.queue);
        renderers.push_back(std::make_unique<DrawingRenderer>(material, pair.tag));
        // In front of the camera, inside its view.
        renderers.back()->m_TransformInfo.worldAABB =
            AABB(Vector3f(0.0f, 0.0f, 5.0f), Vector3f(0.5f, 0.5f, 0.5f));
        registry.AddRendererToScene(*renderers.back());
        ASSERT_GE(renderers.back()->GetSceneHandle(), 0);
        registry.SetBounds(renderers.back()->GetSceneHandle(), renderers.back()->m_TransformInfo.worldAABB);
    }
    std::vector<int32_t> drawn;
    g_Drawn = &drawn;
    {
        CameraCullResults results;
        // A real cull, unlike the prepared results of the other tests: the nodes have to come from
        // the registered renderers through AddAsRenderNode.
        EXPECT_TRUE(CameraCull(*camera, results, 0));
        const GlobalShaderPassState passState;
        CameraRenderDepthPass(*camera, results, passState);
        for (const Drawn& pair : pairs)
            EXPECT_EQ(Count(drawn, pair.tag), pair.depthDraws) << "depth pass, pair " << pair.tag;
        // Both passes record into the same list, so the depth draws are removed before the
        // replacement pass is counted.
        drawn.clear();
        CameraRenderReplacementPass(*camera, results, passState, replacement, "RenderType");
        for (const Drawn& pair : pairs)
            EXPECT_EQ(Count(drawn, pair.tag), pair.replacementDraws) << "replacement pass, pair " << pair.tag;
    }
    // Unhooked before the local list ends. The inner scope has closed by now, so the cull results
    // are gone before the renderers and materials they were built from.
    g_Drawn = nullptr;
    // Renderers leave the registry first; deleting a material while its renderer is still
    // registered would leave that renderer with a dangling pointer.
    for (auto& renderer : renderers)
        registry.RemoveRenderer(renderer->GetSceneHandle());
    for (Material* material : materials)
        DeleteObjectInternal(material);
}
} // namespace
