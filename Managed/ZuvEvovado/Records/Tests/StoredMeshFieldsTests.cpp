// The editable mesh's stored geometry: fields given as a description gives them become the native
// records (and the fields are emptied), records written back into the fields read back the same on
// another component, and stored meshes that name vertices they do not have are refused with a
// logged error and read as empty.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/StoredMeshFields.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"

namespace zuvevovadotests
{
namespace
{
namespace RA = RazezAraruz;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::FaceUvSettingsFields;
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshFace;
using ZuvEvovado::MeshFaceFields;
using ZuvEvovado::SharedVertexGroupFields;

// Fills the array by plain assignment through ArrayData, so it serves value types such as int32,
// Vector3 and MeshEdge. Arrays of object references are built by References instead.
template <typename T>
scripting::Array* ArrayOf(const std::vector<T>& values)
{
    scripting::Array* array =
        scripting::collections::NewStorage(scripting::collections::ElementClassOf<T>(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        scripting::ArrayData<T>(array)[i] = values[i];
    return array;
}

// Allocation and construction are separate steps here. Construct runs before the caller sets a
// field, so the values a helper assigns afterwards are the ones that stay.
template <typename T>
T* New()
{
    auto* record = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    record->Construct();
    return record;
}

// Sets just the indexes and the two group numbers. UV settings, material, element group and the
// manual flag stay as Construct leaves them, which is how a test gets a face without UV settings.
// The default texture group of -1 is the value the first test expects back for the triangle.
MeshFaceFields* StoredFace(const std::vector<std::int32_t>& indexes, std::int32_t smooth = 0,
                           std::int32_t textureGroup = -1)
{
    auto* face = New<MeshFaceFields>();
    face->m_TriangleIndexes = ArrayOf(indexes);
    face->m_SmoothGroup = smooth;
    face->m_TextureGroupId = textureGroup;
    return face;
}

// Used for position groups and UV groups alike, since both fields hold arrays of the same record
// type. The indexes are not checked here, so a test can build a group that names a vertex the mesh
// does not have.
SharedVertexGroupFields* StoredGroup(const std::vector<std::int32_t>& indexes)
{
    auto* group = New<SharedVertexGroupFields>();
    group->m_Indices = ArrayOf(indexes);
    return group;
}

// The element class is passed in by the caller rather than derived from T. Entries are stored with
// ArraySetReference because they are object references, and a null entry is allowed: the "null
// face" case depends on it.
template <typename T>
scripting::Array* References(ScriptingClassPtr klass, const std::vector<T*>& records)
{
    scripting::Array* array = scripting::collections::NewStorage(klass, records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        scripting::ArraySetReference(array, i, records[i]);
    return array;
}

// Returns a copy, and turns a face without a list into an empty one. A comparison therefore fails
// with a readable difference instead of dereferencing null, but it cannot tell a missing list from
// an empty one.
IndexList IndexesOf(const MeshFace& face)
{
    return face.Indexes() != nullptr ? *face.Indexes() : IndexList{};
}

// Each test starts from the same valid mesh, given by GiveTriangleAndQuad to a component made by
// AddMesh, and then drives the component's serialization callbacks by hand.
class StoredMeshFieldsTest : public enginetests::ScriptedEngineTest
{
protected:
    // Returns null when the script could not be added, so callers assert on the result before
    // using it. The mesh comes back without geometry; a test gives it the fields afterwards.
    EditableMesh* AddMesh(const char* name)
    {
        ::GameObject* object = NewGameObject(name);
        ::MonoBehaviour* behaviour = AddScript(*object, EditableMesh::ManagedClass());
        // The script object is looked up by class, not through the behaviour, so it is tracked
        // even when AddScript returned null.
        Track(static_cast<::Object*>(FindMonoScriptByClass(EditableMesh::ManagedClass())));
        return behaviour != nullptr ? static_cast<EditableMesh*>(behaviour->GetInstance()) : nullptr;
    }

    // A prism's end triangle and one quad side over five positions, as a description gives them.
    static void GiveTriangleAndQuad(EditableMesh& mesh)
    {
        // Five positions make 0 to 4 the valid vertex indexes. The refusal cases rely on this
        // count: 5 is the first index out of range.
        mesh.positions = ArrayOf<RA::Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}});
        // Two triangles, 0-1-3 and 1-4-3, share the edge between 1 and 3. That leaves the outer
        // edges 0-1, 1-4, 4-3 and 3-0, and the four distinct vertices 0, 1, 3 and 4, which the
        // first test counts.
        auto* quad = StoredFace({0, 1, 3, 1, 4, 3}, 30, 2);
        quad->m_UvIsManual = true;
        quad->m_ElementGroupId = 7;
        // Rotation, fit mode, anchor, scale and world space are all set here, so that a setting
        // lost or swapped on the way into the records shows up when they are compared.
        auto* settings = New<FaceUvSettingsFields>();
        settings->rotation = 45.0f;
        settings->fitMode = static_cast<std::int32_t>(ZuvEvovado::UVFitMode::StretchAxes);
        settings->anchor = static_cast<std::int32_t>(ZuvEvovado::Anchor::LowerRight);
        settings->scale = RA::Vector2{2.0f, 0.5f};
        settings->useWorldSpace = true;
        quad->m_UvSettings = settings;
        // The order matters to the tests: face 0 is the triangle, which is given no UV settings,
        // and face 1 is the quad, which has them. With two faces the valid face selections are 0
        // and 1.
        mesh.faces = References(MeshFaceFields::ManagedClass(),
                                std::vector<MeshFaceFields*>{StoredFace({0, 2, 1}, 1), quad});
        // Each of the five vertices is in exactly one group. Vertices 1 and 4 are grouped although
        // they lie at (1, 0, 0) and (1, 0, 1), and the stored check accepts that: a group is a
        // statement in the data, not something worked out from the positions.
        mesh.positionGroups =
            References(SharedVertexGroupFields::ManagedClass(),
                       std::vector<SharedVertexGroupFields*>{StoredGroup({0}), StoredGroup({1, 4}),
                                                             StoredGroup({2}), StoredGroup({3})});
        mesh.uv0 = ArrayOf<RA::Vector2>({{0, 0}, {1, 0}, {0, 1}, {0, 0}, {1, 1}});
        // One entry for five positions, on purpose: the channel must be kept as given even though
        // its length does not match. UV4, tangents and UV groups are not given at all, which lets
        // the tests tell an absent channel from a present one.
        mesh.uv3 = ArrayOf<RA::Vector4>({{1, 2, 3, 4}});
        mesh.colors = ArrayOf<RA::Color>({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}});
        mesh.faceSelection = ArrayOf<std::int32_t>({1});
        // The larger vertex comes first so that tests can tell equality, which ignores direction,
        // from the stored order, which must survive.
        mesh.edgeSelection = ArrayOf<ZuvEvovado::MeshEdge>({ZuvEvovado::MeshEdge(4, 3)});
        mesh.vertexSelection = ArrayOf<std::int32_t>({0, 4});
    }
};

// Checks the path from fields to records value by value, including what was left out: no UV
// settings, no UV groups and no UV4.
TEST_F(StoredMeshFieldsTest, GivenFieldsBecomeTheRecordsAndAreEmptied)
{
    EditableMesh* mesh = AddMesh("given");
    ASSERT_NE(mesh, nullptr);
    GiveTriangleAndQuad(*mesh);
    std::string error;
    // The check has to come before OnAfterDeserialize, which empties the fields it would read.
    EXPECT_TRUE(mesh->CheckStoredGeometry(error)) << error;
    mesh->OnAfterDeserialize();

    EXPECT_EQ(mesh->get_vertexCount(), 5);
    ASSERT_EQ(mesh->Faces().size(), 2u);
    MeshFace& triangle = mesh->Faces()[0];
    MeshFace& quad = mesh->Faces()[1];
    EXPECT_EQ(IndexesOf(triangle), (IndexList{0, 2, 1}));
    EXPECT_EQ(triangle.SmoothGroup(), 1);
    EXPECT_EQ(triangle.m_TextureGroupId, -1);
    EXPECT_EQ(triangle.FaceMaterial(), ZuvEvovado::kNoMaterial);
    EXPECT_EQ(IndexesOf(quad), (IndexList{0, 1, 3, 1, 4, 3}));
    EXPECT_EQ(quad.SmoothGroup(), 30);
    EXPECT_EQ(quad.m_TextureGroupId, 2);
    EXPECT_EQ(quad.m_ElementGroupId, 7);
    EXPECT_TRUE(quad.m_UvIsManual);
    EXPECT_EQ(quad.UvSettings().rotation, 45.0f);
    EXPECT_EQ(quad.UvSettings().fitMode, ZuvEvovado::UVFitMode::StretchAxes);
    EXPECT_EQ(quad.UvSettings().anchor, ZuvEvovado::Anchor::LowerRight);
    EXPECT_EQ(quad.UvSettings().scale.x, 2.0f);
    EXPECT_TRUE(quad.UvSettings().useWorldSpace);
    EXPECT_EQ(triangle.UvSettings().fitMode, ZuvEvovado::FaceUvSettings{}.fitMode) << "no settings: the defaults";
    // The caches are rebuilt from the stored indexes: the quad's perimeter has four edges.
    EXPECT_EQ(quad.PerimeterEdges().size(), 4u);
    // Six stored indexes, 0 1 3 1 4 3, in which 1 and 3 occur twice, leave four distinct ones.
    EXPECT_EQ(quad.DistinctIndexes().size(), 4u);

    ASSERT_EQ(mesh->SharedVertices().size(), 4u);
    EXPECT_EQ(mesh->SharedVertices()[1].ToList(), (IndexList{1, 4}));
    EXPECT_TRUE(mesh->SharedUvs().empty());
    ZuvEvovado::EditableMeshData& records = mesh->Data();
    EXPECT_EQ(records.uv0.size(), 5u);
    // Asserted rather than expected, because the next check dereferences the optional.
    ASSERT_TRUE(records.uv3.has_value()) << "a given UV3 is present, even when it does not fit";
    EXPECT_EQ(records.uv3->size(), 1u);
    EXPECT_FALSE(records.uv4.has_value()) << "a UV4 never given stays absent";
    ASSERT_EQ(records.colors.size(), 5u);
    EXPECT_EQ(records.colors[1].g, 1.0f);
    EXPECT_EQ(std::vector<std::int32_t>(mesh->SelectedFaces().begin(), mesh->SelectedFaces().end()),
              (std::vector<std::int32_t>{1}));
    ASSERT_EQ(mesh->SelectedEdges().size(), 1u);
    // The edge was given as (4, 3); Equals takes (3, 4) for the same edge.
    EXPECT_TRUE(mesh->SelectedEdges()[0].Equals(ZuvEvovado::MeshEdge(3, 4)));
    EXPECT_EQ(mesh->SelectedVertices().size(), 2u);
    // A null field, not an empty array, marks that its data has moved into the records.
    EXPECT_EQ(mesh->faces, nullptr);
    EXPECT_EQ(mesh->positions, nullptr);
    EXPECT_EQ(mesh->colors, nullptr);
    EXPECT_EQ(mesh->edgeSelection, nullptr);
}

// Makes the whole round trip: fields to records, an edit of the records, records to fields, and
// those fields into the records of a second component.
TEST_F(StoredMeshFieldsTest, RecordsWrittenIntoTheFieldsReadBackTheSameElsewhere)
{
    EditableMesh* source = AddMesh("source");
    EditableMesh* copy = AddMesh("copy");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(copy, nullptr);
    GiveTriangleAndQuad(*source);
    // The records must exist before the next two edits, which are made on them and not on the
    // stored fields.
    source->OnAfterDeserialize();
    source->SetSharedUvs(std::vector<ZuvEvovado::IndexPair>{{0, 0}, {3, 0}, {4, -1}});
    // A face's material ID that names something other than a material is not stored as one.
    source->Faces()[0].SetFaceMaterial(source->get_id());
    // Writes the edited records back into the fields that the step above had emptied.
    source->OnBeforeSerialize();
    ASSERT_NE(source->faces, nullptr);
    ASSERT_EQ(scripting::ArrayLength(source->faces), 2u);
    // The elements are references, so the element address is a pointer to a face pointer. The ID
    // set above belongs to the mesh component and not to a material, so the stored reference must
    // be null.
    EXPECT_EQ((*static_cast<MeshFaceFields**>(scripting::ArrayElementAddress(source->faces, 0)))->m_FaceMaterial,
              nullptr);

    // The stored fields as the data carries them, read by another component.
    copy->faces = source->faces;
    // Just the references are assigned, so both components point at the same arrays until the copy
    // reads its fields and empties them.
    copy->positionGroups = source->positionGroups;
    copy->positions = source->positions;
    copy->uv0 = source->uv0;
    copy->uv3 = source->uv3;
    // UV4 was never given. It is carried over as well, so that the check further down shows an
    // absent channel staying absent through the round trip.
    copy->uv4 = source->uv4;
    copy->tangents = source->tangents;
    copy->uvGroups = source->uvGroups;
    copy->colors = source->colors;
    copy->faceSelection = source->faceSelection;
    copy->edgeSelection = source->edgeSelection;
    copy->vertexSelection = source->vertexSelection;
    copy->OnAfterDeserialize();

    ASSERT_EQ(copy->Faces().size(), source->Faces().size());
    for (std::size_t i = 0; i < copy->Faces().size(); ++i)
    {
        MeshFace& a = source->Faces()[i];
        MeshFace& b = copy->Faces()[i];
        EXPECT_EQ(IndexesOf(a), IndexesOf(b)) << i;
        EXPECT_EQ(a.SmoothGroup(), b.SmoothGroup()) << i;
        EXPECT_EQ(a.m_TextureGroupId, b.m_TextureGroupId) << i;
        EXPECT_EQ(a.m_ElementGroupId, b.m_ElementGroupId) << i;
        EXPECT_EQ(a.m_UvIsManual, b.m_UvIsManual) << i;
        // The settings are compared through their text form, so a difference counts here only if
        // ToText shows it.
        EXPECT_EQ(a.UvSettings().ToText(), b.UvSettings().ToText()) << i;
        // Compared with the constant and not with the source, whose record was given the ID of the
        // mesh component.
        EXPECT_EQ(b.FaceMaterial(), ZuvEvovado::kNoMaterial) << i;
    }
    ASSERT_EQ(copy->SharedUvs().size(), 2u);
    // The pairs are a vertex and its group. (0, 0) and (3, 0) share group 0 and become {0, 3}; (4,
    // -1) names no shared group and becomes {4} by itself. Vertices 1 and 2 are in no pair and get
    // no group, hence two groups in all.
    EXPECT_EQ(copy->SharedUvs()[0].ToList(), (IndexList{0, 3}));
    EXPECT_EQ(copy->SharedUvs()[1].ToList(), (IndexList{4}));
    EXPECT_EQ(copy->SharedVertices().size(), 4u);
    ASSERT_EQ(copy->Positions().size(), 5u);
    EXPECT_EQ(copy->Positions()[4].z, 1.0f);
    EXPECT_TRUE(copy->Data().uv3.has_value());
    EXPECT_FALSE(copy->Data().uv4.has_value());
    EXPECT_EQ(copy->Data().colors.size(), 5u);
    ASSERT_EQ(copy->SelectedEdges().size(), 1u);
    EXPECT_EQ(copy->SelectedEdges()[0].first, 4) << "the edge as it was selected";
    EXPECT_EQ(copy->SelectedVertices().size(), 2u);
    EXPECT_EQ(copy->SelectedFaces().size(), 1u);
}

TEST_F(StoredMeshFieldsTest, StoredMeshesNamingMissingVerticesAreRefusedAndReadEmpty)
{
    // The change in spoil is made to an otherwise valid mesh, and reason is a part of the message,
    // looked for both in the error text and in the log.
    struct Case
    {
        const char* name;
        std::function<void(EditableMesh&)> spoil;
        const char* reason;
    };
    // The limits come from five positions and two faces, so index 5 and face 2 are the first
    // values out of range. Messages give the place in the list before the value: for {0, 9} it is
    // "index 1 is 9". Cases that replace the faces with a single one leave the selection of face 1
    // in place, also out of range by then, so the face's own fault must still be the one named. A
    // new case should keep that in mind.
    const Case cases[] = {
        {"index at the vertex count", [](EditableMesh& m) { m.faces = References(MeshFaceFields::ManagedClass(), std::vector<MeshFaceFields*>{StoredFace({0, 1, 5})}); },
         "face 0 index 2 is 5, outside the 5 positions"},
        {"negative index", [](EditableMesh& m) { m.faces = References(MeshFaceFields::ManagedClass(), std::vector<MeshFaceFields*>{StoredFace({0, 1, 2}), StoredFace({-1, 1, 2})}); },
         "face 1 index 0 is -1"},
        {"largest index", [](EditableMesh& m) { m.faces = References(MeshFaceFields::ManagedClass(), std::vector<MeshFaceFields*>{StoredFace({2147483647, 1, 2})}); },
         "is 2147483647, outside"},
        {"no indexes", [](EditableMesh& m) { m.faces = References(MeshFaceFields::ManagedClass(), std::vector<MeshFaceFields*>{StoredFace({})}); },
         "face 0 has no indexes"},
        {"null face", [](EditableMesh& m) { m.faces = References(MeshFaceFields::ManagedClass(), std::vector<MeshFaceFields*>{nullptr}); },
         "face 0 is null"},
        {"position group", [](EditableMesh& m) { m.positionGroups = References(SharedVertexGroupFields::ManagedClass(), std::vector<SharedVertexGroupFields*>{StoredGroup({0, 9})}); },
         "position group 0 index 1 is 9"},
        {"UV group", [](EditableMesh& m) { m.uvGroups = References(SharedVertexGroupFields::ManagedClass(), std::vector<SharedVertexGroupFields*>{StoredGroup({5})}); },
         "UV group 0 index 0 is 5"},
        {"fit mode", [](EditableMesh& m) { auto* f = StoredFace({0, 1, 2}); f->m_UvSettings = New<FaceUvSettingsFields>(); f->m_UvSettings->fitMode = 3; m.faces = References(MeshFaceFields::ManagedClass(), std::vector<MeshFaceFields*>{f}); },
         "unknown UV fit mode or anchor"},
        {"selected face", [](EditableMesh& m) { m.faceSelection = ArrayOf<std::int32_t>({0, 2}); },
         "selected face 1 is 2, outside the 2 faces"},
        {"selected edge", [](EditableMesh& m) { m.edgeSelection = ArrayOf<ZuvEvovado::MeshEdge>({ZuvEvovado::MeshEdge(0, 5)}); },
         "selected edge 0 [0, 5] names a vertex outside the 5 positions"},
        {"selected vertex", [](EditableMesh& m) { m.vertexSelection = ArrayOf<std::int32_t>({-2}); },
         "selected vertex 0 is -2"},
        {"anchor", [](EditableMesh& m) { auto* f = StoredFace({0, 1, 2}); f->m_UvSettings = New<FaceUvSettingsFields>(); f->m_UvSettings->anchor = -1; m.faces = References(MeshFaceFields::ManagedClass(), std::vector<MeshFaceFields*>{f}); },
         "unknown UV fit mode or anchor"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditableMesh* mesh = AddMesh("spoilt");
        ASSERT_NE(mesh, nullptr);
        GiveTriangleAndQuad(*mesh);
        // Comes after the valid fields are given, which would otherwise overwrite the spoilt one.
        c.spoil(*mesh);
        std::string error;
        // Checking reports through the string and leaves the fields as they are, so the read below
        // meets the same fault again.
        EXPECT_FALSE(mesh->CheckStoredGeometry(error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        {
            // The capture spans the read alone. One refusal and one mention of the reason mean
            // that the fault is logged once.
            LogCapture capture;
            mesh->OnAfterDeserialize();
            EXPECT_EQ(capture.Count("EditableMesh: the stored mesh of 'spoilt' is refused: "), 1u);
            EXPECT_EQ(capture.Count(c.reason), 1u);
        }
        // The refusal is of the whole mesh: positions, groups and colors are dropped too, even
        // where the spoilt field was a different one.
        EXPECT_TRUE(mesh->Faces().empty());
        EXPECT_EQ(mesh->get_vertexCount(), 0);
        EXPECT_TRUE(mesh->SharedVertices().empty());
        EXPECT_TRUE(mesh->Data().colors.empty());
        EXPECT_TRUE(mesh->SelectedEdges().empty());
        EXPECT_EQ(mesh->faces, nullptr) << "the refused fields are not kept either";
    }
}

// Follows the geometry through the engine's own cloning instead of calling the serialization
// callbacks on the copy by hand.
TEST_F(StoredMeshFieldsTest, AClonedObjectCarriesACopyOfTheGeometryOfItsOwn)
{
    // The package's image counts as a loaded script image here, as the player's manager lists it,
    // so its classes (the stored faces and groups) are serializable.
    AddSerializableImageForTests(scripting::ImageFind(ZuvEvovado::kZuvEvovadoFileName));
    ::GameObject* holder = NewGameObject("original");
    ::MonoBehaviour* behaviour = AddScript(*holder, EditableMesh::ManagedClass());
    ASSERT_NE(behaviour, nullptr);
    auto* original = static_cast<EditableMesh*>(behaviour->GetInstance());
    GiveTriangleAndQuad(*original);
    // Moves the fields into records first, so the clone has to carry geometry that the original
    // holds as records and no longer in its fields.
    original->OnAfterDeserialize();
    ASSERT_EQ(original->Faces().size(), 2u);

    auto* copyObject = dynamic_cast<::GameObject*>(CloneObject(holder));
    ASSERT_NE(copyObject, nullptr);
    Track(copyObject);
    ::MonoBehaviour* copyBehaviour = nullptr;
    // Just one script was added to the original, so the scripted component found on the clone is
    // its mesh.
    for (const auto& pair : copyObject->GetComponentList())
        if (pair.component != nullptr && pair.component->IsScriptedBehaviour())
            copyBehaviour = static_cast<::MonoBehaviour*>(pair.component);
    ASSERT_NE(copyBehaviour, nullptr);
    auto* copy = static_cast<EditableMesh*>(copyBehaviour->GetInstance());
    ASSERT_NE(copy, nullptr);
    // Without this, a clone that handed back the original instance would pass the equality checks
    // below.
    ASSERT_NE(copy, original);
    ASSERT_EQ(copy->Faces().size(), 2u);
    EXPECT_EQ(IndexesOf(copy->Faces()[1]), (IndexList{0, 1, 3, 1, 4, 3}));
    EXPECT_EQ(copy->Faces()[1].UvSettings().rotation, 45.0f);
    EXPECT_EQ(copy->get_vertexCount(), 5);
    EXPECT_EQ(copy->SharedVertices().size(), 4u);

    // The copy's records are its own: editing or destroying the original leaves them.
    original->MutablePositions()[0] = RA::Vector3{9, 9, 9};
    // The first position was (0, 0, 0), so 9 here would mean that both meshes share their
    // positions.
    EXPECT_EQ(copy->Positions()[0].x, 0.0f);
    // From here on only the copy is read; its counts must not depend on the destroyed original.
    DestroyObjectImmediately(holder, true);
    EXPECT_EQ(copy->Faces().size(), 2u);
    EXPECT_EQ(copy->get_vertexCount(), 5);
    SetExtraSerializableImageForTests(nullptr);
}

// Covers a component whose fields were filled but which never had OnAfterDeserialize called.
TEST_F(StoredMeshFieldsTest, RecordsNeverMadeComeFromTheFieldsOnFirstUse)
{
    EditableMesh* mesh = AddMesh("lazy");
    ASSERT_NE(mesh, nullptr);
    GiveTriangleAndQuad(*mesh);
    // Storing a component without records keeps the fields as given (the data builder's case).
    mesh->OnBeforeSerialize();
    // Writing out records that were never made would replace the given faces with nothing, so the
    // field must still hold them.
    ASSERT_NE(mesh->faces, nullptr);
    EXPECT_EQ(scripting::ArrayLength(mesh->faces), 2u);
    // Calling Faces() is itself the trigger that converts the fields. The checks on the field's
    // length therefore have to come before it, and the check for null after it.
    EXPECT_EQ(mesh->Faces().size(), 2u) << "first use reads the fields";
    EXPECT_EQ(mesh->faces, nullptr);
}
} // namespace
} // namespace zuvevovadotests
