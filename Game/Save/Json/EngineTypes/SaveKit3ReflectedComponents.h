#pragma once

// The component and data-asset serializers of managed classes, and the engine's side of the kit's
// reflection (SaveKit3Reflection.h).
//
// A component is stored as its reference id and its game object's (when a reference manager is
// current), then its content: for a script class without a serializer of its own
// (SaveKit3ReflectedComponentType) its serialized fields and properties. A data asset
// (ScriptableObject) is stored as its reference id, then its members. Read alone, a component is made
// on a new game object and a data asset through the engine; inside its game object's record
// (SaveKit3GameObjectSerializer.cpp) a component is read into the game object's component of its
// class, which is added when missing (the one the stored reference id names when the manager knows
// it; another object's component named so is a format error).
//
// SaveKit3InstallEngineReflection gives the kit the engine's classes, instance ids and creation, and
// makes the engine types' serializers those of their managed classes. Main thread only.

#include "Game/Save/Json/SaveKit3ReflectedTypes.h"

namespace RazezAraruz
{
struct Component;
struct GameObject;
struct ScriptableObject;
} // namespace RazezAraruz

class SaveKit3ComponentType : public SaveKit3ManagedType
{
public:
    using SaveKit3ManagedType::WriteAny;
    void WriteAny(const void* value, SaveKit3Writer& writer, SaveKit3ReferenceMode mode) const override
    {
        WriteAnnotated(value, writer, mode);
    }
    void ReadAny(SaveKit3Reader& reader, void* target) const override { ReadAnnotated(reader, target); }
    // The value must be a component (kArgument otherwise): its ids, then WriteComponent.
    void WriteObjectBody(const void* slot, SaveKit3Writer& writer, SaveKit3ReferenceMode mode) const override;
    virtual void WriteComponent(RazezAraruz::Component* component, SaveKit3Writer& writer) const = 0;

    // The stored members of a component record the caller opened, read into `owner`'s component of
    // this class (added when it has none); the component read.
    RazezAraruz::Component* ReadIntoGameObject(SaveKit3Reader& reader, RazezAraruz::GameObject& owner) const;

    // The transform is the game object's own; a mesh filter or mesh renderer the one it has (added when
    // missing); any other class a new component.
    static RazezAraruz::Component* AddComponentOrGet(RazezAraruz::GameObject& gameObject,
                                                     scripting::ClassRecord* type);

protected:
    using SaveKit3ManagedType::SaveKit3ManagedType;
    scripting::Object* NewInstance() const override;
};

class SaveKit3ReflectedComponentType final : public SaveKit3ComponentType
{
public:
    explicit SaveKit3ReflectedComponentType(scripting::ClassRecord* klass);
    void WriteComponent(RazezAraruz::Component* component, SaveKit3Writer& writer) const override;
};

class SaveKit3ScriptableObjectType : public SaveKit3ManagedType
{
public:
    using SaveKit3ManagedType::WriteAny;
    void WriteAny(const void* value, SaveKit3Writer& writer, SaveKit3ReferenceMode mode) const override
    {
        WriteAnnotated(value, writer, mode);
    }
    void ReadAny(SaveKit3Reader& reader, void* target) const override { ReadAnnotated(reader, target); }
    void WriteObjectBody(const void* slot, SaveKit3Writer& writer, SaveKit3ReferenceMode mode) const override;
    virtual void WriteScriptableObject(RazezAraruz::ScriptableObject* asset,
                                       SaveKit3Writer& writer) const = 0;

protected:
    using SaveKit3ManagedType::SaveKit3ManagedType;
};

class SaveKit3ReflectedScriptableObjectType final : public SaveKit3ScriptableObjectType
{
public:
    explicit SaveKit3ReflectedScriptableObjectType(scripting::ClassRecord* klass);
    void WriteScriptableObject(RazezAraruz::ScriptableObject* asset, SaveKit3Writer& writer) const override;
};

// Whether components of the class are stored member by member in their game object's record: script
// classes (MonoBehaviour) other than the kit's own components.
bool SaveKit3IsReflectedScriptComponent(scripting::ClassRecord* klass);

void SaveKit3InstallEngineReflection();
