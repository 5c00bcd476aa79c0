#pragma once
// The managed core module, "RazezAraruz.CoreModule.dll": the engine's base classes as managed
// classes (Object, Component, Behaviour, MonoBehaviour, ScriptableObject, GameObject, Transform,
// DurezException) and, in CoreModuleClasses.cpp and PlayerLoopTypes.cpp, every class and method
// the engine's core class table requires, so that table resolves without an error line. The image
// "RazezAraruz.dll" (assembly index 0) is declared here without classes.
//
// The bodies are the least ones: methods that answer give the neutral answer (no attributes,
// execution order 0, quitting allowed), notifications do nothing, and exception text carries no
// stack trace. The managed layer fills them in place.
//
// Linking: the classes register themselves from static initialisers, so a program takes the whole
// module: link the area's closure (`engine_link_areas(<target> ManagedCoreModule)`, an OBJECT
// library) rather than an archive of it, or the linker drops the registrars. A program that links it
// must not register classes of its own under the same names in "RazezAraruz.CoreModule.dll".
//
// Threads: registration runs before main; the managed methods run on attached threads.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/RuntimeLayout.h"

namespace scripting
{
struct Delegate;
struct IEnumerator;
} // namespace scripting

namespace RazezAraruz
{
inline constexpr const char* kCoreModuleFileName = "RazezAraruz.CoreModule.dll";
inline constexpr const char* kEngineImageFileName = "RazezAraruz.dll";

struct Transform;
struct Vector3;
struct Quaternion;
// The managed HideFlags values (CoreModuleObject.h holds them).
enum class HideFlags : std::int32_t;

// RazezAraruz.Object: the wrapper of a native engine object. m_CachedPtr (the native object, or null
// once it is gone) is the first field, at the kit's first-field offset.
//
// Identity: one wrapper per live native object, so two wrappers are the same object exactly when
// they are the same reference; a wrapper whose m_CachedPtr is null equals null. The members are
// thin callers of their internal calls (CoreModuleObject.cpp); GetInstanceID reads the ID out of the
// native object at the offset the engine reports once, without a call after that. The identity
// members and GetInstanceID are inline: they are the hottest members of game code.
struct Object : scripting::Object
{
    SCRIPTING_OBJECT(Object, scripting::Object)
    void* m_CachedPtr;

    // 0 for a wrapper without a native object, with no internal call.
    std::int32_t GetInstanceID()
    {
        const void* native = m_CachedPtr;
        const std::intptr_t offset = s_KnownInstanceIDOffset.load(std::memory_order_relaxed);
        // One test for both rare cases: no native object (the address less one is negative: user
        // addresses never have the top bit set) and an offset not yet known (-1).
        if ((static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(native) - 1) | offset) < 0)
            [[unlikely]]
            return GetInstanceIDSlow();
        return ReadInstanceID(native, offset);
    }
    static std::int32_t ReadInstanceID(const void* native, std::intptr_t offset)
    {
        std::int32_t instanceID;
        std::memcpy(&instanceID, static_cast<const unsigned char*>(native) + offset, sizeof(instanceID));
        return instanceID;
    }
    // GetInstanceID without a native object or before the offset is known.
    std::int32_t GetInstanceIDSlow();
    // The runtime's identity hash of the wrapper, not the instance ID.
    std::int32_t GetHashCode();
    bool Equals(scripting::Object* other);
    // The equality of two wrappers (null and destroyed wrappers are equal); the operators and the
    // truth value of an object.
    static bool CompareBaseObjects(Object* left, Object* right)
    {
        if (left == nullptr)
            return right == nullptr || right->m_CachedPtr == nullptr;
        if (right == nullptr)
            return left->m_CachedPtr == nullptr;
        return left == right;
    }
    static bool op_Equality(Object* left, Object* right) { return CompareBaseObjects(left, right); }
    static bool op_Inequality(Object* left, Object* right) { return !CompareBaseObjects(left, right); }
    static bool op_Implicit(Object* exists) { return !CompareBaseObjects(exists, nullptr); }
    // Not a null reference and bound to a native object.
    static bool IsAlive(Object* object) { return object != nullptr && object->m_CachedPtr != nullptr; }

    scripting::String* get_name();
    void set_name(scripting::String* value);
    HideFlags get_hideFlags();
    void set_hideFlags(HideFlags value);
    // The engine's text of the object: "null" once it is gone, else "name (type)".
    scripting::String* ToString();

    // Copies. A null source raises ArgumentException before any internal call; a copy that is null
    // or already gone raises DurezException. A null or destroyed parent copies without one (the flag
    // is ignored); a scriptable object placed at a position raises ArgumentException.
    static Object* Instantiate(Object* original);
    static Object* Instantiate(Object* original, Vector3 position, Quaternion rotation);
    static Object* Instantiate(Object* original, Transform* parent, bool instantiateInWorldSpace);
    static Object* Instantiate(Object* original, Transform* parent);
    // The generic forms: the copy strictly cast to T (InvalidCastException naming both types). The
    // one-argument form casts before its null-copy test.
    template <class T>
    static T* Instantiate(T* original)
    {
        return static_cast<T*>(InstantiateAs(original, T::ManagedClass()));
    }
    // Defined below, once the value types are complete.
    template <class T>
    static T* Instantiate(T* original, Vector3 position, Quaternion rotation);
    template <class T>
    static T* Instantiate(T* original, Transform* parent)
    {
        return Instantiate<T>(original, parent, false);
    }
    template <class T>
    static T* Instantiate(T* original, Transform* parent, bool instantiateInWorldSpace)
    {
        return static_cast<T*>(CastChecked(
            Instantiate(static_cast<Object*>(original), parent, instantiateInWorldSpace), T::ManagedClass()));
    }
    static Object* InstantiateAs(Object* original, scripting::ClassRecord* klass);
    // Null stays null; an object of another class raises InvalidCastException.
    static Object* CastChecked(Object* object, scripting::ClassRecord* klass);

    // Destruction: null and destroyed objects are ignored; Destroy happens after the delay (never
    // inside the call), DestroyImmediate at once.
    static void Destroy(Object* obj, float t);
    static void Destroy(Object* obj);
    static void DestroyImmediate(Object* obj, bool allowDestroyingAssets);
    static void DestroyImmediate(Object* obj);
    static void DontDestroyOnLoad(Object* target);
    static scripting::Array* FindObjectsOfType(scripting::SystemType* type);
    // The first of FindObjectsOfType, or null.
    static Object* FindObjectOfType(scripting::SystemType* type);
    // The generic forms: the object strictly cast to T; a new T array of the objects, each strictly
    // cast (a null array stays null).
    template <class T>
    static T* FindObjectOfType()
    {
        return static_cast<T*>(CastChecked(FindObjectOfType(TypeOf(T::ManagedClass())), T::ManagedClass()));
    }
    template <class T>
    static scripting::Array* FindObjectsOfType()
    {
        return FindObjectsOfTypeAs(T::ManagedClass());
    }
    static scripting::Array* FindObjectsOfTypeAs(scripting::ClassRecord* klass);
    static Object* FindObjectFromInstanceID(std::int32_t instanceID);
    // ArgumentException with the message for a null reference (a destroyed wrapper passes).
    static void CheckArgumentNotNull(scripting::Object* argument, const char* message);
    // The System.Type of a class (the generic members' "type of T").
    static scripting::SystemType* TypeOf(scripting::ClassRecord* klass);

    // The InstanceIDOffset class static as the reads use it, read without a lock (relaxed: every
    // writer stores the same value); -1 until the first instance-ID read after the class's statics
    // are initialised asks the engine.
    static std::int32_t KnownInstanceIDOffset()
    {
        return static_cast<std::int32_t>(s_KnownInstanceIDOffset.load(std::memory_order_relaxed));
    }
    // Takes the class static, asking the engine for the offset when it is unknown and storing it there.
    static std::int32_t LoadInstanceIDOffset();
    // A copy of the class static kept beside the code, so a read is one load and not two (the statics
    // block's address, then the value). Written with the static: by LoadInstanceIDOffset and, back to
    // -1, by the class's static initialiser.
    static inline std::atomic<std::intptr_t> s_KnownInstanceIDOffset{-1};
};

struct GameObject;
struct Transform;
struct Component;
// Kinds the GameObject members take (CoreModuleGameObject.h holds the values).
enum class PrimitiveType : std::int32_t;
enum class SendMessageOptions : std::int32_t;

// The generic GetComponent's frame record: the fast path is given the address one reference past
// `component` and stores its answer in the reference-sized slot just before it. A managed reference
// is 8 bytes here, so the slot is that wide on both sides.
struct ComponentFastPathSlot
{
    Component* component;
    void* onePointerFurther;

    // The address one reference past the slot's start, taken from the whole record.
    void* End() { return reinterpret_cast<unsigned char*>(this) + scripting::kReferenceSize; }
};
static_assert(offsetof(ComponentFastPathSlot, onePointerFurther) == scripting::kReferenceSize,
              "the slot ends where the passed address starts");

namespace detail
{
// The fast paths' internal-call slots (CoreModuleGameObject.cpp), called inline from GetComponent<T>.
extern scripting::InternalCall<void(GameObject*, scripting::SystemType*, void*)>
    g_GameObjectGetComponentFastPath;
extern scripting::InternalCall<void(Component*, scripting::SystemType*, void*)>
    g_ComponentGetComponentFastPath;
} // namespace detail

// The members call their internal calls (CoreModuleGameObject.cpp). A detached component has no game
// object: get_transform raises DurezException, get_gameObject answers null, and every member that
// goes through the game object raises NullReferenceException. The generic members are one shared
// body each, given the class of T.
struct Component : Object
{
    SCRIPTING_OBJECT(Component, Object)
    Transform* get_transform();
    GameObject* get_gameObject();
    // The game object's members, through the component.
    Component* GetComponent(scripting::SystemType* type);
    Component* GetComponentInChildren(scripting::SystemType* type);
    Component* GetComponentInChildren(scripting::SystemType* type, bool includeInactive);
    Component* GetComponentInParent(scripting::SystemType* type);
    scripting::Array* GetComponents(scripting::SystemType* type);
    // Fills `results` (a List<Component>) with the components of the type on the game object.
    void GetComponents(scripting::SystemType* type, scripting::Object* results);
    scripting::Array* GetComponentsInChildren(scripting::SystemType* type, bool includeInactive);
    scripting::Array* GetComponentsInParent(scripting::SystemType* type, bool includeInactive);
    scripting::String* get_tag();
    void set_tag(scripting::String* tag);
    bool CompareTag(scripting::String* tag);
    void SendMessage(scripting::String* methodName, scripting::Object* value, SendMessageOptions options);

    // The generic GetComponent<T>: the fast path, its answer stored in a slot on this frame. A
    // missing T is a plain null: no exception, no cast, no allocation.
    Component* GetComponentFastPathOf(scripting::SystemType* type)
    {
        ComponentFastPathSlot slot{nullptr, nullptr};
        detail::g_ComponentGetComponentFastPath(this, type, slot.End());
        return slot.component;
    }
    template <class T>
    T* GetComponent()
    {
        return static_cast<T*>(GetComponentFastPathOf(TypeOfCached<T>()));
    }
    template <class T>
    T* GetComponentInChildren()
    {
        return static_cast<T*>(
            StrictCast(GetComponentInChildren(SystemTypeOf(T::ManagedClass()), false), T::ManagedClass()));
    }
    template <class T>
    T* GetComponentInParent()
    {
        return static_cast<T*>(
            StrictCast(GetComponentInParent(SystemTypeOf(T::ManagedClass())), T::ManagedClass()));
    }
    // The list forms fill the caller's list; the array forms answer a new T array.
    template <class T>
    void GetComponents(scripting::List<T*>* results)
    {
        GetComponentsForList(T::ManagedClass(), results);
    }
    template <class T>
    scripting::Array* GetComponents();
    template <class T>
    scripting::Array* GetComponentsInChildren(bool includeInactive);
    template <class T>
    scripting::Array* GetComponentsInChildren()
    {
        return GetComponentsInChildren<T>(false);
    }
    template <class T>
    void GetComponentsInChildren(bool includeInactive, scripting::List<T*>* results);
    template <class T>
    void GetComponentsInChildren(scripting::List<T*>* results)
    {
        GetComponentsInChildren<T>(false, results);
    }
    template <class T>
    void GetComponentsInParent(bool includeInactive, scripting::List<T*>* results);

    void GetComponentsForList(scripting::ClassRecord* klass, scripting::Object* results);
    // The component's game object; NullReferenceException when it has none.
    GameObject& OwnerOrThrow();
    static scripting::SystemType* SystemTypeOf(scripting::ClassRecord* klass);
    // The System.Type of T, kept after the first use: the class record holds it for the process
    // through a strong handle and objects never move, so a plain pointer to it stays valid.
    template <class T>
    static scripting::SystemType* TypeOfCached()
    {
        static constinit std::atomic<scripting::SystemType*> s_Type{nullptr};
        scripting::SystemType* type = s_Type.load(std::memory_order_relaxed);
        if (type == nullptr) [[unlikely]]
        {
            type = SystemTypeOf(T::ManagedClass());
            s_Type.store(type, std::memory_order_relaxed);
        }
        return type;
    }
    static Component* StrictCast(Component* component, scripting::ClassRecord* klass);
};

struct Behaviour : Component
{
    SCRIPTING_OBJECT(Behaviour, Component)
    bool get_enabled();
    void set_enabled(bool value);
    bool get_isActiveAndEnabled();
};

struct Coroutine;

// The base of script behaviours. Its members check their arguments here and call their internal
// calls (CoreModuleMonoBehaviour.cpp): coroutines by method name, by enumerator and by handle, the Invoke
// family (delayed and repeated calls of methods by name) and the use-GUI-layout switch.
struct MonoBehaviour : Behaviour
{
    SCRIPTING_OBJECT(MonoBehaviour, Behaviour)

    void Invoke(scripting::String* methodName, float time);
    // A repeat rate of 0 is a single call; one in (0, 0.00001] or below 0 raises DurezException.
    void InvokeRepeating(scripting::String* methodName, float time, float repeatRate);
    void CancelInvoke();
    void CancelInvoke(scripting::String* methodName);
    bool IsInvoking();
    bool IsInvoking(scripting::String* methodName);

    // A null or empty name, or a null enumerator or handle, raises NullReferenceException; a
    // receiver the engine does not take for a script behaviour raises ArgumentException. The
    // answer is the running coroutine's handle, or null when it ended at once or could not start.
    Coroutine* StartCoroutine(scripting::String* methodName);
    Coroutine* StartCoroutine(scripting::String* methodName, scripting::Object* value);
    Coroutine* StartCoroutine(scripting::IEnumerator* routine);
    Coroutine* StartCoroutine_Auto(scripting::IEnumerator* routine) { return StartCoroutine(routine); }
    void StopCoroutine(scripting::IEnumerator* routine);
    void StopCoroutine(Coroutine* routine);
    void StopCoroutine(scripting::String* methodName);
    void StopAllCoroutines();

    bool get_useGUILayout();
    void set_useGUILayout(bool value);
    scripting::String* GetScriptClassName();
    // Debug.Log of the message's text.
    static void print(scripting::Object* message);
};

// A script object that is not a component. Its constructor binds it to a new native object when it
// was made with `new` (a warning: CreateInstance is the way); CreateInstance makes the native object
// first (CoreModuleMonoBehaviour.cpp).
struct ScriptableObject : Object
{
    SCRIPTING_OBJECT(ScriptableObject, Object)
    // Runs RazezAraruz.Object's static initialisation first.
    void Construct();
    // Null for a null type.
    static ScriptableObject* CreateInstance(scripting::SystemType* type);
    // The class by name ("Namespace.Name", optionally ", Assembly"): an unknown name logs an error and
    // gives null.
    static ScriptableObject* CreateInstance(scripting::String* className);
    // The generic form: the new object strictly cast to T (InvalidCastException naming both types).
    template <class T>
    static T* CreateInstance()
    {
        return static_cast<T*>(
            CastChecked(CreateInstance(Component::SystemTypeOf(T::ManagedClass())), T::ManagedClass()));
    }
    static void CreateScriptableObject(ScriptableObject* self);
    static ScriptableObject* CreateScriptableObjectInstanceFromType(scripting::SystemType* type);
};

// The members call their internal calls (CoreModuleGameObject.cpp); a destroyed game object raises
// NullReferenceException from any instance member. The component queries pass the arguments of
// GetComponentsInternal as QueryComponents lists them; the generic members are one shared body each.
struct GameObject : Object
{
    SCRIPTING_OBJECT(GameObject, Object)
    // The managed constructors: a new native game object with a transform, named "New Game Object"
    // for a null name; the third adds the components of the types in order, skipping a refused type,
    // and raises NullReferenceException for a null array once the game object exists.
    void Construct();
    void ConstructWithName(scripting::String* name);
    void ConstructWithComponents(scripting::String* name, scripting::Array* componentTypes);
    static GameObject* CreatePrimitive(PrimitiveType type);

    Component* GetComponent(scripting::SystemType* type);
    Component* GetComponentInChildren(scripting::SystemType* type);
    Component* GetComponentInChildren(scripting::SystemType* type, bool includeInactive);
    Component* GetComponentInParent(scripting::SystemType* type);
    // Component arrays; inactive objects count for the object itself.
    scripting::Array* GetComponents(scripting::SystemType* type);
    // Fills `results` (a List<Component>) and bumps its version.
    void GetComponents(scripting::SystemType* type, scripting::Object* results);
    scripting::Array* GetComponentsInChildren(scripting::SystemType* type, bool includeInactive);
    scripting::Array* GetComponentsInParent(scripting::SystemType* type, bool includeInactive);
    // The new component, or null when the engine refuses the type (it logs why).
    Component* AddComponent(scripting::SystemType* componentType);

    // The generic GetComponent<T>: the fast path, its answer stored in a slot on this frame. A
    // missing T is a plain null: no exception, no cast, no allocation.
    Component* GetComponentFastPathOf(scripting::SystemType* type)
    {
        ComponentFastPathSlot slot{nullptr, nullptr};
        detail::g_GameObjectGetComponentFastPath(this, type, slot.End());
        return slot.component;
    }
    template <class T>
    T* GetComponent()
    {
        return static_cast<T*>(GetComponentFastPathOf(Component::TypeOfCached<T>()));
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive)
    {
        return static_cast<T*>(Component::StrictCast(
            GetComponentInChildren(Component::SystemTypeOf(T::ManagedClass()), includeInactive),
            T::ManagedClass()));
    }
    template <class T>
    T* GetComponentInChildren()
    {
        return GetComponentInChildren<T>(false);
    }
    template <class T>
    scripting::Array* GetComponents()
    {
        return QueryComponents(T::ManagedClass(), true, false, true, false, nullptr);
    }
    template <class T>
    void GetComponents(scripting::List<T*>* results)
    {
        QueryComponents(T::ManagedClass(), false, false, true, false, results);
    }
    template <class T>
    scripting::Array* GetComponentsInChildren(bool includeInactive)
    {
        return QueryComponents(T::ManagedClass(), true, true, includeInactive, false, nullptr);
    }
    template <class T>
    scripting::Array* GetComponentsInChildren()
    {
        return GetComponentsInChildren<T>(false);
    }
    template <class T>
    void GetComponentsInChildren(bool includeInactive, scripting::List<T*>* results)
    {
        QueryComponents(T::ManagedClass(), true, true, includeInactive, false, results);
    }
    template <class T>
    void GetComponentsInParent(bool includeInactive, scripting::List<T*>* results)
    {
        QueryComponents(T::ManagedClass(), true, true, includeInactive, true, results);
    }
    // AddComponent(type of T) when it is a T, else null (no exception).
    template <class T>
    T* AddComponent()
    {
        return static_cast<T*>(AddComponentOf(T::ManagedClass()));
    }

    // GetComponentsInternal of the class: with a result list, the list is filled and the answer is
    // null; otherwise the new array, strictly cast to T[] (typedArray) or Component[].
    scripting::Array* QueryComponents(scripting::ClassRecord* klass, bool typedArray, bool recursive,
                                      bool includeInactive, bool towardParents,
                                      scripting::Object* resultList);
    Component* AddComponentOf(scripting::ClassRecord* klass);

    Transform* get_transform();
    GameObject* get_gameObject() { return this; }
    std::int32_t get_layer();
    void set_layer(std::int32_t layer);
    void SetActive(bool value);
    bool get_activeSelf();
    bool get_activeInHierarchy();
    scripting::String* get_tag();
    void set_tag(scripting::String* tag);
    bool CompareTag(scripting::String* tag);
    void SendMessage(scripting::String* methodName, scripting::Object* value, SendMessageOptions options);
};

// Component's generic members that go through the game object.
template <class T>
scripting::Array* Component::GetComponents()
{
    return OwnerOrThrow().GetComponents<T>();
}
template <class T>
scripting::Array* Component::GetComponentsInChildren(bool includeInactive)
{
    return OwnerOrThrow().GetComponentsInChildren<T>(includeInactive);
}
template <class T>
void Component::GetComponentsInChildren(bool includeInactive, scripting::List<T*>* results)
{
    OwnerOrThrow().GetComponentsInChildren<T>(includeInactive, results);
}
template <class T>
void Component::GetComponentsInParent(bool includeInactive, scripting::List<T*>* results)
{
    OwnerOrThrow().GetComponentsInParent<T>(includeInactive, results);
}

// The texture classes (CoreModuleTextures.cpp); image-filter callbacks take RenderTextures.
struct Texture : Object
{
    SCRIPTING_OBJECT(Texture, Object)
};

struct RenderTexture : Texture
{
    SCRIPTING_OBJECT(RenderTexture, Texture)
};

struct Vector3;
struct Quaternion;
struct Matrix4x4;

// The space of Rotate and Translate: 1 is the transform's own; every other value means world space.
enum class Space : std::int32_t
{
    World = 0,
    Self = 1,
};

// The members call their internal calls (CoreModuleTransform.cpp); a destroyed transform raises
// NullReferenceException from any of them. The Euler and direction properties, Rotate, Translate,
// Find and the child enumerator (CoreModuleTransform.h) are computed here over those calls.
struct Transform : Component
{
    SCRIPTING_OBJECT(Transform, Component)
    // Degrees, each in about [-0.0057, 359.9943].
    Vector3 get_eulerAngles();
    void set_eulerAngles(Vector3 value);
    Vector3 get_localEulerAngles();
    void set_localEulerAngles(Vector3 value);
    // The world rotation applied to the unit axes x, y and z.
    Vector3 get_right();
    Vector3 get_up();
    Vector3 get_forward();
    // The parent without the rect-transform warning of set_parent.
    Transform* get_parentInternal();
    void set_parentInternal(Transform* parent);
    // SetParent(parent, true).
    void SetParent(Transform* parent);
    // Degrees about the axis, given in this transform's space for Space::Self, else in world space.
    void Rotate(Vector3 axis, float angle, Space relativeTo);
    // Euler angles in degrees, applied z, x, y.
    void Rotate(Vector3 eulers, Space relativeTo);
    void Rotate(Vector3 eulers);
    void Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo);
    void Rotate(float xAngle, float yAngle, float zAngle);
    // Moves the position by the translation, given in this transform's space for Space::Self, in
    // relativeTo's space for the transform form (world space for null).
    void Translate(Vector3 translation, Space relativeTo);
    void Translate(Vector3 translation);
    void Translate(float x, float y, float z, Space relativeTo);
    void Translate(float x, float y, float z);
    void Translate(Vector3 translation, Transform* relativeTo);
    // The descendant at a path of child names joined with '/' (null when absent; a null name raises
    // ArgumentNullException "name").
    Transform* Find(scripting::String* name);
    // A new child enumerator (CoreModuleTransform.h).
    scripting::IEnumerator* GetEnumerator();
    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Vector3 get_lossyScale();
    Matrix4x4 get_worldToLocalMatrix();
    Matrix4x4 get_localToWorldMatrix();
    Transform* get_parent();
    void set_parent(Transform* parent);
    void SetParent(Transform* parent, bool worldPositionStays);
    Transform* get_root();
    std::int32_t get_childCount();
    Transform* GetChild(std::int32_t index);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    void SetSiblingIndex(std::int32_t index);
    bool IsChildOf(Transform* parent);
    bool get_hasChanged();
    void set_hasChanged(bool value);
    void set_hierarchyCapacity(std::int32_t capacity);
    // Rotate(axis, degrees, Space::Self).
    void Rotate(Vector3 axis, float degrees);
    // Radians about the world axis through the position.
    void RotateAroundInternal(Vector3 axis, float angleRadians);
    void LookAt(Vector3 worldPosition, Vector3 worldUp);
    Vector3 TransformPoint(Vector3 position);
    Vector3 InverseTransformPoint(Vector3 position);
    Vector3 TransformDirection(Vector3 direction);
    Vector3 InverseTransformDirection(Vector3 direction);
};

// RazezAraruz.DurezException: the engine's own managed exception. The parameterless and message
// constructors set the result code kDurezExceptionResult; the serialization constructor only hands
// its information and context to the base.
struct DurezException : scripting::Exception
{
    SCRIPTING_OBJECT(DurezException, scripting::Exception)
    void Construct();
    void ConstructWithMessage(scripting::String* message);
    void ConstructForSerialization(scripting::Object* info, scripting::Object* context);
};
inline constexpr std::int32_t kDurezExceptionResult = static_cast<std::int32_t>(0x80004003u);
inline constexpr const char* kDurezExceptionDefaultMessage = "An engine error occurred.";

// Engine value types (CoreModuleVectors.h, CoreModuleRecords.h).
} // namespace RazezAraruz

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVectors.h"

namespace RazezAraruz
{
template <class T>
T* Object::Instantiate(T* original, Vector3 position, Quaternion rotation)
{
    return static_cast<T*>(
        CastChecked(Instantiate(static_cast<Object*>(original), position, rotation), T::ManagedClass()));
}

// Yield instructions and the coroutine classes (CoreModuleCoroutines.cpp). The engine reads their
// first fields at the kit's first-field offset (never by name): WaitForSeconds' seconds, the record
// pointer of Coroutine and the native operation of AsyncOperation.
struct YieldInstruction : scripting::Object
{
    SCRIPTING_OBJECT(YieldInstruction, scripting::Object)
};
// The managed field is "m_WaitSeconds".
struct WaitForSeconds : YieldInstruction
{
    SCRIPTING_OBJECT(WaitForSeconds, YieldInstruction)
    float m_Seconds;
    void Construct(float seconds) { m_Seconds = seconds; }
};
struct WaitForFixedUpdate : YieldInstruction
{
    SCRIPTING_OBJECT(WaitForFixedUpdate, YieldInstruction)
};
struct WaitForEndOfFrame : YieldInstruction
{
    SCRIPTING_OBJECT(WaitForEndOfFrame, YieldInstruction)
};
// The engine's record of a running coroutine; released through the internal call
// "RazezAraruz.Coroutine::ReleaseCoroutine" when the object is finalised.
struct Coroutine : YieldInstruction
{
    SCRIPTING_OBJECT(Coroutine, YieldInstruction)
    void* m_Ptr;
    // The native record (null once released, or for a handle the engine never filled).
    void* GetCoroutinePtr() const { return m_Ptr; }
    void Finalize();
};
// A native asynchronous operation (m_Ptr, a counted reference the engine holds for the wrapper).
// Its finaliser hands the reference back through "RazezAraruz.AsyncOperation::InternalDestroy".
//
// The completion event: callbacks taking the operation. One added to a finished operation runs at
// once; the others wait in m_CompletionCallback until the engine reports the completion through
// InvokeCompletionEvent (main thread, after the native completion callback), which runs them once.
struct AsyncOperation : YieldInstruction
{
    SCRIPTING_OBJECT(AsyncOperation, YieldInstruction)
    void* m_Ptr;
    scripting::Delegate* m_CompletionCallback;

    // Through "RazezAraruz.AsyncOperation::get_isDone()".
    bool get_isDone();
    // A null callback changes nothing; one of another delegate class than those already held raises
    // ArgumentException.
    void add_completed(scripting::Delegate* value);
    void remove_completed(scripting::Delegate* value);
    // Runs the held callbacks with this operation and forgets them (also when one raises), so a
    // completion is reported at most once.
    void InvokeCompletionEvent();
    void Finalize();
};
// An IEnumerator that keeps a coroutine waiting while its keepWaiting (a virtual property that
// derived classes override) answers true; its Current is always null.
struct CustomYieldInstruction : scripting::Object
{
    SCRIPTING_OBJECT(CustomYieldInstruction, scripting::Object)
    bool MoveNext();
    scripting::Object* GetCurrent() { return nullptr; }
    void Reset() {}
};
// Waits until the time manager's real time (Time.realtimeSinceStartup, seconds since start-up)
// reaches m_ResumeTime, set at construction to the real time then plus the wait.
struct WaitForSecondsRealtime : CustomYieldInstruction
{
    SCRIPTING_OBJECT(WaitForSecondsRealtime, CustomYieldInstruction)
    float m_ResumeTime;
    void Construct(float time);
    bool get_keepWaiting();
};

// Assumes the kit's layout: the header, then the first field.
inline constexpr std::size_t kCachedPtrOffset = scripting::kFirstFieldOffset;
} // namespace RazezAraruz

// The class records of the value types (registered in CoreModuleVectors.cpp and CoreModuleRecords.cpp).
#define CORE_MODULE_DECLARE_VALUE_TYPE(Type)                                                                 \
    template <>                                                                                              \
    struct scripting::ManagedClassOf<RazezAraruz::Type>                                                      \
    {                                                                                                        \
        static ::scripting::ClassRecord* Get();                                                              \
    };
CORE_MODULE_DECLARE_VALUE_TYPE(Vector2)
CORE_MODULE_DECLARE_VALUE_TYPE(Vector3)
CORE_MODULE_DECLARE_VALUE_TYPE(Vector4)
CORE_MODULE_DECLARE_VALUE_TYPE(Vector2Int)
CORE_MODULE_DECLARE_VALUE_TYPE(Vector3Int)
CORE_MODULE_DECLARE_VALUE_TYPE(Quaternion)
CORE_MODULE_DECLARE_VALUE_TYPE(Color)
CORE_MODULE_DECLARE_VALUE_TYPE(Color32)
CORE_MODULE_DECLARE_VALUE_TYPE(Rect)
CORE_MODULE_DECLARE_VALUE_TYPE(RectInt)
CORE_MODULE_DECLARE_VALUE_TYPE(Bounds)
CORE_MODULE_DECLARE_VALUE_TYPE(BoundsInt)
CORE_MODULE_DECLARE_VALUE_TYPE(Matrix4x4)
CORE_MODULE_DECLARE_VALUE_TYPE(LayerMask)
CORE_MODULE_DECLARE_VALUE_TYPE(PropertyName)
CORE_MODULE_DECLARE_VALUE_TYPE(Keyframe)
#undef CORE_MODULE_DECLARE_VALUE_TYPE

// RazezAraruz.Space (registered in CoreModuleTransform.cpp).
template <>
struct scripting::ManagedClassOf<RazezAraruz::Space>
{
    static ::scripting::ClassRecord* Get();
};
