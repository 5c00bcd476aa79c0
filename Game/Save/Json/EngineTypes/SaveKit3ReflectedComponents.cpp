#include "Game/Save/Json/EngineTypes/SaveKit3ReflectedComponents.h"

#include "Game/Save/Json/EngineTypes/SaveKit3Components.h"
#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Game/Save/Json/EngineTypes/SaveKit3ReferenceManager.h"
#include "Game/Save/Json/SaveKit3Reader.h"
#include "Game/Save/Json/SaveKit3Writer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

using namespace RazezAraruz;
using scripting::ClassRecord;

namespace
{
inline constexpr const char* kNewGameObjectName = "SaveKit3 Loaded Component";

SaveKit3ObjectId IdOf(scripting::Object* object)
{
    auto* engineObject = static_cast<Object*>(scripting::ObjectIsInstance(object, Object::ManagedClass()));
    return Object::IsAlive(engineObject) ? engineObject->GetInstanceID() : 0;
}

scripting::Object* ObjectOfId(SaveKit3ObjectId id)
{
    return Object::FindObjectFromInstanceID(id);
}

GameObject* NewGameObject()
{
    auto* object = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
    if (object == nullptr)
        return nullptr;
    object->ConstructWithName(scripting::StringNew(kNewGameObjectName));
    return object;
}

scripting::Object* CreateEngineInstance(ClassRecord* klass)
{
    try
    {
        if (SaveKit3Reflection::IsComponent(klass))
        {
            GameObject* owner = NewGameObject();
            return owner == nullptr ? nullptr : SaveKit3ComponentType::AddComponentOrGet(*owner, klass);
        }
        return ScriptableObject::CreateInstance(Object::TypeOf(klass));
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        return nullptr;
    }
}

std::unique_ptr<SaveKit3Type> MakeReflected(ClassRecord* klass)
{
    if (SaveKit3Reflection::IsComponent(klass))
        return std::make_unique<SaveKit3ReflectedComponentType>(klass);
    if (SaveKit3Reflection::IsScriptableObject(klass))
        return std::make_unique<SaveKit3ReflectedScriptableObjectType>(klass);
    return nullptr;
}

template <typename T>
void AliasValue()
{
    SaveKit3TypeRegistry::AddAlias(scripting::ManagedClassOf<T>::Get(), SaveKit3Serializer<T>());
}

template <typename T>
void AliasObject()
{
    SaveKit3TypeRegistry::AddAlias(T::ManagedClass(), SaveKit3Serializer<T*>());
}

void RegisterClassSerializers()
{
    AliasValue<Vector2>();
    AliasValue<Vector3>();
    AliasValue<Vector3Int>();
    AliasValue<Vector4>();
    AliasValue<Quaternion>();
    AliasValue<Rect>();
    AliasValue<Color>();
    AliasValue<Color32>();
    AliasValue<Bounds>();
    AliasValue<Matrix4x4>();
    AliasValue<LayerMask>();
    AliasValue<Keyframe>();
    AliasObject<AnimationCurve>();
    AliasObject<Transform>();
    AliasObject<RectTransform>();
    AliasObject<GameObject>();
    AliasObject<Light>();
    AliasObject<Camera>();
    AliasObject<MeshFilter>();
    AliasObject<MeshRenderer>();
    AliasObject<SpriteRenderer>();
}

const SaveKit3EngineReflection kEngineReflection{
    &Object::ManagedClass, &Component::ManagedClass, &ScriptableObject::ManagedClass, &IdOf, &ObjectOfId,
    &CreateEngineInstance, &MakeReflected,           &RegisterClassSerializers,
};

[[noreturn]] void RaiseWrongKind(const char* kind, scripting::Object* value)
{
    SaveKit3Raise(SaveKit3ErrorKind::kArgument,
                  std::string("The value saved as ") + kind + " is a " +
                      SaveKit3Reflection::GetTypeString(scripting::ObjectGetClass(value)) + ".");
}
} // namespace

// ---- components ----

Component* SaveKit3ComponentType::AddComponentOrGet(GameObject& gameObject, ClassRecord* type)
{
    if (type == Transform::ManagedClass())
        return gameObject.get_transform();
    scripting::SystemType* systemType = Object::TypeOf(type);
    if (type == MeshFilter::ManagedClass() || type == MeshRenderer::ManagedClass())
    {
        Component* existing = gameObject.GetComponent(systemType);
        if (existing != nullptr && scripting::ObjectGetClass(existing) == type)
            return existing;
    }
    return gameObject.AddComponent(systemType);
}

scripting::Object* SaveKit3ComponentType::NewInstance() const
{
    scripting::Object* made = CreateEngineInstance(m_Class);
    if (made == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kNotSupported,
                      "No " + FullName() + " can be made to read a stored one into.");
    return made;
}

void SaveKit3ComponentType::WriteObjectBody(const void* slot, SaveKit3Writer& writer,
                                            SaveKit3ReferenceMode) const
{
    scripting::Object* value = *static_cast<scripting::Object* const*>(slot);
    auto* component = static_cast<Component*>(scripting::ObjectIsInstance(value, Component::ManagedClass()));
    if (component == nullptr)
        RaiseWrongKind("a component", value);
    if (SaveKit3References* manager = SaveKit3References::Current())
    {
        writer.WriteRef(component->GetInstanceID());
        const SaveKit3ObjectId owner = component->get_gameObject()->GetInstanceID();
        std::int64_t ownerId = manager->GetId(owner);
        if (ownerId == kSaveKit3NoRefId)
            ownerId = manager->Add(owner);
        writer.WriteProperty(kSaveKit3GameObjectRefPropertyName, ownerId);
    }
    WriteComponent(component, writer);
}

Component* SaveKit3ComponentType::ReadIntoGameObject(SaveKit3Reader& reader, GameObject& owner) const
{
    Component* target = nullptr;
    std::int64_t storedId = kSaveKit3NoRefId;
    auto ensureTarget = [&]
    {
        if (target != nullptr)
            return;
        scripting::Object* existing = owner.GetComponent(Object::TypeOf(m_Class));
        target = existing != nullptr && scripting::ObjectGetClass(existing) == m_Class
                     ? static_cast<Component*>(existing)
                     : AddComponentOrGet(owner, m_Class);
        if (target == nullptr)
            SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                          "A stored " + FullName() + " could not be added to its game object.");
        SaveKit3References* manager = SaveKit3References::Current();
        if (manager != nullptr && storedId != kSaveKit3NoRefId && !manager->Contains(target->GetInstanceID()))
            manager->Add(target->GetInstanceID(), storedId);
    };
    while (std::optional<std::string> name = reader.ReadPropertyName())
    {
        if (*name == kSaveKit3RefPropertyName)
        {
            storedId = reader.ReadInt64();
            SaveKit3References* manager = SaveKit3References::Current();
            SaveKit3ObjectId known = manager != nullptr ? manager->GetObject(storedId) : 0;
            scripting::Object* found = known != 0 ? Object::FindObjectFromInstanceID(known) : nullptr;
            if (found != nullptr)
            {
                auto* component = static_cast<Component*>(scripting::ObjectIsInstance(found, m_Class));
                if (component == nullptr || component->get_gameObject() != &owner)
                    SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                                  "A stored " + FullName() +
                                      " names another object than a component of its game object.");
                target = component;
            }
            continue;
        }
        if (*name == kSaveKit3GameObjectRefPropertyName)
        {
            reader.ReadInt64();
            continue;
        }
        ensureTarget();
        if (!ReadMember(reader, *name, target))
            reader.SkipValue();
    }
    ensureTarget();
    return target;
}

SaveKit3ReflectedComponentType::SaveKit3ReflectedComponentType(ClassRecord* klass)
    : SaveKit3ComponentType(klass)
{
    isValueType = false;
    isReflectedType = true;
}

void SaveKit3ReflectedComponentType::WriteComponent(Component* component, SaveKit3Writer& writer) const
{
    WriteProperties(component, writer);
}

// ---- data assets ----

void SaveKit3ScriptableObjectType::WriteObjectBody(const void* slot, SaveKit3Writer& writer,
                                                   SaveKit3ReferenceMode) const
{
    scripting::Object* value = *static_cast<scripting::Object* const*>(slot);
    auto* asset =
        static_cast<ScriptableObject*>(scripting::ObjectIsInstance(value, ScriptableObject::ManagedClass()));
    if (asset == nullptr)
        RaiseWrongKind("a data asset", value);
    if (SaveKit3References::Current() != nullptr)
        writer.WriteRef(asset->GetInstanceID());
    WriteScriptableObject(asset, writer);
}

SaveKit3ReflectedScriptableObjectType::SaveKit3ReflectedScriptableObjectType(ClassRecord* klass)
    : SaveKit3ScriptableObjectType(klass)
{
    isValueType = false;
    isReflectedType = true;
}

void SaveKit3ReflectedScriptableObjectType::WriteScriptableObject(ScriptableObject* asset,
                                                                  SaveKit3Writer& writer) const
{
    WriteProperties(asset, writer);
}

// ---- the engine's side ----

bool SaveKit3IsReflectedScriptComponent(ClassRecord* klass)
{
    if (klass == nullptr || !scripting::ClassHasParent(klass, MonoBehaviour::ManagedClass()))
        return false;
    // The kit's own components are its machinery, not the game's state.
    static ClassRecord* (*const kKitComponents[])() = {
        &SaveKit3DefaultSettings::ManagedClass,  &SaveKit3AutoSave::ManagedClass,
        &SaveKit3AutoSaveMgr::ManagedClass,      &SaveKit3Prefab::ManagedClass,
        &SaveKit3MarkerA::ManagedClass,          &SaveKit3MarkerB::ManagedClass,
        &SaveKit3ReferenceManager::ManagedClass, &SaveKit3LocalReferenceSet::ManagedClass,
    };
    for (ClassRecord* (*kit)() : kKitComponents)
        if (scripting::ClassHasParent(klass, kit()))
            return false;
    return true;
}

void SaveKit3InstallEngineReflection()
{
    SetSaveKit3EngineReflection(&kEngineReflection);
}
