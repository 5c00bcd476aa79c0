/*
 * Renders cameras through a managed render pipeline and asks that pipeline for default materials.
 * The pipeline asset is resolved from the graphics settings on each use, so no pointer to it is
 * kept here. A render call builds a context on its stack, passes the asset, the cameras and the
 * context's address to the managed entry point, then clears the cameras' intermediate renderers.
 * Command buffers and cull results handed to the context stay held until it is destroyed at the
 * end of that call. The blit material's ID, the test entry and two counters are shared between
 * calls.
 */
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"

#include <atomic>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/CameraIntermediateRenderers.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
constexpr uint32_t kBlitMaterialHideFlags = 61;
constexpr size_t kCommandReserve = 128;

// Indexed by BuiltinDefaultMaterialKind, so the order must follow that enum. The assertion below
// checks the number of names only; two swapped names would still compile and return the wrong
// materials.
const char* const kDefaultMaterialMethods[] = {
    "GetDefaultMaterial",
    "GetDefaultParticleMaterial",
    "GetDefaultLineMaterial",
    "GetDefaultTerrainMaterial",
    "GetDefaultUIMaterial",
    "GetDefaultUIOverdrawMaterial",
    "GetDefaultUIETC1SupportedMaterial",
    "GetDefault2DMaterial",
};
static_assert(sizeof(kDefaultMaterialMethods) / sizeof(kDefaultMaterialMethods[0]) ==
                  size_t(BuiltinDefaultMaterialKind::kCount),
              "one method per kind");

// The shared blit material, by instance ID (it may be unloaded; it is then made again).
int32_t g_BlitMaterialID = 0;
ScriptingMethodPtr g_EntryForTests = nullptr;
// Plain tallies that order no other memory, so relaxed operations are enough.
std::atomic<uint64_t> g_Built{0};
std::atomic<uint64_t> g_Destroyed{0};

// The system object class serves as the sign that scripting is up; without it no managed call is
// attempted.
bool ScriptingRuns()
{
    return GetCommonScriptingClasses().systemObject != nullptr;
}

// Null covers three cases: no graphics settings, no pipeline chosen (ID 0), and an ID that no
// longer leads to an object.
Object* ResolvedAsset()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const int32_t id = settings->GetCustomRenderPipeline().GetInstanceID();
    return id != 0 ? ObjectFromInstanceID(id) : nullptr;
}

// Reuses the material while its ID still resolves to a Material. The class test guards the cast
// should the ID lead to some other object.
Material* SharedBlitMaterial()
{
    if (g_BlitMaterialID != 0)
        if (Object* kept = ObjectFromInstanceID(g_BlitMaterialID); kept != nullptr && kept->Is<Material>())
            return static_cast<Material*>(kept);
    Shader* shader = ScriptMapperFindShader(GetScriptMapper(), core::string("Hidden/BlitCopyWithDepth"));
    // The stored ID is left as it is, so the next context looks for the shader again.
    if (shader == nullptr)
    {
        ErrorString("Unable to use Blit. Shader is not yet initialized!");
        return nullptr;
    }
    Material* material = MaterialCreateWithShader(shader, kBlitMaterialHideFlags);
    // An ID of 0 after a failed creation makes the next call start over.
    g_BlitMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}
} // namespace

// A pipeline that is set in the settings but cannot be resolved counts as inactive.
bool IsScriptableRenderPipelineActive()
{
    return ScriptingRuns() && ResolvedAsset() != nullptr;
}

ScriptingObjectPtr GetScriptableRenderPipelineAsset()
{
    Object* asset = ResolvedAsset();
    return asset != nullptr ? ManagedObjectForNative(asset) : nullptr;
}

const char* GetBuiltinDefaultMaterialMethodName(BuiltinDefaultMaterialKind kind)
{
    // Compared as a signed number, so a value cast from outside the enum, negative or not less
    // than kCount, gives null instead of reading past the table.
    const int32_t index = static_cast<int32_t>(kind);
    return index >= 0 && index < int32_t(BuiltinDefaultMaterialKind::kCount) ? kDefaultMaterialMethods[index]
                                                                             : nullptr;
}

// Calls the asset's method for this kind. Null stands for every way of not getting a material,
// from an unknown kind or a missing asset to a method that throws, so the caller must handle it.
Material* GetBuiltinDefaultMaterial(BuiltinDefaultMaterialKind kind)
{
    const char* methodName = GetBuiltinDefaultMaterialMethodName(kind);
    if (methodName == nullptr || !ScriptingRuns())
        return nullptr;
    ScriptingObjectPtr asset = GetScriptableRenderPipelineAsset();
    if (asset == nullptr)
        return nullptr;
    ScriptingInvocation invocation;
    ScriptingInvocationInitForMethodName(invocation, asset, methodName);
    if (invocation.method == nullptr)
        return nullptr;
    // The exception is received here and turned into a null answer; it does not travel on to the
    // caller.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = ScriptingInvocationInvokeObject(invocation, &exception);
    if (exception != nullptr || result == nullptr)
        return nullptr;
    Object* native = NativePtrFromManagedObject(result);
    // The managed result may have no native object behind it or may wrap another class, so both
    // are tested before the cast.
    return native != nullptr && native->Is<Material>() ? static_cast<Material*>(native) : nullptr;
}

// ---- The context ----

ScriptableRenderContext::ScriptableRenderContext()
    : commands(kMemRenderer), commandBuffers(kMemRenderer), cullResults(kMemRenderer)
{
    commands.reserve(kCommandReserve);
    // May be null when the shader is not found; the context is built all the same, so users of
    // blitMaterial must test it.
    blitMaterial = SharedBlitMaterial();
    g_Built.fetch_add(1, std::memory_order_relaxed);
}

// Ends what the two Hold functions began: records with a destroy function are passed to it, then
// each held command buffer loses one reference.
ScriptableRenderContext::~ScriptableRenderContext()
{
    for (const CullResults& results : cullResults)
        if (results.destroy != nullptr)
            results.destroy(results.record);
    for (RenderingCommandBuffer* buffer : commandBuffers)
        buffer->Release();
    g_Destroyed.fetch_add(1, std::memory_order_relaxed);
}

// Takes one reference per call. A buffer held twice is listed twice and released twice, so the
// counts stay balanced.
void ScriptableRenderContext::HoldCommandBuffer(RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    buffer->Retain();
    commandBuffers.push_back(buffer);
}

// Hands the record over to the context, which destroys it once per entry, so the same record must
// not be passed in twice. A null destroy function leaves the record untouched.
void ScriptableRenderContext::HoldCullResults(void* record, void (*destroy)(void* record))
{
    if (record != nullptr)
        cullResults.push_back(CullResults{record, destroy});
}

void RenderWithScriptableRenderPipeline(Object* const* cameras, size_t count,
                                        ScriptableRenderCallback callback, void* userData)
{
    // The cameras by instance ID: managed code may destroy one while it renders.
    dynamic_array<int32_t> cameraIDs(kMemTempAlloc);
    cameraIDs.reserve(count);
    // A null camera is noted as 0, which the clearing loop at the end skips.
    for (size_t i = 0; i < count; ++i)
        cameraIDs.push_back(cameras[i] != nullptr ? cameras[i]->GetInstanceID() : 0);
    // Lives on this stack frame, so the address given to managed code is valid only until this
    // function returns.
    ScriptableRenderContext context;
    if (ScriptingRuns())
    {
        context.callback = callback;
        context.userData = userData;
        // A method set through SetScriptableRenderEntryForTests takes the place of the engine's
        // entry point.
        ScriptingMethodPtr entry =
            g_EntryForTests != nullptr
                ? g_EntryForTests
                : GetCoreScriptingClasses().renderPipelineManager_DoRenderLoop_Internal;
        ScriptingClassPtr cameraClass = GetCoreScriptingClasses().camera;
        // Without a camera class the array stays null, and the entry point is still called with
        // it.
        ScriptingArrayPtr array = cameraClass != nullptr
                                      ? NewManagedArray(cameraClass, sizeof(ScriptingObjectPtr), count)
                                      : nullptr;
        if (array != nullptr)
            for (size_t i = 0; i < count; ++i)
            {
                auto* slot = static_cast<ScriptingObjectPtr*>(
                    ManagedArrayElementAddress(array, i, sizeof(ScriptingObjectPtr)));
                *slot = cameras[i] != nullptr ? ManagedObjectForNative(cameras[i]) : nullptr;
            }
        if (entry != nullptr)
        {
            ScriptingInvocation invocation;
            ScriptingInvocationInit(invocation, entry);
            // The arguments are positional: asset, camera array, context address. Their order must
            // match the parameters of the managed method.
            ScriptingArgumentsAddManagedObject(invocation.arguments, GetScriptableRenderPipelineAsset());
            ScriptingArgumentsAddArray(invocation.arguments, array);
            ScriptingArgumentsAddIntPtr(invocation.arguments, &context);
            // An exception is logged by the invocation; the context goes all the same.
            ScriptingExceptionPtr exception = nullptr;
            ScriptingInvocationInvoke(invocation, &exception);
        }
    }
    // Runs whether or not managed code was called, so intermediate renderers do not pile up when
    // scripting is off. It uses only the saved IDs, as the camera pointers may be dangling by now.
    // The context is still alive here; what it holds is released after this loop.
    if (CameraIntermediateRendererMap* map = GetCameraIntermediateRendererMap())
        for (int32_t id : cameraIDs)
            if (id != 0)
                CameraIntermediateRendererMapClear(*map, id, 0);
}

// Passing null brings back the engine's own entry point.
void SetScriptableRenderEntryForTests(ScriptingMethodPtr method)
{
    g_EntryForTests = method;
}

// Equals the destroyed count whenever no context is alive; during a render call it is at least one
// higher, which makes a leaked context visible.
uint64_t GetScriptableRenderContextsBuilt()
{
    return g_Built.load(std::memory_order_relaxed);
}

uint64_t GetScriptableRenderContextsDestroyed()
{
    return g_Destroyed.load(std::memory_order_relaxed);
}
