// Each stored type's serializer is the class named for it: the one the look-up by type registers and
// the one a stored type name finds, with that stored name.

#include "Game/Save/Json/EngineTypes/Tests/SaveKit3EngineTestSupport.h"

#include "Game/Save/Json/EngineTypes/SaveKit3ValueSerializers.h"
#include "Game/Save/Json/SaveKit3FixedTypes.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "ScriptingRuntime/Decimal.h"

#include <cstring>
#include <functional>
#include <typeinfo>

using namespace RazezAraruz;

namespace
{
// Checks the type registry against two tables of expected serializers. In the first, Row turns a
// C++ type and a serializer class into callable checks, so one loop can handle types that have
// nothing in common: it looks the serializer up by type, tests its class, compares its stored name
// and finds it again by that name. The look-up by type has to come before the one by name. The
// second table tells the classes by their run-time names. Suit is a sample enum for the enum
// serializer.
enum class Suit : std::int32_t
{
    kHearts = 1,
};
} // namespace

// The specialization stands outside the unnamed namespace because it has to be declared in a
// namespace that encloses the template. It must also come before the row for Suit, the first use
// that needs it.
template <>
struct SaveKit3EnumInfo<Suit>
{
    // The stored name is this name and the assembly joined by a comma: "Game.Suit" and "Game" give
    // the "Game.Suit,Game" expected in the table.
    static constexpr const char* kFullName = "Game.Suit";
    static constexpr const char* kAssembly = "Game";
};

namespace
{
// One row of the first table. The types behind it are hidden in function objects, which lets rows
// for unrelated types share one array.
struct ClassRow
{
    // The type name as it appears in a save, with the assembly after a comma. An array type has
    // its brackets before that comma, as in "System.Int32[],mscorlib".
    const char* storedName;
    // The expected class in the compiler's own spelling, used just for the failure message.
    const char* className;
    // The serializer the look-up by type gives, and whether it is of the named class.
    std::function<const SaveKit3Type&()> lookUp;
    std::function<bool(const SaveKit3Type&)> isNamedClass;
};

// T is the type looked up and Serializer the class expected to serve it. Nothing ties the two
// together at compile time, so a wrong pair still builds and fails when the test runs. The look-up
// happens when the row's function is called, not when the table is filled.
template <typename T, typename Serializer>
ClassRow Row(const char* storedName)
{
    // The lambdas capture nothing, since both types are fixed by the template arguments. The first
    // one states its return type because a deduced one would drop the reference, and the test
    // needs the registered object itself. The cast gives null for an unrelated class, but it would
    // also accept a class derived from Serializer. The name from typeid stays valid for the whole
    // run, so a plain pointer to it is enough.
    return {storedName, typeid(Serializer).name(),
            []() -> const SaveKit3Type& { return SaveKit3TypeRegistry::GetOrCreate<T>(); },
            [](const SaveKit3Type& type) { return dynamic_cast<const Serializer*>(&type) != nullptr; }};
}

// Adds nothing to the base fixture except a suite name for these tests.
class SaveKit3SerializerClassTest : public SaveKit3EngineTest
{
};
} // namespace

// Goes through scalars, an enum, engine structs, arrays of these and arrays of engine objects, and
// asks the same four questions of each row.
TEST_F(SaveKit3SerializerClassTest, EachTypeIsServedByItsNamedClass)
{
    // Types are told apart by their C++ type and not by their size: uint16_t and char16_t both
    // have 16 bits, yet they lead to System.UInt16 and System.Char with a serializer each. A
    // vector stands for a managed array, and one of pointers for an array of engine objects. The
    // assembly differs with the type, so MeshCollider[] names the physics module while Mesh[]
    // names the core module. The array takes its size from the rows, so a new type needs just one
    // more row.
    const ClassRow rows[] = {
        Row<std::int32_t, IntSerializer>("System.Int32,mscorlib"),
        Row<std::uint32_t, UIntSerializer>("System.UInt32,mscorlib"),
        Row<std::int64_t, LongSerializer>("System.Int64,mscorlib"),
        Row<std::uint64_t, ULongSerializer>("System.UInt64,mscorlib"),
        Row<std::int16_t, ShortSerializer>("System.Int16,mscorlib"),
        Row<std::uint16_t, UShortSerializer>("System.UInt16,mscorlib"),
        Row<std::uint8_t, ByteSerializer>("System.Byte,mscorlib"),
        Row<std::int8_t, SByteSerializer>("System.SByte,mscorlib"),
        Row<float, FloatSerializer>("System.Single,mscorlib"),
        Row<double, DoubleSerializer>("System.Double,mscorlib"),
        Row<scripting::Decimal, DecimalSerializer>("System.Decimal,mscorlib"),
        Row<bool, BoolSerializer>("System.Boolean,mscorlib"),
        Row<char16_t, CharSerializer>("System.Char,mscorlib"),
        Row<std::string, StringSerializer>("System.String,mscorlib"),
        Row<std::vector<std::uint8_t>, ByteArraySerializer>("System.Byte[],mscorlib"),
        Row<std::vector<std::int32_t>, IntArraySerializer>("System.Int32[],mscorlib"),
        Row<std::vector<std::uint32_t>, UIntArraySerializer>("System.UInt32[],mscorlib"),
        Row<std::vector<std::int64_t>, LongArraySerializer>("System.Int64[],mscorlib"),
        Row<std::vector<std::uint64_t>, ULongArraySerializer>("System.UInt64[],mscorlib"),
        Row<std::vector<std::int16_t>, ShortArraySerializer>("System.Int16[],mscorlib"),
        Row<std::vector<std::uint16_t>, UShortArraySerializer>("System.UInt16[],mscorlib"),
        Row<std::vector<std::int8_t>, SByteArraySerializer>("System.SByte[],mscorlib"),
        Row<std::vector<float>, FloatArraySerializer>("System.Single[],mscorlib"),
        Row<std::vector<double>, DoubleArraySerializer>("System.Double[],mscorlib"),
        Row<std::vector<scripting::Decimal>, DecimalArraySerializer>("System.Decimal[],mscorlib"),
        Row<std::vector<bool>, BoolArraySerializer>("System.Boolean[],mscorlib"),
        Row<std::vector<char16_t>, CharArraySerializer>("System.Char[],mscorlib"),
        Row<std::vector<std::string>, StringArraySerializer>("System.String[],mscorlib"),
        Row<Suit, EnumSerializer<Suit>>("Game.Suit,Game"),
        Row<Vector2, Vector2Serializer>("RazezAraruz.Vector2,RazezAraruz.CoreModule"),
        Row<Vector3, Vector3Serializer>("RazezAraruz.Vector3,RazezAraruz.CoreModule"),
        Row<Vector3Int, Vector3IntSerializer>("RazezAraruz.Vector3Int,RazezAraruz.CoreModule"),
        Row<Vector4, Vector4Serializer>("RazezAraruz.Vector4,RazezAraruz.CoreModule"),
        Row<Quaternion, QuaternionSerializer>("RazezAraruz.Quaternion,RazezAraruz.CoreModule"),
        Row<Rect, RectSerializer>("RazezAraruz.Rect,RazezAraruz.CoreModule"),
        Row<Color, ColorSerializer>("RazezAraruz.Color,RazezAraruz.CoreModule"),
        Row<Color32, Color32Serializer>("RazezAraruz.Color32,RazezAraruz.CoreModule"),
        Row<Bounds, BoundsSerializer>("RazezAraruz.Bounds,RazezAraruz.CoreModule"),
        Row<BoneWeight, BoneWeightSerializer>("RazezAraruz.BoneWeight,RazezAraruz.CoreModule"),
        Row<Keyframe, KeyframeSerializer>("RazezAraruz.Keyframe,RazezAraruz.CoreModule"),
        Row<LayerMask, LayerMaskSerializer>("RazezAraruz.LayerMask,RazezAraruz.CoreModule"),
        Row<GradientAlphaKey, GradientAlphaKeySerializer>(
            "RazezAraruz.GradientAlphaKey,RazezAraruz.CoreModule"),
        Row<GradientColorKey, GradientColorKeySerializer>(
            "RazezAraruz.GradientColorKey,RazezAraruz.CoreModule"),
        Row<Matrix4x4, Matrix4x4Serializer>("RazezAraruz.Matrix4x4,RazezAraruz.CoreModule"),
        Row<scripting::DateTime, DateTimeSerializer>("System.DateTime,mscorlib"),
        Row<scripting::IntPtr, IntPtrSerializer>("System.IntPtr,mscorlib"),
        Row<scripting::UIntPtr, UIntPtrSerializer>("System.UIntPtr,mscorlib"),
        Row<std::vector<Vector2>, Vector2ArraySerializer>("RazezAraruz.Vector2[],RazezAraruz.CoreModule"),
        Row<std::vector<Vector3>, Vector3ArraySerializer>("RazezAraruz.Vector3[],RazezAraruz.CoreModule"),
        Row<std::vector<Vector3Int>, Vector3IntArraySerializer>(
            "RazezAraruz.Vector3Int[],RazezAraruz.CoreModule"),
        Row<std::vector<Vector4>, Vector4ArraySerializer>("RazezAraruz.Vector4[],RazezAraruz.CoreModule"),
        Row<std::vector<Quaternion>, QuaternionArraySerializer>(
            "RazezAraruz.Quaternion[],RazezAraruz.CoreModule"),
        Row<std::vector<Color>, ColorArraySerializer>("RazezAraruz.Color[],RazezAraruz.CoreModule"),
        Row<std::vector<Color32>, Color32ArraySerializer>("RazezAraruz.Color32[],RazezAraruz.CoreModule"),
        Row<std::vector<Bounds>, BoundsArraySerializer>("RazezAraruz.Bounds[],RazezAraruz.CoreModule"),
        Row<std::vector<BoneWeight>, BoneWeightArraySerializer>(
            "RazezAraruz.BoneWeight[],RazezAraruz.CoreModule"),
        Row<std::vector<Keyframe>, KeyframeArraySerializer>("RazezAraruz.Keyframe[],RazezAraruz.CoreModule"),
        Row<std::vector<GradientAlphaKey>, GradientAlphaKeyArraySerializer>(
            "RazezAraruz.GradientAlphaKey[],RazezAraruz.CoreModule"),
        Row<std::vector<GradientColorKey>, GradientColorKeyArraySerializer>(
            "RazezAraruz.GradientColorKey[],RazezAraruz.CoreModule"),
        Row<std::vector<Matrix4x4>, Matrix4x4ArraySerializer>(
            "RazezAraruz.Matrix4x4[],RazezAraruz.CoreModule"),
        Row<std::vector<scripting::IntPtr>, IntPtrArraySerializer>("System.IntPtr[],mscorlib"),
        Row<std::vector<scripting::UIntPtr>, UIntPtrArraySerializer>("System.UIntPtr[],mscorlib"),
        Row<std::vector<scripting::DateTime>, DateTimeArraySerializer>("System.DateTime[],mscorlib"),
        Row<std::vector<Shader*>, ShaderArraySerializer>("RazezAraruz.Shader[],RazezAraruz.CoreModule"),
        Row<std::vector<Texture2D*>, Texture2DArraySerializer>(
            "RazezAraruz.Texture2D[],RazezAraruz.CoreModule"),
        Row<std::vector<Material*>, MaterialArraySerializer>("RazezAraruz.Material[],RazezAraruz.CoreModule"),
        Row<std::vector<Mesh*>, MeshArraySerializer>("RazezAraruz.Mesh[],RazezAraruz.CoreModule"),
        Row<std::vector<MeshCollider*>, MeshColliderArraySerializer>(
            "RazezAraruz.MeshCollider[],RazezAraruz.PhysicsModule"),
        Row<std::vector<PhysicMaterial*>, PhysicMaterialArraySerializer>(
            "RazezAraruz.PhysicMaterial[],RazezAraruz.PhysicsModule"),
    };
    // The checks inside are not fatal, so one run reports every row that is wrong.
    for (const ClassRow& row : rows)
    {
        // This call comes first because it registers the serializer that the search by name must
        // find below. The result is kept by reference, so that the class test sees the real object
        // and the address can be compared.
        const SaveKit3Type& type = row.lookUp();
        // On failure the message gives the class that really served the type, since typeid on a
        // reference to a polymorphic class looks at the object itself.
        EXPECT_TRUE(row.isNamedClass(type))
            << row.storedName << " is served by " << typeid(type).name() << ", not " << row.className;
        // The whole name has to match, the assembly part included.
        EXPECT_EQ(type.TypeName(), row.storedName);
        // A stored type name finds the very serializer the look-up by type registered.
        EXPECT_EQ(SaveKit3TypeRegistry::FindByName(row.storedName), &type) << row.storedName;
    }
}

// The serializers of engine objects and particle modules are classes of their own units; the class
// a look-up registers is told by the name its run-time type carries.
TEST_F(SaveKit3SerializerClassTest, EngineObjectsAndModulesHaveTheirOwnClasses)
{
    // Holds the serializer itself where ClassRow holds a function, so these look-ups run while the
    // table is being built. The references count on the registry keeping its serializers alive.
    struct NamedRow
    {
        const SaveKit3Type& type;
        // The bare class name, without a namespace or length.
        const char* className;
    };
    // Engine objects are looked up by pointer type, while the curve, the gradient and the particle
    // modules are looked up as values.
    const NamedRow rows[] = {
        {SaveKit3TypeRegistry::GetOrCreate<Mesh*>(), "MeshSerializer"},
        {SaveKit3TypeRegistry::GetOrCreate<BoxCollider*>(), "BoxColliderSerializer"},
        {SaveKit3TypeRegistry::GetOrCreate<CapsuleCollider*>(), "CapsuleColliderSerializer"},
        {SaveKit3TypeRegistry::GetOrCreate<SphereCollider*>(), "SphereColliderSerializer"},
        {SaveKit3TypeRegistry::GetOrCreate<MeshCollider*>(), "MeshColliderSerializer"},
        {SaveKit3TypeRegistry::GetOrCreate<BoxCollider2D*>(), "BoxCollider2DSerializer"},
        {SaveKit3TypeRegistry::GetOrCreate<PhysicMaterial*>(), "PhysicMaterialSerializer"},
        {SaveKit3TypeRegistry::GetOrCreate<PhysicsMaterial2D*>(), "PhysicsMaterial2DSerializer"},
        {SaveKit3TypeRegistry::GetOrCreate<ParticleSystemMinMaxCurve>(), "MinMaxCurveSerializer"},
        {SaveKit3TypeRegistry::GetOrCreate<ParticleSystemMinMaxGradient>(), "MinMaxGradientSerializer"},
        {SaveKit3TypeRegistry::GetOrCreate<ParticleSystemVelocityOverLifetimeModule>(),
         "VelocityOverLifetimeModuleSerializer"},
        {SaveKit3TypeRegistry::GetOrCreate<ParticleSystemCollisionModule>(), "CollisionModuleSerializer"},
        {SaveKit3TypeRegistry::GetOrCreate<ParticleSystemMainModule>(), "MainModuleSerializer"},
        {SaveKit3TypeRegistry::GetOrCreate<ParticleSystemEmissionModule>(), "EmissionModuleSerializer"},
        {SaveKit3TypeRegistry::GetOrCreate<ParticleSystemSubEmittersModule>(), "SubEmittersModuleSerializer"},
    };
    for (const NamedRow& row : rows)
    {
        // The row holds a reference to the base class, and typeid gives the class of the object
        // behind it, not SaveKit3Type.
        const std::string runTimeName = typeid(row.type).name();
        // The mangled name holds the class name preceded by its length.
        const std::string expected = std::to_string(std::strlen(row.className)) + row.className;
        // "MeshSerializer" has 14 characters, so the text looked for is "14MeshSerializer". The
        // length in front keeps a longer class name with the same ending from matching. Searching
        // for a part of the name leaves room for a namespace around the class.
        EXPECT_NE(runTimeName.find(expected), std::string::npos) << row.className << " vs " << runTimeName;
    }
}
