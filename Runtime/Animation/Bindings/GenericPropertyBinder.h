#pragma once
// The property binder: turns the generic binding of a float, integer or object-reference curve into a
// bound property (the address of the animated value and the kind of value stored there, or the binding
// interface that handles it) and writes and reads values through it.
//
// Properties that need code (blend shapes, camera and light values, rect transforms ...) go through
// the IAnimationBinding a component class registered for its custom binding type; the registry of those
// interfaces is filled through the animation module (IAnimation::RegisterBindingInterface). Other properties
// of native components bind to their serialized float, bool and int fields, found in the component's type
// tree by the CRC-32 of the dotted field path ("m_Color.r"); "m_IsActive" of a game object below the
// root binds to its activation.
//
// Script behaviour fields bind through the scripting layer's services (ScriptFieldBinding.h): float,
// bool and int fields of the live managed instance, int fields declared as enumerations as
// enumerations, and object-reference fields for object curves; each script class's table is built
// from the behaviour's type tree on first use and dropped when the script domain unloads.
//
// Not bound here: humanoid muscle curves (those are written by the humanoid evaluation); such bindings
// report that nothing was bound.
//
// Threads: main thread (type trees and components are read while binding; values are written where
// the animation evaluation writes them back).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Interfaces/AnimationBinding.h"

class GameObject;
class TypeTree;
struct RuntimeTypeRecord;

// Custom binding types are the slots 1 .. kCustomBindingTypeCount - 1 (0 means none). Clips use 8 for
// humanoid muscles and 20 to 37 for component bindings.
inline constexpr int32_t kCustomBindingTypeCount = 38;

// The awake-from-load mode with which an animated object hears that its values changed.
inline constexpr AwakeFromLoadMode kAwakeFromAnimation = static_cast<AwakeFromLoadMode>(16);

enum class BoundValueType : int32_t
{
    kNone = 0,
    kCustom = 1,           // through the binding interface
    kFloat = 5,            // 32-bit float
    kBool = 6,             // 8-bit bool
    kGameObjectActive = 7, // the game object's own active state
    kObjectReference = 9,  // object reference of a script field
    kInt = 10,             // 32-bit int
    kEnum = 11,            // 32-bit enumeration
};

struct BoundProperty
{
    void* targetPtr = nullptr; // the value's address for the direct kinds
    BoundValueType valueType = BoundValueType::kNone;
    IAnimationBinding* binding = nullptr; // for kCustom
    Object* targetObject = nullptr;       // the component or game object
    void* referenceClass = nullptr;       // kObjectReference: the class the referenced object must have
    BoundCurve curve;                     // what the binding interface answered (kCustom)
};

// One animatable field of a native class: the hash of its dotted path, its offset in the object.
struct NativePropertyEntry
{
    uint32_t hash;
    uint32_t offset;
    BoundValueType valueType;
    void* referenceClass = nullptr; // kObjectReference entries of script tables
};

class GenericBindingRegistry
{
public:
    struct Pair
    {
        const RuntimeTypeRecord* type;
        int32_t customType;
    };

    // Remembers the pair and puts the interface in the slot of its custom type (a later registration
    // of the same type replaces the slot's interface). False (logged) for a null type or interface or a
    // custom type outside 1 .. kCustomBindingTypeCount - 1.
    bool RegisterBindingInterface(const RuntimeTypeRecord* type, int32_t customType,
                                  IAnimationBinding* binding);
    // Null for an empty or out-of-range slot.
    IAnimationBinding* GetBinding(int32_t customType) const;
    // The custom type of the first pair, in registration order, whose class is type or one of its
    // bases; 0 when none.
    int32_t FindCustomType(const RuntimeTypeRecord* type) const;
    // Offers a curve's property to the registered pairs in registration order: the first whose class is
    // type or one of its bases and whose interface accepts the property path (ResolveAttribute) fills
    // out (the interface may set its attribute and discrete flag) and gives its custom type. 0 when
    // none accepts; out is then unchanged.
    int32_t GenerateCustomBinding(const RuntimeTypeRecord* type, const char* propertyPath,
                                  bool objectReference, GenericBinding& out) const;
    const std::vector<Pair>& GetPairs() const { return m_Pairs; }

    // The sorted animatable fields of the object's class, built from its type tree on first use.
    const std::vector<NativePropertyEntry>& GetNativeProperties(Object& object);

    // The sorted animatable fields of the script class, built from the behaviour's type tree on first
    // use; two behaviours of one class share the table.
    const std::vector<NativePropertyEntry>& GetScriptProperties(Object& behaviour, void* scriptClass);
    size_t GetScriptTableCount() const { return m_ScriptTables.size(); }
    // Drops the script tables (they name managed classes); the domain unload calls it.
    void ClearScriptTables() { m_ScriptTables.clear(); }

    // Forgets every pair, interface and field table.
    void Clear();

    GenericBindingRegistry();
    ~GenericBindingRegistry();
    GenericBindingRegistry(const GenericBindingRegistry&) = delete;
    GenericBindingRegistry& operator=(const GenericBindingRegistry&) = delete;

private:
    struct NativeTable
    {
        const RuntimeTypeRecord* type;
        std::vector<NativePropertyEntry> entries;
    };
    struct ScriptTable
    {
        void* scriptClass;
        std::vector<NativePropertyEntry> entries;
    };
    std::vector<Pair> m_Pairs;
    IAnimationBinding* m_Bindings[kCustomBindingTypeCount] = {};
    std::vector<NativeTable> m_NativeTables;
    std::vector<ScriptTable> m_ScriptTables;
};

// The process-wide registry (a runtime static); null only when it cannot be created (logged).
GenericBindingRegistry* GetGenericBindingRegistry();

// A class's field table takes fields nested at most this deep and at most this many of them; past
// either limit the rest are left out with one error naming the class.
inline constexpr int32_t kMaxPropertyTableDepth = 64;
inline constexpr size_t kMaxPropertyTableEntries = 65536;

// The animated fields of a type tree built from an object: float, bool (or a UInt8 marked as bool) and
// int nodes with a byte offset, not marked as unanimatable, sorted by the hash of their dotted paths.
std::vector<NativePropertyEntry> BuildNativePropertyTable(Object& object);
// The same from a type tree of an object of objectSize bytes (offsets past it are left out).
std::vector<NativePropertyEntry> BuildPropertyTableFromTree(const TypeTree& tree, int32_t objectSize,
                                                            const char* className);

// The animated fields of a script behaviour's managed instance: float, bool and int nodes of the type
// tree inside the managed wrapper (an int whose field is an enumeration as kEnum), and object-reference
// fields as kObjectReference with their class; offsets are into the managed instance. Empty without
// the scripting services.
std::vector<NativePropertyEntry> BuildScriptPropertyTable(Object& behaviour, void* scriptClass);

// Whether the managed class of the script with this instance ID has a field named fieldName whose type
// is an enumeration; false when the script does not resolve or the scripting services are absent.
bool IsEnumerationScriptField(int32_t scriptInstanceID, const char* fieldName);

// Binds a float or integer curve's binding on the game object it names (the caller has resolved the
// path). False, with out cleared, when it cannot be bound.
bool BindValue(GenericBindingRegistry& registry, const GenericBinding& binding, GameObject& target,
               BoundProperty& out);
// The same for object-reference curves: custom binding types, and object-reference fields of scripts.
bool BindObjectReference(GenericBindingRegistry& registry, const GenericBinding& binding, GameObject& target,
                         BoundProperty& out);

// The current value as a float: 1 or 0 for bool and active state, ints converted; 0 when unbound.
float GetFloatValue(const BoundProperty& bound);
// Stores the value by kind and returns true when the stored value changed: float as is, bool as
// |value| > 0.001, int and enumeration as floor(value + 0.5). The active state is set (and
// reports no change); custom kinds go through their interface (and report no change).
bool SetFloatValue(const BoundProperty& bound, float value);
// The current object reference's instance ID (custom kinds through the interface); 0 when none.
int32_t GetObjectReference(const BoundProperty& bound);
// Resolves and stores the object; true when it changed (direct references). Custom kinds go through the
// interface and report no change.
bool SetObjectReference(const BoundProperty& bound, int32_t instanceID);
// Tells an object that animation changed its values (AwakeFromLoad with kAwakeFromAnimation).
void NotifyBoundTarget(Object& object);
