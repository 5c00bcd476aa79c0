/*
 * Builds the level pack with the data builder and checks what the engine loaded from it against
 * the JSON description it was built from. BuildPack parses the description and runs the builder on
 * the same file, leaving either an error or a data folder in the pack. Once a player runs over
 * that folder, the Load and Find functions fetch live objects, and ExpectObjectMatches or
 * ExpectFieldsMatch hands them to Comparison. There Fields and Value call each other down through
 * nested objects, lists and curves, carrying a path such as "prefab.scripts[1].fields.speed" for
 * the failure messages.
 */
#include "Tools/PlayerDataBuilder/PackTests/LevelPackSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVectors.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Serialization/ManagedArrayAccess.h"
#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/ChildProcess.h"

namespace levelpack
{
namespace
{
constexpr int kBuilderDeadlineSeconds = 300;

// Member and Element grow the path shown in failures: Member("prefab", "scripts") gives
// "prefab.scripts", and Element of that with 1 gives "prefab.scripts[1]".
std::string Member(const std::string& where, const char* name)
{
    return where + "." + name;
}

std::string Element(const std::string& where, size_t index)
{
    return where + "[" + std::to_string(index) + "]";
}

bool IsEngineObjectClass(ScriptingClassPtr klass)
{
    ScriptingClassPtr object = RazezAraruz::Object::ManagedClass();
    return klass != nullptr && (klass == object || scripting::ClassIsSubclassOf(klass, object, false));
}

// The field of the class or of one of its bases; null when none has it.
ScriptingFieldPtr FindField(ScriptingClassPtr klass, const char* name)
{
    // The walk goes from the class up to its bases, so a name declared at two levels resolves to
    // the one nearest the starting class.
    for (; klass != nullptr; klass = scripting::ClassGetParent(klass))
    {
        if (ScriptingFieldPtr field = scripting::ClassGetFieldFromName(klass, name))
            return field;
    }
    return nullptr;
}

// The game object a loaded reference reaches (itself, or a component's), or null.
GameObject* GameObjectOf(Object* native)
{
    // A field may hold a component while the description names its game object; reducing both
    // kinds to the game object lets the two be compared. Other objects, such as textures, give
    // null.
    if (native == nullptr)
        return nullptr;
    if (auto* gameObject = dynamic_cast<GameObject*>(native))
        return gameObject;
    if (auto* component = dynamic_cast<Component*>(native))
        return component->GetGameObjectPtr();
    return nullptr;
}

// Walks description and loaded data side by side. A gtest ASSERT returns only from the function it
// stands in, so a mismatch deep inside ends that branch while the sibling fields and elements are
// still compared.
struct Comparison
{
    GameObject* root; // the hierarchy of {"object": name} references; null for the scene

    // `address` points at the storage of the value, not at the value's object: for a reference
    // type it is the slot holding the pointer, for a value type the bytes themselves.
    void Value(ScriptingClassPtr klass, void* address, const JsonValue& value, const std::string& where);
    void Reference(ScriptingClassPtr klass, scripting::Object* loaded, const JsonValue& value,
                   const std::string& where);
    void Sequence(ScriptingClassPtr klass, scripting::Object* loaded, const JsonValue& value,
                  const std::string& where);
    void Curve(scripting::Object* loaded, const JsonValue& value, const std::string& where);
    void Floats(const float* loaded, size_t count, const JsonValue& value, const std::string& where);
    void Fields(scripting::Object* instance, const JsonValue& fields, const std::string& where);
};

void Comparison::Floats(const float* loaded, size_t count, const JsonValue& value, const std::string& where)
{
    // The count is asserted before the loop so that neither side is indexed past its end.
    ASSERT_TRUE(value.IsArray() && value.Size() == count) << where;
    // The match is exact, without tolerance. The JSON number is narrowed to float first, because
    // 0.1 as a double differs from the 0.1f the engine holds.
    for (rapidjson::SizeType i = 0; i < count; ++i)
        EXPECT_EQ(loaded[i], static_cast<float>(value[i].GetDouble())) << Element(where, i);
}

void Comparison::Reference(ScriptingClassPtr klass, scripting::Object* loaded, const JsonValue& value,
                           const std::string& where)
{
    // A null reference and a managed object without a native one both come out as null here, so
    // either satisfies a described null.
    Object* native = loaded != nullptr ? NativePtrFromManagedObject(loaded) : nullptr;
    if (value.IsNull())
    {
        EXPECT_EQ(native, nullptr) << where << " should be null";
        return;
    }
    // A reference is an object with a single member whose name is the kind and whose value is the
    // path or name, as in {"object": "Door"}.
    ASSERT_TRUE(value.IsObject() && value.MemberCount() == 1) << where << ": not a reference";
    ASSERT_NE(native, nullptr) << where << " was not loaded";
    // Only an expectation, so after a wrong type the test still reports whether the field reached
    // the right object.
    EXPECT_NE(scripting::ObjectIsInstance(loaded, klass), nullptr)
        << where << " is not a " << ClassGetName(klass);
    const std::string kind = value.MemberBegin()->name.GetString();
    const std::string name = value.MemberBegin()->value.GetString();
    if (kind == "asset")
    {
        // An asset is compared by instance ID with the object under its path, without going
        // through a component's game object as the other kinds can.
        Object* expected = LoadResource(name);
        ASSERT_NE(expected, nullptr) << where << ": no asset " << name;
        EXPECT_EQ(native->GetInstanceID(), expected->GetInstanceID()) << where << " should be " << name;
    }
    else if (kind == "resource")
    {
        Object* expected = LoadResource(name);
        ASSERT_NE(expected, nullptr) << where << ": no resource " << name;
        // A prefab's root is a game object, whose component the field may hold; a texture or
        // sprite of the description is the object itself.
        if (dynamic_cast<GameObject*>(expected) == nullptr)
            EXPECT_EQ(native->GetInstanceID(), expected->GetInstanceID()) << where << " should be " << name;
        else
            EXPECT_EQ(GameObjectOf(native), expected) << where << " should be on the root of " << name;
    }
    else
    {
        // Any kind other than the three fails here rather than being taken for an object name.
        ASSERT_EQ(kind, "object") << where;
        // With a root, the name is sought through the whole hierarchy, the root included. Without
        // one, just the scene roots are searched, so a child's name is not found.
        GameObject* expected =
            root != nullptr ? FindInHierarchy(*root, name) : FindSceneRoot(name);
        ASSERT_NE(expected, nullptr) << where << ": no object " << name;
        EXPECT_EQ(GameObjectOf(native), expected) << where << " should be on " << name;
    }
}

void Comparison::Sequence(ScriptingClassPtr klass, scripting::Object* loaded, const JsonValue& value,
                          const std::string& where)
{
    // Null and empty are different: a described null needs a null reference, while [] needs a
    // loaded array or list with no elements.
    if (value.IsNull())
    {
        EXPECT_EQ(loaded, nullptr) << where;
        return;
    }
    ASSERT_TRUE(value.IsArray()) << where;
    ASSERT_NE(loaded, nullptr) << where << " was not loaded";
    scripting::Array* items = nullptr;
    size_t count = 0;
    if (scripting::ClassGetRank(klass) > 0)
    {
        items = static_cast<scripting::Array*>(loaded);
        count = scripting::ArrayLength(items);
    }
    else
    {
        // A generic list keeps its elements in a backing array that may be longer than the list:
        // three elements can sit in an array of four. The count therefore comes from the list's
        // own size field, not from the array's length.
        ScriptingFieldPtr itemsField = nullptr;
        int32_t sizeOffset = -1;
        ASSERT_TRUE(FindGenericListLayout(klass, &itemsField, &sizeOffset)) << where;
        char* bytes = reinterpret_cast<char*>(loaded);
        items = *reinterpret_cast<scripting::Array**>(bytes + scripting::FieldGetOffset(itemsField));
        int32_t size = 0;
        std::memcpy(&size, bytes + sizeOffset, sizeof(size));
        count = static_cast<size_t>(size);
    }
    // Asserted before the loop, which indexes the loaded array by the description's size.
    ASSERT_EQ(count, value.Size()) << where << ": element count";
    // The element class is taken from the loaded array itself, so arrays and lists share the loop
    // below.
    ScriptingClassPtr elementClass = scripting::ClassGetElementClass(scripting::ObjectGetClass(items));
    const bool references = !scripting::ClassIsValueType(elementClass);
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
    {
        if (references)
        {
            // Value expects the address of a slot, so the reference is copied to a local and that
            // local's address is passed. Value type elements lie inline in the array and are
            // passed by their own address.
            scripting::Object* element = scripting::ArrayGetReference(items, i);
            Value(elementClass, &element, value[i], Element(where, i));
        }
        else
            Value(elementClass, scripting::ArrayElementAddress(items, i), value[i], Element(where, i));
    }
}

void Comparison::Curve(scripting::Object* loaded, const JsonValue& value, const std::string& where)
{
    if (value.IsNull())
    {
        EXPECT_EQ(loaded, nullptr) << where;
        return;
    }
    const auto* curve = static_cast<const ::AnimationCurve*>(ManagedWrapperNativePtr(loaded));
    ASSERT_NE(curve, nullptr) << where << " holds no curve";
    // A description without "keys" expects a curve of zero keys.
    const JsonValue* keys = value.HasMember("keys") ? &value["keys"] : nullptr;
    ASSERT_EQ(curve->GetKeyCount(), keys != nullptr ? keys->Size() : 0u) << where << ": key count";
    for (rapidjson::SizeType i = 0; keys != nullptr && i < keys->Size(); ++i)
    {
        const Keyframe& key = curve->m_Curve[i];
        // A key is described as four numbers in this order: [0, 1, 0, 2] is time 0, value 1, a
        // flat slope in and a slope of 2 out.
        const float loadedKey[] = {key.time, key.value, key.inSlope, key.outSlope};
        Floats(loadedKey, 4, (*keys)[i], Element(where + ".keys", i));
    }
    // A wrap mode left out of the description is expected to load as clamp. The described numbers
    // are managed wrap modes, and the native curve stores its own infinity values, so they are
    // converted before the comparison.
    const int32_t clamp = 1;
    const int32_t pre = value.HasMember("preWrapMode") ? value["preWrapMode"].GetInt() : clamp;
    const int32_t post = value.HasMember("postWrapMode") ? value["postWrapMode"].GetInt() : clamp;
    EXPECT_EQ(curve->m_PreInfinity, CurveInfinityFromManagedWrapMode(pre)) << where << ".preWrapMode";
    EXPECT_EQ(curve->m_PostInfinity, CurveInfinityFromManagedWrapMode(post)) << where << ".postWrapMode";
}

// Picks the comparison by the declared class, not by the JSON type. A class no branch handles is
// reported as a failure, so a new kind of field cannot pass unchecked.
void Comparison::Value(ScriptingClassPtr klass, void* address, const JsonValue& value,
                       const std::string& where)
{
    using namespace RazezAraruz;
    ASSERT_NE(klass, nullptr) << where << ": no type";
    // Reads the slot when called, not here: for an int or a vector the bytes at `address` are no
    // pointer, so only the branches for reference types may call it.
    const auto reference = [address] { return *static_cast<scripting::Object**>(address); };
    // The order of the branches matters. Curves and engine references are also described by JSON
    // objects, so they must be recognised before the plain class branch near the end, which would
    // take {"asset": name} for a field called "asset". Enums are read as 32-bit integers and
    // described by number, not by name.
    if (klass == scripting::Int32Class() || scripting::ClassIsEnum(klass))
        EXPECT_EQ(*static_cast<int32_t*>(address), value.GetInt()) << where;
    else if (klass == scripting::BooleanClass())
        EXPECT_EQ(*static_cast<uint8_t*>(address) != 0, value.GetBool()) << where;
    else if (klass == scripting::SingleClass())
        EXPECT_EQ(*static_cast<float*>(address), static_cast<float>(value.GetDouble())) << where;
    else if (klass == scripting::StringClass())
    {
        // JSON null expects a null string reference; otherwise the text is compared as UTF-8.
        auto* text = static_cast<scripting::String*>(reference());
        if (value.IsNull())
            EXPECT_EQ(text, nullptr) << where;
        else
            EXPECT_EQ(Utf8(text), value.GetString()) << where;
    }
    else if (klass == scripting::ManagedClassOf<Color>::Get() ||
             klass == scripting::ManagedClassOf<Vector4>::Get() ||
             klass == scripting::ManagedClassOf<Quaternion>::Get())
        Floats(static_cast<const float*>(address), 4, value, where);
    else if (klass == scripting::ManagedClassOf<Vector3>::Get())
        Floats(static_cast<const float*>(address), 3, value, where);
    else if (klass == scripting::ManagedClassOf<Vector2>::Get())
        Floats(static_cast<const float*>(address), 2, value, where);
    else if (klass == RazezAraruz::AnimationCurve::ManagedClass())
        Curve(reference(), value, where);
    else if (IsEngineObjectClass(klass))
        Reference(klass, reference(), value, where);
    else if (scripting::ClassGetRank(klass) > 0 || IsGenericListClass(klass))
        Sequence(klass, reference(), value, where);
    else if (!scripting::ClassIsValueType(klass) && value.IsObject())
    {
        // A plain serialized class is compared field by field, which is the recursion that follows
        // nested data to its end.
        ASSERT_NE(reference(), nullptr) << where << " was not loaded";
        Fields(reference(), value, where);
    }
    else
        ADD_FAILURE() << where << ": the comparison does not know the type " << ClassGetName(klass);
}

// The loop runs over the description, not over the class, so a field the description leaves out is
// not checked. The lookup starts at the instance's actual class, which may be more derived than
// the declared one.
void Comparison::Fields(scripting::Object* instance, const JsonValue& fields, const std::string& where)
{
    ASSERT_NE(instance, nullptr) << where << ": no instance";
    ASSERT_TRUE(fields.IsObject()) << where;
    ScriptingClassPtr klass = scripting::ObjectGetClass(instance);
    for (auto it = fields.MemberBegin(); it != fields.MemberEnd(); ++it)
    {
        const char* name = it->name.GetString();
        ScriptingFieldPtr field = FindField(klass, name);
        if (field == nullptr)
        {
            // An unknown name is reported and skipped, so one misspelt field does not hide
            // mismatches in those after it.
            ADD_FAILURE() << Member(where, name) << ": " << ClassGetName(klass) << " has no such field";
            continue;
        }
        // The field offset counts from the start of the managed object, so it is added to the
        // instance pointer directly.
        void* address = reinterpret_cast<char*>(instance) + scripting::FieldGetOffset(field);
        Value(scripting::TypeGetClass(scripting::FieldGetType(field)), address, it->value,
              Member(where, name));
    }
}

// False means the file did not open. An empty file reads as true with an empty text, which
// BuildPack then turns down as not being JSON.
bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
} // namespace

std::string Utf8(const scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// Reports through `pack.error` instead of a gtest assertion. `pack.dataFolder` is set only when
// the builder has succeeded, and it is just a path inside `folder`, which must therefore still
// exist while the data is in use.
void BuildPack(const TemporaryDirectory& folder, BuiltPack& pack)
{
    std::string text;
    if (!ReadText(LEVEL_PACK_DESCRIPTION, text))
    {
        pack.error = std::string("'") + LEVEL_PACK_DESCRIPTION + "' could not be read";
        return;
    }
    pack.description.Parse(text.c_str(), text.size());
    if (pack.description.HasParseError() || !pack.description.IsObject())
    {
        pack.error = std::string("'") + LEVEL_PACK_DESCRIPTION + "' is not a JSON object";
        return;
    }
    const ChildProcessResult result = RunChildProcess(
        PLAYER_DATA_BUILDER_PATH, {"--archive", "none", LEVEL_PACK_DESCRIPTION, folder.Path()},
        kBuilderDeadlineSeconds);
    // Whether the process started is asked first, since an exit code means nothing without a run.
    // A run past the deadline counts as a failure whatever its exit code.
    if (!result.started)
        pack.error = "the builder did not start: " + result.error;
    else if (result.timedOut || result.exitCode != 0)
        pack.error = "the builder failed: " + result.out + result.err;
    else
        pack.dataFolder = folder.Path() + "/Data";
}

// Gives null both when there is no resource manager and when nothing is stored under the path.
// Where several objects share the path, the first of the range is taken.
Object* LoadResource(const std::string& path)
{
    ResourceManager* resources = GetResourceManager();
    if (resources == nullptr)
        return nullptr;
    const ResourceManager::Range range = resources->GetPathRange(core::string(path.c_str()));
    return range.first != range.second ? static_cast<Object*>(range.first->second) : nullptr;
}

// A missing path and an object that is no script both end as null, since dynamic_cast passes a
// null pointer through.
scripting::Object* LoadAsset(const std::string& path)
{
    auto* behaviour = dynamic_cast<MonoBehaviour*>(LoadResource(path));
    return behaviour != nullptr ? behaviour->GetInstance() : nullptr;
}

GameObject* FindSceneRoot(const std::string& name)
{
    if (GameObject* found = playertests::FindRoot(name.c_str()))
        return found;
    // Objects kept across scene loads live in a scene of their own, so it is searched when
    // FindRoot finds nothing. On equal names the object from FindRoot wins.
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    if (scenes == nullptr)
        return nullptr;
    dynamic_array<Transform*> roots(kMemTempAlloc);
    scenes->GetDontDestroyOnLoadScene().GetRoots(roots);
    for (Transform* root : roots)
    {
        GameObject* gameObject = root->GetGameObjectPtr();
        if (gameObject != nullptr && name == gameObject->GetName())
            return gameObject;
    }
    return nullptr;
}

// Depth first, parent before children, and the first match wins: with children A and X, where A
// has a child X of its own, "X" gives the one under A. Inactive objects are searched too.
GameObject* FindInHierarchy(GameObject& root, const std::string& name)
{
    if (name == root.GetName())
        return &root;
    auto* transform = static_cast<Transform*>(GameObjectGetTransform(root));
    for (size_t i = 0; transform != nullptr && i < transform->GetChildrenCount(); ++i)
    {
        GameObject* child = transform->GetChild(i)->GetGameObjectPtr();
        if (GameObject* found = child != nullptr ? FindInHierarchy(*child, name) : nullptr)
            return found;
    }
    return nullptr;
}

MonoBehaviour* FindScript(GameObject& gameObject, const std::string& className)
{
    for (const ComponentPair& pair : gameObject.GetComponentList())
    {
        auto* behaviour = dynamic_cast<MonoBehaviour*>(pair.component);
        ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
        // The name must be that of the instance's own class; a script derived from it does not
        // match. With two scripts of one class, the first in component order is returned.
        if (instance != nullptr && className == scripting::ClassGetName(scripting::ObjectGetClass(instance)))
            return behaviour;
    }
    return nullptr;
}

// An absent list and a path without an entry both give null. Every entry must have a "path" text.
// The result points into the description and lives no longer than it does.
const JsonValue* FindByPath(const JsonValue& description, const char* list, const std::string& path)
{
    if (!description.HasMember(list))
        return nullptr;
    for (const JsonValue& entry : description[list].GetArray())
    {
        if (path == entry["path"].GetString())
            return &entry;
    }
    return nullptr;
}

// Checks name, parent, active state, position and scripts. `root` is the hierarchy in which the
// scripts' object references are looked up, or null to use the scene's roots.
void ExpectObjectMatches(const JsonValue& described, GameObject& loaded, GameObject* root,
                         const std::string& where)
{
    EXPECT_STREQ(loaded.GetName(), described["name"].GetString()) << where;
    auto* transform = static_cast<Transform*>(GameObjectGetTransform(loaded));
    ASSERT_NE(transform, nullptr) << where << ": no transform";
    Transform* parent = transform->GetParent();
    // Leaving out the parent is a statement too: the loaded object must then be a root. A
    // described parent is compared by name alone.
    if (described.HasMember("parent"))
    {
        ASSERT_NE(parent, nullptr) << where << ": no parent";
        EXPECT_STREQ(parent->GetGameObjectPtr()->GetName(), described["parent"].GetString()) << where;
    }
    else
        EXPECT_EQ(parent, nullptr) << where << ": a root";
    // This is the object's own flag, so an inactive parent does not affect it; left out, it is
    // expected to be true.
    EXPECT_EQ(loaded.IsSelfActive(), described.HasMember("active") ? described["active"].GetBool() : true)
        << where;
    Comparison comparison{root};
    // A position left out is not checked at all, unlike the active flag with its default. The
    // described one is relative to the parent.
    if (described.HasMember("position"))
    {
        const Vector3f position = transform->GetLocalPosition();
        const float loadedPosition[] = {position.x, position.y, position.z};
        comparison.Floats(loadedPosition, 3, described["position"], Member(where, "position"));
    }
    if (!described.HasMember("scripts"))
        return;
    const auto& scripts = described["scripts"].GetArray();
    for (rapidjson::SizeType i = 0; i < scripts.Size(); ++i)
    {
        const std::string scriptWhere = Element(Member(where, "scripts"), i);
        const std::string className = scripts[i]["class"].GetString();
        MonoBehaviour* behaviour = FindScript(loaded, className);
        // A missing script ends the check of this object, because the comparison below needs its
        // instance.
        ASSERT_NE(behaviour, nullptr) << scriptWhere << ": no " << className << " on " << loaded.GetName();
        if (scripts[i].HasMember("fields"))
            comparison.Fields(behaviour->GetInstance(), scripts[i]["fields"], Member(scriptWhere, "fields"));
    }
}

// Serves instances reached without a described game object, such as one from LoadAsset. `root` has
// the same meaning as in ExpectObjectMatches.
void ExpectFieldsMatch(scripting::Object* instance, const JsonValue& fields, GameObject* root,
                       const std::string& where)
{
    Comparison{root}.Fields(instance, fields, where);
}
} // namespace levelpack
