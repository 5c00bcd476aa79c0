#pragma once

// SaveKit3DurezObjectType<Handle>: the serializer base of engine objects. An engine object is
// stored as an object whose first member, `_ref`, is its reference id in the scene's reference
// manager (SaveKit3References.h), followed by its content, as the reference mode asks:
// - kByRef: the reference alone; without a current manager the content, since nothing else can
//   name the object;
// - kByValue: the content alone;
// - kByRefAndValue: the reference, then the content.
// A null handle is stored as `null`; a handle whose object is gone cannot be written (kArgument),
// except through SaveKit3Writer::WritePropertyByRef, which stores it as `null`.
//
// Reading: `null` clears the target. A `_ref` that the current manager maps to a live object makes
// the target that object; the content keys that follow are applied to the target, which is made
// new (and registered under the stored id) when it has no object yet. A `_ref` alone that names no
// live object leaves a target that had none empty. Unknown keys are skipped.
//
// `Handle` is the type a program holds an engine object by (a pointer, a wrapper); subclasses say
// how to name it (its instance id), find it again by that id, make a new one, and store and apply
// its content. Main thread only.

#include "Game/Save/Json/SaveKit3References.h"
#include "Game/Save/Json/SaveKit3Types.h"

template <typename Handle>
class SaveKit3DurezObjectType : public SaveKit3TypeOf<Handle>
{
public:
    // The instance id of the object (0 for none or one that is gone).
    virtual SaveKit3ObjectId InstanceIdOf(const Handle& value) const = 0;
    // The object of a live instance id, or the empty handle.
    virtual Handle ObjectOfInstanceId(SaveKit3ObjectId id) const = 0;
    // A new object of the handled type, made when the first content member is met (its key taken).
    virtual Handle CreateNew(SaveKit3Reader& reader) const = 0;
    // True when CreateNew reads the value of that first member itself (and any members it takes
    // positionally after it): ReadMember is then not asked for it.
    virtual bool CreateNewReadsFirstMember() const { return false; }
    virtual void WriteDurezObject(const Handle& value, SaveKit3Writer& writer) const = 0;
    // Applies the value of stored member `key` to `target`; false for a key the type does not store
    // (the caller skips its value).
    virtual bool ReadMember(SaveKit3Reader& reader, const std::string& key, Handle& target) const = 0;

    void Write(const Handle& value, SaveKit3Writer& writer) const final
    {
        Write(value, writer, SaveKit3ReferenceMode::kByRefAndValue);
    }
    void WriteAny(const void* value, SaveKit3Writer& writer, SaveKit3ReferenceMode mode) const final
    {
        Write(*static_cast<const Handle*>(value), writer, mode);
    }
    using SaveKit3TypeOf<Handle>::WriteAny;

    void Write(const Handle& value, SaveKit3Writer& writer, SaveKit3ReferenceMode mode) const
    {
        if (value == Handle{})
        {
            writer.WriteNull();
            return;
        }
        writer.StartWriteObject();
        WriteMembers(value, writer, mode);
        writer.EndWriteObject();
    }

    // The members of the object (`_ref`, then the content, as the mode asks) inside an object the
    // caller opened.
    void WriteMembers(const Handle& value, SaveKit3Writer& writer, SaveKit3ReferenceMode mode) const
    {
        SaveKit3ObjectId id = InstanceIdOf(value);
        if (!SaveKit3ObjectIsAlive(id))
            SaveKit3Raise(SaveKit3ErrorKind::kArgument,
                          "An engine object that no longer exists cannot be saved: " + this->FullName());
        if (mode != SaveKit3ReferenceMode::kByValue && SaveKit3References::Current() != nullptr)
        {
            writer.WriteRef(id);
            if (mode == SaveKit3ReferenceMode::kByRef)
                return;
        }
        WriteDurezObject(value, writer);
    }

    void ReadInto(SaveKit3Reader& reader, Handle& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        if (reader.ReadObjectStart())
        {
            target = Handle{};
            return;
        }
        ReadMembers(reader, target);
        reader.ReadObjectEnd();
    }

    // The stored members of an object the caller opened, up to its end (not consumed). With
    // `followReference` false the target stays the object given (a component read into its game
    // object's): a stored id naming another live object is a format error.
    void ReadMembers(SaveKit3Reader& reader, Handle& target, bool followReference = true) const
    {
        std::int64_t storedId = kSaveKit3NoRefId;
        bool registered = false;
        while (std::optional<std::string> key = reader.ReadPropertyName())
        {
            if (*key == kSaveKit3RefPropertyName)
            {
                storedId = reader.ReadInt64();
                registered = false;
                Handle found = Resolve(storedId);
                if (found != Handle{} && !followReference && found != target)
                    SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                                  "A stored " + this->FullName() +
                                      " names another object than the one it is read into.");
                if (found != Handle{})
                    target = found;
                continue;
            }
            bool consumed = false;
            if (target == Handle{})
            {
                target = CreateNew(reader);
                consumed = CreateNewReadsFirstMember();
            }
            if (!registered && storedId != kSaveKit3NoRefId)
            {
                Register(target, storedId);
                registered = true;
            }
            if (!consumed && !ReadMember(reader, *key, target))
                reader.SkipValue();
        }
    }

protected:
    SaveKit3DurezObjectType(std::string fullName, std::string_view assembly)
        : SaveKit3TypeOf<Handle>(std::move(fullName), assembly)
    {
        this->isDurezObjectType = true;
        this->isValueType = false;
    }

    Handle Resolve(std::int64_t storedId) const
    {
        SaveKit3References* manager = SaveKit3References::Current();
        if (manager == nullptr || storedId == kSaveKit3NoRefId)
            return Handle{};
        SaveKit3ObjectId object = manager->GetObject(storedId);
        return object == 0 ? Handle{} : ObjectOfInstanceId(object);
    }

    // The object joins the current manager under the stored id (when it has no id there yet).
    void Register(const Handle& target, std::int64_t storedId) const
    {
        SaveKit3References* manager = SaveKit3References::Current();
        SaveKit3ObjectId object = InstanceIdOf(target);
        if (manager == nullptr || storedId == kSaveKit3NoRefId || !SaveKit3ObjectIsAlive(object) ||
            manager->Contains(object))
            return;
        manager->Add(object, storedId);
    }
};

template <typename T>
void SaveKit3Writer::WritePrivateFieldByRef(std::string_view name, const T& object)
{
    savekit3_detail::VisitMemberByName(
        name, object,
        [&](const auto& value)
        {
            using Value = std::decay_t<decltype(value)>;
            const SaveKit3TypeOf<Value>& type = SaveKit3Serializer<Value>();
            const auto* engine =
                type.isDurezObjectType ? dynamic_cast<const SaveKit3DurezObjectType<Value>*>(&type) : nullptr;
            if (engine == nullptr)
                SaveKit3Raise(SaveKit3ErrorKind::kInvalidCast, "The member " + std::string(name) + " of " +
                                                                   SaveKit3Members<T>::kFullName +
                                                                   " is not an engine object.");
            WritePropertyByRef(name, value == Value{} ? 0 : engine->InstanceIdOf(value));
        });
}
