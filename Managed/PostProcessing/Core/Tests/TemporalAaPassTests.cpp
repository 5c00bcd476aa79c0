// The temporal anti-aliasing pass on the null device: its defaults, the eight jitter offsets against
// a radical-inverse model (the first (0, -1/6), the ninth the first again), the jittered projection
// with the offset it keeps, the history's three cases (seeded from the source after a reset, kept at
// the same size, re-made from the old one at a new size), the blend recorded into the destination and
// the next history with the ping-pong moving on, and Release's reset.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/TemporalAaPass.h"
#include "Managed/PostProcessing/Core/Tests/PostContextTest.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace posttests::fixtures
{
// The projection function the tests hand the pass: it notes the camera and offset it was given and
// answers a matrix whose elements are 100 + their index.
struct ProjectionHandlers : scripting::Object
{
    SCRIPTING_OBJECT(ProjectionHandlers, scripting::Object)
    static RazezAraruz::Matrix4x4 Numbered(RazezAraruz::Camera* camera, RazezAraruz::Vector2 offset);
    // These are static because the pass calls a static method through a delegate and has no object
    // to keep notes on. They outlive a test, so a test that counts calls sets s_Calls back to 0
    // before it starts.
    static inline RazezAraruz::Camera* s_Camera = nullptr;
    static inline RazezAraruz::Vector2 s_Offset{};
    static inline int s_Calls = 0;
};
// The sixteen elements come out as 100 to 115, which a float holds exactly, so a test can compare
// them with EXPECT_EQ and tell this matrix from a computed projection.
RazezAraruz::Matrix4x4 ProjectionHandlers::Numbered(RazezAraruz::Camera* camera, RazezAraruz::Vector2 offset)
{
    s_Camera = camera;
    s_Offset = offset;
    ++s_Calls;
    RazezAraruz::Matrix4x4 m{};
    for (int i = 0; i < 16; ++i)
        m.set_Item(i, 100.0f + static_cast<float>(i));
    return m;
}
} // namespace posttests::fixtures

// The registration makes Numbered findable by name at run time. The override test looks it up with
// ClassGetMethodFromName, so the string here and the one there must stay the same.
SCRIPTING_CLASS(posttests::fixtures::ProjectionHandlers, "PostTests", "ProjectionHandlers",
                enginetests::kExportTestAssembly)
{
    builder.Method<&posttests::fixtures::ProjectionHandlers::Numbered>("Numbered");
}

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;
using Vantorel::Post::ShaderPropertyIds;
using Vantorel::Post::TemporalAaPass;

// The radical inverse of i in the base, computed directly.
double RadicalInverse(int i, int base)
{
    // Takes the digits of i from the lowest up and places them after the point in mirrored order.
    // For i = 3, base 2 has digits 1 and 1, giving 1/2 + 1/4 = 0.75; base 3 has digits 0 and 1
    // from the lowest, giving 0/3 + 1/9. An i of 0 gives 0.
    double result = 0.0;
    double scale = 1.0 / base;
    for (; i > 0; i /= base, scale /= base)
        result += (i % base) * scale;
    return result;
}

// Each test gets a fresh pass and a context whose source and destination are known names. A test
// drives the pass, then compares the command buffer's content as text through Recorded. The
// capabilities and managers changed here are process-wide, so they are saved and put back around
// each test.
class TemporalAaPassTest : public PostContextTest
{
protected:
    void SetUp() override
    {
        // An ASSERT in the base SetUp only returns from that function, so the failure has to be
        // asked for here before the base's resources and context are used.
        PostContextTest::SetUp();
        if (HasFatalFailure())
            return;
        m_SavedTargets = GetGraphicsCaps().maxRenderTargets;
        // Render draws into the destination and the next history at once, so the pass needs more
        // than one render target. Eight leaves room; the support test lowers the number itself to
        // find the limit.
        GetGraphicsCaps().maxRenderTargets = 8;
        m_Resources->shaders->temporalAntialiasing = NewShader("Vantorel/Tests/Post Temporal");
        SetSize(64, 32);
        m_Context->sourceFormat = 9;
        m_Context->source = RR::RenderTargetIdentifier::Of(kSource);
        m_Context->destination = RR::RenderTargetIdentifier::Of(kDestination);
        m_Taa = TemporalAaPass::New();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp stopped early, and then there is no pass to
        // release.
        if (m_Taa != nullptr)
            m_Taa->Release();
        // The released history goes back to the temporaries' pool: emptied so the test leaves nothing.
        GetRenderBufferManager().Cleanup();
        // A non-null pointer does not show that the camera object is still alive, so its own
        // conversion to bool is asked as well. The target is detached before the base TearDown
        // runs.
        if (m_Camera != nullptr && RA::Object::op_Implicit(m_Camera))
            m_Camera->set_targetTexture(nullptr);
        GetGraphicsCaps().maxRenderTargets = m_SavedTargets;
        // Restored whether or not the test enabled motion vectors, because the saved value is
        // taken when the fixture is constructed.
        GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] = m_SavedMotionFormat;
        // Only a test that called EnableMotionVectors has replaced the manager. Without this check
        // the others would put the null in m_SavedGraphicsSettings over the real one.
        if (m_GraphicsSettings != nullptr)
            SetManagerInContext(kManagerGraphicsSettings, m_SavedGraphicsSettings);
        PostContextTest::TearDown();
    }
    // Motion vectors as a device has them: the graphics settings' motion-vector program, supported,
    // and a renderable motion-vector format.
    void EnableMotionVectors()
    {
        // The manager in place is saved before it is replaced. Call this at most once a test: a
        // second call would save the test's own settings as the ones to restore.
        m_SavedGraphicsSettings = GetManagerPtrFromContext(kManagerGraphicsSettings);
        m_GraphicsSettings = NewManagerObject<GraphicsSettings>();
        SetManagerInContext(kManagerGraphicsSettings, m_GraphicsSettings);
        auto* shader = static_cast<::Shader*>(NewObjectOfType(::Shader::GetClassRuntimeType()));
        DestroyAtTearDown(shader->GetInstanceID());
        enginetests::BuildTestShader(*shader, "Vantorel/Tests/Post Motion", 1, false);
        BuiltinShaderSettings& setting =
            m_GraphicsSettings->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors);
        setting.m_Shader = PPtr<ShaderClassKey>::FromInstanceID(shader->GetInstanceID());
        setting.m_Mode = kBuiltinShaderModeBuiltin;
        // The render bit is added to the format's other usages, not written over them; TearDown
        // puts the whole value back.
        GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] |= kFormatUsageRender;
    }
    // Sets the context's size and its source descriptor together, so the two cannot disagree when
    // the pass decides whether its history still fits. Calling it again in the middle of a test is
    // how a resize is played.
    void SetSize(std::int32_t width, std::int32_t height)
    {
        m_Context->width = width;
        m_Context->height = height;
        RA::RenderTextureDescriptor descriptor{};
        descriptor.Construct(width, height);
        m_Context->sourceDescriptor = descriptor;
    }
    // A camera drawing into a 320 x 180 target of its own.
    RA::Camera* NewCamera()
    {
        auto* object = static_cast<RA::GameObject*>(ManagedObjectForNative(NewGameObject("Temporal Camera")));
        RA::Camera* camera = object->AddComponent<RA::Camera>();
        auto* target =
            static_cast<RA::RenderTexture*>(scripting::ObjectNew(RA::RenderTexture::ManagedClass()));
        target->ConstructWithDepth(320, 180, 0);
        Track(target);
        camera->set_targetTexture(target);
        // Only the latest camera is remembered for TearDown to detach, so a test makes one camera.
        m_Camera = camera;
        return camera;
    }
    // Names a target so that a test can predict it: a named temporary by its name ID, a real
    // texture by the instance ID found at its index in the buffer's target list, and anything else
    // by its type number. The name check comes first, so a named target reads as "temp" whatever
    // its index is. Both numberings of the property-name kind are accepted.
    static std::string Target(int type, int nameID, int index, const RenderingCommandBuffer& native)
    {
        const bool temporary =
            type == kBuiltinRTPropertyName || type == static_cast<int>(RR::RenderTargetKind::PropertyName);
        if (temporary)
            return "temp " + std::to_string(nameID);
        if (index >= 0)
            return "texture " + std::to_string(native.GetTargets()[index]);
        return "builtin " + std::to_string(type);
    }
    // The recorded commands as text, the buffer then cleared.
    std::vector<std::string> Recorded()
    {
        // Reads the native buffer behind the managed one, since the recorded stream and the lists
        // its records index into are kept there. Each command becomes one line, in recorded order,
        // so comparing the lines also checks the order.
        auto& native = *static_cast<RenderingCommandBuffer*>(m_Buffer->m_Ptr);
        std::vector<std::string> lines;
        const AlignedGrowableBuffer& stream = native.GetStream();
        RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
        std::int32_t kind = 0;
        const unsigned char* record = nullptr;
        std::size_t payload = 0;
        while (reader.Next(kind, record, payload) && record != nullptr)
        {
            switch (static_cast<RenderCommandType>(kind))
            {
                case RenderCommandType::kSetGlobalTexture:
                {
                    const auto r = RecordOf<RenderCommandSetGlobalTexture>(record);
                    const bool temporary =
                        r.identifierType == kBuiltinRTPropertyName ||
                        r.identifierType == static_cast<int>(RR::RenderTargetKind::PropertyName);
                    // The index of a set texture points into GetTextures, not into the list that
                    // Target reads. That is why Target is handed -1 here and is left only the
                    // named and built-in cases.
                    lines.push_back(
                        "main := " +
                        (temporary || r.textureIndex < 0
                             ? Target(r.identifierType, r.identifierNameID, -1, native)
                             : "texture " + std::to_string(native.GetTextures()[r.textureIndex])));
                    break;
                }
                case RenderCommandType::kSetRenderTarget:
                {
                    const auto r = RecordOf<RenderCommandSetRenderTarget>(record);
                    lines.push_back("target " +
                                    Target(r.identifierType, r.identifierNameID, r.targetIndex, native));
                    break;
                }
                case RenderCommandType::kSetRenderTargetMulti:
                {
                    // Gives the colour targets in slot order and then the depth, for example
                    // "targets temp 1002 texture 57 depth temp 1001" when the history's instance
                    // ID is 57.
                    const auto r = RecordOf<RenderCommandSetRenderTargetMulti>(record);
                    std::string line = "targets";
                    for (int i = 0; i < r.colorCount; ++i)
                        line +=
                            " " + Target(r.colorTypes[i], r.colorNameIDs[i], r.colorTargetIndices[i], native);
                    lines.push_back(line + " depth " +
                                    Target(r.depthType, r.depthNameID, r.depthTargetIndex, native));
                    break;
                }
                case RenderCommandType::kDrawMesh:
                {
                    const auto r = RecordOf<RenderCommandDrawMesh>(record);
                    // The material is written as its instance ID, so a test can tell the copy
                    // material from the temporal sheet's material.
                    lines.push_back("draw " + std::to_string(native.GetMaterials()[r.materialIndex]) +
                                    " pass " + std::to_string(r.shaderPass));
                    break;
                }
                default:
                    // A command of another kind still leaves a line, so an unexpected one makes
                    // the comparison fail instead of passing unseen.
                    lines.push_back("kind " + std::to_string(kind));
            }
        }
        // Emptying the buffer makes the next call show only what was recorded since this one. The
        // tests rely on that to check one step at a time.
        m_Buffer->Clear();
        return lines;
    }
    // Answers null both when the eye has no pair yet and when that half of the pair has not been
    // made.
    RA::RenderTexture* History(int eye, int id)
    {
        scripting::Array* eyeHistory = m_Taa->EyeHistory(eye);
        return eyeHistory != nullptr
                   ? static_cast<RA::RenderTexture*>(scripting::ArrayGetReference(eyeHistory, id))
                   : nullptr;
    }
    // The line expected for a full-screen copy, which is how a history is seeded from the source
    // and carried over to a new size.
    std::string Copy() const
    {
        return "draw " +
               std::to_string(Vantorel::Post::EffectUtils::get_triangleCopyMaterial()->GetInstanceID()) +
               " pass 0";
    }
    static std::string Id(RA::Object* object) { return std::to_string(object->GetInstanceID()); }
    // The two name IDs only have to differ from each other; they show up in the expected lines as
    // "temp 1001" and "temp 1002".
    static constexpr std::int32_t kSource = 1001;
    static constexpr std::int32_t kDestination = 1002;

    int m_SavedTargets = 0;
    // Read while the fixture is constructed, before SetUp or a test can change the format's
    // usages.
    std::uint32_t m_SavedMotionFormat = GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat];
    GraphicsSettings* m_GraphicsSettings = nullptr;
    Object* m_SavedGraphicsSettings = nullptr;
    TemporalAaPass* m_Taa = nullptr;
    RA::Camera* m_Camera = nullptr;
};

// Every operation once before the first test, so the runtime's first-use state (array classes,
// temporaries' pools) is in every test's baseline.
class TemporalAaWarmUp : public enginetests::WarmUpRun<TemporalAaPassTest>
{
protected:
    void Exercise() override
    {
        RA::Camera* camera = NewCamera();
        m_Context->m_Camera = camera;
        (void)m_Taa->IsSupported();
        m_Taa->ApplyJitter(m_Context);
        m_Taa->Render(m_Context);
        // The second Render goes through eye 1, so the stereo path and that eye's history have
        // also been used once.
        m_Context->stereo = true;
        m_Context->activeEye = 1;
        m_Taa->Render(m_Context);
        m_Taa->Release();
        // Called for its side effects: it empties the buffer and takes the reading helper through
        // its first use.
        Recorded();
    }
};
// The variable exists only so that its initialiser registers the warm-up before main starts;
// nothing reads it, hence maybe_unused.
[[maybe_unused]] const bool g_TemporalAaWarmUp = enginetests::AddTestWarmUp(
    []
    {
        TemporalAaWarmUp warm;
        warm.Run();
    });

TEST_F(TemporalAaPassTest, DefaultsAndSupport)
{
    EXPECT_EQ(m_Taa->spread, 0.75f);
    EXPECT_EQ(m_Taa->sharpen, 0.25f);
    EXPECT_EQ(m_Taa->stillBlend, 0.95f);
    EXPECT_EQ(m_Taa->motionBlend, 0.85f);
    EXPECT_TRUE(m_Taa->historyReset);
    EXPECT_EQ(m_Taa->sampleCounter, 0);
    EXPECT_EQ(m_Taa->GetCameraFlags(), 5);
    EXPECT_EQ(scripting::ArrayLength(m_Taa->targets), 2u);
    EXPECT_EQ(m_Taa->EyeHistory(0), nullptr);
    // Without motion vectors: not supported.
    ASSERT_FALSE(RA::SystemInfo::get_supportsMotionVectors());
    EXPECT_FALSE(m_Taa->IsSupported()) << "no motion vectors";
    EnableMotionVectors();
    ASSERT_TRUE(RA::SystemInfo::get_supportsMotionVectors());
    ASSERT_NE(RA::SystemInfo::get_graphicsDeviceType(), 8);
    EXPECT_TRUE(m_Taa->IsSupported());
    // One target is too few and two are enough, so checking both sides pins the limit at exactly
    // two.
    GetGraphicsCaps().maxRenderTargets = 1;
    EXPECT_FALSE(m_Taa->IsSupported()) << "one render target";
    GetGraphicsCaps().maxRenderTargets = 2;
    EXPECT_TRUE(m_Taa->IsSupported());

    // The context's question with a supported pass (the layer's is in EffectLayerTests).
    using Vantorel::Post::AntialiasingMode;
    m_Context->set_temporalAa(m_Taa);
    m_Context->set_antialiasing(AntialiasingMode::Temporal);
    // This holds only because motion vectors are enabled and two render targets are allowed by the
    // lines above. From here on one condition at a time is broken, with the scene view switched
    // back off before the mode is changed.
    EXPECT_TRUE(m_Context->TemporalAaActive());
    m_Context->set_sceneView(true);
    EXPECT_FALSE(m_Context->TemporalAaActive()) << "the scene view";
    m_Context->set_sceneView(false);
    m_Context->set_antialiasing(AntialiasingMode::Smaa);
    EXPECT_FALSE(m_Context->TemporalAaActive());
}

TEST_F(TemporalAaPassTest, TheEightOffsetsAreTheHaltonPointsAndRepeat)
{
    // The first point is 1/3 in base 3, and 1/3 - 1/2 = -1/6. This call uses up a point, so the
    // pass is released afterwards to set the counter back to 0 for the loop.
    EXPECT_NEAR(m_Taa->NextOffset().y, -1.0 / 6.0, 1e-6);
    m_Taa->Release();
    for (int round = 0; round < 2; ++round)
        for (int i = 1; i <= 8; ++i)
        {
            SCOPED_TRACE(std::to_string(round) + "/" + std::to_string(i));
            const RA::Vector2 offset = m_Taa->NextOffset();
            // The offsets are expected unscaled although spread is 0.75 by default: the scaling
            // happens later, where the projection is made.
            EXPECT_NEAR(offset.x, RadicalInverse(i, 2) - 0.5, 1e-6);
            EXPECT_NEAR(offset.y, RadicalInverse(i, 3) - 0.5, 1e-6);
            // The counter is advanced before it is used and wraps after the eighth point: i = 8
            // leaves 0, so the second round begins at the first point again.
            EXPECT_EQ(m_Taa->sampleCounter, i % 8);
        }
}

TEST_F(TemporalAaPassTest, TheJitteredProjectionKeepsItsOffsetInPixels)
{
    RA::Camera* camera = NewCamera();
    m_Taa->spread = 0.5f;
    m_Taa->sampleCounter = 2; // the third point: (1/4, 1/9) less 0.5
    // With a spread of 0.5 the third point gives x = (0.75 - 0.5) * 0.5 = 0.125 and y = (1/9 -
    // 0.5) * 0.5, about -0.1944.
    const RA::Vector2 offset{float((RadicalInverse(3, 2) - 0.5) * 0.5),
                             float((RadicalInverse(3, 3) - 0.5) * 0.5)};
    const RA::Matrix4x4 expected = Vantorel::Post::EffectUtils::PerspectiveWithJitter(camera, offset);
    const RA::Matrix4x4 made = m_Taa->JitteredProjection(camera);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(made.get_Item(i), expected.get_Item(i)) << i;
    // The projection takes the offset in pixels, while the kept jitter is a share of the camera's
    // size: at 320 pixels wide, 0.125 becomes 0.000390625.
    EXPECT_NEAR(m_Taa->jitter.x, offset.x / camera->get_pixelWidth(), 1e-7);
    EXPECT_NEAR(m_Taa->jitter.y, offset.y / camera->get_pixelHeight(), 1e-7);

    // A screen without pixels gets no jitter rather than an infinite one.
    m_Context->m_Camera = camera;
    // Only the width is zero, so each axis is seen to be guarded on its own. The counter stands at
    // 3, so the next point is (1/8, 4/9) less 0.5. Neither part is zero, so an x of 0 comes from
    // the missing width and not from the point.
    m_Context->screenWidth = 0;
    m_Context->screenHeight = 90;
    m_Taa->ApplyStereoJitter(m_Context);
    EXPECT_EQ(m_Taa->jitter.x, 0.0f);
    EXPECT_TRUE(std::isfinite(m_Taa->jitter.y));
    EXPECT_NE(m_Taa->jitter.y, 0.0f);

    // ApplyJitter keeps the plain projection and draws transparent objects with it.
    camera->ResetStereoProjectionMatrices();
    // Must be read before ApplyJitter, which changes the camera's projection; the reset above
    // first drops the stereo matrices.
    const RA::Matrix4x4 plain = camera->get_projectionMatrix();
    m_Taa->ApplyJitter(m_Context);
    const RA::Matrix4x4 kept = camera->get_nonJitteredProjectionMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(kept.get_Item(i), plain.get_Item(i)) << i;
    // Items are numbered down the columns, so 8 is row 0 of column 2.
    EXPECT_NE(camera->get_projectionMatrix().get_Item(8), plain.get_Item(8)) << "m02, the horizontal shift";
    EXPECT_FALSE(camera->get_useJitteredProjectionMatrixForTransparentRendering());
}

// A projection function replaces the built-in jittered projection; the jitter is kept as before.
TEST_F(TemporalAaPassTest, AProjectionOverrideReplacesTheJitteredProjection)
{
    using fixtures::ProjectionHandlers;
    EXPECT_EQ(m_Taa->projectionOverride, nullptr);
    RA::Camera* camera = NewCamera();
    m_Taa->spread = 0.5f;
    m_Taa->sampleCounter = 2;
    const RA::Vector2 offset{float((RadicalInverse(3, 2) - 0.5) * 0.5),
                             float((RadicalInverse(3, 3) - 0.5) * 0.5)};
    // The 2 is the number of parameters, the camera and the offset.
    scripting::MethodRecord* method =
        scripting::ClassGetMethodFromName(ProjectionHandlers::ManagedClass(), "Numbered", 2);
    ASSERT_NE(method, nullptr);
    // The method is static, so the delegate is made with a null target object.
    m_Taa->projectionOverride = static_cast<Vantorel::Post::ProjectionFunction*>(scripting::DelegateNew(
        Vantorel::Post::ProjectionFunction::ManagedClass(), nullptr, method, nullptr));
    ASSERT_NE(m_Taa->projectionOverride, nullptr);
    ProjectionHandlers::s_Calls = 0;
    const RA::Matrix4x4 made = m_Taa->JitteredProjection(camera);
    EXPECT_EQ(ProjectionHandlers::s_Calls, 1);
    EXPECT_EQ(ProjectionHandlers::s_Camera, camera);
    // The function receives the offset already scaled by spread and still in pixels, just as the
    // built-in projection does.
    EXPECT_NEAR(ProjectionHandlers::s_Offset.x, offset.x, 1e-7);
    EXPECT_NEAR(ProjectionHandlers::s_Offset.y, offset.y, 1e-7);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(made.get_Item(i), 100.0f + static_cast<float>(i)) << i;
    EXPECT_NEAR(m_Taa->jitter.x, offset.x / camera->get_pixelWidth(), 1e-7);
    EXPECT_NEAR(m_Taa->jitter.y, offset.y / camera->get_pixelHeight(), 1e-7);
    // Without it the built-in projection comes back.
    m_Taa->projectionOverride = nullptr;
    // The call above moved the counter on to 3. Setting it back to 2 draws the third point again,
    // so the same offset serves for the expected matrix.
    m_Taa->sampleCounter = 2;
    const RA::Matrix4x4 plain = m_Taa->JitteredProjection(camera);
    const RA::Matrix4x4 expected = Vantorel::Post::EffectUtils::PerspectiveWithJitter(camera, offset);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(plain.get_Item(i), expected.get_Item(i)) << i;
    // Still the single call from before: with the override cleared, the function was not asked
    // again.
    EXPECT_EQ(ProjectionHandlers::s_Calls, 1);
}

TEST_F(TemporalAaPassTest, TheHistoryIsSeededKeptAndResized)
{
    // After a reset: a new texture of the frame, named, bilinear, seeded from the source.
    RA::RenderTexture* first = m_Taa->EnsureHistory(1, m_Context);
    ASSERT_NE(first, nullptr);
    // Outside stereo the history belongs to eye 0.
    EXPECT_EQ(History(0, 1), first);
    EXPECT_EQ(first->get_width(), 64);
    EXPECT_EQ(first->get_height(), 32);
    EXPECT_EQ(Text(first->get_name()), "Temporal History 1");
    EXPECT_EQ(first->get_filterMode(), 1);
    // Seeding is three commands: the source is bound, the new history becomes the target, and the
    // copy is drawn.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"main := temp " + std::to_string(kSource),
                                                    "target texture " + Id(first), Copy()}));
    // Not reset, same size: kept, nothing recorded.
    m_Taa->historyReset = false;
    first->Create(); // made on the device when first drawn into; the null device draws nothing
    ASSERT_TRUE(first->IsCreated());
    EXPECT_EQ(m_Taa->EnsureHistory(1, m_Context), first);
    EXPECT_TRUE(Recorded().empty());
    // A new size: a new texture with the old one copied in.
    SetSize(32, 16);
    // The reset flag is still false here, so the size alone causes the new texture, and its
    // content comes from the old history and not from the source.
    RA::RenderTexture* resized = m_Taa->EnsureHistory(1, m_Context);
    ASSERT_NE(resized, nullptr);
    EXPECT_NE(resized, first);
    EXPECT_EQ(resized->get_width(), 32);
    EXPECT_EQ(History(0, 1), resized);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"main := texture " + Id(first),
                                                    "target texture " + Id(resized), Copy()}));
    // In stereo the eye is in the name, and each eye has its own pair.
    m_Context->stereo = true;
    m_Context->activeEye = 1;
    RA::RenderTexture* right = m_Taa->EnsureHistory(0, m_Context);
    EXPECT_EQ(Text(right->get_name()), "Temporal History 0 eye 1");
    EXPECT_EQ(History(1, 0), right);
    // Half 0 of eye 0 was never asked for in this test, so it is still null; the right eye's
    // texture did not land in the other eye's pair.
    EXPECT_EQ(History(0, 0), nullptr);
}

TEST_F(TemporalAaPassTest, RenderBlendsIntoTheDestinationAndTheNextHistory)
{
    RA::Camera* camera = NewCamera();
    m_Context->m_Camera = camera;
    // Set by hand, so no camera jitter is needed; both values are exact in binary and can be
    // compared without a tolerance below.
    m_Taa->jitter = RA::Vector2{0.125f, -0.25f};
    Vantorel::Post::EffectSheet* sheet = m_Cache->GetSheetOf(m_Resources->shaders->temporalAntialiasing);
    const std::string draw = "draw " + Id(sheet->get_sheetMaterial());
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        // Taken before Render, which moves it on. Afterwards it would name the other half of the
        // pair.
        const std::int32_t flip = m_Taa->Flips()[0];
        m_Taa->Render(m_Context);
        EXPECT_EQ(m_Taa->Flips()[0], (flip + 3) % 2);
        EXPECT_FALSE(m_Taa->historyReset);
        // With flip 0 the frame reads half 1 and writes half 0, and the flip becomes 1. The next
        // frame then reads half 0, which is the one just written, and writes half 1.
        RA::RenderTexture* read = History(0, (flip + 1) % 2);
        RA::RenderTexture* write = History(0, (flip + 2) % 2);
        ASSERT_NE(read, nullptr);
        ASSERT_NE(write, nullptr);
        std::vector<std::string> expected;
        // Both halves are missing on the first frame, so both are seeded, the read one first.
        // Later frames keep their size and are not reset, so their expected list holds only the
        // blend.
        if (frame == 0) // both seeded from the source
            for (RA::RenderTexture* seeded : {read, write})
            {
                expected.push_back("main := temp " + std::to_string(kSource));
                expected.push_back("target texture " + Id(seeded));
                expected.push_back(Copy());
            }
        expected.push_back("main := temp " + std::to_string(kSource));
        // One draw fills the destination and the next history together, with the source supplying
        // the depth.
        expected.push_back("targets temp " + std::to_string(kDestination) + " texture " + Id(write) +
                           " depth temp " + std::to_string(kSource));
        expected.push_back(draw + " pass 0");
        EXPECT_EQ(Recorded(), expected);
        // The device makes a temporary when it is first drawn into; the null device draws nothing.
        read->Create();
        write->Create();
        auto& block = *static_cast<ShaderPropertySheet*>(sheet->get_propertyBlock()->m_Ptr);
        const ShaderPropertyTexture* history = block.GetTexture(ShaderPropertyIds::Ids()->taaHistoryId);
        ASSERT_NE(history, nullptr);
        // The property sheet holds the native texture's ID, not the managed object, so the managed
        // history is followed to its native texture for the comparison.
        EXPECT_EQ(history->textureID,
                  static_cast<::Texture*>(NativePtrFromManagedObject(static_cast<scripting::Object*>(read)))
                      ->GetTextureID());
        float v[4] = {};
        block.GetVector(block.Find(ShaderPropertyIds::Ids()->taaJitterId, ShaderPropertyKind::Vector), v);
        EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{0.125f, -0.25f, 0, 0}));
        block.GetVector(block.Find(ShaderPropertyIds::Ids()->taaBlendId, ShaderPropertyKind::Vector), v);
        // The first two numbers are the pass's default stillBlend and motionBlend.
        EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{0.95f, 0.85f, 6000, 0}));
        EXPECT_EQ(
            block.GetFloat(block.Find(ShaderPropertyIds::Ids()->taaSharpnessId, ShaderPropertyKind::Float)),
            0.25f);
    }
    // An orthographic camera takes pass 1.
    camera->set_orthographic(true);
    m_Taa->Render(m_Context);
    // Only the last command is compared, since the choice of pass shows in the draw alone.
    EXPECT_EQ(Recorded().back(), draw + " pass 1");

    // Release: the history gone, the counters back, the next history a reset.
    m_Taa->sampleCounter = 5;
    // The counter was set to 5 by hand and Render had cleared the reset flag, so the 0 and the
    // true expected below are changes that Release made.
    m_Taa->Release();
    EXPECT_EQ(m_Taa->EyeHistory(0), nullptr);
    EXPECT_EQ(m_Taa->sampleCounter, 0);
    EXPECT_EQ(m_Taa->Flips()[0], 0);
    EXPECT_TRUE(m_Taa->historyReset);
}
} // namespace
} // namespace posttests
