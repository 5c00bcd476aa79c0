#pragma once

// The identity part of the serializers of managed engine objects held by pointer (transforms,
// materials, textures, sprites): an object is named by its instance id, and an id resolves only to
// a live object of the handled class; anything else is a format error, so a save cannot make one
// object stand for another. Also the guard that turns a managed exception of an engine call into the
// kit's format error. Main thread only.

#include "Game/Save/Json/SaveKit3DurezObjectType.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"

#include <string>
#include <utility>

template <typename Managed>
class SaveKit3EngineObjectType : public SaveKit3DurezObjectType<Managed*>
{
public:
    using SaveKit3DurezObjectType<Managed*>::SaveKit3DurezObjectType;

    SaveKit3ObjectId InstanceIdOf(Managed* const& value) const override
    {
        return RazezAraruz::Object::IsAlive(value) ? value->GetInstanceID() : 0;
    }
    Managed* ObjectOfInstanceId(SaveKit3ObjectId id) const override
    {
        RazezAraruz::Object* found = RazezAraruz::Object::FindObjectFromInstanceID(id);
        if (found == nullptr)
            return nullptr;
        if (scripting::ObjectIsInstance(found, Managed::ManagedClass()) == nullptr)
            SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                          "A stored reference names an object of another kind than " + this->FullName() +
                              " (instance " + std::to_string(id) + ").");
        return static_cast<Managed*>(found);
    }
};

// Runs engine calls; a managed exception they raise becomes kFormat: "The engine refused to <step>
// <what>."
template <typename Call>
void SaveKit3EngineCall(const char* step, const char* what, Call&& call)
{
    try
    {
        std::forward<Call>(call)();
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                      std::string("The engine refused to ") + step + " " + what + ".");
    }
}

// The instance id a reference member stores for an object, 0 for none or one that is gone.
inline SaveKit3ObjectId SaveKit3IdOf(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object) ? object->GetInstanceID() : 0;
}

// An array item or value naming an object by reference: `{"_ref":id}`, or null for none or one that
// is gone.
inline void SaveKit3WriteRefValue(SaveKit3Writer& writer, SaveKit3ObjectId object)
{
    if (!SaveKit3ObjectIsAlive(object))
    {
        writer.WriteNull();
        return;
    }
    writer.StartWriteObject();
    writer.WriteRef(object);
    writer.EndWriteObject();
}

// A reference stored by WritePropertyByRef: the live object of class T the current manager knows
// under the stored id, else null. An id naming an object of another class is a format error.
template <typename T>
T* SaveKit3ReadReferenced(SaveKit3Reader& reader)
{
    savekit3_detail::NestingScope nesting(reader);
    if (reader.ReadObjectStart())
        return nullptr;
    T* found = nullptr;
    while (std::optional<std::string> key = reader.ReadPropertyName())
    {
        if (*key != kSaveKit3RefPropertyName)
        {
            reader.SkipValue();
            continue;
        }
        const std::int64_t id = reader.ReadInt64();
        SaveKit3References* manager = SaveKit3References::Current();
        const SaveKit3ObjectId object =
            manager != nullptr && id != kSaveKit3NoRefId ? manager->GetObject(id) : 0;
        if (object == 0)
            continue;
        RazezAraruz::Object* live = RazezAraruz::Object::FindObjectFromInstanceID(object);
        if (live == nullptr || scripting::ObjectIsInstance(live, T::ManagedClass()) == nullptr)
            SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                          "The stored reference " + std::to_string(id) + " names an object of another kind.");
        found = static_cast<T*>(live);
    }
    reader.ReadObjectEnd();
    return found;
}
