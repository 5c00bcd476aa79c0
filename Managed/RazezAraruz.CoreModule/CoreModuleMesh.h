#pragma once
// RazezAraruz.Mesh: the scripting face of the engine's mesh asset. Every datum lives in the native
// mesh; this class adds the numbering of the vertex channels and their element layouts, the typed
// array and list accessors over three generic channel calls, the readability reports (a mesh scripts
// may not read answers with empty results and one logged error, never an exception) and the sub-mesh
// range checks. Arrays returned are fresh and the caller's; arrays and lists passed in are read during
// the call only.
//
// Threads: the main thread, as every engine-object member.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Bounds;
struct Color;
struct Color32;

// The primitive kind of a sub-mesh's index list; the values pass through to the native mesh.
enum class MeshTopology : std::int32_t
{
    Triangles = 0,
    Quads = 2,
    Lines = 3,
    LineStrip = 4,
    Points = 5,
};

struct Mesh : Object
{
    SCRIPTING_OBJECT(Mesh, Object)

    // Mesh/InternalShaderChannel: the vertex channels scripts reach.
    enum class InternalShaderChannel : std::int32_t
    {
        Vertex = 0,
        Normal = 1,
        Tangent = 2,
        Color = 3,
        TexCoord0 = 4,
        TexCoord1 = 5,
        TexCoord2 = 6,
        TexCoord3 = 7,
        TexCoord4 = 8,
        TexCoord5 = 9,
        TexCoord6 = 10,
        TexCoord7 = 11,
    };
    // Mesh/InternalVertexChannelType: what crosses per vertex, dimension floats or one Color32.
    enum class InternalVertexChannelType : std::int32_t
    {
        Float = 0,
        Color = 2,
    };

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.members.inc"

    // BoneWeight[]
    // Matrix4x4[]

    // int[] of every sub-mesh, base vertices applied
    scripting::Array* GetTriangles(std::int32_t submesh, bool applyBaseVertex = true);
    scripting::Array* GetIndices(std::int32_t submesh, bool applyBaseVertex = true);
    void SetTriangles(scripting::Array* triangles, std::int32_t submesh, bool calculateBounds = true,
                      std::int32_t baseVertex = 0);
    void SetTrianglesList(scripting::List<std::int32_t>* triangles, std::int32_t submesh,
                          bool calculateBounds = true, std::int32_t baseVertex = 0);
    void SetIndices(scripting::Array* indices, MeshTopology topology, std::int32_t submesh,
                    bool calculateBounds = true, std::int32_t baseVertex = 0);

    // The vertex channels by name, as the save kits read and write them: each Get gives the channel
    // as a fresh array (empty for a channel the mesh lacks or scripts may not read), each Set
    // replaces the channel by the given elements. UV set n is the n-th texture coordinate channel
    // (uv, uv2, uv3, uv4); the colours are the 4-byte form of the colour channel.
    scripting::Array* GetVertexArray()
    {
        return get_vertices();
    }
    scripting::Array* GetNormalArray()
    {
        return get_normals();
    }
    scripting::Array* GetTangentArray()
    {
        return get_tangents();
    }
    scripting::Array* GetUVArray0()
    {
        return get_uv();
    }
    scripting::Array* GetUVArray1()
    {
        return get_uv2();
    }
    scripting::Array* GetUVArray2()
    {
        return get_uv3();
    }
    scripting::Array* GetUVArray3()
    {
        return get_uv4();
    }
    scripting::Array* GetColorArray()
    {
        return get_colors32();
    }
    void SetVertexList(scripting::Array* vertices)
    {
        set_vertices(vertices);
    }
    void SetNormalList(scripting::Array* normals)
    {
        set_normals(normals);
    }
    void SetTangentList(scripting::Array* tangents)
    {
        set_tangents(tangents);
    }
    void SetUVList0(scripting::Array* uvs)
    {
        set_uv(uvs);
    }
    void SetUVList1(scripting::Array* uvs)
    {
        set_uv2(uvs);
    }
    void SetUVList2(scripting::Array* uvs)
    {
        set_uv3(uvs);
    }
    void SetUVList3(scripting::Array* uvs)
    {
        set_uv4(uvs);
    }
    void SetColorList(scripting::Array* colors)
    {
        set_colors32(colors);
    }

    // keeps the vertex layout

    // ---- Channel rules ----
    // Channel 4 + uvIndex; ArgumentException for an index outside 0 .. 7.
    static InternalShaderChannel GetUVChannel(std::int32_t uvIndex);
    // 3 for positions and normals, 4 for tangents and colours, 2 for coordinates; ArgumentException else.
    static std::int32_t DefaultDimensionForChannel(InternalShaderChannel channel);

private:
    void SetSizedArrayForChannel(InternalShaderChannel channel, InternalVertexChannelType format,
                                 std::int32_t dim, scripting::Array* values, std::int32_t count);
    void SetArrayForChannel(InternalShaderChannel channel, scripting::Array* values);
    void SetArrayForChannel(InternalShaderChannel channel, InternalVertexChannelType format, std::int32_t dim,
                            scripting::Array* values);
    template <class T>
    void SetListForChannel(InternalShaderChannel channel, InternalVertexChannelType format, std::int32_t dim,
                           scripting::List<T>* values);
    // elementClass: the managed class of T (an empty result is a new T[0]).
    scripting::Array* GetAllocArrayFromChannel(InternalShaderChannel channel,
                                               InternalVertexChannelType format, std::int32_t dim,
                                               scripting::ClassRecord* elementClass);
    scripting::Array* GetAllocArrayFromChannel(InternalShaderChannel channel,
                                               scripting::ClassRecord* elementClass);
    template <class T>
    void GetListForChannel(scripting::List<T>* buffer, std::int32_t capacity, InternalShaderChannel channel,
                           std::int32_t dim,
                           InternalVertexChannelType format = InternalVertexChannelType::Float);
    template <class T>
    void SetUvsImpl(std::int32_t uvIndex, std::int32_t dim, scripting::List<T>* uvs);
    template <class T>
    void GetUVsImpl(std::int32_t uvIndex, scripting::List<T>* uvs, std::int32_t dim);

    void PrintErrorCantAccessIndices();
    bool CheckCanAccessSubmesh(std::int32_t submesh, bool errorAboutTriangles);
    bool CheckCanAccessSubmeshTriangles(std::int32_t submesh)
    {
        return CheckCanAccessSubmesh(submesh, true);
    }
    bool CheckCanAccessSubmeshIndices(std::int32_t submesh)
    {
        return CheckCanAccessSubmesh(submesh, false);
    }
    void SetTrianglesImpl(std::int32_t submesh, scripting::Array* triangles, std::int32_t arraySize,
                          bool calculateBounds, std::int32_t baseVertex);
};

// The messages the managed side logs itself (their wording is this class's own).
inline constexpr const char* kMeshCantAccessIndicesFormat =
    "Not allowed to access triangles/indices on mesh '{0}' (isReadable is false; Read/Write must be enabled "
    "in "
    "import settings)";
inline constexpr const char* kMeshSubmeshOutOfRangeFormat =
    "Failed getting {0}. Submesh index is out of bounds.";
inline constexpr const char* kMeshTopologyOutOfRange =
    "Failed getting topology. Submesh index is out of bounds.";
inline constexpr const char* kMeshUvIndexInvalid = "The uv index is invalid. Must be in the range 0 to 7.";
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::MeshTopology)
// The types the mesh slots' texts name.
#if !defined(SCRIPTING_NAMED_RazezAraruz__MeshTopology)
#define SCRIPTING_NAMED_RazezAraruz__MeshTopology
SCRIPTING_MANAGED_NAME(RazezAraruz::MeshTopology, "RazezAraruz.MeshTopology")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Mesh__InternalShaderChannel)
#define SCRIPTING_NAMED_RazezAraruz__Mesh__InternalShaderChannel
SCRIPTING_MANAGED_NAME(RazezAraruz::Mesh::InternalShaderChannel, "RazezAraruz.Mesh/InternalShaderChannel")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Mesh__InternalVertexChannelType)
#define SCRIPTING_NAMED_RazezAraruz__Mesh__InternalVertexChannelType
SCRIPTING_MANAGED_NAME(RazezAraruz::Mesh::InternalVertexChannelType,
                       "RazezAraruz.Mesh/InternalVertexChannelType")
#endif

namespace RazezAraruz::detail
{
// Equality of the float vectors of the mesh's lists (a list class describes IndexOf and Contains
// over its element): component by component as floats, NaN equal to NaN, as the managed vectors compare.
template <class T, int N>
struct FloatComponentsComparer
{
    static bool Equals(const T& a, const T& b)
    {
        const float* x = reinterpret_cast<const float*>(&a);
        const float* y = reinterpret_cast<const float*>(&b);
        for (int i = 0; i < N; ++i)
            if (!scripting::collections::EqualityComparer<float>::Equals(x[i], y[i]))
                return false;
        return true;
    }
    static std::int32_t Hash(const T& value)
    {
        const float* x = reinterpret_cast<const float*>(&value);
        std::uint32_t hash = 0;
        for (int i = 0; i < N; ++i)
            hash = (hash << 2) ^
                   static_cast<std::uint32_t>(scripting::collections::EqualityComparer<float>::Hash(x[i]));
        return static_cast<std::int32_t>(hash);
    }
};
} // namespace RazezAraruz::detail

template <>
struct scripting::collections::EqualityComparer<RazezAraruz::Vector2>
    : RazezAraruz::detail::FloatComponentsComparer<RazezAraruz::Vector2, 2>
{
};
template <>
struct scripting::collections::EqualityComparer<RazezAraruz::Vector3>
    : RazezAraruz::detail::FloatComponentsComparer<RazezAraruz::Vector3, 3>
{
};
template <>
struct scripting::collections::EqualityComparer<RazezAraruz::Vector4>
    : RazezAraruz::detail::FloatComponentsComparer<RazezAraruz::Vector4, 4>
{
};
