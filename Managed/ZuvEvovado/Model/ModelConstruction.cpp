/*
 * Creates modelled mesh objects and moves vertex channels, faces and groups in and out of their
 * component data. Creation makes a game object, fills the component's arrays through a callback,
 * then rebuilds the engine mesh from them; an exception during filling destroys the object.
 * Positions must be in place before colours are stored or position groups are derived, because
 * both are worked out from the positions. The plain Store methods change only the component's
 * data, while the lightmap UVs live solely in the engine mesh and are read and written there.
 * Callers that store arrays one at a time therefore have to rebuild the engine mesh themselves.
 */
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/ZuvEvovado/Materials/StandardMaterials.h"
#include "Managed/ZuvEvovado/Model/MeshSelection.h"
#include "Managed/ZuvEvovado/Model/ModelArrays.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/ModelingLog.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Vertices/VertexTransfer.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Mesh;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;

constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr const char* kIndexMessage = "Index was outside the bounds of the array.";
constexpr const char* kShortCopyMessage = "The source's UV0 and colours must cover its positions.";
constexpr const char* kNoFacesMessage = "The model has no faces to search.";

[[noreturn]] void RaiseArgument(const char* message, const char* parameter)
{
    scripting::Raise(scripting::ExceptionNewArgument(message, parameter));
}

// The implicit conversion is the engine's own test for a usable object, so a missing default
// material yields kNoMaterial instead of a call on nothing.
MaterialId DefaultFaceMaterial()
{
    RazezAraruz::Material* material = StandardMaterials::DefaultMaterial();
    return RazezAraruz::Object::op_Implicit(material) ? material->GetInstanceID() : kNoMaterial;
}

// A new game object (the given name, or the engine's default) with a mesh filter, a mesh renderer
// and the model component.
EditableMesh& NewModelObject(const char* name)
{
    // The object is only allocated here; one of the two Construct calls below has to run before
    // any component is added.
    auto* object = static_cast<RazezAraruz::GameObject*>(
        scripting::ObjectNew(scripting::ManagedClassOf<RazezAraruz::GameObject>::Get()));
    if (name != nullptr)
        object->ConstructWithName(scripting::StringNew(name));
    else
        object->Construct();
    (void)object->AddComponent<RazezAraruz::MeshFilter>();
    (void)object->AddComponent<RazezAraruz::MeshRenderer>();
    EditableMesh* model = object->AddComponent<EditableMesh>();
    // Without the model component the object is of no use to the caller, so it is destroyed before
    // the exception is raised. FilledModelObject cannot do this, as it has no model to reach the
    // object through yet.
    if (model == nullptr)
    {
        RazezAraruz::Object::DestroyImmediate(object);
        RaiseMissingObject();
    }
    return *model;
}

// A new model object filled by `fill`; when the filling raises (a position that cannot be rounded,
// a face index outside the positions), the half-made object is destroyed before the exception goes
// on, so a failed creation leaves nothing in the scene.
template <class Fill>
EditableMesh& FilledModelObject(const char* name, Fill&& fill)
{
    // Stays outside the try block: until this returns there is no model whose object could be
    // destroyed, and NewModelObject removes its own object when the component is missing.
    EditableMesh& model = NewModelObject(name);
    try
    {
        fill(model);
    }
    catch (...)
    {
        RazezAraruz::Object::DestroyImmediate(model.get_gameObject());
        // A bare throw passes on the original exception with its type intact.
        throw;
    }
    return model;
}

// The engine mesh is built first, then all the data steps run on it. Everything the model needs,
// faces and groups included, has to be stored before this call.
void Rebuild(EditableMesh& model)
{
    ModelledMesh::BuildEngineMesh(model);
    ModelledMesh::UpdateMeshData(model, MeshDataSteps::AllSteps);
}

// Every group goes through SharedVertexGroup::Copy rather than a plain copy of the array. Order is
// kept, so a group has the same position in the result as in the source.
GroupArray DeepCopy(const GroupArray& groups)
{
    GroupArray copies;
    copies.reserve(groups.size());
    for (const SharedVertexGroup& group : groups)
        copies.push_back(SharedVertexGroup::Copy(group));
    return copies;
}

// The split records' arrays into the model: positions, colours (white when they do not fit), UV0,
// and UV3 and UV4 when the records carry them.
void StoreSplit(EditableMesh& model, std::span<const ModelVertex> records, const VertexChannelArrays& arrays)
{
    // Positions are stored ahead of the colours because StoreColors compares its count with
    // theirs.
    EditableMeshData& data = model.Data();
    data.positions = arrays.positions.value_or(std::vector<Vector3>());
    const std::vector<Color> colors = arrays.colors.value_or(std::vector<Color>());
    ModelConstruction::StoreColors(model, &colors);
    data.uv0 = arrays.texcoord0.value_or(std::vector<Vector2>());
    // The first record speaks for all of them: its flag decides whether the channel is stored.
    // When it does not carry the channel, the model keeps whatever UV3 it already had, and the
    // same holds for UV4 below.
    const bool withUv3 = !records.empty() && records.front().texcoord2Present && arrays.texcoord2.has_value();
    const bool withUv4 = !records.empty() && records.front().texcoord3Present && arrays.texcoord3.has_value();
    if (withUv3)
        data.uv3 = *arrays.texcoord2;
    if (withUv4)
        data.uv4 = *arrays.texcoord3;
}

// Finds the lowest number from start upwards that no face uses, looking at texture groups when
// projection is true and at element groups otherwise. With 1, 2 and 4 in use, a start of 1 gives 3
// and a start of 5 gives 5. Nothing is reserved: asking again gives the same number until a face
// takes it.
std::int32_t FreeGroup(EditableMesh& model, std::int32_t start, bool projection)
{
    const std::vector<MeshFace>& faces = model.Data().faces;
    if (faces.empty())
        RaiseArgument(kNoFacesMessage, "faces");
    // Collecting the numbers once makes each step of the search a single lookup instead of another
    // pass over the faces.
    std::unordered_set<std::int32_t> used;
    for (const MeshFace& face : faces)
        used.insert(projection ? face.m_TextureGroupId : face.m_ElementGroupId);
    std::int64_t g = start;
    while (used.count(static_cast<std::int32_t>(g)) != 0)
    {
        // The limit is tested before the step up, so g never leaves the 32-bit range and the casts
        // around it lose nothing. If 2147483647 itself is taken, the search raises instead of
        // wrapping to negative numbers.
        if (g == 2147483647LL)
            RaiseOverflow();
        ++g;
    }
    return static_cast<std::int32_t>(g);
}
} // namespace

// Each run of four points becomes one face of two triangles. Points beyond the last full four get
// no face: 10 points give two faces and leave points 8 and 9 unused. The default material is
// looked up once for the whole batch.
std::vector<MeshFace> ModelConstruction::QuadFaces(std::size_t pointCount)
{
    const MaterialId material = DefaultFaceMaterial();
    std::vector<MeshFace> faces;
    faces.reserve(pointCount / 4);
    for (std::size_t quad = 0; quad < pointCount / 4; ++quad)
    {
        const auto o = static_cast<std::int32_t>(quad * 4);
        // For the second quad o is 4, giving triangles 4, 5, 6 and 5, 7, 6. They share the
        // diagonal 5 to 6 and run along it in opposite directions, so both face the same way.
        // Points are therefore expected row by row, not around the outline.
        MeshFace face(std::make_shared<IndexList>(IndexList{o, o + 1, o + 2, o + 1, o + 3, o + 2}), material,
                      FaceUvSettings(), 0, -1, -1, false);
        faces.push_back(std::move(face));
    }
    return faces;
}

namespace
{
// A new object from finished arrays: positions, UVs, colours, the position groups (welded from the
// positions when none are given) and UV groups, then the faces by `storeFaces`, then the rebuild.
template <class StoreFacesFn>
EditableMesh* NewObjectFromFinishedArrays(std::span<const Vector3> positions, std::span<const Vector2> uv0,
                                          const std::vector<Color>* colors, const GroupArray* shared,
                                          const GroupArray* sharedUvs, StoreFacesFn&& storeFaces)
{
    // Tested before the object is made, so a missing colour list leaves nothing to destroy.
    if (colors == nullptr)
        RaiseMissingObject();
    EditableMesh& model = FilledModelObject(nullptr,
                                            [&](EditableMesh& made)
                                            {
                                                EditableMeshData& data = made.Data();
                                                data.uv0.assign(uv0.begin(), uv0.end());
                                                data.positions.assign(positions.begin(), positions.end());
                                                // From here on the order matters: colours are fitted
                                                // to the positions just stored, groups are derived
                                                // from them, and the faces have to be in before the
                                                // rebuild reads them.
                                                ModelConstruction::StoreColors(made, colors);
                                                // Given groups are taken as they are and not
                                                // compared with the positions; only a null pointer
                                                // leads to grouping by position. An empty array is
                                                // not null, so it stays empty.
                                                data.positionGroups =
                                                    shared != nullptr ? *shared : GroupByPosition(data.positions);
                                                data.uvGroups = sharedUvs != nullptr ? *sharedUvs : GroupArray();
                                                storeFaces(made);
                                                Rebuild(made);
                                            });
    return &model;
}
} // namespace

EditableMesh* ModelConstruction::NewObjectFromArrays(std::span<const Vector3> positions,
                                                     std::span<const Vector2> uv0,
                                                     const std::vector<Color>* colors,
                                                     std::span<const MeshFace* const> faces,
                                                     const GroupArray* shared, const GroupArray* sharedUvs)
{
    return NewObjectFromFinishedArrays(positions, uv0, colors, shared, sharedUvs,
                                       [&](EditableMesh& made) { StoreFaces(made, faces); });
}

// Takes the caller's faces over without copying them. The pointer form above copies them and drops
// null entries.
EditableMesh* ModelConstruction::NewObjectFromArrays(std::span<const Vector3> positions,
                                                     std::span<const Vector2> uv0,
                                                     const std::vector<Color>* colors,
                                                     std::vector<MeshFace>&& faces, const GroupArray* shared,
                                                     const GroupArray* sharedUvs)
{
    return NewObjectFromFinishedArrays(positions, uv0, colors, shared, sharedUvs,
                                       [&](EditableMesh& made) { made.SetFaces(std::move(faces)); });
}

EditableMesh* ModelConstruction::CreateFromQuadPoints(const std::vector<Vector3>* points)
{
    if (points == nullptr)
        RaiseMissingObject();
    // A count that is not a multiple of four is logged and answered with null, unlike a missing
    // list, which raises. Zero points pass this test.
    if (points->size() % 4 != 0)
    {
        ModelingLog::Error(kQuadPointCountMessage);
        return nullptr;
    }
    EditableMesh& model =
        FilledModelObject(kNewModelName, [&](EditableMesh& made) { InitFromQuadPoints(made, points); });
    return &model;
}

EditableMesh* ModelConstruction::CreateFromPositionsAndFaces(std::span<const Vector3> positions,
                                                             std::span<const MeshFace> faces)
{
    EditableMesh& model = FilledModelObject(
        kNewModelName, [&](EditableMesh& made) { InitFromPositionsAndFaces(made, positions, faces); });
    return &model;
}

EditableMesh* ModelConstruction::CreateFromVertexRecords(std::span<const ModelVertex> records,
                                                         std::span<const MeshFace> faces,
                                                         const GroupArray* shared)
{
    EditableMesh& model = FilledModelObject(nullptr,
                                            [&](EditableMesh& made)
                                            {
                                                // The records are split inside the filling callback,
                                                // so an exception from the split also destroys the
                                                // new object.
                                                const VertexChannelArrays arrays = SplitIntoArrays(records);
                                                StoreSplit(made, records, arrays);
                                                EditableMeshData& data = made.Data();
                                                data.positionGroups =
                                                    shared != nullptr ? *shared : GroupByPosition(data.positions);
                                                data.uvGroups.clear();
                                                StoreFaces(made, faces);
                                                Rebuild(made);
                                            });
    return &model;
}

// Carries over positions, UV0, colours, faces and both sets of groups, then builds a new object
// from them. All of it is read from the source before the new object exists.
EditableMesh* ModelConstruction::CreateCopy(EditableMesh& source)
{
    EditableMeshData& from = source.Data();
    const std::size_t count = from.positions.size();
    // Longer arrays are accepted and cut to the number of positions: with 4 positions and 6 UVs
    // the first 4 are used. Shorter ones are refused, since the ranges below would run past their
    // end.
    if (from.uv0.size() < count || from.colors.size() < count)
        RaiseArgument(kShortCopyMessage, "source");
    const std::vector<Vector3> positions = from.positions;
    const std::vector<Vector2> uv0(from.uv0.begin(), from.uv0.begin() + static_cast<std::ptrdiff_t>(count));
    const std::vector<Color> colors(from.colors.begin(),
                                    from.colors.begin() + static_cast<std::ptrdiff_t>(count));
    std::vector<MeshFace> faces;
    faces.reserve(from.faces.size());
    for (const MeshFace& face : from.faces)
        faces.push_back(MeshFace::CopyOf(face));
    const GroupArray shared = CopyPositionGroups(source);
    const GroupArray sharedUvs = CopyUVGroups(source);
    std::string name;
    scripting::StringToUtf8(source.get_gameObject()->get_name(), name);

    // The pointers aim into the local faces, which must not grow or move until NewObjectFromArrays
    // has copied from them.
    std::vector<const MeshFace*> pointers;
    pointers.reserve(faces.size());
    for (const MeshFace& face : faces)
        pointers.push_back(&face);
    EditableMesh* copy = NewObjectFromArrays(positions, uv0, &colors, pointers, &shared, &sharedUvs);
    // The object is made without a name, so the source's name with the suffix is set afterwards.
    copy->get_gameObject()->set_name(scripting::StringNew((name + kCopyNameSuffix).c_str()));
    return copy;
}

// Usable on an existing component as well as a new one. It does not itself test for a multiple of
// four: six points are all stored as positions, but only the first four get a face.
void ModelConstruction::InitFromQuadPoints(EditableMesh& model, const std::vector<Vector3>* points)
{
    if (points == nullptr)
        RaiseMissingObject();
    const std::vector<MeshFace> faces = QuadFaces(points->size());
    EditableMeshData& data = model.Data();
    data.positions = *points;
    data.uv0.assign(points->size(), Vector2{0.0f, 0.0f});
    const std::vector<Color> white(points->size(), kWhite);
    StoreColors(model, &white);
    StoreFaces(model, faces);
    // Groups come from the positions stored above and have to be ready before the rebuild.
    data.positionGroups = GroupByPosition(data.positions);
    Rebuild(model);
}

// Gives every position a zero UV0 and derives the groups, but stores no colours.
void ModelConstruction::InitFromPositionsAndFaces(EditableMesh& model, std::span<const Vector3> positions,
                                                  std::span<const MeshFace> faces)
{
    EditableMeshData& data = model.Data();
    data.positions.assign(positions.begin(), positions.end());
    data.uv0.assign(positions.size(), Vector2{0.0f, 0.0f});
    StoreFaces(model, faces);
    data.positionGroups = GroupByPosition(data.positions);
    Rebuild(model);
}

EditableMesh* ModelConstruction::CreateFromPositionsAndFaces(std::span<const Vector3> positions,
                                                             std::vector<MeshFace>&& faces)
{
    EditableMesh& model = FilledModelObject(
        kNewModelName, [&](EditableMesh& made) { InitFromPositionsAndFaces(made, positions, std::move(faces)); });
    return &model;
}

void ModelConstruction::InitFromPositionsAndFaces(EditableMesh& model, std::span<const Vector3> positions,
                                                  std::vector<MeshFace>&& faces)
{
    EditableMeshData& data = model.Data();
    data.positions.assign(positions.begin(), positions.end());
    data.uv0.assign(positions.size(), Vector2{0.0f, 0.0f});
    model.SetFaces(std::move(faces));
    data.positionGroups = GroupByPosition(data.positions);
    Rebuild(model);
}

// Replaces only this array. Colours, groups, faces and the engine mesh stay as they were, so a
// caller that changes the number of positions has to bring the others into line.
void ModelConstruction::StorePositions(EditableMesh& model, std::span<const Vector3> positions)
{
    model.Data().positions.assign(positions.begin(), positions.end());
}

void ModelConstruction::StoreUV0(EditableMesh& model, std::span<const Vector2> uv0)
{
    model.Data().uv0.assign(uv0.begin(), uv0.end());
}

void ModelConstruction::StoreTangents(EditableMesh& model, std::span<const Vector4> tangents)
{
    model.Data().tangents.assign(tangents.begin(), tangents.end());
}

// Colours are taken only when there is exactly one per position; otherwise all become white, with
// no partial use. Three colours for four positions give four whites. Positions must therefore be
// stored first, or the comparison runs against the old ones.
void ModelConstruction::StoreColors(EditableMesh& model, const std::vector<Color>* colors)
{
    if (colors == nullptr)
        RaiseMissingObject();
    EditableMeshData& data = model.Data();
    if (colors->size() == data.positions.size())
        data.colors = *colors;
    else
        data.colors.assign(data.positions.size(), kWhite);
}

// Copies the faces in order and leaves out null entries, so later faces move down: for A, null, B,
// face B ends up at index 1.
void ModelConstruction::StoreFaces(EditableMesh& model, std::span<const MeshFace* const> faces)
{
    std::vector<MeshFace> kept;
    kept.reserve(faces.size());
    std::size_t dropped = 0;
    for (const MeshFace* face : faces)
    {
        if (face == nullptr)
            ++dropped;
        else
            kept.push_back(*face);
    }
    model.SetFaces(std::move(kept));
    // Logged once with the total, after the remaining faces are stored; null entries do not make
    // the call fail.
    if (dropped != 0)
        ModelingLog::Error(kNullFacesLead + std::to_string(dropped) + kNullFacesTail);
}

void ModelConstruction::StoreFaces(EditableMesh& model, std::span<const MeshFace> faces)
{
    model.SetFaces(std::vector<MeshFace>(faces.begin(), faces.end()));
}

// The array is taken by value and moved in, so a caller that moves its own array here avoids a
// copy. Nothing compares the groups with the positions.
void ModelConstruction::StorePositionGroups(EditableMesh& model, GroupArray groups)
{
    model.Data().positionGroups = std::move(groups);
}

void ModelConstruction::StorePositionGroups(EditableMesh& model, const SharedIndexMap& lookup)
{
    model.SetSharedVertices(lookup);
}

void ModelConstruction::StoreUVGroups(EditableMesh& model, GroupArray groups)
{
    model.Data().uvGroups = std::move(groups);
}

void ModelConstruction::StoreUVGroups(EditableMesh& model, const SharedIndexMap& lookup)
{
    model.SetSharedUvs(lookup);
}

// Returns the model's own array, so a later store shows through the reference. CopyUVGroups gives
// a separate one.
const GroupArray& ModelConstruction::GetUVGroups(EditableMesh& model)
{
    return model.Data().uvGroups;
}

void ModelConstruction::StoreVertexRecords(EditableMesh& model, std::span<const ModelVertex> records,
                                           bool applyToMesh)
{
    // The flags come from the first record: with none there is nothing to write, and the model is
    // left as it was.
    if (applyToMesh && records.empty())
        RaiseIndexError(kIndexMessage);
    Mesh* mesh = nullptr;
    if (applyToMesh)
    {
        // The mesh is looked up before the model is written, so a missing one raises while the
        // model still has its old data.
        mesh = ModelledMesh::GetMesh(model);
        if (mesh == nullptr)
            RaiseMissingObject();
    }
    const VertexChannelArrays arrays = SplitIntoArrays(records);
    // The model is filled first because several engine channels below are read back from it. The
    // colours sent, for instance, are the ones StoreColors has already fitted to the positions.
    StoreSplit(model, records, arrays);
    if (!applyToMesh)
        return;
    const ModelVertex& first = records.front();
    EditableMeshData& data = model.Data();
    if (first.positionPresent)
        mesh->set_vertices(modelarrays::ArrayOf<Vector3>(data.positions));
    if (first.colorPresent)
        mesh->set_colors(modelarrays::ArrayOf<Color>(data.colors));
    if (first.texcoord0Present)
        mesh->set_uv(modelarrays::ArrayOf<Vector2>(data.uv0));
    // Normals, tangents and the second UV set are not kept by StoreSplit, so they go straight from
    // the split arrays to the engine mesh. With applyToMesh false they are dropped.
    if (first.normalPresent && arrays.normals.has_value())
        mesh->set_normals(modelarrays::ArrayOf<Vector3>(*arrays.normals));
    if (first.tangentPresent && arrays.tangents.has_value())
        mesh->set_tangents(modelarrays::ArrayOf<Vector4>(*arrays.tangents));
    if (first.texcoord1Present && arrays.texcoord1.has_value())
        mesh->set_uv2(modelarrays::ArrayOf<Vector2>(*arrays.texcoord1));
    // Engine channel 2 holds what the model calls uv3, and channel 3 holds uv4: the engine counts
    // from zero and the model's names from one.
    if (first.texcoord2Present && data.uv3.has_value())
        mesh->SetUVs4(2, modelarrays::ListOf<Vector4>(*data.uv3));
    if (first.texcoord3Present && data.uv4.has_value())
        mesh->SetUVs4(3, modelarrays::ListOf<Vector4>(*data.uv4));
}

// Replaces the contents of the caller's list with one 4-vector per entry. Two-component channels
// are widened with zeros, so a UV of 0.5, 0.25 comes back as 0.5, 0.25, 0, 0. A channel the model
// does not have leaves the list empty.
void ModelConstruction::ReadUVChannel(EditableMesh& model, std::int32_t channel, std::vector<Vector4>* values)
{
    if (values == nullptr)
        RaiseMissingObject();
    EditableMeshData& data = model.Data();
    if (channel == 0 && data.uv0.size() < data.positions.size())
        RaiseIndexError(kIndexMessage);
    // Cleared only after the checks above, so a call that raises there leaves the caller's list
    // intact.
    values->clear();
    switch (channel)
    {
        case 1:
        {
            Mesh* mesh = ModelledMesh::GetMesh(model);
            // No engine mesh means no lightmap UVs to read, so the list stays empty; storing to
            // this channel raises in the same situation.
            if (mesh == nullptr)
                return;
            for (const Vector2& uv : modelarrays::VectorOf<Vector2>(mesh->get_uv2()))
                values->push_back({uv.x, uv.y, 0.0f, 0.0f});
            return;
        }
        case 2:
            if (data.uv3.has_value())
                values->assign(data.uv3->begin(), data.uv3->end());
            return;
        case 3:
            if (data.uv4.has_value())
                values->assign(data.uv4->begin(), data.uv4->end());
            return;
        default:
            // Runs over the positions, not the UVs, so surplus UV0 entries are left out.
            for (std::size_t i = 0; i < data.positions.size(); ++i)
                values->push_back({data.uv0[i].x, data.uv0[i].y, 0.0f, 0.0f});
            return;
    }
}

void ModelConstruction::StoreUVChannel(EditableMesh& model, std::int32_t channel,
                                       std::span<const Vector4> values)
{
    EditableMeshData& data = model.Data();
    std::vector<Vector2> flat;
    // Only UV3 and UV4 are kept with four components. For the other channels z and w are lost
    // here, so reading them back gives zeros in their place.
    if (channel != 2 && channel != 3)
    {
        flat.reserve(values.size());
        for (const Vector4& value : values)
            flat.push_back({value.x, value.y});
    }
    switch (channel)
    {
        case 3:
            data.uv4 = std::vector<Vector4>(values.begin(), values.end());
            return;
        case 2:
            data.uv3 = std::vector<Vector4>(values.begin(), values.end());
            return;
        case 1:
            StoreLightmapUVs(model, flat);
            return;
        // Channel 0 and any number other than 1, 2 or 3 land in UV0.
        default:
            data.uv0 = std::move(flat);
            return;
    }
}

void ModelConstruction::StoreLightmapUVs(EditableMesh& model, std::span<const Vector2> uvs)
{
    Mesh* mesh = ModelledMesh::GetMesh(model);
    if (mesh == nullptr)
        RaiseMissingObject();
    mesh->set_uv2(modelarrays::ArrayOf<Vector2>(uvs));
}

// True only for exactly one UV per engine vertex. An array left over from another vertex count
// does not qualify, nor does an empty one on an empty mesh.
bool ModelConstruction::HasLightmapUVs(EditableMesh& model)
{
    Mesh* mesh = ModelledMesh::GetMesh(model);
    if (mesh == nullptr)
        return false;
    scripting::Array* uvs = mesh->get_uv2();
    return uvs != nullptr && scripting::ArrayLength(uvs) > 0 &&
           scripting::ArrayLength(uvs) == static_cast<std::size_t>(mesh->get_vertexCount());
}

std::int32_t ModelConstruction::CountFaces(EditableMesh& model)
{
    return static_cast<std::int32_t>(model.Data().faces.size());
}

// Counts triangle corners, not triangles: two quad faces of six indexes each give 12. The sum is
// kept in 64 bits and tested after each face, so it raises before the result could overflow 32
// bits.
std::int32_t ModelConstruction::CountTriangleIndices(EditableMesh& model)
{
    std::int64_t sum = 0;
    for (const MeshFace& face : model.Data().faces)
    {
        if (face.Indexes() == nullptr)
            RaiseMissingObject();
        sum += static_cast<std::int64_t>(face.Indexes()->size());
        if (sum > 2147483647LL)
            RaiseOverflow();
    }
    return static_cast<std::int32_t>(sum);
}

// Entries are handled in order, so when a null one raises, the faces before it already have the
// new material.
void ModelConstruction::AssignFaceMaterial(std::span<MeshFace* const> faces, MaterialId material)
{
    for (MeshFace* face : faces)
    {
        if (face == nullptr)
            RaiseMissingObject();
        face->SetFaceMaterial(material);
    }
}

void ModelConstruction::PaintFace(EditableMesh& model, const MeshFace& face, Color color)
{
    EditableMeshData& data = model.Data();
    if (face.Indexes() == nullptr)
        RaiseMissingObject();
    // A face naming a vertex outside the colours is refused before any colour changes.
    const std::size_t count =
        data.colors.size() == data.positions.size() ? data.colors.size() : data.positions.size();
    for (const std::int32_t index : *face.Indexes())
        if (index < 0 || static_cast<std::size_t>(index) >= count)
            RaiseIndexError(kIndexMessage);
    // Colours that do not match the positions are all replaced with white, so the old ones are
    // lost even for vertices outside the face.
    if (data.colors.size() != data.positions.size())
        data.colors.assign(data.positions.size(), kWhite);
    // The index list names shared corners more than once; they simply receive the same colour
    // again.
    for (const std::int32_t index : *face.Indexes())
        data.colors[static_cast<std::size_t>(index)] = color;
}

std::int32_t ModelConstruction::FreeProjectionGroup(EditableMesh& model, std::int32_t start)
{
    return FreeGroup(model, start, true);
}

std::int32_t ModelConstruction::FreePartGroup(EditableMesh& model, std::int32_t start)
{
    return FreeGroup(model, start, false);
}

// Empties the component's data only; the engine mesh is not touched until something rebuilds it.
void ModelConstruction::ResetModel(EditableMesh& model)
{
    EditableMeshData& data = model.Data();
    data.faces.clear();
    data.positions.clear();
    data.uv0.clear();
    data.positionGroups.clear();
    data.uv3.reset();
    data.uv4.reset();
    data.tangents.clear();
    data.uvGroups.clear();
    data.colors.clear();
    // Passing no vertices empties all three selections through SetSelection. It comes last, so
    // whoever is notified of the change finds the model already empty.
    MeshSelection::SelectVertices(model, nullptr);
}

GroupArray ModelConstruction::CopyPositionGroups(EditableMesh& model)
{
    return DeepCopy(model.Data().positionGroups);
}

GroupArray ModelConstruction::CopyUVGroups(EditableMesh& model)
{
    return DeepCopy(model.Data().uvGroups);
}
} // namespace ZuvEvovado
