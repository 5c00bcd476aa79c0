#pragma once
// The script side of the data builder: script classes looked up in the scripting manager's
// assemblies, their MonoScript assets, and script behaviours whose serialized fields take the
// description's values before the behaviour's own streamed write stores them.
//
// Which fields a description may set is what the managed serialization selects for the class (its
// streamed-write command list): public fields and [SerializeField] private ones of serializable
// types. Values are converted to the field's type and checked: booleans, whole numbers in range for
// the integer and enum types, finite numbers for float and double, strings (or null), two to four
// numbers for the vector, quaternion and colour types, keys and wrap modes for AnimationCurve fields
// (the curve the instance holds takes the keys), objects of member values for nested serializable
// classes and structures, references to objects of the data for engine-object fields, and arrays
// (or null) of any of these for array and List<T> fields.
//
// Needs the managed runtime started and the scripting manager's assemblies loaded
// (PrepareScriptingManager). Main thread; the managed objects made here are reached from the
// behaviours' wrapper records only.

#include <map>
#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace scripting
{
struct Object;
} // namespace scripting

class GameObject;
class Object;
class MonoBehaviour;
class MonoManager;
class MonoScript;

// The assembly of the sample scripts linked into the builder and the player.
const char* SampleScriptsAssemblyName();

// The game's assembly linked into the builder and the player ("Game.dll", global namespace).
const char* GameScriptsAssemblyName();

// The assemblies the scripting manager lists: the description's when it lists them; otherwise the
// default two, followed (when the description has scripts or assets) by the sample scripts' assembly
// with flags 0, then by the interface framework's and the game's assemblies with flags 0, each when
// a script or asset class of the description is one of its own (looked up only when the managed
// runtime is started).
std::vector<DescribedAssembly> AssembliesForDescription(const PlayerDataDescription& description);

// Loads the manager's assemblies and makes the managed side callable (as its awake step does in
// the player). False (error set) when that did not happen.
bool PrepareScriptingManager(MonoManager& manager, std::string& error);

// The class named "Namespace.Class" (or "Class") in the manager's loaded assemblies, in index order;
// null (error set, naming `where` and the assemblies searched) when none holds it. Whether it can be
// a script behaviour is its script asset's kind (MonoScriptGetScriptKind after InitScriptAsset).
ScriptingClassPtr FindScriptClass(const MonoManager& manager, const std::string& fullName,
                                  const std::string& where, std::string& error);

// Names the script asset after the class and binds it to the class's script cache.
void InitScriptAsset(MonoScript& script, ScriptingClassPtr klass);

// The objects a reference in a script field may name: the game objects of the behaviour's own
// hierarchy by name ({"object": name}), the root game objects of the resources by path
// ({"resource": path}) and the scriptable-object assets by path ({"asset": path}). Any may be null
// (nothing to name).
struct ScriptReferenceScope
{
    const std::map<std::string, GameObject*>* objects = nullptr;
    const std::map<std::string, GameObject*>* resources = nullptr;
    const std::map<std::string, MonoBehaviour*>* assets = nullptr;
    // Other assets of the resources named by their resource path (the text assets, sprites and
    // materials): {"resource": path} finds one when no resource root has that path.
    const std::map<std::string, Object*>* resourceAssets = nullptr;
};

// Puts the script on the behaviour, which creates its script instance with the class's defaults.
// False (error set, naming the object and the script) when that did not happen.
bool AttachScript(MonoBehaviour& behaviour, MonoScript& script, const DescribedScript& described,
                  const std::string& where, const std::string& objectName, std::string& error);

// A check of a script instance once the description's values are in it: false with the reason in
// `error` (a value the class cannot take as a whole, such as an index past the end of another of its
// fields). A program registers one for each class it links that needs it, by the class's full name,
// before it builds (from a static initialiser).
using ScriptFieldCheck = bool (*)(scripting::Object& instance, std::string& error);
void RegisterScriptFieldCheck(const std::string& fullName, ScriptFieldCheck check);

// Sets the described fields in the behaviour's script instance (after AttachScript; references reach
// other behaviours' instances, so every script is attached first). False (error set:
// "<where>...: what", naming the object, the class and the field) for a field the class does not
// serialize or a value that does not suit it, or ("<where>: what", naming the object and the class)
// when the class's registered check refuses the values.
bool SetScriptFields(MonoBehaviour& behaviour, const DescribedScript& described,
                     const ScriptReferenceScope& scope, const std::string& where,
                     const std::string& objectName, std::string& error);
