// The post-processing stack's foundations against plain containers:
//   BM_SheetLookup: EffectSheetCache::GetSheet of a shader the cache already holds (the liveness
//   test of the shader, then the managed dictionary's lookup by its instance ID) (/Engine), against
//   the same liveness test and a std::unordered_map lookup of the same instance ID
//   (/StdUnorderedMap), over the same 16 shaders in turn. Expected: /Engine within 1.5 times /StdUnorderedMap.
//   BM_ParamInterp1k: 1,000 interpolations per iteration through the untyped EffectParameter::Interp
//   (a third each of float, colour and Vector4 parameters, each from a lower to a higher parameter at
//   a weight that moves every iteration) (/Engine), against the same linear steps over plain float
//   arrays (1 float or 4 floats per parameter) (/PlainLerp). Expected: /Engine within 3 times
//   /PlainLerp.
//   BM_BlendVolumes16: EffectVolumeManager::BlendSettings of one layer over 16 volumes of its layer
//   mask, 8 global and 8 local (a box collider each, turned 30 degrees about the vertical axis,
//   scaled 1 x 1.5 x 1 and off-centre, the layer's origin inside every blend band), each with a
//   grain profile whose every parameter is overridden and distinct priorities (/Engine), against
//   the same blend over flat arrays (/PlainReference): every parameter of every settings type the
//   layer holds back to its default (floats and pointers copied, each curve refreshed once a
//   frame), then per volume in priority order the walk's tests and its factor (the weight, for a
//   local volume times 1 - d^2/band^2 with d half the distance to the closest point of its box,
//   posed as the physics query poses it: position plus the rotated, scaled centre, the scaled half
//   size) and each overridden parameter applied by its kind (steps above factor 0, lerps per
//   component, ints truncated). Both report grain's strength and the sum of the layer's floats,
//   which agree when the two blends agree. Expected: /Engine within 3 times /PlainReference.
//   Where /Engine's time goes (perf, Release): the physics closest-point query about 42% (the
//   transform's lossy scale for the scaled centre 13%, the rest of the shape pose, rotation
//   normalising and the query's transform sync about 14%, the kit's point distance 4%); the
//   colliders' managed list (GetComponents) 8%; the defaults' reset about 25% (pointer chasing
//   over some 110 parameter objects of 13 settings, a bundle lookup per settings type, curves'
//   refresh); the overrides 10%. The value parameters are copied and blended in a typed loop
//   (CopySameValue/InterpSameValue) without virtual calls, a collider's shape offset comes from one
//   virtual call, and the overrides reuse the bundles the reset looked up while the layer's map is
//   unchanged; the query's cost stays, as its values must.
//   BM_RecordFrame: the layer's pre-cull recording its frame (BuildCommandBuffers) on the null device
//   for a 320 x 180 HDR camera with FXAA, NaN stopping, grain and two custom effects (before and
//   after the built-ins) (/Engine), against the same list of commands appended straight to a
//   command buffer with the layer's materials, blocks and temporaries (/DirectCommands; its `same`
//   counter is 1 when its record kinds are the layer's, in order). Dithering does not run (no
//   blue-noise textures). Expected: /Engine within 2 times /DirectCommands.
//   Where /Engine's time goes beyond /DirectCommands' (perf, Release): the volume blend that starts
//   the frame (BlendSettings: every parameter back to its default) about 16%, the sheets' texture
//   settings (the texel-size and HDR companions) about 4%, the keyword calls, the effects'
//   dispatch and the pool. A keyword change writes the material's keyword text in one pass
//   (ShaderKeywordSetToString, no string per name) and a texture's companion IDs are remembered by
//   the name registry (FastPropertyNameCompanion) instead of being joined and searched each frame.
//   WholeStack: one showroom frame's CPU work: the layer's pre-cull for a 640 x 360 deferred HDR
//   camera with temporal anti-aliasing and the light meter and histogram monitors requested, over a
//   global volume and a local box volume (blend distance 2, the camera in its band) that each hold
//   every settings type with every parameter overridden: the blend, then all four buffers recorded
//   (/Engine; its `effects` counter is the number of settings types that render, 13 when all do),
//   against the same blend over flat arrays and the same commands appended again from flat lists
//   of the recorded buffers straight to native buffers (/DirectCommands; `same` is 1 when each
//   buffer's kinds are the layer's). Expected: /Engine within 2 times /DirectCommands.
//   Where /Engine's time goes (perf, Release): the stream appends and the property-sheet copies
//   the reference does too; beyond them the compute parameters named by string each frame (the
//   name registry's lookup, about 8%), the multi-scale occlusion's recording about 17%, the
//   managed strings and the allocator's registry for the temporaries' and sheets' memory, the
//   curve texture's refresh about 3%, the blend about 7%.//
// The cases run on the engine set up as the player has it when scripts run, with the stack's
// assembly loaded.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/PostProcessing/Core/EffectLayer.h"
#include "Managed/PostProcessing/Core/CurveParameters.h"
#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/PostProcessing/Core/MsvoOcclusion.h"
#include "Managed/PostProcessing/Core/EffectProfile.h"
#include "Managed/PostProcessing/Core/EffectVolumes.h"
#include "Managed/PostProcessing/Core/Grain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Modules/Physics/Public/BoxCollider.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Modules/Physics/Public/PhysicsModuleInterface.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Managed/PostProcessing/Utilities/EffectSheet.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Managed/PostProcessing/Core/AmbientOcclusion.h"
#include "Managed/PostProcessing/Core/AutoExposure.h"
#include "Managed/PostProcessing/Core/Bloom.h"
#include "Managed/PostProcessing/Core/ChromaticAberration.h"
#include "Managed/PostProcessing/Core/ColorGrading.h"
#include "Managed/PostProcessing/Core/DebugMonitors.h"
#include "Managed/PostProcessing/Core/DepthOfField.h"
#include "Managed/PostProcessing/Core/EffectDebugLayer.h"
#include "Managed/PostProcessing/Core/LensDistortion.h"
#include "Managed/PostProcessing/Core/ScreenSpaceReflections.h"
#include "Managed/PostProcessing/Core/Vignette.h"
#include "Managed/PostProcessing/Utilities/BlendProgramNames.h"
#include "Managed/PostProcessing/Utilities/ExposureProgramNames.h"
#include "Managed/PostProcessing/Utilities/HistogramProgramNames.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/StaticFields.h"

namespace postfxbench
{
inline constexpr const char* kBenchAssembly = "PostBench.dll";
// ---- RecordFrame
// Custom effects for the frame: before and after the built-ins, each a copy of its source.
struct FrameBefore : Vantorel::Post::EffectSettings
{
    SCRIPTING_OBJECT(FrameBefore, Vantorel::Post::EffectSettings)
};
struct FrameAfter : FrameBefore
{
    SCRIPTING_OBJECT(FrameAfter, FrameBefore)
};
struct FrameCopyRenderer : Vantorel::Post::EffectRendererOf<FrameBefore>
{
    SCRIPTING_OBJECT(FrameCopyRenderer, Vantorel::Post::EffectRendererOf<FrameBefore>)
    void RenderCopy(Vantorel::Post::EffectRenderContext* context)
    {
        context->command->Blit(context->source, context->destination);
    }
};
} // namespace postfxbench

SCRIPTING_CLASS(postfxbench::FrameBefore, "PostBench", "FrameBefore", postfxbench::kBenchAssembly)
{
    builder.Attribute<Vantorel::Post::EffectAttribute>(postfxbench::FrameCopyRenderer::ManagedClass(),
                                                       Vantorel::Post::InjectionPoint::BeforeBuiltins,
                                                       "Bench/Before", true);
}
SCRIPTING_CLASS(postfxbench::FrameAfter, "PostBench", "FrameAfter", postfxbench::kBenchAssembly)
{
    builder.Attribute<Vantorel::Post::EffectAttribute>(postfxbench::FrameCopyRenderer::ManagedClass(),
                                                       Vantorel::Post::InjectionPoint::AfterBuiltins,
                                                       "Bench/After", true);
}
SCRIPTING_CLASS(postfxbench::FrameCopyRenderer, "PostBench", "FrameCopyRenderer", postfxbench::kBenchAssembly)
{
    SCRIPTING_OVERRIDE(Vantorel::Post::EffectRendererVirtuals, Render, RenderCopy);
}

namespace postfxbench
{
namespace
{
constexpr std::size_t kShaders = 16;

// Shaders of their own names (no programs: the sheets' materials need only the object).
scripting::Array* NewShaders()
{
    scripting::Array* shaders = scripting::ArrayNew(RazezAraruz::Shader::ManagedClass(), kShaders, nullptr);
    for (std::size_t i = 0; i < kShaders; ++i)
    {
        auto* native = static_cast<::Shader*>(ProduceObjectFromType(nullptr, ::Shader::GetClassRuntimeType(),
                                                                    0, kMemBaseObject, kCreateObjectDefault));
        native->SetName(("Vantorel/Bench Sheet " + std::to_string(i)).c_str());
        scripting::ArraySetReference(shaders, i,
                                     static_cast<scripting::Object*>(ManagedObjectForNative(native)));
    }
    return shaders;
}

RazezAraruz::Shader* ShaderAt(scripting::Array* shaders, std::size_t i)
{
    return static_cast<RazezAraruz::Shader*>(scripting::ArrayGetReference(shaders, i));
}

void BM_SheetLookup_Engine(benchmark::State& state)
{
    // Managed objects stay on this frame's stack while the case runs.
    scripting::Array* shaders = NewShaders();
    Vantorel::Post::EffectSheetCache* cache = Vantorel::Post::EffectSheetCache::New();
    for (std::size_t i = 0; i < kShaders; ++i)
        cache->GetSheetOf(ShaderAt(shaders, i));
    std::size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(cache->GetSheetOf(ShaderAt(shaders, next)));
        next = (next + 1) % kShaders;
    }
    state.SetItemsProcessed(state.iterations());
    cache->ReleaseAll();
}
BENCHMARK(BM_SheetLookup_Engine)->Name("BM_SheetLookup/Engine");

void BM_SheetLookup_StdUnorderedMap(benchmark::State& state)
{
    scripting::Array* shaders = NewShaders();
    // The same shader key as the cache's: the wrapper's liveness test, then its instance ID, with a
    // slot number as the value (no managed reference in malloc memory).
    std::unordered_map<std::int32_t, std::size_t> sheets;
    for (std::size_t i = 0; i < kShaders; ++i)
        sheets.emplace(ShaderAt(shaders, i)->GetInstanceID(), i);
    std::size_t next = 0;
    for (auto _ : state)
    {
        RazezAraruz::Shader* shader = ShaderAt(shaders, next);
        if (shader == nullptr || shader->m_CachedPtr == nullptr)
        {
            state.SkipWithError("a shader of the case was destroyed");
            break;
        }
        auto found = sheets.find(shader->GetInstanceID());
        benchmark::DoNotOptimize(found->second);
        next = (next + 1) % kShaders;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SheetLookup_StdUnorderedMap)->Name("BM_SheetLookup/StdUnorderedMap");
constexpr std::size_t kInterpolations = 1000;

// Parameter i of each kind in turn: 0 float, 1 colour, 2 Vector4.
Vantorel::Post::EffectParameter* NewParameter(std::size_t i, float base)
{
    using namespace Vantorel::Post;
    switch (i % 3)
    {
    case 0:
    {
        FloatParam* p = FloatParam::New();
        p->value = base;
        return p;
    }
    case 1:
    {
        ColorParam* p = ColorParam::New();
        p->value = RazezAraruz::Color{base, base * 0.5f, base * 0.25f, 1.0f};
        return p;
    }
    default:
    {
        Vector4Param* p = Vector4Param::New();
        p->value = RazezAraruz::Vector4{base, -base, base * 2.0f, 0.5f};
        return p;
    }
    }
}

float Weight(std::size_t iteration)
{
    return static_cast<float>(iteration % 64) / 63.0f;
}

void BM_ParamInterp1k_Engine(benchmark::State& state)
{
    using Vantorel::Post::EffectParameter;
    // Targets, lower and higher ends in one managed array that stays on this frame's stack.
    scripting::Array* parameters =
        scripting::ArrayNew(EffectParameter::ManagedClass(), 3 * kInterpolations, nullptr);
    for (std::size_t i = 0; i < kInterpolations; ++i)
    {
        scripting::ArraySetReference(parameters, 3 * i, NewParameter(i, 0.0f));
        scripting::ArraySetReference(parameters, 3 * i + 1, NewParameter(i, static_cast<float>(i)));
        scripting::ArraySetReference(parameters, 3 * i + 2, NewParameter(i, static_cast<float>(i) + 10.0f));
    }
    auto** slots = scripting::ArrayData<EffectParameter*>(parameters);
    std::size_t iteration = 0;
    for (auto _ : state)
    {
        const float t = Weight(iteration++);
        for (std::size_t i = 0; i < kInterpolations; ++i)
            slots[3 * i]->Interp(slots[3 * i + 1], slots[3 * i + 2], t);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kInterpolations));
}
BENCHMARK(BM_ParamInterp1k_Engine)->Name("BM_ParamInterp1k/Engine");

void BM_ParamInterp1k_PlainLerp(benchmark::State& state)
{
    // Per parameter: its width (1 or 4) and its offset into the three float arrays.
    std::vector<std::size_t> width(kInterpolations), offset(kInterpolations);
    std::size_t total = 0;
    for (std::size_t i = 0; i < kInterpolations; ++i)
    {
        width[i] = i % 3 == 0 ? 1 : 4;
        offset[i] = total;
        total += width[i];
    }
    std::vector<float> value(total, 0.0f), from(total), to(total);
    for (std::size_t i = 0; i < kInterpolations; ++i)
        for (std::size_t c = 0; c < width[i]; ++c)
        {
            from[offset[i] + c] = static_cast<float>(i) + static_cast<float>(c);
            to[offset[i] + c] = static_cast<float>(i) + 10.0f - static_cast<float>(c);
        }
    std::size_t iteration = 0;
    for (auto _ : state)
    {
        const float t = Weight(iteration++);
        for (std::size_t i = 0; i < kInterpolations; ++i)
            for (std::size_t c = 0, o = offset[i]; c < width[i]; ++c, ++o)
                value[o] = from[o] + (to[o] - from[o]) * t;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(value.data());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kInterpolations));
}
BENCHMARK(BM_ParamInterp1k_PlainLerp)->Name("BM_ParamInterp1k/PlainLerp");

// MsvoTables: one multi-scale occlusion generation's numbers for a 1920 x 1080 camera (the seven level
// sizes, the four scales' inverse thickness and weight tables, the four upsamples' values) through
// MsvoMath (/Engine), against the same arithmetic written out in one plain loop (/PlainLoop).
// Expected: /Engine within 1.5 times /PlainLoop.
void BM_MsvoTables_Engine(benchmark::State& state)
{
    using Vantorel::Post::MsvoMath;
    std::int32_t w[7] = {}, h[7] = {};
    float inverse[12] = {}, weights[12] = {};
    float sink = 0.0f;
    std::int32_t width = 1920;
    float tan = 0.577f, noise = 0.0f, blur = -4.6f, up = -12.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(width);
        benchmark::DoNotOptimize(tan);
        benchmark::DoNotOptimize(noise);
        benchmark::DoNotOptimize(blur);
        benchmark::DoNotOptimize(up);
        MsvoMath::LevelSizes(width, 1080, w, h);
        benchmark::DoNotOptimize(h);
        for (int level = 3; level <= 6; ++level)
        {
            MsvoMath::ScaleTables(Vantorel::Post::kMsvoThickness, tan, float(w[level]), false, inverse,
                                  weights);
            sink += inverse[11] + weights[11];
            benchmark::DoNotOptimize(inverse);
            benchmark::DoNotOptimize(weights);
        }
        const MsvoMath::Tolerances tolerances = MsvoMath::UpsampleTolerances(noise, blur, up);
        for (int level = 4; level >= 1; --level)
        {
            const RazezAraruz::Vector4 u = MsvoMath::UpsampleParams(tolerances, float(w[level]));
            sink += u.x + u.y + u.z + u.w;
        }
        sink += float(h[6]);
        benchmark::DoNotOptimize(sink);
        benchmark::DoNotOptimize(width);
    }
}
BENCHMARK(BM_MsvoTables_Engine)->Name("MsvoTables/Engine");

void BM_MsvoTables_PlainLoop(benchmark::State& state)
{
    static const float counts[12] = {4, 4, 4, 4, 4, 8, 8, 8, 4, 8, 8, 4};
    std::int32_t w[7] = {}, h[7] = {};
    float inverse[12] = {}, weights[12] = {};
    float sink = 0.0f;
    std::int32_t width = 1920;
    float tan = 0.577f, noise = 0.0f, blur = -4.6f, up = -12.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(width);
        benchmark::DoNotOptimize(tan);
        benchmark::DoNotOptimize(noise);
        benchmark::DoNotOptimize(blur);
        benchmark::DoNotOptimize(up);
        for (int i = 0; i < 7; ++i)
        {
            const std::int32_t d = 1 << i;
            w[i] = (width + d - 1) / d;
            h[i] = (1080 + d - 1) / d;
        }
        benchmark::DoNotOptimize(h);
        for (int level = 3; level <= 6; ++level)
        {
            const float m = 2.0f * tan * 10.0f / float(w[level]);
            float sum = 0.0f;
            for (int i = 0; i < 12; ++i)
            {
                const float t = Vantorel::Post::kMsvoThickness[i];
                inverse[i] = (1.0f / m) / t;
                const bool skipped = i == 0 || i == 2 || i == 5 || i == 7 || i == 9;
                weights[i] = skipped ? 0.0f : t * counts[i];
                sum += weights[i];
            }
            for (float& v : weights)
                v /= sum;
            sink += inverse[11] + weights[11];
            benchmark::DoNotOptimize(inverse);
            benchmark::DoNotOptimize(weights);
        }
        for (int level = 4; level >= 1; --level)
        {
            const float step = 1920.0f / float(w[level]);
            const float b = 1.0f - std::pow(10.0f, blur) * step;
            const float u = std::pow(10.0f, up);
            const float n = 1.0f / (u + std::pow(10.0f, noise));
            sink += n + step + b * b + u;
        }
        sink += float(h[6]);
        benchmark::DoNotOptimize(sink);
        benchmark::DoNotOptimize(width);
    }
}
BENCHMARK(BM_MsvoTables_PlainLoop)->Name("MsvoTables/PlainLoop");

// ---- BlendVolumes16
constexpr int kVolumes = 16;

template <class T>
T* Produce()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

MonoBehaviour* AddScript(GameObject& object, ScriptingClassPtr klass)
{
    MonoBehaviour* script = Produce<MonoBehaviour>();
    if (script == nullptr || !GameObjectAddComponentInternal(object, script))
        return nullptr;
    script->SetScriptClass(klass, nullptr);
    ResetAndAwakeFromScript(*script, true);
    return script->GetInstance() != nullptr ? script : nullptr;
}

// ---- The plain reference's form of the layer's parameters
// Every parameter of the layer's settings as flat floats (a bool, int or enumeration value as one
// float, a vector or colour as its components) and each reference value (texture, curve) as a
// pointer; a slot says how a parameter blends.
enum class PlainKind : std::uint8_t
{
    Step,      // bool and enumeration values: the target's value once the factor is above 0
    Truncated, // int: from + (to - from) * t, truncated toward zero
    Linear,    // float, vectors, colour: per component
    Reference, // texture (no textures in this scene: a null pair stays null)
    Curve,     // curve: the target's pointer once above 0; the reset refreshes it once per frame
};

struct PlainSlot
{
    PlainKind kind;
    std::uint16_t width;  // floats (Reference/Curve: 0)
    std::uint32_t offset; // into the floats, or the pointers for Reference/Curve
};

bool IsOf(scripting::ClassRecord* klass, scripting::ClassRecord* form)
{
    return klass == form || scripting::ClassIsSubclassOf(klass, form, false);
}

// The slot of a parameter and its value appended to the flat arrays.
PlainSlot AppendPlain(Vantorel::Post::EffectParameter* parameter, std::vector<float>& floats,
                      std::vector<const void*>& pointers)
{
    using namespace Vantorel::Post;
    scripting::ClassRecord* klass = parameter->m_Class;
    auto floatsOf = [&](PlainKind kind, std::initializer_list<float> values)
    {
        PlainSlot slot{kind, static_cast<std::uint16_t>(values.size()), static_cast<std::uint32_t>(floats.size())};
        floats.insert(floats.end(), values);
        return slot;
    };
    if (IsOf(klass, TypedParameter<float>::ManagedClass()))
        return floatsOf(PlainKind::Linear, {parameter->ValueAs<float>()});
    if (IsOf(klass, TypedParameter<RazezAraruz::Color>::ManagedClass()))
    {
        const RazezAraruz::Color c = parameter->ValueAs<RazezAraruz::Color>();
        return floatsOf(PlainKind::Linear, {c.r, c.g, c.b, c.a});
    }
    if (IsOf(klass, TypedParameter<RazezAraruz::Vector2>::ManagedClass()))
    {
        const RazezAraruz::Vector2 v = parameter->ValueAs<RazezAraruz::Vector2>();
        return floatsOf(PlainKind::Linear, {v.x, v.y});
    }
    if (IsOf(klass, TypedParameter<RazezAraruz::Vector3>::ManagedClass()))
    {
        const RazezAraruz::Vector3 v = parameter->ValueAs<RazezAraruz::Vector3>();
        return floatsOf(PlainKind::Linear, {v.x, v.y, v.z});
    }
    if (IsOf(klass, TypedParameter<RazezAraruz::Vector4>::ManagedClass()))
    {
        const RazezAraruz::Vector4 v = parameter->ValueAs<RazezAraruz::Vector4>();
        return floatsOf(PlainKind::Linear, {v.x, v.y, v.z, v.w});
    }
    if (IsOf(klass, TypedParameter<bool>::ManagedClass()))
        return floatsOf(PlainKind::Step, {parameter->ValueAs<bool>() ? 1.0f : 0.0f});
    if (IsOf(klass, TypedParameter<std::int32_t>::ManagedClass()))
        return floatsOf(PlainKind::Truncated, {static_cast<float>(parameter->ValueAs<std::int32_t>())});
    if (IsOf(klass, TypedParameter<scripting::Object*>::ManagedClass()))
    {
        PlainSlot slot{IsOf(klass, CurveParam::ManagedClass()) ? PlainKind::Curve : PlainKind::Reference, 0,
                       static_cast<std::uint32_t>(pointers.size())};
        pointers.push_back(parameter->ValueAs<scripting::Object*>());
        return slot;
    }
    // The enumeration forms: one 32-bit value after the flag, as the int form lays it out.
    return floatsOf(PlainKind::Step,
                    {static_cast<float>(static_cast<TypedParameter<std::int32_t>*>(parameter)->value)});
}

// One overridden parameter of a volume's profile: the layer slot it blends and its own value.
struct PlainOverride
{
    PlainSlot target;
    std::uint32_t from; // into the volume's floats or pointers
};

// One volume as the plain reference holds it: the flags the walk tests, its transform and box (local
// volumes) and the overridden parameters of its profile's active settings, in their order.
struct PlainVolume
{
    bool enabled, hasProfile, global;
    float weight, priority, band;
    float position[3], rotation[4], scale[3], centre[3], size[3];
    std::vector<PlainOverride> overrides;
    std::vector<float> floats;
    std::vector<const void*> pointers;
};

// Local boxes turned about the vertical axis and stretched, their centre off the transform's origin.
constexpr float kBoxTurn = 0.5235988f; // 30 degrees
constexpr float kBoxScale[3] = {1.0f, 1.5f, 1.0f};
constexpr float kBoxCentre[3] = {0.0f, 0.25f, 0.0f};

struct BlendScene
{
    Vantorel::Post::PostProcessLayer* layer = nullptr;
    std::vector<PlainVolume> plain;
    // The layer's parameters: slots, their defaults, and the values the blend writes.
    std::vector<PlainSlot> slots;
    std::vector<float> defaultFloats;
    std::vector<const void*> defaultPointers;
    std::vector<std::int32_t> curveFrames; // per pointer slot: the frame a curve was last refreshed in
    bool Start()
    {
        if (GetIPhysics() == nullptr)
            return false;
        auto* physics = Produce<PhysicsManager>();
        if (physics == nullptr)
            return false;
        physics->Reset();
        SetManagerInContext(kManagerPhysicsManager, physics);
        GameObject* holder = CreateGameObjectWithComponentsFlags("layer", true, 0, "Transform", nullptr);
        MonoBehaviour* script =
            holder != nullptr ? AddScript(*holder, Vantorel::Post::PostProcessLayer::ManagedClass()) : nullptr;
        if (script == nullptr)
            return false;
        layer = static_cast<Vantorel::Post::PostProcessLayer*>(script->GetInstance());
        scripting::GCHandleNew(layer, false);
        layer->volumeMask = 1;
        layer->blendOrigin = layer->get_transform();
        const Quaternionf turn(0.0f, std::sin(kBoxTurn / 2.0f), 0.0f, std::cos(kBoxTurn / 2.0f));
        for (int i = 0; i < kVolumes; ++i)
        {
            const bool global = i < kVolumes / 2;
            const float x = static_cast<float>(i - kVolumes / 2) * 0.5f;
            GameObject* object =
                global ? CreateGameObjectWithComponentsFlags("volume", true, 0, "Transform", nullptr)
                       : CreateGameObjectWithComponentsFlags("volume", true, 0, "Transform", "BoxCollider", nullptr);
            if (object == nullptr)
                return false;
            // Local boxes beside the origin, 1.5 to 5 away: inside a band of 8.
            auto* transform = static_cast<Transform*>(GameObjectGetTransform(*object));
            transform->SetPosition(Vector3f(2.0f + x, 0.0f, 1.0f));
            if (!global)
            {
                transform->SetRotation(turn);
                transform->SetLocalScale(Vector3f(kBoxScale[0], kBoxScale[1], kBoxScale[2]));
                auto* box = static_cast<BoxCollider*>(GameObjectQueryComponent(*object, BoxCollider::GetClassRuntimeType()));
                if (box == nullptr)
                    return false;
                box->SetCenter(Vector3f(kBoxCentre[0], kBoxCentre[1], kBoxCentre[2]));
            }
            MonoBehaviour* added = AddScript(*object, Vantorel::Post::PostProcessVolume::ManagedClass());
            if (added == nullptr)
                return false;
            auto* volume = static_cast<Vantorel::Post::PostProcessVolume*>(added->GetInstance());
            auto* profile = RazezAraruz::ScriptableObject::CreateInstance<Vantorel::Post::EffectProfile>();
            if (profile == nullptr)
                return false;
            scripting::GCHandleNew(profile, false);
            auto* grain = static_cast<Vantorel::Post::Grain*>(profile->AddSettingsOfClass(Vantorel::Post::Grain::ManagedClass()));
            if (grain == nullptr)
                return false;
            grain->SetAllOverridesTo(true, false);
            grain->enabled->value = true;
            grain->coloredGrain->value = (i % 2) == 0;
            grain->strength->value = 0.05f * static_cast<float>(i + 1);
            grain->particleSize->value = 0.5f + 0.1f * static_cast<float>(i);
            grain->luminanceContribution->value = 1.0f - 0.05f * static_cast<float>(i);
            volume->sharedProfile = profile;
            volume->isGlobal = global;
            volume->weight = 0.3f + 0.04f * static_cast<float>(i);
            volume->priority = static_cast<float>((i * 7) % kVolumes);
            volume->blendDistance = 8.0f;
            PlainVolume p{};
            p.enabled = true;
            p.hasProfile = true;
            p.global = global;
            p.weight = volume->weight;
            p.priority = volume->priority;
            p.band = volume->blendDistance;
            const Vector3f position = transform->GetPosition();
            const Quaternionf rotation = transform->GetRotation();
            const Vector3f scale = transform->GetLossyScale();
            std::copy(&position.x, &position.x + 3, p.position);
            std::copy(&rotation.x, &rotation.x + 4, p.rotation);
            std::copy(&scale.x, &scale.x + 3, p.scale);
            std::copy(kBoxCentre, kBoxCentre + 3, p.centre);
            std::fill(p.size, p.size + 3, 1.0f);
            if (!Plain(p, profile))
                return false;
            plain.push_back(std::move(p));
        }
        if (!PlainLayer() || !ResolveTargets())
            return false;
        Vantorel::Post::EffectVolumeManager::get_instance()->SetLayerDirty(0);
        std::stable_sort(plain.begin(), plain.end(),
                         [](const PlainVolume& a, const PlainVolume& b) { return a.priority < b.priority; });
        return true;
    }

    // The layer's slots in the blend's order (default settings, then their parameters).
    bool PlainLayer()
    {
        Vantorel::Post::EffectVolumeManager* manager = Vantorel::Post::EffectVolumeManager::get_instance();
        for (std::int32_t b = 0; b < manager->baseSettings->m_Size; ++b)
        {
            Vantorel::Post::EffectSettings* base = manager->baseSettings->Data()[b];
            Vantorel::Post::EffectBundle* bundle = layer->GetBundleOfClass(base->m_Class);
            if (bundle == nullptr || bundle->get_settings() == nullptr)
                return false;
            for (std::int32_t i = 0; i < base->ParameterCount(); ++i)
                slots.push_back(AppendPlain(base->ParameterAt(i), defaultFloats, defaultPointers));
        }
        curveFrames.assign(defaultPointers.size(), -1);
        return true;
    }

    // The slot of the layer's parameter `index` of settings class `klass`.
    const PlainSlot* LayerSlot(scripting::ClassRecord* klass, std::int32_t index) const
    {
        Vantorel::Post::EffectVolumeManager* manager = Vantorel::Post::EffectVolumeManager::get_instance();
        std::size_t first = 0;
        for (std::int32_t b = 0; b < manager->baseSettings->m_Size; ++b)
        {
            Vantorel::Post::EffectSettings* base = manager->baseSettings->Data()[b];
            if (base->m_Class == klass)
                return index < base->ParameterCount() ? &slots[first + static_cast<std::size_t>(index)] : nullptr;
            first += static_cast<std::size_t>(base->ParameterCount());
        }
        return nullptr;
    }

    // A volume's overridden parameters (the layer's slots are appended later, so this records the
    // settings class and index and resolves them once the layer is flat).
    std::vector<std::pair<scripting::ClassRecord*, std::int32_t>> pendingTargets;
    std::vector<std::pair<std::size_t, std::size_t>> pendingOwners; // volume, override
    bool Plain(PlainVolume& p, Vantorel::Post::EffectProfile* profile)
    {
        for (std::int32_t s = 0; s < profile->Count(); ++s)
        {
            Vantorel::Post::EffectSettings* settings = profile->At(s);
            if (settings == nullptr || !settings->active)
                continue;
            for (std::int32_t i = 0; i < settings->ParameterCount(); ++i)
            {
                Vantorel::Post::EffectParameter* parameter = settings->ParameterAt(i);
                if (parameter == nullptr || !parameter->overridden)
                    continue;
                const PlainSlot own = AppendPlain(parameter, p.floats, p.pointers);
                pendingTargets.emplace_back(settings->m_Class, i);
                pendingOwners.emplace_back(plain.size(), p.overrides.size());
                p.overrides.push_back(PlainOverride{own, own.offset});
            }
        }
        return true;
    }

    // The index of grain's strength among the layer's grain parameters.
    std::int32_t StrengthIndex() const
    {
        auto* grain = static_cast<Vantorel::Post::Grain*>(
            layer->GetBundleOfClass(Vantorel::Post::Grain::ManagedClass())->get_settings());
        for (std::int32_t i = 0; i < grain->ParameterCount(); ++i)
            if (grain->ParameterAt(i) == grain->strength)
                return i;
        return -1;
    }

    bool ResolveTargets()
    {
        for (std::size_t k = 0; k < pendingTargets.size(); ++k)
        {
            const PlainSlot* target = LayerSlot(pendingTargets[k].first, pendingTargets[k].second);
            if (target == nullptr)
                return false;
            PlainOverride& o = plain[pendingOwners[k].first].overrides[pendingOwners[k].second];
            if (target->kind != o.target.kind || target->width != o.target.width)
                return false;
            o.target = *target;
        }
        pendingTargets.clear();
        pendingOwners.clear();
        return true;
    }
};

// The sum of the layer's float values as the reference lays them out (the engine's case reads
// them back from the layer's parameters after its blend).
double LayerFloatSum(Vantorel::Post::PostProcessLayer* layer)
{
    Vantorel::Post::EffectVolumeManager* manager = Vantorel::Post::EffectVolumeManager::get_instance();
    std::vector<float> floats;
    std::vector<const void*> pointers;
    for (std::int32_t b = 0; b < manager->baseSettings->m_Size; ++b)
    {
        Vantorel::Post::EffectSettings* target =
            layer->GetBundleOfClass(manager->baseSettings->Data()[b]->m_Class)->get_settings();
        for (std::int32_t i = 0; i < target->ParameterCount(); ++i)
            AppendPlain(target->ParameterAt(i), floats, pointers);
    }
    double sum = 0.0;
    for (float f : floats)
        sum += static_cast<double>(f);
    return sum;
}

BlendScene* g_BlendScene = nullptr;

BlendScene* Blend()
{
    if (g_BlendScene == nullptr)
    {
        g_BlendScene = new BlendScene();
        if (!g_BlendScene->Start())
        {
            delete g_BlendScene;
            g_BlendScene = nullptr;
        }
    }
    return g_BlendScene;
}

void BM_BlendVolumes16_Engine(benchmark::State& state)
{
    BlendScene* scene = Blend();
    if (scene == nullptr)
    {
        state.SkipWithError("the blend scene could not be made");
        return;
    }
    Vantorel::Post::EffectVolumeManager* manager = Vantorel::Post::EffectVolumeManager::get_instance();
    auto* grain = static_cast<Vantorel::Post::Grain*>(
        scene->layer->GetBundleOfClass(Vantorel::Post::Grain::ManagedClass())->get_settings());
    const std::size_t heapBefore = scripting::HeapAllocatedBytes();
    for (auto _ : state)
    {
        manager->BlendSettings(scene->layer);
        benchmark::DoNotOptimize(grain->strength->value);
    }
    // Managed bytes per blend (0 for a blend that allocates nothing).
    state.counters["heapBytes"] = static_cast<double>(scripting::HeapAllocatedBytes() - heapBefore) /
                                  static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["strength"] = grain->strength->value;
    state.counters["sum"] = LayerFloatSum(scene->layer);
}
BENCHMARK(BM_BlendVolumes16_Engine)->Name("BM_BlendVolumes16/Engine");

// The closest point of a volume's box to `origin` (the pose as the physics query makes it: the
// transform's position plus its rotation of the scaled centre, the box's half size scaled), then
// the squared distance to it halved.
float PlainHalvedDistance2(const PlainVolume& v, const float origin[3])
{
    const float qx = v.rotation[0], qy = v.rotation[1], qz = v.rotation[2], qw = v.rotation[3];
    // The rotation as a matrix (rows), as the query turns its pose.
    const float m[3][3] = {
        {1.0f - 2.0f * (qy * qy + qz * qz), 2.0f * (qx * qy - qz * qw), 2.0f * (qx * qz + qy * qw)},
        {2.0f * (qx * qy + qz * qw), 1.0f - 2.0f * (qx * qx + qz * qz), 2.0f * (qy * qz - qx * qw)},
        {2.0f * (qx * qz - qy * qw), 2.0f * (qy * qz + qx * qw), 1.0f - 2.0f * (qx * qx + qy * qy)}};
    float pose[3], local[3], closest[3];
    for (int r = 0; r < 3; ++r)
        pose[r] = v.position[r] + m[r][0] * v.centre[0] * v.scale[0] + m[r][1] * v.centre[1] * v.scale[1] +
                  m[r][2] * v.centre[2] * v.scale[2];
    for (int c = 0; c < 3; ++c)
    {
        // The origin in the box's frame (the transpose turns back), clamped to the half size.
        const float d = m[0][c] * (origin[0] - pose[0]) + m[1][c] * (origin[1] - pose[1]) +
                        m[2][c] * (origin[2] - pose[2]);
        const float half = std::fabs(v.size[c] * v.scale[c]) / 2.0f;
        local[c] = std::clamp(d, -half, half);
    }
    float d2 = 0.0f;
    for (int r = 0; r < 3; ++r)
    {
        closest[r] = pose[r] + m[r][0] * local[0] + m[r][1] * local[1] + m[r][2] * local[2];
        const float h = (closest[r] - origin[r]) / 2.0f;
        d2 += h * h;
    }
    return d2;
}

// The reference's blend of one frame: every parameter back to its default, a curve refreshed once in
// the frame, then each volume's overrides by weight (a local volume by its halved distance in the
// band), each parameter by its kind.
void PlainBlendFrame(BlendScene& scene, std::vector<float>& floats, std::vector<const void*>& pointers,
                     std::vector<std::int32_t>& curveFrames, const std::vector<std::uint32_t>& curves,
                     std::int32_t frame, const float (&origin)[3])
{
    std::copy(scene.defaultFloats.begin(), scene.defaultFloats.end(), floats.begin());
    std::copy(scene.defaultPointers.begin(), scene.defaultPointers.end(), pointers.begin());
    for (const std::uint32_t curve : curves)
        if (pointers[curve] != nullptr && curveFrames[curve] != frame)
            curveFrames[curve] = frame;
    for (const PlainVolume& v : scene.plain)
    {
        if (!v.enabled || !v.hasProfile || !std::isfinite(v.weight) || v.weight <= 0.0f)
            continue;
        const float weight = std::clamp(v.weight, 0.0f, 1.0f);
        float factor = weight;
        if (!v.global)
        {
            if (std::isnan(v.band))
                continue;
            const float d2 = PlainHalvedDistance2(v, origin);
            const float band = v.band * v.band;
            if (!(d2 <= band))
                continue;
            factor = band > 0.0f ? (1.0f - d2 / band) * weight : weight;
        }
        for (const PlainOverride& o : v.overrides)
        {
            float* to = floats.data() + o.target.offset;
            const float* from = v.floats.data() + o.from;
            switch (o.target.kind)
            {
            case PlainKind::Step:
                if (factor > 0.0f)
                    *to = *from;
                break;
            case PlainKind::Truncated:
                *to = std::trunc(*to + (*from - *to) * factor);
                break;
            case PlainKind::Linear:
                for (std::uint16_t c = 0; c < o.target.width; ++c)
                    to[c] += (from[c] - to[c]) * factor;
                break;
            case PlainKind::Reference:
            case PlainKind::Curve:
                if (factor > 0.0f)
                    pointers[o.target.offset] = v.pointers[o.from];
                break;
            }
        }
    }
}

void BM_BlendVolumes16_PlainReference(benchmark::State& state)
{
    BlendScene* scene = Blend();
    if (scene == nullptr)
    {
        state.SkipWithError("the blend scene could not be made");
        return;
    }
    std::vector<float> floats(scene->defaultFloats.size());
    std::vector<const void*> pointers(scene->defaultPointers.size());
    std::vector<std::int32_t>& curveFrames = scene->curveFrames;
    std::vector<std::uint32_t> curves;
    for (const PlainSlot& slot : scene->slots)
        if (slot.kind == PlainKind::Curve)
            curves.push_back(slot.offset);
    std::int32_t frame = 0;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    for (auto _ : state)
    {
        PlainBlendFrame(*scene, floats, pointers, curveFrames, curves, frame, origin);
        benchmark::DoNotOptimize(floats.data());
        benchmark::DoNotOptimize(pointers.data());
        ++frame;
    }
    const PlainSlot* strength = scene->LayerSlot(Vantorel::Post::Grain::ManagedClass(), scene->StrengthIndex());
    state.counters["strength"] = strength != nullptr ? floats[strength->offset] : -1.0f;
    double sum = 0.0;
    for (float f : floats)
        sum += static_cast<double>(f);
    state.counters["sum"] = sum;
}
BENCHMARK(BM_BlendVolumes16_PlainReference)->Name("BM_BlendVolumes16/PlainReference");

// ---- RecordFrame
RenderTextureCaps g_FrameCaps;

RazezAraruz::Shader* FrameShader(ScriptMapper& mapper, const char* name)
{
    auto* shader = Produce<::Shader>();
    if (shader == nullptr)
        return nullptr;
    enginetests::BuildTestShader(*shader, name, 2, false);
    enginetests::RegisterTestShader(mapper, *shader);
    return static_cast<RazezAraruz::Shader*>(static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
}

// The camera (320 x 180 target of its own, HDR) with the layer: FXAA, NaN stopping, and a volume
// of mask 2 holding grain (strength 0.5) and the two custom effects.
struct FrameScene
{
    Vantorel::Post::PostProcessLayer* layer = nullptr;
    RazezAraruz::Rendering::CommandBuffer* direct = nullptr;
    bool Start()
    {
        static GraphicsCaps formats;
        for (std::uint32_t& bits : formats.formatCaps)
            bits = 0xFFFFFFFFu;
        g_FrameCaps.maxRenderTextureSize = 1024;
        g_FrameCaps.npotRT = 2;
        g_FrameCaps.formats = &formats;
        RenderTexture::SetCapsOverride(&g_FrameCaps);
        SetGfxDevice(new GfxDeviceNull());
        auto* mapper = Produce<ScriptMapper>();
        if (mapper == nullptr)
            return false;
        SetManagerInContext(kManagerScriptMapper, mapper);
        FrameShader(*mapper, Vantorel::Post::kTriangleCopyShaderName);
        FrameShader(*mapper, Vantorel::Post::kEngineBlitCopyShaderName);
        auto* resources = Vantorel::Post::EffectResources::New();
        scripting::GCHandleNew(resources, false);
        resources->shaders = Vantorel::Post::ShaderRefs::New();
        resources->computeShaders = Vantorel::Post::ComputeShaderRefs::New();
        resources->shaders->composite = FrameShader(*mapper, "Vantorel/Post Composite");
        resources->shaders->grainBaker = FrameShader(*mapper, "Vantorel/Post Grain Baker");
        resources->shaders->finalPass = FrameShader(*mapper, "Vantorel/Post Final Pass");
        Vantorel::Post::EffectVolumeManager::get_instance()->ReloadEffectTypes();

        GameObject* holder = CreateGameObjectWithComponentsFlags("frame camera", true, 0, "Transform", "Camera", nullptr);
        if (holder == nullptr)
            return false;
        auto* object = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(holder));
        auto* camera = object->GetComponent<RazezAraruz::Camera>();
        auto* target = static_cast<RazezAraruz::RenderTexture*>(scripting::ObjectNew(RazezAraruz::RenderTexture::ManagedClass()));
        target->ConstructWithDepth(320, 180, 0);
        scripting::GCHandleNew(target, false);
        camera->set_targetTexture(target);
        MonoBehaviour* script = AddScript(*holder, Vantorel::Post::PostProcessLayer::ManagedClass());
        if (script == nullptr)
            return false;
        layer = static_cast<Vantorel::Post::PostProcessLayer*>(script->GetInstance());
        scripting::GCHandleNew(layer, false);
        layer->resources = resources;
        layer->volumeMask = 2;
        layer->killNaNs = true;
        layer->antialiasing = Vantorel::Post::AntialiasingMode::Fxaa;
        GameObject* volumeObject = CreateGameObjectWithComponentsFlags("frame volume", true, 0, "Transform", nullptr);
        if (volumeObject == nullptr)
            return false;
        static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(volumeObject))->set_layer(1);
        MonoBehaviour* added = AddScript(*volumeObject, Vantorel::Post::PostProcessVolume::ManagedClass());
        if (added == nullptr)
            return false;
        auto* volume = static_cast<Vantorel::Post::PostProcessVolume*>(added->GetInstance());
        auto* profile = RazezAraruz::ScriptableObject::CreateInstance<Vantorel::Post::EffectProfile>();
        scripting::GCHandleNew(profile, false);
        auto* grain = static_cast<Vantorel::Post::Grain*>(profile->AddSettingsOfClass(Vantorel::Post::Grain::ManagedClass()));
        grain->enabled->overridden = true;
        grain->strength->Override(0.5f);
        for (scripting::ClassRecord* klass : {FrameBefore::ManagedClass(), FrameAfter::ManagedClass()})
            profile->AddSettingsOfClass(klass)->enabled->overridden = true;
        volume->isGlobal = true;
        volume->weight = 1.0f;
        volume->sharedProfile = profile;
        Vantorel::Post::EffectVolumeManager::get_instance()->SetLayerDirty(1);
        direct = RazezAraruz::Rendering::CommandBuffer::New();
        scripting::GCHandleNew(direct, false);
        layer->OnPreCull(); // the blend that turns the effects on
        return true;
    }
};

FrameScene* g_FrameScene = nullptr;

FrameScene* Frame()
{
    if (g_FrameScene == nullptr)
    {
        g_FrameScene = new FrameScene();
        if (!g_FrameScene->Start())
        {
            delete g_FrameScene;
            g_FrameScene = nullptr;
        }
    }
    return g_FrameScene;
}

// The records of a buffer by kind.
std::vector<int> Kinds(RazezAraruz::Rendering::CommandBuffer* buffer)
{
    std::vector<int> kinds;
    auto& native = *static_cast<RenderingCommandBuffer*>(buffer->m_Ptr);
    const AlignedGrowableBuffer& stream = native.GetStream();
    RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
    std::int32_t kind = 0;
    const unsigned char* record = nullptr;
    std::size_t payload = 0;
    while (reader.Next(kind, record, payload) && record != nullptr)
        kinds.push_back(kind);
    return kinds;
}

void BM_RecordFrame_Engine(benchmark::State& state)
{
    FrameScene* scene = Frame();
    if (scene == nullptr)
    {
        state.SkipWithError("the frame scene could not be made");
        return;
    }
    const std::size_t heapBefore = scripting::HeapAllocatedBytes();
    for (auto _ : state)
        scene->layer->OnPreCull();
    // Managed bytes per frame recorded.
    state.counters["heapBytes"] = static_cast<double>(scripting::HeapAllocatedBytes() - heapBefore) /
                                  static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const std::vector<int> kinds = Kinds(scene->layer->cmdMain);
    state.counters["commands"] = static_cast<double>(kinds.size() + Kinds(scene->layer->cmdOpaque).size());
    if (std::getenv("POSTFX_BENCH_DUMP") != nullptr)
    {
        for (int k : kinds)
            std::printf("%d ", k);
        std::printf("\n");
    }
}
BENCHMARK(BM_RecordFrame_Engine)->Name("BM_RecordFrame/Engine");

// The same list as the layer records for this frame, appended straight to a buffer: the camera
// copy (NaN-stopping pass), the effect before the built-ins, the grain lookup and the composite,
// the effect after them and the final pass, with the temporaries the layer's pool names.
void BM_RecordFrame_DirectCommands(benchmark::State& state)
{
    FrameScene* scene = Frame();
    if (scene == nullptr)
    {
        state.SkipWithError("the frame scene could not be made");
        return;
    }
    namespace RR = RazezAraruz::Rendering;
    Vantorel::Post::PostProcessLayer* layer = scene->layer;
    Vantorel::Post::EffectResources* resources = layer->resources;
    Vantorel::Post::EffectSheet* composite = layer->sheets->GetSheetOf(resources->shaders->composite);
    Vantorel::Post::EffectSheet* final = layer->sheets->GetSheetOf(resources->shaders->finalPass);
    Vantorel::Post::EffectSheet* grainSheet = layer->sheets->GetSheetOf(resources->shaders->grainBaker);
    auto* grainRenderer = static_cast<Vantorel::Post::GrainEffectRenderer*>(
        layer->GetBundleOfClass(Vantorel::Post::Grain::ManagedClass())->get_renderer());
    RazezAraruz::Material* blit = Vantorel::Post::EffectUtils::get_engineBlitMaterial();
    RazezAraruz::Mesh* triangle = Vantorel::Post::EffectUtils::get_screenTriangle();
    const RazezAraruz::Matrix4x4 identity = RazezAraruz::Matrix4x4::get_identity();
    std::int32_t ids[4];
    RR::RenderTargetIdentifier t[4];
    for (int i = 0; i < 4; ++i)
    {
        ids[i] = RazezAraruz::Shader::PropertyToID(scripting::StringNew(("_PostTarget" + std::to_string(i)).c_str()));
        t[i] = RR::RenderTargetIdentifier::Of(ids[i]);
    }
    const RR::RenderTargetIdentifier camera = RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::CameraTarget);
    const RR::RenderTargetIdentifier active = RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::CurrentActive);
    const RR::RenderTargetIdentifier none = RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::None);
    const RR::RenderTargetIdentifier lookup = RR::RenderTargetIdentifier::Of(grainRenderer->grainLookup);
    const std::int32_t mainTex = Vantorel::Post::ShaderPropertyIds::Ids()->mainTextureId;
    RazezAraruz::RenderTextureDescriptor descriptor = layer->currentContext->sourceDescriptor;
    descriptor.depthBufferBits = 0;
    RR::CommandBuffer* cmd = scene->direct;
    for (auto _ : state)
    {
        cmd->Clear();
        cmd->GetTemporaryRT(ids[0], descriptor, RazezAraruz::FilterMode::Bilinear);
        cmd->SetRenderTarget(t[0], 0, RazezAraruz::CubemapFace::Unknown, 0);
        cmd->Blit(camera, active, blit, 1);
        cmd->GetTemporaryRT(ids[1], descriptor, RazezAraruz::FilterMode::Bilinear);
        cmd->Blit(t[0], t[1]);
        cmd->GetTemporaryRT(ids[2], descriptor, RazezAraruz::FilterMode::Bilinear);
        cmd->SetGlobalTexture(mainTex, none);
        cmd->SetRenderTarget(lookup, 0, RazezAraruz::CubemapFace::Unknown, 0);
        cmd->DrawMesh(triangle, identity, grainSheet->get_sheetMaterial(), 0, 1, grainSheet->get_propertyBlock());
        cmd->SetGlobalTexture(mainTex, t[1]);
        cmd->SetRenderTarget(t[2], 0, RazezAraruz::CubemapFace::Unknown, 0);
        cmd->DrawMesh(triangle, identity, composite->get_sheetMaterial(), 0, 0, composite->get_propertyBlock());
        cmd->ReleaseTemporaryRT(ids[1]);
        cmd->GetTemporaryRT(ids[3], descriptor, RazezAraruz::FilterMode::Bilinear);
        cmd->Blit(t[2], t[3]);
        cmd->ReleaseTemporaryRT(ids[2]);
        cmd->SetGlobalTexture(mainTex, t[3]);
        cmd->SetRenderTarget(camera, 0, RazezAraruz::CubemapFace::Unknown, 0);
        cmd->DrawMesh(triangle, identity, final->get_sheetMaterial(), 0, 0, final->get_propertyBlock());
        cmd->ReleaseTemporaryRT(ids[3]);
        cmd->ReleaseTemporaryRT(ids[0]);
    }
    const std::vector<int> kinds = Kinds(cmd);
    state.counters["commands"] = static_cast<double>(kinds.size());
    // 1 when the list has the kinds of the layer's, in the layer's order.
    state.counters["same"] = kinds == Kinds(layer->cmdMain) && Kinds(layer->cmdOpaque).empty() ? 1.0 : 0.0;
}
BENCHMARK(BM_RecordFrame_DirectCommands)->Name("BM_RecordFrame/DirectCommands");

// ---- WholeStack
// One showroom frame's CPU work: a deferred HDR camera with temporal anti-aliasing and the light
// meter and histogram monitors; a global volume and a local box volume (blend distance 2, the camera
// inside its band), each with every settings type the stack knows, every parameter overridden. The
// layer's pre-cull blends the two volumes and records its four buffers.
RazezAraruz::ComputeShader* WholeKernels(const char* name, std::initializer_list<const char*> kernels, int group)
{
    ComputeShaderVariant variant;
    variant.targetRenderer = int32_t(GfxDeviceRenderer::Null);
    for (const char* kernelName : kernels)
    {
        ComputeShaderKernel kernel;
        kernel.nameID = FastPropertyNameFromString(kernelName);
        kernel.code.resize(4, uint8_t(1));
        kernel.threadGroupSize[0] = kernel.threadGroupSize[1] = group;
        kernel.threadGroupSize[2] = 1;
        variant.kernels.push_back(std::move(kernel));
    }
    auto* shader = Produce<::ComputeShader>();
    if (shader == nullptr)
        return nullptr;
    shader->SetName(name);
    shader->variants.push_back(std::move(variant));
    shader->AwakeFromLoad(kAwakeFromCode);
    return static_cast<RazezAraruz::ComputeShader*>(static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
}

RazezAraruz::Shader* WholeShader(ScriptMapper& mapper, const char* name, int passes = 12)
{
    auto* shader = Produce<::Shader>();
    if (shader == nullptr)
        return nullptr;
    enginetests::BuildTestShader(*shader, name, passes, false);
    enginetests::RegisterTestShader(mapper, *shader);
    return static_cast<RazezAraruz::Shader*>(static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
}

// The values that turn each effect on (the rest keep their defaults); `k` tells the two volumes apart.
void TurnOn(Vantorel::Post::EffectSettings* settings, float k)
{
    namespace VP = Vantorel::Post;
    settings->SetAllOverridesTo(true, false);
    settings->enabled->value = true;
    scripting::ClassRecord* klass = settings->m_Class;
    if (klass == VP::Bloom::ManagedClass())
        static_cast<VP::Bloom*>(settings)->strength->value = 2.0f * k;
    else if (klass == VP::Grain::ManagedClass())
        static_cast<VP::Grain*>(settings)->strength->value = 0.5f * k;
    else if (klass == VP::Vignette::ManagedClass())
        static_cast<VP::Vignette*>(settings)->intensity->value = 0.4f * k;
    else if (klass == VP::ChromaticAberration::ManagedClass())
        static_cast<VP::ChromaticAberration*>(settings)->amount->value = 0.3f * k;
    else if (klass == VP::LensDistortion::ManagedClass())
        static_cast<VP::LensDistortion*>(settings)->amount->value = 20.0f * k;
    else if (klass == VP::AmbientOcclusion::ManagedClass())
        static_cast<VP::AmbientOcclusion*>(settings)->darkness->value = 1.0f * k;
    else if (klass == VP::DepthOfField::ManagedClass())
        static_cast<VP::DepthOfField*>(settings)->focusPointDistance->value = 3.0f * k;
}

struct WholeScene : BlendScene
{
    RazezAraruz::Camera* camera = nullptr;
    std::vector<std::string> running; // the settings types whose renderer records this frame
    bool Start()
    {
        namespace VP = Vantorel::Post;
        namespace RA = RazezAraruz;
        // Every format renders (the stack reads the device's formats once, at its first frame).
        for (std::uint32_t& bits : GetGraphicsCaps().formatCaps)
            bits |= kFormatUsageRender | (1u << 8); // render and image stores
        GetGraphicsCaps().maxRandomWrites = std::max(GetGraphicsCaps().maxRandomWrites, 8);
        if (GetManagerFromContext(kManagerDelayedCallManager) == nullptr)
        {
            auto* calls = Produce<DelayedCallManager>();
            if (calls == nullptr)
                return false;
            SetManagerInContext(kManagerDelayedCallManager, calls);
        }
        FrameScene* frame = Frame(); // the null device, the shader mapper and the first programs
        if (frame == nullptr || GetIPhysics() == nullptr)
            return false;
        // A case run before this one may have let the stack read the formats before they rendered:
        // its render-format answers are read again.
        VP::FormatSupportMap* answers = nullptr;
        scripting::FieldRecord* field =
            scripting::ClassGetFieldFromName(VP::TextureFormatSupport::ManagedClass(), "renderFormatSupport");
        if (field == nullptr || !scripting::FieldGetStaticValue(field, &answers) || answers == nullptr)
            return false;
        VP::TextureFormatSupport::FillSupport(
            scripting::ManagedClassOf<RA::RenderTextureFormat>::Get(), VP::TextureFormatSupport::ObsoleteMarkerClass(),
            [](std::int32_t value)
            { return RA::SystemInfo::SupportsRenderTextureFormat(static_cast<RA::RenderTextureFormat>(value)); },
            answers);
        if (GetManagerFromContext(kManagerPhysicsManager) == nullptr)
        {
            auto* physics = Produce<PhysicsManager>();
            if (physics == nullptr)
                return false;
            physics->Reset();
            SetManagerInContext(kManagerPhysicsManager, physics);
        }
        auto* mapper = static_cast<ScriptMapper*>(GetManagerFromContext(kManagerScriptMapper));
        g_FrameCaps.hasRenderTextureMipMaps = g_FrameCaps.hasRenderToCubemap = true;
        g_FrameCaps.hasVolumeTextures = g_FrameCaps.has3DRenderTarget = true;
        // An ES 3.1 device: compute, texture copies, motion vectors, half-float image stores.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.shaderCaps = 0xEEB | 0x4000;
        caps.hasDeferredRenderLoop = true;
        caps.maxRenderTargets = std::max(caps.maxRenderTargets, 4);
        caps.copyTextureSupport = 31;
        caps.formatCaps[kMotionVectorGraphicsFormat] |= kFormatUsageRender;
        caps.formatCaps[VP::kReflectionsTargetGraphicsFormat] |= kFormatUsageRender | (1u << 8);
        auto* graphics = Produce<GraphicsSettings>();
        if (graphics == nullptr)
            return false;
        SetManagerInContext(kManagerGraphicsSettings, graphics);
        auto* vectors = Produce<::Shader>();
        if (vectors == nullptr)
            return false;
        enginetests::BuildTestShader(*vectors, "PostBench/Motion Vectors", 1, false);
        BuiltinShaderSettings& setting = graphics->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors);
        setting.m_Shader = PPtr<ShaderClassKey>::FromInstanceID(vectors->GetInstanceID());
        setting.m_Mode = kBuiltinShaderModeBuiltin;

        auto* resources = VP::EffectResources::New();
        scripting::GCHandleNew(resources, false);
        VP::ShaderRefs* s = resources->shaders = VP::ShaderRefs::New();
        VP::ComputeShaderRefs* c = resources->computeShaders = VP::ComputeShaderRefs::New();
        VP::ShaderRefs* first = frame->layer->resources->shaders;
        s->composite = first->composite;
        s->grainBaker = first->grainBaker;
        s->finalPass = first->finalPass;
        s->bloom = WholeShader(*mapper, "Vantorel/Post Bloom");
        s->depthOfField = WholeShader(*mapper, "Vantorel/Post Depth of Field");
        s->motionBlur = WholeShader(*mapper, "Vantorel/Post Motion Blur");
        s->temporalAntialiasing = WholeShader(*mapper, "Vantorel/Post Temporal AA");
        s->subpixelMorphologicalAntialiasing = WholeShader(*mapper, "Vantorel/Post SMAA");
        s->textureBlender = WholeShader(*mapper, VP::kTextureBlendShaderName);
        s->lut2DBaker = WholeShader(*mapper, "Vantorel/Post Lut2D Baker");
        s->lightMeter = WholeShader(*mapper, VP::kMonitorLightMeterShaderName);
        s->histogram = WholeShader(*mapper, VP::kMonitorHistogramShaderName);
        s->waveform = WholeShader(*mapper, VP::kMonitorWaveformShaderName);
        s->vectorscope = WholeShader(*mapper, VP::kMonitorVectorscopeShaderName);
        s->debugOverlays = WholeShader(*mapper, VP::kDebugOverlaysShaderName);
        s->deferredFog = WholeShader(*mapper, "Vantorel/Post Deferred Fog");
        s->scalableAO = WholeShader(*mapper, "Vantorel/Post Scalable Occlusion");
        s->multiScaleAO = WholeShader(*mapper, "Vantorel/Post Multi-Scale Occlusion");
        s->screenSpaceReflections = WholeShader(*mapper, VP::kReflectionsShaderName);
        c->exposure = WholeKernels("PostBench/Exposure", {VP::kExposureFixedKernel, VP::kExposureProgressiveKernel}, 1);
        c->exposureHistogram =
            WholeKernels("PostBench/Histogram", {VP::kHistogramClearKernel, VP::kHistogramGatherKernel}, 16);
        c->lut3DBaker = WholeKernels("PostBench/Lut3D", {VP::kLutKernelNone, VP::kLutKernelPreset1,
                                                         VP::kLutKernelPreset2, VP::kLutKernelParametric}, 4);
        c->texture3dBlend =
            WholeKernels("PostBench/Blend3D", {VP::kBlend3DTextureKernel, VP::kBlend3DColorKernel}, 4);
        c->histogramMonitor = WholeKernels(VP::kMonitorHistogramKernelsName, {VP::kMonitorHistogramClearKernel,
                                                                              VP::kMonitorHistogramGatherKernel}, 16);
        c->waveform = WholeKernels(VP::kMonitorWaveformKernelsName,
                                   {VP::kMonitorWaveformClearKernel, VP::kMonitorWaveformGatherKernel}, 16);
        c->vectorscope = WholeKernels(VP::kMonitorVectorscopeKernelsName,
                                      {VP::kMonitorVectorscopeClearKernel, VP::kMonitorVectorscopeGatherKernel}, 16);
        c->multiScaleAODownsample1 = WholeKernels("PostBench/D1", {VP::kMsvoDownsample1Kernel}, 8);
        c->multiScaleAODownsample2 = WholeKernels("PostBench/D2", {VP::kMsvoDownsample2Kernel}, 8);
        c->multiScaleAORender = WholeKernels("PostBench/R", {VP::kMsvoOcclusionKernel}, 8);
        c->multiScaleAOUpsample =
            WholeKernels("PostBench/U", {VP::kMsvoUpsampleKernel, VP::kMsvoUpsampleMergeKernel}, 8);
        c->reflectionMipChain =
            WholeKernels(VP::kReflectionsMipShaderName, {VP::kReflectionsMipKernel}, VP::kReflectionsMipGroupSize);

        GameObject* holder =
            CreateGameObjectWithComponentsFlags("showroom camera", true, 0, "Transform", "Camera", nullptr);
        if (holder == nullptr)
            return false;
        auto* object = static_cast<RA::GameObject*>(ManagedObjectForNative(holder));
        camera = object->GetComponent<RA::Camera>();
        auto* target = static_cast<RA::RenderTexture*>(scripting::ObjectNew(RA::RenderTexture::ManagedClass()));
        target->ConstructWithDepth(640, 360, 0);
        scripting::GCHandleNew(target, false);
        camera->set_targetTexture(target);
        camera->set_allowHDR(true);
        camera->set_renderingPath(3);
        MonoBehaviour* script = AddScript(*holder, VP::PostProcessLayer::ManagedClass());
        if (script == nullptr)
            return false;
        layer = static_cast<VP::PostProcessLayer*>(script->GetInstance());
        scripting::GCHandleNew(layer, false);
        layer->resources = resources;
        layer->volumeMask = 1 << 3;
        layer->antialiasing = VP::AntialiasingMode::Temporal;
        layer->blendOrigin = layer->get_transform();

        VP::EffectVolumeManager* manager = VP::EffectVolumeManager::get_instance();
        for (int v = 0; v < 2; ++v)
        {
            const bool global = v == 0;
            GameObject* volumeObject =
                global ? CreateGameObjectWithComponentsFlags("showroom volume", true, 0, "Transform", nullptr)
                       : CreateGameObjectWithComponentsFlags("showroom box", true, 0, "Transform", "BoxCollider", nullptr);
            if (volumeObject == nullptr)
                return false;
            static_cast<RA::GameObject*>(ManagedObjectForNative(volumeObject))->set_layer(3);
            auto* transform = static_cast<Transform*>(GameObjectGetTransform(*volumeObject));
            if (!global)
            {
                // A 4 x 4 x 4 box whose nearest face is 1.5 from the camera: half the distance, 0.75,
                // inside the band of 2.
                transform->SetPosition(Vector3f(0.0f, 0.0f, 3.5f));
                auto* box = static_cast<BoxCollider*>(GameObjectQueryComponent(*volumeObject, BoxCollider::GetClassRuntimeType()));
                if (box == nullptr)
                    return false;
                box->SetSize(Vector3f(4.0f, 4.0f, 4.0f));
            }
            MonoBehaviour* added = AddScript(*volumeObject, VP::PostProcessVolume::ManagedClass());
            if (added == nullptr)
                return false;
            auto* volume = static_cast<VP::PostProcessVolume*>(added->GetInstance());
            auto* profile = RA::ScriptableObject::CreateInstance<VP::EffectProfile>();
            if (profile == nullptr)
                return false;
            scripting::GCHandleNew(profile, false);
            for (std::int32_t b = 0; b < manager->baseSettings->m_Size; ++b)
            {
                VP::EffectSettings* settings = profile->AddSettingsOfClass(manager->baseSettings->Data()[b]->m_Class);
                if (settings == nullptr)
                    return false;
                TurnOn(settings, global ? 1.0f : 0.5f);
            }
            volume->sharedProfile = profile;
            volume->isGlobal = global;
            volume->weight = global ? 1.0f : 0.8f;
            volume->priority = global ? 0.0f : 1.0f;
            volume->blendDistance = 2.0f;
            PlainVolume p{};
            p.enabled = p.hasProfile = true;
            p.global = global;
            p.weight = volume->weight;
            p.priority = volume->priority;
            p.band = volume->blendDistance;
            const Vector3f position = transform->GetPosition();
            const Quaternionf rotation = transform->GetRotation();
            const Vector3f scale = transform->GetLossyScale();
            std::copy(&position.x, &position.x + 3, p.position);
            std::copy(&rotation.x, &rotation.x + 4, p.rotation);
            std::copy(&scale.x, &scale.x + 3, p.scale);
            std::fill(p.centre, p.centre + 3, 0.0f);
            std::fill(p.size, p.size + 3, 4.0f);
            if (!Plain(p, profile))
                return false;
            plain.push_back(std::move(p));
        }
        manager->SetLayerDirty(3);
        layer->OnPreCull(); // the blend that turns the effects on
        if (!PlainLayer() || !ResolveTargets())
            return false;
        for (std::int32_t b = 0; b < manager->baseSettings->m_Size; ++b)
        {
            scripting::ClassRecord* klass = manager->baseSettings->Data()[b]->m_Class;
            VP::EffectBundle* bundle = layer->GetBundleOfClass(klass);
            if (bundle != nullptr && bundle->get_settings()->IsEnabledAndSupported(layer->currentContext))
                running.emplace_back(scripting::ClassGetName(klass));
        }
        return true;
    }

    void Request()
    {
        layer->diagnostics->RequestMonitorPass(Vantorel::Post::MonitorKind::LightMeter);
        layer->diagnostics->RequestMonitorPass(Vantorel::Post::MonitorKind::Histogram);
    }
};

WholeScene* g_WholeScene = nullptr;

WholeScene* Whole()
{
    if (g_WholeScene == nullptr)
    {
        g_WholeScene = new WholeScene();
        if (!g_WholeScene->Start())
        {
            delete g_WholeScene;
            g_WholeScene = nullptr;
        }
    }
    return g_WholeScene;
}

void BM_WholeStack_Engine(benchmark::State& state)
{
    WholeScene* scene = Whole();
    if (scene == nullptr)
    {
        state.SkipWithError("the showroom frame could not be made");
        return;
    }
    for (auto _ : state)
    {
        scene->Request();
        scene->layer->OnPreCull();
    }
    Vantorel::Post::PostProcessLayer* layer = scene->layer;
    std::size_t commands = 0;
    for (auto* buffer : {layer->cmdBeforeReflections, layer->cmdBeforeLighting, layer->cmdOpaque, layer->cmdMain})
        commands += Kinds(buffer).size();
    state.counters["commands"] = static_cast<double>(commands);
    state.counters["effects"] = static_cast<double>(scene->running.size());
    state.counters["sum"] = LayerFloatSum(layer);
    if (std::getenv("POSTFX_BENCH_DUMP") != nullptr)
    {
        for (const std::string& name : scene->running)
            std::printf("%s ", name.c_str());
        std::printf("\n");
        for (auto* buffer : {layer->cmdBeforeReflections, layer->cmdBeforeLighting, layer->cmdOpaque, layer->cmdMain})
        {
            for (int k : Kinds(buffer))
                std::printf("%d ", k);
            std::printf("\n");
        }
    }
}
BENCHMARK(BM_WholeStack_Engine)->Name("WholeStack/Engine");

// One command of the flat list: its kind, the values it was recorded with (objects as instance IDs,
// a draw's property block as the sheet the engine's buffer holds) and a compute value's bytes.
struct FlatCommand
{
    int kind = 0;
    std::int32_t a = 0, b = 0, c = 0, d = 0, e = 0; // shader/material/mesh IDs, kernel, name, counts
    std::uint64_t buffer = 0;
    RenderTargetIdentifier first, second;            // source / destination or target / texture
    RenderTargetIdentifier colors[kCommandBufferMaxColorTargets];
    std::uint8_t loads[kCommandBufferMaxColorTargets] = {}, stores[kCommandBufferMaxColorTargets] = {};
    std::uint8_t depthLoad = 0, depthStore = 0;
    std::int32_t copy[12] = {};
    CopyTextureMode mode{};
    Matrix4x4f matrix{};
    float scaleOffset[4] = {};
    RenderTextureDescriptor descriptor{};
    const ShaderPropertySheet* sheet = nullptr;
    std::vector<std::uint8_t> bytes;
};

RenderTargetIdentifier Identifier(const dynamic_array<int32_t>& objects, std::int32_t index, std::int32_t type,
                                  std::int32_t nameID)
{
    RenderTargetIdentifier id;
    id.type = type;
    id.nameID = nameID;
    id.instanceID = index >= 0 && static_cast<std::size_t>(index) < objects.size() ? objects[index] : 0;
    return id;
}

std::int32_t At(const dynamic_array<int32_t>& objects, std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < objects.size() ? objects[index] : 0;
}

template <class Record>
Record Read(const unsigned char* record)
{
    Record r;
    std::memcpy(&r, record, sizeof r);
    return r;
}

// The flat list of a recorded buffer; false when it holds a kind this list does not carry.
bool Flatten(const RenderingCommandBuffer& native, std::vector<FlatCommand>& out)
{
    const AlignedGrowableBuffer& stream = native.GetStream();
    RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
    const auto& targets = native.GetTargets();
    const auto& materials = native.GetMaterials();
    const auto& textures = native.GetTextures();
    std::int32_t kind = 0;
    const unsigned char* record = nullptr;
    std::size_t payload = 0;
    while (reader.Next(kind, record, payload) && record != nullptr)
    {
        FlatCommand f;
        f.kind = kind;
        switch (RenderCommandType(kind))
        {
        case RenderCommandType::kDrawMesh:
        {
            const auto r = Read<RenderCommandDrawMesh>(record);
            std::memcpy(f.matrix.m_Data, r.matrix, sizeof r.matrix);
            f.a = At(materials, r.materialIndex);
            f.b = r.drawIndex >= 0 ? native.GetDrawRecords()[r.drawIndex].meshInstanceID : 0;
            f.c = r.subMeshIndex;
            f.d = r.shaderPass;
            f.sheet = r.sheetIndex >= 0 ? native.GetPropertySheets()[r.sheetIndex] : nullptr;
            break;
        }
        case RenderCommandType::kSetComputeValueParam:
        {
            const auto r = Read<RenderCommandSetComputeValueParam>(record);
            f.a = r.computeShaderInstanceID;
            f.c = r.nameID;
            const unsigned char* bytes = record + sizeof r;
            f.bytes.assign(bytes, bytes + r.byteCount);
            break;
        }
        case RenderCommandType::kSetComputeTextureParam:
        {
            const auto r = Read<RenderCommandSetComputeTextureParam>(record);
            f.a = r.computeShaderInstanceID;
            f.b = r.kernelIndex;
            f.c = r.nameID;
            f.first.type = r.identifierType;
            f.first.nameID = r.identifierNameID;
            f.first.instanceID = r.textureInstanceID;
            break;
        }
        case RenderCommandType::kSetComputeBufferParam:
        {
            const auto r = Read<RenderCommandSetComputeBufferParam>(record);
            f.a = r.computeShaderInstanceID;
            f.b = r.kernelIndex;
            f.c = r.nameID;
            f.buffer = r.buffer;
            break;
        }
        case RenderCommandType::kDispatchCompute:
        {
            const auto r = Read<RenderCommandDispatchCompute>(record);
            if (r.indirectBuffer != 0)
                return false;
            f.a = r.computeShaderInstanceID;
            f.b = r.kernelIndex;
            f.c = r.threadGroupsX;
            f.d = r.threadGroupsY;
            f.e = r.threadGroupsZ;
            break;
        }
        case RenderCommandType::kSetRenderTarget:
        {
            const auto r = Read<RenderCommandSetRenderTarget>(record);
            f.first = Identifier(targets, r.targetIndex, r.identifierType, r.identifierNameID);
            f.first.mipLevel = r.mipLevel;
            f.first.cubeFace = r.cubeFace;
            f.first.depthSlice = r.depthSlice;
            f.loads[0] = r.colorLoadAction;
            f.stores[0] = r.colorStoreAction;
            f.depthLoad = r.depthLoadAction;
            f.depthStore = r.depthStoreAction;
            break;
        }
        case RenderCommandType::kSetRenderTargetMulti:
        {
            const auto r = Read<RenderCommandSetRenderTargetMulti>(record);
            f.a = std::clamp(r.colorCount, 0, kCommandBufferMaxColorTargets);
            for (int i = 0; i < f.a; ++i)
            {
                f.colors[i] = Identifier(targets, r.colorTargetIndices[i], r.colorTypes[i], r.colorNameIDs[i]);
                f.loads[i] = r.colorLoadActions[i];
                f.stores[i] = r.colorStoreActions[i];
            }
            f.second = Identifier(targets, r.depthTargetIndex, r.depthType, r.depthNameID);
            f.depthLoad = r.depthLoadAction;
            f.depthStore = r.depthStoreAction;
            break;
        }
        case RenderCommandType::kCopyTexture:
        {
            const auto r = Read<RenderCommandCopyTexture>(record);
            f.first = Identifier(targets, r.sourceIndex, r.sourceType, r.sourceNameID);
            f.second = Identifier(targets, r.destinationIndex, r.destinationType, r.destinationNameID);
            const std::int32_t values[12] = {r.sourceElement, r.sourceMip, r.sourceX, r.sourceY, r.sourceWidth,
                                             r.sourceHeight, r.destinationElement, r.destinationMip,
                                             r.destinationX, r.destinationY, 0, 0};
            std::copy(values, values + 12, f.copy);
            f.mode = r.mode;
            break;
        }
        case RenderCommandType::kBlit:
        {
            const auto r = Read<RenderCommandBlit>(record);
            f.first = Identifier(targets, r.sourceIndex, r.sourceType, r.sourceNameID);
            f.second = Identifier(targets, r.destinationIndex, r.destinationType, r.destinationNameID);
            f.a = At(materials, r.materialIndex);
            f.d = r.shaderPass;
            f.scaleOffset[0] = r.scale[0];
            f.scaleOffset[1] = r.scale[1];
            f.scaleOffset[2] = r.offset[0];
            f.scaleOffset[3] = r.offset[1];
            break;
        }
        case RenderCommandType::kGetTemporaryRT:
        {
            const auto r = Read<RenderCommandGetTemporaryRT>(record);
            f.c = r.nameID;
            f.descriptor = r.descriptor;
            f.d = r.filterMode;
            break;
        }
        case RenderCommandType::kReleaseTemporaryRT:
            f.c = Read<RenderCommandNameID>(record).nameID;
            break;
        case RenderCommandType::kSetGlobalTexture:
        {
            const auto r = Read<RenderCommandSetGlobalTexture>(record);
            f.c = r.nameID;
            f.first = Identifier(textures, r.textureIndex, r.identifierType, r.identifierNameID);
            break;
        }
        default:
            return false;
        }
        out.push_back(std::move(f));
    }
    return true;
}

// Appends the flat list's commands to a native buffer.
void Append(RenderingCommandBuffer& to, const std::vector<FlatCommand>& commands)
{
    for (const FlatCommand& f : commands)
    {
        switch (RenderCommandType(f.kind))
        {
        case RenderCommandType::kDrawMesh:
            to.DrawMesh(f.b, f.matrix, f.a, f.c, f.d, f.sheet);
            break;
        case RenderCommandType::kSetComputeValueParam:
            to.SetComputeValueParam(f.a, f.c, f.bytes.data(), static_cast<std::int32_t>(f.bytes.size()));
            break;
        case RenderCommandType::kSetComputeTextureParam:
            to.SetComputeTextureParam(f.a, f.b, f.c, f.first);
            break;
        case RenderCommandType::kSetComputeBufferParam:
            to.SetComputeBufferParam(f.a, f.b, f.c, f.buffer);
            break;
        case RenderCommandType::kDispatchCompute:
            to.DispatchCompute(f.a, f.b, f.c, f.d, f.e);
            break;
        case RenderCommandType::kSetRenderTarget:
            to.SetRenderTarget(f.first, f.loads[0], f.stores[0], f.depthLoad, f.depthStore);
            break;
        case RenderCommandType::kSetRenderTargetMulti:
            to.SetRenderTargetMulti(f.colors, f.a, f.second, f.loads, f.stores, f.depthLoad, f.depthStore);
            break;
        case RenderCommandType::kCopyTexture:
            to.CopyTexture(f.first, f.copy[0], f.copy[1], f.copy[2], f.copy[3], f.copy[4], f.copy[5], f.second,
                           f.copy[6], f.copy[7], f.copy[8], f.copy[9], f.mode);
            break;
        case RenderCommandType::kBlit:
            to.Blit(f.first, f.second, f.a, f.d, f.scaleOffset, f.scaleOffset + 2);
            break;
        case RenderCommandType::kGetTemporaryRT:
            to.GetTemporaryRT(f.c, f.descriptor, f.d);
            break;
        case RenderCommandType::kReleaseTemporaryRT:
            to.ReleaseTemporaryRT(f.c);
            break;
        case RenderCommandType::kSetGlobalTexture:
            to.SetGlobalTexture(f.c, f.first);
            break;
        default:
            break;
        }
    }
}

// The flat reference of the showroom frame: the two volumes' blend over flat arrays (as the blend
// case's reference does it) and the layer's four buffers appended again from their flat lists.
void BM_WholeStack_DirectCommands(benchmark::State& state)
{
    WholeScene* scene = Whole();
    if (scene == nullptr)
    {
        state.SkipWithError("the showroom frame could not be made");
        return;
    }
    Vantorel::Post::PostProcessLayer* layer = scene->layer;
    scene->Request();
    layer->OnPreCull();
    RazezAraruz::Rendering::CommandBuffer* recorded[4] = {layer->cmdBeforeReflections, layer->cmdBeforeLighting,
                                                          layer->cmdOpaque, layer->cmdMain};
    std::vector<FlatCommand> lists[4];
    RazezAraruz::Rendering::CommandBuffer* direct[4];
    for (int i = 0; i < 4; ++i)
    {
        if (!Flatten(*static_cast<RenderingCommandBuffer*>(recorded[i]->m_Ptr), lists[i]))
        {
            state.SkipWithError("a buffer holds a command the flat list does not carry");
            return;
        }
        direct[i] = RazezAraruz::Rendering::CommandBuffer::New();
        scripting::GCHandleNew(direct[i], false);
    }
    std::vector<float> floats(scene->defaultFloats.size());
    std::vector<const void*> pointers(scene->defaultPointers.size());
    std::vector<std::int32_t>& curveFrames = scene->curveFrames;
    std::vector<std::uint32_t> curves;
    for (const PlainSlot& slot : scene->slots)
        if (slot.kind == PlainKind::Curve)
            curves.push_back(slot.offset);
    // The reflections' preset table as flat rows (iterations, thickness, resolution) and the slots
    // its row replaces unless the preset is Custom, as the reflections' renderer does each frame.
    namespace VP = Vantorel::Post;
    VP::EffectBundle* reflections = layer->GetBundleOfClass(VP::ScreenSpaceReflections::ManagedClass());
    auto* ssr = static_cast<VP::ScreenSpaceReflections*>(reflections->get_settings());
    auto* ssrRenderer = reflections->RendererAs<VP::ScreenSpaceReflectionsEffectRenderer>();
    std::vector<float> presetRows;
    for (std::int32_t i = 0; i < VP::kReflectionsPresetCount; ++i)
    {
        VP::ReflectionQuality* row = ssrRenderer->PresetAt(i);
        presetRows.insert(presetRows.end(), {static_cast<float>(row->iterations), row->thickness,
                                             static_cast<float>(static_cast<std::int32_t>(row->resolution))});
    }
    auto slotOf = [&](VP::EffectParameter* parameter) -> std::uint32_t
    {
        for (std::int32_t i = 0; i < ssr->ParameterCount(); ++i)
            if (ssr->ParameterAt(i) == parameter)
                return scene->LayerSlot(VP::ScreenSpaceReflections::ManagedClass(), i)->offset;
        return 0;
    };
    const std::uint32_t presetSlot = slotOf(ssr->preset), iterationsSlot = slotOf(ssr->maxIterations),
                        thicknessSlot = slotOf(ssr->thickness), resolutionSlot = slotOf(ssr->resolution),
                        marchSlot = slotOf(ssr->maxMarchDistance);
    const float custom = static_cast<float>(static_cast<std::int32_t>(VP::ReflectionPreset::Custom));
    std::int32_t frame = 0;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    for (auto _ : state)
    {
        PlainBlendFrame(*scene, floats, pointers, curveFrames, curves, frame, origin);
        const float preset = floats[presetSlot];
        if (preset != custom && preset >= 0.0f && preset < static_cast<float>(VP::kReflectionsPresetCount))
        {
            const float* row = presetRows.data() + 3 * static_cast<std::size_t>(preset);
            floats[iterationsSlot] = row[0];
            floats[thicknessSlot] = row[1];
            floats[resolutionSlot] = row[2];
        }
        floats[marchSlot] = std::max(floats[marchSlot], 0.0f);
        benchmark::DoNotOptimize(floats.data());
        benchmark::DoNotOptimize(pointers.data());
        ++frame;
        for (int i = 0; i < 4; ++i)
        {
            auto& native = *static_cast<RenderingCommandBuffer*>(direct[i]->m_Ptr);
            native.Clear();
            Append(native, lists[i]);
        }
    }
    std::size_t commands = 0;
    bool same = true;
    for (int i = 0; i < 4; ++i)
    {
        const std::vector<int> kinds = Kinds(direct[i]);
        commands += kinds.size();
        same = same && kinds == Kinds(recorded[i]);
    }
    state.counters["commands"] = static_cast<double>(commands);
    // 1 when every buffer has the kinds of the layer's, in the layer's order.
    state.counters["same"] = same ? 1.0 : 0.0;
    double sum = 0.0;
    for (float f : floats)
        sum += static_cast<double>(f);
    state.counters["sum"] = sum;
}
BENCHMARK(BM_WholeStack_DirectCommands)->Name("WholeStack/DirectCommands");
} // namespace
} // namespace postfxbench

int main(int argc, char** argv)
{
    RegisterAllExportIcalls();
    if (!StartManagedBenchmarkScene({Vantorel::Post::kPostProcessingFileName, RazezAraruz::kPhysicsModuleFileName, postfxbench::kBenchAssembly}))
        return 2;
    return RunSelectedBenchmarks(argc, argv);
}
