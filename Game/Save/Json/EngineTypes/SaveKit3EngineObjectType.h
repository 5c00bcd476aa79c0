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
    catch (const scripting::ExceptionCarrier&)
    {
        SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                      std::string("The engine refused to ") + step + " " + what + ".");
    }
}
