// RenderPipeline, RenderPipelineAsset, RenderPipelineManager and SupportedRenderingFeatures
// (CoreModuleRenderPipeline.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderPipeline.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Interlocked.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/Threading.h"

namespace RazezAraruz
{
namespace
{

// Mixed lighting modes and their flags; the bake types mixed lighting needs.
constexpr std::int32_t kMixedModeFlags[] = {1, 2, 4};
// Runs scripted render pipelines for the engine. Each frame DoRenderLoop_Internal has
// PrepareRenderPipeline match the static current asset and pipeline to the asset passed in, then
// renders through the helpers that look up interface members on the object itself. An asset lists
// the pipelines it created so that DestroyCreatedInstances can dispose them, and a disposed
// pipeline is replaced at the next frame. The active SupportedRenderingFeatures object is a
// separate static that answers support queries by bit tests and goes back to defaults when the
// manager cleans up. The last part defines and registers the managed types from their member
// tables.
constexpr std::int32_t kMixedBakeType = 1;
constexpr std::int32_t kBakedBakeType = 2;

// The object's own override of the interface member (null when it has none).
scripting::MethodRecord* OverrideOf(scripting::Object* self, scripting::ClassRecord* interface,
                                    const char* name, int parameterCount)
{
    // The object is tested first because the lookup further down needs its class.
    if (self == nullptr)
        scripting::RaiseNullReference();
    // Two steps: find the member as the interface declares it, by name and parameter count, then
    // ask the object which method implements it. The count passed must therefore match the
    // declaration, as with 2 for Render.
    scripting::MethodRecord* declared = scripting::ClassGetMethodFromName(interface, name, parameterCount);
    scripting::MethodRecord* method =
        declared != nullptr ? scripting::ObjectGetVirtualMethod(self, declared) : nullptr;
    // A member the interface lacks and one the object does not implement both end here, as an
    // exception carrying the member's name, so Call does not go on to invoke a null method.
    if (method == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::MissingMethodException::ManagedClass(), name));
    return method;
}

// Shared path of the five dispatch helpers below: count serves both as the lookup key and as the
// length of arguments, so a call without arguments passes null and 0.
scripting::Object* Call(scripting::Object* self, scripting::ClassRecord* interface, const char* name,
                        void** arguments, int count)
{
    return scripting::RuntimeInvoke(OverrideOf(self, interface, name, count), self, arguments, count,
                                    nullptr);
}

RenderPipelineManagerStatics* ManagerStatics()
{
    return scripting::StaticsOf<RenderPipelineManager, RenderPipelineManagerStatics>();
}
SupportedRenderingFeaturesStatics* FeaturesStatics()
{
    return scripting::StaticsOf<SupportedRenderingFeatures, SupportedRenderingFeaturesStatics>();
}
} // namespace

bool PipelineIsDisposed(IRenderPipeline* pipeline)
{
    scripting::Object* answer = Call(pipeline, IRenderPipeline::ManagedClass(), "get_disposed", nullptr, 0);
    // The getter's bool comes back boxed and has to be unboxed before it is read. A null answer
    // counts as not disposed.
    return answer != nullptr && *static_cast<bool*>(scripting::ObjectUnbox(answer));
}
void PipelineRender(IRenderPipeline* pipeline, ScriptableRenderContext context, scripting::Array* cameras)
{
    // The context is a value type and goes in by address, while the camera array is a reference
    // and goes in as the pointer itself. The address stays valid because context is this
    // function's own copy and outlives the call.
    void* arguments[] = {&context, cameras};
    Call(pipeline, IRenderPipeline::ManagedClass(), "Render", arguments, 2);
}
void PipelineDispose(IRenderPipeline* pipeline)
{
    // Dispose is looked up on IDisposable, the interface that declares it; IRenderPipeline only
    // extends that one.
    Call(pipeline, scripting::IDisposable::ManagedClass(), "Dispose", nullptr, 0);
}
IRenderPipeline* AssetCreatePipeline(IRenderPipelineAsset* asset)
{
    return static_cast<IRenderPipeline*>(
        Call(asset, IRenderPipelineAsset::ManagedClass(), "CreatePipeline", nullptr, 0));
}
void AssetDestroyCreatedInstances(IRenderPipelineAsset* asset)
{
    Call(asset, IRenderPipelineAsset::ManagedClass(), "DestroyCreatedInstances", nullptr, 0);
}

// ---- RenderPipeline ----

void RenderPipeline::Render(ScriptableRenderContext, scripting::Array*)
{
    // The base body is just the disposed check: on a live pipeline it does nothing, and drawing is
    // left to the override. An override that wants the check has to call this base body.
    if (!m_Disposed)
        return;
    // m_Class is the class of the object itself, so the message names the derived pipeline and not
    // this base.
    const std::string name = std::string(scripting::ClassGetNamespace(m_Class)) + "." +
                             scripting::ClassGetName(m_Class) +
                             " has been disposed. Do not call Render on a disposed render pipeline.";
    scripting::Raise(
        scripting::ExceptionNew(scripting::ObjectDisposedException::ManagedClass(), name.c_str()));
}

namespace
{
// Lock-free update shared by add and remove. The change callback may run more than once, so it
// must only compute a new delegate from the one it is given and have no other effect.
template <class Change>
void ChangeBeginFrameRendering(Change change)
{
    BeginFrameRenderingAction** slot =
        &scripting::StaticsOf<RenderPipeline, RenderPipelineStatics>()->beginFrameRendering;
    for (;;)
    {
        BeginFrameRenderingAction* seen = scripting::InterlockedRead(slot);
        // The cast comes before the exchange, so if it raises, the slot still holds its old
        // delegate.
        auto* next = static_cast<BeginFrameRenderingAction*>(
            scripting::ObjectCastChecked(change(seen), BeginFrameRenderingAction::ManagedClass(), nullptr));
        // Stores only if the slot still holds the delegate the change was computed from. If two
        // threads both read D and the first stores D+a, the second gets D+a back instead of D,
        // loops, and stores D+a+b, so neither handler is lost.
        if (scripting::InterlockedCompareExchange(slot, next, seen) == seen)
            return;
    }
}
} // namespace

void RenderPipeline::add_beginFrameRendering(scripting::Delegate* handler)
{
    ChangeBeginFrameRendering([handler](BeginFrameRenderingAction* seen)
                              { return scripting::DelegateCombine(seen, handler, nullptr); });
}
void RenderPipeline::remove_beginFrameRendering(scripting::Delegate* handler)
{
    ChangeBeginFrameRendering([handler](BeginFrameRenderingAction* seen)
                              { return scripting::DelegateRemove(seen, handler); });
}
BeginFrameRenderingAction* RenderPipeline::BeginFrameRenderingForTests()
{
    return scripting::StaticsOf<RenderPipeline, RenderPipelineStatics>()->beginFrameRendering;
}

// ---- RenderPipelineAsset ----

void RenderPipelineAsset::Construct()
{
    // The list is set before the base constructor runs, the order C# gives field initializers.
    m_CreatedPipelines = scripting::List<IRenderPipeline*>::New();
    ScriptableObject::Construct();
}

void RenderPipelineAsset::DestroyCreatedInstances()
{
    if (m_CreatedPipelines == nullptr)
        return;
    // The count is read again on each pass, so a Dispose that alters the list does not leave the
    // loop with a stale bound.
    for (std::int32_t i = 0; i < m_CreatedPipelines->GetCount(); ++i)
        PipelineDispose(m_CreatedPipelines->GetItem(i));
    // Emptying the list makes repeated calls harmless: OnValidate, OnDisable and the manager's
    // cleanup can follow one another, and a later call finds nothing left to dispose.
    m_CreatedPipelines->Clear();
}

IRenderPipeline* RenderPipelineAsset::CreatePipeline()
{
    // Looked up once and kept for the process; the record names the base declaration, and the
    // override is resolved for each object on the next line.
    static scripting::MethodRecord* const internalCreate =
        scripting::ClassGetMethodFromName(RenderPipelineAsset::ManagedClass(), "InternalCreatePipeline", 0);
    scripting::MethodRecord* method = scripting::ObjectGetVirtualMethod(this, internalCreate);
    auto* pipeline =
        static_cast<IRenderPipeline*>(scripting::RuntimeInvoke(method, this, nullptr, 0, nullptr));
    // A null pipeline is handed back but not recorded, so DestroyCreatedInstances does not meet a
    // null entry from here.
    if (pipeline != nullptr)
    {
        if (m_CreatedPipelines == nullptr)
            m_CreatedPipelines = scripting::List<IRenderPipeline*>::New();
        m_CreatedPipelines->Add(pipeline);
    }
    return pipeline;
}

// ---- RenderPipelineManager ----

IRenderPipeline* RenderPipelineManager::get_currentPipeline()
{
    return ManagerStatics()->currentPipeline;
}
IRenderPipelineAsset* RenderPipelineManager::CurrentAssetForTests()
{
    return ManagerStatics()->s_CurrentPipelineAsset;
}

// Returns the manager to its starting state. The asset disposes its pipelines while the static
// still points to it, and only then are both statics cleared.
void RenderPipelineManager::CleanupRenderPipeline()
{
    RenderPipelineManagerStatics* statics = ManagerStatics();
    if (statics->s_CurrentPipelineAsset != nullptr)
        AssetDestroyCreatedInstances(statics->s_CurrentPipelineAsset);
    statics->s_CurrentPipelineAsset = nullptr;
    statics->currentPipeline = nullptr;
    // A fresh object brings back the default flags, so what the old pipeline declared does not
    // carry over to the next one.
    SupportedRenderingFeatures::set_active(SupportedRenderingFeatures::New());
}

// Brings the statics in line with pipe. Going from A to B disposes A's pipelines, then creates one
// from B; going from A to null cleans up and stops; passing A again keeps the pipeline unless it
// has been disposed.
void RenderPipelineManager::PrepareRenderPipeline(IRenderPipelineAsset* pipe)
{
    RenderPipelineManagerStatics* statics = ManagerStatics();
    if (pipe != statics->s_CurrentPipelineAsset)
    {
        // Skipped when no asset was set, so a first asset does not reset features that were made
        // active before it.
        if (statics->s_CurrentPipelineAsset != nullptr)
            CleanupRenderPipeline();
        statics->s_CurrentPipelineAsset = pipe;
    }
    if (statics->s_CurrentPipelineAsset == nullptr)
        return;
    // The disposed test matters when the asset stays the same: its OnValidate disposes the
    // pipelines but leaves this static pointing at one of them. If creation returns null, the next
    // frame tries again.
    if (statics->currentPipeline == nullptr || PipelineIsDisposed(statics->currentPipeline))
        statics->currentPipeline = AssetCreatePipeline(statics->s_CurrentPipelineAsset);
}

void RenderPipelineManager::DoRenderLoop_Internal(IRenderPipelineAsset* pipe, scripting::Array* cameras,
                                                  void* loopPtr)
{
    PrepareRenderPipeline(pipe);
    // Read only after the preparation, which may have replaced or cleared it. Null means no asset
    // is set or the asset made no pipeline, and the frame is skipped.
    IRenderPipeline* pipeline = ManagerStatics()->currentPipeline;
    if (pipeline == nullptr)
        return;
    PipelineRender(pipeline, ScriptableRenderContext{loopPtr}, cameras);
}

// ---- SupportedRenderingFeatures ----

void SupportedRenderingFeatures::Construct()
{
    // The defaults apply until a pipeline installs its own object. Mixed modes 7 is 1 + 2 + 4, so
    // all three modes are allowed; lightmap modes 1 accepts the value 1 but not 2, since 2 & 1 is
    // 0.
    m_ReflectionProbeSupportFlags = 0;
    m_DefaultMixedLightingMode = 0;
    m_SupportedMixedLightingModes = 7;
    m_SupportedLightmapBakeTypes = 7;
    m_SupportedLightmapsModes = 1;
    m_RendererSupportsLightProbeProxyVolumes = true;
    m_RendererSupportsMotionVectors = true;
    m_RendererSupportsReceiveShadows = true;
    m_RendererSupportsReflectionProbes = true;
}
SupportedRenderingFeatures* SupportedRenderingFeatures::New()
{
    auto* features = static_cast<SupportedRenderingFeatures*>(
        scripting::ObjectNew(SupportedRenderingFeatures::ManagedClass()));
    features->Construct();
    return features;
}
void SupportedRenderingFeatures::StaticConstruct()
{
    FeaturesStatics()->s_Active = New();
}

SupportedRenderingFeatures* SupportedRenderingFeatures::get_active()
{
    SupportedRenderingFeaturesStatics* statics = FeaturesStatics();
    // Covers set_active(nullptr) as well as a class not yet initialized: the next query creates a
    // default object, so callers here can use the result without a null test.
    if (statics->s_Active == nullptr)
        statics->s_Active = New();
    return statics->s_Active;
}
void SupportedRenderingFeatures::set_active(SupportedRenderingFeatures* value)
{
    FeaturesStatics()->s_Active = value;
}

bool SupportedRenderingFeatures::IsMixedLightingModeSupported(std::int32_t mode)
{
    bool supported = false;
    IsMixedLightingModeSupportedByRef(mode, supported);
    return supported;
}
bool SupportedRenderingFeatures::IsLightmapBakeTypeSupported(std::int32_t bakeType)
{
    bool supported = false;
    IsLightmapBakeTypeSupportedByRef(bakeType, supported);
    return supported;
}

// Every bit of bakeType must be in the supported mask, so 0 is always accepted. Mixed also depends
// on baked: with a mask of 5, type 1 has its own bit, but 2 & 5 is 0, so mixed is refused.
void SupportedRenderingFeatures::IsLightmapBakeTypeSupportedByRef(std::int32_t bakeType, bool& isSupported)
{
    // The nested query asks about type 2, which does not enter this branch, so the recursion ends
    // after one step.
    if (bakeType == kMixedBakeType &&
        (!IsLightmapBakeTypeSupported(kBakedBakeType) || get_active()->m_SupportedMixedLightingModes == 0))
    {
        isSupported = false;
        return;
    }
    isSupported = (bakeType & get_active()->m_SupportedLightmapBakeTypes) == bakeType;
}

void SupportedRenderingFeatures::IsMixedLightingModeSupportedByRef(std::int32_t mixedMode, bool& isSupported)
{
    isSupported = false;
    // The range test also guards the index into kMixedModeFlags, which has three entries. Without
    // the mixed bake type no mixed mode counts as supported.
    if (!IsLightmapBakeTypeSupported(kMixedBakeType) || mixedMode < 0 || mixedMode > 2)
        return;
    // The mode number is turned into its flag first: with supported modes 5, mode 1 has flag 2 and
    // 5 & 2 is 0, so it is refused, while mode 2 has flag 4 and passes.
    isSupported = (get_active()->m_SupportedMixedLightingModes & kMixedModeFlags[mixedMode]) != 0;
}

void SupportedRenderingFeatures::IsLightmapsModeSupportedByRef(std::int32_t lightmapsMode, bool& isSupported)
{
    isSupported = (lightmapsMode & get_active()->m_SupportedLightmapsModes) == lightmapsMode;
}

void SupportedRenderingFeatures::FallbackMixedLightingModeByRef(std::int32_t& fallbackMode)
{
    SupportedRenderingFeatures* active = get_active();
    const std::int32_t preferred = active->m_DefaultMixedLightingMode;
    // A default of 0 means no preference. A preferred flag is used only if the supported mask
    // contains it.
    if (preferred != 0 && (preferred & active->m_SupportedMixedLightingModes) == preferred)
    {
        // Converts the flag back to a mode number: 4 gives 2, 2 gives 1, and 1 gives 0.
        fallbackMode = preferred == kMixedModeFlags[2] ? 2 : (preferred == kMixedModeFlags[1] ? 1 : 0);
        return;
    }
    // Without a usable preference the highest supported mode wins, so the constructor's defaults
    // give 2. The result 0 is also the last resort and does not prove that mode 0 is supported.
    fallbackMode = IsMixedLightingModeSupported(2) ? 2 : (IsMixedLightingModeSupported(1) ? 1 : 0);
}
} // namespace RazezAraruz

using namespace RazezAraruz;

// Family (protected) access of the members a derived pipeline or asset uses.
constexpr std::uint16_t kMethodFamily = 0x4;

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ScriptableRenderContext
#include "Managed/RazezAraruz.CoreModule/CoreModuleScriptableRenderContext.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::ScriptableRenderContext, "RazezAraruz.Experimental.Rendering",
                     "ScriptableRenderContext", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleScriptableRenderContext.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE IRenderPipeline
#include "Managed/RazezAraruz.CoreModule/CoreModuleIRenderPipeline.members.inc"
#define SCRIPTING_MEMBERS_DEFINE IRenderPipelineAsset
#include "Managed/RazezAraruz.CoreModule/CoreModuleIRenderPipelineAsset.members.inc"
} // namespace RazezAraruz

SCRIPTING_INTERFACE(RazezAraruz::IRenderPipeline, "RazezAraruz.Experimental.Rendering", "IRenderPipeline",
                    kCoreModuleFileName)
{
    // Lets a pipeline answer Dispose, which PipelineDispose looks up through IDisposable.
    builder.Implements<scripting::IDisposable>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleIRenderPipeline.members.inc"
}

SCRIPTING_INTERFACE(RazezAraruz::IRenderPipelineAsset, "RazezAraruz.Experimental.Rendering",
                    "IRenderPipelineAsset", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleIRenderPipelineAsset.members.inc"
}

namespace RazezAraruz
{
// Bodies of RenderPipeline's members.
auto RenderPipeline::get_disposed() -> bool
{
    return m_Disposed;
}

auto RenderPipeline::set_disposed(bool value) -> void
{
    m_Disposed = value;
}

auto RenderPipeline::Dispose() -> void
{
    // Only sets the flag, so a second call changes nothing. PrepareRenderPipeline reads it through
    // get_disposed; an override of Dispose that leaves it unset keeps the pipeline looking alive
    // to the manager.
    m_Disposed = true;
}

#define SCRIPTING_MEMBERS_DEFINE RenderPipeline
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderPipeline.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::RenderPipeline, "RazezAraruz.Experimental.Rendering", "RenderPipeline",
                kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    builder.Implements<IRenderPipeline>();
    builder.Implements<scripting::IDisposable>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderPipeline.members.inc"
}

namespace RazezAraruz
{
scripting::List<IRenderPipeline*>* RenderPipelineAsset::CreatedInstances()
{
    return m_CreatedPipelines;
}
scripting::Object* RenderPipelineAsset::AnswerNone()
{
    return nullptr;
}
void RenderPipelineAsset::OnValidate()
{
    // Discards the pipelines when the asset is validated; the manager then sees its current one as
    // disposed and has the asset create another.
    DestroyCreatedInstances();
}
void RenderPipelineAsset::OnDisable()
{
    DestroyCreatedInstances();
}

#define SCRIPTING_MEMBERS_DEFINE RenderPipelineAsset
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderPipelineAsset.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::RenderPipelineAsset, "RazezAraruz.Experimental.Rendering", "RenderPipelineAsset",
                kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    builder.Implements<IRenderPipelineAsset>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderPipelineAsset.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE RenderPipelineManager
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderPipelineManager.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::RenderPipelineManager, "RazezAraruz.Experimental.Rendering",
                "RenderPipelineManager", kCoreModuleFileName)
{
    // Abstract and sealed together are how the runtime marks a C# static class, one that can be
    // neither instantiated nor derived from.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderPipelineManager.members.inc"
}

namespace RazezAraruz
{
// Bodies of SupportedRenderingFeatures's members.
auto SupportedRenderingFeatures::get_defaultMixedLightingMode() -> std::int32_t
{
    return m_DefaultMixedLightingMode;
}

auto SupportedRenderingFeatures::get_supportedMixedLightingModes() -> std::int32_t
{
    return m_SupportedMixedLightingModes;
}

auto SupportedRenderingFeatures::get_supportedLightmapBakeTypes() -> std::int32_t
{
    return m_SupportedLightmapBakeTypes;
}

auto SupportedRenderingFeatures::get_supportedLightmapsModes() -> std::int32_t
{
    return m_SupportedLightmapsModes;
}

#define SCRIPTING_MEMBERS_DEFINE SupportedRenderingFeatures
#include "Managed/RazezAraruz.CoreModule/CoreModuleSupportedRenderingFeatures.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::SupportedRenderingFeatures, "RazezAraruz.Experimental.Rendering",
                "SupportedRenderingFeatures", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleSupportedRenderingFeatures.members.inc"
}
