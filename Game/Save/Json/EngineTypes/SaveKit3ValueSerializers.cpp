// The value serializers of the engine's small value types and of the class library's pointer and
// date-time values (SaveKit3ValueSerializers.h): each class's member list, and the factories that
// make them.

#include "Game/Save/Json/EngineTypes/SaveKit3ValueSerializers.h"
#include "Game/Save/Json/EngineTypes/SaveKit3Keys.h"
#include "Game/Save/Json/EngineTypes/SaveKit3ReferenceManager.h"
#include "Game/Save/Json/EngineTypes/SaveKit3ReflectedComponents.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/UIntPtr.h"

#include <tuple>

using namespace RazezAraruz;
namespace keys = savekit3_keys;

namespace
{
using savekit3_detail::ValueField;

// Builds the ValueField of a plain data member: its key, a getter and a setter. The lambdas
// capture nothing, so they convert to the function pointers ValueField holds. The decltype yields
// the member's declared type, float for Vector2's x, and must equal the type listed for the
// serializer class in the header, otherwise the constructor call does not compile.
#define SAVEKIT3_FIELD(Type, Key, Expr)                                                                      \
    ValueField<Type, decltype(std::declval<Type>().Expr)>                                                    \
    {                                                                                                        \
        Key, [](const Type& v) { return v.Expr; },                                                           \
            [](Type& v, decltype(std::declval<Type>().Expr) m) { v.Expr = m; }                               \
    }

// Ticks in the low 62 bits, the kind in the top two (not stored).
constexpr std::uint64_t kDateTimeTicksMask = (std::uint64_t(1) << 62) - 1;
// The largest tick count SetTicks accepts. It lies below 2 to the power 62, so an accepted count
// never reaches the two kind bits.
constexpr std::int64_t kDateTimeMaxTicks = 3155378975999999999;

// Masks off the kind, so two date-times that differ only in kind store the same number. With the
// top bits 01 and a tick count of 5, the result is 5. The result is never negative, because the
// mask clears the sign bit.
std::int64_t TicksOf(const scripting::DateTime& value)
{
    return static_cast<std::int64_t>(value.m_DateData & kDateTimeTicksMask);
}
void SetTicks(scripting::DateTime& value, std::int64_t ticks)
{
    // Checked before the assignment, so a refused count leaves the date-time untouched. 0 and
    // kDateTimeMaxTicks themselves are accepted.
    if (ticks < 0 || ticks > kDateTimeMaxTicks)
        SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                      "A stored date-time's ticks are out of range: " + std::to_string(ticks));
    // Replaces the whole word, so the kind bits become 00 whatever kind the target had before or
    // the stored value had when it was written.
    value.m_DateData = static_cast<std::uint64_t>(ticks);
}

// The column index is a template argument because the lambdas must capture nothing to become
// function pointers; a run-time index would need a capture.
template <std::int32_t Column>
ValueField<Matrix4x4, Vector4> MatrixColumn(const char* key)
{
    return {key, [](const Matrix4x4& m) { return m.GetColumn(Column); },
            [](Matrix4x4& m, Vector4 column) { m.SetColumn(Column, column); }};
}

// Bounds are stored as centre and size and rebuilt from both.
ValueField<Bounds, Vector3> BoundsCenter()
{
    // Goes through the accessors, as SAVEKIT3_FIELD can only read and assign a data member
    // directly.
    return {keys::kCenter, [](const Bounds& b) { return b.get_center(); },
            [](Bounds& b, Vector3 c) { b.set_center(c); }};
}
ValueField<Bounds, Vector3> BoundsSize()
{
    return {keys::kSize, [](const Bounds& b) { return b.get_size(); },
            [](Bounds& b, Vector3 s) { b.set_size(s); }};
}
} // namespace

// The list order is the write order and, as this type is read by position, also the read order.
// Stored values 1 and 2 go to x and y whatever their keys say, so swapping the two entries would
// exchange the components of data that is already saved.
Vector2Serializer::Vector2Serializer()
    : ValueSerializer("RazezAraruz.Vector2", SAVEKIT3_FIELD(Vector2, keys::kX, x),
                      SAVEKIT3_FIELD(Vector2, keys::kY, y))
{
}

// Each call makes a new serializer and passes its ownership to the caller. The other factories
// here work the same way.
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Vector2>::Make()
{
    return std::make_unique<Vector2Serializer>();
}

// With only two members stored, x and y are applied and then the read raises a format error naming
// z.
Vector3Serializer::Vector3Serializer()
    : ValueSerializer("RazezAraruz.Vector3", SAVEKIT3_FIELD(Vector3, keys::kX, x),
                      SAVEKIT3_FIELD(Vector3, keys::kY, y), SAVEKIT3_FIELD(Vector3, keys::kZ, z))
{
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Vector3>::Make()
{
    return std::make_unique<Vector3Serializer>();
}

// The keys are those of the float vectors, but the member types come from the fields m_X, m_Y and
// m_Z.
Vector3IntSerializer::Vector3IntSerializer()
    : ValueSerializer("RazezAraruz.Vector3Int", SAVEKIT3_FIELD(Vector3Int, keys::kX, m_X),
                      SAVEKIT3_FIELD(Vector3Int, keys::kY, m_Y), SAVEKIT3_FIELD(Vector3Int, keys::kZ, m_Z))
{
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Vector3Int>::Make()
{
    return std::make_unique<Vector3IntSerializer>();
}

// Also serves as the column format of Matrix4x4Serializer.
Vector4Serializer::Vector4Serializer()
    : ValueSerializer("RazezAraruz.Vector4", SAVEKIT3_FIELD(Vector4, keys::kX, x),
                      SAVEKIT3_FIELD(Vector4, keys::kY, y), SAVEKIT3_FIELD(Vector4, keys::kZ, z),
                      SAVEKIT3_FIELD(Vector4, keys::kW, w))
{
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Vector4>::Make()
{
    return std::make_unique<Vector4Serializer>();
}

// The four components are copied as they are; nothing here normalises them on write or read.
QuaternionSerializer::QuaternionSerializer()
    : ValueSerializer("RazezAraruz.Quaternion", SAVEKIT3_FIELD(Quaternion, keys::kX, x),
                      SAVEKIT3_FIELD(Quaternion, keys::kY, y), SAVEKIT3_FIELD(Quaternion, keys::kZ, z),
                      SAVEKIT3_FIELD(Quaternion, keys::kW, w))
{
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Quaternion>::Make()
{
    return std::make_unique<QuaternionSerializer>();
}

// Stores the minimum corner and the size, not two corners: a rectangle from x 10 to x 30 stores 10
// under the x key and 20 as its width.
RectSerializer::RectSerializer()
    : ValueSerializer("RazezAraruz.Rect", SAVEKIT3_FIELD(Rect, keys::kX, m_XMin),
                      SAVEKIT3_FIELD(Rect, keys::kY, m_YMin), SAVEKIT3_FIELD(Rect, keys::kWidth, m_Width),
                      SAVEKIT3_FIELD(Rect, keys::kHeight, m_Height))
{
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Rect>::Make()
{
    return std::make_unique<RectSerializer>();
}

ColorSerializer::ColorSerializer()
    : ValueSerializer("RazezAraruz.Color", SAVEKIT3_FIELD(Color, keys::kR, r),
                      SAVEKIT3_FIELD(Color, keys::kG, g), SAVEKIT3_FIELD(Color, keys::kB, b),
                      SAVEKIT3_FIELD(Color, keys::kA, a))
{
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Color>::Make()
{
    return std::make_unique<ColorSerializer>();
}

// Uses the same keys and order as ColorSerializer, but the channels keep the type of Color32's own
// fields and are not rescaled to those of Color.
Color32Serializer::Color32Serializer()
    : ValueSerializer("RazezAraruz.Color32", SAVEKIT3_FIELD(Color32, keys::kR, r),
                      SAVEKIT3_FIELD(Color32, keys::kG, g), SAVEKIT3_FIELD(Color32, keys::kB, b),
                      SAVEKIT3_FIELD(Color32, keys::kA, a))
{
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Color32>::Make()
{
    return std::make_unique<Color32Serializer>();
}

// Both members are Vector3 values, so each is stored as a nested object through the Vector3
// serializer. The centre is applied before the size is read.
BoundsSerializer::BoundsSerializer() : ValueSerializer("RazezAraruz.Bounds", BoundsCenter(), BoundsSize()) {}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Bounds>::Make()
{
    return std::make_unique<BoundsSerializer>();
}

// The four indices come first, then the four weights, and position alone ties a value to its
// field. The weights are not checked against each other or adjusted to a given sum.
BoneWeightSerializer::BoneWeightSerializer()
    : ValueSerializer("RazezAraruz.BoneWeight", SAVEKIT3_FIELD(BoneWeight, keys::kBoneIndex0, m_BoneIndex0),
                      SAVEKIT3_FIELD(BoneWeight, keys::kBoneIndex1, m_BoneIndex1),
                      SAVEKIT3_FIELD(BoneWeight, keys::kBoneIndex2, m_BoneIndex2),
                      SAVEKIT3_FIELD(BoneWeight, keys::kBoneIndex3, m_BoneIndex3),
                      SAVEKIT3_FIELD(BoneWeight, keys::kWeight0, m_Weight0),
                      SAVEKIT3_FIELD(BoneWeight, keys::kWeight1, m_Weight1),
                      SAVEKIT3_FIELD(BoneWeight, keys::kWeight2, m_Weight2),
                      SAVEKIT3_FIELD(BoneWeight, keys::kWeight3, m_Weight3))
{
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<BoneWeight>::Make()
{
    return std::make_unique<BoneWeightSerializer>();
}

// Weighted mode and weights are not stored: they keep the target's (zero in a new keyframe).
KeyframeSerializer::KeyframeSerializer()
    : ValueSerializer("RazezAraruz.Keyframe", SAVEKIT3_FIELD(Keyframe, keys::kTime, m_Time),
                      SAVEKIT3_FIELD(Keyframe, keys::kValue, m_Value),
                      SAVEKIT3_FIELD(Keyframe, keys::kInTangent, m_InTangent),
                      SAVEKIT3_FIELD(Keyframe, keys::kOutTangent, m_OutTangent))
{
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Keyframe>::Make()
{
    return std::make_unique<KeyframeSerializer>();
}

// Read by key, unlike the vectors: unknown keys are skipped, and a stored object without the value
// key leaves the target's mask unchanged instead of raising an error.
LayerMaskSerializer::LayerMaskSerializer()
    : ValueSerializer("RazezAraruz.LayerMask", SAVEKIT3_FIELD(LayerMask, keys::kValue, m_Mask))
{
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<LayerMask>::Make()
{
    return std::make_unique<LayerMaskSerializer>();
}

// Read by key, so time may come before alpha in the stored object. A missing member keeps the
// target's value, and if a key appears twice the later value wins.
GradientAlphaKeySerializer::GradientAlphaKeySerializer()
    : ValueSerializer("RazezAraruz.GradientAlphaKey", SAVEKIT3_FIELD(GradientAlphaKey, keys::kAlpha, alpha),
                      SAVEKIT3_FIELD(GradientAlphaKey, keys::kTime, time))
{
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<GradientAlphaKey>::Make()
{
    return std::make_unique<GradientAlphaKeySerializer>();
}

// The two members are matched by key, but the colour inside is read by the Color serializer, which
// takes its channels by position.
GradientColorKeySerializer::GradientColorKeySerializer()
    : ValueSerializer("RazezAraruz.GradientColorKey", SAVEKIT3_FIELD(GradientColorKey, keys::kColor, color),
                      SAVEKIT3_FIELD(GradientColorKey, keys::kTime, time))
{
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<GradientColorKey>::Make()
{
    return std::make_unique<GradientColorKeySerializer>();
}

// Stored by columns, four nested Vector4 objects in order, so the element in row 0 of the last
// column is the x of the fourth object. Storing rows instead would transpose matrices that are
// already saved.
Matrix4x4Serializer::Matrix4x4Serializer()
    : ValueSerializer("RazezAraruz.Matrix4x4", MatrixColumn<0>(keys::kCol0), MatrixColumn<1>(keys::kCol1),
                      MatrixColumn<2>(keys::kCol2), MatrixColumn<3>(keys::kCol3))
{
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Matrix4x4>::Make()
{
    return std::make_unique<Matrix4x4Serializer>();
}

// Derives from SaveKit3TypeOf directly, as the value is a bare number and has no member list or
// enclosing object.
IntPtrSerializer::IntPtrSerializer() : SaveKit3TypeOf<scripting::IntPtr>("System.IntPtr", "mscorlib")
{
    isPrimitive = true;
}
void IntPtrSerializer::Write(const scripting::IntPtr& value, SaveKit3Writer& writer) const
{
    // Passing through intptr_t keeps the sign when the pointer is narrower than 64 bits: with
    // 32-bit pointers, all bits set is stored as -1, not 4294967295.
    writer.WritePrimitive(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(value.m_Value)));
}
void IntPtrSerializer::ReadInto(SaveKit3Reader& reader, scripting::IntPtr& target) const
{
    target.m_Value = reinterpret_cast<void*>(static_cast<std::intptr_t>(reader.ReadPrimitive()));
}

UIntPtrSerializer::UIntPtrSerializer() : SaveKit3TypeOf<scripting::UIntPtr>("System.UIntPtr", "mscorlib")
{
    isPrimitive = true;
}
void UIntPtrSerializer::Write(const scripting::UIntPtr& value, SaveKit3Writer& writer) const
{
    // Widened without a sign: with 32-bit pointers, all bits set is stored as 4294967295, where
    // IntPtrSerializer stores -1.
    writer.WritePrimitive(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value.m_Value)));
}
void UIntPtrSerializer::ReadInto(SaveKit3Reader& reader, scripting::UIntPtr& target) const
{
    // Needs the unsigned read, because a 64-bit value with its top bit set does not fit a signed
    // 64-bit integer.
    target.m_Value = reinterpret_cast<void*>(static_cast<std::uintptr_t>(reader.ReadUInt64()));
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<scripting::IntPtr>::Make()
{
    return std::make_unique<IntPtrSerializer>();
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<scripting::UIntPtr>::Make()
{
    return std::make_unique<UIntPtrSerializer>();
}

// Uses named functions in place of SAVEKIT3_FIELD, since the stored ticks are only part of
// m_DateData and need the range check on the way in. The System. prefix of the name makes
// ValueAssemblyOf choose mscorlib. The result is an object with one member, not a bare number.
DateTimeSerializer::DateTimeSerializer()
    : ValueSerializer("System.DateTime",
                      ValueField<scripting::DateTime, std::int64_t>{keys::kTicks, &TicksOf, &SetTicks})
{
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<scripting::DateTime>::Make()
{
    return std::make_unique<DateTimeSerializer>();
}

// Each look-up is made for its side effect of registering the serializer; the returned value is
// dropped. After the types, the hooks for object liveness, reference search and reflection are
// installed. A new engine type needs a line here to be registered by this call.
void SaveKit3RegisterEngineTypes()
{
    // The element serializer of each array first, then the array.
    SaveKit3Serializer<std::vector<Vector2>>();
    SaveKit3Serializer<std::vector<Vector3>>();
    SaveKit3Serializer<std::vector<Vector3Int>>();
    SaveKit3Serializer<std::vector<Vector4>>();
    SaveKit3Serializer<std::vector<Quaternion>>();
    SaveKit3Serializer<std::vector<Rect>>();
    SaveKit3Serializer<std::vector<Color>>();
    SaveKit3Serializer<std::vector<Color32>>();
    SaveKit3Serializer<std::vector<Bounds>>();
    SaveKit3Serializer<std::vector<BoneWeight>>();
    SaveKit3Serializer<std::vector<Keyframe>>();
    SaveKit3Serializer<std::vector<LayerMask>>();
    SaveKit3Serializer<std::vector<GradientAlphaKey>>();
    SaveKit3Serializer<std::vector<GradientColorKey>>();
    SaveKit3Serializer<std::vector<Matrix4x4>>();
    SaveKit3Serializer<std::vector<scripting::IntPtr>>();
    SaveKit3Serializer<std::vector<scripting::UIntPtr>>();
    SaveKit3Serializer<std::vector<scripting::DateTime>>();
    // From here on the types are mostly engine objects, looked up by pointer type. A plain entry
    // asks for the object's own serializer, while a vector entry brings in the element's
    // serializer and the array's together.
    SaveKit3Serializer<AnimationCurve*>();
    SaveKit3Serializer<Gradient*>();
    SaveKit3Serializer<Transform*>();
    SaveKit3Serializer<RectTransform*>();
    SaveKit3Serializer<GameObject*>();
    SaveKit3Serializer<SaveKit3Prefab*>();
    SaveKit3Serializer<AudioClip*>();
    SaveKit3Serializer<std::vector<Shader*>>();
    SaveKit3Serializer<Texture*>();
    SaveKit3Serializer<std::vector<Texture2D*>>();
    SaveKit3Serializer<Sprite*>();
    SaveKit3Serializer<std::vector<Material*>>();
    SaveKit3Serializer<std::vector<Font*>>();
    SaveKit3Serializer<std::vector<Flare*>>();
    SaveKit3Serializer<std::vector<Mesh*>>();
    SaveKit3Serializer<MeshFilter*>();
    SaveKit3Serializer<MeshRenderer*>();
    SaveKit3Serializer<SkinnedMeshRenderer*>();
    SaveKit3Serializer<SpriteRenderer*>();
    SaveKit3Serializer<Light*>();
    SaveKit3Serializer<Camera*>();
    SaveKit3Serializer<EventSystems::EventSystem*>();
    SaveKit3Serializer<UI::UIText*>();
    // The particle types are registered by a function of their own, called in the middle of the
    // list.
    SaveKit3RegisterParticleTypes();
    SaveKit3Serializer<BoxCollider*>();
    SaveKit3Serializer<CapsuleCollider*>();
    SaveKit3Serializer<SphereCollider*>();
    SaveKit3Serializer<std::vector<MeshCollider*>>();
    SaveKit3Serializer<BoxCollider2D*>();
    SaveKit3Serializer<std::vector<PolygonCollider2D*>>();
    SaveKit3Serializer<std::vector<PhysicMaterial*>>();
    SaveKit3Serializer<std::vector<PhysicsMaterial2D*>>();
    // From this call on, the save code can ask whether an id still names an object; id 0 and ids
    // the engine cannot find count as not alive.
    SetSaveKit3ObjectLiveness(&SaveKit3EngineObjectIsAlive);
    SaveKit3InstallReferenceManagerSearch();
    SaveKit3InstallEngineReflection();
}
