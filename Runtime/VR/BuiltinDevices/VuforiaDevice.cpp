/*
 * Connects the VR device block to a plug-in's entry table through one process-wide context.
 * Registration publishes a definition whose fillBlock entry allocates that context, loads the
 * table and writes the block's values and callbacks. From then on the callbacks fetch the context
 * through Loaded(), call the table entries that are set and convert their results into engine
 * records. Without a loaded context they report failure or leave their outputs alone. The shutdown
 * event, a failed load or another fill releases the context together with its two meshes.
 */
#include "Runtime/VR/BuiltinDevices/VuforiaDevice.h"

#include <cmath>
#include <cstring>

#include "PlatformDependent/iPhonePlayer/VRIntegration/VRIntegration.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/VR/VRDeviceDefinitions.h"
#include "Runtime/VR/VRInput.h"

namespace
{
// Allocated as raw zeroed memory, so it must stay a plain record for which all-zero bytes are a
// valid empty state: null entries, null meshes, not loaded. It owns the two mesh records.
struct VuforiaContext
{
    VRDeviceBlock* block;
    VuforiaPluginTable table;
    uint8_t pluginRequested;
    uint8_t loaded;
    VuforiaDistortionMesh* leftMesh;
    VuforiaDistortionMesh* rightMesh;
};

VuforiaContext* g_Context = nullptr;

constexpr int32_t kEventShutdown = 16;
constexpr int32_t kRenderEventNativeHandles = 9;

const char kUpdateTrackingFailed[] = "VRVuforia: Update tracking failed, can't update tracking from VRVuforia.";
const char kDeviceInfoFailed[] = "VRVuforia: Update device info failed, can't update device info from VRVuforia.";
const char kMeshFailed[] = "VRVuforia: Get distortion mesh failed, can't get distortion mesh from VRVuforia.";

// The conditional operator binds more loosely than &&, so both tests decide the result. A context
// whose plug-in is still being loaded counts as absent, which keeps the callbacks away from a
// half-filled table.
VuforiaContext* Loaded()
{
    return g_Context != nullptr && g_Context->loaded ? g_Context : nullptr;
}

// Takes the pointer by reference so the owner's field is cleared with the release, and a second
// call does nothing. Only the record is released here, not the arrays its pointers refer to.
void FreeMesh(VuforiaDistortionMesh*& mesh)
{
    if (mesh != nullptr)
        FREE_WITH_LABEL(kMemVR, mesh);
    mesh = nullptr;
}

void FreeContext()
{
    if (g_Context == nullptr)
        return;
    // The meshes go first because their only owning pointers live inside the context.
    FreeMesh(g_Context->leftMesh);
    FreeMesh(g_Context->rightMesh);
    FREE_WITH_LABEL(kMemVR, g_Context);
    g_Context = nullptr;
}

// The zeroing matters: an entry the plug-in leaves unfilled stays null with an index count of 0,
// which DistortionMesh tests before it copies. Returns null when the allocation fails.
VuforiaDistortionMesh* NewMesh()
{
    void* memory = MALLOC_ALIGNED(kMemVR, sizeof(VuforiaDistortionMesh), 16);
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, sizeof(VuforiaDistortionMesh));
    return static_cast<VuforiaDistortionMesh*>(memory);
}

void OnEvent(int32_t event, intptr_t)
{
    if (event == kEventShutdown)
        FreeContext();
}

// Works only from its arguments and never touches g_Context, which has no lock, because this runs
// on the render thread. The handle getters are called for their effect; their results are dropped.
void OnRenderThreadEvent(int32_t event, intptr_t, const VRNativeHandleFunctions* functions)
{
    if (event != kRenderEventNativeHandles || functions == nullptr)
        return;
    if (functions->getNativeHandleA)
        functions->getNativeHandleA();
    if (functions->getNativeHandleB)
        functions->getNativeHandleB();
}

// Index must be 0, 1 or 2, since it selects the name as well as the pose. The failure test comes
// before the clearing, so a failed call leaves the record as it was.
bool FillNode(VRNodeState& node, int32_t index)
{
    VuforiaContext* context = Loaded();
    if (context == nullptr || context->table.eyePoses == nullptr)
        return false;
    std::memset(&node, 0, sizeof(node));
    float leftPosition[3] = {}, leftRotation[4] = {}, rightPosition[3] = {}, rightRotation[4] = {};
    // The entry delivers both eyes at once, so one is discarded per call, and for the centre eye
    // both are.
    context->table.eyePoses(leftPosition, leftRotation, rightPosition, rightRotation);
    static const char* const kNames[3] = {"Left Eye", "Right Eye", "Center Eye"};
    // The record was cleared above, so copying at most size - 1 characters leaves a terminating
    // zero.
    std::strncpy(node.name, kNames[index], sizeof(node.name) - 1);
    node.kind = index;
    if (index == 0)
    {
        std::memcpy(node.position, leftPosition, sizeof(node.position));
        std::memcpy(node.rotation, leftRotation, sizeof(node.rotation));
    }
    else if (index == 1)
    {
        std::memcpy(node.position, rightPosition, sizeof(node.position));
        std::memcpy(node.rotation, rightRotation, sizeof(node.rotation));
    }
    else
    {
        // The centre eye does not use the plug-in's poses: it sits at the origin with the identity
        // quaternion (0, 0, 0, 1).
        node.rotation[3] = 1.0f;
    }
    node.uniqueId = index;
    node.availability = 3;
    node.tracked = 1;
    return true;
}

void QueryNodes(void* records, int32_t count)
{
    if (records == nullptr)
        return;
    VRNodeState* nodes = static_cast<VRNodeState*>(records);
    // The three eyes, within the records the caller has room for.
    for (int32_t index = 0; index < 3 && index < count; ++index)
    {
        // Stops at the first failure, so one query logs at most one error and the remaining
        // records stay untouched. With a count of 2 only the left and right eyes are written.
        if (!FillNode(nodes[index], index))
        {
            ErrorString(kUpdateTrackingFailed);
            return;
        }
    }
}

// Replaces the starting values from WriteBlock with the plug-in's own. Missing table entries are
// skipped; a missing eyeSize entry leaves the size at 0 x 0 and so ends in the error branch below.
void RefreshDeviceInfo(VRDeviceBlock* block)
{
    VuforiaContext* context = Loaded();
    if (context == nullptr || block == nullptr)
    {
        ErrorString(kDeviceInfoFailed);
        return;
    }
    const VuforiaPluginTable& table = context->table;
    std::memset(block->deviceInfo, 0, sizeof(block->deviceInfo));
    std::strncpy(block->deviceInfo, kVuforiaDeviceName, sizeof(block->deviceInfo) - 1);
    // The size, angle and grid reads sit between beginRead and endRead, so no early return may be
    // added between the two calls.
    if (table.beginRead)
        table.beginRead();
    int32_t size[2] = {0, 0};
    if (table.eyeSize)
        table.eyeSize(size);
    float angles[2] = {0.0f, 0.0f};
    if (table.fieldOfViewAngles)
        table.fieldOfViewAngles(angles);
    // An empty eye would give no aspect: the earlier aspect, field of view and eye size stay.
    if (size[0] > 0 && size[1] > 0)
    {
        const float aspect = float(size[0]) / float(size[1]);
        block->aspectRatio = aspect;
        // Turns the horizontal half angle into the vertical one; block->fieldOfView is the full
        // vertical angle in degrees. For a 2048 x 1024 eye and two angles of pi/4, aspect is 2,
        // half is tan(pi/4) / 2 = 0.5, and atan(0.5) / pi * 360 gives about 53.1.
        const float half = std::tan((angles[0] + angles[1]) / 2.0f) / aspect;
        block->fieldOfView = float(std::atan(half) / M_PI * 360.0);
        block->eyeTextures.layouts = 1;
        block->eyeTextures.eyeWidth = size[0];
        block->eyeTextures.eyeHeight = size[1];
    }
    else
    {
        ErrorString(kDeviceInfoFailed);
    }
    if (table.meshGrid)
        table.meshGrid(&block->distortionColumns, &block->distortionRows);
    if (table.endRead)
        table.endRead();
    if (table.deviceInfoRefreshed)
        table.deviceInfoRefreshed(1);
    block->eyeTextures.textureCount = 1;
    block->eyeTextures.flags = 0;
}

// The two unnamed floats are ignored, so the matrix is entirely the plug-in's. Eyes other than 0
// and 1 answer 0.
int32_t EyeProjection(int32_t eye, float, float, float* matrix)
{
    if (eye != 0 && eye != 1)
        return 0;
    VuforiaContext* context = Loaded();
    if (context == nullptr || context->table.eyeProjection == nullptr || matrix == nullptr)
        return 0;
    // The plug-in writes into a local copy, so the caller's matrix changes only on an answer of 1.
    // Other answers are passed back unchanged.
    float written[16] = {};
    const int32_t answer = context->table.eyeProjection(eye, written);
    if (answer != 1)
        return answer;
    std::memcpy(matrix, written, sizeof(written));
    return 1;
}

// view is both input and output: the plug-in's adjustment is multiplied with the caller's view and
// the product replaces it, while projection is overwritten outright. Both stay untouched when 0 is
// returned.
int32_t CullingMatrices(float* view, float* projection)
{
    VuforiaContext* context = Loaded();
    if (context == nullptr || context->table.cullingMatrices == nullptr || view == nullptr || projection == nullptr)
        return 0;
    Matrix4x4f pluginProjection, adjustment;
    if (context->table.cullingMatrices(pluginProjection.m_Data, adjustment.m_Data) != 1)
        return 0;
    Matrix4x4f given, adjusted;
    std::memcpy(given.m_Data, view, sizeof(given.m_Data));
    Matrix4x4fMultiply(adjustment, given, adjusted);
    std::memcpy(view, adjusted.m_Data, sizeof(adjusted.m_Data));
    std::memcpy(projection, pluginProjection.m_Data, sizeof(pluginProjection.m_Data));
    return 1;
}

// The engine's mesh buffers hold columns x rows vertices and (rows - 1) x (columns - 1) x 6 16-bit
// indices; nothing is written past them whatever the plug-in's index count says.
void DistortionMesh(int32_t eye, int32_t columns, int32_t rows, float* positions, float* uvs, void* indices)
{
    VuforiaContext* context = Loaded();
    if (context == nullptr)
    {
        ErrorString(kMeshFailed);
        return;
    }
    // Zero selects the left mesh and every other eye value the right one.
    const VuforiaDistortionMesh* mesh = eye != 0 ? context->rightMesh : context->leftMesh;
    if (mesh == nullptr || columns <= 0 || rows <= 0)
        return;
    const size_t vertices = size_t(columns) * size_t(rows);
    for (size_t k = 0; k < vertices; ++k)
    {
        if (positions != nullptr && mesh->positions != nullptr)
        {
            // Maps -1..1 to 0..1: -1 becomes 0, 0 becomes 0.5 and 1 becomes 1. The source has
            // three floats per vertex and the target two, so z is dropped.
            positions[2 * k] = float(double(mesh->positions[3 * k]) * 0.5 + 0.5);
            positions[2 * k + 1] = float(double(mesh->positions[3 * k + 1]) * 0.5 + 0.5);
        }
        if (uvs != nullptr && mesh->uvs != nullptr)
        {
            uvs[2 * k] = mesh->uvs[2 * k];
            uvs[2 * k + 1] = mesh->uvs[2 * k + 1];
        }
    }
    // A 20 x 20 grid gives 19 * 19 * 6 = 2166 indices; a single row or column gives 0, and no
    // index is copied.
    const size_t capacity = size_t(columns - 1) * size_t(rows - 1) * 6;
    if (indices != nullptr && mesh->indices != nullptr && mesh->indexCount >= 6)
    {
        uint16_t* out = static_cast<uint16_t*>(indices);
        // Only whole groups of six are copied: an index count of 13 gives 2 groups, so 12 indices.
        // The test for at least 6 above also keeps a negative count out of the unsigned
        // conversion.
        const size_t groups = size_t(mesh->indexCount) / 6;
        for (size_t i = 0; i < groups * 6 && i < capacity; ++i)
            out[i] = mesh->indices[i];
    }
    if (context->table.meshCopied)
        context->table.meshCopied();
}

// Answers 0 and keeps the present meshes unless the plug-in reports new ones with exactly 1.
// Otherwise both records are replaced, so mesh pointers taken earlier are no longer valid.
int32_t RefreshMeshes(int32_t)
{
    VuforiaContext* context = Loaded();
    if (context == nullptr)
        return 0;
    const VuforiaPluginTable& table = context->table;
    if (table.meshesAvailable == nullptr || table.meshesAvailable() != 1)
        return 0;
    if (table.beginRead)
        table.beginRead();
    FreeMesh(context->leftMesh);
    FreeMesh(context->rightMesh);
    context->leftMesh = NewMesh();
    context->rightMesh = NewMesh();
    if (table.fillMeshes && context->leftMesh && context->rightMesh)
        table.fillMeshes(context->leftMesh, context->rightMesh);
    if (table.endRead)
        table.endRead();
    return 1;
}

// Sets starting values and callbacks. The 1024 x 1024 eye and the 20 x 20 grid hold until
// RefreshDeviceInfo gets others from the plug-in.
void WriteBlock(VRDeviceBlock& block)
{
    block.eyeTextures.layouts = 1;
    block.eyeTextures.eyeWidth = 1024;
    block.eyeTextures.eyeHeight = 1024;
    block.eyeTextures.textureCount = 1;
    block.eyeTextures.flags = 0;
    block.distortionColumns = 20;
    block.distortionRows = 20;
    block.mirrorMode = 5;
    block.mirrorModeLocked = 0;
    block.presentMode = 2;
    block.capabilityCInverse = 1;
    block.flipEyeOffset = 0;
    block.followsTrackedHead = 1;
    block.capabilityD = 1;
    block.fixedAspect = 1;
    block.capabilityE = 1;
    block.mirrorRectsGiven = 0;
    block.keepPauseOnFocusLoss = 0;
    block.cannotUnload = 0;
    block.deviceInt216 = 0;
    block.onEvent = &OnEvent;
    block.onRenderThreadEvent = &OnRenderThreadEvent;
    block.queryNodes = &QueryNodes;
    block.refresh = &RefreshDeviceInfo;
    block.eyeProjection = &EyeProjection;
    block.cullingMatrices = &CullingMatrices;
    block.distortionMesh = &DistortionMesh;
    block.distortionMeshChanged = &RefreshMeshes;
}
} // namespace

VRDeviceDefinition MakeVuforiaDeviceDefinition()
{
    VRDeviceDefinition definition = MakeVRDeviceDefinition(kVuforiaDeviceName);
    definition.flag780 = 1;
    definition.definitionFlagA = 1;
    definition.fillBlock = &FillVuforiaDeviceBlock;
    definition.isPresent = &IsVuforiaPresent;
    return definition;
}

// The name is returned once the registration call has been made; whether the definition list kept
// the entry is not looked at here.
const char* RegisterVuforiaDevice()
{
    PluginInterfaceTable* table = GetPluginInterfaces();
    if (table == nullptr)
        return nullptr;
    const auto* iface = static_cast<const VRDeviceDefinitionInterface*>(
        table->FindInterfaceByHalves(kVRDeviceDefinitionInterfaceGuid.first, kVRDeviceDefinitionInterfaceGuid.second));
    if (iface == nullptr || iface->RegisterDeviceDefinition == nullptr)
        return nullptr;
    iface->RegisterDeviceDefinition(MakeVuforiaDeviceDefinition());
    return kVuforiaDeviceName;
}

bool IsVuforiaPresent()
{
    VuforiaContext* context = Loaded();
    return context != nullptr && context->table.isPresent != nullptr && context->table.isPresent();
}

// Unlike Loaded(), this ignores the loaded flag, so it is already true while the plug-in is being
// loaded.
bool HasVuforiaContext()
{
    return g_Context != nullptr;
}

int32_t FillVuforiaDeviceBlock(VRDeviceBlock* block)
{
    if (block == nullptr)
        return 0;
    // A second fill starts over with a fresh context.
    FreeContext();
    void* memory = MALLOC_ALIGNED(kMemVR, sizeof(VuforiaContext), 16);
    if (memory == nullptr)
        return 0;
    // Required before the load: the callbacks recognise missing table entries by null, and loaded
    // must read 0 until the end.
    std::memset(memory, 0, sizeof(VuforiaContext));
    g_Context = static_cast<VuforiaContext*>(memory);
    g_Context->block = block;
    g_Context->pluginRequested = 1;
    static const char* const kName = kVuforiaPluginName;
    const bool loaded = LoadVuforiaPlugin(&g_Context->table, &kName);
    if (!loaded)
    {
        ErrorString("VRVuforia: Loading Vuforia Plugin failed.");
        ErrorString("VRVuforia: Initialization failed, can't initialize VRVuforia.");
        FreeContext();
        return 0;
    }
    // The block is written only after the plug-in has loaded, so a failed fill leaves the caller's
    // block unmodified by this function. The loaded flag comes last and opens the context to the
    // callbacks.
    WriteBlock(*block);
    g_Context->loaded = 1;
    return 1;
}
