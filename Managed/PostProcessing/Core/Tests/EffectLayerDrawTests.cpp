// The post-process layer's frame as command lists: the four buffers attached to their camera
// events, and the main buffer OnPreCull records for the cases that decide its shape (no effect,
// HDR off, NaN stopping off, custom effects before the built-ins in lists of one, two and three,
// grain through the composite), each against the list the layer's rules give, and a second frame
// recording the same list (target ids handed out from the first again).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/AmbientOcclusion.h"
#include "Managed/PostProcessing/Core/EffectDebugLayer.h"
#include "Managed/PostProcessing/Core/PostProcessDebug.h"
#include "Managed/PostProcessing/Core/EffectLayer.h"
#include "Managed/PostProcessing/Core/EffectProfile.h"
#include "Managed/PostProcessing/Core/Grain.h"
#include "Managed/PostProcessing/Core/Bloom.h"
#include "Managed/PostProcessing/Core/Vignette.h"
#include "Managed/PostProcessing/Core/TextureBlender.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "PlatformDependent/Linux/VR/SimulatedHeadset/SimulatedHeadset.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/VR/VRDevice.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "ScriptingRuntime/Registration.h"

namespace posttests::drawfixtures
{
using namespace Vantorel::Post;
namespace RR = RazezAraruz::Rendering;

// Custom effects before the built-ins; each renderer copies its source into its destination (B and C
// extend A so that one renderer type serves the three).
struct DrawProbeA : EffectSettings
{
    SCRIPTING_OBJECT(DrawProbeA, EffectSettings)
};
struct DrawProbeB : DrawProbeA
{
    SCRIPTING_OBJECT(DrawProbeB, DrawProbeA)
};
struct DrawProbeC : DrawProbeA
{
    SCRIPTING_OBJECT(DrawProbeC, DrawProbeA)
};
// After the opaque objects.
struct DrawOpaqueProbeA : DrawProbeA
{
    SCRIPTING_OBJECT(DrawOpaqueProbeA, DrawProbeA)
};
struct DrawOpaqueProbeB : DrawProbeA
{
    SCRIPTING_OBJECT(DrawOpaqueProbeB, DrawProbeA)
};
// After the built-ins.
struct DrawAfterProbe : DrawProbeA
{
    SCRIPTING_OBJECT(DrawAfterProbe, DrawProbeA)
};
struct DrawProbeRenderer : EffectRendererOf<DrawProbeA>
{
    SCRIPTING_OBJECT(DrawProbeRenderer, EffectRendererOf<DrawProbeA>)
    void RenderProbe(EffectRenderContext* context)
    {
        context->command->Blit(context->source, context->destination);
    }
    // The probes read the camera's normals.
    std::int32_t ProbeFlags() { return 2; }
};
} // namespace posttests::drawfixtures

using namespace posttests::drawfixtures;

SCRIPTING_CLASS(DrawProbeA, "PostTests", "DrawProbeA", enginetests::kExportTestAssembly)
{
    builder.Attribute<EffectAttribute>(DrawProbeRenderer::ManagedClass(), InjectionPoint::BeforeBuiltins,
                                       "Custom/DrawProbeA", true);
}
SCRIPTING_CLASS(DrawProbeB, "PostTests", "DrawProbeB", enginetests::kExportTestAssembly)
{
    builder.Attribute<EffectAttribute>(DrawProbeRenderer::ManagedClass(), InjectionPoint::BeforeBuiltins,
                                       "Custom/DrawProbeB", true);
}
SCRIPTING_CLASS(DrawProbeC, "PostTests", "DrawProbeC", enginetests::kExportTestAssembly)
{
    builder.Attribute<EffectAttribute>(DrawProbeRenderer::ManagedClass(), InjectionPoint::BeforeBuiltins,
                                       "Custom/DrawProbeC", true);
}
SCRIPTING_CLASS(DrawOpaqueProbeA, "PostTests", "DrawOpaqueProbeA", enginetests::kExportTestAssembly)
{
    builder.Attribute<EffectAttribute>(DrawProbeRenderer::ManagedClass(), InjectionPoint::AfterOpaque,
                                       "Custom/DrawOpaqueProbeA", true);
}
SCRIPTING_CLASS(DrawOpaqueProbeB, "PostTests", "DrawOpaqueProbeB", enginetests::kExportTestAssembly)
{
    builder.Attribute<EffectAttribute>(DrawProbeRenderer::ManagedClass(), InjectionPoint::AfterOpaque,
                                       "Custom/DrawOpaqueProbeB", true);
}
SCRIPTING_CLASS(DrawAfterProbe, "PostTests", "DrawAfterProbe", enginetests::kExportTestAssembly)
{
    builder.Attribute<EffectAttribute>(DrawProbeRenderer::ManagedClass(), InjectionPoint::AfterBuiltins,
                                       "Custom/DrawAfterProbe", true);
}
SCRIPTING_CLASS(DrawProbeRenderer, "PostTests", "DrawProbeRenderer", enginetests::kExportTestAssembly)
{
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderProbe);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, GetCameraFlags, ProbeFlags);
}

namespace posttests
{
namespace
{

class EffectLayerDrawTest : public PostObjectsTest
{
protected:
    void SetUp() override
    {
        PostObjectsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Graphics.Install(m_Device);
        m_Graphics.AllowRenderTargets();
        m_Physics = NewManagerObject<PhysicsManager>();
        ASSERT_NE(m_Physics, nullptr);
        m_Physics->Reset();
        SetManagerInContext(kManagerPhysicsManager, m_Physics);
        NewShader(kTriangleCopyShaderName);
        NewShader(kEngineBlitCopyShaderName);
        m_Resources = EffectResources::New();
        Track(m_Resources);
        m_Resources->shaders = ShaderRefs::New();
        m_Resources->computeShaders = ComputeShaderRefs::New();
        m_Resources->shaders->composite = NewShader("Vantorel/Post Composite");
        m_Resources->shaders->grainBaker = NewShader("Vantorel/Post Grain Baker");
        m_Resources->shaders->finalPass = NewShader("Vantorel/Post Final Pass");
        EffectVolumeManager::get_instance()->ReloadEffectTypes();
    }
    void TearDown() override
    {
        // The layer's sheets (their materials) go with it.
        if (m_Layer != nullptr && RazezAraruz::Object::op_Implicit(m_Layer))
            m_Layer->set_enabled(false);
        RunFrames(1);
        EffectVolumeManager::ReleaseInstance();
        PostObjectsTest::TearDown();
        SetManagerInContext(kManagerPhysicsManager, nullptr);
        m_Graphics.Restore();
    }
    template <class T>
    void TrackScript(T* component)
    {
        auto* native = static_cast<::MonoBehaviour*>(NativePtrFromManagedObject(component));
        if (native != nullptr && native->GetScriptPPtr().GetInstanceID() != 0)
            DestroyAtTearDown(native->GetScriptPPtr().GetInstanceID());
    }
    // A camera with the layer; the layer attaches its buffers when enabled.
    PostProcessLayer* NewLayer()
    {
        auto* object = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(NewGameObject("Camera")));
        m_Camera = object->AddComponent<RazezAraruz::Camera>();
        Track(m_Camera);
        auto* layer = object->AddComponent<PostProcessLayer>();
        EXPECT_NE(layer, nullptr);
        Track(layer);
        TrackScript(layer);
        if (layer != nullptr)
        {
            layer->volumeMask = 1;
            layer->resources = m_Resources;
        }
        return layer;
    }
    // A global volume on layer 0 whose profile turns the given effects on.
    void NewVolume(const std::vector<scripting::ClassRecord*>& effects, float grainStrength = 0.0f)
    {
        auto* object = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(NewGameObject("Volume")));
        auto* volume = object->AddComponent<PostProcessVolume>();
        ASSERT_NE(volume, nullptr);
        m_Volume = volume;
        Track(volume);
        TrackScript(volume);
        volume->isGlobal = true;
        volume->weight = 1.0f;
        EffectProfile* profile = RazezAraruz::ScriptableObject::CreateInstance<EffectProfile>();
        Track(profile);
        for (scripting::ClassRecord* klass : effects)
        {
            EffectSettings* settings = profile->AddSettingsOfClass(klass);
            ASSERT_NE(settings, nullptr);
            Track(settings);
            settings->enabled->overridden = true;
            if (klass == Grain::ManagedClass())
            {
                auto* grain = static_cast<Grain*>(settings);
                grain->strength->value = grainStrength;
                grain->strength->overridden = true;
            }
        }
        volume->sharedProfile = profile;
    }

    std::string Material(std::int32_t id) const
    {
        auto found = m_Names.find(id);
        return found != m_Names.end() ? found->second : "material " + std::to_string(id);
    }
    std::string Target(int type, int nameID) const
    {
        const bool temporary =
            type == kBuiltinRTPropertyName || type == static_cast<int>(RR::RenderTargetKind::PropertyName);
        if (temporary)
        {
            auto found = m_Targets.find(nameID);
            return found != m_Targets.end() ? found->second : "id " + std::to_string(nameID);
        }
        return type == static_cast<int>(RR::RenderTargetKind::CameraTarget)
                   ? "camera"
                   : "builtin " + std::to_string(type);
    }
    // The buffer's temporaries, blits, set-targets and draws as text (the pool's ids by name).
    std::vector<std::string> Recorded(RR::CommandBuffer* buffer)
    {
        m_Names.clear();
        m_Names[EffectUtils::get_engineBlitMaterial()->GetInstanceID()] = "engine-blit";
        m_Names[EffectUtils::get_triangleCopySheet()->get_sheetMaterial()->GetInstanceID()] = "triangle-copy";
        if (m_Layer != nullptr && m_Layer->sheets != nullptr)
            m_Names[m_Layer->sheets->GetSheetOf(m_Resources->shaders->composite)
                        ->get_sheetMaterial()
                        ->GetInstanceID()] = "composite";
        if (m_Layer != nullptr && m_Layer->sheets != nullptr)
            m_Names[m_Layer->sheets->GetSheetOf(m_Resources->shaders->finalPass)
                        ->get_sheetMaterial()
                        ->GetInstanceID()] = "final";
        m_Targets.clear();
        for (int i = 0; i <= 8; ++i)
            m_Targets[RazezAraruz::Shader::PropertyToID(
                scripting::StringNew(("_PostTarget" + std::to_string(i)).c_str()))] = "T" + std::to_string(i);
        std::vector<std::string> lines;
        auto& native = *static_cast<RenderingCommandBuffer*>(buffer->m_Ptr);
        const AlignedGrowableBuffer& stream = native.GetStream();
        RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
        std::int32_t kind = 0;
        const unsigned char* record = nullptr;
        std::size_t payload = 0;
        while (reader.Next(kind, record, payload) && record != nullptr)
        {
            switch (static_cast<RenderCommandType>(kind))
            {
                case RenderCommandType::kGetTemporaryRT:
                {
                    const auto r = RecordOf<RenderCommandGetTemporaryRT>(record);
                    lines.push_back("get " + Target(kBuiltinRTPropertyName, r.nameID));
                    break;
                }
                case RenderCommandType::kReleaseTemporaryRT:
                {
                    const auto r = RecordOf<RenderCommandNameID>(record);
                    lines.push_back("release " + Target(kBuiltinRTPropertyName, r.nameID));
                    break;
                }
                case RenderCommandType::kSetGlobalTexture:
                {
                    const auto r = RecordOf<RenderCommandSetGlobalTexture>(record);
                    if (r.nameID == ShaderPropertyIds::Ids()->mainTextureId)
                        lines.push_back("source " + Target(r.identifierType, r.identifierNameID));
                    break;
                }
                case RenderCommandType::kSetRenderTarget:
                {
                    const auto r = RecordOf<RenderCommandSetRenderTarget>(record);
                    lines.push_back("target " + Target(r.identifierType, r.identifierNameID));
                    break;
                }
                case RenderCommandType::kSetRenderTargetMulti:
                {
                    const auto r = RecordOf<RenderCommandSetRenderTargetMulti>(record);
                    std::string line = "targets";
                    for (int i = 0; i < r.colorCount; ++i)
                        line += " " + Target(r.colorTypes[i], r.colorNameIDs[i]);
                    lines.push_back(line + " depth " + Target(r.depthType, r.depthNameID));
                    break;
                }
                case RenderCommandType::kDrawMesh:
                {
                    const auto r = RecordOf<RenderCommandDrawMesh>(record);
                    lines.push_back("draw " + Material(native.GetMaterials()[r.materialIndex]) + " pass " +
                                    std::to_string(r.shaderPass));
                    break;
                }
                case RenderCommandType::kBlit:
                {
                    const auto r = RecordOf<RenderCommandBlit>(record);
                    lines.push_back("blit " + Target(r.sourceType, r.sourceNameID) + " -> " +
                                    Target(r.destinationType, r.destinationNameID) +
                                    (r.materialIndex < 0 || r.shaderPass < 0
                                         ? std::string()
                                         : " " + Material(native.GetMaterials()[r.materialIndex]) + " pass " +
                                               std::to_string(r.shaderPass)));
                    break;
                }
                default:
                    break;
            }
        }
        return lines;
    }
    static bool KeywordOn(EffectSheet* sheet, const char* keyword)
    {
        auto* material = static_cast<::Material*>(NativePtrFromManagedObject(sheet->get_sheetMaterial()));
        return material != nullptr && MaterialIsKeywordEnabled(*material, keyword);
    }
    std::vector<std::string> Frame()
    {
        m_Layer->OnPreCull();
        return Recorded(m_Layer->cmdMain);
    }
    // The composite pass drawn from `from` into the camera target.
    static std::vector<std::string> CompositeFrom(const std::string& from)
    {
        return {"source " + from, "target camera", "draw composite pass 0"};
    }
    static std::vector<std::string> Join(std::vector<std::vector<std::string>> parts)
    {
        std::vector<std::string> all;
        for (auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    GfxDeviceNull m_Device;
    enginetests::GraphicsTestState m_Graphics;
    PhysicsManager* m_Physics = nullptr;
    EffectResources* m_Resources = nullptr;
    RazezAraruz::Camera* m_Camera = nullptr;
    PostProcessLayer* m_Layer = nullptr;
    PostProcessVolume* m_Volume = nullptr;
    std::map<std::int32_t, std::string> m_Names;
    std::map<std::int32_t, std::string> m_Targets;
};

// The keywords and names a frame registers for the process are registered once before the leak
// listener's first count: a plain frame and an FXAA frame of each quality with the grain on.
class EffectLayerDrawWarmUp : public enginetests::WarmUpRun<EffectLayerDrawTest>
{
protected:
    void Exercise() override
    {
        m_Layer = NewLayer();
        NewVolume({Grain::ManagedClass(), DrawAfterProbe::ManagedClass()}, 0.5f);
        for (AntialiasingMode mode : {AntialiasingMode::None, AntialiasingMode::Fxaa, AntialiasingMode::Fxaa})
        {
            m_Layer->antialiasing = mode;
            m_Layer->fxaa->reducedQuality = !m_Layer->fxaa->reducedQuality;
            m_Layer->fxaa->preserveAlpha = true;
            (void)Frame();
            (void)Recorded(m_Layer->cmdOpaque);
        }
        m_Layer->set_enabled(false);
        m_Volume->set_enabled(false);
        RunFrames(2);
    }
};
[[maybe_unused]] const bool g_LayerDrawWarmUp = enginetests::AddTestWarmUp(
    []
    {
        EffectLayerDrawWarmUp warm;
        warm.Run();
    });

TEST_F(EffectLayerDrawTest, EnablingAttachesTheFourBuffersAtTheirEventsAndForcesATarget)
{
    m_Layer = NewLayer();
    ASSERT_NE(m_Layer, nullptr);
    EXPECT_EQ(m_Layer->targetCamera, m_Camera);
    EXPECT_TRUE(static_cast<::Camera*>(NativePtrFromManagedObject(m_Camera))->GetForceIntoRT());
    const struct
    {
        std::int32_t event;
        RR::CommandBuffer* buffer;
        const char* name;
    } cases[] = {{kEventBeforeReflections, m_Layer->cmdBeforeReflections, kLayerAoBufferName},
                 {kEventBeforeLighting, m_Layer->cmdBeforeLighting, kLayerAoBufferName},
                 {kEventOpaque, m_Layer->cmdOpaque, kLayerOpaqueBufferName},
                 {kEventMain, m_Layer->cmdMain, kLayerMainBufferName}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.event);
        ASSERT_NE(c.buffer, nullptr);
        EXPECT_EQ(std::string(static_cast<RenderingCommandBuffer*>(c.buffer->m_Ptr)->GetName().c_str()),
                  c.name);
        scripting::Array* attached = m_Camera->GetCommandBuffers(static_cast<RR::CameraEvent>(c.event));
        ASSERT_EQ(scripting::ArrayLength(attached), 1u);
        EXPECT_EQ(static_cast<RR::CommandBuffer*>(scripting::ArrayGetReference(attached, 0))->m_Ptr,
                  c.buffer->m_Ptr);
    }
    m_Layer->set_enabled(false);
    for (const auto& c : cases)
        EXPECT_EQ(scripting::ArrayLength(m_Camera->GetCommandBuffers(static_cast<RR::CameraEvent>(c.event))),
                  0u)
            << c.event;
    // Enabled again, the same four buffers go back, one at each event.
    m_Layer->set_enabled(true);
    for (const auto& c : cases)
    {
        scripting::Array* attached = m_Camera->GetCommandBuffers(static_cast<RR::CameraEvent>(c.event));
        ASSERT_EQ(scripting::ArrayLength(attached), 1u) << c.event;
        EXPECT_EQ(static_cast<RR::CommandBuffer*>(scripting::ArrayGetReference(attached, 0))->m_Ptr,
                  c.buffer->m_Ptr);
    }
}

// Without a camera on its object the layer attaches nothing and records nothing, and asking again
// at each pre-cull makes no further buffers.
TEST_F(EffectLayerDrawTest, ALayerWithoutACameraWaitsWithoutMakingBuffers)
{
    auto* object = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(NewGameObject("No Camera")));
    m_Layer = object->AddComponent<PostProcessLayer>();
    ASSERT_NE(m_Layer, nullptr);
    Track(m_Layer);
    TrackScript(m_Layer);
    EXPECT_EQ(m_Layer->targetCamera, nullptr);
    RR::CommandBuffer* main = m_Layer->cmdMain;
    ASSERT_NE(main, nullptr);
    for (int frame = 0; frame < 3; ++frame)
    {
        m_Layer->OnPreCull();
        EXPECT_EQ(m_Layer->cmdMain, main);
        EXPECT_EQ(m_Layer->targetCamera, nullptr);
        EXPECT_TRUE(Recorded(main).empty());
    }
}

// The main buffer for the built-ins alone: the camera target copied into T0 (NaN-stopping pass 1
// only when the layer kills NaNs and the format holds them), then the composite back into it.
TEST_F(EffectLayerDrawTest, WithoutEffectsTheMainBufferCopiesTheTargetAndCompositesItBack)
{
    const struct
    {
        bool hdr;
        bool killNaNs;
        int copyPass;
    } cases[] = {{true, true, 1}, {false, true, 0}, {true, false, 0}, {false, false, 0}};
    m_Layer = NewLayer();
    ASSERT_NE(m_Layer, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("hdr ") + (c.hdr ? "on" : "off") + ", killNaNs " +
                     (c.killNaNs ? "on" : "off"));
        m_Camera->set_allowHDR(c.hdr);
        m_Layer->killNaNs = c.killNaNs;
        const std::vector<std::string> expected =
            Join({{"get T0", "target T0",
                   "blit camera -> builtin 1 engine-blit pass " + std::to_string(c.copyPass)},
                  CompositeFrom("T0"),
                  {"release T0"}});
        EXPECT_EQ(Frame(), expected);
        // The next frame records the same list: the pool starts again and no NaN flag is left.
        EXPECT_EQ(Frame(), expected);
        EXPECT_FALSE(m_Layer->nanKilled);
        EXPECT_TRUE(m_Layer->settingsDirty);
    }
    // Nothing is recorded for the opaque and deferred events without effects there.
    EXPECT_TRUE(Recorded(m_Layer->cmdOpaque).empty());
    EXPECT_TRUE(Recorded(m_Layer->cmdBeforeReflections).empty());
    EXPECT_TRUE(Recorded(m_Layer->cmdBeforeLighting).empty());
}

// Custom effects before the built-ins render into the point's own target T1, one straight from the
// copy T0, two through T2, three through T2 and T3 (T3 requested only then); the composite reads T1.
TEST_F(EffectLayerDrawTest, EffectsBeforeTheBuiltinsPingPongIntoThePointsTarget)
{
    const struct
    {
        std::vector<scripting::ClassRecord*> effects;
        std::vector<std::string> chain;
    } cases[] = {
        {{DrawProbeA::ManagedClass()}, {"get T1", "blit T0 -> T1"}},
        {{DrawProbeA::ManagedClass(), DrawProbeB::ManagedClass()},
         {"get T1", "get T2", "blit T0 -> T2", "blit T2 -> T1", "release T2"}},
        {{DrawProbeA::ManagedClass(), DrawProbeB::ManagedClass(), DrawProbeC::ManagedClass()},
         {"get T1", "get T2", "get T3", "blit T0 -> T2", "blit T2 -> T3", "blit T3 -> T1", "release T2",
          "release T3"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.effects.size());
        m_Layer = NewLayer();
        ASSERT_NE(m_Layer, nullptr);
        NewVolume(c.effects);
        const std::vector<std::string> expected =
            Join({{"get T0", "target T0", "blit camera -> builtin 1 engine-blit pass 1"},
                  c.chain,
                  CompositeFrom("T1"),
                  {"release T1", "release T0"}});
        std::vector<std::string> got;
        scripting::Exception* raised = Raised([&] { got = Frame(); });
        ASSERT_EQ(raised, nullptr) << Text(raised->GetMessage());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(Frame(), expected);
        m_Layer->set_enabled(false);
        RunFrames(1);
    }
}

// Custom effects after the opaque objects run in the opaque buffer: the camera target copied into T0
// (NaN-stopping pass), then the list from T0 back into the camera target (two through T1); the
// main buffer's chain follows with the next ids.
TEST_F(EffectLayerDrawTest, EffectsAfterTheOpaqueObjectsChainFromACopyBackIntoTheCameraTarget)
{
    const struct
    {
        std::vector<scripting::ClassRecord*> effects;
        std::vector<std::string> opaque;
    } cases[] = {
        {{DrawOpaqueProbeA::ManagedClass()},
         {"get T0", "target T0", "blit camera -> builtin 1 engine-blit pass 1", "blit T0 -> camera",
          "release T0"}},
        {{DrawOpaqueProbeA::ManagedClass(), DrawOpaqueProbeB::ManagedClass()},
         {"get T0", "target T0", "blit camera -> builtin 1 engine-blit pass 1", "get T1", "blit T0 -> T1",
          "blit T1 -> camera", "release T1", "release T0"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.effects.size());
        m_Layer = NewLayer();
        ASSERT_NE(m_Layer, nullptr);
        NewVolume(c.effects);
        for (int frame = 0; frame < 2; ++frame)
        {
            const std::vector<std::string> main = Frame();
            EXPECT_EQ(Recorded(m_Layer->cmdOpaque), c.opaque);
            const std::string copy = c.effects.size() == 1 ? "T1" : "T3";
            EXPECT_EQ(main,
                      Join({{"get " + copy, "target " + copy, "blit camera -> builtin 1 engine-blit pass 1"},
                            CompositeFrom(copy),
                            {"release " + copy}}));
        }
        m_Layer->set_enabled(false);
        RunFrames(1);
    }
}

// The final pass follows the composite when FXAA is on or effects run after the built-ins: the
// composite writes T1, the after-effects T2, and the final pass the camera target. SMAA without its
// programs and stopping before grading leave the composite the last pass.
TEST_F(EffectLayerDrawTest, TheFinalPassRunsForFxaaAndEffectsAfterTheBuiltins)
{
    const std::vector<std::string> copy = {"get T0", "target T0",
                                           "blit camera -> builtin 1 engine-blit pass 1"};
    const std::vector<std::string> plain = Join({copy, CompositeFrom("T0"), {"release T0"}});
    const struct
    {
        const char* name;
        AntialiasingMode mode;
        bool reduced;
        bool stop;
        bool after;
        std::vector<std::string> expected;
        const char* keyword;
    } cases[] = {
        {"fxaa", AntialiasingMode::Fxaa, false, false, false,
         Join({copy,
               {"get T1", "source T0", "target T1", "draw composite pass 0", "source T1", "target camera",
                "draw final pass 0", "release T1", "release T0"}}),
         kFxaaKeyword},
        {"fxaa reduced", AntialiasingMode::Fxaa, true, false, false,
         Join({copy,
               {"get T1", "source T0", "target T1", "draw composite pass 0", "source T1", "target camera",
                "draw final pass 0", "release T1", "release T0"}}),
         kFxaaLowKeyword},
        {"after effect", AntialiasingMode::None, false, false, true,
         Join(
             {copy,
              {"get T1", "source T0", "target T1", "draw composite pass 0", "get T2", "blit T1 -> T2",
               "release T1", "source T2", "target camera", "draw final pass 0", "release T2", "release T0"}}),
         nullptr},
        {"fxaa stopped before grading", AntialiasingMode::Fxaa, false, true, true, plain, nullptr},
        {"smaa without its programs", AntialiasingMode::Smaa, false, false, false, plain, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Layer = NewLayer();
        ASSERT_NE(m_Layer, nullptr);
        m_Layer->antialiasing = c.mode;
        m_Layer->fxaa->reducedQuality = c.reduced;
        m_Layer->stopBeforeGrading = c.stop;
        if (c.after)
            NewVolume({DrawAfterProbe::ManagedClass()});
        EXPECT_EQ(Frame(), c.expected);
        EXPECT_EQ(Frame(), c.expected);
        EffectSheet* final = m_Layer->sheets->GetSheetOf(m_Resources->shaders->finalPass);
        for (const char* keyword : {kFxaaKeyword, kFxaaLowKeyword, kFxaaKeepAlphaKeyword})
            EXPECT_EQ(KeywordOn(final, keyword), c.keyword != nullptr && std::string(keyword) == c.keyword)
                << keyword;
        m_Layer->set_enabled(false);
        if (c.after)
            m_Volume->set_enabled(false);
        RunFrames(1);
    }
}

// The pre-cull undoes last frame's projection (jitter) on a camera without physical properties;
// after rendering, a frame without temporal anti-aliasing leaves the projection alone.
TEST_F(EffectLayerDrawTest, PreCullResetsTheProjectionAndPostRenderKeepsItWithoutTemporalAa)
{
    m_Layer = NewLayer();
    ASSERT_NE(m_Layer, nullptr);
    const RazezAraruz::Matrix4x4 own = m_Camera->get_projectionMatrix();
    RazezAraruz::Matrix4x4 moved = own;
    moved.m02 += 0.25f;
    m_Camera->set_projectionMatrix(moved);
    m_Layer->OnPostRender();
    EXPECT_EQ(m_Camera->get_projectionMatrix().m02, moved.m02) << "no temporal pass ran";
    m_Layer->OnPreCull();
    EXPECT_EQ(m_Camera->get_projectionMatrix().m02, own.m02);
    EXPECT_EQ(m_Camera->get_nonJitteredProjectionMatrix().m02, own.m02);
    m_Layer->OnPreRender();
    EXPECT_EQ(Recorded(m_Layer->cmdMain),
              Join({{"get T0", "target T0", "blit camera -> builtin 1 engine-blit pass 1"},
                    CompositeFrom("T0"),
                    {"release T0"}}))
        << "a mono camera records once";
}

// The camera's depth-texture flags gain those of the effects that run (the probes read normals, 2);
// flags the camera had stay, and none is taken away when the effect stops.
TEST_F(EffectLayerDrawTest, RunningEffectsAddTheirCameraFlags)
{
    m_Layer = NewLayer();
    ASSERT_NE(m_Layer, nullptr);
    m_Camera->set_depthTextureMode(1);
    (void)Frame();
    EXPECT_EQ(m_Camera->get_depthTextureMode(), 1) << "no effect runs";
    NewVolume({DrawProbeA::ManagedClass()});
    (void)Frame(); // the blend of this frame turns the probe on
    (void)Frame();
    EXPECT_EQ(m_Camera->get_depthTextureMode(), 3);
    m_Volume->set_enabled(false);
    (void)Frame();
    (void)Frame();
    EXPECT_EQ(m_Camera->get_depthTextureMode(), 3) << "flags are only added";
}

// Temporal anti-aliasing where the device has motion vectors and several render targets: the
// pre-cull jitters the camera's projection by the first of the eight offsets (kept non-jittered
// beside it), the pass resolves the camera copy into its own temporary before the built-ins, which
// read that; the post-render gives the camera its own projection back. Without motion vectors the
// pass is not supported and the frame is the plain one.
TEST_F(EffectLayerDrawTest, TemporalAaResolvesBeforeTheBuiltinsAndJittersTheCamera)
{
    m_Layer = NewLayer();
    ASSERT_NE(m_Layer, nullptr);
    m_Resources->shaders->temporalAntialiasing = NewShader("Vantorel/Post Temporal AA");
    m_Layer->antialiasing = AntialiasingMode::Temporal;
    const std::vector<std::string> copy = {"get T0", "target T0",
                                           "blit camera -> builtin 1 engine-blit pass 1"};
    EXPECT_EQ(Frame(), Join({copy, CompositeFrom("T0"), {"release T0"}})) << "no motion vectors";
    EXPECT_EQ(m_Layer->temporalAa->get_sampleCounter(), 0);

    const int savedTargets = GetGraphicsCaps().maxRenderTargets;
    const auto savedMotion = GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat];
    Object* savedSettings = GetManagerPtrFromContext(kManagerGraphicsSettings);
    auto* settings = NewManagerObject<GraphicsSettings>();
    ASSERT_NE(settings, nullptr);
    SetManagerInContext(kManagerGraphicsSettings, settings);
    auto* motion = static_cast<::Shader*>(NewObjectOfType(::Shader::GetClassRuntimeType()));
    DestroyAtTearDown(motion->GetInstanceID());
    enginetests::BuildTestShader(*motion, "Vantorel/Tests/Layer Motion", 1, false);
    BuiltinShaderSettings& setting = settings->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors);
    setting.m_Shader = PPtr<ShaderClassKey>::FromInstanceID(motion->GetInstanceID());
    setting.m_Mode = kBuiltinShaderModeBuiltin;
    GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] |= kFormatUsageRender;
    GetGraphicsCaps().maxRenderTargets = 8;
    ASSERT_TRUE(m_Layer->temporalAa->IsSupported());
    ASSERT_EQ(m_Camera->get_pixelHeight(), 0);
    EXPECT_EQ(Frame(), Join({copy, CompositeFrom("T0"), {"release T0"}})) << "a camera without pixels";

    auto* target = static_cast<RazezAraruz::RenderTexture*>(
        scripting::ObjectNew(RazezAraruz::RenderTexture::ManagedClass()));
    target->ConstructWithDepth(320, 180, 0);
    Track(target);
    m_Camera->set_targetTexture(target);
    const RazezAraruz::Matrix4x4 own = m_Camera->get_projectionMatrix();
    const std::vector<std::string> lines = Frame();
    // The first offset is (0, -1/6) of a pixel times the spread: only the vertical term moves.
    const float height = static_cast<float>(m_Camera->get_pixelHeight());
    ASSERT_GT(height, 0.0f);
    EXPECT_EQ(m_Camera->get_nonJitteredProjectionMatrix().m12, own.m12);
    EXPECT_NEAR(m_Camera->get_projectionMatrix().m12 - own.m12,
                2.0f * (-1.0f / 6.0f) * m_Layer->temporalAa->spread / height, 1e-6f);
    EXPECT_EQ(m_Camera->get_projectionMatrix().m02, own.m02);
    EXPECT_EQ(m_Layer->temporalAa->get_sampleCounter(), 1);
    EXPECT_EQ(m_Camera->get_depthTextureMode() & 5, 5) << "depth and motion vectors";
    // Its temporary T1 is taken after the copy T0 (which the main buffer keeps to its end), the
    // pass reads T0, and the built-ins read T1, which goes before T0.
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              Join({copy, {"get T1"}}));
    const std::vector<std::string> tail(lines.end() - 5, lines.end());
    EXPECT_EQ(tail, Join({CompositeFrom("T1"), {"release T1", "release T0"}}));
    const auto composite = lines.end() - 3;
    const std::string taaDraw =
        "draw material " +
        std::to_string(
            m_Layer->sheets->GetSheetOf(m_Resources->shaders->temporalAntialiasing)->get_sheetMaterial()->GetInstanceID()) +
        " pass 0";
    const auto drawn = std::find(lines.begin(), lines.end(), taaDraw);
    ASSERT_NE(drawn, lines.end()) << "the perspective pass";
    EXPECT_LT(drawn, composite);
    EXPECT_NE(std::find(lines.begin(), drawn, "source T0"), drawn) << "the pass reads the copy";
    m_Layer->OnPostRender();
    EXPECT_EQ(m_Camera->get_projectionMatrix().m12, own.m12) << "the post-render undoes the jitter";

    m_Layer->set_enabled(false); // releases the history
    RunFrames(1);
    m_Camera->set_targetTexture(nullptr);
    GetRenderBufferManager().Cleanup();
    GetGraphicsCaps().maxRenderTargets = savedTargets;
    GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] = savedMotion;
    SetManagerInContext(kManagerGraphicsSettings, savedSettings);
}

// The process-wide texture blender follows the layer's frames: it records into the opaque buffer
// while that is recorded and into the main buffer for the chain, with the layer's sheets; a texture
// taken in one frame moves to the recycled list at that frame's end and is destroyed at the end of
// the next frame that did not take it; disabling the layer releases every texture it holds.
TEST_F(EffectLayerDrawTest, TheTextureBlenderFollowsTheLayersFrames)
{
    m_Layer = NewLayer();
    ASSERT_NE(m_Layer, nullptr);
    TextureBlender* blender = TextureBlender::get_instance();
    ASSERT_NE(blender, nullptr);
    (void)Frame();
    EXPECT_EQ(blender->command, m_Layer->cmdMain);
    EXPECT_EQ(blender->sheets, m_Layer->sheets);
    EXPECT_EQ(blender->resources, m_Resources);
    RazezAraruz::RenderTexture* taken = blender->Acquire(0, 8, 8, 1, false, false);
    ASSERT_NE(taken, nullptr);
    ASSERT_EQ(blender->inUse->m_Size, 1);
    (void)Frame();
    EXPECT_EQ(blender->inUse->m_Size, 0);
    ASSERT_EQ(blender->recycled->m_Size, 1);
    EXPECT_EQ(blender->recycled->Data()[0], taken);
    (void)Frame();
    EXPECT_EQ(blender->recycled->m_Size, 0) << "not taken again: destroyed";
    RazezAraruz::RenderTexture* held = blender->Acquire(0, 8, 8, 1, false, false);
    ASSERT_NE(held, nullptr);
    m_Layer->set_enabled(false);
    EXPECT_EQ(blender->inUse->m_Size, 0);
    EXPECT_EQ(blender->recycled->m_Size, 0);
    EXPECT_EQ(blender->command, nullptr) << "the disabled layer's buffer is let go";
    RunFrames(1); // destroys run at the next frame
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(taken));
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(held));
}

// Grain bakes its lookup before the composite and enables its keyword there; at strength 0 it is
// off and the frame is the plain one.
// A steady frame (FXAA keeping alpha, grain, an effect after the built-ins) hands the managed calls
// kept names and ids: many frames move the collector's count of allocated bytes by nothing.
TEST_F(EffectLayerDrawTest, ASteadyFrameAllocatesNoManagedMemory)
{
    m_Layer = NewLayer();
    ASSERT_NE(m_Layer, nullptr);
    m_Layer->antialiasing = AntialiasingMode::Fxaa;
    m_Layer->fxaa->preserveAlpha = true;
    NewVolume({Grain::ManagedClass(), DrawAfterProbe::ManagedClass()}, 0.5f);
    for (int i = 0; i < 4; ++i)
        m_Layer->OnPreCull();
    const std::size_t before = scripting::HeapAllocatedBytes();
    for (int i = 0; i < 500; ++i)
        m_Layer->OnPreCull();
    EXPECT_EQ(scripting::HeapAllocatedBytes() - before, 0u);
    // The frame is the one the names are for.
    EffectSheet* final = m_Layer->sheets->GetSheetOf(m_Resources->shaders->finalPass);
    EXPECT_TRUE(KeywordOn(final, kFxaaKeyword));
    EXPECT_TRUE(KeywordOn(final, kFxaaKeepAlphaKeyword));
    EXPECT_TRUE(KeywordOn(m_Layer->sheets->GetSheetOf(m_Resources->shaders->composite), kGrainKeyword));
}

TEST_F(EffectLayerDrawTest, GrainBakesItsLookupAndTurnsOnTheCompositesKeyword)
{
    m_Layer = NewLayer();
    ASSERT_NE(m_Layer, nullptr);
    NewVolume({Grain::ManagedClass()}, 0.5f);
    const std::vector<std::string> lines = Frame();
    ASSERT_GE(lines.size(), 7u);
    const std::vector<std::string> head(lines.begin(), lines.begin() + 3);
    EXPECT_EQ(head, (std::vector<std::string>{"get T0", "target T0",
                                              "blit camera -> builtin 1 engine-blit pass 1"}));
    // The lookup is drawn by the grain program into a render texture of its own, then the composite.
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, Join({CompositeFrom("T0"), {"release T0"}}));
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "draw material " +
                            std::to_string(m_Layer->sheets->GetSheetOf(m_Resources->shaders->grainBaker)
                                               ->get_sheetMaterial()
                                               ->GetInstanceID()) +
                            " pass 1"),
              lines.end());
    EffectSheet* composite = m_Layer->sheets->GetSheetOf(m_Resources->shaders->composite);
    EXPECT_TRUE(KeywordOn(composite, kGrainKeyword));
    EXPECT_TRUE(KeywordOn(composite, kFinalPassKeyword));

    static_cast<Grain*>(m_Layer->GetBundle<Grain>()->get_settings())->strength->value = 0.0f;
    auto* volumeGrain = static_cast<Grain*>(
        static_cast<EffectProfile*>(
            EffectVolumeManager::get_instance()->GetHighestPriorityVolume(m_Layer)->sharedProfile)
            ->At(0));
    volumeGrain->strength->value = 0.0f;
    EXPECT_EQ(Frame(), Join({{"get T0", "target T0", "blit camera -> builtin 1 engine-blit pass 1"},
                             CompositeFrom("T0"),
                             {"release T0"}}));
    EXPECT_FALSE(KeywordOn(composite, kGrainKeyword));
}
// Ambient occlusion through the layer: an HDR deferred camera renders it before the reflections and
// composites it into G-buffer 0 and the camera target before the lighting; a forward camera (or a
// deferred one without HDR) draws it over the opaque image instead.
TEST_F(EffectLayerDrawTest, AmbientOcclusionGoesIntoTheGBufferOnlyForAnHdrDeferredCamera)
{
    GetGraphicsCaps().hasDeferredRenderLoop = true;
    GetGraphicsCaps().maxRenderTargets = 4;
    m_Resources->shaders->scalableAO = NewShader("Vantorel/Tests/Post Scalable Occlusion");
    m_Layer = NewLayer();
    ASSERT_NE(m_Layer, nullptr);
    // A camera of 64 x 48 pixels: the occlusion result follows its size.
    auto* target = static_cast<RazezAraruz::RenderTexture*>(
        scripting::ObjectNew(RazezAraruz::RenderTexture::ManagedClass()));
    target->ConstructWithDepth(64, 48, 24);
    Track(target);
    m_Camera->set_targetTexture(target);
    NewVolume({AmbientOcclusion::ManagedClass()});
    auto* volumeAo =
        static_cast<AmbientOcclusion*>(static_cast<EffectProfile*>(m_Volume->sharedProfile)->At(0));
    ASSERT_NE(volumeAo, nullptr);
    volumeAo->method->value = OcclusionMethod::Standard;
    volumeAo->method->overridden = true;
    volumeAo->darkness->value = 1.0f;
    volumeAo->darkness->overridden = true;
    struct Case
    {
        int path;
        bool hdr;
        bool ambientOnly;
    };
    for (const Case& c : {Case{3, true, true}, Case{1, true, false}, Case{3, false, false}})
    {
        SCOPED_TRACE(std::to_string(c.path) + (c.hdr ? " hdr" : ""));
        static_cast<::Camera*>(NativePtrFromManagedObject(m_Camera))->SetRenderingPath(c.path);
        m_Camera->set_allowHDR(c.hdr);
        scripting::Exception* raised = Raised(
            [&]
            {
                (void)Frame();
                (void)Frame();
            });
        ASSERT_EQ(raised, nullptr) << Text(scripting::ExceptionGetMessage(raised));
        const std::string material =
            "material " + std::to_string(m_Layer->sheets->GetSheetOf(m_Resources->shaders->scalableAO)
                                             ->get_sheetMaterial()
                                             ->GetInstanceID());
        ASSERT_EQ(m_Camera->get_actualRenderingPath(), c.path);
        const std::vector<std::string> reflections = Recorded(m_Layer->cmdBeforeReflections);
        const std::vector<std::string> lighting = Recorded(m_Layer->cmdBeforeLighting);
        const std::vector<std::string> opaque = Recorded(m_Layer->cmdOpaque);
        auto has = [](const std::vector<std::string>& lines, const std::string& line)
        { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
        EXPECT_EQ(has(reflections, "draw " + material + " pass 1"), c.ambientOnly);
        EXPECT_EQ(lighting.empty(), !c.ambientOnly);
        EXPECT_EQ(has(lighting, "targets builtin 10 camera depth camera"), c.ambientOnly);
        EXPECT_EQ(has(lighting, "draw " + material + " pass 6"), c.ambientOnly);
        EXPECT_EQ(has(opaque, "draw " + material + " pass 0"), !c.ambientOnly);
        EXPECT_EQ(has(opaque, "draw " + material + " pass 5"), !c.ambientOnly);
    }
    // A method outside the enumeration leaves the frame without occlusion rather than failing it.
    volumeAo->method->value = static_cast<OcclusionMethod>(7);
    (void)Frame();
    (void)Frame();
    EXPECT_TRUE(Recorded(m_Layer->cmdOpaque).empty());
    EXPECT_TRUE(Recorded(m_Layer->cmdBeforeLighting).empty());
    // A camera of no pixels: no occlusion, and the frame still records.
    volumeAo->method->value = OcclusionMethod::Standard;
    m_Camera->set_targetTexture(nullptr);
    ASSERT_EQ(m_Camera->get_pixelWidth(), 0);
    scripting::Exception* empty = Raised(
        [&]
        {
            (void)Frame();
            (void)Frame();
        });
    EXPECT_EQ(empty, nullptr);
    EXPECT_TRUE(Recorded(m_Layer->cmdOpaque).empty());
    EXPECT_FALSE(Recorded(m_Layer->cmdMain).empty());
}

// Bloom and the vignette run inside the built-in stack: the pyramid is drawn before the composite,
// both keywords are on it, and the pyramid's kept top is released after the composite pass.
TEST_F(EffectLayerDrawTest, BloomAndTheVignetteReachTheCompositeAndTheBloomTargetIsReleased)
{
    m_Resources->shaders->bloom = NewShader("Vantorel/Post Bloom");
    m_Layer = NewLayer();
    ASSERT_NE(m_Layer, nullptr);
    NewVolume({Bloom::ManagedClass(), Vignette::ManagedClass()});
    auto* profile = static_cast<EffectProfile*>(m_Volume->sharedProfile);
    auto* bloom = static_cast<Bloom*>(profile->At(0));
    bloom->strength->value = 2.0f;
    bloom->strength->overridden = true;
    auto* vignette = static_cast<Vignette*>(profile->At(1));
    vignette->intensity->value = 0.5f;
    vignette->intensity->overridden = true;
    const std::vector<std::string> lines = Frame();
    EffectSheet* composite = m_Layer->sheets->GetSheetOf(m_Resources->shaders->composite);
    EXPECT_TRUE(KeywordOn(composite, kBloomFullKeyword));
    EXPECT_FALSE(KeywordOn(composite, kBloomReducedKeyword));
    EXPECT_TRUE(KeywordOn(composite, kVignetteKeyword));
    const std::string bloomDraw =
        "draw material " +
        std::to_string(m_Layer->sheets->GetSheetOf(m_Resources->shaders->bloom)->get_sheetMaterial()->GetInstanceID());
    const auto compositeDraw = std::find(lines.begin(), lines.end(), "draw composite pass 0");
    ASSERT_NE(compositeDraw, lines.end());
    std::size_t bloomDraws = 0;
    for (auto it = lines.begin(); it != compositeDraw; ++it)
        bloomDraws += it->rfind(bloomDraw, 0) == 0;
    EXPECT_GT(bloomDraws, 0u) << "the pyramid is drawn before the composite";
    for (auto it = compositeDraw; it != lines.end(); ++it)
        EXPECT_NE(it->rfind(bloomDraw, 0), 0u) << "no bloom draw after the composite";
    // After the composite: the bloom top kept for it (level 0's up target, or its down target for a
    // one-level pyramid), then the chain's own temporary.
    auto* renderer = static_cast<BloomEffectRenderer*>(m_Layer->GetBundle<Bloom>()->get_renderer());
    EffectRenderContext* context = m_Layer->currentContext;
    const BloomLayout layout =
        BloomEffectRenderer::Layout(context->screenWidth, context->screenHeight, 0.0f, 7.0f, false);
    const std::int32_t kept = layout.iterations > 1 ? renderer->pyramid[0].upId : renderer->pyramid[0].downId;
    EXPECT_EQ(context->bloomTargetId, kept);
    const std::vector<std::string> after(compositeDraw + 1, lines.end());
    EXPECT_EQ(after, (std::vector<std::string>{"release id " + std::to_string(kept), "release T0"}));

    // Strength 0 takes bloom out: no keyword and no release after the composite.
    bloom->strength->value = 0.0f;
    static_cast<Bloom*>(m_Layer->GetBundle<Bloom>()->get_settings())->strength->value = 0.0f;
    const std::vector<std::string> plain = Frame();
    EXPECT_FALSE(KeywordOn(composite, kBloomFullKeyword));
    EXPECT_TRUE(KeywordOn(composite, kVignetteKeyword));
    ASSERT_GE(plain.size(), 1u);
    EXPECT_EQ(plain.back(), "release T0");
}

// One built-in effect rendered on its own: nothing (and -1) while it is off or the scene view
// does not take it; into the composite sheet without a target; with one, into a new screen
// temporary that becomes the source while the kept destination is put back. The typed forms answer
// the layer's own settings.
TEST_F(EffectLayerDrawTest, ABuiltinRendersAloneOnlyWhenOnAndWhereTheViewTakesIt)
{
    m_Layer = NewLayer();
    ASSERT_NE(m_Layer, nullptr);
    NewVolume({Vignette::ManagedClass()});
    auto* profile = static_cast<EffectProfile*>(m_Volume->sharedProfile);
    auto* stored = static_cast<Vignette*>(profile->At(0));
    stored->intensity->value = 0.5f;
    stored->intensity->overridden = true;
    (void)Frame();
    EffectRenderContext* context = m_Layer->currentContext;
    ASSERT_NE(context, nullptr);
    EffectBundle* bundle = m_Layer->GetBundle<Vignette>();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(m_Layer->SettingsOf<Vignette>(), bundle->get_settings());
    EXPECT_EQ(bundle->SettingsAs<Vignette>(), bundle->get_settings());
    EXPECT_EQ(bundle->RendererAs<VignetteEffectRenderer>(), bundle->get_renderer());
    EXPECT_TRUE(Raised([&] { bundle->SettingsAs<Bloom>(); })) << "another type is an invalid cast";
    auto* vignette = m_Layer->SettingsOf<Vignette>();
    EffectSheet* composite = context->compositeSheet;
    ASSERT_NE(composite, nullptr);

    struct Case
    {
        const char* name;
        bool enabled;
        bool sceneView;
        bool allowedInSceneView;
        bool withTarget;
        bool draws;
    };
    const Case cases[] = {
        {"on, no target", true, false, true, false, true},
        {"on, with a target", true, false, true, true, true},
        {"off", false, false, true, true, false},
        {"scene view, allowed", true, true, true, false, true},
        {"scene view, not allowed", true, true, false, true, false},
    };
    const bool wasAllowed = bundle->get_attribute()->allowInSceneView;
    const bool wasSceneView = context->sceneView;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        vignette->enabled->value = c.enabled;
        context->sceneView = c.sceneView;
        bundle->get_attribute()->allowInSceneView = c.allowedInSceneView;
        composite->ClearKeywords();
        RR::CommandBuffer* commands = RR::CommandBuffer::New();
        RR::CommandBuffer* keptCommands = context->command;
        context->command = commands;
        const RR::RenderTargetIdentifier source = RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::CameraTarget);
        const RR::RenderTargetIdentifier destination = RR::RenderTargetIdentifier::Of(12345);
        context->source = source;
        context->destination = destination;
        const std::int32_t id = m_Layer->RenderBuiltin<Vignette>(context, c.withTarget);
        const std::vector<std::string> lines = Recorded(commands);
        context->command = keptCommands;
        commands->Dispose();
        EXPECT_EQ(KeywordOn(composite, kVignetteKeyword), c.draws);
        EXPECT_EQ(context->destination.m_PropertyId, destination.m_PropertyId) << "the kept destination is back";
        if (c.draws && c.withTarget)
        {
            EXPECT_GE(id, 0);
            EXPECT_EQ(context->source.m_PropertyId, id) << "the effect's output is the next source";
            EXPECT_EQ(lines.size(), 1u) << "one screen temporary taken";
            m_Layer->targetPool->Reset();
        }
        else
        {
            EXPECT_EQ(id, -1);
            EXPECT_EQ(context->source.m_Kind, source.m_Kind) << "the source is left as it was";
            EXPECT_TRUE(lines.empty()) << (lines.empty() ? std::string() : lines.front());
        }
    }
    bundle->get_attribute()->allowInSceneView = wasAllowed;
    context->sceneView = wasSceneView;
    vignette->enabled->value = true;
}

// The layer's debug view: the view's camera flags are added before the frame (depth 1, motion vectors
// 1 and 4), the view is drawn after the chain from the finished frame into the overlay target, and a
// frame without a request drops the target; a request lasts one frame.
TEST_F(EffectLayerDrawTest, TheDebugViewAddsItsCameraFlagsAndDrawsAfterTheChain)
{
    m_Resources->shaders->debugOverlays = NewShader(kDebugOverlaysShaderName);
    m_Layer = NewLayer();
    ASSERT_NE(m_Layer, nullptr);
    EffectDebugLayer* debugLayer = m_Layer->diagnostics;
    ASSERT_NE(debugLayer, nullptr);
    ASSERT_NE(debugLayer->histogram, nullptr) << "the layer enables its debug layer";
    m_Camera->set_depthTextureMode(0);
    const std::vector<std::string> plain = Frame();
    EXPECT_EQ(debugLayer->debugOverlayTarget, nullptr);
    // Motion vectors from the device (its settings' program and a renderable format).
    const auto savedMotion = GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat];
    Object* savedSettings = GetManagerPtrFromContext(kManagerGraphicsSettings);
    auto* settings = NewManagerObject<GraphicsSettings>();
    ASSERT_NE(settings, nullptr);
    SetManagerInContext(kManagerGraphicsSettings, settings);
    auto* motion = static_cast<::Shader*>(NewObjectOfType(::Shader::GetClassRuntimeType()));
    DestroyAtTearDown(motion->GetInstanceID());
    enginetests::BuildTestShader(*motion, "Vantorel/Tests/Layer Debug Motion", 1, false);
    BuiltinShaderSettings& setting = settings->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors);
    setting.m_Shader = PPtr<ShaderClassKey>::FromInstanceID(motion->GetInstanceID());
    setting.m_Mode = kBuiltinShaderModeBuiltin;
    GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] |= kFormatUsageRender;
    const struct
    {
        DebugView view;
        std::int32_t flags;
        int pass;
        const char* source;
    } cases[] = {{DebugView::Depth, 1, 0, "builtin 0"},
                 {DebugView::NonFinitePixels, 1, 3, "camera"},
                 {DebugView::MotionVectors, 5, 2, "camera"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.view));
        debugLayer->RequestDebugOverlay(c.view);
        m_Layer->OnPreCull();
        EXPECT_EQ(m_Camera->get_depthTextureMode(), c.flags) << "flags are only added";
        const std::vector<std::string> lines = Recorded(m_Layer->cmdMain);
        const std::string overlays =
            "material " +
            std::to_string(
                m_Layer->sheets->GetSheetOf(m_Resources->shaders->debugOverlays)->get_sheetMaterial()->GetInstanceID());
        // The plain frame, the view drawn before the frame's copy is let go.
        std::vector<std::string> expected(plain.begin(), plain.end() - 1);
        expected.push_back(std::string("source ") + c.source);
        expected.push_back("target builtin -2");
        expected.push_back("draw " + overlays + " pass " + std::to_string(c.pass));
        expected.push_back(plain.back());
        EXPECT_EQ(lines, expected);
        ASSERT_NE(debugLayer->debugOverlayTarget, nullptr);
        EXPECT_TRUE(debugLayer->debugOverlayActive);
        EXPECT_EQ(debugLayer->debugOverlay, DebugView::None) << "the request lasted one frame";
        EXPECT_EQ(debugLayer->debugOverlayTarget->get_width(), std::max(m_Camera->get_pixelWidth(), 1));
    }
    GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] = savedMotion;
    SetManagerInContext(kManagerGraphicsSettings, savedSettings);
    RazezAraruz::RenderTexture* target = debugLayer->debugOverlayTarget;
    EXPECT_EQ(Frame(), plain);
    EXPECT_EQ(debugLayer->debugOverlayTarget, nullptr);
    RunFrames(1);
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(target));
}

// A two-eye run through the simulated headset, drawn eye by eye (multi-pass) with temporal
// anti-aliasing: the pre-cull starts from the headset's eye projections, sets the viewport scale
// to the headset's and jitters both eyes' projections once (the stereo jitter, with the left eye
// active); the left eye's pre-render keeps the recorded buffer; the right eye's records it again
// with its own matrices and no second jitter; the left eye's post-render keeps the jitter (the right
// eye still draws with it), the right eye's gives the headset's projections back.
TEST_F(EffectLayerDrawTest, ATwoEyeRunRebuildsForTheRightEyeJittersOnceAndResetsAfterBothEyes)
{
    // The headset keeps process-wide records (its event lists) that outlive the device.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    VRDeviceDefinition definition = MakeSimulatedHeadsetDefinition();
    auto* headset = new VRDevice(&definition);
    SetCurrentVRDevice(headset);
    struct Unplug
    {
        VRDevice* device;
        ~Unplug()
        {
            device->Shutdown();
            SetCurrentVRDevice(nullptr);
            delete device;
            ResetSimulatedHeadset();
            TakeSimulatedHeadsetEvents();
        }
    } unplug{headset};
    // Eye by eye: without player settings the stereo path is multi-pass.
    ASSERT_EQ(GetPlayerSettingsPtr(), nullptr);
    ASSERT_TRUE(headset->Initialize(false));
    headset->SetEnabled(true);
    headset->SetViewportScale(0.75f);

    const int savedTargets = GetGraphicsCaps().maxRenderTargets;
    const auto savedMotion = GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat];
    Object* savedSettings = GetManagerPtrFromContext(kManagerGraphicsSettings);
    auto* settings = NewManagerObject<GraphicsSettings>();
    ASSERT_NE(settings, nullptr);
    SetManagerInContext(kManagerGraphicsSettings, settings);
    auto* motion = static_cast<::Shader*>(NewObjectOfType(::Shader::GetClassRuntimeType()));
    DestroyAtTearDown(motion->GetInstanceID());
    enginetests::BuildTestShader(*motion, "Vantorel/Tests/Stereo Motion", 1, false);
    BuiltinShaderSettings& setting = settings->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors);
    setting.m_Shader = PPtr<ShaderClassKey>::FromInstanceID(motion->GetInstanceID());
    setting.m_Mode = kBuiltinShaderModeBuiltin;
    GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] |= kFormatUsageRender;
    GetGraphicsCaps().maxRenderTargets = 8;

    m_Layer = NewLayer();
    ASSERT_NE(m_Layer, nullptr);
    m_Resources->shaders->temporalAntialiasing = NewShader("Vantorel/Post Temporal AA");
    m_Layer->antialiasing = AntialiasingMode::Temporal;
    ASSERT_TRUE(m_Layer->temporalAa->IsSupported());
    ASSERT_TRUE(m_Camera->get_stereoEnabled()) << "the camera draws the headset's eyes";
    auto* camera = static_cast<::Camera*>(NativePtrFromManagedObject(m_Camera));
    ASSERT_NE(camera, nullptr);
    const std::int32_t scaleId =
        RazezAraruz::Shader::PropertyToID(scripting::StringNew(kRenderViewportScaleName));
    RazezAraruz::Shader::SetGlobalFloat(scaleId, 1.0f);
    // The eyes' projections as the headset left them: the jitter moves them by its offset.
    (void)camera->GetEyeProjectionMatrix(CameraEye::kLeft); // refreshed from the headset
    (void)camera->GetEyeProjectionMatrix(CameraEye::kRight);
    const Matrix4x4f before[2] = {camera->GetStereoProjectionMatrix(CameraEye::kLeft),
                                  camera->GetStereoProjectionMatrix(CameraEye::kRight)};
    ASSERT_EQ(before[0].Get(3, 2), -1.0f) << "a perspective eye";

    m_Layer->OnPreCull();
    const std::vector<std::string> left = Recorded(m_Layer->cmdMain);
    const int scaleAt = GetGlobalShaderProperties().Find(scaleId, ShaderPropertyKind::Float);
    ASSERT_GE(scaleAt, 0);
    EXPECT_EQ(GetGlobalShaderProperties().GetFloat(scaleAt), 0.75f) << "the headset's viewport scale";
    EXPECT_EQ(m_Layer->temporalAa->get_sampleCounter(), 1) << "one jitter for both eyes";
    EXPECT_FALSE(camera->GetImplicitStereoProjectionMatrices()) << "the eyes draw jittered";
    for (const CameraEye eye : {CameraEye::kLeft, CameraEye::kRight})
    {
        SCOPED_TRACE(eye == CameraEye::kLeft ? "left" : "right");
        const Matrix4x4f& plain = before[eye == CameraEye::kLeft ? 0 : 1];
        const Matrix4x4f& jittered = camera->GetStereoProjectionMatrix(eye);
        // The first offset, (0, -1/6) of a pixel times the spread, moves the vertical term only.
        EXPECT_NEAR(jittered.Get(1, 2) - plain.Get(1, 2),
                    2.0f * (-1.0f / 6.0f) * m_Layer->temporalAa->spread / float(kSimulatedEyeHeight), 1e-6f);
        EXPECT_EQ(jittered.Get(0, 2), plain.Get(0, 2));
        EXPECT_EQ(jittered.Get(2, 2), plain.Get(2, 2));
    }
    ASSERT_FALSE(left.empty());
    const Matrix4x4f leftJittered = camera->GetStereoProjectionMatrix(CameraEye::kLeft);

    headset->BeginEyeRender(nullptr, 0, true);
    ASSERT_EQ(m_Camera->get_stereoActiveEye(), 0);
    // Emptied, so a rebuild would show: the left eye draws what the pre-cull recorded.
    m_Layer->cmdMain->Clear();
    m_Layer->OnPreRender();
    EXPECT_TRUE(Recorded(m_Layer->cmdMain).empty()) << "no rebuild for the left eye";
    m_Layer->OnPostRender();
    EXPECT_FALSE(camera->GetImplicitStereoProjectionMatrices()) << "the right eye still draws jittered";
    headset->EndEyeRender(0);

    headset->BeginEyeRender(nullptr, 1, true);
    ASSERT_EQ(m_Camera->get_stereoActiveEye(), 1);
    m_Layer->cmdMain->Clear();
    m_Layer->OnPreRender();
    const std::vector<std::string> right = Recorded(m_Layer->cmdMain);
    EXPECT_EQ(right, left) << "the right eye's rebuild records the same chain";
    EXPECT_EQ(m_Layer->temporalAa->get_sampleCounter(), 1) << "the right eye takes no second offset";
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(camera->GetStereoProjectionMatrix(CameraEye::kLeft)[i], leftJittered[i]) << i;
    m_Layer->OnPostRender();
    EXPECT_TRUE(camera->GetImplicitStereoProjectionMatrices()) << "after both eyes the headset's projections";
    headset->EndEyeRender(1);

    m_Layer->set_enabled(false); // releases the history
    RunFrames(1);
    GetRenderBufferManager().Cleanup();
    GetGraphicsCaps().maxRenderTargets = savedTargets;
    GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] = savedMotion;
    SetManagerInContext(kManagerGraphicsSettings, savedSettings);
}

// The debug component on the layer's camera: its buffer joins the camera after the image effects,
// each Update asks for the flagged monitors and the view, the post-render copies a drawn view onto
// the camera target, and disabling takes the buffer off the camera. The monitors' pictures are laid
// out from x = 5, 5 apart; one without a picture takes no room.
TEST_F(EffectLayerDrawTest, TheDebugComponentRequestsEachFrameAndCopiesTheViewOntoTheCamera)
{
    m_Resources->shaders->debugOverlays = NewShader(kDebugOverlaysShaderName);
    m_Layer = NewLayer();
    ASSERT_NE(m_Layer, nullptr);
    auto* debug = m_Layer->get_gameObject()->AddComponent<PostProcessDebug>();
    ASSERT_NE(debug, nullptr);
    Track(debug);
    TrackScript(debug);
    debug->Reset();
    EXPECT_EQ(debug->watchedLayer, m_Layer);
    ASSERT_NE(debug->overlayCommand, nullptr);
    const std::int32_t before = m_Camera->get_commandBufferCount();
    debug->histogram = true;
    debug->vectorscope = true;
    debug->debugView = DebugView::NonFinitePixels;
    debug->Update();
    EXPECT_EQ(debug->currentCamera, m_Camera);
    EXPECT_EQ(m_Camera->get_commandBufferCount(), before + 1);
    EffectDebugLayer* debugLayer = m_Layer->diagnostics;
    EXPECT_TRUE(debugLayer->histogram->requested);
    EXPECT_TRUE(debugLayer->vectorscope->requested);
    EXPECT_FALSE(debugLayer->lightMeter->requested);
    EXPECT_FALSE(debugLayer->waveform->requested);
    EXPECT_EQ(debugLayer->debugOverlay, DebugView::NonFinitePixels);
    (void)Frame();
    debug->OnPostRender();
    EXPECT_EQ(Recorded(debug->overlayCommand), (std::vector<std::string>{"blit builtin -2 -> camera"}));
    // A frame without a view: the next post-render records nothing.
    debug->debugView = DebugView::None;
    debug->Update();
    (void)Frame();
    debug->OnPostRender();
    EXPECT_TRUE(Recorded(debug->overlayCommand).empty());
    // The layout: two pictures of 512 and 256 wide, the one between them without a picture.
    debugLayer->lightMeter->CheckOutput(512, 256);
    debugLayer->vectorscope->CheckOutput(256, 256);
    RazezAraruz::Rect rect{5.0f, 5.0f, 0.0f, 0.0f};
    RazezAraruz::Rect next{};
    EXPECT_TRUE(PostProcessDebug::LayOutMonitor(rect, debugLayer->lightMeter, true, next));
    EXPECT_FLOAT_EQ(rect.m_XMin, 5.0f);
    EXPECT_FLOAT_EQ(rect.m_Width, 512.0f);
    EXPECT_FLOAT_EQ(rect.m_Height, 256.0f);
    EXPECT_FLOAT_EQ(next.m_XMin, 522.0f);
    rect = next;
    EXPECT_FALSE(PostProcessDebug::LayOutMonitor(rect, debugLayer->waveform, true, next));
    EXPECT_FLOAT_EQ(next.m_XMin, 522.0f) << "no picture, no room";
    EXPECT_FALSE(PostProcessDebug::LayOutMonitor(rect, debugLayer->vectorscope, false, next));
    EXPECT_FLOAT_EQ(next.m_XMin, 522.0f) << "not flagged";
    EXPECT_TRUE(PostProcessDebug::LayOutMonitor(rect, debugLayer->vectorscope, true, next));
    EXPECT_FLOAT_EQ(rect.m_XMin, 522.0f);
    EXPECT_FLOAT_EQ(rect.m_Width, 256.0f);
    EXPECT_FLOAT_EQ(next.m_XMin, 783.0f);
    debug->set_enabled(false);
    EXPECT_EQ(m_Camera->get_commandBufferCount(), before);
    EXPECT_EQ(debug->currentCamera, nullptr);
}
} // namespace
} // namespace posttests
