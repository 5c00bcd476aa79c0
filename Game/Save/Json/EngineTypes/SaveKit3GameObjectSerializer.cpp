// The serializer of GameObject: the reference header, the object's own members, its children and
// the components that have a serializer; and the serializer of the prefab marker, through which an
// instance of a prefab is stored as its prefab's id and made again from that prefab when loaded.

#include "Game/Save/Json/EngineTypes/SaveKit3Components.h"
#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Game/Save/Json/EngineTypes/SaveKit3Keys.h"
#include "Game/Save/Json/EngineTypes/SaveKit3ReflectedComponents.h"

#include "Game/Save/Json/SaveKit3DurezObjectType.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

#include <map>
#include <utility>
#include <vector>

using namespace RazezAraruz;
namespace keys = savekit3_keys;

namespace
{

// The prefab marker: its prefab id and the reference map of its inner objects. Reading it makes a
// new instance of the prefab the current reference manager knows under that id, its inner objects
// registered under the stored ids, and gives that instance's marker; without a manager it reads as
// null.
class SaveKit3PrefabSerializer final : public SaveKit3TypeOf<SaveKit3Prefab*>
{
public:
    SaveKit3PrefabSerializer() : SaveKit3TypeOf<SaveKit3Prefab*>("SaveKit3Prefab", "Game")
    {
        isValueType = false;
    }

    // Both checks run before StartWriteObject, so neither a null nor a dead marker leaves an
    // opened object without its end. A null is stored as null, which ReadInto gives back as null.
    void Write(SaveKit3Prefab* const& value, SaveKit3Writer& writer) const override
    {
        if (value == nullptr)
        {
            writer.WriteNull();
            return;
        }
        if (!Object::IsAlive(value))
            SaveKit3Raise(SaveKit3ErrorKind::kArgument,
                          "A prefab marker that no longer exists cannot be saved.");
        const std::vector<std::pair<std::int64_t, std::int64_t>> references = value->GetReferences();
        writer.StartWriteObject();
        writer.WriteProperty(keys::kSourceId, value->prefabId);
        // The pairs go through a std::map, so they are stored sorted by their first id, with one
        // entry for each such id: the pairs (7, 70), (3, 30) are stored as 3 to 30, then 7 to 70.
        writer.WriteProperty(keys::kReferenceMap,
                             std::map<std::int64_t, std::int64_t>(references.begin(), references.end()));
        writer.EndWriteObject();
    }

    // Reads the whole record into locals and only then makes the instance, so a format error
    // anywhere in the record is raised before a new object exists in the scene.
    void ReadInto(SaveKit3Reader& reader, SaveKit3Prefab*& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        // A true result means the stored value was null; no object was opened then, so
        // ReadObjectEnd must not be called.
        if (reader.ReadObjectStart())
        {
            target = nullptr;
            return;
        }
        // Positional: the prefab id, then the map, whatever their keys.
        std::int64_t prefabId = 0;
        std::map<std::int64_t, std::int64_t> map;
        if (!reader.ReadPropertyName().has_value())
            SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A stored prefab record has no prefab id.");
        reader.ReadTyped(prefabId);
        if (!reader.ReadPropertyName().has_value())
            SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A stored prefab record has no reference map.");
        reader.ReadTyped(map);
        // Further properties are passed over so that the reader stands at the end of the object
        // when ReadObjectEnd is called.
        while (reader.ReadPropertyName().has_value())
            reader.SkipValue();
        reader.ReadObjectEnd();
        target = Instantiate(prefabId, map);
    }

private:
    // Goes from the stored prefab id to the manager's instance id, to the prefab's marker, to a
    // copy of the marker's game object, and returns the marker found on the copy. Returns null
    // only when there is no manager; every later failure raises a reference error that names the
    // prefab id.
    static SaveKit3Prefab* Instantiate(std::int64_t prefabId, const std::map<std::int64_t, std::int64_t>& map)
    {
        SaveKit3References* manager = SaveKit3References::Current();
        if (manager == nullptr)
            return nullptr;
        // The class check comes before the cast: an id that resolves to an object of another class
        // gives null here and ends in the error below, instead of being used as a marker.
        auto* source = static_cast<SaveKit3Prefab*>(scripting::ObjectIsInstance(
            Object::FindObjectFromInstanceID(manager->GetPrefab(prefabId)), SaveKit3Prefab::ManagedClass()));
        if (source == nullptr)
            SaveKit3RaiseEngineReference("The SaveKit3ReferenceManager knows no prefab with the id " +
                                         std::to_string(prefabId) + ".");
        SaveKit3Prefab* marker = nullptr;
        // A managed exception raised while the copy is made or searched leaves the marker null, as
        // does a copy without the component, so these cases share the one error below.
        try
        {
            GameObject* instance = Object::Instantiate<GameObject>(source->get_gameObject());
            if (instance != nullptr)
                marker = instance->GetComponent<SaveKit3Prefab>();
        }
        catch (const scripting::Ra2DizExceptionWrapper&)
        {
            marker = nullptr;
        }
        if (marker == nullptr)
            SaveKit3RaiseEngineReference("The instance made of the prefab " + std::to_string(prefabId) +
                                         " has no SaveKit3Prefab.");
        // The stored ids are applied to the copy's marker, not to the prefab's own. This happens
        // before the game object's remaining members are read, so references in them to the inner
        // objects can already be resolved.
        marker->ApplyReferences(std::vector<std::pair<std::int64_t, std::int64_t>>(map.begin(), map.end()));
        return marker;
    }
};

// Whether a game object carries the component that makes it save itself.
SaveKit3AutoSave* AutoSaveOf(GameObject& object)
{
    return object.GetComponent<SaveKit3AutoSave>();
}

// Null text becomes the empty string, so a null name or tag is stored as "". Text that cannot be
// converted to UTF-8 stops the save with a format error.
std::string TextOf(scripting::String* text)
{
    std::string utf8;
    if (text != nullptr && !scripting::StringToUtf8(text, utf8))
        SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A name or tag is not valid text.");
    return utf8;
}

// Runs an engine call that takes stored data; a managed exception it raises (an unknown tag, a
// layer out of range) becomes the format error naming what was refused.
template <typename Call>
void Apply(const char* what, const std::string& value, Call&& call)
{
    // The value serves only the message; the call carries its own copy or reference of the data.
    // If the engine refuses layer 40, the error reads: The engine refused the stored layer "40".
    // Exceptions of other types pass through unchanged.
    try
    {
        call();
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                      std::string("The engine refused the stored ") + what + " \"" + value + "\".");
    }
}

template <typename Handle>
const SaveKit3DurezObjectType<Handle*>& DurezSerializer()
{
    // The cast is unchecked, so Handle must be a class whose registered serializer derives from
    // SaveKit3DurezObjectType<Handle*>. This holds for a class added to ComponentKinds as well.
    return static_cast<const SaveKit3DurezObjectType<Handle*>&>(SaveKit3Serializer<Handle*>());
}

// A component class the game object's record stores: its serializer and how a component of it is
// written and read (a stored component is read into the game object's component of that class).
struct ComponentKind
{
    // The class and the serializer are held as functions, not as results, so filling the table
    // neither looks up a class nor makes a serializer; both happen when an entry is used.
    scripting::ClassRecord* (*klass)();
    const SaveKit3Type& (*serializer)();
    // Both functions cast the component down without a check, so the caller must pass a component
    // of the class that klass gives.
    void (*write)(Component* component, SaveKit3Writer& writer);
    void (*read)(SaveKit3Reader& reader, Component* component);
};

template <typename T>
ComponentKind KindOf()
{
    // The lambdas capture nothing, which is what lets them convert to the plain function pointers
    // of ComponentKind.
    return ComponentKind{
        &T::ManagedClass,
        []() -> const SaveKit3Type& { return DurezSerializer<T>(); },
        [](Component* component, SaveKit3Writer& writer)
        {
            // Engine components are written by reference and value whatever the writer's settings
            // say; script components, in WriteComponents, follow the settings' member reference
            // mode instead.
            DurezSerializer<T>().WriteMembers(static_cast<T*>(component), writer,
                                              SaveKit3ReferenceMode::kByRefAndValue);
        },
        [](SaveKit3Reader& reader, Component* component)
        {
            T* typed = static_cast<T*>(component);
            DurezSerializer<T>().ReadMembers(reader, typed, false);
        },
    };
}

const std::vector<ComponentKind>& ComponentKinds()
{
    // Built once, at the first call. An engine component class missing from this list is left out
    // of saves, and a stored component naming it is refused on load. The order carries no meaning,
    // since entries are matched by exact class or by serializer, and each class stands here once.
    static const std::vector<ComponentKind> kinds = {
        KindOf<RectTransform>(),
        KindOf<Transform>(),
        KindOf<MeshFilter>(),
        KindOf<MeshRenderer>(),
        KindOf<SkinnedMeshRenderer>(),
        KindOf<SpriteRenderer>(),
        KindOf<Light>(),
        KindOf<Camera>(),
        KindOf<EventSystems::EventSystem>(),
        KindOf<UI::UIText>(),
        KindOf<ParticleSystem>(),
        KindOf<BoxCollider>(),
        KindOf<CapsuleCollider>(),
        KindOf<SphereCollider>(),
        KindOf<MeshCollider>(),
        KindOf<BoxCollider2D>(),
        KindOf<PolygonCollider2D>(),
    };
    return kinds;
}

// The kind of a component's exact class, or null when it has none.
const ComponentKind* ComponentKindOf(Component* component)
{
    // The class is compared for equality, not by inheritance: a RectTransform matches its own
    // entry and not Transform's, and a class derived from Light matches nothing here.
    scripting::ClassRecord* klass = scripting::ObjectGetClass(component);
    for (const ComponentKind& kind : ComponentKinds())
        if (kind.klass() == klass)
            return &kind;
    return nullptr;
}

// The member-wise serializer of a script component's class, or null when the class is not stored so
// (not a script, one of the kit's own, or a class that cannot be saved).
const SaveKit3ComponentType* ReflectedComponentTypeOf(scripting::ClassRecord* klass)
{
    if (!SaveKit3IsReflectedScriptComponent(klass))
        return nullptr;
    // The cast gives null both when the registry has no type for the class and when its type is
    // not a component type, so callers test for null only.
    return dynamic_cast<const SaveKit3ComponentType*>(SaveKit3TypeRegistry::GetOrCreate(klass, false));
}

// Whether the record stores the component: an engine kind with a serializer, or a script.
bool IsStored(Component* component)
{
    // This must accept the same components as the write loop in WriteComponents, because the
    // collection's size is counted with it before the items are written.
    return ComponentKindOf(component) != nullptr ||
           ReflectedComponentTypeOf(scripting::ObjectGetClass(component)) != nullptr;
}

// Writing goes from WriteObject to the children, each through WriteObject again, and then to the
// components. Reading mirrors this: ReadInto settles which object is the target from the header
// keys, then hands the other keys to ReadMember, which recurses into ReadInto for children and
// into ReadComponent for components. The class has no state of its own; the reference manager is
// looked up in each call.
class GameObjectSerializer final : public SaveKit3TypeOf<GameObject*>
{
public:
    GameObjectSerializer() : SaveKit3TypeOf<GameObject*>("RazezAraruz.GameObject", "RazezAraruz.CoreModule")
    {
        isValueType = false;
    }

    void Write(GameObject* const& value, SaveKit3Writer& writer) const override
    {
        if (value == nullptr)
        {
            writer.WriteNull();
            return;
        }
        if (!Object::IsAlive(value))
            SaveKit3Raise(SaveKit3ErrorKind::kArgument,
                          "A game object that no longer exists cannot be saved.");
        WriteObject(*value, AutoSaveOf(*value), writer);
    }

    // The object whose SaveKit3AutoSave the caller looked up (null: none).
    void WriteObject(GameObject& object, SaveKit3AutoSave* autoSave, SaveKit3Writer& writer) const
    {
        writer.StartWriteObject();
        // The header comes first because a read applies each later member to the object found so
        // far. Without a manager no header is written, and such a record can be read only into a
        // given target or, with a manager present, into a new object that gets no id.
        if (SaveKit3References* manager = SaveKit3References::Current())
        {
            if (SaveKit3Prefab* prefab = object.GetComponent<SaveKit3Prefab>())
                writer.WriteProperty(keys::kPrefabRecord, prefab, SaveKit3Serializer<SaveKit3Prefab*>());
            else
            {
                writer.WriteRef(object.GetInstanceID());
                // The transform gets its own id in the header, ahead of the children and
                // components, so that the parent stored with a child's transform is already known
                // when that child is read.
                std::int64_t transformId = manager->Add(object.get_transform()->GetInstanceID());
                writer.WriteProperty(keys::kTransformRef, transformId);
            }
        }
        writer.WriteProperty(keys::kLayer, object.get_layer());
        writer.WriteProperty(keys::kTag, TextOf(object.get_tag()));
        writer.WriteProperty(keys::kName, TextOf(object.get_name()));
        writer.WriteProperty(keys::kHideFlags, static_cast<std::int32_t>(object.get_hideFlags()));
        // Only the object passed to Write can bring a SaveKit3AutoSave here; for its descendants
        // the argument is null, so their children are written without this choice.
        if (autoSave == nullptr || autoSave->saveChildren)
            WriteChildren(object, writer);
        WriteComponents(object, writer);
        writer.EndWriteObject();
    }

    // Handles the keys in stored order, so the header keys must precede the members. A prefab
    // record or a known reference id replaces the target the caller gave; otherwise the given
    // target is kept, or a new object is made when there is none.
    void ReadInto(SaveKit3Reader& reader, GameObject*& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        if (reader.ReadObjectStart())
        {
            target = nullptr;
            return;
        }
        SaveKit3References* manager = SaveKit3References::Current();
        // This check follows the null case, so a stored null can be read without a manager, and a
        // given target needs no manager either.
        if (target == nullptr && manager == nullptr)
            SaveKit3Raise(SaveKit3ErrorKind::kNullReference,
                          "A game object is loaded by its reference id, but the scene has no "
                          "SaveKit3ReferenceManager.");
        while (std::optional<std::string> key = reader.ReadPropertyName())
        {
            if (*key == kSaveKit3TypePropertyName)
                CheckStoredType(reader);
            else if (*key == kSaveKit3RefPropertyName)
                ReadReference(reader, target);
            else if (*key == keys::kPrefabRecord)
            {
                SaveKit3Prefab* marker = nullptr;
                SaveKit3Serializer<SaveKit3Prefab*>().ReadInto(reader, marker);
                // The marker is null when the stored record was null or there is no manager. The
                // target then stays as it was and the following members go into it.
                if (marker != nullptr)
                    target = marker->get_gameObject();
            }
            else if (*key == keys::kTransformRef)
            {
                std::int64_t id = reader.ReadInt64();
                if (target == nullptr)
                    SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                                  "A stored transform reference comes before its game object's.");
                // An id the manager already knows keeps its object, as when the game object was
                // found alive with its transform. For a new game object the stored id is unknown,
                // so it is bound to the new transform here.
                if (manager != nullptr && id != kSaveKit3NoRefId && !manager->ContainsId(id))
                    manager->Add(target->get_transform()->GetInstanceID(), id);
            }
            else
            {
                // Reached without a target when the header named nothing, for example when the
                // reference id was kSaveKit3NoRefId. The object made here is not registered with
                // the manager by this function.
                if (target == nullptr)
                    target = NewGameObject();
                // ReadMember returns false without having read the value, so the value must be
                // skipped before the next property name can be read.
                if (!ReadMember(reader, *key, *target))
                    reader.SkipValue();
            }
        }
        reader.ReadObjectEnd();
    }

private:
    static GameObject* NewGameObject()
    {
        // ObjectNew only allocates; the object becomes a game object of the scene through the
        // constructor call below. Its empty name lasts until a stored name is applied.
        auto* object = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
        if (object == nullptr)
            SaveKit3Raise(SaveKit3ErrorKind::kIO, "No memory for a loaded game object.");
        object->ConstructWithName(scripting::StringNew(""));
        return object;
    }

    // The type a stored game object names must be the game object's: nothing else can stand for one.
    void CheckStoredType(SaveKit3Reader& reader) const
    {
        std::optional<std::string> name = reader.ReadText();
        // The stored name must resolve to this very serializer instance, so an unknown name, a
        // null and the name of another type are refused alike.
        if (!name.has_value() || SaveKit3TypeRegistry::FindByName(*name) != this)
            SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                          "A stored game object names the type \"" + name.value_or("null") + "\".");
    }

    static void ReadReference(SaveKit3Reader& reader, GameObject*& target)
    {
        // The id is read before any return, so the reader has passed the value even when the
        // reference is not used.
        std::int64_t id = reader.ReadInt64();
        SaveKit3References* manager = SaveKit3References::Current();
        if (manager == nullptr || id == kSaveKit3NoRefId)
            return;
        // Zero means the manager has no object under this id. A found object must be a game object
        // before the pointer is cast, and it then takes the place of a target the caller passed
        // in.
        if (SaveKit3ObjectId found = manager->GetObject(id); found != 0)
        {
            Object* object = Object::FindObjectFromInstanceID(found);
            if (object == nullptr ||
                scripting::ObjectIsInstance(object, GameObject::ManagedClass()) == nullptr)
                SaveKit3RaiseEngineReference("The stored reference " + std::to_string(id) +
                                             " names an object that is not a game object.");
            target = static_cast<GameObject*>(object);
            return;
        }
        if (target == nullptr)
            target = NewGameObject();
        // A target that already has an id keeps it: if it is registered under 5 and the record
        // says 9, nothing is added. An unregistered or new object is registered under the stored
        // 9, so later references to 9 find it.
        if (!manager->Contains(target->GetInstanceID()))
            manager->Add(target->GetInstanceID(), id);
    }

    // Applies one member. Each known key reads its value in full; an unknown key returns false
    // with the value still unread, which the caller relies on.
    bool ReadMember(SaveKit3Reader& reader, const std::string& key, GameObject& target) const
    {
        if (key == keys::kLayer)
        {
            std::int32_t layer = 0;
            reader.ReadTyped(layer);
            Apply("layer", std::to_string(layer), [&] { target.set_layer(layer); });
        }
        else if (key == keys::kTag)
        {
            std::string tag;
            reader.ReadTyped(tag);
            Apply("tag", tag, [&] { target.set_tag(scripting::StringNew(tag.c_str())); });
        }
        else if (key == keys::kName)
        {
            std::string name;
            reader.ReadTyped(name);
            target.set_name(scripting::StringNew(name.c_str()));
        }
        else if (key == keys::kHideFlags)
        {
            std::int32_t flags = 0;
            reader.ReadTyped(flags);
            target.set_hideFlags(static_cast<HideFlags>(flags));
        }
        else if (key == keys::kChildren)
            ReadChildren(reader);
        else if (key == keys::kComponents)
            ReadComponents(reader, target);
        else
            return false;
        return true;
    }

    // Direct children only, in child order; each stores its own. A child that saves itself (it
    // carries its own SaveKit3AutoSave) is left out. Each child's components are looked at once.
    void WriteChildren(GameObject& object, SaveKit3Writer& writer) const
    {
        Transform* transform = object.get_transform();
        const std::int32_t count = transform->get_childCount();
        // The children to store are picked first because the collection's size must be given
        // before its items. Of children 0, 1 and 2, where 1 saves itself, the list holds 0 and 2,
        // and they are stored as items 0 and 1.
        std::vector<std::int32_t> stored;
        stored.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i)
            if (AutoSaveOf(*transform->GetChild(i)->get_gameObject()) == nullptr)
                stored.push_back(i);
        writer.StartWriteProperty(keys::kChildren);
        writer.StartWriteCollection(stored.size());
        for (std::size_t index = 0; index < stored.size(); ++index)
        {
            writer.StartWriteCollectionItem(index);
            // Null can be passed without a lookup because the children that carry a
            // SaveKit3AutoSave were filtered out above.
            WriteObject(*transform->GetChild(stored[index])->get_gameObject(), nullptr, writer);
            writer.EndWriteCollectionItem(index);
        }
        writer.EndWriteCollection();
        writer.EndWriteProperty();
    }

    // Each child finds or makes its game object through its own reference header; its transform's
    // stored parent puts it back in place.
    void ReadChildren(SaveKit3Reader& reader) const
    {
        savekit3_detail::NestingScope nesting(reader);
        // The second call is made only when the first returns false. Either way out means there is
        // no item to read, and the array is still closed before returning.
        if (reader.ReadArrayStart() || !reader.ReadArrayItemStart())
        {
            reader.ReadArrayEnd();
            return;
        }
        do
        {
            // Each item starts without a target, so its own header decides the object. It also
            // means that a child record needs a reference manager, even when the parent was read
            // into a given target. The pointer is not kept afterwards.
            GameObject* child = nullptr;
            ReadInto(reader, child);
        } while (!reader.ReadArrayItemEnd());
        reader.ReadArrayEnd();
    }

    // The components whose exact class has a serializer, in the engine's order. The managed array
    // is walked twice (count, then write) so no managed reference is kept outside it.
    static void WriteComponents(GameObject& object, SaveKit3Writer& writer)
    {
        scripting::Array* components = object.GetComponents(Object::TypeOf(Component::ManagedClass()));
        const std::size_t count = scripting::ArrayLength(components);
        auto componentAt = [&](std::size_t i)
        { return static_cast<Component*>(scripting::ArrayGetReference(components, i)); };
        // This counting pass supplies the size that StartWriteCollection needs before the first
        // item.
        std::size_t saved = 0;
        for (std::size_t i = 0; i < count; ++i)
            saved += IsStored(componentAt(i)) ? 1 : 0;
        writer.StartWriteProperty(keys::kComponents);
        writer.StartWriteCollection(saved);
        // Counts stored items, while i counts all components. With five components of which the
        // second and fourth are not stored, items 0, 1 and 2 hold the components at 0, 2 and 4.
        std::size_t index = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            Component* component = componentAt(i);
            const ComponentKind* kind = ComponentKindOf(component);
            const SaveKit3ComponentType* script =
                kind == nullptr ? ReflectedComponentTypeOf(scripting::ObjectGetClass(component)) : nullptr;
            // Skips exactly the components that IsStored left out of the count.
            if (kind == nullptr && script == nullptr)
                continue;
            writer.StartWriteCollectionItem(index);
            writer.StartWriteObject();
            if (kind != nullptr)
            {
                // The type name must be the first property, since ReadComponent looks for it there
                // and nowhere else.
                writer.WriteTypeName(kind->serializer());
                kind->write(component, writer);
            }
            else
            {
                writer.WriteTypeName(*script);
                // The script serializer takes the address of a slot that holds the object, so the
                // component is put in a local one for the call.
                scripting::Object* slot = component;
                script->WriteObjectBody(&slot, writer, writer.Settings().memberReferenceMode);
            }
            writer.EndWriteObject();
            writer.EndWriteCollectionItem(index);
            ++index;
        }
        writer.EndWriteCollection();
        writer.EndWriteProperty();
    }

    // Each stored component names its type first; only component types with a serializer are
    // accepted, and each is read into the game object's component of that class.
    static void ReadComponents(SaveKit3Reader& reader, GameObject& target)
    {
        savekit3_detail::NestingScope nesting(reader);
        if (reader.ReadArrayStart() || !reader.ReadArrayItemStart())
        {
            reader.ReadArrayEnd();
            return;
        }
        do
            ReadComponent(reader, target);
        while (!reader.ReadArrayItemEnd());
        reader.ReadArrayEnd();
    }

    // Reads one record: the type name picks an engine kind or a script class, then the rest of the
    // record goes into the matching component of the target. A stored null is passed over and
    // changes nothing.
    static void ReadComponent(SaveKit3Reader& reader, GameObject& target)
    {
        savekit3_detail::NestingScope nesting(reader);
        if (reader.ReadObjectStart())
            return;
        std::optional<std::string> key = reader.ReadPropertyName();
        std::optional<std::string> typeName;
        // If the first property is anything but the type, the name stays empty and the record is
        // refused below.
        if (key == std::optional<std::string>(kSaveKit3TypePropertyName))
            typeName = reader.ReadText();
        const SaveKit3Type* type =
            typeName.has_value() ? SaveKit3TypeRegistry::FindByName(*typeName) : nullptr;
        const ComponentKind* kind = nullptr;
        // A kind is recognised by the identity of its serializer, so a type that is registered but
        // is not a component kind, such as a colour, finds no entry.
        for (const ComponentKind& each : ComponentKinds())
            if (type != nullptr && &each.serializer() == type)
                kind = &each;
        if (kind == nullptr && typeName.has_value())
        {
            // A script component: only a script class of the game's assemblies is looked up by name.
            const auto* managed = dynamic_cast<const SaveKit3ManagedType*>(type);
            // A type already registered as a managed one supplies its class directly; otherwise
            // the class is looked up by name. ReflectedComponentTypeOf then decides whether it may
            // be stored, so finding a class is not enough to have it accepted.
            scripting::ClassRecord* klass =
                managed != nullptr ? managed->ManagedClass() : SaveKit3Reflection::FindType(*typeName);
            if (const SaveKit3ComponentType* script = ReflectedComponentTypeOf(klass))
            {
                script->ReadIntoGameObject(reader, target);
                // This branch returns early, so it closes the record itself; the engine kinds
                // reach the closing call at the end.
                reader.ReadObjectEnd();
                return;
            }
        }
        if (kind == nullptr)
            SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                          "A stored component names no component type of the save: \"" +
                              typeName.value_or("") + "\".");
        // The transforms are treated apart because a game object has exactly one. A rect transform
        // is read into the present transform if that is one already, and is added otherwise; a
        // plain transform is read into the one the object has, so none is added.
        if (kind->klass() == RectTransform::ManagedClass())
        {
            auto* rect = static_cast<RectTransform*>(
                scripting::ObjectIsInstance(target.get_transform(), RectTransform::ManagedClass()));
            if (rect == nullptr)
                rect = static_cast<RectTransform*>(
                    target.AddComponent(Object::TypeOf(RectTransform::ManagedClass())));
            if (rect == nullptr)
                SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                              "A stored rect transform could not be added to its game object.");
            kind->read(reader, rect);
        }
        else if (kind->klass() == Transform::ManagedClass())
            kind->read(reader, target.get_transform());
        else
        {
            scripting::SystemType* componentType = Object::TypeOf(kind->klass());
            Component* component = target.GetComponent(componentType);
            // GetComponent may return a component of a derived class, which this serializer must
            // not fill; in that case, as when there is none, a component of the exact class is
            // added.
            if (component == nullptr || scripting::ObjectGetClass(component) != kind->klass())
                component = target.AddComponent(componentType);
            if (component == nullptr)
                SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A stored " + kind->serializer().FullName() +
                                                              " could not be added to its game object.");
            kind->read(reader, component);
        }
        reader.ReadObjectEnd();
    }
};
} // namespace

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<SaveKit3Prefab*>::Make()
{
    return std::make_unique<SaveKit3PrefabSerializer>();
}

// CheckStoredType compares the registry's entry with `this`, so the instance made here has to be
// the one the registry keeps for the type.
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<GameObject*>::Make()
{
    return std::make_unique<GameObjectSerializer>();
}
