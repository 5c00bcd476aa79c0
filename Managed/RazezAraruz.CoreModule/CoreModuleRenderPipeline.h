#pragma once
// The managed half of the scriptable render pipeline ("RazezAraruz.Experimental.Rendering"): the two
// interfaces a pipeline and its asset implement, the RenderPipeline and RenderPipelineAsset bases,
// RenderPipelineManager, which keeps the one pipeline made from the configured asset and hands it each
// frame's cameras, and SupportedRenderingFeatures, which answers the engine's questions about the
// lightmap bake types, mixed lighting modes and lightmap modes a pipeline supports.
//
// The engine finds RenderPipelineManager.DoRenderLoop_Internal and CleanupRenderPipeline and the four
// SupportedRenderingFeatures "...ByRef" entries by name (Runtime/Scripting/CoreScriptingClasses.h). Interface
// members of pipelines and assets written elsewhere are reached through the runtime's virtual-method lookup,
// so a derived pipeline's Render override is the one called. Exceptions of pipelines and assets reach the
// engine's caller.
//
// Mixed lighting modes as the engine numbers them: 0, 1 and 2; as flags 1, 2 and 4. Lightmap bake
// type 1 (mixed) needs bake type 2 and at least one mixed mode.
//
// Threads: the main thread (the engine renders and asks from it).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
// Interfaces: IRenderPipeline (get_disposed, Render, and System.IDisposable's Dispose) and
// IRenderPipelineAsset (DestroyCreatedInstances, CreatePipeline).
struct IRenderPipeline : scripting::Object
{
    SCRIPTING_OBJECT(IRenderPipeline, scripting::Object)
};
struct IRenderPipelineAsset : scripting::Object
{
    SCRIPTING_OBJECT(IRenderPipelineAsset, scripting::Object)
};

// The native render loop a pipeline records into, for one render call.
struct ScriptableRenderContext
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleScriptableRenderContext.members.inc"
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ScriptableRenderContext)

namespace RazezAraruz
{
// The calls every pipeline and asset answers, dispatched to the object's own overrides.
bool PipelineIsDisposed(IRenderPipeline* pipeline);
void PipelineRender(IRenderPipeline* pipeline, ScriptableRenderContext context, scripting::Array* cameras);
void PipelineDispose(IRenderPipeline* pipeline);
IRenderPipeline* AssetCreatePipeline(IRenderPipelineAsset* asset);
void AssetDestroyCreatedInstances(IRenderPipelineAsset* asset);

// The type of RenderPipeline's class-wide event: the frame's cameras.
using BeginFrameRenderingAction = scripting::ActionOf<scripting::Array*>;

struct RenderPipeline : scripting::Object
{
    SCRIPTING_OBJECT(RenderPipeline, scripting::Object)

    bool m_Disposed;

    bool get_disposed() { return m_Disposed; }
    void set_disposed(bool value) { m_Disposed = value; }
    // Raises ObjectDisposedException on a disposed pipeline; otherwise does nothing.
    void Render(ScriptableRenderContext context, scripting::Array* cameras);
    void Dispose() { m_Disposed = true; }
    // The class-wide event, combined and removed without a lock (compare-and-exchange until the
    // field held the value read). A delegate of another type raises InvalidCastException into the
    // empty event and ArgumentException (the combination's) beside a handler. Nothing here raises
    // the event.
    static void add_beginFrameRendering(scripting::Delegate* handler);
    static void remove_beginFrameRendering(scripting::Delegate* handler);
    static BeginFrameRenderingAction* BeginFrameRenderingForTests();
};
struct RenderPipelineStatics
{
    BeginFrameRenderingAction* beginFrameRendering;
};

struct RenderPipelineAsset : ScriptableObject
{
    SCRIPTING_OBJECT(RenderPipelineAsset, ScriptableObject)

    scripting::List<IRenderPipeline*>* m_CreatedPipelines;

    void Construct();
    // Disposes every created pipeline in order, then forgets them.
    void DestroyCreatedInstances();
    // InternalCreatePipeline's pipeline (kept when not null).
    IRenderPipeline* CreatePipeline();
    scripting::List<IRenderPipeline*>* CreatedInstances() { return m_CreatedPipelines; }
    // Queries a derived asset may answer; null here.
    scripting::Object* AnswerNone() { return nullptr; }
    void OnValidate() { DestroyCreatedInstances(); }
    void OnDisable() { DestroyCreatedInstances(); }
};

struct RenderPipelineManager : scripting::Object
{
    SCRIPTING_OBJECT(RenderPipelineManager, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderPipelineManager.members.inc"
    static IRenderPipelineAsset* CurrentAssetForTests();
};
struct RenderPipelineManagerStatics
{
    IRenderPipelineAsset* s_CurrentPipelineAsset;
    IRenderPipeline* currentPipeline;
};

struct SupportedRenderingFeatures : scripting::Object
{
    SCRIPTING_OBJECT(SupportedRenderingFeatures, scripting::Object)

    std::int32_t m_ReflectionProbeSupportFlags;
    std::int32_t m_DefaultMixedLightingMode;
    std::int32_t m_SupportedMixedLightingModes;
    std::int32_t m_SupportedLightmapBakeTypes;
    std::int32_t m_SupportedLightmapsModes;
    bool m_RendererSupportsLightProbeProxyVolumes;
    bool m_RendererSupportsMotionVectors;
    bool m_RendererSupportsReceiveShadows;
    bool m_RendererSupportsReflectionProbes;

    void Construct();
    static SupportedRenderingFeatures* New();

    static SupportedRenderingFeatures* get_active();
    static void set_active(SupportedRenderingFeatures* value);
    std::int32_t get_defaultMixedLightingMode() { return m_DefaultMixedLightingMode; }
    std::int32_t get_supportedMixedLightingModes() { return m_SupportedMixedLightingModes; }
    std::int32_t get_supportedLightmapBakeTypes() { return m_SupportedLightmapBakeTypes; }
    std::int32_t get_supportedLightmapsModes() { return m_SupportedLightmapsModes; }

    static bool IsMixedLightingModeSupported(std::int32_t mode);
    static bool IsLightmapBakeTypeSupported(std::int32_t bakeType);
    // Engine entries: the engine passes the address the answer goes to (one byte for the support
    // questions, a 32-bit mode for the fallback) as the out argument.
    static void FallbackMixedLightingModeByRef(std::int32_t& fallbackMode);
    static void IsMixedLightingModeSupportedByRef(std::int32_t mixedMode, bool& isSupported);
    static void IsLightmapBakeTypeSupportedByRef(std::int32_t bakeType, bool& isSupported);
    static void IsLightmapsModeSupportedByRef(std::int32_t lightmapsMode, bool& isSupported);
    static void StaticConstruct();
};
struct SupportedRenderingFeaturesStatics
{
    SupportedRenderingFeatures* s_Active;
};
} // namespace RazezAraruz
