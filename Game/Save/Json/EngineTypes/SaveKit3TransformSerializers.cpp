// The serializers of Transform and RectTransform: engine objects stored with their reference and
// their local pose, read into transforms of the scene.

#include "Game/Save/Json/EngineTypes/SaveKit3EngineObjectType.h"
#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Game/Save/Json/EngineTypes/SaveKit3Keys.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/Runtime.h"

using namespace RazezAraruz;
namespace keys = savekit3_keys;

namespace
{
// A hierarchy capacity from the data sizes an allocation: anything outside this is refused.
constexpr std::int32_t kMaxHierarchyCapacity = 65536;

// Reads one stored vector through the reader's typed read and returns it by value, so ReadPose can
// hand a position or a scale straight to its setter.
template <typename T>
Vector3 ReadVector3(SaveKit3Reader& reader)
{
    Vector3 value{};
    reader.ReadTyped(value);
    return value;
}

// The shared part of both transform kinds: identity by instance id, checked against the class.
template <typename Handle>
class TransformSerializerBase : public SaveKit3EngineObjectType<Handle>
{
public:
    using SaveKit3EngineObjectType<Handle>::SaveKit3EngineObjectType;

    // A stored transform can only be read into an object that already exists. Asked to make a new
    // one, this raises a format error carrying the type's full name, and no handle is returned.
    Handle* CreateNew(SaveKit3Reader&) const override
    {
        SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                      "A stored " + this->FullName() + " names no object of the scene to be read into.");
    }

protected:
    // Shared by both transform kinds; a RectTransform is passed in as its Transform base. Both
    // callers write the parent after these three values.
    static void WritePose(Transform& transform, SaveKit3Writer& writer)
    {
        writer.WriteProperty(keys::kLocalPosition, transform.get_localPosition());
        writer.WriteProperty(keys::kLocalRotation, transform.get_localRotation());
        writer.WriteProperty(keys::kLocalScale, transform.get_localScale());
    }
    // True for a key of the local pose or the parent, applied to `target`.
    static bool ReadPose(SaveKit3Reader& reader, const std::string& key, Transform& target)
    {
        // The branch that matches reads exactly one value and applies it to the target at once.
        // Nothing is gathered first, so if a later member fails to read, the values already set
        // stay on the transform.
        if (key == keys::kLocalPosition)
            target.set_localPosition(ReadVector3<Vector3>(reader));
        else if (key == keys::kLocalRotation)
        {
            Quaternion rotation{};
            reader.ReadTyped(rotation);
            target.set_localRotation(rotation);
        }
        else if (key == keys::kLocalScale)
            target.set_localScale(ReadVector3<Vector3>(reader));
        else if (key == keys::kParent)
        {
            Transform* parent = nullptr;
            reader.ReadTyped(parent);
            target.SetParent(parent, true);
        }
        else
            return false;
        // Reached only after a branch has read its value. The false return above happens before
        // anything is read, so the reader still stands at the value and the caller can test
        // further keys, as RectTransformSerializer does.
        return true;
    }
};

class TransformSerializer final : public TransformSerializerBase<Transform>
{
public:
    TransformSerializer()
        : TransformSerializerBase<Transform>("RazezAraruz.Transform", "RazezAraruz.CoreModule")
    {
    }

    // The pointer is dereferenced without a test, so it must not be null.
    void WriteDurezObject(Transform* const& value, SaveKit3Writer& writer) const override
    {
        WritePose(*value, writer);
        Transform* parent = value->get_parent();
        // The parent is stored as an instance id rather than as nested data. A transform with no
        // live parent stores 0, the id that SaveKit3EngineObjectIsAlive also treats as no object.
        writer.WritePropertyByRef(keys::kParent, Object::IsAlive(parent) ? parent->GetInstanceID() : 0);
    }
    bool ReadMember(SaveKit3Reader& reader, const std::string& key, Transform*& target) const override
    {
        return ReadPose(reader, key, *target);
    }
};

// Stores the seven Vector2 layout values ahead of the shared pose, then the parent and the hide
// flags.
class RectTransformSerializer final : public TransformSerializerBase<RectTransform>
{
public:
    RectTransformSerializer()
        : TransformSerializerBase<RectTransform>("RazezAraruz.RectTransform", "RazezAraruz.CoreModule")
    {
    }

    void WriteDurezObject(RectTransform* const& value, SaveKit3Writer& writer) const override
    {
        RectTransform& rect = *value;
        writer.WriteProperty(keys::kAnchorMin, rect.get_anchorMin());
        writer.WriteProperty(keys::kAnchorMax, rect.get_anchorMax());
        writer.WriteProperty(keys::kAnchoredPosition, rect.get_anchoredPosition());
        writer.WriteProperty(keys::kSizeDelta, rect.get_sizeDelta());
        writer.WriteProperty(keys::kPivot, rect.get_pivot());
        writer.WriteProperty(keys::kOffsetMin, rect.get_offsetMin());
        writer.WriteProperty(keys::kOffsetMax, rect.get_offsetMax());
        WritePose(rect, writer);
        writer.WriteProperty(keys::kParent, rect.get_parent());
        writer.WriteProperty(keys::kHideFlags, static_cast<std::int32_t>(rect.get_hideFlags()));
    }

    // Keys are tried in three steps: the Vector2 table, the shared pose and parent, then the two
    // integer keys. The first match reads its value and ends the search.
    bool ReadMember(SaveKit3Reader& reader, const std::string& key, RectTransform*& target) const override
    {
        using Setter = void (RectTransform::*)(Vector2);
        // Pairs each key with the setter that takes its value; built once, on the first call. A
        // new Vector2 member needs a row here and a matching WriteProperty in WriteDurezObject, or
        // it is written and never applied.
        static const std::pair<const char*, Setter> kVectors[] = {
            {keys::kAnchorMin, &RectTransform::set_anchorMin},
            {keys::kAnchorMax, &RectTransform::set_anchorMax},
            {keys::kAnchoredPosition, &RectTransform::set_anchoredPosition},
            {keys::kSizeDelta, &RectTransform::set_sizeDelta},
            {keys::kPivot, &RectTransform::set_pivot},
            {keys::kOffsetMin, &RectTransform::set_offsetMin},
            {keys::kOffsetMax, &RectTransform::set_offsetMax},
        };
        for (const auto& [name, setter] : kVectors)
            if (key == name)
            {
                Vector2 value{};
                reader.ReadTyped(value);
                (target->*setter)(value);
                return true;
            }
        if (ReadPose(reader, key, *target))
            return true;
        if (key == keys::kHideFlags)
        {
            // The flags travel as a 32-bit integer, mirroring the cast in WriteDurezObject.
            std::int32_t flags = 0;
            reader.ReadTyped(flags);
            target->set_hideFlags(static_cast<HideFlags>(flags));
            return true;
        }
        // WriteDurezObject does not write this key; it is accepted when the stored data has it.
        if (key == keys::kHierarchyCapacity)
        {
            std::int32_t capacity = 0;
            reader.ReadTyped(capacity);
            // Both ends are allowed: 0 and 65536 are applied, while -1 and 65537 are reported and
            // leave the transform's capacity as it was.
            if (capacity < 0 || capacity > kMaxHierarchyCapacity)
                SaveKit3ReportError(SaveKit3ErrorKind::kFormat,
                                    "A stored hierarchy capacity of " + std::to_string(capacity) +
                                        " is outside 0 to 65536 and was skipped.");
            else
                target->set_hierarchyCapacity(capacity);
            // True even for a refused capacity, because its value has already been read and must
            // not be read or skipped again.
            return true;
        }
        return false;
    }
};
} // namespace

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Transform*>::Make()
{
    return std::make_unique<TransformSerializer>();
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<RectTransform*>::Make()
{
    return std::make_unique<RectTransformSerializer>();
}

// The liveness test that SaveKit3RegisterEngineTypes installs. Id 0 is answered without a look-up;
// another id is alive only while the engine finds an object for it.
bool SaveKit3EngineObjectIsAlive(SaveKit3ObjectId id)
{
    return id != 0 && Object::FindObjectFromInstanceID(id) != nullptr;
}
