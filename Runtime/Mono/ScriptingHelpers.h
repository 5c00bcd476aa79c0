#pragma once
// Scripting helpers for engine objects, the operations the internal calls of GameObject, Object,
// MonoBehaviour and ScriptableObject delegate to: named messages to a game object's script
// components, destruction from scripts, the Invoke family (delayed method calls by name), scriptable
// objects, the search for all objects of a managed type, and the attribute helper object.
//
// Names: a null method name is a name of its own. It matches only a null stored name: a null-named
// Invoke is scheduled but calls nothing, CancelInvoke(null) cancels only null-named Invokes and
// IsInvoking(null) asks only about them.
//
// Threads: main thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

class Object;
class GameObject;
class MonoBehaviour;

// ---- Messages ----

// A place that sends one message name: the name, hashed once, and the method resolved for the last
// receiver class met there (null: that class has none), kept under the class tables' stamp
// (ScriptingRuntime/Classes.h), so a repeated send to the same class resolves nothing and a change of
// the class tables makes the next send resolve again. The name's text must outlive the site. Main
// thread, like the sends.
struct MessageCallSite
{
    MessageCallSite() = default; // no name: sends nothing
    explicit MessageCallSite(const char* methodName);

    const char* text = nullptr;
    size_t length = 0;
    uint32_t hash = 0;
    ScriptingClassPtr klass = nullptr;
    ScriptingMethodPtr method = nullptr;
    uint32_t stamp = 0; // 0: nothing resolved yet
};

// Calls the named method on every script component of the game object with a live wrapper, in
// component order, with the argument. The method is the first of that name in the receiver's class
// chain. False when the object is not active in the hierarchy or no component has the method.
// Delivery stops (true) as soon as the game object is gone.
bool ScriptingSendMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
// The same through a call site kept by the caller (for a name sent again and again).
bool ScriptingSendMessage(GameObject& gameObject, MessageCallSite& site, ScriptingObjectPtr argument);
// The same with the name as an engine string (the scripts' SendMessage); the name ends at its first
// NUL, as the text form does. A string that borrows its text (core::string::borrow) is read within
// its size, never past it, and is not made to take storage of its own: text holding a NUL is sent in
// place, other text from a terminated copy (on the stack for up to 255 bytes).
bool ScriptingSendMessageString(GameObject& gameObject, const core::string& methodName,
                                ScriptingObjectPtr argument);
// The site's method for the receiver class (a null class has none).
ScriptingMethodPtr MessageCallSiteResolve(MessageCallSite& site, ScriptingClassPtr klass);

// ---- Destruction ----

// Destroys the object after the delay (a delay of 0 or less first disables it: a behaviour, or every
// behaviour of a game object and of its direct children). Logged and nothing while not playing.
// Refused (logged by CanDestroyObject) when the object may not be destroyed now.
void DestroyObjectFromScript(int32_t instanceID, float delaySeconds);
// Destroys at once when CanDestroyObject allows it.
void DestroyObjectImmediateFromScript(Object* object, bool allowDestroyingAssets);

// ---- Invoke ----

// Calls the named method of the behaviour (no parameters) after the delay, then every repeat rate
// seconds when the rate is positive. The name is copied.
void InvokeDelayed(MonoBehaviour& behaviour, const char* methodName, float delaySeconds, float repeatRate);
void CancelInvoke(MonoBehaviour& behaviour, const char* methodName);
void CancelInvokeAll(MonoBehaviour& behaviour);
bool IsInvoking(MonoBehaviour& behaviour, const char* methodName);
bool IsInvokingAll(MonoBehaviour& behaviour);

// ---- Scriptable objects ----

// A new native MonoBehaviour bound to the type's class, with a new instance ID, and its wrapper;
// awake runs the reset steps and the awake step. Null for a null or unusable type (logged).
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool awake);
// For a scriptable object made with the managed constructor: warns that CreateInstance is to be used,
// then makes the native object with `managed` as its wrapper and awakes it.
void EnsureScriptableObjectNative(ScriptingObjectPtr managed);

// ---- Object search ----

enum class FindObjectsMode : int32_t
{
    kExcludeHidden = 0,      // everything whose hide flags do not contain 4
    kActiveSceneObjects = 1, // also only objects not from files and active (or scriptable objects)
    kIncludeHidden = 2,      // everything
};
// A new array of the type's class holding the wrappers of the live objects of the type, sorted by
// instance ID. Null (logged) for a null type or one that is not an engine object class.
ScriptingArrayPtr FindObjectsOfTypeFromScript(ScriptingObjectPtr systemType, FindObjectsMode mode);

// ---- Attribute helper object ----

// The receiver of the attribute queries: an object without fields, alive from the runtime statics'
// initialisation to their clean-up.
struct AttributeHelperObject;
AttributeHelperObject* CreateAttributeHelperObject();
void FreeAttributeHelperObject(AttributeHelperObject* helper);
AttributeHelperObject* GetAttributeHelperObject();

// The core module's AttributeHelperEngine answers, exceptions logged: the class or null, the array
// of System.Type or null, the order or 0.
ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(AttributeHelperObject* helper,
                                                            ScriptingClassPtr klass);
ScriptingArrayPtr GetRequiredComponents(AttributeHelperObject* helper, ScriptingClassPtr klass);
int32_t GetDefaultExecutionOrderFor(AttributeHelperObject* helper, ScriptingClassPtr klass);

// ---- Serialization helpers ----

// "Unsupported enum type '%s' used for field '%s' in class '%s'".
void FormatUnsupportedEnumMessage(core::string& out, ScriptingFieldPtr field);
// The item-array field of the corlib generic list class, or null for any other class.
ScriptingFieldPtr FindListItemsField(ScriptingClassPtr klass);
