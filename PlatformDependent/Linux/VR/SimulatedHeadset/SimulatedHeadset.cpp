/*
 * Answers the callbacks of a VR device plug-in from one process-wide state that the host sets, and
 * records the events it receives. Registration hands over three definitions, whose fill functions
 * write the same block apart from the texture layouts and eye flags. The block's function pointers
 * lead back to the callbacks here, which read the pose, user presence and mesh switch from the
 * shared state. Main-thread and render-thread events go to separate lists, and the lock covers
 * only the second. Taking a list empties it, so an event is handed out once.
 */
#include "PlatformDependent/Linux/VR/SimulatedHeadset/SimulatedHeadset.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/VR/VRDeviceDefinitions.h"
#include "Runtime/VR/VREyeTextures.h"
#include "Runtime/VR/VRInput.h"

namespace
{
struct HeadsetState
{
    bool present = true;
    bool occlusionMesh = false;
    int32_t userPresence = 1;
    float position[3] = {0.0f, 0.0f, 0.0f};
    // A quaternion in x, y, z, w order; this value is the identity.
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<SimulatedHeadsetEvent> events;
    // Guards renderThreadEvents only; the other fields are read and written without it.
    std::mutex renderThreadLock;
    std::vector<SimulatedHeadsetEvent> renderThreadEvents;
};

HeadsetState& State()
{
    // Built on the first call. The language makes that construction thread-safe, so either thread
    // may be the first to get here.
    static HeadsetState s_State;
    return s_State;
}

void OnEvent(int32_t event, intptr_t data)
{
    State().events.push_back({event, data});
}

void OnRenderThreadEvent(int32_t event, intptr_t data, const VRNativeHandleFunctions*)
{
    HeadsetState& state = State();
    std::lock_guard<std::mutex> lock(state.renderThreadLock);
    state.renderThreadEvents.push_back({event, data});
}

int32_t EyeProjection(int32_t eye, float nearPlane, float farPlane, float* matrix)
{
    // Eye indices 0 to 2 all get the same matrix; a return of 0 means nothing was written.
    if (eye < 0 || eye > 2 || matrix == nullptr)
        return 0;
    SimulatedHeadsetProjection(nearPlane, farPlane, matrix);
    return 1;
}

int32_t UserPresence()
{
    return State().userPresence;
}

void NodePose(float* out, int32_t which)
{
    if (out == nullptr)
        return;
    // 0 copies three floats of position and 1 copies four of rotation, so out needs room for the
    // kind asked for; other values leave it untouched.
    if (which == 0)
        std::memcpy(out, State().position, sizeof(State().position));
    else if (which == 1)
        std::memcpy(out, State().rotation, sizeof(State().rotation));
}

// q applied to v.
void Rotate(const float q[4], const float v[3], float out[3])
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    // t is twice the cross product of the quaternion's vector part with v, and the result is v + w
    // * t + cross(q.xyz, t). This is a pure rotation only for a unit quaternion, and q is not
    // normalised here. A quarter turn about y, q = (0, 0.7071, 0, 0.7071), takes (1, 0, 0) to (0,
    // 0, -1).
    const float tx = 2.0f * (y * v[2] - z * v[1]);
    const float ty = 2.0f * (z * v[0] - x * v[2]);
    const float tz = 2.0f * (x * v[1] - y * v[0]);
    out[0] = v[0] + w * tx + (y * tz - z * ty);
    out[1] = v[1] + w * ty + (z * tx - x * tz);
    out[2] = v[2] + w * tz + (x * ty - y * tx);
}

// The head's four singleton nodes from the host pose: left and right eye half the separation
// along the head's right axis, the centre eye and the head at the pose itself.
void QueryNodes(void* records, int32_t count)
{
    // The loop writes four records, so a smaller buffer is left untouched rather than partly
    // filled.
    if (records == nullptr || count < 4)
        return;
    auto* nodes = static_cast<VRNodeState*>(records);
    const HeadsetState& state = State();
    const int32_t kinds[4] = {0, 1, 2, 3};
    const float offsets[4] = {-0.5f * kSimulatedEyeSeparation, 0.5f * kSimulatedEyeSeparation, 0.0f, 0.0f};
    const char* names[4] = {"Left Eye", "Right Eye", "Center Eye", "Head"};
    for (int i = 0; i < 4; ++i)
    {
        VRNodeState& node = nodes[i];
        std::memset(&node, 0, sizeof(node));
        // The record was zeroed and at most one byte less than the field is copied, so the name
        // stays terminated even when cut.
        std::strncpy(node.name, names[i], sizeof(node.name) - 1);
        node.uniqueId = kSimulatedHeadId;
        node.kind = kinds[i];
        node.availability = 3; // position and rotation
        const float right[3] = {offsets[i], 0.0f, 0.0f};
        float moved[3];
        // Rotating the offset before adding the position keeps the eyes on the head's own right
        // axis when the head turns. In the start pose the left eye lands at (-0.032, 0, 0) and the
        // right eye at (0.032, 0, 0).
        Rotate(state.rotation, right, moved);
        for (int c = 0; c < 3; ++c)
            node.position[c] = state.position[c] + moved[c];
        std::memcpy(node.rotation, state.rotation, sizeof(node.rotation));
        node.tracked = 1;
    }
}

// The occlusion mesh, when the host asks for one: a triangle over each corner of the eye (a quarter
// of each side), the same for both eyes.
const float kOcclusionPoints[24] = {0.0f,  0.0f, 0.25f, 0.0f,  0.0f,  0.25f, 1.0f, 0.0f, 1.0f,  0.25f, 0.75f, 0.0f,
                                    0.0f,  1.0f, 0.0f,  0.75f, 0.25f, 1.0f,  1.0f, 1.0f, 0.75f, 1.0f,  1.0f,  0.75f};
// The 24 floats are twelve x, y points. No two triangles share a point, so the indices simply
// count up.
const uint16_t kOcclusionIndices[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

void OcclusionMesh(int32_t /*eye*/, void** vertices, void** indices, int32_t* count)
{
    const bool on = State().occlusionMesh;
    // Hands out pointers to the constant arrays, not copies, so the caller must neither write
    // through them nor free them. Each output is optional; when the mesh is off the pointers
    // become null and the count 0.
    if (vertices != nullptr)
        *vertices = on ? const_cast<float*>(kOcclusionPoints) : nullptr;
    if (indices != nullptr)
        *indices = on ? const_cast<uint16_t*>(kOcclusionIndices) : nullptr;
    if (count != nullptr)
        *count = on ? 12 : 0;
}

// The distortion mesh: the headset's lenses bend nothing, so each eye's grid maps every point of
// the eye's square onto itself (the mirror's distortion mode then shows both eyes side by side).
void DistortionMesh(int32_t /*eye*/, int32_t columns, int32_t rows, float* positions, float* uvs, void* indices)
{
    // With a single column or row the divisions by columns - 1 or rows - 1 below would divide by
    // zero, and there would be no cell to draw.
    if (columns < 2 || rows < 2 || positions == nullptr || uvs == nullptr || indices == nullptr)
        return;
    for (int32_t row = 0; row < rows; ++row)
    {
        for (int32_t column = 0; column < columns; ++column)
        {
            const size_t i = size_t(row) * size_t(columns) + size_t(column);
            // The first column gives 0 and the last exactly 1; three columns give 0, 0.5 and 1.
            const float x = float(column) / float(columns - 1);
            const float y = float(row) / float(rows - 1);
            positions[i * 2] = uvs[i * 2] = x;
            positions[i * 2 + 1] = uvs[i * 2 + 1] = y;
        }
    }
    auto* out = static_cast<uint16_t*>(indices);
    size_t n = 0;
    for (int32_t row = 0; row + 1 < rows; ++row)
    {
        for (int32_t column = 0; column + 1 < columns; ++column)
        {
            // Points are numbered row by row, as in the loop above. The index is cut to 16 bits,
            // so a grid must have no more than 65536 points for its indices to stay distinct.
            const auto corner = [&](int32_t c, int32_t r) { return uint16_t(r * columns + c); };
            // Two triangles and six indices a cell, so the buffer needs room for 6 * (columns - 1)
            // * (rows - 1) entries. In a grid of 3 columns and 2 rows the first cell gives 0, 1, 4
            // and 4, 3, 0.
            out[n++] = corner(column, row);
            out[n++] = corner(column + 1, row);
            out[n++] = corner(column + 1, row + 1);
            out[n++] = corner(column + 1, row + 1);
            out[n++] = corner(column, row + 1);
            out[n++] = corner(column, row);
        }
    }
}

// Also installed as the block's refresh callback, so it rewrites only the device name and leaves
// the other fields alone.
void Refresh(VRDeviceBlock* block)
{
    std::memset(block->deviceInfo, 0, sizeof(block->deviceInfo));
    std::strncpy(block->deviceInfo, "Simulated Headset", sizeof(block->deviceInfo) - 1);
}

int32_t FillBlockWith(VRDeviceBlock* block, int32_t layouts, int32_t eyeFlags)
{
    if (block == nullptr)
        return 0;
    Refresh(block);
    block->fieldOfView = kSimulatedFieldOfView;
    // 640 / 720 is about 0.889; without the casts the integer division would give 0.
    block->aspectRatio = static_cast<float>(kSimulatedEyeWidth) / static_cast<float>(kSimulatedEyeHeight);
    block->refreshRate = kSimulatedRefreshRate;
    block->eyeTextures.layouts = layouts;
    block->eyeTextures.flags = eyeFlags;
    block->eyeTextures.eyeWidth = kSimulatedEyeWidth;
    block->eyeTextures.eyeHeight = kSimulatedEyeHeight;
    block->eyeTextures.textureCount = 2;
    block->eyeTextures.depthFormat = 2;
    block->presentMode = 2;
    block->mirrorMode = 3;
    block->followsTrackedHead = 1;
    // These callbacks are plain functions without a context pointer, so they find their data
    // through State().
    block->onEvent = &OnEvent;
    block->onRenderThreadEvent = &OnRenderThreadEvent;
    block->refresh = &Refresh;
    block->eyeProjection = &EyeProjection;
    block->userPresence = &UserPresence;
    block->nodePose = &NodePose;
    block->queryNodes = &QueryNodes;
    block->occlusionMesh = &OcclusionMesh;
    block->distortionMesh = &DistortionMesh;
    block->headMountedDisplayId = kSimulatedHeadId;
    return 1;
}

int32_t FillBlock(VRDeviceBlock* block)
{
    return FillBlockWith(block, kVRLayoutSeparate | kVRLayoutDoubleWide | kVRLayoutArray, 0);
}

// The two narrower headsets take only one layout each, and the depth buffer with the colour, so an
// engine drawing its eyes separately copies both into the headset's own textures before present.
int32_t FillBlockWide(VRDeviceBlock* block)
{
    return FillBlockWith(block, kVRLayoutDoubleWide, kVREyeFlagDeviceDepth);
}

int32_t FillBlockArray(VRDeviceBlock* block)
{
    return FillBlockWith(block, kVRLayoutArray, kVREyeFlagDeviceDepth);
}

bool IsPresent()
{
    return State().present;
}

int32_t Initialize(int32_t)
{
    return 0;
}
} // namespace

VRDeviceDefinition MakeSimulatedHeadsetDefinition(SimulatedHeadsetKind kind)
{
    VRDeviceDefinition definition = MakeVRDeviceDefinition(SimulatedHeadsetName(kind));
    switch (kind)
    {
        case SimulatedHeadsetKind::kDoubleWideOnly:
            definition.fillBlock = &FillBlockWide;
            break;
        case SimulatedHeadsetKind::kArrayOnly:
            definition.fillBlock = &FillBlockArray;
            break;
        // kEveryLayout and any value outside the enum get the full block, matching the default
        // name in SimulatedHeadsetName.
        default:
            definition.fillBlock = &FillBlock;
            break;
    }
    definition.isPresent = &IsPresent;
    definition.initialize = &Initialize;
    return definition;
}

const char* SimulatedHeadsetName(SimulatedHeadsetKind kind)
{
    switch (kind)
    {
        case SimulatedHeadsetKind::kDoubleWideOnly:
            return "simulated-wide";
        case SimulatedHeadsetKind::kArrayOnly:
            return "simulated-array";
        default:
            return "simulated";
    }
}

bool RegisterSimulatedHeadset()
{
    PluginInterfaceTable* table = GetPluginInterfaces();
    if (table == nullptr)
        return false;
    const auto* iface = static_cast<const VRDeviceDefinitionInterface*>(
        table->FindInterfaceByHalves(kVRDeviceDefinitionInterfaceGuid.first, kVRDeviceDefinitionInterfaceGuid.second));
    // The interface must be published before this call, otherwise nothing is registered. A return
    // of true means the three definitions were handed over, not that they were kept.
    if (iface == nullptr || iface->RegisterDeviceDefinition == nullptr)
        return false;
    for (SimulatedHeadsetKind kind :
         {SimulatedHeadsetKind::kEveryLayout, SimulatedHeadsetKind::kDoubleWideOnly, SimulatedHeadsetKind::kArrayOnly})
        iface->RegisterDeviceDefinition(MakeSimulatedHeadsetDefinition(kind));
    return true;
}

std::vector<SimulatedHeadsetEvent> TakeSimulatedHeadsetEvents()
{
    std::vector<SimulatedHeadsetEvent> out;
    // Swapping with an empty vector hands the events over without copying and leaves the recorded
    // list empty.
    out.swap(State().events);
    return out;
}

std::vector<SimulatedHeadsetEvent> TakeSimulatedHeadsetRenderThreadEvents()
{
    HeadsetState& state = State();
    // Held for little more than a swap of two vectors, so the render thread's recording is hardly
    // delayed.
    std::lock_guard<std::mutex> lock(state.renderThreadLock);
    std::vector<SimulatedHeadsetEvent> out;
    out.swap(state.renderThreadEvents);
    return out;
}

void SetSimulatedHeadsetOcclusionMesh(bool on)
{
    State().occlusionMesh = on;
}

void SetSimulatedHeadsetPresent(bool present)
{
    State().present = present;
}

void SetSimulatedHeadsetUserPresence(int32_t presence)
{
    State().userPresence = presence;
}

void SetSimulatedHeadsetPose(const float position[3], const float rotation[4])
{
    // Both arrays are read in full, three and four floats. The rotation is stored as given, and
    // Rotate needs it to have unit length.
    std::memcpy(State().position, position, sizeof(State().position));
    std::memcpy(State().rotation, rotation, sizeof(State().rotation));
}

void ResetSimulatedHeadset()
{
    HeadsetState& state = State();
    state.present = true;
    state.occlusionMesh = false;
    state.userPresence = 1;
    const float position[3] = {0.0f, 0.0f, 0.0f};
    const float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    SetSimulatedHeadsetPose(position, rotation);
    state.events.clear();
    std::lock_guard<std::mutex> lock(state.renderThreadLock);
    state.renderThreadEvents.clear();
}

void SimulatedHeadsetProjection(float nearPlane, float farPlane, float out[16])
{
    // A symmetric frustum of 90 degrees both ways: the edges at 45 degrees, so cot(45) = 1.
    std::memset(out, 0, 16 * sizeof(float));
    // With near 1 and far 3, depth is -2, out[10] is -2 and out[14] is -3. A point at z = -1 then
    // gets depth (2 - 3) / 1 = -1 and one at z = -3 gets (6 - 3) / 3 = 1, as out[11] puts -z into
    // w. Equal planes would divide by zero, so fixed values are used for them.
    const float depth = nearPlane - farPlane;
    out[0] = 1.0f;
    out[5] = 1.0f;
    out[10] = depth != 0.0f ? (farPlane + nearPlane) / depth : -1.0f;
    out[11] = -1.0f;
    out[14] = depth != 0.0f ? 2.0f * farPlane * nearPlane / depth : 0.0f;
}
