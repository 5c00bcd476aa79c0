#pragma once
// The level pack's round trip (LevelPack_tests): the data builder, run as a process, writes the pack
// description (Tools/Levels/pack.json, LEVEL_PACK_DESCRIPTION) into a temporary folder; the player is
// started over it in this process (Tests/Player), reading the level scene and, on request, the
// resources through the persistent manager; what was loaded is compared with the parsed
// description, never with copies of its values.
//
// The comparison walks the description: every field given for a script (of the scene, a prefab or
// an asset) is looked up in the loaded managed instance by name and compared by its declared type
// (numbers, booleans, strings, vectors and colours, curves, nested classes, lists and arrays, and
// references, which must reach the object the description names). A field of a type the comparison
// does not know fails the test, so a field added to the pack is never skipped silently.
//
// Threads: main thread only. Managed results are returned on the stack, never kept in native memory.

#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "ScriptingRuntime/Classes.h"
#include "Tests/Player/InProcessPlayer.h"
#include "Tests/TemporaryDirectory.h"

class GameObject;
class MonoBehaviour;
class Object;

namespace levelpack
{
using JsonValue = rapidjson::Value;

// The pack description parsed ("" error) and the data folder the builder wrote from it.
struct BuiltPack
{
    rapidjson::Document description;
    std::string dataFolder;
    std::string error; // what went wrong; "" when the pack is built
};

// Runs the builder on the pack description into folder/Data and parses the description.
void BuildPack(const TemporaryDirectory& folder, BuiltPack& pack);

// The object the resource table lists at the path (loaded through the persistent manager when it is
// not in memory); null when there is none.
Object* LoadResource(const std::string& path);
// The managed instance of a scriptable-object asset at the path; null when there is none.
scripting::Object* LoadAsset(const std::string& path);

// The game object of the hierarchy under root (root included) with the name; null when none.
GameObject* FindInHierarchy(GameObject& root, const std::string& name);
// The scene's root object of that name: in the active scene, or among the objects kept across
// scenes (the game root moves there when it wakes).
GameObject* FindSceneRoot(const std::string& name);
// The script behaviour of the class (by managed class name) on the game object; null when none.
MonoBehaviour* FindScript(GameObject& gameObject, const std::string& className);

// The description's entry of a list ("resources" or "assets") by path; null when none.
const JsonValue* FindByPath(const JsonValue& description, const char* list, const std::string& path);

// Compares one described object of a hierarchy (name, parent, active flag, position, scripts and
// their fields) with the loaded game object. `root` is the hierarchy's root (the prefab), or null for
// the scene, whose objects are the scene's roots.
void ExpectObjectMatches(const JsonValue& described, GameObject& loaded, GameObject* root,
                         const std::string& where);
// Compares the described fields with the fields of the loaded managed instance.
void ExpectFieldsMatch(scripting::Object* instance, const JsonValue& fields, GameObject* root,
                       const std::string& where);

// The UTF-8 text of a managed string ("" for null).
std::string Utf8(const scripting::String* text);
} // namespace levelpack
