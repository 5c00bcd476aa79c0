// The mesh component on the engine: what a new component holds (natively and as its managed class
// lists it), its id and transform, the shared groups from a lookup, records kept per component and
// dropped at destruction, and the two class-wide notifications.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/RoundedPositionKey.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"

namespace zuvevovadotests
{
namespace
{
using ZuvEvovado::EditableMesh;
using ZuvEvovado::EditableMeshNotifications;
using ZuvEvovado::IndexList;
using ZuvEvovado::IndexPair;
using ZuvEvovado::MeshEdge;

// Creates mesh components for the tests below and for the warm-up, which runs the same path
// through this class.
class EditableMeshTest : public enginetests::ScriptedEngineTest
{
protected:
    // Returns the scripted instance rather than the native behaviour, or null when the script
    // could not be added. The holder is filled in before the script is added, so a caller can
    // destroy the game object in either case.
    EditableMesh* AddMesh(const char* name, ::GameObject** holder = nullptr)
    {
        ::GameObject* object = NewGameObject(name);
        if (holder != nullptr)
            *holder = object;
        ::MonoBehaviour* behaviour = AddScript(*object, EditableMesh::ManagedClass());
        // The script object is found by class, not through the new game object, so it is handed to
        // Track separately.
        Track(static_cast<::Object*>(FindMonoScriptByClass(EditableMesh::ManagedClass())));
        return behaviour != nullptr ? static_cast<EditableMesh*>(behaviour->GetInstance()) : nullptr;
    }
};

// The first component's script, records and notifications, made before the first test.
class EditableMeshWarmUp : public enginetests::WarmUpRun<EditableMeshTest>
{
protected:
    // Goes once through creation, a selection change, a position write and destruction, so that
    // what these make on first use exists before a test runs.
    void Exercise() override
    {
        ::GameObject* holder = nullptr;
        if (EditableMesh* mesh = AddMesh("warm", &holder))
        {
            mesh->SetSelection({1}, {MeshEdge(0, 1)}, {2});
            mesh->MutablePositions().push_back({0, 0, 0});
        }
        // Stands outside the check above, so the game object is also destroyed when the component
        // could not be made.
        DestroyObjectImmediately(holder, true);
    }
};
void WarmUpEditableMesh()
{
    EditableMeshWarmUp warm;
    warm.Run();
}
// The registration happens in this initializer, during static initialization. The variable itself
// is never read, hence the attribute.
[[maybe_unused]] const bool g_EditableMeshWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpEditableMesh);

// Copies the groups into plain lists, so that the tests compare their contents and their order.
std::vector<IndexList> GroupLists(const ZuvEvovado::GroupArray& groups)
{
    std::vector<IndexList> lists;
    for (const ZuvEvovado::SharedVertexGroup& group : groups)
        lists.push_back(group.ToList());
    return lists;
}

// The context must point to a vector of mesh pointers that lives until the callback is removed.
// The pointer is only stored, never followed, so it can be compared even after the component is
// destroyed.
void CountCall(void* context, EditableMesh* mesh)
{
    static_cast<std::vector<EditableMesh*>*>(context)->push_back(mesh);
}

TEST_F(EditableMeshTest, ANewComponentHoldsTheDefaults)
{
    EditableMesh* mesh = AddMesh("mesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_FALSE(mesh->ManualColliders());
    EXPECT_TRUE(mesh->Pickable());
    EXPECT_FALSE(mesh->KeepMeshOnDestroy());
    ZuvEvovado::LightmapUnwrapOptions* unwrap = mesh->UnwrapParameters();
    // The record must exist before its fields are read below, so a null ends the test here.
    ASSERT_NE(unwrap, nullptr);
    EXPECT_EQ(unwrap->m_SeamAngle, 88.0f);
    EXPECT_EQ(unwrap->m_PackingMargin, 4.0f);
    EXPECT_EQ(unwrap->m_AngleError, 8.0f);
    EXPECT_EQ(unwrap->m_AreaError, 15.0f);
    EXPECT_TRUE(mesh->SelectedFaces().empty());
    EXPECT_TRUE(mesh->SelectedEdges().empty());
    EXPECT_TRUE(mesh->SelectedVertices().empty());
    EXPECT_TRUE(mesh->SharedUvs().empty());
    EXPECT_TRUE(mesh->Faces().empty());
    EXPECT_EQ(mesh->get_vertexCount(), 0);
    EXPECT_FALSE(mesh->Data().uv3.has_value()) << "an unset channel is absent, not empty";
    EXPECT_FALSE(mesh->Data().uv4.has_value());

    EditableMesh* other = AddMesh("other");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->UnwrapParameters(), unwrap) << "each component gets a record of its own";
}

TEST_F(EditableMeshTest, TheManagedClassListsTheStoredFieldsInOrder)
{
    scripting::ClassRecord* klass =
        scripting::ClassFromName(scripting::ImageFind(ZuvEvovado::kZuvEvovadoFileName),
                                 ZuvEvovado::kZuvEvovadoNamespace, "EditableMesh");
    // The lookup by image, namespace and name must reach the very record that the native side
    // uses, not an equal one.
    ASSERT_EQ(klass, EditableMesh::ManagedClass());
    EXPECT_TRUE(scripting::ClassIsSubclassOf(klass, RazezAraruz::MonoBehaviour::ManagedClass(), false));
    const char* stored[] = {"faces",    "positionGroups",  "positions",        "uv0",
                            "uv3",      "uv4",             "tangents",         "uvGroups",
                            "colors",   "manualColliders", "pickable",         "unwrapParameters",
                            "keepMeshOnDestroy", "faceSelection", "edgeSelection", "vertexSelection"};
    constexpr std::size_t kStored = std::size(stored);
    // There are 16 stored names and one further field is read after them, so at least 17 must
    // exist. Later fields are allowed.
    ASSERT_GE(scripting::ClassGetFieldCount(klass), kStored + 1);
    for (std::size_t i = 0; i < kStored; ++i)
    {
        // Fields are fetched by position, so a stored field that is moved, renamed or inserted
        // among these fails here even if its type is unchanged.
        scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        EXPECT_STREQ(scripting::FieldGetName(field), stored[i]);
        EXPECT_TRUE(scripting::FieldHasAttribute(field, RazezAraruz::SerializeField::ManagedClass()))
            << stored[i];
    }
    // Index 16 is the field right after the stored ones, and it must carry the flag that keeps it
    // out of the stored data.
    EXPECT_NE(scripting::FieldGetFlags(scripting::ClassGetField(klass, kStored)) & scripting::kFieldNotSerialized,
              0)
        << "the data serial is never stored";
}

TEST_F(EditableMeshTest, TheIdIsTheGameObjectsAndTheTransformItsOwn)
{
    ::GameObject* holder = nullptr;
    EditableMesh* mesh = AddMesh("mesh", &holder);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->get_id(), holder->GetInstanceID());
    EXPECT_NE(mesh->get_id(), mesh->GetInstanceID()) << "the game object's id, not the component's";
    EXPECT_EQ(mesh->get_transform(), mesh->get_gameObject()->get_transform());
}

TEST_F(EditableMeshTest, SharedGroupsComeFromALookupWithNegativeGroupsAlone)
{
    EditableMesh* mesh = AddMesh("mesh");
    ASSERT_NE(mesh, nullptr);
    // Each pair is a vertex and its group number. Group 5 collects 0, 2 and 6, group 2 collects 3
    // and 5, and the two vertices marked -1 each get a group of their own. The results follow the
    // first appearance of each group, so group 5 comes before group 2.
    const std::vector<IndexPair> lookup = {{0, 5}, {1, -1}, {2, 5}, {3, 2}, {4, -1}, {5, 2}, {6, 5}};
    mesh->SetSharedVertices(lookup);
    EXPECT_EQ(GroupLists(mesh->SharedVertices()), (std::vector<IndexList>{{0, 2, 6}, {1}, {3, 5}, {4}}));
    EXPECT_TRUE(mesh->SharedUvs().empty()) << "the UV groups are their own";

    ZuvEvovado::SharedIndexMap map;
    map.Add(7, 0);
    map.Add(8, -1);
    map.Add(9, 0);
    // The same rule applies to a map as input: 7 and 9 share group 0, and 8 stands alone.
    mesh->SetSharedUvs(map);
    EXPECT_EQ(GroupLists(mesh->SharedUvs()), (std::vector<IndexList>{{7, 9}, {8}}));
    // Setting the UV groups must leave the four vertex groups from above in place.
    EXPECT_EQ(GroupLists(mesh->SharedVertices()).size(), 4u);
}

TEST_F(EditableMeshTest, EachComponentKeepsItsOwnRecordsUntilDestroyed)
{
    // The count covers all components, so the test compares against its value at the start instead
    // of expecting a fixed number.
    const std::size_t before = EditableMesh::LiveDataCount();
    ::GameObject* firstHolder = nullptr;
    EditableMesh* first = AddMesh("first", &firstHolder);
    EditableMesh* second = AddMesh("second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Three positions against one: the counts below would agree if both components wrote to the
    // same record.
    first->MutablePositions() = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    second->MutablePositions() = {{0, 0, 0}};
    EXPECT_EQ(first->get_vertexCount(), 3);
    EXPECT_EQ(second->get_vertexCount(), 1);
    EXPECT_EQ(first->Positions()[1].y, 5.0f);
    EXPECT_EQ(EditableMesh::LiveDataCount(), before + 2);

    std::vector<ZuvEvovado::MeshFace> faces;
    faces.emplace_back(ZuvEvovado::MakeIndexArray(std::vector<std::int32_t>{0, 1, 2}));
    first->SetFaces(std::move(faces));
    ASSERT_EQ(first->Faces().size(), 1u);
    EXPECT_TRUE(second->Faces().empty());

    // The immediate form is needed because the next line expects the record to be gone already.
    DestroyObjectImmediately(firstHolder, true);
    EXPECT_EQ(EditableMesh::LiveDataCount(), before + 1) << "a destroyed component's records are dropped";
    EXPECT_EQ(second->get_vertexCount(), 1);
}

TEST_F(EditableMeshTest, DestroyingRaisesTheFirstNotificationOncePerRegistration)
{
    std::vector<EditableMesh*> seen;
    std::vector<EditableMesh*> never;
    // Both callbacks use the same function and differ only in their context, so removal has to
    // compare the context too. Otherwise removing the second would take away the remaining entry
    // of the first.
    const EditableMeshNotifications::Callback record{&CountCall, &seen};
    const EditableMeshNotifications::Callback other{&CountCall, &never};
    EditableMeshNotifications& destroying = EditableMesh::DestroyingEvent();
    destroying.Add(record);
    destroying.Add(record);
    // Takes away one of the two equal entries, so one call is still due.
    destroying.Remove(record);
    destroying.Remove(other); // never added: nothing changes

    ::GameObject* holder = nullptr;
    EditableMesh* mesh = AddMesh("doomed", &holder);
    ASSERT_NE(mesh, nullptr);
    mesh->SetSelection({0}, {}, {}); // the second notification is another list
    EXPECT_TRUE(seen.empty());
    DestroyObjectImmediately(holder, true);
    // Removed before the checks, because the list belongs to the class and would otherwise keep a
    // pointer to a local vector.
    destroying.Remove(record);
    EXPECT_EQ(seen, (std::vector<EditableMesh*>{mesh})) << "added twice and removed once: one call";
    EXPECT_TRUE(never.empty());
    // Expects a completely empty list, so a callback left registered by other code would also fail
    // here.
    EXPECT_EQ(destroying.Count(), 0u);
}

TEST_F(EditableMeshTest, ReplacingTheSelectionRaisesTheSecondNotification)
{
    EditableMesh* mesh = AddMesh("mesh");
    ASSERT_NE(mesh, nullptr);
    std::vector<EditableMesh*> seen;
    const EditableMeshNotifications::Callback record{&CountCall, &seen};
    // The list is shared by all components, so the registration lasts only for the one call being
    // tested.
    EditableMesh::SelectionChanged().Add(record);
    mesh->SetSelection({2, 0}, {MeshEdge(3, 7)}, {4, 5, 6});
    EditableMesh::SelectionChanged().Remove(record);
    EXPECT_EQ(seen, (std::vector<EditableMesh*>{mesh}));
    // The selected faces keep the order they were given in and are not sorted to 0, 2.
    EXPECT_EQ(std::vector<std::int32_t>(mesh->SelectedFaces().begin(), mesh->SelectedFaces().end()),
              (std::vector<std::int32_t>{2, 0}));
    ASSERT_EQ(mesh->SelectedEdges().size(), 1u);
    // The edge was stored as 3-7 and is compared with 7-3: equality ignores the direction.
    EXPECT_TRUE(mesh->SelectedEdges()[0].Equals(MeshEdge(7, 3)));
    EXPECT_EQ(mesh->SelectedVertices().size(), 3u);
}

TEST_F(EditableMeshTest, ThePositionHashIsTheMeshes)
{
    // A small fraction, a negative value and large coordinates, each of which must give the same
    // hash as the free function.
    const float cases[][3] = {{0.0006f, 0, 0}, {-1.9999f, 2.5f, 3.25f}, {5000, -7000, 123.456f}};
    for (const auto& c : cases)
        EXPECT_EQ(EditableMesh::GetPositionHash(c[0], c[1], c[2]),
                  ZuvEvovado::PositionHash(c[0], c[1], c[2]));
    // h(1) = 1000, h(2) = 2000, h(3) = 3000.
    EXPECT_EQ(EditableMesh::GetPositionHash(1, 2, 3), 1000 * 841 + 2000 * 29 + 3000 + 658503);
}
} // namespace
} // namespace zuvevovadotests
