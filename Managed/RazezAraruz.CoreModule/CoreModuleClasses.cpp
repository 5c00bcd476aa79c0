// Every class and method of the core module that the engine's core class table requires, in least
// form: attribute classes without members, engine-object classes over RazezAraruz.Object, value
// types with their stored fields, and static entry points that answer neutrally or do nothing.

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
// Attribute classes: markers, read by their presence.
#define CORE_ATTRIBUTES(ATTRIBUTE)                                                                           \
    ATTRIBUTE(DeallocateOnJobCompletionAttribute, "Durez.Collections")                                       \
    ATTRIBUTE(NativeDisableParallelForRestrictionAttribute, "Durez.Collections")                             \
    ATTRIBUTE(NativeFixedLengthAttribute, "Durez.Collections")                                               \
    ATTRIBUTE(NativeMatchesParallelForLengthAttribute, "Durez.Collections")                                  \
    ATTRIBUTE(ReadOnlyAttribute, "Durez.Collections")                                                        \
    ATTRIBUTE(WriteOnlyAttribute, "Durez.Collections")                                                       \
    ATTRIBUTE(NativeContainerAttribute, "Durez.Collections.LowLevel.Unsafe")                                 \
    ATTRIBUTE(NativeContainerIsAtomicWriteOnlyAttribute, "Durez.Collections.LowLevel.Unsafe")                \
    ATTRIBUTE(NativeContainerIsReadOnlyAttribute, "Durez.Collections.LowLevel.Unsafe")                       \
    ATTRIBUTE(NativeContainerNeedsThreadIndexAttribute, "Durez.Collections.LowLevel.Unsafe")                 \
    ATTRIBUTE(NativeContainerSupportsDeallocateOnJobCompletionAttribute,                                     \
              "Durez.Collections.LowLevel.Unsafe")                                                           \
    ATTRIBUTE(NativeContainerSupportsDeferredConvertListToArray, "Durez.Collections.LowLevel.Unsafe")        \
    ATTRIBUTE(NativeContainerSupportsMinMaxWriteRestrictionAttribute, "Durez.Collections.LowLevel.Unsafe")   \
    ATTRIBUTE(NativeDisableContainerSafetyRestrictionAttribute, "Durez.Collections.LowLevel.Unsafe")         \
    ATTRIBUTE(NativeDisableUnsafePtrRestrictionAttribute, "Durez.Collections.LowLevel.Unsafe")               \
    ATTRIBUTE(NativeSetClassTypeToNullOnScheduleAttribute, "Durez.Collections.LowLevel.Unsafe")              \
    ATTRIBUTE(NativeSetThreadIndexAttribute, "Durez.Collections.LowLevel.Unsafe")                            \
    ATTRIBUTE(AssemblyIsEditorAssembly, "RazezAraruz")                                                       \
    ATTRIBUTE(PreferBinarySerialization, "RazezAraruz")                                                      \
    ATTRIBUTE(SerializePrivateVariables, "RazezAraruz")

#define DECLARE_ATTRIBUTE(Type, NameSpace)                                                                   \
    struct Type : scripting::Attribute                                                                       \
    {                                                                                                        \
        SCRIPTING_OBJECT(Type, scripting::Attribute)                                                         \
    };
CORE_ATTRIBUTES(DECLARE_ATTRIBUTE)
#undef DECLARE_ATTRIBUTE

// RazezAraruz.Experimental.Rendering's RenderPipelineManager and SupportedRenderingFeatures:
// CoreModuleRenderPipeline.h.

// Wrappers of native blocks that are not engine objects: RazezAraruz.CullingGroup in
// CoreModuleCullingGroup.h; the notification classes in CoreModuleDevice.cpp.

// Engine objects below RazezAraruz.Object.
struct FailedToLoadScriptObject : Object
{
    SCRIPTING_OBJECT(FailedToLoadScriptObject, Object)
};
// RazezAraruz.Mesh: CoreModuleMesh.h.
// RazezAraruz.LowerResBlitTexture: CoreModuleTextures.h.
struct PreloadData : Object
{
    SCRIPTING_OBJECT(PreloadData, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePreloadData.members.inc"
};

inline void PreloadData::PreloadDataDontStripMe() {}
// RazezAraruz.Camera: CoreModuleCamera.h.
// RazezAraruz.RectTransform: CoreModuleRectTransform.h.
// RazezAraruz.ReflectionProbe: CoreModuleReflectionProbe.h.
// RazezAraruz.Playables.PlayableAsset and PlayableBehaviour: Playables/ScriptPlayables.h.

// Value types (the playable ones in Playables/).
struct SpriteBone
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleSpriteBone.members.inc"
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::SpriteBone)

using namespace RazezAraruz;
using scripting::kCorlibFileName;

#define REGISTER_ATTRIBUTE(Type, NameSpace)                                                                  \
    SCRIPTING_CLASS(RazezAraruz::Type, NameSpace, #Type, kCoreModuleFileName) {}
CORE_ATTRIBUTES(REGISTER_ATTRIBUTE)

// RazezAraruz.Application: CoreModuleApplication.cpp.
// RazezAraruz.AttributeHelperEngine and the component attributes: CoreModuleAttributes.cpp.
// RazezAraruz.ClassLibraryInitializer and StackTraceUtility: CoreModuleLogging.cpp.
// RazezAraruz.ManagedStreamHelpers, ResourceRequest: CoreModuleScenes.cpp.
// RazezAraruz.SendMouseEvents: CoreModuleMouseEvents.cpp.
// RazezAraruz.DurezSynchronizationContext: CoreModuleSynchronizationContext.cpp.
// RazezAraruz.Networking.PlayerConnection.PlayerConnection: CoreModulePlayerServices.cpp.
// RazezAraruz.SceneManagement.SceneManager: CoreModuleScenes.cpp.
// RazezAraruz.U2D.SpriteAtlasManager: CoreModuleSprites.cpp.

// RazezAraruz.BootConfigData: CoreModuleApplication.cpp.
// RazezAraruz.CullingGroup: CoreModuleCullingGroup.cpp.

SCRIPTING_CLASS(RazezAraruz::FailedToLoadScriptObject, "RazezAraruz", "FailedToLoadScriptObject",
                kCoreModuleFileName)
{
}
// RazezAraruz.Mesh: CoreModuleMesh.cpp.
// RazezAraruz.LowerResBlitTexture: CoreModuleTextures.cpp.
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE PreloadData
#include "Managed/RazezAraruz.CoreModule/CoreModulePreloadData.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::PreloadData, "RazezAraruz", "PreloadData", kCoreModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModulePreloadData.members.inc"
}
// RazezAraruz.Camera: CoreModuleCamera.cpp.
// RazezAraruz.Display: CoreModuleApplication.cpp.
// RazezAraruz.MeshFilter, Renderer, MeshRenderer: CoreModuleRenderers.cpp.
// RazezAraruz.RectTransform: CoreModuleRectTransform.cpp.
// RazezAraruz.ReflectionProbe: CoreModuleReflectionProbe.cpp.
// RazezAraruz.Playables and RazezAraruz.Experimental.Playables: Playables/.
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE SpriteBone
#include "Managed/RazezAraruz.CoreModule/CoreModuleSpriteBone.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::SpriteBone, "RazezAraruz.Experimental.U2D", "SpriteBone",
                     kCoreModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleSpriteBone.members.inc"
}
// RazezAraruz.Experimental.LowLevel.PlayerLoopSystemInternal: PlayerLoopTypes.cpp.
