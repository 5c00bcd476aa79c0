#pragma once
// Adding components to game objects under the engine's rules. A request is expanded into an
// ordered plan: the classes the requested one requires (and, for a script behaviour, the classes its
// script requires) come first, each checked for conflicts, uniqueness, abstract classes and invalid
// scripts. Then each planned component is created, attached, reset, announced to the game object
// ("OnDidAddComponent") and woken with kAwakeAfterAddOrClone.
//
// Refusals never log by themselves (AddComponentsByName excepted): they return null and append the
// exact message to the optional error string. Components created for earlier pairs of a plan stay on
// the game object when a later pair fails.
//
// The rule tables (required classes, conflicting classes, classes allowed more than once) are built
// from the registered classes on first use and kept until ReleaseComponentRequirementTables (engine
// shutdown), which also clears the built mark. Register every class and number the types
// (InitializeAllRuntimeTypes) before the first add.
//
// Scripts: the script side (the scripting manager's script list, script validity, require-component
// and disallow-multiple attributes, binding a behaviour to its script) is reached through the
// AddComponentScriptServices table that the scripting bridge installs; without it no script is
// known and only engine classes can be added.
//
// Threads: main thread only; the tables are built without locking.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArrayFwd.h"

class Object;
class Component;
class GameObject;
struct RuntimeTypeRecord;

// The prefix AddComponentByName cuts from a class name.
inline constexpr char kEngineNamespacePrefix[] = "RazezAraruz.";
// Object bits that together mark a generated prefab (refused by AddComponent).
inline constexpr uint32_t kGeneratedPrefabObjectBits = 0x10000u | 0x100000u;

// The script side of adding components. Scripts are engine objects (the script assets); managed
// classes are handles of the scripting runtime. Every entry may be null and is then treated as
// "nothing known".
struct AddComponentScriptServices
{
    // The script of that managed class name in the scripting manager's list, or null.
    Object* (*findScriptByClassName)(const char* className) = nullptr;
    // The script whose managed class is klass, or null.
    Object* (*findScriptForClass)(ScriptingClassPtr klass) = nullptr;
    // Whether the scripting manager knows the script (only known scripts are validity-checked).
    bool (*isScriptKnown)(Object* script) = nullptr;
    // The validity code: 0 valid, -1 compiling, -3 name mismatch, -4 abstract, -5 interface,
    // -6 generic, any other: not a script behaviour class.
    int32_t (*getScriptValidityCode)(Object* script) = nullptr;
    const char* (*getScriptName)(Object* script) = nullptr;
    ScriptingClassPtr (*getScriptClass)(Object* script) = nullptr;
    // The class of klass's hierarchy carrying the disallow-multiple attribute, or null.
    ScriptingClassPtr (*getDisallowMultipleClass)(ScriptingClassPtr klass) = nullptr;
    // Appends the classes klass's require-component attributes name, in attribute order (may be null).
    void (*getRequiredComponentClasses)(ScriptingClassPtr klass,
                                        dynamic_array<ScriptingClassPtr>& out) = nullptr;
    // The managed class of a script behaviour on a game object, or null.
    ScriptingClassPtr (*getBehaviourClass)(Component* behaviour) = nullptr;
    // The managed counterpart of an engine component class, or null.
    ScriptingClassPtr (*getManagedCounterpart)(const RuntimeTypeRecord* type) = nullptr;
    bool (*classDerivesFrom)(ScriptingClassPtr klass, ScriptingClassPtr base) = nullptr;
    const char* (*getClassName)(ScriptingClassPtr klass) = nullptr;
    const char* (*getClassNamespace)(ScriptingClassPtr klass) = nullptr;
    // Binds a new, attached script behaviour to its script (or, without one, to klass). The behaviour
    // may be destroyed by it (the caller checks).
    void (*bindScriptToNewComponent)(Component* behaviour, Object* script, ScriptingClassPtr klass) = nullptr;
    // Destroying (DestroyObject.h): whether the script behaviour's being-destroyed flag is set.
    bool (*isBehaviourBeingDestroyed)(Component* behaviour) = nullptr;
};

// The table stays owned by the caller and must outlive its installation; null removes it.
void InstallAddComponentScriptServices(const AddComponentScriptServices* services);
const AddComponentScriptServices* GetAddComponentScriptServices();

// A requirement a module adds at start-up (class needs required on the same game object). Read when
// the tables are built, after the built-in pairs, in the order added. False (logged) for a null class.
bool AddModuleComponentRequirement(const RuntimeTypeRecord* type, const RuntimeTypeRecord* required);
void ClearModuleComponentRequirements();

// Frees the rule tables and clears the built mark (shutdown; tests between registries).
void ReleaseComponentRequirementTables();

// The classes that must be present with type (empty for unknown types). Builds the tables on first use.
const dynamic_array<const RuntimeTypeRecord*>& GetRequiredComponentClasses(const RuntimeTypeRecord* type);
// The classes that may not be present together with type.
const dynamic_array<const RuntimeTypeRecord*>& GetConflictingComponentClasses(const RuntimeTypeRecord* type);
// Whether a game object may hold several components of exactly this class.
bool IsComponentAllowedMoreThanOnce(const RuntimeTypeRecord* type);
// False when the game object already holds a component of the class (or a subclass) and the class is
// unique, or when an existing component derives from one of its conflicting classes.
bool CanAddComponentOfType(const GameObject& gameObject, const RuntimeTypeRecord* type);

// Adds a component of the class (with script for a script behaviour) and its required components.
// Returns the requested component, or null with the reason appended to error (when given).
Component* AddComponent(GameObject& gameObject, const RuntimeTypeRecord* type, Object* script,
                        core::string* error);
// By class name: a leading "RazezAraruz." is cut; an engine component class, else a script of that
// class name; else "doesn't exist" / "is not derived from Component" in error.
Component* AddComponentByName(GameObject& gameObject, const char* className, core::string* error);
// AddComponentByName for each name up to the terminating null; each failure is logged as an error
// (the game object as context) and the next name is still tried.
void AddComponentsByName(GameObject& gameObject, const char* firstClassName, ...) __attribute__((sentinel));

// A new game object: reset, named, woken with kAwakeAfterAddOrClone, activated, then the components
// by name (list ending with a null). Null only when the game object cannot be created (logged).
GameObject* CreateGameObjectWithComponents(const char* name, const char* firstClassName, ...)
    __attribute__((sentinel));
// The same with hide flags set before the reset and activation only when activate is set.
GameObject* CreateGameObjectWithComponentsFlags(const char* name, bool activate, uint32_t hideFlags,
                                                const char* firstClassName, ...) __attribute__((sentinel));

// Creates, attaches, resets and wakes (kAwakeAfterAddOrClone) a component without any rule check.
Component* AddComponentDirect(GameObject& gameObject, const RuntimeTypeRecord* type);
// Both reset operations, then AwakeFromLoad(kAwakeFromCode): for objects created from code.
void ObjectResetAndAwake(Object& object);

// ---- Game-object queries, tags and hierarchy paths ----

struct MessageIdentifier;
struct MessageData;

// A component's game object's transform, a game object's transform; null for anything else.
Component* GetTransformOfObject(Object* object);
// The first component of the class (or a subclass) on the game object, then on each ancestor's game
// object; null when none or when the game object has no transform.
Component* GameObjectGetComponentInParents(GameObject& gameObject, const RuntimeTypeRecord* type);
// For MonoBehaviour: the first script behaviour whose managed class is the script's class or derives
// from it (null without a script); for any other class the first component of it.
Component* GetComponentByTypeOrScript(GameObject& gameObject, const RuntimeTypeRecord* type, Object* script);
// Appends the components of the class on the game object (when includeInactive or it is active in the
// hierarchy), then recurses into its transform's children in child order.
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, const RuntimeTypeRecord* type,
                             dynamic_array<Component*>& out);
size_t CountComponentsOfType(const GameObject& gameObject, const RuntimeTypeRecord* type);

// The tag number of the name through the tag manager, or -1 with "Tag: tag name is null or empty." /
// "Tag: %s is not defined." logged as errors (context: the object's instance ID, 0 without one).
int32_t TagToID(const char* tagName, const Object* context);

// "/Root/Child" for a game object or a component's game object; empty for anything else.
core::string GetHierarchyPath(Object* object);
// Scene hierarchy path "<path>" (quoted), or empty when there is no path.
core::string GetHierarchyPathDescription(Object* object);
// "null", or "<name> (<class>)" with the script class name for a script behaviour, else
// "RazezAraruz.<engine class>".
core::string DescribeObject(Object* object);

// Appends to out every active game object whose tag value is `tag`, in the order of its active list
// (tagged objects' list for a tag other than 0, the untagged list for 0).
void FindGameObjectsWithTagValue(uint32_t tag, dynamic_array<GameObject*>& out);

// The tag the main camera's game object carries.
inline constexpr uint16_t kMainCameraTag = 5;
// The enabled Camera of the first active game object tagged kMainCameraTag, in the tagged active
// list's order; null when none (or when no Camera class is registered).
Component* FindMainCamera();

// Sends the message to every live game object active in the hierarchy, in the object tables' order;
// objects gone meanwhile are skipped.
void SendMessageToActiveGameObjects(const MessageIdentifier& message, MessageData& data);
