// A modelled object's stored fields from the bytes, loaded the way a scene loads them and run
// through the load-time repair, the UV refresh, the mesh check, the half-edges, smoothing by angle
// and a full rebuild. The stored fields are written through the records' own writers (the faces'
// and groups' stored forms, managed arrays of the vertex channels) and read back through the
// component's deserialisation, which refuses a face or group naming a vertex it does not have.
// The only failures allowed are the managed exceptions the operations document; nothing may crash
// or hang, and after the rebuild the engine mesh holds the model's vertices and no index outside them.
//
// The bytes, read front to back (missing bytes read as 0):
//   position count (u8, at most 24), the positions (three 16-bit components each: value / 331,
//   -32768 not a number, 32767 too large)
//   face count (u8, at most 12), per face: an index list (count byte at most 12, signed bytes),
//   smoothing group (i8), projection group (i8), flags (bit 0 locked UVs, bit 1 world space)
//   group count (u8, at most 8), each an index list
//   UV0, colour, UV3 and tangent counts (u8 each; 255 leaves UV3 absent), then the values' seed
//   flags (bit 0 manual colliders), the smoothing angle (u8, degrees, 0 to 255)
//
// Seeds are made by our own writer: with MODELLED_OBJECT_SEED_DIR set, the target writes its seeds
// into that folder and exits.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/StoredMeshFields.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Topology/HalfEdge.h"
#include "Managed/ZuvEvovado/Topology/SmoothGrouping.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"

namespace modelledobjectfuzz
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::GroupArray;
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshFace;
using ZuvEvovado::ModelledMesh;

constexpr const char* kProgram = "fuzz_modelled_object";
constexpr std::size_t kMaxPositions = 24;
constexpr std::size_t kMaxFaces = 12;
constexpr std::size_t kMaxGroups = 8;
constexpr std::size_t kMaxList = 12;

class Bytes
{
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_Data(data), m_Size(size) {}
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
    return static_cast<float>(value) / 331.0f;
}

template <class T>
scripting::Array* ArrayOf(const std::vector<T>& values)
{
    scripting::Array* array =
        scripting::collections::NewStorage(scripting::ManagedClassOf<T>::Get(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        scripting::ArrayData<T>(array)[i] = values[i];
    return array;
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

// The stored model the bytes describe.
struct Stored
{
    std::vector<Vector3> positions;
    std::vector<MeshFace> faces;
    GroupArray groups;
    std::vector<Vector2> uv0;
    std::vector<Color> colors;
    bool withUv3 = false;
    std::vector<Vector4> uv3;
    std::vector<Vector4> tangents;
    bool manualColliders = false;
    float angle = 0.0f;
};

Stored Read(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    Stored s;
    const std::size_t positions = in.Byte() % (kMaxPositions + 1);
    for (std::size_t i = 0; i < positions; ++i)
    {
        const float x = Component(in.Short());
        const float y = Component(in.Short());
        s.positions.push_back({x, y, Component(in.Short())});
    }
    const std::size_t faces = in.Byte() % (kMaxFaces + 1);
    for (std::size_t f = 0; f < faces; ++f)
    {
        IndexList indexes = in.List();
        MeshFace face(std::make_shared<IndexList>(std::move(indexes)));
        face.SetSmoothGroup(static_cast<std::int8_t>(in.Byte()));
        face.m_TextureGroupId = static_cast<std::int8_t>(in.Byte());
        const std::uint8_t flags = in.Byte();
        face.m_UvIsManual = (flags & 1) != 0;
        ZuvEvovado::FaceUvSettings uv;
        uv.useWorldSpace = (flags & 2) != 0;
        face.SetUvSettings(uv);
        s.faces.push_back(std::move(face));
    }
    const std::size_t groups = in.Byte() % (kMaxGroups + 1);
    for (std::size_t g = 0; g < groups; ++g)
        s.groups.emplace_back(std::make_shared<IndexList>(in.List()));
    const std::size_t uvs = in.Byte() % (kMaxPositions + 2);
    const std::size_t colours = in.Byte() % (kMaxPositions + 2);
    const std::uint8_t uv3 = in.Byte();
    const std::size_t tangents = in.Byte() % (kMaxPositions + 2);
    for (std::size_t i = 0; i < uvs; ++i)
        s.uv0.push_back({static_cast<float>(in.Byte()) / 64.0f, static_cast<float>(in.Byte()) / 64.0f});
    for (std::size_t i = 0; i < colours; ++i)
        s.colors.push_back({static_cast<float>(in.Byte()) / 255.0f, 1.0f, 1.0f, 1.0f});
    s.withUv3 = uv3 != 255;
    if (s.withUv3)
        s.uv3.assign(uv3 % (kMaxPositions + 2), Vector4{0.5f, 0.5f, 0.0f, 1.0f});
    s.tangents.assign(tangents, Vector4{1.0f, 0.0f, 0.0f, 1.0f});
    const std::uint8_t flags = in.Byte();
    s.manualColliders = (flags & 1) != 0;
    s.angle = static_cast<float>(in.Byte());
    return s;
}

void Start()
{
    SetConsoleHook(&FuzzQuietConsole);
    levelfuzz::StartGameEngine(kProgram,
                               {ZuvEvovado::kZuvEvovadoFileName, RazezAraruz::kPhysicsModuleFileName});
}

void Run(const std::uint8_t* data, std::size_t size)
{
    const Stored stored = Read(data, size);

    GameObject* owner = levelfuzz::NewGameObject("Model", true);
    if (owner == nullptr)
        levelfuzz::Fail(kProgram, "no game object");
    core::string error;
    if (AddComponentByName(*owner, "MeshFilter", &error) == nullptr ||
        AddComponentByName(*owner, "MeshRenderer", &error) == nullptr)
        levelfuzz::Fail(kProgram, "no mesh filter or renderer");
    MonoBehaviour* behaviour = levelfuzz::AddScript(*owner, EditableMesh::ManagedClass());
    auto* model = behaviour != nullptr ? static_cast<EditableMesh*>(behaviour->GetInstance()) : nullptr;
    if (model == nullptr)
        levelfuzz::Fail(kProgram, "the model was not added");

    // The stored fields as a scene holds them, read back through the component.
    model->faces = ZuvEvovado::StoredFromFaces(stored.faces);
    model->positionGroups = ZuvEvovado::StoredFromGroups(stored.groups);
    model->positions = ArrayOf(stored.positions);
    model->uv0 = ArrayOf(stored.uv0);
    model->uv3 = stored.withUv3 ? ArrayOf(stored.uv3) : nullptr;
    model->tangents = ArrayOf(stored.tangents);
    model->colors = ArrayOf(stored.colors);
    model->m_ManualColliders = stored.manualColliders;
    model->OnAfterDeserialize();

    Managed([&] { ModelledMesh::VerifyOnLoad(*model); });
    Managed([&] { ModelledMesh::ProjectUVs(*model); });
    Managed([&] { (void)ModelledMesh::CheckMesh(*model); });
    Managed(
        [&]
        {
            const ZuvEvovado::HalfEdgeList edges = ZuvEvovado::HalfEdges::BuildHalfEdges(*model, false);
            (void)edges;
        });
    Managed(
        [&]
        {
            std::vector<MeshFace*> faces;
            for (MeshFace& face : model->Faces())
                faces.push_back(&face);
            ZuvEvovado::SmoothGrouping::SmoothFacesByAngle(*model, faces, stored.angle, nullptr);
        });
    bool built = false;
    Managed(
        [&]
        {
            ModelledMesh::BuildEngineMesh(*model);
            ModelledMesh::UpdateMeshData(*model, ZuvEvovado::MeshDataSteps::AllSteps);
            built = true;
        });
    RazezAraruz::Mesh* mesh = nullptr;
    Managed([&] { mesh = ModelledMesh::GetMesh(*model); });
    if (built)
    {
        FuzzRequire(mesh != nullptr);
        const std::int32_t vertices = mesh->get_vertexCount();
        FuzzRequire(vertices == model->get_vertexCount());
        for (std::int32_t s = 0; s < mesh->get_subMeshCount(); ++s)
        {
            scripting::Array* indexes = mesh->GetIndices(s);
            const std::size_t count = indexes != nullptr ? scripting::ArrayLength(indexes) : 0;
            for (std::size_t i = 0; i < count; ++i)
            {
                const std::int32_t index = scripting::ArrayData<std::int32_t>(indexes)[i];
                FuzzRequire(index >= 0 && index < vertices);
            }
        }
    }
    if (mesh != nullptr)
        RazezAraruz::Object::DestroyImmediate(mesh);
    DestroyObjectImmediately(owner, true);
}

void Add(std::vector<std::uint8_t>& bytes, std::int16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value & 0xff));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
}

// Two quads side by side in one projection group, smoothed, with fitting channels; the same with a
// face naming a vertex it does not have; and a model whose channels are all of other lengths.
void WriteSeeds(const char* folder)
{
    struct Seed
    {
        const char* name;
        std::int8_t badIndex;
        std::uint8_t channelLength;
    };
    for (const Seed seed : {Seed{"two-quads", 0, 6}, Seed{"bad-index", 40, 6}, Seed{"short-channels", 0, 3}})
    {
        std::vector<std::uint8_t> bytes;
        bytes.push_back(6);
        for (const auto& p : {std::array<std::int16_t, 3>{0, 0, 0},
                              {331, 0, 0},
                              {0, 331, 0},
                              {331, 331, 0},
                              {662, 0, 0},
                              {662, 331, 200}})
            for (const std::int16_t c : p)
                Add(bytes, c);
        bytes.push_back(2);
        const std::int8_t faces[2][6] = {{0, 1, 2, 1, 3, 2}, {1, 4, 3, 4, 5, 3}};
        for (int f = 0; f < 2; ++f)
        {
            bytes.push_back(6);
            for (int k = 0; k < 6; ++k)
                bytes.push_back(static_cast<std::uint8_t>(
                    f == 1 && k == 5 && seed.badIndex != 0 ? seed.badIndex : faces[f][k]));
            bytes.push_back(1);              // smoothing group
            bytes.push_back(3);              // projection group
            bytes.push_back(f == 1 ? 2 : 0); // the second face in world space
        }
        bytes.push_back(0); // no groups: built from the positions
        for (int c = 0; c < 4; ++c)
            bytes.push_back(seed.channelLength);
        for (int i = 0; i < 3 * seed.channelLength; ++i)
            bytes.push_back(static_cast<std::uint8_t>(17 * i));
        bytes.push_back(0);
        bytes.push_back(30);
        FuzzWriteNamedSeed(folder, seed.name, bytes);
    }
}
} // namespace
} // namespace modelledobjectfuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("MODELLED_OBJECT_SEED_DIR", &modelledobjectfuzz::WriteSeeds);
    modelledobjectfuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    modelledobjectfuzz::Run(data, size);
    return 0;
}
