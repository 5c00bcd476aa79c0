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
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleIRenderPipeline.members.inc"
};
struct IRenderPipelineAsset : scripting::Object
{
    SCRIPTING_OBJECT(IRenderPipelineAsset, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleIRenderPipelineAsset.members.inc"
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

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderPipeline.members.inc"

    static BeginFrameRenderingAction* BeginFrameRenderingForTests();
};
struct RenderPipelineStatics
{
    BeginFrameRenderingAction* beginFrameRendering;
};

struct RenderPipelineAsset : ScriptableObject
{
    SCRIPTING_OBJECT(RenderPipelineAsset, ScriptableObject)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderPipelineAsset.members.inc"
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

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleSupportedRenderingFeatures.members.inc"

    static SupportedRenderingFeatures* New();
};
struct SupportedRenderingFeaturesStatics
{
    SupportedRenderingFeatures* s_Active;
};
} // namespace RazezAraruz
