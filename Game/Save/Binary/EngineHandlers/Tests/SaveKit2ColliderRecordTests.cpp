// The collider records of binary saves: each 3D collider kind round trips member by member with its
// counted size, both as a new component and filled into an existing one; a fill applies as many
// fields as the record's count names; the mesh collider stores its mesh without tangents and leaves
// the writer's tangents option off; the 2D polygon collider keeps the target's path count; and
// missing meshes, values of other kinds and truncated records fail with the kit's own errors.
#include "Game/Save/Binary/EngineHandlers/Tests/SaveKit2PhysicsTest.h"

#include "Game/Save/Binary/EngineHandlers/SaveKit2UserTypes.h"
#include "Game/Save/Binary/SaveKit2.h"
#include "Game/Save/Binary/SaveKit2Format.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Modules/Physics2D/PolygonCollider2D.h"
#include "Tests/LogCapture.h"

#include <cstring>
#include <functional>
#include <string>

using namespace RazezAraruz;

namespace
{
// The comparison is exact, with no tolerance: the tests expect a float to come back from a record
// bit for bit. A NaN would not equal itself here, so test values must be ordinary numbers.
bool Same(const Vector3& a, const Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool Same(const Vector2& a, const Vector2& b)
{
    return a.x == b.x && a.y == b.y;
}

// Writes, fills and sets up colliders for the tests below. The Set helpers choose values that
// binary floats hold exactly, such as 0.75 and -1.25, because the results are compared with ==
// rather than within a tolerance.
class SaveKit2ColliderRecordTest : public SaveKit2PhysicsTest
{
protected:
    template <typename T>
    static Bytes Written(T* value, const SaveKit2Settings& settings = MemorySettings())
    {
        // WriteValue is called with the static type T*, so a null pointer still names its collider
        // kind. The error tests rely on this when they write a null BoxCollider*.
        return WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(value); }, settings);
    }
    // Fills `target` from the bytes; the bytes the fill left unread.
    template <typename T>
    static std::size_t FillFrom(const Bytes& bytes, T* target)
    {
        // The handler is looked up by T* and called directly on the reader, with no file or tag
        // around the record. The std::any holds exactly a T*, the same type the handler is looked
        // up by. What remains in the reader shows how much the fill consumed: 0 means it took the
        // whole record.
        SaveKit2Reader reader(bytes, MemorySettings());
        std::any into(target);
        SaveKit2Type::TypeFor<T*>()->Fill(reader, into);
        return static_cast<std::size_t>(reader.Binary().Remaining());
    }
    static Bytes FloatBytes(float value)
    {
        // Copies the float's four bytes in the machine's own byte order, which hand-made records
        // need in order to look like written ones.
        Bytes bytes(4);
        std::memcpy(bytes.data(), &value, 4);
        return bytes;
    }
    // Twelve bytes in the order x, y, z, matching how a centre or size sits in a record.
    static Bytes VectorBytes(Vector3 v) { return Concat({FloatBytes(v.x), FloatBytes(v.y), FloatBytes(v.z)}); }

    // The trigger flag is set to true because a new collider starts with false; a record that lost
    // the flag would then show up in the comparison. The argument is returned so that creation and
    // setup fit in one expression.
    BoxCollider* SetBox(BoxCollider* box)
    {
        box->set_center(Vector3{0.5f, -1.25f, 2.0f});
        box->set_size(Vector3{3.0f, 0.75f, 1.5f});
        box->set_isTrigger(true);
        return box;
    }
    SphereCollider* SetSphere(SphereCollider* sphere)
    {
        sphere->set_center(Vector3{-0.5f, 0.25f, 4.0f});
        sphere->set_radius(2.5f);
        sphere->set_isTrigger(true);
        return sphere;
    }
    CapsuleCollider* SetCapsule(CapsuleCollider* capsule)
    {
        capsule->set_center(Vector3{1.0f, 2.0f, -3.0f});
        capsule->set_radius(0.75f);
        capsule->set_height(4.5f);
        capsule->set_direction(2);
        capsule->set_isTrigger(true);
        return capsule;
    }
};

// Each kind: the record's size, then a read as a new component and a fill into a default one, both
// equal to the source member by member.
TEST_F(SaveKit2ColliderRecordTest, EachColliderKindRoundTripsMemberByMember)
{
    {
        BoxCollider* source = SetBox(NewWith<BoxCollider>("box"));
        const Bytes bytes = Written(source);
        // One count byte, 12 bytes of centre, 12 bytes of size and one trigger byte: 1 + 12 + 12 +
        // 1 = 26.
        EXPECT_EQ(bytes.size(), 26u);
        EXPECT_EQ(bytes[0], 3u) << "the count byte";
        // Both ways of loading share one set of checks. The first element is already complete when
        // the loop starts, while the second is still a default collider that the loop body has to
        // fill before it is compared.
        for (BoxCollider* back : {Read<BoxCollider*>(bytes), NewWith<BoxCollider>("into")})
        {
            ASSERT_NE(back, nullptr);
            // The object's name tells the two elements apart: "into" was made by the test and
            // still needs its fill, while the component made by the read carries the kit's own
            // name for loaded objects.
            if (Utf8Of(back->get_gameObject()->get_name()) == "into")
            {
                EXPECT_EQ(FillFrom(bytes, back), 0u);
            }
            else
            {
                EXPECT_EQ(Utf8Of(back->get_gameObject()->get_name()), kSaveKit2LoadedObjectName);
            }
            EXPECT_TRUE(Same(back->get_center(), source->get_center()));
            EXPECT_TRUE(Same(back->get_size(), source->get_size()));
            EXPECT_EQ(back->get_isTrigger(), source->get_isTrigger());
        }
    }
    {
        SphereCollider* source = SetSphere(NewWith<SphereCollider>("sphere"));
        const Bytes bytes = Written(source);
        // The radius takes 4 bytes where the box has a 12-byte size: 1 + 12 + 4 + 1 = 18.
        EXPECT_EQ(bytes.size(), 18u);
        for (SphereCollider* back : {Read<SphereCollider*>(bytes), NewWith<SphereCollider>("into")})
        {
            ASSERT_NE(back, nullptr);
            if (Utf8Of(back->get_gameObject()->get_name()) == "into")
            {
                EXPECT_EQ(FillFrom(bytes, back), 0u);
            }
            EXPECT_TRUE(Same(back->get_center(), source->get_center()));
            EXPECT_EQ(back->get_radius(), 2.5f);
            EXPECT_TRUE(back->get_isTrigger());
        }
    }
    {
        CapsuleCollider* source = SetCapsule(NewWith<CapsuleCollider>("capsule"));
        const Bytes bytes = Written(source);
        // Radius, height and direction take 4 bytes each: 1 + 12 + 4 + 4 + 4 + 1 = 26. This
        // happens to equal the box's size, so the length alone does not tell the two kinds apart.
        EXPECT_EQ(bytes.size(), 26u);
        for (CapsuleCollider* back : {Read<CapsuleCollider*>(bytes), NewWith<CapsuleCollider>("into")})
        {
            ASSERT_NE(back, nullptr);
            if (Utf8Of(back->get_gameObject()->get_name()) == "into")
            {
                EXPECT_EQ(FillFrom(bytes, back), 0u);
            }
            EXPECT_TRUE(Same(back->get_center(), source->get_center()));
            EXPECT_EQ(back->get_radius(), 0.75f);
            EXPECT_EQ(back->get_height(), 4.5f);
            EXPECT_EQ(back->get_direction(), 2);
            EXPECT_TRUE(back->get_isTrigger());
        }
    }
}

// Records made by hand: a count below the table applies only the first fields; a count above it
// applies the table and leaves the extra bytes unread; a count of 0 changes nothing.
TEST_F(SaveKit2ColliderRecordTest, AFillAppliesTheFieldsItsCountNames)
{
    const Vector3 centre{7.0f, 8.0f, 9.0f};
    const Vector3 size{0.5f, 0.25f, 0.125f};
    struct Case
    {
        std::uint8_t count;
        bool centreSet, sizeSet, triggerSet;
        // Bytes left in the 26-byte record after the named fields. Count 1 reads the count byte
        // and the centre, so 26 - 1 - 12 = 13 remain; count 2 also takes the size and leaves the
        // trigger byte.
        std::size_t unread;
    };
    for (const Case& c : {Case{0, false, false, false, 25}, Case{1, true, false, false, 13},
                          Case{2, true, true, false, 1}, Case{3, true, true, true, 0},
                          Case{9, true, true, true, 0}})
    {
        SCOPED_TRACE(int(c.count));
        // The same full record is used for each case and just the count byte differs, so a field
        // that stays unchanged was skipped because of the count and not because its data was
        // absent.
        Bytes record = Concat({Bytes{c.count}, VectorBytes(centre), VectorBytes(size), Bytes{1}});
        // The two added bytes stand where a fourth field would begin. A fill that believed the
        // count of 9 would try to read them, or run past the end.
        if (c.count == 9)
            record.insert(record.end(), {0xAB, 0xCD});
        // A new box per case keeps the values applied by one case from passing as the result of
        // the next. Its defaults are read before the fill, since a skipped field must still hold
        // them afterwards.
        BoxCollider* box = NewWith<BoxCollider>("partial");
        const Vector3 centreBefore = box->get_center();
        const Vector3 sizeBefore = box->get_size();
        const std::size_t left = FillFrom(record, box);
        // The count of 9 has 0 in the table, which does not include the two added bytes, so 2 is
        // expected for that case.
        EXPECT_EQ(left, c.count == 9 ? 2u : c.unread);
        EXPECT_TRUE(Same(box->get_center(), c.centreSet ? centre : centreBefore));
        EXPECT_TRUE(Same(box->get_size(), c.sizeSet ? size : sizeBefore));
        // The stored trigger byte is 1 and a new box has the flag off, so the flag itself shows
        // whether the third field was applied.
        EXPECT_EQ(box->get_isTrigger(), c.triggerSet);
    }
}

// Writes the collider and then its mesh on its own through one writer, and reads both back through
// one reader. The second value shows that the changed tangents option outlives the collider's
// record.
TEST_F(SaveKit2ColliderRecordTest, AMeshColliderStoresItsMeshWithoutTangents)
{
    MeshCollider* source = NewWith<MeshCollider>("ramp");
    RazezAraruz::Mesh* mesh = NewTetrahedron();
    source->set_sharedMesh(mesh);
    source->set_convex(true);
    source->set_isTrigger(true);
    ASSERT_EQ(source->get_sharedMesh(), mesh);

    SaveKit2Settings settings = MemorySettings();
    // This must hold first: if the option were already off, finding it off after the write would
    // prove nothing about the collider's handler.
    ASSERT_TRUE(settings.meshOptions[3]) << "tangents are on by default";
    SaveKit2Writer writer(settings);
    writer.WriteValue(source);
    EXPECT_FALSE(writer.Settings().meshOptions[3]) << "the writer keeps tangents off for later meshes";
    // Marks where the collider's record ends and the separately written mesh begins. After the
    // fill, the unread bytes must be exactly those of that second mesh.
    const std::size_t colliderEnd = writer.Bytes().size();
    writer.WriteValue(mesh);
    const Bytes bytes = writer.Bytes();

    SaveKit2Reader reader(bytes, MemorySettings());
    MeshCollider* target = NewWith<MeshCollider>("target");
    // The target gets a mesh of its own beforehand, so the test can tell a replaced mesh from one
    // that was filled in place.
    RazezAraruz::Mesh* old = NewTetrahedron();
    target->set_sharedMesh(old);
    std::any into(target);
    SaveKit2Type::TypeFor<MeshCollider*>()->Fill(reader, into);
    EXPECT_EQ(static_cast<std::size_t>(reader.Binary().Remaining()), bytes.size() - colliderEnd);
    RazezAraruz::Mesh* back = Made(static_cast<RazezAraruz::Mesh*>(target->get_sharedMesh()));
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, old) << "the record brings a new mesh";
    EXPECT_TRUE(target->get_convex());
    EXPECT_TRUE(target->get_isTrigger());
    const auto vertices = Values<Vector3>(back->get_vertices());
    const auto expected = Values<Vector3>(mesh->get_vertices());
    ASSERT_EQ(vertices.size(), expected.size());
    for (std::size_t i = 0; i < vertices.size(); ++i)
        EXPECT_TRUE(Same(vertices[i], expected[i])) << i;
    EXPECT_EQ(Values<std::int32_t>(back->get_triangles()), Values<std::int32_t>(mesh->get_triangles()));
    EXPECT_EQ(scripting::ArrayLength(back->get_tangents()), 0u) << "no tangents were stored";

    // The mesh written after the collider through the same writer lacks tangents too.
    RazezAraruz::Mesh* later = Made(reader.ReadValue<RazezAraruz::Mesh*>());
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(scripting::ArrayLength(later->get_tangents()), 0u);
    // The four vertices of the tetrahedron show that the missing tangents belong to a complete
    // mesh and not to an empty one.
    EXPECT_EQ(scripting::ArrayLength(later->get_vertices()), 4u);
}

TEST_F(SaveKit2ColliderRecordTest, APolygonColliderReadsBackEveryStoredPath)
{
    RazezAraruz::PolygonCollider2D* source = NewWith<RazezAraruz::PolygonCollider2D>("shape");
    ASSERT_NE(source, nullptr);
    auto* native = static_cast<::PolygonCollider2D*>(NativePtrFromManagedObject(source));
    // The three paths are created through the native object first, so that indexes 0 to 2 exist
    // when the loop below sets them.
    native->SetPathCount(3);
    // The paths have 3, 4 and 3 points, so a reader that reused one path's length for the next
    // would fail the size check.
    const std::vector<std::vector<Vector2>> paths = {
        {{0, 0}, {2, 0}, {1, 2}}, {{5, 5}, {6, 5}, {6, 6}, {5, 6}}, {{-3, -3}, {-2, -3}, {-2, -2}}};
    for (std::int32_t i = 0; i < 3; ++i)
        source->SetPath(i, ArrayOf<Vector2>(paths[i]));
    source->set_isTrigger(true);
    source->set_offset(Vector2{0.5f, -0.25f});
    source->set_usedByEffector(true);
    const Bytes bytes = Written(source);
    EXPECT_EQ(bytes[0], 1u) << "the present byte";

    RazezAraruz::PolygonCollider2D* target = NewWith<RazezAraruz::PolygonCollider2D>("target");
    // A new collider has a single path, so the fill has to raise the path count to 3 before it can
    // store paths 1 and 2.
    ASSERT_EQ(target->get_pathCount(), 1);
    LogCapture capture;
    EXPECT_EQ(FillFrom(bytes, target), 0u);
    // Shared by the fill and the read. It returns nothing because the ASSERT macros leave the
    // enclosing function with a plain return; a failed one ends this lambda and not the test.
    const auto expectPaths = [&](RazezAraruz::PolygonCollider2D* collider, const char* what)
    {
        ASSERT_EQ(collider->get_pathCount(), 3) << what;
        for (std::int32_t p = 0; p < 3; ++p)
        {
            const auto back = Values<Vector2>(collider->GetPath(p));
            const auto& expected = paths[static_cast<std::size_t>(p)];
            ASSERT_EQ(back.size(), expected.size()) << what << " path " << p;
            for (std::size_t i = 0; i < back.size(); ++i)
                EXPECT_TRUE(Same(back[i], expected[i])) << what << " path " << p << " point " << i;
        }
    };
    expectPaths(target, "a fill into a collider of one path");
    EXPECT_EQ(capture.Count("is dropped"), 0u);
    EXPECT_TRUE(target->get_isTrigger());
    EXPECT_TRUE(Same(target->get_offset(), Vector2{0.5f, -0.25f}));
    EXPECT_TRUE(target->get_usedByEffector());

    // A read makes a new collider and gives it every stored path.
    RazezAraruz::PolygonCollider2D* made = Read<RazezAraruz::PolygonCollider2D*>(bytes);
    ASSERT_NE(made, nullptr);
    expectPaths(made, "a read");

    // A collider with more paths than the record takes the record's count: one stored path leaves one.
    native->SetPathCount(1);
    // The source now holds just its first path, the triangle of 3 points, so this record is
    // shorter than the earlier one and must shrink the four-path target below.
    const Bytes single = Written(source);
    RazezAraruz::PolygonCollider2D* wide = NewWith<RazezAraruz::PolygonCollider2D>("wide");
    static_cast<::PolygonCollider2D*>(NativePtrFromManagedObject(wide))->SetPathCount(4);
    EXPECT_EQ(FillFrom(single, wide), 0u);
    ASSERT_EQ(wide->get_pathCount(), 1);
    EXPECT_EQ(Values<Vector2>(wide->GetPath(0)).size(), paths[0].size());

    // A record starting with 0 changes nothing.
    RazezAraruz::PolygonCollider2D* untouched = NewWith<RazezAraruz::PolygonCollider2D>("untouched");
    const auto before = Values<Vector2>(untouched->GetPath(0));
    // The fill consumes the leading 0 and stops, leaving two bytes. Those bytes are 1, so a fill
    // that carried on would be likely to turn the trigger on, which the next check would catch.
    EXPECT_EQ(FillFrom(Bytes{0, 1, 1}, untouched), 2u);
    EXPECT_FALSE(untouched->get_isTrigger());
    EXPECT_EQ(Values<Vector2>(untouched->GetPath(0)).size(), before.size());
}

// Write errors come first, then a wrong fill target, then damaged bytes. The kinds differ:
// kNullReference for an absent object, kInvalidCast for a target of another class and kFormat for
// a count the data cannot back.
TEST_F(SaveKit2ColliderRecordTest, BadColliderRecordsAndValuesFailWithTheKitsErrors)
{
    // A mesh collider without a mesh cannot be stored.
    MeshCollider* empty = NewWith<MeshCollider>("empty");
    EXPECT_EQ(RaisedKind([&] { Written(empty); }), SaveKit2ErrorKind::kNullReference);
    // A missing or destroyed collider.
    EXPECT_EQ(RaisedKind([&] { Written(static_cast<BoxCollider*>(nullptr)); }),
              SaveKit2ErrorKind::kNullReference);
    // The pointer stays non-null after the object is destroyed, so a plain null test in the writer
    // would not be enough to get this error.
    SphereCollider* gone = NewWith<SphereCollider>("gone");
    RazezAraruz::Object::DestroyImmediate(gone, false);
    EXPECT_EQ(RaisedKind([&] { Written(gone); }), SaveKit2ErrorKind::kNullReference);
    // A fill target of another collider kind.
    BoxCollider* box = SetBox(NewWith<BoxCollider>("box"));
    SphereCollider* sphere = NewWith<SphereCollider>("sphere");
    EXPECT_EQ(RaisedKind(
                  [&]
                  {
                      SaveKit2Reader reader(Written(box), MemorySettings());
                      // The std::any holds a Component* here, so its held type says nothing about
                      // the collider kind. The handler has to look at the object's own class to
                      // find that it is a sphere.
                      std::any into(static_cast<RazezAraruz::Component*>(sphere));
                      SaveKit2Type::TypeFor<BoxCollider*>()->Fill(reader, into);
                  }),
              SaveKit2ErrorKind::kInvalidCast);
    // A truncated record.
    Bytes cut = Written(box);
    // Ten bytes hold the count and nine bytes of the centre, so the data ends inside the third
    // float. Some error is required here, without fixing which kind.
    cut.resize(10);
    EXPECT_NE(RaisedKind([&] { FillFrom(cut, NewWith<BoxCollider>("cut")); }), SaveKit2ErrorKind::kNone);
    // A polygon record naming more paths than its bytes hold makes nothing.
    RazezAraruz::PolygonCollider2D* polygon = NewWith<RazezAraruz::PolygonCollider2D>("polygon");
    // The bytes before the path count form a valid start: the present byte, one flag, two floats
    // and another flag. The count then claims 2147483647 paths with no bytes behind it.
    const Bytes huge = Concat({Bytes{1, 0}, FloatBytes(0), FloatBytes(0), Bytes{0}, Int32Bytes(0x7FFFFFFF)});
    EXPECT_EQ(RaisedKind([&] { FillFrom(huge, polygon); }), SaveKit2ErrorKind::kFormat);
    // The target still has its one default path, so the count was refused before it could resize
    // the collider.
    EXPECT_EQ(polygon->get_pathCount(), 1);
}

TEST_F(SaveKit2ColliderRecordTest, NoColliderHandlerIsLeftUnsupported)
{
    for (const char* text : {"RazezAraruz.BoxCollider", "RazezAraruz.CapsuleCollider", "RazezAraruz.MeshCollider",
                             "RazezAraruz.SphereCollider", "RazezAraruz.PolygonCollider2D"})
    {
        // Looks the handler up by the hash of the type's name. Comparing the handler's own text
        // afterwards makes sure the hash led to this type and not to another one.
        const SaveKit2Type* handler = SaveKit2Type::TypeForHash(static_cast<std::int32_t>(SaveKit2TypeHash(std::string_view(text))));
        ASSERT_NE(handler, nullptr) << text;
        EXPECT_EQ(handler->TypeText(), text);
    }
    // The capture starts before the save and is checked after the load, so a "not supported"
    // message from either direction fails the test. The shared tag is what lets the load find the
    // value that was saved.
    LogCapture capture;
    SphereCollider* sphere = SetSphere(NewWith<SphereCollider>("sphere"));
    EXPECT_TRUE(SaveKit2::Save(sphere, "colliders.dat?tag=sphere"));
    SphereCollider* into = NewWith<SphereCollider>("into");
    EXPECT_TRUE(SaveKit2::LoadInto("colliders.dat?tag=sphere", into));
    EXPECT_EQ(into->get_radius(), 2.5f);
    EXPECT_EQ(capture.Count("not supported"), 0u);
}
} // namespace
