// Meshes, mesh filters and the mesh, skinned mesh and sprite renderers in JSON saves: what a mesh
// stores and reads back (sub-meshes by position after their count), the renderers' own members and
// their shared block, references to scene objects, and the damaged records that are refused.

#include "Game/Save/Json/EngineTypes/Tests/SaveKit3EngineTestSupport.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/CoreClasses.h"

#include <cstring>
#include <regex>

namespace
{
namespace RA = RazezAraruz;
using RA::Vector3;

// Builds meshes and renderers through the managed engine classes, saves them, and loads the record
// into a null pointer or an existing object. FullMesh supplies the mesh the tests share, Stored
// and Store let a test inspect or edit the record's text, and LoadStored turns a load into an
// error kind. The array helpers carry data between C++ vectors and managed arrays so that contents
// can be compared. Meshes are tracked by instance ID and destroyed before the base fixture is torn
// down. The tests with components start the manager before they save.
template <typename T>
scripting::Array* ArrayOf(const std::vector<T>& values)
{
    // The elements are written as raw T through their address, so the C++ layout of T must match
    // the managed class that ManagedClassOf gives for it.
    scripting::Array* array = scripting::ArrayNew(scripting::ManagedClassOf<T>::Get(),
                                                  static_cast<std::intptr_t>(values.size()), nullptr);
    // Plain assignment suits the value types used here. Arrays of object references are filled
    // with ArraySetReference instead, as the skinned renderer test does for its bones.
    for (std::size_t i = 0; i < values.size(); ++i)
        *static_cast<T*>(scripting::ArrayElementAddress(array, i)) = values[i];
    return array;
}

// Copies the elements out, so the result no longer depends on the array; an empty array gives an
// empty vector.
template <typename T>
std::vector<T> Values(scripting::Array* array)
{
    std::vector<T> out(scripting::ArrayLength(array));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = *static_cast<const T*>(scripting::ArrayElementAddress(array, i));
    return out;
}

// Compares bit patterns, not values: 0.0f and -0.0f count as different. In return T needs no
// equality operator, but it must have no padding, whose bytes could differ between equal elements.
template <typename T>
bool SameBytes(scripting::Array* a, scripting::Array* b)
{
    const std::vector<T> x = Values<T>(a), y = Values<T>(b);
    // The length check comes first so that memcmp stays within both vectors. The test for empty
    // avoids passing it the null pointers that data() may return for a vector without elements.
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(T)) == 0);
}

// Counts matches that do not overlap, since the search resumes behind the whole of the last match:
// "aa" is found once in "aaa". The part must not be empty, or the position would stay where it is
// and the loop would not end.
std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class SaveKit3RendererTest : public SaveKit3SceneTest
{
protected:
    // Meshes are looked up again by ID, so one that a test has already destroyed is passed over
    // and an ID listed twice does no harm. The base TearDown comes last, so this happens while the
    // rest of the fixture is still in place.
    void TearDown() override
    {
        for (std::int32_t id : m_Meshes)
            if (RA::Object* made = RA::Object::FindObjectFromInstanceID(id))
                RA::Object::DestroyImmediate(made);
        SaveKit3SceneTest::TearDown();
    }

    // Hands its argument back so that a call can wrap an expression. Null passes through
    // unrecorded, which lets LoadStored call it after a failed load too.
    RA::Mesh* Keep(RA::Mesh* mesh)
    {
        if (mesh != nullptr)
            m_Meshes.push_back(mesh->GetInstanceID());
        return mesh;
    }
    RA::Mesh* NewMesh()
    {
        auto* mesh = static_cast<RA::Mesh*>(scripting::ObjectNew(RA::Mesh::ManagedClass()));
        // ObjectNew and construction are separate steps. Keep has to come after both, because it
        // reads the instance ID.
        mesh->Construct();
        return Keep(mesh);
    }
    // A quad of three sub-meshes with skin, normals, two UV sets and colours.
    RA::Mesh* FullMesh()
    {
        RA::Mesh* mesh = NewMesh();
        // The vertices go in first, because what follows refers to them: the per-vertex arrays
        // have four entries to match, and the triangle indices run from 0 to 3.
        mesh->set_vertices(ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
        mesh->set_normals(ArrayOf<Vector3>({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}}));
        mesh->set_uv(ArrayOf<RA::Vector2>({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
        // The channels uv and uv3 are filled while uv2, uv4 and the tangents are left alone, so
        // the record also covers channels that were not set. The first test expects the keys of
        // those as well.
        mesh->set_uv3(ArrayOf<RA::Vector2>({{0.5f, 0}, {1, 0.5f}, {0.5f, 1}, {0, 0.5f}}));
        mesh->set_colors32(
            ArrayOf<RA::Color32>({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 8, 7, 6}}));
        // The count is raised before the lists are assigned, so that positions 1 and 2 exist when
        // SetTriangles addresses them.
        mesh->set_subMeshCount(3);
        mesh->SetTriangles(ArrayOf<std::int32_t>({0, 1, 2}), 0, true);
        mesh->SetTriangles(ArrayOf<std::int32_t>({0, 2, 3}), 1, true);
        mesh->SetTriangles(ArrayOf<std::int32_t>({1, 2, 3}), 2, true);
        RA::Matrix4x4 identity{};
        // Steps of five through the sixteen floats reach the diagonal at 0, 5, 10 and 15. The
        // diagonal is the same in row and column order, so the matrix layout does not matter here.
        for (int i = 0; i < 4; ++i)
            reinterpret_cast<float*>(&identity)[i * 5] = 1.0f;
        // Two bind poses, one for each of the bone indices 0 and 1 that the weights below use.
        mesh->set_bindposes(ArrayOf<RA::Matrix4x4>({identity, identity}));
        // A row holds four weights that add up to 1, then four bone indices. The second vertex,
        // for example, is shared half and half by bones 0 and 1.
        mesh->set_boneWeights(ArrayOf<RA::BoneWeight>({{1, 0, 0, 0, 0, 0, 0, 0},
                                                       {0.5f, 0.5f, 0, 0, 0, 1, 0, 0},
                                                       {1, 0, 0, 0, 1, 0, 0, 0},
                                                       {0.25f, 0.75f, 0, 0, 1, 0, 0, 0}}));
        return mesh;
    }

    // Reads the key "it" and gives the outcome as one value: kNone on success, otherwise the kind
    // of the last error. The target is input and output at once: a mesh pointer that is null asks
    // for a new mesh, and an existing object is filled in place.
    template <typename T>
    SaveKit3ErrorKind LoadStored(T& target)
    {
        SaveKit3Settings file = File();
        const bool loaded = SaveKit3::LoadInto("it", target, &file);
        // The branch is dropped at compile time for other pointer types, which Keep could not
        // take. It runs before the result is looked at, so a mesh left behind by a failed load is
        // tracked as well.
        if constexpr (std::is_same_v<T, RA::Mesh*>)
            Keep(target);
        return loaded ? SaveKit3ErrorKind::kNone : SaveKit3LastError().kind;
    }

    std::vector<std::int32_t> m_Meshes;
};

// The sixteen keys are the thirteen fixed ones listed below plus one for each of the three
// sub-meshes.
TEST_F(SaveKit3RendererTest, AMeshOfThreeSubMeshesStoresSixteenKeysAndReadsBackWhole)
{
    RA::Mesh* source = FullMesh();
    ASSERT_TRUE(SaveKit3::Save("it", source, File())) << SaveKit3LastError().message;
    const std::string stored = Stored();
    // The text searched for includes both quotes and the colon, so "uv" does not also count "uv2",
    // "uv3" and "uv4".
    for (const char* key : {"vertices", "triangles", "bounds", "boneWeights", "bindposes", "normals",
                            "tangents", "uv", "uv2", "uv3", "uv4", "colors32", "subMeshCount"})
        EXPECT_EQ(Occurrences(stored, std::string("\"") + key + "\":"), 1u) << key;
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Occurrences(stored, "\"" + SaveKit3SubMeshKey(i) + "\":"), 1u) << i;
    // Sub-mesh keys count from 0, so three sub-meshes end at position 2 and a key for 3 would be
    // one too many.
    EXPECT_EQ(Occurrences(stored, "\"" + SaveKit3SubMeshKey(3) + "\":"), 0u);
    // A position of two digits is written out in full at the end of the key.
    EXPECT_EQ(SaveKit3SubMeshKey(12).substr(SaveKit3SubMeshKey(12).size() - 2), "12");

    RA::Mesh* back = nullptr;
    ASSERT_EQ(LoadStored(back), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    ASSERT_NE(back, nullptr);
    // The load started from a null pointer, so it must have made a mesh of its own. Otherwise the
    // comparisons below would hold the source against itself.
    ASSERT_NE(back, source);
    EXPECT_TRUE(SameBytes<Vector3>(back->get_vertices(), source->get_vertices()));
    EXPECT_TRUE(SameBytes<Vector3>(back->get_normals(), source->get_normals()));
    EXPECT_TRUE(SameBytes<RA::Vector2>(back->get_uv(), source->get_uv()));
    EXPECT_TRUE(SameBytes<RA::Vector2>(back->get_uv3(), source->get_uv3()));
    EXPECT_TRUE(SameBytes<RA::Color32>(back->get_colors32(), source->get_colors32()));
    EXPECT_TRUE(SameBytes<RA::Matrix4x4>(back->get_bindposes(), source->get_bindposes()));
    EXPECT_TRUE(SameBytes<RA::BoneWeight>(back->get_boneWeights(), source->get_boneWeights()));
    ASSERT_EQ(back->get_subMeshCount(), 3);
    // Compared list by list, because one joined index list could be equal even if the borders
    // between the sub-meshes had moved.
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Values<std::int32_t>(back->GetTriangles(i)), Values<std::int32_t>(source->GetTriangles(i)))
            << "sub-mesh " << i;
}

TEST_F(SaveKit3RendererTest, IndexListsWithoutVerticesUseTheTargetsVertices)
{
    RA::Mesh* source = FullMesh();
    ASSERT_TRUE(SaveKit3::Save("it", source, File()));
    // The stored mesh without its vertices.
    const std::string stored = Stored();
    // The pattern takes the key, everything up to the first closing bracket and the comma behind
    // it. It therefore relies on the vertex list holding no nested brackets and not being the last
    // member.
    const std::string trimmed = std::regex_replace(stored, std::regex("\"vertices\":\\[[^\\]]*\\],"), "");
    // If the pattern matched nothing, the complete record would be loaded and the test would prove
    // nothing.
    ASSERT_NE(trimmed, stored);
    Store(trimmed);

    RA::Mesh* target = NewMesh();
    // Four vertices are enough for the stored lists, whose highest index is 3. Their first x is 5
    // where the source has 0, so the check below can tell whose vertices remain.
    target->set_vertices(ArrayOf<Vector3>({{5, 5, 5}, {6, 5, 5}, {6, 6, 5}, {5, 6, 5}}));
    RA::Mesh* into = target;
    ASSERT_EQ(LoadStored(into), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    // The pointer passed to the load is a copy, so a different mesh put in its place would show
    // here.
    EXPECT_EQ(into, target);
    EXPECT_EQ(Values<Vector3>(target->get_vertices())[0].x, 5.0f) << "the target's vertices stay";
    ASSERT_EQ(target->get_subMeshCount(), 3);
    EXPECT_EQ(Values<std::int32_t>(target->GetTriangles(2)), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(SaveKit3RendererTest, DamagedMeshRecordsAreRefused)
{
    ASSERT_TRUE(SaveKit3::Save("it", FullMesh(), File()));
    const std::string stored = Stored();
    struct Case
    {
        const char* what;
        std::string text;
    };
    // The first three cases give a count that the three stored lists cannot meet: below zero, the
    // largest signed 32-bit value, and 5. The fourth puts a string in front of the real vertices,
    // and the last ends halfway through the text.
    const Case cases[] = {
        {"a negative sub-mesh count",
         std::regex_replace(stored, std::regex("\"subMeshCount\":3"), "\"subMeshCount\":-1")},
        {"a huge sub-mesh count",
         std::regex_replace(stored, std::regex("\"subMeshCount\":3"), "\"subMeshCount\":2147483647")},
        {"more sub-meshes than stored lists",
         std::regex_replace(stored, std::regex("\"subMeshCount\":3"), "\"subMeshCount\":5")},
        {"vertices of the wrong kind",
         std::regex_replace(stored, std::regex("\"vertices\":\\["), "\"vertices\":[\"a\",")},
        {"a cut record", stored.substr(0, stored.size() / 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // An edit that matched nothing would leave a good record, and the case would then fail for
        // a misleading reason.
        ASSERT_NE(c.text, stored);
        Store(c.text);
        RA::Mesh* back = nullptr;
        // Any error kind will do, since a cut text and a bad count need not be refused at the same
        // stage.
        EXPECT_NE(LoadStored(back), SaveKit3ErrorKind::kNone);
    }
}

TEST_F(SaveKit3RendererTest, ASkinnedRendererKeepsItsMembersBonesAndBlock)
{
    RA::GameObject* body = NewObject("body");
    RA::GameObject* hip = NewObject("hip", body);
    RA::GameObject* knee = NewObject("knee", hip);
    auto* renderer = Add<RA::SkinnedMeshRenderer>(body);
    ASSERT_NE(renderer, nullptr);
    RA::Mesh* mesh = FullMesh();
    renderer->set_sharedMesh(mesh);
    scripting::Array* bones = scripting::ArrayNew(RA::Transform::ManagedClass(), 2, nullptr);
    scripting::ArraySetReference(bones, 0, hip->get_transform());
    scripting::ArraySetReference(bones, 1, knee->get_transform());
    renderer->set_bones(bones);
    renderer->set_rootBone(hip->get_transform());
    renderer->set_quality(RA::SkinQuality::Bone2);
    // Bounds set by hand hold while the renderer does not compute them itself off screen.
    renderer->set_updateWhenOffscreen(false);
    renderer->set_skinnedMotionVectors(false);
    // Six different numbers, so that a mix-up of centre and extents, or of two axes, can show in
    // the y and z checks at the end.
    renderer->SetLocalAABB(RA::Bounds{Vector3{1, 2, 3}, Vector3{4, 5, 6}});
    renderer->set_enabled(false);
    renderer->set_sortingOrder(-7);
    renderer->set_probeAnchor(knee->get_transform());
    m_Manager.Start();
    ASSERT_TRUE(SaveKit3::Save("scene", body, File())) << SaveKit3LastError().message;
    // The stored type name stands for one renderer record; a second one would mean that the
    // component was written twice.
    EXPECT_EQ(Occurrences(Stored(), "RazezAraruz.SkinnedMeshRenderer,RazezAraruz.CoreModule"), 1u);

    // Everything changed away, then the stored record read back into the same objects.
    renderer->set_bones(scripting::ArrayNew(RA::Transform::ManagedClass(), 0, nullptr));
    // The values set from here on differ from the saved ones, so a member that the load passed
    // over would fail its check below. The shared mesh is left in place.
    renderer->set_rootBone(nullptr);
    renderer->set_quality(RA::SkinQuality::Auto);
    renderer->set_updateWhenOffscreen(true);
    renderer->set_skinnedMotionVectors(true);
    renderer->SetLocalAABB(RA::Bounds{});
    renderer->set_enabled(true);
    renderer->set_sortingOrder(0);
    renderer->set_probeAnchor(nullptr);
    RA::GameObject* target = body;
    ASSERT_EQ(Load("scene", target), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    ASSERT_EQ(target, body);

    scripting::Array* back = renderer->get_bones();
    ASSERT_EQ(scripting::ArrayLength(back), 2u);
    // The bones are compared as pointers: the stored references must lead to the scene's own
    // transforms, not to copies of them.
    EXPECT_EQ(scripting::ArrayGetReference(back, 0), hip->get_transform());
    EXPECT_EQ(scripting::ArrayGetReference(back, 1), knee->get_transform());
    EXPECT_EQ(renderer->get_rootBone(), hip->get_transform());
    EXPECT_EQ(renderer->get_probeAnchor(), knee->get_transform());
    EXPECT_EQ(renderer->get_quality(), RA::SkinQuality::Bone2);
    EXPECT_FALSE(renderer->get_updateWhenOffscreen());
    EXPECT_FALSE(renderer->get_skinnedMotionVectors());
    EXPECT_EQ(renderer->GetLocalAABB().m_Center.y, 2.0f);
    EXPECT_EQ(renderer->GetLocalAABB().m_Extents.z, 6.0f);
    EXPECT_FALSE(renderer->get_enabled());
    EXPECT_EQ(renderer->get_sortingOrder(), -7);
    auto* backMesh = static_cast<RA::Mesh*>(renderer->get_sharedMesh());
    ASSERT_NE(backMesh, nullptr);
    EXPECT_EQ(backMesh->get_subMeshCount(), 3);
    // The base Renderer class is asked for, so an extra renderer of another kind would be counted
    // too.
    EXPECT_EQ(
        scripting::ArrayLength(renderer->GetComponents(RA::Object::TypeOf(RA::Renderer::ManagedClass()))), 1u)
        << "read into the object's own renderer, none added";
}

TEST_F(SaveKit3RendererTest, AMeshFilterAndASpriteRendererKeepTheirValues)
{
    RA::GameObject* quad = NewObject("quad");
    auto* filter = Add<RA::MeshFilter>(quad);
    ASSERT_NE(filter, nullptr);
    filter->set_sharedMesh(FullMesh());
    RA::GameObject* badge = NewObject("badge", quad);
    auto* sprite = Add<RA::SpriteRenderer>(badge);
    ASSERT_NE(sprite, nullptr);
    // The four fractions differ and a float holds them exactly, so exact comparison is possible
    // and swapped channels would show.
    const RA::Color color{0.25f, 0.5f, 0.75f, 0.125f};
    sprite->set_color(color);
    // Only one of the two flips is set, so the later checks would notice if flipX and flipY were
    // exchanged.
    sprite->set_flipY(true);
    sprite->set_sortingOrder(12);
    m_Manager.Start();
    // Members stored with their content, so the copy does not depend on the scene's objects.
    SaveKit3Settings withContent = File();
    withContent.memberReferenceMode = SaveKit3ReferenceMode::kByRefAndValue;
    ASSERT_TRUE(SaveKit3::Save("scene", quad, withContent)) << SaveKit3LastError().message;

    // Read as new objects: the loaded copy gains the components the record names.
    m_Manager.Stop();
    // The badge is a child of the quad and goes with it, so the load has to make both again.
    RA::Object::DestroyImmediate(quad);
    m_Manager.Start();
    RA::GameObject* loaded = nullptr;
    ASSERT_EQ(Load("scene", loaded), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    ASSERT_NE(loaded, nullptr);
    auto* loadedFilter = loaded->GetComponent<RA::MeshFilter>();
    ASSERT_NE(loadedFilter, nullptr);
    auto* loadedMesh = static_cast<RA::Mesh*>(loadedFilter->get_sharedMesh());
    ASSERT_NE(loadedMesh, nullptr);
    // Tracked by hand, because this load did not go through LoadStored.
    Keep(loadedMesh);
    EXPECT_EQ(loadedMesh->get_vertexCount(), 4);
    ASSERT_EQ(loaded->get_transform()->get_childCount(), 1);
    auto* loadedSprite =
        loaded->get_transform()->GetChild(0)->get_gameObject()->GetComponent<RA::SpriteRenderer>();
    ASSERT_NE(loadedSprite, nullptr);
    const RA::Color back = loadedSprite->get_color();
    EXPECT_EQ(back.r, color.r);
    EXPECT_EQ(back.g, color.g);
    EXPECT_EQ(back.b, color.b);
    EXPECT_EQ(back.a, color.a);
    EXPECT_FALSE(loadedSprite->get_flipX());
    EXPECT_TRUE(loadedSprite->get_flipY());
    EXPECT_EQ(loadedSprite->get_sortingOrder(), 12);
}

TEST_F(SaveKit3RendererTest, AComponentRecordCannotStandAloneOrNameAnotherKind)
{
    RA::GameObject* body = NewObject("body");
    auto* renderer = Add<RA::MeshRenderer>(body);
    ASSERT_NE(renderer, nullptr);
    m_Manager.Start();
    ASSERT_TRUE(SaveKit3::Save("it", renderer, File())) << SaveKit3LastError().message;
    // Read with no renderer to read into, and with the scene's object gone, nothing can be made.
    m_Manager.Stop();
    RA::MeshRenderer* none = nullptr;
    // A component lives on a game object, so a null pointer cannot be answered with a new one as
    // it is for a mesh. The pointer must also stay null.
    EXPECT_EQ(LoadStored(none), SaveKit3ErrorKind::kFormat);
    EXPECT_EQ(none, nullptr);

    // A probe anchor whose reference names a game object, not a transform.
    m_Manager.Start();
    renderer->set_probeAnchor(body->get_transform());
    ASSERT_NE(SaveKit3References::Current(), nullptr);
    // The body is registered explicitly so that it has an id of its own to put in the anchor's
    // place below.
    SaveKit3References::Current()->Add(body->GetInstanceID());
    ASSERT_TRUE(SaveKit3::Save("it", renderer, File()));
    const std::string anchorRef = Id(body->get_transform());
    const std::string objectRef = Id(body);
    // With equal ids the swap would change nothing.
    ASSERT_NE(anchorRef, objectRef);
    const std::string stored = Stored();
    // The pattern includes the member name, so just the anchor's reference is replaced and the
    // same id elsewhere in the record stays.
    const std::string swapped =
        std::regex_replace(stored, std::regex("\"probeAnchor\":\\{\"_ref\":" + anchorRef),
                           "\"probeAnchor\":{\"_ref\":" + objectRef);
    ASSERT_NE(swapped, stored);
    Store(swapped);
    // This time there is a renderer to read into, so the failure comes from the anchor and not
    // from a missing target as above.
    RA::MeshRenderer* into = renderer;
    EXPECT_EQ(LoadStored(into), SaveKit3ErrorKind::kFormat);
}
} // namespace
