// Internal calls of RazezAraruz.Mesh: whole vertex channels between managed arrays and the mesh
// (converted from the stored formats), indices per sub-mesh, channel and sub-mesh queries, bone
// weights and bind poses, bounds, the maintenance operations, the device buffers and creation.
// Receivers are checked first (engine-object form). Managed arrays are read and written in place and
// never past their length: a count beyond the array, or elements of another size, is refused with a
// logged error.

#include <cstring>

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBoneWeights.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

namespace
{
// Binds the scripting side's mesh calls to the engine's mesh functions. An entry point resolves
// the wrapper to its Mesh through Self, then calls the engine directly or through a native helper
// that works on the Mesh reference. Channel and index data coming in pass one size check that
// yields a raw pointer and a refusal flag, and then go to the matching setter. Data going out is
// written straight into a managed array, or copied into a new one from a temporary list or the
// mesh's own storage. The helpers keep no state of their own, so whatever must last is held by the
// mesh.
constexpr const char* kCoreModule = "RazezAraruz.CoreModule.dll";

// Script names of the channels, by channel number.
constexpr const char* kChannelScriptNames[kVertexChannelCount] = {
    "vertices", "normals", "tangents", "colors", "uv",  "uv2",           "uv3",
    "uv4",      "uv5",     "uv6",      "uv7",    "uv8", "blend weights", "blend indices"};

// Returns a reference, so a failed check has to raise; there is no null for callers to test.
// Mesh_Internal_Create is the one entry point that does not come through here, since it is the
// call that binds a mesh to the wrapper.
Mesh& Self(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<Mesh>(self);
}

// The number comes from script as a signed value, so this test has to precede a cast to
// VertexChannel or an index into kChannelScriptNames.
bool IsChannel(int32_t channel)
{
    return channel >= 0 && channel < int32_t(kVertexChannelCount);
}

// Relies on the uv channels being numbered consecutively, as does the subtraction of kTexCoord0 in
// MeshSetChannelFromArray.
bool IsTexCoordChannel(int32_t channel)
{
    return channel >= int32_t(VertexChannel::kTexCoord0) && channel <= int32_t(VertexChannel::kTexCoord7);
}

ScriptingClassPtr CoreModuleClass(const char* name)
{
    return FindManagedClass(kCoreModule, "RazezAraruz", name);
}

// The managed element of a float channel read or written with dimension 2, 3 or 4.
const char* VectorClassName(int32_t dimension)
{
    // The null default doubles as the validity test for a dimension: ChannelElementClass and
    // ChannelIntoMemory turn away 1 or 5 because no name comes back.
    switch (dimension)
    {
        case 2:
            return "Vector2";
        case 3:
            return "Vector3";
        case 4:
            return "Vector4";
        default:
            return nullptr;
    }
}

// Element 0 of a managed array that holds at least count elements of elementSize bytes; null with an
// error otherwise (or for a null array, which callers pass on as "no data").
const void* ManagedElements(const Mesh& mesh, ScriptingArrayPtr array, int32_t count, size_t elementSize,
                            bool& refused)
{
    // Cleared first so that a null result can be read two ways: with refused false there was no
    // data, with refused true an error has been logged and the caller must stop.
    refused = false;
    if (array == nullptr)
        return nullptr;
    const size_t length = GetArrayLengthSafe(array);
    const size_t managedElementSize = ManagedArrayElementSize(array);
    // The negative test comes first because the cast would turn -1 into 4294967295. The sizes are
    // then compared as 64-bit byte totals: 5 elements of 12 bytes need 60 bytes, so an array of 4
    // such elements, 48 bytes, is refused.
    if (count < 0 || uint64_t(length) * managedElementSize < uint64_t(uint32_t(count)) * elementSize)
    {
        ErrorStringObject(mesh.GetInstanceID(),
                          "Mesh: %d elements of %zu bytes do not fit the supplied array (%zu of %zu bytes)",
                          count, elementSize, length, managedElementSize);
        refused = true;
        return nullptr;
    }
    // An empty array has no element 0 to take the address of. It gets this far only with a count
    // of 0, and is then treated like a null array.
    return length != 0 ? ManagedArrayElementAddress(array, 0, managedElementSize) : nullptr;
}

// Fills out (vertex count elements of the channel's managed form) from the mesh; false when the
// array is too small or the request names no managed form (nothing written then).
bool ChannelIntoMemory(const Mesh& mesh, int32_t channel, int32_t format, int32_t dimension, void* out)
{
    // Colours are settled before the dimension is looked at, because for them only format matters:
    // non-zero means ColorRGBA32, zero means ColorRGBAf.
    if (channel == int32_t(VertexChannel::kColor))
    {
        if (format != 0)
            MeshExtractColors32(mesh, static_cast<ColorRGBA32*>(out));
        else
            MeshExtractColors(mesh, static_cast<ColorRGBAf*>(out));
        return true;
    }
    if (VectorClassName(dimension) == nullptr || !IsChannel(channel))
        return false;
    // Writes one group of dimension floats per vertex: 100 vertices at dimension 3 make 300
    // floats, 1200 bytes. The size of out is unknown here, so the caller must have allocated or
    // checked it with the size from ChannelElementClass.
    MeshExtractChannel(mesh, VertexChannel(channel), uint32_t(dimension), static_cast<float*>(out));
    return true;
}

// The managed element class and size of a channel read.
ScriptingClassPtr ChannelElementClass(int32_t channel, int32_t format, int32_t dimension, size_t& elementSize)
{
    // These branches must stay in step with ChannelIntoMemory. The size chosen here decides how
    // large the array is, and the branch taken there decides how much is written into it.
    if (channel == int32_t(VertexChannel::kColor))
    {
        elementSize = format != 0 ? sizeof(ColorRGBA32) : sizeof(ColorRGBAf);
        return CoreModuleClass(format != 0 ? "Color32" : "Color");
    }
    const char* name = VectorClassName(dimension);
    // On this path elementSize is left as the caller set it, so callers must test the returned
    // class before using the size.
    if (name == nullptr || !IsChannel(channel))
        return nullptr;
    elementSize = sizeof(float) * size_t(dimension);
    return CoreModuleClass(name);
}

ScriptingArrayPtr Int32sToManagedArray(const dynamic_array<int32_t>& values)
{
    return NativeBlockToManagedArray(GetCommonScriptingClasses().systemInt32, values.data(), values.size(),
                                     sizeof(int32_t));
}

// ---- Creation and access reports ----

// A new empty mesh with a new instance ID, bound to the wrapper when one is given.
Mesh* MeshCreateForManaged(ScriptingObjectPtr wrapper)
{
    Object* object =
        ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
    // When no object is produced the wrapper simply stays unbound.
    if (object == nullptr)
        return nullptr;
    Mesh* mesh = static_cast<Mesh*>(object);
    // Binding comes before AwakeFromLoad, so the mesh already has its wrapper when it awakes.
    if (wrapper != nullptr)
        BindManagedWrapper(wrapper, mesh);
    mesh->AwakeFromLoad(kAwakeAfterAddOrClone);
    return mesh;
}
void MeshPrintErrorCantAccessChannel(const Mesh& mesh, int32_t channel)
{
    // The range test guards the name table: channel 4 prints "uv", while -1 prints "an unknown
    // channel" without indexing the table.
    ErrorStringMsg(
        "Not allowed to access %s on mesh '%s' (isReadable is false; Read/Write must be enabled in "
        "import settings)",
        IsChannel(channel) ? kChannelScriptNames[channel] : "an unknown channel", mesh.GetName());
}
void Mesh_Internal_Create(ScriptingObjectPtr wrapper)
{
    MeshCreateForManaged(wrapper);
}
void Mesh_PrintErrorCantAccessChannel(ScriptingObjectPtr self, int32_t channel)
{
    MeshPrintErrorCantAccessChannel(Self(self), channel);
}
bool Mesh_HasChannel(ScriptingObjectPtr self, int32_t channel)
{
    Mesh& mesh = Self(self);
    // The range test short-circuits, so a number that names no channel answers false and never
    // reaches GetChannel. A dimension of 0 marks a channel the mesh does not have.
    return IsChannel(channel) && mesh.GetVertexData().GetChannel(VertexChannel(channel)).Dimension() != 0;
}

// ---- Channels ----

void MeshSetChannelFromArray(Mesh& mesh, int32_t channel, int32_t format, int32_t dimension,
                             ScriptingArrayPtr values, int32_t count)
{
    size_t elementSize = 0;
    // The first switch only fixes the element size, because the array must be checked before a
    // setter sees its pointer; the second switch picks the setter. A channel added to one must be
    // added to the other.
    switch (channel)
    {
        // Positions and normals take three floats and tangents four, whatever dimension the caller
        // passed; only the uv channels use it.
        case int32_t(VertexChannel::kPosition):
        case int32_t(VertexChannel::kNormal):
            elementSize = sizeof(Vector3f);
            break;
        case int32_t(VertexChannel::kTangent):
            elementSize = sizeof(Vector4f);
            break;
        case int32_t(VertexChannel::kColor):
            elementSize = format != 0 ? sizeof(ColorRGBA32) : sizeof(ColorRGBAf);
            break;
        default:
            // The default case stands for the uv channels. Others that land here, such as blend
            // weights, cannot be set this way and leave the mesh unchanged.
            if (!IsTexCoordChannel(channel))
            {
                ErrorStringObject(mesh.GetInstanceID(), "Mesh component setting not implemented");
                return;
            }
            if (dimension < 2 || dimension > 4)
                return;
            elementSize = sizeof(float) * size_t(dimension);
            break;
    }
    bool refused = false;
    const void* data = ManagedElements(mesh, values, count, elementSize, refused);
    if (refused)
        return;
    // A null array passes the check with whatever count came along, so the count is dropped when
    // there is no data: null with a count of 10 reaches the setter as null and 0.
    const uint32_t n = data != nullptr ? uint32_t(count) : 0u;
    switch (channel)
    {
        case int32_t(VertexChannel::kPosition):
            MeshSetVertices(mesh, static_cast<const Vector3f*>(data), n);
            break;
        case int32_t(VertexChannel::kNormal):
            MeshSetNormals(mesh, static_cast<const Vector3f*>(data), n);
            break;
        case int32_t(VertexChannel::kTangent):
            MeshSetTangents(mesh, static_cast<const Vector4f*>(data), n);
            break;
        case int32_t(VertexChannel::kColor):
            if (format != 0)
                MeshSetColors32(mesh, static_cast<const ColorRGBA32*>(data), n);
            else
                MeshSetColors(mesh, static_cast<const ColorRGBAf*>(data), n);
            break;
        default:
            // Turns the channel number into a uv set number counted from 0, so kTexCoord0 gives 0
            // and the channel after it gives 1.
            MeshSetUv(mesh, channel - int32_t(VertexChannel::kTexCoord0), static_cast<const float*>(data),
                      dimension, n);
            break;
    }
}
void Mesh_SetArrayForChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dimension,
                                 ScriptingArrayPtr values, int32_t count)
{
    MeshSetChannelFromArray(Self(self), channel, format, dimension, values, count);
}
ScriptingArrayPtr MeshGetChannelAsNewArray(const Mesh& mesh, int32_t channel, int32_t format,
                                           int32_t dimension)
{
    size_t elementSize = 0;
    ScriptingClassPtr elementClass = ChannelElementClass(channel, format, dimension, elementSize);
    if (elementClass == nullptr)
        return nullptr;
    ScriptingArrayPtr array = NewManagedArray(elementClass, elementSize, mesh.GetVertexCount());
    // Element 0 exists only when the mesh has vertices, so a mesh without any returns the empty
    // array as it is.
    if (array != nullptr && mesh.GetVertexCount() != 0)
        ChannelIntoMemory(mesh, channel, format, dimension,
                          ManagedArrayElementAddress(array, 0, elementSize));
    return array;
}
ScriptingArrayPtr Mesh_GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format,
                                                    int32_t dimension)
{
    return MeshGetChannelAsNewArray(Self(self), channel, format, dimension);
}
void MeshGetChannelIntoArray(const Mesh& mesh, int32_t channel, int32_t format, int32_t dimension,
                             ScriptingArrayPtr values)
{
    size_t elementSize = 0;
    // The class itself is not needed here; the call supplies the element size and rejects requests
    // with no managed form. With no vertices the caller's array is left untouched.
    if (ChannelElementClass(channel, format, dimension, elementSize) == nullptr || mesh.GetVertexCount() == 0)
        return;
    bool refused = false;
    // The array may be longer than the vertex count. With 4 vertices and 10 elements the check
    // passes, and the last 6 keep their old contents.
    const void* data = ManagedElements(mesh, values, int32_t(mesh.GetVertexCount()), elementSize, refused);
    if (refused || data == nullptr)
        return;
    // ManagedElements returns a const pointer because the setters share it. Here it points into
    // the caller's own array, which is meant to be written.
    ChannelIntoMemory(mesh, channel, format, dimension, const_cast<void*>(data));
}
void Mesh_GetArrayFromChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dimension,
                                  ScriptingArrayPtr values)
{
    MeshGetChannelIntoArray(Self(self), channel, format, dimension, values);
}

// ---- Indices and sub-meshes ----

int32_t Mesh_get_indexFormat(ScriptingObjectPtr self)
{
    return int32_t(MeshGetIndexFormat(Self(self)));
}
uint32_t Mesh_GetIndexCountImpl(ScriptingObjectPtr self, int32_t subMesh)
{
    return MeshGetIndexCount(Self(self), subMesh);
}
int32_t Mesh_GetTopologyImpl(ScriptingObjectPtr self, int32_t subMesh)
{
    return MeshGetTopology(Self(self), subMesh);
}
// Sub-mesh -1 reads the triangles of every sub-mesh.
void MeshGetTrianglesForScripting(const Mesh& mesh, dynamic_array<int32_t>& triangles, int32_t subMesh,
                                  bool applyBaseVertex)
{
    // The special value is tested before the cast, which would otherwise turn -1 into sub-mesh
    // 4294967295. The read of all sub-meshes takes no applyBaseVertex, so the flag has no effect
    // there.
    if (subMesh == -1)
        MeshGetAllTriangles(mesh, triangles);
    else
        MeshGetTriangles(mesh, triangles, uint32_t(subMesh), applyBaseVertex);
}
void MeshGetIndicesForScripting(const Mesh& mesh, dynamic_array<int32_t>& indices, int32_t subMesh,
                                bool applyBaseVertex)
{
    // Unlike the triangle read, -1 has no special meaning here.
    MeshGetIndices(mesh, indices, uint32_t(subMesh), applyBaseVertex);
}
ScriptingArrayPtr Mesh_GetTrianglesImpl(ScriptingObjectPtr self, int32_t subMesh, bool applyBaseVertex)
{
    Mesh& mesh = Self(self);
    dynamic_array<int32_t> triangles(kMemTempAlloc);
    MeshGetTrianglesForScripting(mesh, triangles, subMesh, applyBaseVertex);
    // The managed array has to be built before returning, since the temporary list ends with this
    // call.
    return Int32sToManagedArray(triangles);
}
ScriptingArrayPtr Mesh_GetIndicesImpl(ScriptingObjectPtr self, int32_t subMesh, bool applyBaseVertex)
{
    Mesh& mesh = Self(self);
    dynamic_array<int32_t> indices(kMemTempAlloc);
    MeshGetIndicesForScripting(mesh, indices, subMesh, applyBaseVertex);
    return Int32sToManagedArray(indices);
}
void MeshSetIndicesForScripting(Mesh& mesh, int32_t subMesh, int32_t topology, ScriptingArrayPtr indices,
                                int32_t count, bool calculateBounds, int32_t baseVertex)
{
    // Checked while still a plain integer, ahead of the cast to MeshTopology. The test relies on
    // kTriangles being the lowest value and kPoints the highest.
    if (topology < int32_t(MeshTopology::kTriangles) || topology > int32_t(MeshTopology::kPoints))
    {
        ErrorStringObject(mesh.GetInstanceID(), "Failed setting triangles. Unknown topology %d.", topology);
        return;
    }
    bool refused = false;
    const void* data = ManagedElements(mesh, indices, count, sizeof(int32_t), refused);
    if (refused)
        return;
    // A null or empty array arrives as null with a count of 0. The base vertex is passed on as
    // unsigned.
    MeshSetIndices(mesh, subMesh, MeshTopology(topology), static_cast<const int32_t*>(data),
                   data != nullptr ? uint32_t(count) : 0u, calculateBounds, uint32_t(baseVertex));
}
void Mesh_SetIndicesImpl(ScriptingObjectPtr self, int32_t subMesh, int32_t topology,
                         ScriptingArrayPtr indices, int32_t count, bool calculateBounds, int32_t baseVertex)
{
    MeshSetIndicesForScripting(Self(self), subMesh, topology, indices, count, calculateBounds, baseVertex);
}
int32_t Mesh_get_subMeshCount(ScriptingObjectPtr self)
{
    return int32_t(MeshGetSubMeshCount(Self(self)));
}
void MeshSetSubMeshCountChecked(Mesh& mesh, int32_t count)
{
    // The cast below would turn -1 into 4294967295 sub-meshes, so negative counts stop here and
    // the current sub-meshes stay.
    if (count < 0)
    {
        ErrorStringObject(mesh.GetInstanceID(), "subMeshCount can't be set to negative value");
        return;
    }
    MeshSetSubMeshCount(mesh, uint32_t(count), true);
}
void Mesh_set_subMeshCount(ScriptingObjectPtr self, int32_t count)
{
    MeshSetSubMeshCountChecked(Self(self), count);
}

// ---- Device buffers ----

// The mesh's draw buffers for its own channels (uploading first when needed).
bool FillOwnBuffers(Mesh& mesh, MeshBuffers& buffers)
{
    // Requests just the channels the mesh holds and no vertex declaration; the callers read only
    // the stream count and the index buffer.
    return MeshGetMeshBuffers(mesh, buffers, mesh.GetVertexData().GetChannelMask(), nullptr,
                              MeshBuffersMode::kNoDeclaration);
}
int32_t MeshGetVertexBufferCount(Mesh& mesh)
{
    // Without a device there is nothing to upload to, so the answer is 0. With one, this query can
    // itself cause an upload.
    if (!IsGfxDeviceCreated())
        return 0;
    MeshBuffers buffers;
    FillOwnBuffers(mesh, buffers);
    return buffers.streamCount;
}
void* MeshGetNativeIndexBufferPtr(Mesh& mesh)
{
    if (!IsGfxDeviceCreated())
        return nullptr;
    MeshBuffers buffers;
    FillOwnBuffers(mesh, buffers);
    // The engine's buffer is exchanged for the device's native pointer; a mesh without an index
    // buffer gives null.
    return buffers.indexBuffer != nullptr ? GetGfxDevice().GetNativeBufferPointer(buffers.indexBuffer)
                                          : nullptr;
}
int32_t Mesh_get_vertexBufferCount(ScriptingObjectPtr self)
{
    return MeshGetVertexBufferCount(Self(self));
}
void* Mesh_GetNativeIndexBufferPtr(ScriptingObjectPtr self)
{
    return MeshGetNativeIndexBufferPtr(Self(self));
}

// ---- Blend shapes, bones and bind poses ----

int32_t Mesh_get_blendShapeCount(ScriptingObjectPtr self)
{
    return int32_t(Self(self).m_Shapes.channels.size());
}
void Mesh_ClearBlendShapes(ScriptingObjectPtr self)
{
    MeshClearBlendShapes(Self(self));
}
int32_t Mesh_GetBoneWeightCount(ScriptingObjectPtr self)
{
    return int32_t(MeshGetBoneWeightCount(Self(self)));
}
ScriptingArrayPtr Mesh_get_boneWeights(ScriptingObjectPtr self)
{
    Mesh& mesh = Self(self);
    const BoneWeights4View weights = MeshGetBoneWeights(mesh);
    // The block is handed over with the native size, so BoneWeights4 must keep the same layout as
    // the managed BoneWeight.
    return NativeBlockToManagedArray(CoreModuleClass("BoneWeight"), weights.data, weights.size,
                                     sizeof(BoneWeights4));
}
void Mesh_set_boneWeights(ScriptingObjectPtr self, ScriptingArrayPtr weights)
{
    Mesh& mesh = Self(self);
    dynamic_array<BoneWeights4> copy(kMemDynamicArray);
    const size_t length = GetArrayLengthSafe(weights);
    if (length != 0)
    {
        // The sizes must match exactly, because the copy below takes length times
        // sizeof(BoneWeights4) bytes from the array.
        if (ManagedArrayElementSize(weights) != sizeof(BoneWeights4))
        {
            ErrorStringObject(mesh.GetInstanceID(), "Mesh.boneWeights: the elements are not bone weights");
            return;
        }
        // If the memory cannot be had, the mesh keeps its present weights.
        if (!copy.resize_uninitialized(length))
            return;
        std::memcpy(copy.data(), ManagedArrayElementAddress(weights, 0, sizeof(BoneWeights4)),
                    length * sizeof(BoneWeights4));
    }
    // An empty array gives null and 0, so it goes to the setter as no weights and is not ignored.
    MeshSetBoneWeights(mesh, copy.empty() ? nullptr : copy.data(), uint32_t(copy.size()));
}
int32_t Mesh_GetBindposeCount(ScriptingObjectPtr self)
{
    return int32_t(Self(self).GetSharedData().bindPoses.size());
}
ScriptingArrayPtr Mesh_get_bindposes(ScriptingObjectPtr self)
{
    Mesh& mesh = Self(self);
    const dynamic_array<Matrix4x4f>& poses = mesh.GetSharedData().bindPoses;
    return NativeBlockToManagedArray(CoreModuleClass("Matrix4x4"), poses.data(), poses.size(),
                                     sizeof(Matrix4x4f));
}
void Mesh_set_bindposes(ScriptingObjectPtr self, ScriptingArrayPtr poses)
{
    Mesh& mesh = Self(self);
    NativeArrayViewOfManaged<Matrix4x4f> view(poses);
    // An empty view has two causes. If the array does have elements, the view refused them and the
    // mesh stays as it is; if the array has none, the call goes on and sets zero bind poses.
    if (view.empty() && GetArrayLengthSafe(poses) != 0)
        return; // elements of another size (logged by the view)
    MeshSetBindposes(mesh, view.data(), uint32_t(view.size()));
}

// ---- Plain queries and maintenance ----

bool MeshIsReadable(const Mesh& mesh)
{
    // isReadable and canAccess both answer from this one flag, so they always agree.
    return mesh.m_IsReadable;
}
bool Mesh_get_isReadable(ScriptingObjectPtr self)
{
    return MeshIsReadable(Self(self));
}
bool Mesh_get_canAccess(ScriptingObjectPtr self)
{
    return MeshIsReadable(Self(self));
}
int32_t Mesh_get_vertexCount(ScriptingObjectPtr self)
{
    return int32_t(Self(self).GetVertexCount());
}
// The box travels through a pointer, not as a return value. It is the stored one; nothing is
// recalculated on reading.
void Mesh_get_bounds_Injected(ScriptingObjectPtr self, AABB* out)
{
    *out = Self(self).m_LocalAABB;
}
void Mesh_set_bounds_Injected(ScriptingObjectPtr self, AABB* value)
{
    MeshSetBounds(Self(self), *value);
}
void Mesh_ClearImpl(ScriptingObjectPtr self, bool keepVertexLayout)
{
    MeshClear(Self(self), keepVertexLayout);
}
void Mesh_RecalculateBoundsImpl(ScriptingObjectPtr self)
{
    MeshRecalculateBounds(Self(self));
}
void Mesh_RecalculateNormalsImpl(ScriptingObjectPtr self)
{
    MeshRecalculateNormals(Self(self));
}
void Mesh_RecalculateTangentsImpl(ScriptingObjectPtr self)
{
    MeshRecalculateTangents(Self(self));
}
void Mesh_MarkDynamicImpl(ScriptingObjectPtr self)
{
    MeshMarkDynamic(Self(self));
}
void Mesh_UploadMeshDataImpl(ScriptingObjectPtr self, bool markNoLongerReadable)
{
    MeshUploadMeshData(Self(self), markNoLongerReadable);
}
} // namespace

// The define names the table and must come before its include. The include stands after the
// namespace so that the functions above are already declared.
#define SCRIPTING_MEMBERS_ENTRIES CoreModuleMesh
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.members.inc"
