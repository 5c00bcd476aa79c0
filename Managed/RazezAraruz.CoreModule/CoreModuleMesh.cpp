// RazezAraruz.Mesh over its internal calls (see CoreModuleMesh.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleNoAllocHelpers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/ObsoleteAttribute.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StringFormat.h"

namespace RazezAraruz
{
namespace
{
using Channel = Mesh::InternalShaderChannel;
using ChannelType = Mesh::InternalVertexChannelType;

// WithName replaces {0} with the mesh's name; the three refusal texts differ in the method they
// mention.
constexpr const char* kRecalculateBoundsRefused = "Not allowed to call RecalculateBounds() on mesh '{0}' "
                                                  "(isReadable is false; Read/Write must be enabled in "
                                                  "import settings)";
constexpr const char* kRecalculateNormalsRefused = "Not allowed to call RecalculateNormals() on mesh '{0}' "
                                                   "(isReadable is false; Read/Write must be enabled in "
                                                   "import settings)";
constexpr const char* kRecalculateTangentsRefused = "Not allowed to call RecalculateTangents() on mesh '{0}' "
                                                    "(isReadable is false; Read/Write must be enabled "
                                                    "in import settings)";
constexpr const char* kUnknownChannel = "Unknown vertex channel";

// An unchecked cast: the caller must already have kept the value within the channel range, as
// GetUVChannel does.
Channel ChannelOf(std::int32_t value)
{
    return static_cast<Channel>(value);
}

// Being noreturn, this can end a path of a function that returns a value, as the default case of
// DefaultDimensionForChannel does.
[[noreturn]] void RaiseArgument(const char* message, const char* paramName)
{
    scripting::Raise(scripting::ExceptionNewArgument(message, paramName));
}

[[noreturn]] void RaiseIndexOutOfRange(const char* message)
{
    scripting::Raise(scripting::ExceptionNew(scripting::IndexOutOfRangeException::ManagedClass(), message));
}

// format with the mesh's name as its one argument.
scripting::String* WithName(Mesh* mesh, const char* format)
{
    return scripting::StringFormat(scripting::StringNew(format), {mesh->get_name()});
}

// A new empty array of the element class.
scripting::Array* EmptyArray(scripting::ClassRecord* elementClass)
{
    return scripting::ArrayNew(elementClass, 0, nullptr);
}

// A null list becomes a null array instead of being unpacked. The array may be longer than the
// list's count, so callers pass that count alongside it.
scripting::Array* BackingArray(scripting::Object* list)
{
    return list != nullptr ? NoAllocHelpers::ExtractArrayFromList(list) : nullptr;
}
} // namespace

void Mesh::Construct()
{
    // Hands this object to the native side, which creates the mesh behind it.
    RazezAraruz::Mesh::s_Internal_Create(this);
}

// ---- Plain internal calls ----

Bounds Mesh::get_bounds()
{
    // The native call fills this local through its address, since structures cross the boundary by
    // pointer.
    Bounds value{};
    RazezAraruz::Mesh::s_get_bounds_Injected(this, &value);
    return value;
}
void Mesh::set_bounds(Bounds value)
{
    RazezAraruz::Mesh::s_set_bounds_Injected(this, &value);
}

// ---- Channel rules ----

Mesh::InternalShaderChannel Mesh::GetUVChannel(std::int32_t uvIndex)
{
    // Accepts 0 to 7; the unsigned cast also refuses negatives. Index 3 maps to TexCoord3, which
    // relies on the eight TexCoord channels having consecutive values.
    if (static_cast<std::uint32_t>(uvIndex) >= 8u)
        RaiseArgument(kMeshUvIndexInvalid, "uvIndex");
    return ChannelOf(static_cast<std::int32_t>(Channel::TexCoord0) + uvIndex);
}
// Number of components per vertex assumed when the caller names none: 3 for positions and normals,
// 4 for tangents and colours, 2 for texture coordinates. Any other channel raises an argument
// exception.
std::int32_t Mesh::DefaultDimensionForChannel(InternalShaderChannel channel)
{
    switch (channel)
    {
        case Channel::Vertex:
        case Channel::Normal:
            return 3;
        case Channel::Tangent:
        case Channel::Color:
            return 4;
        default:
            if (channel >= Channel::TexCoord0 && channel <= Channel::TexCoord7)
                return 2;
            RaiseArgument(kUnknownChannel, "channel");
    }
}

// ---- Writing channels ----

void Mesh::SetSizedArrayForChannel(InternalShaderChannel channel, InternalVertexChannelType format,
                                   std::int32_t dim, scripting::Array* values, std::int32_t count)
{
    // Array and list writes both end here, so this one test guards them all. A mesh that refuses
    // access gets a logged error, not an exception, and its data is left alone.
    if (get_canAccess())
        RazezAraruz::Mesh::s_SetArrayForChannelImpl(this, channel, format, dim, values, count);
    else
        RazezAraruz::Mesh::s_PrintErrorCantAccessChannel(this, channel);
}
void Mesh::SetArrayForChannel(InternalShaderChannel channel, scripting::Array* values)
{
    // Float components at the channel's default dimension; the element type of values has to
    // match, such as Vector3 for Normal.
    SetSizedArrayForChannel(channel, ChannelType::Float, DefaultDimensionForChannel(channel), values,
                            NoAllocHelpers::SafeLength(values));
}
void Mesh::SetArrayForChannel(InternalShaderChannel channel, InternalVertexChannelType format,
                              std::int32_t dim, scripting::Array* values)
{
    SetSizedArrayForChannel(channel, format, dim, values, NoAllocHelpers::SafeLength(values));
}
// T plays no part in the native call, so nothing here checks it against format and dim. The caller
// must pair them, for example Vector4 with Float and 4.
template <class T>
void Mesh::SetListForChannel(InternalShaderChannel channel, InternalVertexChannelType format,
                             std::int32_t dim, scripting::List<T>* values)
{
    // The list's count, never its capacity, is what the native side reads.
    SetSizedArrayForChannel(channel, format, dim, BackingArray(values), NoAllocHelpers::SafeLength(values));
}
template <class T>
void Mesh::SetUvsImpl(std::int32_t uvIndex, std::int32_t dim, scripting::List<T>* uvs)
{
    // Tested before GetUVChannel, which would raise for the same index. Setting through a bad
    // index therefore logs and returns, while reading in GetUVsImpl raises.
    if (static_cast<std::uint32_t>(uvIndex) >= 8u)
    {
        Debug::LogError(scripting::StringNew(kMeshUvIndexInvalid));
        return;
    }
    SetListForChannel(GetUVChannel(uvIndex), ChannelType::Float, dim, uvs);
}

// ---- Reading channels ----

scripting::Array* Mesh::GetAllocArrayFromChannel(InternalShaderChannel channel,
                                                 InternalVertexChannelType format, std::int32_t dim,
                                                 scripting::ClassRecord* elementClass)
{
    // Access is tested before the channel is looked up, so a refused mesh reports the error even
    // when the channel is absent. The caller still gets an empty array, not null.
    if (!get_canAccess())
    {
        RazezAraruz::Mesh::s_PrintErrorCantAccessChannel(this, channel);
        return EmptyArray(elementClass);
    }
    // A channel the mesh does not have is a normal case: an empty array and no log entry.
    if (!RazezAraruz::Mesh::s_HasChannel(this, channel))
        return EmptyArray(elementClass);
    scripting::Array* result = RazezAraruz::Mesh::s_GetAllocArrayFromChannelImpl(this, channel, format, dim);
    // The native side picks the array's class from format and dim. An empty array of the expected
    // element class is made just to compare classes, and a mismatch raises an invalid cast before
    // a caller can misread the elements. A null result skips the check and is returned as null.
    if (result != nullptr &&
        scripting::ObjectGetClass(result) != scripting::ObjectGetClass(EmptyArray(elementClass)))
        scripting::Raise(scripting::ExceptionNew(scripting::InvalidCastException::ManagedClass(), nullptr));
    return result;
}
scripting::Array* Mesh::GetAllocArrayFromChannel(InternalShaderChannel channel,
                                                 scripting::ClassRecord* elementClass)
{
    return GetAllocArrayFromChannel(channel, ChannelType::Float, DefaultDimensionForChannel(channel),
                                    elementClass);
}
// Refills a list supplied by the caller instead of allocating a result array. The capacity
// argument is the number of elements to make room for; GetUVsImpl passes the vertex count.
template <class T>
void Mesh::GetListForChannel(scripting::List<T>* buffer, std::int32_t capacity, InternalShaderChannel channel,
                             std::int32_t dim, InternalVertexChannelType format)
{
    if (buffer == nullptr)
        scripting::RaiseNullReference();
    // Cleared before the checks, so a refused or missing channel leaves the list empty and not
    // holding old values.
    buffer->Clear();
    if (!get_canAccess())
    {
        RazezAraruz::Mesh::s_PrintErrorCantAccessChannel(this, channel);
        return;
    }
    if (!RazezAraruz::Mesh::s_HasChannel(this, channel))
        return;
    // The list is sized first and its backing array fetched afterwards. Growing a list can replace
    // that array, so one taken earlier could be stale and the native write would miss the list.
    NoAllocHelpers::EnsureListElemCount(buffer, capacity);
    RazezAraruz::Mesh::s_GetArrayFromChannelImpl(this, channel, format, dim,
                                                 NoAllocHelpers::ExtractArrayFromList(buffer));
}
template <class T>
void Mesh::GetUVsImpl(std::int32_t uvIndex, scripting::List<T>* uvs, std::int32_t dim)
{
    // Null is reported by parameter name here, ahead of the index check; otherwise it would
    // surface in GetListForChannel as a plain null reference.
    if (uvs == nullptr)
        scripting::Raise(scripting::ExceptionNewArgumentNull("uvs"));
    if (static_cast<std::uint32_t>(uvIndex) >= 8u)
        RaiseIndexOutOfRange(kMeshUvIndexInvalid);
    GetListForChannel(uvs, get_vertexCount(), GetUVChannel(uvIndex), dim);
}

// ---- Channel arrays and lists ----

#define MESH_VECTOR_ARRAY(Property, ChannelName, Element)                                                    \
    scripting::Array* Mesh::get_##Property()                                                                 \
    {                                                                                                        \
        return GetAllocArrayFromChannel(Channel::ChannelName, scripting::ManagedClassOf<Element>::Get());    \
    }                                                                                                        \
    void Mesh::set_##Property(scripting::Array* value)                                                       \
    {                                                                                                        \
        SetArrayForChannel(Channel::ChannelName, value);                                                     \
    }
// Each line defines a getter and a setter. The element type has to have as many floats as
// DefaultDimensionForChannel gives for the channel: Vector3 for 3, Vector4 or Color for 4, Vector2
// for 2. If they disagree, the class check in GetAllocArrayFromChannel can raise.
MESH_VECTOR_ARRAY(vertices, Vertex, Vector3)
MESH_VECTOR_ARRAY(normals, Normal, Vector3)
MESH_VECTOR_ARRAY(tangents, Tangent, Vector4)
MESH_VECTOR_ARRAY(uv, TexCoord0, Vector2)
MESH_VECTOR_ARRAY(uv2, TexCoord1, Vector2)
MESH_VECTOR_ARRAY(uv3, TexCoord2, Vector2)
MESH_VECTOR_ARRAY(uv4, TexCoord3, Vector2)
MESH_VECTOR_ARRAY(colors, Color, Color)
#undef MESH_VECTOR_ARRAY

scripting::Array* Mesh::get_uv5()
{
    // Written out because MESH_VECTOR_ARRAY would define a setter as well; the same holds for the
    // three getters that follow.
    return GetAllocArrayFromChannel(Channel::TexCoord4, scripting::ManagedClassOf<Vector2>::Get());
}
scripting::Array* Mesh::get_uv6()
{
    return GetAllocArrayFromChannel(Channel::TexCoord5, scripting::ManagedClassOf<Vector2>::Get());
}
scripting::Array* Mesh::get_uv7()
{
    return GetAllocArrayFromChannel(Channel::TexCoord6, scripting::ManagedClassOf<Vector2>::Get());
}
scripting::Array* Mesh::get_uv8()
{
    return GetAllocArrayFromChannel(Channel::TexCoord7, scripting::ManagedClassOf<Vector2>::Get());
}
scripting::Array* Mesh::get_colors32()
{
    // Reads the same channel as colors, but in the Color format with dimension 1 in place of four
    // floats. The format must go with Color32 for the class check to pass.
    return GetAllocArrayFromChannel(Channel::Color, ChannelType::Color, 1,
                                    scripting::ManagedClassOf<Color32>::Get());
}
void Mesh::set_colors32(scripting::Array* value)
{
    // Uses the format and dimension of the getter, so values written here read back as Color32
    // elements.
    SetArrayForChannel(Channel::Color, ChannelType::Color, 1, value);
}

void Mesh::SetVertices(scripting::List<Vector3>* inVertices)
{
    SetListForChannel(Channel::Vertex, ChannelType::Float, DefaultDimensionForChannel(Channel::Vertex),
                      inVertices);
}
void Mesh::SetNormals(scripting::List<Vector3>* inNormals)
{
    SetListForChannel(Channel::Normal, ChannelType::Float, DefaultDimensionForChannel(Channel::Normal),
                      inNormals);
}
void Mesh::SetTangents(scripting::List<Vector4>* inTangents)
{
    SetListForChannel(Channel::Tangent, ChannelType::Float, DefaultDimensionForChannel(Channel::Tangent),
                      inTangents);
}
void Mesh::SetColors(scripting::List<Color32>* inColors)
{
    // Color32 needs this explicit format and dimension; the channel's default of 4 floats
    // describes Color elements instead.
    SetListForChannel(Channel::Color, ChannelType::Color, 1, inColors);
}
void Mesh::SetUVs(std::int32_t channel, scripting::List<Vector2>* uvs)
{
    // The dimension follows the element type: 2 here and 4 in SetUVs4. Both write the same channel
    // for a given index.
    SetUvsImpl(channel, 2, uvs);
}
void Mesh::SetUVs4(std::int32_t channel, scripting::List<Vector4>* uvs)
{
    SetUvsImpl(channel, 4, uvs);
}
void Mesh::GetUVs(std::int32_t channel, scripting::List<Vector4>* uvs)
{
    // Asks for 4 components per vertex whatever width the channel was set with, because the list
    // holds Vector4 elements.
    GetUVsImpl(channel, uvs, 4);
}

// ---- Indices and sub-meshes ----

void Mesh::PrintErrorCantAccessIndices()
{
    Debug::LogError(WithName(this, kMeshCantAccessIndicesFormat));
}
// Gate for the per-sub-mesh calls: true means the native call may go ahead. Failures are logged
// and not raised, so the caller decides what to return.
bool Mesh::CheckCanAccessSubmesh(std::int32_t submesh, bool errorAboutTriangles)
{
    // Comes first so that a refused mesh gives the access message and not a range error about its
    // sub-meshes.
    if (!get_canAccess())
    {
        PrintErrorCantAccessIndices();
        return false;
    }
    // With two sub-meshes, 0 and 1 pass while -1 and 2 are refused. The whole-mesh value -1 used
    // by the triangles property must therefore bypass this method.
    if (submesh < 0 || submesh >= get_subMeshCount())
    {
        // The flag changes just the word placed in the message, not the test.
        scripting::String* message =
            scripting::StringFormat(scripting::StringNew(kMeshSubmeshOutOfRangeFormat),
                                    {scripting::StringNew(errorAboutTriangles ? "triangles" : "indices")});
        Debug::LogErrorWithContext(message, this);
        return false;
    }
    return true;
}
scripting::Array* Mesh::get_triangles()
{
    // -1 stands for the whole mesh instead of one sub-mesh, and true asks for the base vertex to
    // be applied. Only access is checked, since the range test would refuse -1.
    if (get_canAccess())
        return RazezAraruz::Mesh::s_GetTrianglesImpl(this, -1, true);
    PrintErrorCantAccessIndices();
    return EmptyArray(scripting::ManagedClassOf<std::int32_t>::Get());
}
void Mesh::set_triangles(scripting::Array* value)
{
    // Writes with sub-mesh -1, bounds recalculation on and base vertex 0. SetTriangles is the
    // variant that leaves those choices to the caller.
    if (get_canAccess())
        RazezAraruz::Mesh::s_SetIndicesImpl(this, -1, MeshTopology::Triangles, value,
                                            NoAllocHelpers::SafeLength(value), true, 0);
    else
        PrintErrorCantAccessIndices();
}
scripting::Array* Mesh::GetTriangles(std::int32_t submesh, bool applyBaseVertex)
{
    // A refused request has already been logged by the check, so an empty array is the only sign
    // the caller sees.
    if (CheckCanAccessSubmeshTriangles(submesh))
        return RazezAraruz::Mesh::s_GetTrianglesImpl(this, submesh, applyBaseVertex);
    return EmptyArray(scripting::ManagedClassOf<std::int32_t>::Get());
}
scripting::Array* Mesh::GetIndices(std::int32_t submesh, bool applyBaseVertex)
{
    if (CheckCanAccessSubmeshIndices(submesh))
        return RazezAraruz::Mesh::s_GetIndicesImpl(this, submesh, applyBaseVertex);
    return EmptyArray(scripting::ManagedClassOf<std::int32_t>::Get());
}
std::uint32_t Mesh::GetIndexCount(std::int32_t submesh)
{
    // Raises where the neighbouring methods log, because any number returned would look like a
    // real count. Read access is not required here.
    if (submesh < 0 || submesh >= get_subMeshCount())
        RaiseIndexOutOfRange(
            "Specified sub mesh is out of range. Must be greater or equal to 0 and less than "
            "subMeshCount.");
    return RazezAraruz::Mesh::s_GetIndexCountImpl(this, submesh);
}
void Mesh::SetTriangles(scripting::Array* triangles, std::int32_t submesh, bool calculateBounds,
                        std::int32_t baseVertex)
{
    // When the check fails the call does nothing beyond the log entry, and the existing indices
    // stay.
    if (CheckCanAccessSubmeshTriangles(submesh))
        RazezAraruz::Mesh::s_SetIndicesImpl(this, submesh, MeshTopology::Triangles, triangles,
                                            NoAllocHelpers::SafeLength(triangles), calculateBounds,
                                            baseVertex);
}
// Performs no check of its own; callers must first pass CheckCanAccessSubmeshTriangles. The
// explicit arraySize lets a list hand over a backing array longer than its contents.
void Mesh::SetTrianglesImpl(std::int32_t submesh, scripting::Array* triangles, std::int32_t arraySize,
                            bool calculateBounds, std::int32_t baseVertex)
{
    RazezAraruz::Mesh::s_SetIndicesImpl(this, submesh, MeshTopology::Triangles, triangles, arraySize,
                                        calculateBounds, baseVertex);
}
void Mesh::SetTrianglesList(scripting::List<std::int32_t>* triangles, std::int32_t submesh,
                            bool calculateBounds, std::int32_t baseVertex)
{
    // Passes the list's count as arraySize, so spare slots at the end of the backing array are not
    // taken for indices.
    if (CheckCanAccessSubmeshTriangles(submesh))
        SetTrianglesImpl(submesh, BackingArray(triangles), NoAllocHelpers::SafeLength(triangles),
                         calculateBounds, baseVertex);
}
void Mesh::SetIndices(scripting::Array* indices, MeshTopology topology, std::int32_t submesh,
                      bool calculateBounds, std::int32_t baseVertex)
{
    // Like SetTriangles, but the caller chooses the topology, and a refusal speaks of indices.
    if (CheckCanAccessSubmeshIndices(submesh))
        RazezAraruz::Mesh::s_SetIndicesImpl(this, submesh, topology, indices,
                                            NoAllocHelpers::SafeLength(indices), calculateBounds, baseVertex);
}
MeshTopology Mesh::GetTopology(std::int32_t submesh)
{
    // Out of range logs an error and answers Triangles, so that return value alone does not prove
    // the sub-mesh exists.
    if (submesh < 0 || submesh >= get_subMeshCount())
    {
        Debug::LogErrorWithContext(scripting::StringNew(kMeshTopologyOutOfRange), this);
        return MeshTopology::Triangles;
    }
    return RazezAraruz::Mesh::s_GetTopologyImpl(this, submesh);
}

// ---- Maintenance ----

void Mesh::Clear()
{
    // Goes to the native call without asking get_canAccess, unlike the other maintenance methods.
    RazezAraruz::Mesh::s_ClearImpl(this, true);
}
void Mesh::RecalculateBounds()
{
    // On refusal the mesh keeps its present bounds and the log names the mesh. RecalculateNormals
    // and RecalculateTangents follow the same pattern.
    if (get_canAccess())
        RazezAraruz::Mesh::s_RecalculateBoundsImpl(this);
    else
        Debug::LogError(WithName(this, kRecalculateBoundsRefused));
}
void Mesh::RecalculateNormals()
{
    if (get_canAccess())
        RazezAraruz::Mesh::s_RecalculateNormalsImpl(this);
    else
        Debug::LogError(WithName(this, kRecalculateNormalsRefused));
}
void Mesh::RecalculateTangents()
{
    if (get_canAccess())
        RazezAraruz::Mesh::s_RecalculateTangentsImpl(this);
    else
        Debug::LogError(WithName(this, kRecalculateTangentsRefused));
}
void Mesh::MarkDynamic()
{
    // A mesh that refuses access is skipped silently, with no log entry.
    if (get_canAccess())
        RazezAraruz::Mesh::s_MarkDynamicImpl(this);
}
void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    // Also silent on refusal. Passing true gives up later script access, after which the guarded
    // methods here refuse this mesh.
    if (get_canAccess())
        RazezAraruz::Mesh::s_UploadMeshDataImpl(this, markNoLongerReadable);
}
} // namespace RazezAraruz

// Registers the names and numbers scripts see. They must equal the C++ enumerators, whose values
// go straight to the native calls; 1 is not assigned, so the sequence must not be closed up.
SCRIPTING_VALUE_TYPE(RazezAraruz::MeshTopology, "RazezAraruz", "MeshTopology",
                     RazezAraruz::kCoreModuleFileName)
{
    builder.Value("Triangles", 0);
    builder.Value("Quads", 2);
    builder.Value("Lines", 3);
    builder.Value("LineStrip", 4);
    builder.Value("Points", 5);
}

using namespace RazezAraruz;

namespace RazezAraruz
{
// Bodies of Mesh's members.
auto Mesh::Optimize() -> void {}

// The member list is included twice in this file, here to produce definitions and below to
// register the members, so a change to the list affects both.
#define SCRIPTING_MEMBERS_DEFINE Mesh
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.members.inc"
} // namespace RazezAraruz

// Sits outside the namespace; the using directive above lets unqualified type names in the member
// list resolve here.
SCRIPTING_CLASS(RazezAraruz::Mesh, "RazezAraruz", "Mesh", RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.members.inc"
}
