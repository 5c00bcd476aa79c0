#pragma once
// What the animation property binder needs of the scripting layer to bind curves to the serialized
// fields of script behaviours: the behaviour of a script on a game object, its live managed instance
// and class, the class of a script asset, how a field of a class is typed, and object-reference slots
// of managed instances read and written by instance ID. The scripting layer fills the table when it starts;
// without it script fields do not bind.
//
// Classes are the scripting layer's class handles, passed through untouched. Threads: main thread.

#include <cstdint>

class GameObject;
class Object;

enum class ScriptFieldKind : int32_t
{
    kOther = 0,
    kEnum = 1,            // an enumeration (stored as an int)
    kObjectReference = 2, // a reference to an engine object of a class
};

struct ScriptFieldBindingServices
{
    // The script behaviour on the game object whose script has this instance ID; null for none.
    Object* (*findBehaviour)(GameObject& target, int32_t scriptInstanceID);
    // The behaviour's live managed instance (its first byte) and its class; null for none.
    void* (*liveInstance)(Object& behaviour, void*& scriptClass);
    // The kind of the class's field of that name, its byte offset in an instance (-1 for none) and,
    // for an object reference, the class it holds.
    ScriptFieldKind (*fieldKind)(void* scriptClass, const char* fieldName, void*& referenceClass,
                                 int32_t& offset);
    // The instance ID of the engine object a managed reference slot holds (0 for none).
    int32_t (*readReference)(const void* slot);
    // Stores the managed object of the instance ID (null when there is none or it is not of the class)
    // into the slot; true when the slot's reference changed.
    bool (*writeReference)(void* slot, int32_t instanceID, void* requiredClass);
    // The managed class of the script asset with this instance ID; null when the ID names no script
    // or the script has no class.
    void* (*scriptClass)(int32_t scriptInstanceID);
};

// Installs the table (null removes it); the table must outlive its use.
void SetScriptFieldBindingServices(const ScriptFieldBindingServices* services);
const ScriptFieldBindingServices* GetScriptFieldBindingServices();
