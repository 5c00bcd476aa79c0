#pragma once
// ShaderNameRegistry (NameToObjectMap): the player's table of shaders by name. m_ObjectToName (one
// name per shader, ordered by the shader's instance ID) is what is stored; the name-to-shader
// multimap is derived from it after every read (several shaders may share a name; entries of one
// name keep the order of their shaders' instance IDs).
//
// Stored form: "m_ObjectToName", a "map" of ("first" PPtr<Shader>, "second" string) pairs. A
// repeated shader in stored data keeps its first name.
//
// Threads: main thread, like the manager that owns it.

#include <map>
#include <utility>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/CoreString.h"

class Shader;

class NameToObjectMap
{
public:
    using ObjectToName = std::map<PPtr<Shader>, core::string>;
    using NameToObject = std::multimap<core::string, PPtr<Shader>>;
    using Range = std::pair<NameToObject::const_iterator, NameToObject::const_iterator>;

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }
    const NameToObject& GetNameToObject() const { return m_NameToObject; }

private:
    friend void NameToObjectMapRebuild(NameToObjectMap& registry);
    friend bool NameToObjectMapInsert(NameToObjectMap& registry, PPtr<Shader> shader, const core::string& name);
    friend void NameToObjectMapDestroy(NameToObjectMap& registry);

    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

using ShaderNameRegistry = NameToObjectMap;

// Rebuilds the name-to-shader multimap from m_ObjectToName.
void NameToObjectMapRebuild(NameToObjectMap& registry);
// Inserts into m_ObjectToName (not the multimap: rebuild after); a shader already present keeps its
// first name (false).
bool NameToObjectMapInsert(NameToObjectMap& registry, PPtr<Shader> shader, const core::string& name);
// The multimap's entries of the name.
NameToObjectMap::Range NameToObjectMapEqualRange(const NameToObjectMap& registry, const core::string& name);
// Empties both tables.
void NameToObjectMapDestroy(NameToObjectMap& registry);
