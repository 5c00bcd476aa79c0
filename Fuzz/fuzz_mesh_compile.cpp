// The mesh compiler's shading and UV steps and mesh picking driven by bytes: positions (not a
// number and too large among them), faces with any indexes, smoothing and texture groups, shared
// vertex groups and a UV list of any length; then the vertex normals and their smoothing, every
// face's normal and its planar UV projection, and 16 rays cast with every filter, over the faces
// and over the flattened triangle list. The only failures allowed are the managed exceptions the
// operations document; a normal of the wrong length, a hit naming no face, or a hit behind the ray
// aborts.
//
// Input: a position count (at most 32) and the positions, three 16-bit components each (value/997,
// -32768 not a number, 32767 too large); a face count (at most 16), each face a smoothing group
// byte (255 for the largest 32-bit value, otherwise signed), a texture group, a manual flag and an
// index list; a group count (at most 16) and the groups' vertex lists; a UV count; then rays, six
// 16-bit components each (origin, direction). Lists are a count byte (at most 24) and signed bytes.
// The seeds are written by InputWriter.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Managed/ZuvEvovado/Compile/MeshCompiler.h"
#include "Managed/ZuvEvovado/Compile/MeshPicking.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using ZuvEvovado::GroupArray;
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshCompiler;
using ZuvEvovado::MeshFace;
using ZuvEvovado::MeshPicking;
using ZuvEvovado::MeshRayHit;
using ZuvEvovado::RayFaceFilter;

constexpr std::size_t kMaxPositions = 32;
constexpr std::size_t kMaxFaces = 16;
constexpr std::size_t kMaxList = 24;
constexpr std::size_t kRays = 16;

class ByteReader
{
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : m_Data(data), m_Size(size) {}
    std::uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    std::int16_t Short()
    {
        const auto low = Byte();
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (Byte() << 8)));
    }
    IndexList List()
    {
        const std::size_t count = Byte() % (kMaxList + 1);
        IndexList list;
        for (std::size_t i = 0; i < count; ++i)
            list.push_back(static_cast<std::int8_t>(Byte()));
        return list;
    }

private:
    const std::uint8_t* m_Data;
    std::size_t m_Size;
    std::size_t m_At = 0;
};

float Component(std::int16_t value)
{
    if (value == std::numeric_limits<std::int16_t>::min())
        return std::numeric_limits<float>::quiet_NaN();
    if (value == std::numeric_limits<std::int16_t>::max())
        return 3.0e9f;
    return static_cast<float>(value) / 997.0f;
}

Vector3 ReadVector(ByteReader& in)
{
    const float x = Component(in.Short());
    const float y = Component(in.Short());
    return Vector3{x, y, Component(in.Short())};
}

template <class Call>
void Managed(Call&& call)
{
    try
    {
        call();
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
    }
}

bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A computed normal is zero or of unit length wherever it is finite.
void CheckNormal(Vector3 n)
{
    if (!Finite(n))
        return;
    const float length = n.get_magnitude();
    FuzzRequire(length == 0.0f || std::fabs(length - 1.0f) < 1e-3f);
}

void CheckHit(const MeshRayHit& hit, bool found, std::size_t faceCount)
{
    FuzzRequire(found == (hit.face >= 0));
    FuzzRequire(hit.face >= -1 && hit.face < static_cast<std::int32_t>(faceCount));
    if (found)
        FuzzRequire(!(hit.distance <= 0.0f));
}

void Run(const std::uint8_t* data, std::size_t size)
{
    ByteReader in(data, size);
    std::vector<Vector3> positions(in.Byte() % (kMaxPositions + 1));
    for (Vector3& p : positions)
        p = ReadVector(in);
    std::vector<MeshFace> faces(in.Byte() % (kMaxFaces + 1));
    for (MeshFace& face : faces)
    {
        const std::uint8_t smooth = in.Byte();
        face.SetSmoothGroup(smooth == 255 ? std::numeric_limits<std::int32_t>::max()
                                          : static_cast<std::int8_t>(smooth));
        face.m_TextureGroupId = static_cast<std::int8_t>(in.Byte());
        face.m_UvIsManual = (in.Byte() & 1) != 0;
        face.SetIndexes(std::make_shared<IndexList>(in.List()));
    }
    GroupArray groups(in.Byte() % (kMaxFaces + 1));
    for (ZuvEvovado::SharedVertexGroup& group : groups)
        group.ReplaceArray(std::make_shared<IndexList>(in.List()));
    std::vector<Vector2> uvs(in.Byte() % (kMaxPositions + 2));

    std::vector<Vector3> normals;
    Managed(
        [&]
        {
            normals = MeshCompiler::CalculateNormals(positions, faces);
            FuzzRequire(normals.size() == positions.size());
            for (const Vector3& n : normals)
                CheckNormal(n);
            MeshCompiler::SmoothNormals(static_cast<std::int32_t>(positions.size()), faces, groups, normals);
            FuzzRequire(normals.size() == positions.size());
            for (const Vector3& n : normals)
                CheckNormal(n);
        });
    for (MeshFace& face : faces)
        Managed(
            [&]
            {
                const Vector3 n = MeshCompiler::FaceNormal(positions, face);
                ZuvEvovado::FaceUvSettings settings;
                MeshCompiler::ProjectGroup(positions, uvs, face.DistinctIndexes(), settings, n);
            });

    std::vector<std::int32_t> triangles;
    for (const MeshFace& face : faces)
        triangles.insert(triangles.end(), face.Indexes()->begin(), face.Indexes()->end());
    for (std::size_t r = 0; r < kRays; ++r)
    {
        const Vector3 origin = ReadVector(in);
        const Vector3 direction = Vector3::Normalize(ReadVector(in));
        for (const RayFaceFilter filter : {RayFaceFilter::None, RayFaceFilter::BackFacing,
                                           RayFaceFilter::FrontFacing, RayFaceFilter::BothFacing})
        {
            Managed(
                [&]
                {
                    MeshRayHit hit;
                    const bool found =
                        MeshPicking::FaceRaycast(origin, direction, positions, faces, hit,
                                                 std::numeric_limits<float>::infinity(), filter, nullptr);
                    CheckHit(hit, found, faces.size());
                });
            Managed(
                [&]
                {
                    std::vector<MeshRayHit> hits;
                    const bool found = MeshPicking::FaceRaycastAll(origin, direction, positions, faces, hits,
                                                                   filter, nullptr);
                    FuzzRequire(found == !hits.empty());
                    for (const MeshRayHit& hit : hits)
                        CheckHit(hit, true, faces.size());
                });
        }
        Managed(
            [&]
            {
                MeshRayHit hit;
                const bool found =
                    MeshPicking::TriangleListRaycast(origin, direction, positions, triangles, hit);
                CheckHit(hit, found, triangles.size() / 3 + 1);
            });
    }
}

// Writes inputs in the format above.
class InputWriter
{
public:
    InputWriter& Positions(const std::vector<std::array<std::int16_t, 3>>& positions)
    {
        m_Bytes.push_back(static_cast<std::uint8_t>(positions.size()));
        for (const auto& p : positions)
            for (std::int16_t c : p)
                Short(c);
        return *this;
    }
    struct FaceSpec
    {
        std::uint8_t smooth;
        std::int8_t texture;
        bool manual;
        std::vector<std::int8_t> indexes;
    };
    InputWriter& Faces(const std::vector<FaceSpec>& faces)
    {
        m_Bytes.push_back(static_cast<std::uint8_t>(faces.size()));
        for (const FaceSpec& f : faces)
        {
            m_Bytes.push_back(f.smooth);
            m_Bytes.push_back(static_cast<std::uint8_t>(f.texture));
            m_Bytes.push_back(f.manual ? 1 : 0);
            List(f.indexes);
        }
        return *this;
    }
    InputWriter& Groups(const std::vector<std::vector<std::int8_t>>& groups, std::uint8_t uvCount)
    {
        m_Bytes.push_back(static_cast<std::uint8_t>(groups.size()));
        for (const auto& g : groups)
            List(g);
        m_Bytes.push_back(uvCount);
        return *this;
    }
    InputWriter& Ray(std::array<std::int16_t, 6> ray)
    {
        for (std::int16_t c : ray)
            Short(c);
        return *this;
    }
    void Save(const char* folder, const char* name) const
    {
        const std::string path = std::string(folder) + "/" + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(m_Bytes.data(), 1, m_Bytes.size(), file) != m_Bytes.size())
        {
            std::fprintf(stderr, "fuzz_mesh_compile: cannot write the seed %s\n", path.c_str());
            std::exit(1);
        }
        std::fclose(file);
    }

private:
    void Short(std::int16_t c)
    {
        m_Bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(c) & 0xFF));
        m_Bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(c) >> 8));
    }
    void List(const std::vector<std::int8_t>& list)
    {
        m_Bytes.push_back(static_cast<std::uint8_t>(list.size()));
        for (std::int8_t v : list)
            m_Bytes.push_back(static_cast<std::uint8_t>(v));
    }
    std::vector<std::uint8_t> m_Bytes;
};

void WriteSeeds(const char* folder)
{
    // Two quads meeting along an edge, smoothed together, the rays through them.
    const std::int16_t u = 997;
    InputWriter()
        .Positions({{0, 0, 0}, {u, 0, 0}, {u, u, 0}, {0, u, 0}, {0, 0, 0}, {0, 0, -u}, {u, 0, -u}, {u, 0, 0}})
        .Faces({{1, 5, false, {0, 1, 2, 0, 2, 3}}, {1, 5, false, {4, 5, 6, 4, 6, 7}}})
        .Groups({{0, 4}, {1, 7}, {2}, {3}, {5}, {6}}, 8)
        .Ray({500, 500, 5000, 0, 0, -997})
        .Ray({500, 5000, -500, 0, -997, 0})
        .Ray({-5000, 300, 300, 997, 0, 0})
        .Save(folder, "two_quads");
    // Not a number, a too-large component, indexes outside, group 255 and 30, a short UV list.
    InputWriter()
        .Positions({{-32768, 0, 0}, {32767, 5, 5}, {3, 3, 3}, {0, 997, 0}})
        .Faces({{255, -1, false, {0, 1, 2}}, {30, 2, true, {1, 2, 9}}, {0, 0, false, {2, 3, -1, 0, 1}}})
        .Groups({{0, 1, 2, 3}, {7}, {}}, 2)
        .Ray({0, 0, 5000, 0, 0, -997})
        .Ray({-32768, 0, 0, 997, 0, 0})
        .Save(folder, "bad_values");
    // A nine-index face (best-fit plane) and rays parallel to it.
    InputWriter()
        .Positions({{0, 0, 0}, {2000, 0, 100}, {2000, 2000, -100}, {0, 2000, 100}, {1000, 1000, 0}})
        .Faces({{2, 3, false, {4, 0, 1, 4, 1, 2, 4, 2, 3}}})
        .Groups({}, 5)
        .Ray({-3000, 500, 0, 997, 0, 0})
        .Ray({1000, 1000, 3000, 0, 0, -997})
        .Save(folder, "large_face");
}
} // namespace

extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    FuzzWriteSeedsIfAsked("MESH_COMPILE_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Run(data, size);
    return 0;
}
