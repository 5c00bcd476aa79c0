// The handlers of engine types in binary saves: the registered table, value records byte for byte,
// shared key bytes, and the handlers that keep the base's unsupported-type behaviour.

#include "Game/Save/Binary/EngineHandlers/SaveKit2EngineTypes.h"
#include "Game/Save/Binary/EngineHandlers/SaveKit2UserTypes.h"
#include "Game/Save/Binary/Tests/SaveKit2TestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"

#include <cstring>

using namespace RazezAraruz;

namespace
{
// Rows are compared with the registered table by index, so their order is part of what is checked:
// the 43 built-in handlers first, then the 6 user types. A handler added to the table needs a row
// at the same position here, because the loop runs to the size of the registered table and indexes
// the rows with it.
TEST_F(SaveKit2Test, TheRegistrationHoldsTheFortyThreeHandlersInOrder)
{
    struct Row
    {
        const char* text;
        // Zero is a real key byte (System.Byte has it), so absence needs a negative marker. Keys
        // are not unique: 21, 32 and 34 each appear in more than one row.
        int key;             // -1: none
        const char* handler; // the handler's class; null: not checked
    } rows[] = {
        {"RazezAraruz.Texture2D", 17, "SaveKit2Texture2DType"},
        {"RazezAraruz.BoneWeight", 33, "SaveKit2BoneWeightType"},
        {"RazezAraruz.Bounds", 30, "SaveKit2BoundsType"},
        {"RazezAraruz.Color", 13, "SaveKit2ColorType"},
        {"RazezAraruz.Color32", 26, "SaveKit2Color32Type"},
        {"System.DateTime", -1, "SaveKit2DateTimeType"},
        {"SaveKit2AutoSaveManager", -1, "SaveKit2AutoSaveManagerType"},
        {"System.Enum", 32, "SaveKit2EnumType"},
        {"RazezAraruz.Gradient", -1, "SaveKit2GradientType"},
        {"RazezAraruz.GradientAlphaKey", -1, "SaveKit2GradientAlphaKeyType"},
        {"RazezAraruz.GradientColorKey", -1, "SaveKit2GradientColorKeyType"},
        {"RazezAraruz.Material", 27, "SaveKit2MaterialType"},
        {"RazezAraruz.Matrix4x4", 32, "SaveKit2Matrix4x4Type"},
        {"RazezAraruz.Mesh", 15, "SaveKit2MeshType"},
        {"RazezAraruz.Quaternion", 14, "SaveKit2QuaternionType"},
        {"RazezAraruz.Rect", 29, "SaveKit2RectType"},
        {"RazezAraruz.Sprite", 31, "SaveKit2SpriteType"},
        {"RazezAraruz.Texture", -1, "SaveKit2TextureType"},
        {"RazezAraruz.Vector2", 10, "SaveKit2Vector2Type"},
        {"RazezAraruz.Vector3", 11, "SaveKit2Vector3Type"},
        {"RazezAraruz.Vector4", 12, "SaveKit2Vector4Type"},
        {"RazezAraruz.BoxCollider", 22, "SaveKit2BoxColliderType"},
        {"RazezAraruz.CapsuleCollider", 23, "SaveKit2CapsuleColliderType"},
        {"RazezAraruz.MeshCollider", 24, "SaveKit2MeshColliderType"},
        {"RazezAraruz.PolygonCollider2D", 21, "SaveKit2PolygonCollider2DType"},
        {"RazezAraruz.SkinnedMeshRenderer", 34, "SaveKit2SkinnedMeshRendererType"},
        {"RazezAraruz.SphereCollider", 21, "SaveKit2SphereColliderType"},
        {"RazezAraruz.Transform", 16, "SaveKit2TransformType"},
        {"System.Boolean", 9, "SaveKit2BoolType"},
        {"System.Byte", 0, "SaveKit2ByteType"},
        {"System.Char", 19, "SaveKit2CharType"},
        {"System.Decimal", 34, "SaveKit2DecimalType"},
        {"System.Double", 8, "SaveKit2DoubleType"},
        {"System.Single", 6, "SaveKit2FloatType"},
        {"System.Int32", 2, "SaveKit2IntType"},
        {"System.Int64", 7, "SaveKit2LongType"},
        {"System.Object", -1, "SaveKit2ObjectType"},
        {"System.SByte", 32, "SaveKit2SbyteType"},
        {"System.Int16", 4, "SaveKit2ShortType"},
        {"System.String", 1, "SaveKit2StringType"},
        {"System.UInt32", 3, "SaveKit2UintType"},
        {"System.UInt64", 20, "SaveKit2UlongType"},
        {"System.UInt16", 5, "SaveKit2UshortType"},
        // The user types after the built-in ones.
        {"RazezAraruz.CanvasRenderer", -1, nullptr},
        {"RazezAraruz.LineRenderer", -1, nullptr},
        {"RazezAraruz.RectTransform", -1, nullptr},
        {"RazezAraruz.UI.Text", -1, nullptr},
        {"RazezAraruz.AudioClip", -1, nullptr},
        {"RazezAraruz.GameObject", -1, nullptr},
    };
    std::vector<const SaveKit2Type*> all = SaveKit2Type::All();
    // Asserted rather than expected, since the loop below uses the same index for both tables and
    // a different size would pair the wrong rows.
    ASSERT_EQ(all.size(), kSaveKit2HandlerCount + kSaveKit2UserTypeCount);
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        SCOPED_TRACE(rows[i].text);
        EXPECT_EQ(all[i]->TypeText(), rows[i].text);
        EXPECT_EQ(all[i]->KeyByte(), rows[i].key < 0 ? kSaveKit2NoKeyByte : rows[i].key);
        // The hash is taken over the full type text and compared as a signed 32-bit value, hence
        // the cast.
        EXPECT_EQ(all[i]->Hash(),
                  static_cast<std::int32_t>(SaveKit2TypeHash(std::string_view(rows[i].text))));
        if (rows[i].handler != nullptr)
        {
            // The run-time type's mangled name holds the class name preceded by its length.
            const SaveKit2Type& handler = *all[i];
            // The table hands out base pointers. Applying typeid to a reference to a polymorphic
            // object gives the class of the object itself, which is how the concrete handler is
            // recognised.
            const std::string runTimeName = typeid(handler).name();
            // For SaveKit2ColorType, which has 17 letters, the text searched for is
            // "17SaveKit2ColorType". The length in front keeps a class whose name merely ends in
            // the same letters from matching.
            const std::string expected = std::to_string(std::strlen(rows[i].handler)) + rows[i].handler;
            EXPECT_NE(runTimeName.find(expected), std::string::npos)
                << rows[i].handler << " vs " << runTimeName;
        }
    }
    // Typed look-ups use the C++ type as the game code holds it: a value type such as Vector3 by
    // itself, an engine object such as Transform as a pointer.
    EXPECT_EQ(SaveKit2Type::TypeFor<Vector3>()->TypeText(), "RazezAraruz.Vector3");
    EXPECT_EQ(SaveKit2Type::TypeFor<Transform*>()->KeyByte(), 16);
}

// When several handlers share a key byte, the key alone resolves to the earliest row: 21 gives the
// polygon collider before the sphere collider, 34 the skinned mesh renderer before System.Decimal,
// 32 System.Enum before Matrix4x4 and System.SByte.
TEST_F(SaveKit2Test, SharedKeyBytesResolveInTableOrderUnlessTheSlotHoldsAnother)
{
    EXPECT_EQ(SaveKit2Type::TypeForKey(21)->TypeText(), "RazezAraruz.PolygonCollider2D");
    EXPECT_EQ(SaveKit2Type::TypeForKey(34)->TypeText(), "RazezAraruz.SkinnedMeshRenderer");
    EXPECT_EQ(SaveKit2Type::TypeForKey(32)->TypeText(), "System.Enum");
    // Called for its side effect, so the result is dropped. The typed look-up puts Matrix4x4 in
    // the slot of key 32, and the next look-up by that key gives it in place of System.Enum. The
    // check for System.Enum therefore has to come before this line.
    SaveKit2Type::TypeFor<Matrix4x4>();
    EXPECT_EQ(SaveKit2Type::TypeForKey(32)->TypeText(), "RazezAraruz.Matrix4x4");
}

// Gives the value's bare record, with no entry name or type in front, so the expected bytes in the
// tests are the handler's own output: 12 bytes for a Vector3, 4 for a Color32.
template <typename T>
Bytes Record(const T& value)
{
    return WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(value); });
}

// Copies each float as it lies in memory, so the expectation is in the byte order of the machine
// running the test. The Vector3 check spells its bytes out instead and so pins the order down as
// little-endian.
Bytes FloatBytes(std::initializer_list<float> values)
{
    Bytes bytes;
    for (float value : values)
    {
        std::uint8_t raw[4];
        std::memcpy(raw, &value, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
    }
    return bytes;
}

// Unlike Record, this goes through a named entry, so the entry's header and the look-up by name
// are exercised together with the value's record.
template <typename T>
T RecordRoundTrip(const T& value)
{
    Bytes bytes = WrittenBytes([&](SaveKit2Writer& writer) { writer.Write(value, "v"); });
    SaveKit2Reader reader(bytes, MemorySettings());
    return reader.Read<T>("v");
}

TEST_F(SaveKit2Test, EngineValueRecordsHaveTheirBytes)
{
    // 1.0f is 0x3F800000, stored low byte first as 00 00 80 3F; 2 and 3 end in 00 40 and 40 40 in
    // the same way.
    EXPECT_EQ(Record(Vector3{1, 2, 3}), (Bytes{0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40}));
    Matrix4x4 identity{};
    identity.m00 = identity.m11 = identity.m22 = identity.m33 = 1.0f;
    Bytes matrix = Record(identity);
    ASSERT_EQ(matrix.size(), 64u);
    // Elements 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix. They are the same in row and
    // in column order, so an identity matrix checks the size and the diagonal but not which of the
    // two orders is stored.
    for (std::size_t i = 0; i < 16; ++i)
    {
        float element;
        std::memcpy(&element, matrix.data() + 4 * i, 4);
        EXPECT_EQ(element, (i % 5 == 0) ? 1.0f : 0.0f) << i;
    }
    BoneWeight weight{};
    weight.m_Weight0 = 0.5f;
    weight.m_BoneIndex0 = 3;
    weight.m_BoneIndex3 = 9;
    // The four bone indices come first and the four weights after them, the reverse of the
    // struct's own member order, so the record is not a plain copy of the struct's memory.
    EXPECT_EQ(Record(weight), Concat({Int32Bytes(3), Int32Bytes(0), Int32Bytes(0), Int32Bytes(9),
                                      FloatBytes({0.5f, 0, 0, 0})}));
    // The struct holds the centre and the extents, but the record holds the centre and the full
    // size. Extents of 0.5, 1 and 1.5 are therefore stored doubled, as 1, 2 and 3.
    Bounds bounds{Vector3{1, 2, 3}, Vector3{0.5f, 1, 1.5f}};
    EXPECT_EQ(Record(bounds), FloatBytes({1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(Record(Color32{1, 2, 3, 4}), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(Record(Color{0.25f, 0.5f, 0.75f, 1}), FloatBytes({0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(Record(GradientColorKey{Color{1, 0, 0, 1}, 0.5f}), FloatBytes({1, 0, 0, 1, 0.5f}));
}

TEST_F(SaveKit2Test, EngineValuesRoundTrip)
{
    Vector2 v2 = RecordRoundTrip(Vector2{1.5f, -2});
    EXPECT_EQ(v2.x, 1.5f);
    EXPECT_EQ(v2.y, -2);
    Quaternion q = RecordRoundTrip(Quaternion{0, 0.5f, 0, 0.75f});
    EXPECT_EQ(q.y, 0.5f);
    EXPECT_EQ(q.w, 0.75f);
    Rect rect = RecordRoundTrip(Rect{1, 2, 3, 4});
    EXPECT_EQ(rect.m_Height, 4);
    // The size in the record has to be halved again on reading: the z extent 6 is written as 12
    // and must come back as 6.
    Bounds bounds = RecordRoundTrip(Bounds{Vector3{1, 2, 3}, Vector3{4, 5, 6}});
    EXPECT_EQ(bounds.m_Extents.z, 6);
    BoneWeight weight{0.1f, 0.2f, 0.3f, 0.4f, 1, 2, 3, 4};
    BoneWeight back = RecordRoundTrip(weight);
    // Comparing memory covers all eight fields at once, and is exact even for weights such as
    // 0.1f, because the record keeps the bits of each float.
    EXPECT_EQ(std::memcmp(&back, &weight, sizeof weight), 0);
    std::vector<Vector3> path{{1, 2, 3}, {4, 5, 6}};
    std::vector<Vector3> pathBack = RecordRoundTrip(path);
    ASSERT_EQ(pathBack.size(), 2u);
    EXPECT_EQ(pathBack[1].y, 5);
    // ReadObject is given no type, so the handler comes from what the entry itself records. The
    // any_cast throws if the value comes back as anything but a Color32.
    Color32 colour = std::any_cast<Color32>(
        [&]
        {
            Bytes bytes = WrittenBytes(
                [](SaveKit2Writer& writer) {
                    writer.Write(Color32{9, 8, 7, 6}, "c");
                });
            SaveKit2Reader reader(bytes, MemorySettings());
            return reader.ReadObject("c");
        }());
    EXPECT_EQ(colour.b, 7);
}

// A value written through `std::any` is stored by its runtime type's handler, byte for byte as the
// value written directly; it reads back typed and as `std::any`, and a typed read of another type
// is refused. An entry the object handler boxed (with the value's hash inside) still reads typed.
TEST_F(SaveKit2Test, ValuesWrittenAsObjectsAreStoredByTheirOwnHandler)
{
    const Vector3 position{1.5f, -2, 3};
    Bytes boxed = WrittenBytes(
        [&](SaveKit2Writer& writer)
        {
            writer.Write(std::any(std::int64_t{7}), "long");
            writer.Write(std::any(0.25), "double");
            writer.Write(std::any(position), "vector");
        });
    Bytes direct = WrittenBytes(
        [&](SaveKit2Writer& writer)
        {
            writer.Write(std::int64_t{7}, "long");
            writer.Write(0.25, "double");
            writer.Write(position, "vector");
        });
    // Whole buffers are compared, names and type marks included, so nothing in the data shows
    // which way a value was written.
    EXPECT_EQ(boxed, direct);

    SaveKit2Reader reader(boxed, MemorySettings());
    EXPECT_EQ(reader.Read<std::int64_t>("long"), 7);
    EXPECT_EQ(reader.Read<double>("double"), 0.25);
    const Vector3 back = reader.Read<Vector3>("vector");
    EXPECT_EQ(back.x, 1.5f);
    EXPECT_EQ(back.y, -2);
    EXPECT_EQ(back.z, 3);
    // The same entries are read a second time from the same reader, so a read by name must not use
    // the entry up.
    EXPECT_EQ(std::any_cast<std::int64_t>(reader.Read<std::any>("long")), 7);
    EXPECT_EQ(std::any_cast<double>(reader.Read<std::any>("double")), 0.25);
    EXPECT_EQ(std::any_cast<Vector3>(reader.Read<std::any>("vector")).z, 3);
    {
        // A refused read gives the default value and logs instead of throwing. The two wrong types
        // count two refusals, and a missing name is reported by a different message and gives an
        // empty std::any.
        LogCapture log;
        EXPECT_EQ(reader.Read<std::int32_t>("long"), 0);
        EXPECT_EQ(reader.Read<float>("vector"), 0.0f);
        EXPECT_EQ(log.Count("it is not read"), 2u);
        EXPECT_FALSE(reader.Read<std::any>("missing").has_value());
        EXPECT_EQ(log.Count("is not in"), 1u);
    }

    // The object handler's own record: the value's hash, then its record.
    const SaveKit2Type* object = SaveKit2Type::TypeFor<std::any>();
    ASSERT_NE(object, nullptr);
    Bytes older = WrittenBytes(
        [&](SaveKit2Writer& writer)
        {
            // The entry is written by hand with the object handler as its type, because Write
            // would pick the handler of the value inside the std::any.
            writer.WriteEntry("long", SaveKit2CollectionCode::kNone, object, nullptr,
                              [&](SaveKit2Writer& inner)
                              { inner.WritePlain(std::any(std::int64_t{33}), object); });
        });
    SaveKit2Reader olderReader(older, MemorySettings());
    EXPECT_EQ(olderReader.Read<std::int64_t>("long"), 33);
    EXPECT_EQ(std::any_cast<std::int64_t>(olderReader.Read<std::any>("long")), 33);
}

// The collider handlers store records now: a missing collider is the kit's null-reference failure,
// never the "not supported" log of a handler without records.
TEST_F(SaveKit2Test, AMissingColliderIsANullReferenceFailure)
{
    LogCapture log;
    // A null pointer has no run-time type, so the cast is what selects the collider's handler.
    EXPECT_EQ(RaisedKind(
                  [] {
                      WrittenBytes([](SaveKit2Writer& writer)
                                   { writer.Write(static_cast<RazezAraruz::BoxCollider*>(nullptr), "t"); });
                  }),
              SaveKit2ErrorKind::kNullReference);
    EXPECT_EQ(RaisedKind(
                  [] {
                      WrittenBytes([](SaveKit2Writer& writer)
                                   { writer.Write(static_cast<RazezAraruz::PolygonCollider2D*>(nullptr), "t"); });
                  }),
              SaveKit2ErrorKind::kNullReference);
    EXPECT_EQ(log.Count("is not supported"), 0u);
}

// The entry's five bytes are no valid record of anything. The load must step over exactly those
// bytes to find the string entry written after it, which is why a second entry follows.
TEST_F(SaveKit2Test, TheAutoSaveManagersEntriesAreSkipped)
{
    const SaveKit2Type* manager = SaveKit2Type::TypeForHash(
        static_cast<std::int32_t>(SaveKit2TypeHash(std::string_view("SaveKit2AutoSaveManager"))));
    ASSERT_NE(manager, nullptr);
    Bytes bytes = WrittenBytes(
        [&](SaveKit2Writer& writer)
        {
            writer.WriteEntry("scene", SaveKit2CollectionCode::kNone, manager, nullptr,
                              [](SaveKit2Writer& inner) {
                                  inner.WriteRaw(Bytes{1, 2, 3, 4, 5});
                              });
            writer.Write(std::string("next"), "n");
        });
    SaveKit2Reader reader(bytes, MemorySettings());
    SaveKit2Data data = reader.LoadAll();
    EXPECT_FALSE(data.Get("scene").has_value());
    EXPECT_EQ(std::any_cast<std::string>(data.Get("n")), "next");
}

class SaveKit2GradientTest : public enginetests::DomainTest
{
protected:
    void SetUp() override
    {
        DomainTest::SetUp();
        m_Services.root = m_Directory.Path();
        SetSaveKit3Services(&m_Services);
    }
    // The gradients are finalized by hand while the managed domain is still up, so this precedes
    // the base's TearDown. The services pointer refers to a member of this fixture and must be
    // cleared before the fixture goes away.
    void TearDown() override
    {
        for (Gradient* gradient : m_Gradients)
            gradient->Finalize();
        SaveKit2Type::ResetTable();
        SetSaveKit3Services(nullptr);
        DomainTest::TearDown();
    }
    // Registers a gradient for finalizing in TearDown. Gradients created by a reader need this as
    // much as those the test builds.
    Gradient* Keep(Gradient* gradient)
    {
        m_Gradients.push_back(gradient);
        return gradient;
    }

    TemporaryDirectory m_Directory{"savekit2"};
    TestServices m_Services;
    std::vector<Gradient*> m_Gradients;
};

// Builds a managed array whose elements are the key structs themselves, stored in place, so each
// is assigned through its element address. The array's class comes from Key, which keeps the
// element size and the copied type in step.
template <typename Key>
scripting::Array* KeyArray(const std::vector<Key>& keys)
{
    scripting::Array* array = scripting::ArrayNew(scripting::ManagedClassOf<Key>::Get(),
                                                  static_cast<std::intptr_t>(keys.size()), nullptr);
    for (std::size_t i = 0; i < keys.size(); ++i)
        *static_cast<Key*>(scripting::ArrayElementAddress(array, i)) = keys[i];
    return array;
}

TEST_F(SaveKit2GradientTest, AGradientStoresItsKeyArrays)
{
    // ObjectNew allocates the managed object, and Construct then has to run before the keys can be
    // set.
    auto* gradient = Keep(static_cast<Gradient*>(scripting::ObjectNew(Gradient::ManagedClass())));
    gradient->Construct();
    gradient->SetKeys(KeyArray<GradientColorKey>({{Color{1, 0, 0, 1}, 0}, {Color{0, 0, 1, 1}, 1}}),
                      KeyArray<GradientAlphaKey>({{1, 0}, {0.5f, 1}}));
    Bytes bytes = WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(gradient); });
    // A count and 20 bytes per colour key, then a count and 8 bytes per alpha key.
    EXPECT_EQ(bytes.size(), 4u + 2u * 20u + 4u + 2u * 8u);
    SaveKit2Reader reader(bytes, MemorySettings());
    Gradient* back = Keep(reader.ReadValue<Gradient*>());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(scripting::ArrayLength(back->get_colorKeys()), 2u);
    EXPECT_EQ(scripting::ArrayLength(back->get_alphaKeys()), 2u);
    // Index 1 is the second colour key, blue at time 1, so its b channel shows that the reader got
    // past the first 20-byte key correctly.
    auto last = *static_cast<GradientColorKey*>(scripting::ArrayElementAddress(back->get_colorKeys(), 1));
    EXPECT_EQ(last.color.b, 1);
}
} // namespace
