#include "Runtime/Scripting/CoreScriptingClasses.h"

#include <array>
#include <cstring>
#include <iterator>

#include "Runtime/Misc/PlayerLoopSystems/PlayerLoopNameOrder.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingProxy.h"

namespace
{
#define CORE_CLASS_ROW(kind, field, nameSpace, className)                                                    \
    SCRIPTING_CLASS_ROW(CoreScriptingClasses, kind, field, nameSpace, className)
#define CORE_METHOD_ROW(kind, field, nameSpace, className, methodName)                                       \
    SCRIPTING_METHOD_ROW(CoreScriptingClasses, kind, field, nameSpace, className, methodName)
#define CORE_LOOP_PHASE_ROW(Phase)                                                                           \
    ScriptingClassRow{ScriptingClassRowKind::kRequiredClass, kPlayerLoopTypesNamespace, #Phase, nullptr,     \
                      offsetof(CoreScriptingClasses, playerLoop##Phase)},
#define CORE_LOOP_SYSTEM_ROW(Phase, System, ...)                                                             \
    ScriptingClassRow{ScriptingClassRowKind::kRequiredClass, kPlayerLoopTypesNamespace, #Phase "/" #System,  \
                      nullptr, offsetof(CoreScriptingClasses, Phase##_##System)},

constexpr ScriptingClassRow kRowsBeforePlayerLoop[] = {
    CORE_SCRIPTING_ROWS_BEFORE_PLAYER_LOOP(CORE_CLASS_ROW, CORE_METHOD_ROW)};
// In list order, like kPlayerLoopClassNames.
constexpr ScriptingClassRow kPlayerLoopRows[] = {
    PLAYER_LOOP_SYSTEM_LIST(CORE_LOOP_PHASE_ROW, CORE_LOOP_SYSTEM_ROW, CORE_LOOP_SYSTEM_ROW)};
constexpr ScriptingClassRow kRowsAfterPlayerLoop[] = {
    CORE_SCRIPTING_ROWS_AFTER_PLAYER_LOOP(CORE_CLASS_ROW, CORE_METHOD_ROW)};
static_assert(std::size(kPlayerLoopRows) == kPlayerLoopClassCount);

constexpr size_t kCoreRowCount =
    std::size(kRowsBeforePlayerLoop) + std::size(kPlayerLoopRows) + std::size(kRowsAfterPlayerLoop);

// The rows before the player loop, the player-loop rows in name order, the rows after.
constexpr std::array<ScriptingClassRow, kCoreRowCount> JoinCoreRows()
{
    std::array<ScriptingClassRow, kCoreRowCount> rows{};
    size_t at = 0;
    for (const ScriptingClassRow& row : kRowsBeforePlayerLoop)
        rows[at++] = row;
    for (size_t index : kPlayerLoopNameOrder.index)
        rows[at++] = kPlayerLoopRows[index];
    for (const ScriptingClassRow& row : kRowsAfterPlayerLoop)
        rows[at++] = row;
    return rows;
}

constexpr std::array<ScriptingClassRow, kCoreRowCount> kCoreRows = JoinCoreRows();
static_assert(kCoreRowCount * sizeof(void*) == sizeof(CoreScriptingClasses), "one handle per row");
static_assert(sizeof(CoreScriptingClasses) <= kMaxScriptingClassTableSize);

constexpr size_t CountRows(ScriptingClassRowKind kind)
{
    size_t count = 0;
    for (const ScriptingClassRow& row : kCoreRows)
        count += row.kind == kind ? 1 : 0;
    return count;
}
static_assert(kCoreRowCount == 318);
static_assert(CountRows(ScriptingClassRowKind::kRequiredClass) == 180);
static_assert(CountRows(ScriptingClassRowKind::kOptionalClass) == 78);
static_assert(CountRows(ScriptingClassRowKind::kRequiredMethod) == 57);
static_assert(CountRows(ScriptingClassRowKind::kOptionalMethod) == 3);

ScriptingClassTableModule g_CoreModule{
    kCoreModuleAssembly,          kCoreRows.data(),           kCoreRowCount,
    sizeof(CoreScriptingClasses), &BuildCoreScriptingClasses, &FreeCoreScriptingClasses};

// Proxies, in declaration order. The RazezAraruz.Object proxy also resolves "m_CachedPtr".
#define CORE_PROXY(nameSpace, className) ScriptingProxy{kCoreModuleAssembly, nameSpace, className},
#define CORE_PROXIES(PROXY)                                                                                  \
    PROXY("Durez.Collections", "Allocator")                                                                  \
    PROXY("Durez.Collections", "DeallocateOnJobCompletionAttribute")                                         \
    PROXY("Durez.Collections", "NativeDisableParallelForRestrictionAttribute")                               \
    PROXY("Durez.Collections", "NativeFixedLengthAttribute")                                                 \
    PROXY("Durez.Collections", "NativeMatchesParallelForLengthAttribute")                                    \
    PROXY("Durez.Collections", "ReadOnlyAttribute")                                                          \
    PROXY("Durez.Collections", "WriteOnlyAttribute")                                                         \
    PROXY("Durez.Collections.LowLevel.Unsafe", "NativeContainerAttribute")                                   \
    PROXY("Durez.Collections.LowLevel.Unsafe", "NativeContainerIsAtomicWriteOnlyAttribute")                  \
    PROXY("Durez.Collections.LowLevel.Unsafe", "NativeContainerIsReadOnlyAttribute")                         \
    PROXY("Durez.Collections.LowLevel.Unsafe", "NativeContainerNeedsThreadIndexAttribute")                   \
    PROXY("Durez.Collections.LowLevel.Unsafe", "NativeContainerSupportsDeallocateOnJobCompletionAttribute")  \
    PROXY("Durez.Collections.LowLevel.Unsafe", "NativeContainerSupportsDeferredConvertListToArray")          \
    PROXY("Durez.Collections.LowLevel.Unsafe", "NativeContainerSupportsMinMaxWriteRestrictionAttribute")     \
    PROXY("Durez.Collections.LowLevel.Unsafe", "NativeDisableContainerSafetyRestrictionAttribute")           \
    PROXY("Durez.Collections.LowLevel.Unsafe", "NativeDisableUnsafePtrRestrictionAttribute")                 \
    PROXY("Durez.Collections.LowLevel.Unsafe", "NativeSetClassTypeToNullOnScheduleAttribute")                \
    PROXY("Durez.Collections.LowLevel.Unsafe", "NativeSetThreadIndexAttribute")                              \
    PROXY("RazezAraruz", "AnimationCurve")                                                                   \
    PROXY("RazezAraruz", "Application")                                                                      \
    PROXY("RazezAraruz", "AssemblyIsEditorAssembly")                                                         \
    PROXY("RazezAraruz", "YieldInstruction")                                                                 \
    PROXY("RazezAraruz", "AsyncOperation")                                                                   \
    PROXY("RazezAraruz", "AttributeHelperEngine")

#define CORE_PROXIES_AFTER_OBJECT(PROXY)                                                                     \
    PROXY("RazezAraruz", "Component")                                                                        \
    PROXY("RazezAraruz", "Behaviour")                                                                        \
    PROXY("RazezAraruz", "BoneWeight")                                                                       \
    PROXY("RazezAraruz", "BootConfigData")                                                                   \
    PROXY("RazezAraruz", "Vector3")                                                                          \
    PROXY("RazezAraruz", "Bounds")                                                                           \
    PROXY("RazezAraruz", "BoundsInt")                                                                        \
    PROXY("RazezAraruz", "CachedAssetBundle")                                                                \
    PROXY("RazezAraruz", "CacheIndex")                                                                       \
    PROXY("RazezAraruz", "Camera")                                                                           \
    PROXY("RazezAraruz", "ClassLibraryInitializer")                                                          \
    PROXY("RazezAraruz", "Color")                                                                            \
    PROXY("RazezAraruz", "Color32")                                                                          \
    PROXY("RazezAraruz", "ColorGamut")                                                                       \
    PROXY("RazezAraruz", "ComputeBuffer")                                                                    \
    PROXY("RazezAraruz", "ContextMenu")                                                                      \
    PROXY("RazezAraruz", "Coroutine")                                                                        \
    PROXY("RazezAraruz", "Texture")                                                                          \
    PROXY("RazezAraruz", "Cubemap")                                                                          \
    PROXY("RazezAraruz", "CullingGroup")                                                                     \
    PROXY("RazezAraruz", "RenderTexture")                                                                    \
    PROXY("RazezAraruz", "CustomRenderTexture")                                                              \
    PROXY("RazezAraruz", "CustomRenderTextureUpdateZone")                                                    \
    PROXY("RazezAraruz", "DefaultExecutionOrder")                                                            \
    PROXY("RazezAraruz", "DiagnosticSwitch")                                                                 \
    PROXY("RazezAraruz", "Display")                                                                          \
    PROXY("RazezAraruz", "EnumInfo")                                                                         \
    PROXY("RazezAraruz", "ExcludeFromObjectFactoryAttribute")                                                \
    PROXY("RazezAraruz", "ExcludeFromPresetAttribute")                                                       \
    PROXY("RazezAraruz", "FailedToLoadScriptObject")                                                         \
    PROXY("RazezAraruz", "GameObject")                                                                       \
    PROXY("RazezAraruz", "Gradient")                                                                         \
    PROXY("RazezAraruz", "GradientAlphaKey")                                                                 \
    PROXY("RazezAraruz", "GradientColorKey")                                                                 \
    PROXY("RazezAraruz", "Hash128")                                                                          \
    PROXY("RazezAraruz", "HelpURLAttribute")                                                                 \
    PROXY("RazezAraruz", "HideInInspector")                                                                  \
    PROXY("RazezAraruz", "ImageEffectAfterScale")                                                            \
    PROXY("RazezAraruz", "ImageEffectOpaque")                                                                \
    PROXY("RazezAraruz", "ImageEffectTransformsToLDR")                                                       \
    PROXY("RazezAraruz", "Keyframe")                                                                         \
    PROXY("RazezAraruz", "LayerMask")                                                                        \
    PROXY("RazezAraruz", "LightmapData")                                                                     \
    PROXY("RazezAraruz", "LOD")                                                                              \
    PROXY("RazezAraruz", "LowerResBlitTexture")                                                              \
    PROXY("RazezAraruz", "ManagedStreamHelpers")                                                             \
    PROXY("RazezAraruz", "Material")                                                                         \
    PROXY("RazezAraruz", "Matrix4x4")                                                                        \
    PROXY("RazezAraruz", "Mesh")                                                                             \
    PROXY("RazezAraruz", "MeshFilter")                                                                       \
    PROXY("RazezAraruz", "Renderer")                                                                         \
    PROXY("RazezAraruz", "MeshRenderer")                                                                     \
    PROXY("RazezAraruz", "MonoBehaviour")                                                                    \
    PROXY("RazezAraruz", "ScriptableObject")                                                                 \
    PROXY("RazezAraruz", "Plane")                                                                            \
    PROXY("RazezAraruz", "PreferBinarySerialization")                                                        \
    PROXY("RazezAraruz", "PreloadData")                                                                      \
    PROXY("RazezAraruz", "PropertyName")                                                                     \
    PROXY("RazezAraruz", "Quaternion")                                                                       \
    PROXY("RazezAraruz", "Rect")                                                                             \
    PROXY("RazezAraruz", "RectInt")                                                                          \
    PROXY("RazezAraruz", "RectOffset")                                                                       \
    PROXY("RazezAraruz", "Transform")                                                                        \
    PROXY("RazezAraruz", "RectTransform")                                                                    \
    PROXY("RazezAraruz", "ReflectionProbe")                                                                  \
    PROXY("RazezAraruz", "Resolution")                                                                       \
    PROXY("RazezAraruz", "ResourceRequest")                                                                  \
    PROXY("RazezAraruz", "SendMouseEvents")                                                                  \
    PROXY("RazezAraruz", "SerializeField")                                                                   \
    PROXY("RazezAraruz", "SerializePrivateVariables")                                                        \
    PROXY("RazezAraruz", "SetupCoroutine")                                                                   \
    PROXY("RazezAraruz", "Sprite")                                                                           \
    PROXY("RazezAraruz", "StackTraceUtility")                                                                \
    PROXY("RazezAraruz", "Texture2D")                                                                        \
    PROXY("RazezAraruz", "Texture2DArray")                                                                   \
    PROXY("RazezAraruz", "Texture3D")                                                                        \
    PROXY("RazezAraruz", "TrackedReference")                                                                 \
    PROXY("RazezAraruz", "UnhandledExceptionHandler")                                                        \
    PROXY("RazezAraruz", "DurezException")                                                                   \
    PROXY("RazezAraruz", "DurezSynchronizationContext")                                                      \
    PROXY("RazezAraruz", "Vector2")                                                                          \
    PROXY("RazezAraruz", "Vector2Int")                                                                       \
    PROXY("RazezAraruz", "Vector3Int")                                                                       \
    PROXY("RazezAraruz", "Vector4")                                                                          \
    PROXY("RazezAraruz", "WaitForEndOfFrame")                                                                \
    PROXY("RazezAraruz", "WaitForFixedUpdate")                                                               \
    PROXY("RazezAraruz", "WaitForSeconds")                                                                   \
    PROXY("RazezAraruz.Events", "DurezEventBase")                                                            \
    PROXY("RazezAraruz.Events", "DurezEvent")                                                                \
    PROXY("RazezAraruz.Experimental.GlobalIllumination", "LightDataGI")                                      \
    PROXY("RazezAraruz.Experimental.GlobalIllumination", "Lightmapping")                                     \
    PROXY("RazezAraruz.Experimental.LowLevel", "PlayerLoopSystemInternal")                                   \
    PROXY("RazezAraruz.Experimental.Playables", "CameraPlayable")                                            \
    PROXY("RazezAraruz.Experimental.Playables", "MaterialEffectPlayable")                                    \
    PROXY("RazezAraruz.Experimental.Playables", "TextureMixerPlayable")                                      \
    PROXY("RazezAraruz.Experimental.Playables", "TexturePlayableOutput")                                     \
    PROXY("RazezAraruz.Experimental.PlayerLoop", "EarlyUpdate")                                              \
    PROXY("RazezAraruz.Experimental.PlayerLoop", "FixedUpdate")                                              \
    PROXY("RazezAraruz.Experimental.PlayerLoop", "Initialization")                                           \
    PROXY("RazezAraruz.Experimental.PlayerLoop", "PostLateUpdate")                                           \
    PROXY("RazezAraruz.Experimental.PlayerLoop", "PreLateUpdate")                                            \
    PROXY("RazezAraruz.Experimental.PlayerLoop", "PreUpdate")                                                \
    PROXY("RazezAraruz.Experimental.PlayerLoop", "Update")                                                   \
    PROXY("RazezAraruz.Experimental.Rendering", "CameraProperties")                                          \
    PROXY("RazezAraruz.Experimental.Rendering", "CoreCameraValues")                                          \
    PROXY("RazezAraruz.Experimental.Rendering", "CullResults")                                               \
    PROXY("RazezAraruz.Experimental.Rendering", "DrawShadowsSettings")                                       \
    PROXY("RazezAraruz.Experimental.Rendering", "RenderPipelineManager")                                     \
    PROXY("RazezAraruz.Experimental.Rendering", "ScriptableCullingParameters")                               \
    PROXY("RazezAraruz.Experimental.Rendering", "ShadowSplitData")                                           \
    PROXY("RazezAraruz.Experimental.Rendering", "SupportedRenderingFeatures")                                \
    PROXY("RazezAraruz.Experimental.Rendering", "VisibleLight")                                              \
    PROXY("RazezAraruz.Experimental.Rendering", "VisibleReflectionProbe")                                    \
    PROXY("RazezAraruz.Experimental.U2D", "SpriteBone")                                                      \
    PROXY("RazezAraruz.iOS", "LocalNotification")                                                            \
    PROXY("RazezAraruz.iOS", "OnDemandResourcesRequest")                                                     \
    PROXY("RazezAraruz.iOS", "RemoteNotification")                                                           \
    PROXY("RazezAraruz.Networking.PlayerConnection", "PlayerConnection")                                     \
    PROXY("RazezAraruz.Playables", "Playable")                                                               \
    PROXY("RazezAraruz.Playables", "PlayableAsset")                                                          \
    PROXY("RazezAraruz.Playables", "PlayableBehaviour")                                                      \
    PROXY("RazezAraruz.Playables", "PlayableGraph")                                                          \
    PROXY("RazezAraruz.Playables", "PlayableHandle")                                                         \
    PROXY("RazezAraruz.Playables", "PlayableOutput")                                                         \
    PROXY("RazezAraruz.Playables", "PlayableOutputHandle")                                                   \
    PROXY("RazezAraruz.Playables", "ScriptPlayableOutput")                                                   \
    PROXY("RazezAraruz.Profiling", "Sampler")                                                                \
    PROXY("RazezAraruz.Profiling", "CustomSampler")                                                          \
    PROXY("RazezAraruz.Profiling", "Profiler")                                                               \
    PROXY("RazezAraruz.Profiling", "Recorder")                                                               \
    PROXY("RazezAraruz.Rendering", "AsyncGPUReadbackRequest")                                                \
    PROXY("RazezAraruz.Rendering", "CommandBuffer")                                                          \
    PROXY("RazezAraruz.Rendering", "GPUFence")                                                               \
    PROXY("RazezAraruz.Rendering", "GraphicsDeviceType")                                                     \
    PROXY("RazezAraruz.Rendering", "PlatformKeywordSet")                                                     \
    PROXY("RazezAraruz.Rendering", "ReflectionProbeBlendInfo")                                               \
    PROXY("RazezAraruz.Rendering", "ShaderKeyword")                                                          \
    PROXY("RazezAraruz.Rendering", "ShaderKeywordSet")                                                       \
    PROXY("RazezAraruz.Rendering", "SphericalHarmonicsL2")                                                   \
    PROXY("RazezAraruz.SceneManagement", "SceneManager")                                                     \
    PROXY("RazezAraruz.Serialization", "FormerlySerializedAsAttribute")                                      \
    PROXY("RazezAraruz.U2D", "SpriteAtlasManager")

ScriptingProxy g_CoreProxiesBeforeObject[] = {CORE_PROXIES(CORE_PROXY)};
ScriptingProxy g_ObjectProxy{kCoreModuleAssembly, "RazezAraruz", "Object", "m_CachedPtr", "CachedPtr"};
ScriptingProxy g_CoreProxiesAfterObject[] = {CORE_PROXIES_AFTER_OBJECT(CORE_PROXY)};
static_assert(sizeof(g_CoreProxiesBeforeObject) / sizeof(ScriptingProxy) + 1 +
                      sizeof(g_CoreProxiesAfterObject) / sizeof(ScriptingProxy) ==
                  167,
              "the core module declares 167 proxies");

CoreScriptingClasses& CoreTable()
{
    return *static_cast<CoreScriptingClasses*>(GetScriptingClassTable(g_CoreModule));
}

// Marks of the invoke operations' "method missing" messages (see LogMissingInvokeMethodOnce).
std::atomic<uint32_t> g_WantsToQuitLogged{0};
std::atomic<uint32_t> g_QuitLogged{0};
std::atomic<uint32_t> g_BakeTypeLogged{0};
std::atomic<uint32_t> g_ExecuteTasksLogged{0};
std::atomic<uint32_t> g_InitializeContextLogged{0};

void RunVoidInvoke(ScriptingMethodPtr method, std::atomic<uint32_t>& logged, const char* nameSpace,
                   const char* className, const char* methodName, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation invocation;
    if (PrepareInvokeOperation(invocation, method, exception, g_CoreModule, logged, nameSpace, className,
                               methodName))
        ScriptingInvocationInvoke(invocation, exception);
}
} // namespace

const CoreScriptingClasses& GetCoreScriptingClasses()
{
    return CoreTable();
}

void BuildCoreScriptingClasses()
{
    BuildScriptingClassTable(g_CoreModule);
}

int FreeCoreScriptingClasses()
{
    return FreeScriptingClassTable(g_CoreModule);
}

ScriptingClassTableModule& GetCoreScriptingClassesModule()
{
    return g_CoreModule;
}

ScriptingClassPtr FindCoreScriptingClassRow(const char* nameSpace, const char* className)
{
    const void* table = GetScriptingClassTableIfBuilt(g_CoreModule);
    if (table == nullptr || nameSpace == nullptr || className == nullptr)
        return nullptr;
    for (const ScriptingClassRow& row : kCoreRows)
    {
        const bool isClassRow = row.kind == ScriptingClassRowKind::kRequiredClass ||
                                row.kind == ScriptingClassRowKind::kOptionalClass;
        if (isClassRow && std::strcmp(row.className, className) == 0 &&
            std::strcmp(row.nameSpace, nameSpace) == 0)
        {
            ScriptingClassPtr handle;
            std::memcpy(&handle, static_cast<const unsigned char*>(table) + row.offset, sizeof(handle));
            return handle;
        }
    }
    return nullptr;
}

const ScriptingCachedField& GetCachedPtrField()
{
    return g_ObjectProxy.GetCachedField();
}

bool Application_Internal_ApplicationWantsToQuit(ScriptingExceptionPtr* exception)
{
    ScriptingInvocation invocation;
    if (!PrepareInvokeOperation(invocation, CoreTable().application_Internal_ApplicationWantsToQuit,
                                exception, g_CoreModule, g_WantsToQuitLogged, "RazezAraruz", "Application",
                                "Internal_ApplicationWantsToQuit"))
        return false;
    return ScriptingInvocationInvokeBool(invocation, exception);
}

void Application_Internal_ApplicationQuit(ScriptingExceptionPtr* exception)
{
    RunVoidInvoke(CoreTable().application_Internal_ApplicationQuit, g_QuitLogged, "RazezAraruz",
                  "Application", "Internal_ApplicationQuit", exception);
}

void SupportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef(int32_t bakeType, uint8_t* supported,
                                                                 ScriptingExceptionPtr* exception)
{
    ScriptingInvocation invocation;
    if (!PrepareInvokeOperation(
            invocation, CoreTable().supportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef, exception,
            g_CoreModule, g_BakeTypeLogged, "RazezAraruz.Experimental.Rendering",
            "SupportedRenderingFeatures", "IsLightmapBakeTypeSupportedByRef"))
        return;
    ScriptingArgumentsAddEnum(invocation.arguments, bakeType);
    ScriptingArgumentsAddOutPointer(invocation.arguments, supported);
    ScriptingInvocationInvoke(invocation, exception);
}

void DurezSynchronizationContext_ExecuteTasks(ScriptingExceptionPtr* exception)
{
    RunVoidInvoke(CoreTable().durezSynchronizationContext_ExecuteTasks, g_ExecuteTasksLogged, "RazezAraruz",
                  "DurezSynchronizationContext", "ExecuteTasks", exception);
}

void DurezSynchronizationContext_InitializeSynchronizationContext(ScriptingExceptionPtr* exception)
{
    RunVoidInvoke(CoreTable().durezSynchronizationContext_InitializeSynchronizationContext,
                  g_InitializeContextLogged, "RazezAraruz", "DurezSynchronizationContext",
                  "InitializeSynchronizationContext", exception);
}

void ExecuteTasksEntry(ScriptingExceptionPtr* exception)
{
    GetCoreScriptingClasses();
    DurezSynchronizationContext_ExecuteTasks(exception);
}

void InitializeSynchronizationContextEntry(ScriptingExceptionPtr* exception)
{
    GetCoreScriptingClasses();
    DurezSynchronizationContext_InitializeSynchronizationContext(exception);
}
