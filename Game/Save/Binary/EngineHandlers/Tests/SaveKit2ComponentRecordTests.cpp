// The transform and skinned mesh renderer records of binary saves: a transform round trips with its
// counted size, a fill applies as many fields as the record's count names, a renderer's bones come
// back as new game objects parented under it at their stored world placement with the bounds,
// quality, mesh and blend-shape weights restored, and truncated records, huge counts, missing
// objects and values of other kinds fail with the kit's own errors.
#include "Game/Save/Binary/EngineHandlers/Tests/SaveKit2EngineObjectTest.h"

#include "Game/Save/Binary/EngineHandlers/SaveKit2UserTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "ScriptingRuntime/CoreClasses.h"

#include <cmath>
#include <cstring>
#include <functional>

using namespace RazezAraruz;
using ManagedMesh = RazezAraruz::Mesh;
using ManagedComponent = RazezAraruz::Component;

namespace
{
// Needed because positions pass through parent and world conversions and rotations may be
// normalised, so results can differ from the source in the last digits.
constexpr float kTolerance = 1e-4f;

// Checks the three components separately with an absolute tolerance, so a failure names the axis
// that is off. It does not stop the test.
void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// The kind of the kit error the call raised; it fails the test when nothing (or something else) is thrown.
SaveKit2ErrorKind KindRaisedBy(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const SaveKit2Exception& error)
    {
        return error.Kind();
    }
    // ADD_FAILURE records the failure and carries on, which a function returning a value needs.
    // The kind returned next is a filler: no test in this file expects kArgument, so a comparison
    // with it fails as well.
    ADD_FAILURE() << "no error was raised";
    return SaveKit2ErrorKind::kArgument;
}

// Builds transforms and rigged renderers, and writes or fills them through their handlers
// directly. The two-bone mesh and rig made here are the source of the counts and positions that
// the renderer tests check.
class SaveKit2ComponentRecordTest : public SaveKit2EngineObjectTest
{
protected:
    Transform* NewTransform(const char* name) { return Made(NewObject(name))->get_transform(); }

    // A transform placed away from every default, tagged "Player".
    Transform* PlacedTransform()
    {
        Transform* transform = NewTransform("placed");
        transform->set_localPosition(Vector3{1.5f, -2.0f, 3.25f});
        // A quarter turn about the y axis: y and w are both sin 45° = cos 45° = 0.7071, and their
        // squares add up to 1, so the quaternion is already normalised.
        transform->set_localRotation(Quaternion{0.0f, 0.70710677f, 0.0f, 0.70710677f});
        transform->set_localScale(Vector3{2.0f, 0.5f, 4.0f});
        transform->set_tag(scripting::StringNew("Player"));
        return transform;
    }

    static Bytes WrittenTransform(Transform* transform)
    {
        return WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(transform); });
    }
    static void FillTransform(const Bytes& bytes, Transform* target, std::size_t* left = nullptr)
    {
        SaveKit2Reader reader(bytes, MemorySettings());
        std::any into(target);
        SaveKit2Type::TypeFor<Transform*>()->Fill(reader, into);
        // Reached just when the fill succeeds; after an error the caller's value is left as it
        // was.
        if (left != nullptr)
            *left = static_cast<std::size_t>(reader.Binary().Remaining());
    }

    template <typename T>
    static scripting::Array* ArrayOf(const std::vector<T>& values)
    {
        scripting::Array* array = scripting::ArrayNew(scripting::ManagedClassOf<T>::Get(),
                                                      static_cast<std::intptr_t>(values.size()), nullptr);
        // Values are copied straight into the array's storage, so T must be a plain value type.
        // Arrays of object references are filled with ArraySetReference instead, as RiggedRenderer
        // does for its bones.
        for (std::size_t i = 0; i < values.size(); ++i)
            *static_cast<T*>(scripting::ArrayElementAddress(array, i)) = values[i];
        return array;
    }

    // A two-bone strip of four vertices with one blend-shape channel (a lift of its first vertex).
    ManagedMesh* SkinnedMesh()
    {
        auto* mesh = static_cast<ManagedMesh*>(scripting::ObjectNew(ManagedMesh::ManagedClass()));
        // ObjectNew allocates the managed object without running its constructor, so Construct has
        // to come before the mesh is used.
        mesh->Construct();
        Made(mesh);
        mesh->set_vertices(ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
        // Two triangles that share the edge between vertices 1 and 2. The vertices are set first
        // so that the indexes 0 to 3 refer to something.
        mesh->set_triangles(ArrayOf<std::int32_t>({0, 1, 2, 2, 1, 3}));
        Matrix4x4 identity{};
        // Steps of five through the 16 floats touch 0, 5, 10 and 15, the diagonal of the matrix,
        // whether it is stored by rows or by columns.
        for (int i = 0; i < 4; ++i)
            reinterpret_cast<float*>(&identity)[i * 5] = 1.0f;
        mesh->set_bindposes(ArrayOf<Matrix4x4>({identity, identity}));
        // Four weights and then four bone indexes per vertex: the first two vertices follow bone 0
        // and the last two follow bone 1, each with its full weight of 1.
        mesh->set_boneWeights(ArrayOf<BoneWeight>({{1, 0, 0, 0, 0, 0, 0, 0},
                                                   {1, 0, 0, 0, 0, 0, 0, 0},
                                                   {1, 0, 0, 0, 1, 0, 0, 0},
                                                   {1, 0, 0, 0, 1, 0, 0, 0}}));
        ::Mesh* native = static_cast<::Mesh*>(NativePtrFromManagedObject(mesh));
        // The blend shape is built directly in the native mesh, so its lists have to agree by
        // hand: one moved vertex, one frame with a vertexCount of 1, one full weight for that
        // frame and one channel with a frameCount of 1.
        BlendShapeVertex delta;
        delta.vertex = Vector3f(0, 1, 0);
        delta.index = 0;
        native->m_Shapes.vertices.push_back(delta);
        MeshBlendShape frame;
        frame.vertexCount = 1;
        native->m_Shapes.shapes.push_back(frame);
        native->m_Shapes.fullWeights.push_back(100.0f);
        MeshBlendShapeChannel channel;
        channel.frameCount = 1;
        native->m_Shapes.channels.push_back(channel);
        return mesh;
    }

    SkinnedMeshRenderer* NewRenderer(const char* name, ManagedMesh* mesh)
    {
        auto* renderer = Made(NewObject(name))->AddComponent<SkinnedMeshRenderer>();
        // Passing a null mesh leaves the renderer without one, which the error tests use on
        // purpose. The result can itself be null if the component could not be added.
        if (renderer != nullptr && mesh != nullptr)
            renderer->set_sharedMesh(mesh);
        return renderer;
    }

    // A renderer with two bones at world (1, 2, 3) and (4, 5, 6), bounds, two-bone quality and a
    // blend-shape weight of 30.
    SkinnedMeshRenderer* RiggedRenderer()
    {
        SkinnedMeshRenderer* renderer = NewRenderer("body", SkinnedMesh());
        Transform* first = NewTransform("hip");
        // The bones have no parent yet, so their local positions are also their world positions.
        first->set_localPosition(Vector3{1, 2, 3});
        Transform* second = NewTransform("knee");
        second->set_localPosition(Vector3{4, 5, 6});
        scripting::Array* bones = scripting::ArrayNew(Transform::ManagedClass(), 2, nullptr);
        scripting::ArraySetReference(bones, 0, first);
        scripting::ArraySetReference(bones, 1, second);
        renderer->set_bones(bones);
        // The second vector ends up in m_Extents, the half size, so the round trip test compares
        // extents and not a full size.
        renderer->set_localBounds(Bounds{Vector3{0.5f, 0.5f, 0}, Vector3{1, 2, 3}});
        renderer->set_quality(SkinQuality::Bone2);
        // Index 0 refers to the mesh's only blend-shape channel, so the mesh must be assigned
        // before this call.
        renderer->SetBlendShapeWeight(0, 30.0f);
        return renderer;
    }

    static Bytes WrittenRenderer(SkinnedMeshRenderer* renderer)
    {
        return WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(renderer); });
    }
    static void FillRenderer(const Bytes& bytes, SkinnedMeshRenderer* target)
    {
        SaveKit2Reader reader(bytes, MemorySettings());
        std::any into(target);
        SaveKit2Type::TypeFor<SkinnedMeshRenderer*>()->Fill(reader, into);
    }
    static std::vector<Transform*> BonesOf(SkinnedMeshRenderer* renderer)
    {
        scripting::Array* bones = renderer->get_bones();
        std::vector<Transform*> out;
        for (std::size_t i = 0; i < scripting::ArrayLength(bones); ++i)
            out.push_back(static_cast<Transform*>(scripting::ArrayGetReference(bones, i)));
        return out;
    }
};

TEST_F(SaveKit2ComponentRecordTest, ATransformRoundTripsWithItsCountedSize)
{
    Transform* source = PlacedTransform();
    const Bytes bytes = WrittenTransform(source);
    // The count, three value records and the tag as a length byte and its text.
    ASSERT_EQ(bytes.size(), 1u + 12 + 16 + 12 + 1 + 6);
    EXPECT_EQ(bytes[0], 4);

    Transform* filled = NewTransform("target");
    FillTransform(bytes, filled);
    ExpectNear(filled->get_localPosition(), source->get_localPosition(), "position");
    ExpectNear(filled->get_localScale(), source->get_localScale(), "scale");
    const Quaternion rotation = filled->get_localRotation();
    EXPECT_NEAR(rotation.y, 0.70710677f, kTolerance);
    EXPECT_NEAR(rotation.w, 0.70710677f, kTolerance);
    EXPECT_EQ(Utf8Of(filled->get_tag()), "Player");

    // A read makes a game object of its own that carries the stored values.
    Transform* read = Read<Transform*>(bytes);
    ASSERT_NE(read, nullptr);
    // The read must not hand back the transform that was filled a moment earlier from the same
    // bytes.
    EXPECT_NE(read, filled);
    EXPECT_EQ(Utf8Of(read->get_gameObject()->get_name()), kSaveKit2LoadedObjectName);
    ExpectNear(read->get_localPosition(), source->get_localPosition(), "read position");
    EXPECT_EQ(Utf8Of(read->get_tag()), "Player");
}

TEST_F(SaveKit2ComponentRecordTest, AFillAppliesTheFieldsItsCountNames)
{
    const Bytes full = WrittenTransform(PlacedTransform());
    struct Case
    {
        std::uint8_t count;
        bool position, rotation, scale, tag;
        // For a count of 2 this is 48 - 1 - 12 - 16 = 19: the 12 bytes of scale and the 7 bytes of
        // the tag.
        std::size_t left; // bytes a fill leaves unread
    };
    const Case cases[] = {
        {0, false, false, false, false, full.size() - 1},
        {2, true, true, false, false, full.size() - 1 - 12 - 16},
        {4, true, true, true, true, 0},
        // More fields than the record knows: the four it has, then the fill stops.
        {9, true, true, true, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.count));
        Bytes bytes = full;
        // Just the count changes and the field data stays whole, so the fields left at their
        // defaults were skipped because of the count.
        bytes[0] = c.count;
        if (c.count > 4)
            bytes.insert(bytes.end(), {0xAB, 0xCD});
        Transform* target = NewTransform("target");
        std::size_t left = 0;
        FillTransform(bytes, target, &left);
        // The table counts from the unextended record, so the two bytes added for the count of 9
        // are added here as well.
        EXPECT_EQ(left, c.left + (c.count > 4 ? 2 : 0)) << "the bytes after the known fields stay unread";
        ExpectNear(target->get_localPosition(), c.position ? Vector3{1.5f, -2.0f, 3.25f} : Vector3{0, 0, 0},
                   "position");
        // The w component is enough to tell the cases apart: an untouched rotation has 1, the
        // stored quarter turn 0.7071.
        EXPECT_NEAR(target->get_localRotation().w, c.rotation ? 0.70710677f : 1.0f, kTolerance);
        ExpectNear(target->get_localScale(), c.scale ? Vector3{2.0f, 0.5f, 4.0f} : Vector3{1, 1, 1}, "scale");
        EXPECT_EQ(Utf8Of(target->get_tag()), c.tag ? "Player" : "Untagged");
    }
}

TEST_F(SaveKit2ComponentRecordTest, BadTransformRecordsAndValuesFailWithTheKitsErrors)
{
    const Bytes full = WrittenTransform(PlacedTransform());
    // Every cut of the record ends in the kit's error, never a crash or a partial success.
    for (std::size_t length = 1; length < full.size(); ++length)
    {
        SCOPED_TRACE(length);
        Transform* target = NewTransform("target");
        KindRaisedBy([&] { FillTransform(Bytes(full.begin(), full.begin() + length), target); });
    }
    // A tag length past the data.
    Bytes longTag = full;
    // Offset 41 is the tag's length byte, just after the count and the three value fields. It now
    // claims 127 bytes where six follow.
    longTag[1 + 12 + 16 + 12] = 0x7F;
    EXPECT_EQ(KindRaisedBy([&] { FillTransform(longTag, NewTransform("target")); }),
              SaveKit2ErrorKind::kFormat);

    EXPECT_EQ(KindRaisedBy([&] { WrittenTransform(nullptr); }), SaveKit2ErrorKind::kNullReference);
    Transform* gone = NewTransform("gone");
    RazezAraruz::Object::DestroyImmediate(gone->get_gameObject());
    EXPECT_EQ(KindRaisedBy([&] { FillTransform(full, gone); }), SaveKit2ErrorKind::kNullReference);
    EXPECT_EQ(KindRaisedBy(
                  [&]
                  {
                      SaveKit2Reader reader(full, MemorySettings());
                      std::any notATransform(std::int32_t{3});
                      SaveKit2Type::TypeFor<Transform*>()->Fill(reader, notATransform);
                  }),
              SaveKit2ErrorKind::kInvalidCast);
    // A component of another class given as a component.
    SkinnedMeshRenderer* renderer = NewRenderer("other", nullptr);
    // NewRenderer may return null, and a null component would not test the class check that
    // follows.
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(KindRaisedBy(
                  [&]
                  {
                      SaveKit2Reader reader(full, MemorySettings());
                      // Held as a base component pointer, so the handler must check the object's
                      // own class; the held type alone does not reveal that it is a renderer.
                      std::any wrongClass(static_cast<ManagedComponent*>(renderer));
                      SaveKit2Type::TypeFor<Transform*>()->Fill(reader, wrongClass);
                  }),
              SaveKit2ErrorKind::kInvalidCast);
}

// Components whose transform reference may be unset (a renderer's probe anchor) store none as the
// empty record, which reads back as none without making a game object.
TEST_F(SaveKit2ComponentRecordTest, AnOptionalTransformStoresNoneAsTheEmptyRecord)
{
    Transform* gone = NewTransform("gone");
    RazezAraruz::Object::DestroyImmediate(gone->get_gameObject());
    // Both forms of none are tried: a null pointer, and a pointer that is not null but whose
    // object has been destroyed.
    for (Transform* none : {static_cast<Transform*>(nullptr), gone})
    {
        const Bytes bytes =
            WrittenBytes([&](SaveKit2Writer& writer) { SaveKit2WriteOptionalTransform(writer, none); });
        EXPECT_EQ(bytes, Bytes{0});
        // The objects are counted just before the read, so the same count afterwards shows that
        // reading the empty record created nothing.
        const std::size_t objects = scripting::ArrayLength(
            Resources::FindObjectsOfTypeAll(RazezAraruz::Object::TypeOf(ManagedGameObject::ManagedClass())));
        SaveKit2Reader reader(bytes, MemorySettings());
        EXPECT_EQ(SaveKit2ReadOptionalTransform(reader), nullptr);
        EXPECT_EQ(scripting::ArrayLength(Resources::FindObjectsOfTypeAll(
                      RazezAraruz::Object::TypeOf(ManagedGameObject::ManagedClass()))),
                  objects)
            << "no game object is made for none";
    }
    Transform* placed = PlacedTransform();
    const Bytes bytes =
        WrittenBytes([&](SaveKit2Writer& writer) { SaveKit2WriteOptionalTransform(writer, placed); });
    // A transform that is set gets the plain transform record, with no extra marker in front. That
    // record starts with its count of 4, so a leading 0 can stand for none.
    EXPECT_EQ(bytes, WrittenTransform(placed));
    SaveKit2Reader reader(bytes, MemorySettings());
    Transform* back = SaveKit2ReadOptionalTransform(reader);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, placed);
    ExpectNear(back->get_localScale(), Vector3{2.0f, 0.5f, 4.0f}, "scale");
    EXPECT_EQ(reader.Binary().Remaining(), 0);
}

TEST_F(SaveKit2ComponentRecordTest, ARenderersBonesComeBackParentedAtTheirWorldPlacement)
{
    SkinnedMeshRenderer* source = RiggedRenderer();
    const Bytes bytes = WrittenRenderer(source);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 1) << "the present byte";
    // 50 bytes per bone, as the default tag has eight letters. The second bone's record therefore
    // starts at 5 + 50 = 55, where its count of 4 is checked below.
    const std::size_t transformRecord = 1 + 12 + 16 + 12 + 1 + 8; // "Untagged"
    // The bone count is a 32-bit integer stored lowest byte first, in the four bytes after the
    // present byte.
    EXPECT_EQ(bytes[1] | bytes[2] << 8 | bytes[3] << 16 | bytes[4] << 24, 2) << "the bone count";
    EXPECT_EQ(bytes[5], 4) << "the first bone is a transform record";
    EXPECT_EQ(bytes[5 + transformRecord], 4);

    SkinnedMeshRenderer* target = NewRenderer("copy", SkinnedMesh());
    Transform* own = target->get_transform();
    // Moving the renderer away from the origin makes world and local placement differ. The first
    // bone at world (1, 2, 3) must get the local position (-9, 2, 3); a parenting step that kept
    // local values would put it at world (11, 2, 3) instead.
    own->set_localPosition(Vector3{10, 0, 0});
    FillRenderer(bytes, target);

    const std::vector<Transform*> bones = BonesOf(target);
    ASSERT_EQ(bones.size(), 2u);
    const Vector3 world[] = {{1, 2, 3}, {4, 5, 6}};
    for (std::size_t i = 0; i < bones.size(); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NE(bones[i], nullptr);
        EXPECT_NE(bones[i], BonesOf(source)[i]) << "a new game object per stored bone";
        EXPECT_EQ(bones[i]->get_parent(), own);
        EXPECT_EQ(Utf8Of(bones[i]->get_gameObject()->get_name()), kSaveKit2LoadedObjectName);
        ExpectNear(bones[i]->get_position(), world[i], "world position kept when parenting");
        ExpectNear(bones[i]->get_localPosition(), Vector3{world[i].x - 10, world[i].y, world[i].z},
                   "local position under the renderer");
    }
    const Bounds bounds = target->get_localBounds();
    ExpectNear(bounds.m_Center, Vector3{0.5f, 0.5f, 0}, "bounds centre");
    ExpectNear(bounds.m_Extents, Vector3{1, 2, 3}, "bounds extents");
    EXPECT_EQ(target->get_quality(), SkinQuality::Bone2);
    auto* mesh = static_cast<ManagedMesh*>(target->get_sharedMesh());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->get_vertexCount(), 4);
    EXPECT_EQ(mesh->GetBindposeCount(), 2);
    // The target's weight was not set by the test, so 30 can come only from the record. The fill
    // has to assign the mesh first, since the weight belongs to one of its channels.
    EXPECT_FLOAT_EQ(target->GetBlendShapeWeight(0), 30.0f);
}

TEST_F(SaveKit2ComponentRecordTest, ARendererRecordWithoutAPresentByteChangesNothing)
{
    // The target starts fully rigged, so a fill that cleared or overwrote anything would show up
    // in its bones or quality. The two bytes after the 0 must stay unread.
    SkinnedMeshRenderer* target = RiggedRenderer();
    SaveKit2Reader reader(Bytes{0, 9, 9}, MemorySettings());
    std::any into(target);
    SaveKit2Type::TypeFor<SkinnedMeshRenderer*>()->Fill(reader, into);
    EXPECT_EQ(reader.Binary().Remaining(), 2);
    EXPECT_EQ(BonesOf(target).size(), 2u);
    EXPECT_EQ(target->get_quality(), SkinQuality::Bone2);
}

TEST_F(SaveKit2ComponentRecordTest, BadRendererRecordsAndValuesFailWithTheKitsErrors)
{
    SkinnedMeshRenderer* source = RiggedRenderer();
    const Bytes full = WrittenRenderer(source);
    // The targets have a mesh of their own. A renderer without one raises an error even on a
    // complete record, as shown further down, and that would hide a cut that went unnoticed.
    for (std::size_t length = 1; length < full.size(); ++length)
    {
        SCOPED_TRACE(length);
        KindRaisedBy(
            [&]
            { FillRenderer(Bytes(full.begin(), full.begin() + length), NewRenderer("t", SkinnedMesh())); });
    }
    // Bone counts no data could hold, or negative.
    for (std::uint8_t top : {0x7F, 0xFF})
    {
        Bytes huge = full;
        // With the top byte 0x7F the count reads as 2147483647, with 0xFF as -1. Both must be
        // refused with kFormat, before the count is used to make bones.
        huge[1] = huge[2] = huge[3] = 0xFF;
        huge[4] = top;
        EXPECT_EQ(KindRaisedBy([&] { FillRenderer(huge, NewRenderer("t", SkinnedMesh())); }),
                  SaveKit2ErrorKind::kFormat);
    }

    // A renderer without a mesh: the fill applies the bones, bounds and quality, then fails.
    SkinnedMeshRenderer* bare = NewRenderer("bare", nullptr);
    EXPECT_EQ(KindRaisedBy([&] { FillRenderer(full, bare); }), SaveKit2ErrorKind::kNullReference);
    // The fill is not undone on failure: what was applied before the mesh step stays on the
    // renderer.
    EXPECT_EQ(BonesOf(bare).size(), 2u);
    EXPECT_EQ(bare->get_quality(), SkinQuality::Bone2);
    // The bones that the failed fill left behind are alive, so this error comes from the missing
    // mesh.
    EXPECT_EQ(KindRaisedBy([&] { WrittenRenderer(bare); }), SaveKit2ErrorKind::kNullReference);

    // A destroyed bone cannot be written.
    SkinnedMeshRenderer* broken = RiggedRenderer();
    // Just the second bone is destroyed; the first stays valid, so the writer has to check the
    // bones one by one.
    RazezAraruz::Object::DestroyImmediate(BonesOf(broken)[1]->get_gameObject());
    EXPECT_EQ(KindRaisedBy([&] { WrittenRenderer(broken); }), SaveKit2ErrorKind::kNullReference);

    EXPECT_EQ(KindRaisedBy(
                  [&]
                  {
                      SaveKit2Reader reader(full, MemorySettings());
                      // A std::any holding a string is not an object at all, so the fill must
                      // report the cast error instead of treating the value as a renderer.
                      std::any notARenderer(std::string("body"));
                      SaveKit2Type::TypeFor<SkinnedMeshRenderer*>()->Fill(reader, notARenderer);
                  }),
              SaveKit2ErrorKind::kInvalidCast);
}
} // namespace
