#pragma once

// The serializer classes of the engine's small value types and of the class library's pointer and
// date-time values, one class per type, each the one its type's look-up registers
// (SaveKit3TypeRegistry::GetOrCreate), and the names of the array serializers of these types. A value
// serializer lists its stored members once (key, read, assign, member type), in write order; the
// write and both read forms walk that list (SaveKit3EngineTypes.h says which types read
// positionally and which by key).

#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/UIntPtr.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace savekit3_detail
{
// One stored member of a value: its key, how it is read from the value and set on it.
template <typename T, typename M>
struct ValueField
{
    using Member = M;
    const char* key;
    M (*get)(const T&);
    void (*set)(T&, M);
};

enum class ValueReadForm
{
    kPositional, // the stored members in order, whatever their keys
    kByKey,      // the stored members by key; unknown keys skipped
};

// The class library's values live in its core assembly, the engine's in the core module.
inline const char* ValueAssemblyOf(std::string_view fullName)
{
    return fullName.starts_with("System.") ? "mscorlib" : "RazezAraruz.CoreModule";
}

template <typename T, ValueReadForm Form, typename... Members>
class ValueSerializer : public SaveKit3TypeOf<T>
{
public:
    void Write(const T& value, SaveKit3Writer& writer) const override
    {
        writer.StartWriteObject();
        std::apply([&](const auto&... field) { (WriteField(value, field, writer), ...); }, m_Fields);
        writer.EndWriteObject();
    }

    void ReadInto(SaveKit3Reader& reader, T& target) const override
    {
        NestingScope nesting(reader);
        if (reader.ReadObjectStart())
            SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A stored " + this->FullName() + " is null.");
        if constexpr (Form == ValueReadForm::kPositional)
        {
            // Each member is applied as it is read: when one is missing or of the wrong kind, those
            // applied before it stay.
            std::apply([&](const auto&... field) { (ReadNext(reader, field, target), ...); }, m_Fields);
            reader.ReadObjectEnd();
        }
        else
        {
            while (std::optional<std::string> key = reader.ReadPropertyName())
            {
                bool found = false;
                std::apply([&](const auto&... field)
                           { ((found = found || ReadIfKey(reader, *key, field, target)), ...); },
                           m_Fields);
                if (!found)
                    reader.SkipValue();
            }
            reader.ReadObjectEnd();
        }
    }

protected:
    ValueSerializer(const char* fullName, ValueField<T, Members>... fields)
        : SaveKit3TypeOf<T>(fullName, ValueAssemblyOf(fullName)), m_Fields(fields...)
    {
    }

private:
    template <typename M>
    static void WriteField(const T& value, const ValueField<T, M>& field, SaveKit3Writer& writer)
    {
        writer.WriteProperty(field.key, field.get(value), SaveKit3Serializer<M>());
    }

    template <typename M>
    void ReadNext(SaveKit3Reader& reader, const ValueField<T, M>& field, T& target) const
    {
        if (!reader.ReadPropertyName().has_value())
            SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                          "A stored " + this->FullName() + " ends before its member " + field.key + ".");
        M member{};
        SaveKit3Serializer<M>().ReadInto(reader, member);
        field.set(target, member);
    }

    template <typename M>
    static bool ReadIfKey(SaveKit3Reader& reader, const std::string& key, const ValueField<T, M>& field,
                          T& target)
    {
        if (key != field.key)
            return false;
        M member{};
        SaveKit3Serializer<M>().ReadInto(reader, member);
        field.set(target, member);
        return true;
    }

    std::tuple<ValueField<T, Members>...> m_Fields;
};
} // namespace savekit3_detail

// The type of the data member `Expr` of `Type`.
#define SAVEKIT3_MEMBER_TYPE(Type, Expr) decltype(std::declval<Type>().Expr)

// A value serializer class: `Name` stores `Type` read in `Form` with the listed member types.
#define SAVEKIT3_VALUE_SERIALIZER_CLASS(Name, Type, Form, ...)                                               \
    class Name final                                                                                         \
        : public savekit3_detail::ValueSerializer<Type, savekit3_detail::ValueReadForm::Form, __VA_ARGS__>   \
    {                                                                                                        \
    public:                                                                                                  \
        Name();                                                                                              \
    };

SAVEKIT3_VALUE_SERIALIZER_CLASS(Vector2Serializer, RazezAraruz::Vector2, kPositional, float, float)
SAVEKIT3_VALUE_SERIALIZER_CLASS(Vector3Serializer, RazezAraruz::Vector3, kPositional, float, float, float)
SAVEKIT3_VALUE_SERIALIZER_CLASS(Vector3IntSerializer, RazezAraruz::Vector3Int, kPositional,
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::Vector3Int, m_X),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::Vector3Int, m_Y),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::Vector3Int, m_Z))
SAVEKIT3_VALUE_SERIALIZER_CLASS(Vector4Serializer, RazezAraruz::Vector4, kPositional, float, float, float,
                                float)
SAVEKIT3_VALUE_SERIALIZER_CLASS(QuaternionSerializer, RazezAraruz::Quaternion, kPositional, float, float,
                                float, float)
SAVEKIT3_VALUE_SERIALIZER_CLASS(RectSerializer, RazezAraruz::Rect, kPositional,
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::Rect, m_XMin),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::Rect, m_YMin),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::Rect, m_Width),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::Rect, m_Height))
SAVEKIT3_VALUE_SERIALIZER_CLASS(ColorSerializer, RazezAraruz::Color, kPositional, float, float, float, float)
SAVEKIT3_VALUE_SERIALIZER_CLASS(Color32Serializer, RazezAraruz::Color32, kPositional,
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::Color32, r),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::Color32, g),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::Color32, b),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::Color32, a))
SAVEKIT3_VALUE_SERIALIZER_CLASS(BoundsSerializer, RazezAraruz::Bounds, kPositional, RazezAraruz::Vector3,
                                RazezAraruz::Vector3)
SAVEKIT3_VALUE_SERIALIZER_CLASS(BoneWeightSerializer, RazezAraruz::BoneWeight, kPositional,
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::BoneWeight, m_BoneIndex0),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::BoneWeight, m_BoneIndex1),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::BoneWeight, m_BoneIndex2),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::BoneWeight, m_BoneIndex3),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::BoneWeight, m_Weight0),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::BoneWeight, m_Weight1),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::BoneWeight, m_Weight2),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::BoneWeight, m_Weight3))
SAVEKIT3_VALUE_SERIALIZER_CLASS(KeyframeSerializer, RazezAraruz::Keyframe, kPositional,
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::Keyframe, m_Time),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::Keyframe, m_Value),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::Keyframe, m_InTangent),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::Keyframe, m_OutTangent))
SAVEKIT3_VALUE_SERIALIZER_CLASS(LayerMaskSerializer, RazezAraruz::LayerMask, kByKey,
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::LayerMask, m_Mask))
SAVEKIT3_VALUE_SERIALIZER_CLASS(GradientAlphaKeySerializer, RazezAraruz::GradientAlphaKey, kByKey,
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::GradientAlphaKey, alpha),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::GradientAlphaKey, time))
SAVEKIT3_VALUE_SERIALIZER_CLASS(GradientColorKeySerializer, RazezAraruz::GradientColorKey, kByKey,
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::GradientColorKey, color),
                                SAVEKIT3_MEMBER_TYPE(RazezAraruz::GradientColorKey, time))
SAVEKIT3_VALUE_SERIALIZER_CLASS(Matrix4x4Serializer, RazezAraruz::Matrix4x4, kPositional,
                                RazezAraruz::Vector4, RazezAraruz::Vector4, RazezAraruz::Vector4,
                                RazezAraruz::Vector4)
// Ticks only: the kind of the date-time is not stored.
SAVEKIT3_VALUE_SERIALIZER_CLASS(DateTimeSerializer, scripting::DateTime, kPositional, std::int64_t)

#undef SAVEKIT3_VALUE_SERIALIZER_CLASS
#undef SAVEKIT3_MEMBER_TYPE

// The pointer-size integer: a primitive stored as a signed 64-bit integer (the pointer's bits with
// their sign), read back without a range check.
class IntPtrSerializer final : public SaveKit3TypeOf<scripting::IntPtr>
{
public:
    IntPtrSerializer();
    void Write(const scripting::IntPtr& value, SaveKit3Writer& writer) const override;
    void ReadInto(SaveKit3Reader& reader, scripting::IntPtr& target) const override;
};

// The unsigned pointer-size integer: a primitive stored as an unsigned 64-bit integer both ways.
class UIntPtrSerializer final : public SaveKit3TypeOf<scripting::UIntPtr>
{
public:
    UIntPtrSerializer();
    void Write(const scripting::UIntPtr& value, SaveKit3Writer& writer) const override;
    void ReadInto(SaveKit3Reader& reader, scripting::UIntPtr& target) const override;
};

// The array serializers of these types: each stores its elements through the element's serializer.
using Vector2ArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::Vector2>>;
using Vector3ArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::Vector3>>;
using Vector3IntArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::Vector3Int>>;
using Vector4ArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::Vector4>>;
using QuaternionArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::Quaternion>>;
using RectArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::Rect>>;
using ColorArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::Color>>;
using Color32ArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::Color32>>;
using BoundsArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::Bounds>>;
using BoneWeightArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::BoneWeight>>;
using KeyframeArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::Keyframe>>;
using LayerMaskArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::LayerMask>>;
using GradientAlphaKeyArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::GradientAlphaKey>>;
using GradientColorKeyArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::GradientColorKey>>;
using Matrix4x4ArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::Matrix4x4>>;
using IntPtrArraySerializer = SaveKit3ArrayType<std::vector<scripting::IntPtr>>;
using UIntPtrArraySerializer = SaveKit3ArrayType<std::vector<scripting::UIntPtr>>;
using DateTimeArraySerializer = SaveKit3ArrayType<std::vector<scripting::DateTime>>;
// Arrays of engine objects, each element stored as its own serializer stores it.
using AudioClipArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::AudioClip*>>;
using GameObjectArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::GameObject*>>;
using ShaderArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::Shader*>>;
using Texture2DArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::Texture2D*>>;
using MaterialArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::Material*>>;
using FontArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::Font*>>;
using FlareArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::Flare*>>;
using MeshArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::Mesh*>>;
using MeshFilterArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::MeshFilter*>>;
using MeshRendererArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::MeshRenderer*>>;
using SkinnedMeshRendererArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::SkinnedMeshRenderer*>>;
using SpriteRendererArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::SpriteRenderer*>>;
using MeshColliderArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::MeshCollider*>>;
using PolygonCollider2DArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::PolygonCollider2D*>>;
using PhysicMaterialArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::PhysicMaterial*>>;
using PhysicsMaterial2DArraySerializer = SaveKit3ArrayType<std::vector<RazezAraruz::PhysicsMaterial2D*>>;
