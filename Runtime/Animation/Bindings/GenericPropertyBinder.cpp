/*
 * Turns a generic animation binding (a class, the hash of a dotted property path, and where needed
 * a script or custom type) into a direct address or an interface curve on a live object, then
 * reads and writes values through it. BindValue and BindObjectReference find the target on the
 * game object and fill a BoundProperty; the getters and setters later switch on its value type
 * without searching again. Field lookups use property tables built by walking an object's type
 * tree, sorted by path hash and cached in the registry per native type or script class. Custom
 * interfaces must be registered before bindings of their type can bind. Setters report whether a
 * field changed and leave calling NotifyBoundTarget to their caller.
 */
#include "Runtime/Animation/Bindings/GenericPropertyBinder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/Vovoraz/GenericBinding.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Interfaces/ScriptFieldBinding.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{

RuntimeStatic<GenericBindingRegistry> s_Registry(kMemAnimation, "Animation", "GenericBindingRegistry");

// Type-tree meta flags the binder reads: fields that must not be animated, and UInt8 fields that hold
// a bool.
constexpr uint32_t kMetaNotAnimatable = 1u << 23;
constexpr uint32_t kMetaTreatIntegerAsBool = 1u << 8;

// A curve value switches a bool or an activation on when its magnitude is above this, so 0.5 and
// -1 both mean true, while 0.0005 and NaN mean false.
constexpr float kBoolThreshold = 0.001f;

// The persistent class ID of script behaviours.
constexpr int32_t kScriptBehaviourClassID = 114;

// Script tables are keyed by class pointers and carry reference class pointers, which must not be
// used once their domain is gone. Native tables are keyed by the engine's own type records and
// stay.
void DropScriptTables(void* registry)
{
    static_cast<GenericBindingRegistry*>(registry)->ClearScriptTables();
}

uint32_t NameHash(const char* text)
{
    return ComputeCrc32(text, std::strlen(text));
}

// The match is on exact type names, so a plain UInt8 without the bool flag, or an integer of
// another width, gives kNone and gets no value entry. Enumerations come out as kInt here; the
// script table refines them to kEnum with what the class says about the field.
BoundValueType ValueTypeOfNode(const char* typeName, uint32_t metaFlags)
{
    if (std::strcmp(typeName, "float") == 0)
        return BoundValueType::kFloat;
    if (std::strcmp(typeName, "bool") == 0)
        return BoundValueType::kBool;
    if (std::strcmp(typeName, "UInt8") == 0 && (metaFlags & kMetaTreatIntegerAsBool) != 0)
        return BoundValueType::kBool;
    if (std::strcmp(typeName, "int") == 0)
        return BoundValueType::kInt;
    return BoundValueType::kNone;
}

int32_t ValueSize(BoundValueType type)
{
    return type == BoundValueType::kBool ? 1 : 4;
}

// floor(v + 0.5): halves round up (-2.5 gives -2), so a curve passing a whole value steps there from
// both sides alike. Saturated to the int range; NaN gives 0.
int32_t RoundToInt(float value)
{
    if (!(value == value))
        return 0;
    // The sum is made in double because float would round it: 0.49999997f + 0.5f becomes 1.0f and
    // would give 1, while in double it stays below 1 and floors to 0.
    const double rounded = std::floor(static_cast<double>(value) + 0.5);
    // The range is tested before the cast, since converting an out-of-range floating-point value
    // to an integer is undefined in C++.
    if (rounded >= 2147483647.0)
        return INT32_MAX;
    if (rounded <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(rounded);
}

} // namespace

// ---- Registry ----

GenericBindingRegistry::GenericBindingRegistry()
{
    GlobalCallbacksGet()[kGlobalCallbackBeforeDomainUnload].RegisterWith(&DropScriptTables, this);
}

GenericBindingRegistry::~GenericBindingRegistry()
{
    // The function and user pointer must be the same pair as in the constructor; otherwise the
    // entry would stay and the next domain unload would call into a destroyed registry.
    GlobalCallbacksGet()[kGlobalCallbackBeforeDomainUnload].UnregisterWith(&DropScriptTables, this);
}

// Several classes may share one custom type, but there is a single interface slot per type, so the
// latest registration serves all of them. Type 0 is refused because BindValue reads it as "no
// custom binding". The registry stores the pointer and does not delete it, so the interface has to
// outlive its registration.
bool GenericBindingRegistry::RegisterBindingInterface(const RuntimeTypeRecord* type, int32_t customType,
                                                      IAnimationBinding* binding)
{
    if (type == nullptr || binding == nullptr || customType <= 0 || customType >= kCustomBindingTypeCount)
    {
        ErrorStringMsg("An animation binding cannot be registered for custom type %d: it needs a class, an "
                       "interface and a type from 1 to %d.",
                       customType, kCustomBindingTypeCount - 1);
        return false;
    }
    m_Pairs.push_back(Pair{type, customType});
    m_Bindings[customType] = binding;
    return true;
}

IAnimationBinding* GenericBindingRegistry::GetBinding(int32_t customType) const
{
    if (customType < 0 || customType >= kCustomBindingTypeCount)
        return nullptr;
    return m_Bindings[customType];
}

// The first registered pair that matches wins, so registration order matters: if a base class is
// registered before a class derived from it, an object of the derived class gets the base's custom
// type. 0 means no match.
int32_t GenericBindingRegistry::FindCustomType(const RuntimeTypeRecord* type) const
{
    if (type == nullptr)
        return 0;
    for (const Pair& pair : m_Pairs)
    {
        if (type->IsDerivedFrom(pair.type))
            return pair.customType;
    }
    return 0;
}

// Tries the matching pairs in registration order and goes on to the next one when an interface
// refuses the path, so one class can be served by several interfaces. On failure the result is 0
// and out is unchanged.
int32_t GenericBindingRegistry::GenerateCustomBinding(const RuntimeTypeRecord* type, const char* propertyPath,
                                                      bool objectReference, GenericBinding& out) const
{
    if (type == nullptr || propertyPath == nullptr)
        return 0;
    for (const Pair& pair : m_Pairs)
    {
        const IAnimationBinding* binding = m_Bindings[pair.customType];
        if (binding == nullptr || !type->IsDerivedFrom(pair.type))
            continue;
        // A refusing interface must leave no trace on the binding.
        GenericBinding generated = out;
        if (!binding->ResolveAttribute(propertyPath, objectReference, generated))
            continue;
        out = generated;
        out.customType = static_cast<uint8_t>(pair.customType);
        return pair.customType;
    }
    return 0;
}

// The table is built from the first object seen of a type and reused for later objects of exactly
// that type; a derived type gets its own. BindValue copies the offset and value type out at once,
// so no bound property points into the cache.
const std::vector<NativePropertyEntry>& GenericBindingRegistry::GetNativeProperties(Object& object)
{
    const RuntimeTypeRecord* type = object.GetRuntimeType();
    for (const NativeTable& table : m_NativeTables)
    {
        if (table.type == type)
            return table.entries;
    }
    m_NativeTables.push_back(NativeTable{type, BuildNativePropertyTable(object)});
    return m_NativeTables.back().entries;
}

// The class pointer is the key, not the behaviour's native type, because behaviours of different
// scripts share that type but have different fields. The behaviour passed in matters only when the
// table has to be built.
const std::vector<NativePropertyEntry>& GenericBindingRegistry::GetScriptProperties(Object& behaviour,
                                                                                    void* scriptClass)
{
    for (const ScriptTable& table : m_ScriptTables)
    {
        if (table.scriptClass == scriptClass)
            return table.entries;
    }
    m_ScriptTables.push_back(ScriptTable{scriptClass, BuildScriptPropertyTable(behaviour, scriptClass)});
    return m_ScriptTables.back().entries;
}

void GenericBindingRegistry::Clear()
{
    // Pairs and interface slots are emptied together, since GenerateCustomBinding and GetBinding
    // use them as one registration. The interfaces themselves are not deleted, and the domain
    // unload callback stays registered.
    m_Pairs.clear();
    std::fill(std::begin(m_Bindings), std::end(m_Bindings), nullptr);
    m_NativeTables.clear();
    m_ScriptTables.clear();
}

GenericBindingRegistry* GetGenericBindingRegistry()
{
    return s_Registry.Get();
}

std::vector<NativePropertyEntry> BuildNativePropertyTable(Object& object)
{
    TypeTree tree(kMemTypeTree);
    BuildObjectTypeTree(object, tree, 0);
    return BuildPropertyTableFromTree(tree, object.GetRuntimeType()->size,
                                      object.GetRuntimeType()->className);
}

namespace
{
// What a node of the walk becomes: an entry (type not kNone) and whether its children are left out.
struct FieldChoice
{
    BoundValueType type = BoundValueType::kNone;
    uint32_t offset = 0;
    void* referenceClass = nullptr;
    // Needed when an entry stands for a whole subtree, so that its inner nodes do not become
    // entries as well.
    bool skipChildren = false;
};

// The walk shared by native and script tables: dotted-path hashes, array contents, unanimatable
// fields and the depth and size limits; classify decides what each remaining node is.
template <class Classify>
std::vector<NativePropertyEntry> BuildTable(const TypeTree& tree, const char* className, Classify classify)
{
    std::vector<NativePropertyEntry> entries;
    if (className == nullptr)
        className = "";
    // The running CRC of every open level's dotted path, and the shallowest open array level: nodes in
    // an array describe elements that do not live in the object (and its size node the container's).
    constexpr int32_t kNoLevel = kMaxPropertyTableDepth + 1;
    // Nodes come parent first, so running[level - 1] holds the parent's path when a child is
    // reached. kNoLevel lies one above the deepest accepted level, so "level <= kNoLevel" holds
    // for any node that gets this far and the two resets below do nothing when no subtree is open.
    uint32_t running[kMaxPropertyTableDepth + 1];
    int32_t arrayLevel = kNoLevel;
    int32_t skippedLevel = kNoLevel; // children of a node that made an entry of its own
    bool tooDeep = false;
    // Node 0 is the object itself and its name is not part of any property path.
    for (size_t i = 1; i < tree.m_Nodes.size(); ++i)
    {
        const TypeTreeNode& node = tree.m_Nodes[i];
        const int32_t level = node.m_Level;
        if (level > kMaxPropertyTableDepth)
        {
            if (!tooDeep)
                ErrorStringMsg("Animation: the fields of class '%s' nest deeper than %d levels; the deeper "
                               "ones are not animated",
                               className, kMaxPropertyTableDepth);
            tooDeep = true;
            // Leaving here keeps the write to running[level] inside the array. The entries of
            // shallower levels are untouched, so the walk picks up correctly when it comes back
            // up.
            continue;
        }
        // A node at the array's own level or above it lies outside the array. This closing test
        // comes before the opening test below so that an array directly following another one is
        // opened in its turn.
        if (level <= arrayLevel)
            arrayLevel = kNoLevel;
        if (level <= skippedLevel)
            skippedLevel = kNoLevel;
        // Only the outermost array is recorded. With an array at level 2 and another inside it at
        // level 4, recording 4 would let a following node at level 3 reset the mark and pass for a
        // field of the object, although it is still inside the first array.
        if (node.m_IsArray != 0 && arrayLevel == kNoLevel)
            arrayLevel = level;
        const TypeTreeIterator it(&tree, i);
        // The unfinished CRC of the parent is extended, so a child "x" of "m_Offset" hashes as
        // "m_Offset.x" without building the string. The value is stored before any node is left
        // out, because children of a node without an entry still need its path.
        uint32_t crc = level <= 1 ? kCrc32InitialValue : UpdateCrc32(running[level - 1], ".", 1);
        const char* name = it.Name();
        crc = UpdateCrc32(crc, name, std::strlen(name));
        running[level] = crc;
        // The array and skip marks cover whole subtrees, but the not-animatable flag drops just
        // the node carrying it; its children are judged by their own flags.
        if (arrayLevel != kNoLevel || skippedLevel != kNoLevel || (node.m_MetaFlag & kMetaNotAnimatable) != 0)
            continue;
        const uint32_t offset = i < tree.m_ByteOffsets.size() ? tree.m_ByteOffsets[i] : kTypeTreeNoByteOffset;
        const FieldChoice choice = classify(it, node, offset);
        if (choice.skipChildren)
            skippedLevel = level;
        if (choice.type == BoundValueType::kNone)
            continue;
        if (entries.size() == kMaxPropertyTableEntries)
        {
            ErrorStringMsg("Animation: class '%s' has more than %zu animatable fields; the rest are not "
                           "animated",
                           className, kMaxPropertyTableEntries);
            // Breaking out rather than returning keeps the sort below, without which the binary
            // searches on the table would fail.
            break;
        }
        entries.push_back(
            NativePropertyEntry{FinishCrc32(crc), choice.offset, choice.type, choice.referenceClass});
    }
    // Stable, so the first of equal paths wins the lookup.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const NativePropertyEntry& a, const NativePropertyEntry& b)
                     { return a.hash < b.hash; });
    return entries;
}
} // namespace

std::vector<NativePropertyEntry> BuildPropertyTableFromTree(const TypeTree& tree, int32_t objectSize,
                                                            const char* className)
{
    return BuildTable(tree, className,
                      [objectSize](const TypeTreeIterator& it, const TypeTreeNode& node, uint32_t offset)
                      {
                          FieldChoice choice;
                          const BoundValueType type = ValueTypeOfNode(it.Type(), node.m_MetaFlag);
                          // The whole value must lie inside the object. With an object size of
                          // 100, a float at offset 96 ends at 100 and is accepted, one at 97 is
                          // refused, and a bool fits at 99. The sum is 64-bit so that a large
                          // offset cannot wrap round and pass.
                          if (type == BoundValueType::kNone || offset == kTypeTreeNoByteOffset ||
                              (offset & kTypeTreeWrapperOffsetBit) != 0 || objectSize <= 0 ||
                              static_cast<int64_t>(offset) + ValueSize(type) > objectSize)
                              return choice;
                          choice.type = type;
                          choice.offset = offset;
                          return choice;
                      });
}

// Offsets come from two places: plain values take the type tree's offset, while object references
// take the one the script class reports. Both count from the start of the managed instance, which
// BindScriptField adds.
std::vector<NativePropertyEntry> BuildScriptPropertyTable(Object& behaviour, void* scriptClass)
{
    const ScriptFieldBindingServices* services = GetScriptFieldBindingServices();
    if (services == nullptr || scriptClass == nullptr)
        return {};
    TypeTree tree(kMemTypeTree);
    BuildObjectTypeTree(behaviour, tree, 0);
    return BuildTable(
        tree, behaviour.GetRuntimeType()->className,
        [services, scriptClass](const TypeTreeIterator& it, const TypeTreeNode& node, uint32_t offset)
        {
            FieldChoice choice;
            const bool inInstance =
                offset != kTypeTreeNoByteOffset && (offset & kTypeTreeWrapperOffsetBit) != 0;
            BoundValueType type = ValueTypeOfNode(it.Type(), node.m_MetaFlag);
            // Fields of the instance are looked up by name on the class (top-level nodes only).
            void* referenceClass = nullptr;
            int32_t fieldOffset = -1;
            // The class is asked by bare field name, so a nested node sharing a name with a
            // top-level field would get the wrong answer. As a result a nested enumeration stays
            // kInt and a nested object reference gets no entry.
            const ScriptFieldKind kind =
                node.m_Level == 1 ? services->fieldKind(scriptClass, it.Name(), referenceClass, fieldOffset)
                                  : ScriptFieldKind::kOther;
            if (type != BoundValueType::kNone)
            {
                // Values only where they lie in the managed instance.
                if (!inInstance)
                    return choice;
                // The wrapper bit is a marker, not part of the distance, and has to go before the
                // offset is added to the instance pointer. Reading and writing treat kEnum and
                // kInt alike.
                choice.offset = offset & ~kTypeTreeWrapperOffsetBit;
                if (type == BoundValueType::kInt && kind == ScriptFieldKind::kEnum)
                    type = BoundValueType::kEnum;
            }
            else if (kind == ScriptFieldKind::kObjectReference && referenceClass != nullptr &&
                     fieldOffset >= 0)
            {
                // The tree gives reference fields no offset of their own: the class's field does.
                type = BoundValueType::kObjectReference;
                choice.offset = uint32_t(fieldOffset);
                choice.referenceClass = referenceClass;
                choice.skipChildren = true; // its file and path IDs are not fields of the instance
            }
            choice.type = type;
            return choice;
        });
}

// Asks the script class directly, so no behaviour or property table is needed. A missing service,
// script or name counts as "not an enumeration".
bool IsEnumerationScriptField(int32_t scriptInstanceID, const char* fieldName)
{
    const ScriptFieldBindingServices* services = GetScriptFieldBindingServices();
    if (services == nullptr || services->scriptClass == nullptr || fieldName == nullptr ||
        scriptInstanceID == 0)
        return false;
    void* scriptClass = services->scriptClass(scriptInstanceID);
    if (scriptClass == nullptr)
        return false;
    void* referenceClass = nullptr;
    int32_t offset = -1;
    return services->fieldKind(scriptClass, fieldName, referenceClass, offset) == ScriptFieldKind::kEnum;
}

// ---- Binding ----

namespace
{

// The component of the binding's class on the game object (the first of that class or a subclass).
Object* FindBindingTarget(const GenericBinding& binding, GameObject& target)
{
    const RuntimeTypeRecord* type = TypeReferenceFromClassID(binding.typeID);
    if (type == nullptr)
        return nullptr;
    // The game object is the target itself and not one of its own components, so it is returned
    // before the component query.
    if (binding.typeID == kGameObjectClassID)
        return &target;
    return GameObjectQueryComponent(target, type);
}

// The behaviour on the game object whose script is the binding's script; null for none.
Object* FindScriptBehaviour(const GenericBinding& binding, GameObject& target)
{
    const ScriptFieldBindingServices* services = GetScriptFieldBindingServices();
    return services != nullptr ? services->findBehaviour(target, binding.script.GetInstanceID()) : nullptr;
}

// out is filled only after the interface has accepted the attribute, so a refusal leaves it as the
// caller reset it. No field address is set: later access goes through the interface and the curve
// it filled in.
bool BindCustom(GenericBindingRegistry& registry, const GenericBinding& binding, GameObject& target,
                BoundProperty& out)
{
    IAnimationBinding* interface = registry.GetBinding(binding.customType);
    // A script behaviour's property belongs to the behaviour running the binding's script, not to
    // whichever behaviour comes first.
    Object* object = binding.typeID == kScriptBehaviourClassID ? FindScriptBehaviour(binding, target)
                                                               : FindBindingTarget(binding, target);
    if (interface == nullptr || object == nullptr)
        return false;
    BoundCurve curve;
    if (interface->BindAttribute(*object, binding, curve) == nullptr)
        return false;
    out.valueType = BoundValueType::kCustom;
    out.binding = interface;
    out.targetObject = object;
    out.curve = curve;
    return true;
}

// A field of the script behaviour whose script the binding names; object curves bind only object
// references, the others only float, bool, int and enumeration fields.
bool BindScriptField(GenericBindingRegistry& registry, const GenericBinding& binding, GameObject& target,
                     bool objectCurve, BoundProperty& out)
{
    const ScriptFieldBindingServices* services = GetScriptFieldBindingServices();
    if (services == nullptr)
        return false;
    Object* behaviour = FindScriptBehaviour(binding, target);
    void* scriptClass = nullptr;
    uint8_t* instance = behaviour != nullptr
                            ? static_cast<uint8_t*>(services->liveInstance(*behaviour, scriptClass))
                            : nullptr;
    if (instance == nullptr || scriptClass == nullptr)
        return false;
    const std::vector<NativePropertyEntry>& entries = registry.GetScriptProperties(*behaviour, scriptClass);
    // lower_bound relies on the table's order by hash and lands on the first of equal hashes,
    // which the stable sort made the first in tree order.
    const auto found =
        std::lower_bound(entries.begin(), entries.end(), binding.attribute,
                         [](const NativePropertyEntry& e, uint32_t hash) { return e.hash < hash; });
    // The hash alone does not settle it: a float curve aimed at a reference field, or an object
    // curve aimed at a float field, is refused here, so the float setters never meet a reference
    // slot from this path.
    if (found == entries.end() || found->hash != binding.attribute ||
        (found->valueType == BoundValueType::kObjectReference) != objectCurve)
        return false;
    // This is a raw address inside the instance, usable only while that instance lives; a replaced
    // instance needs a new bind.
    out.targetPtr = instance + found->offset;
    out.valueType = found->valueType;
    out.targetObject = behaviour;
    out.referenceClass = found->referenceClass;
    return true;
}

} // namespace

// The order of the tests matters. Muscle curves are refused first, and a custom type comes before
// the class tests, so an interface can serve game objects and script behaviours too. out is reset
// at the start and filled on success alone, so a false result leaves a default BoundProperty.
bool BindValue(GenericBindingRegistry& registry, const GenericBinding& binding, GameObject& target,
               BoundProperty& out)
{
    out = BoundProperty();
    // Humanoid muscle curves are written by the humanoid evaluation, not through a bound property.
    if (vovoraz::IsMuscleBinding(binding))
        return false;
    if (binding.customType != 0)
        return BindCustom(registry, binding, target, out);
    if (binding.typeID == kGameObjectClassID)
    {
        // The root's own activation is never animated.
        if (binding.path == 0 || binding.attribute != NameHash("m_IsActive"))
            return false;
        out.valueType = BoundValueType::kGameObjectActive;
        out.targetObject = &target;
        return true;
    }
    if (binding.typeID == kScriptBehaviourClassID)
        return BindScriptField(registry, binding, target, false, out);
    Object* object = FindBindingTarget(binding, target);
    if (object == nullptr || object->IsScriptedBehaviour())
        return false;
    const std::vector<NativePropertyEntry>& entries = registry.GetNativeProperties(*object);
    const auto found =
        std::lower_bound(entries.begin(), entries.end(), binding.attribute,
                         [](const NativePropertyEntry& e, uint32_t hash) { return e.hash < hash; });
    if (found == entries.end() || found->hash != binding.attribute)
        return false;
    out.targetPtr = reinterpret_cast<uint8_t*>(object) + found->offset;
    out.valueType = found->valueType;
    out.targetObject = object;
    return true;
}

// Object curves bind through an interface or to a script field. Native fields are refused, as the
// native tables hold float, bool and int entries and no references.
bool BindObjectReference(GenericBindingRegistry& registry, const GenericBinding& binding, GameObject& target,
                         BoundProperty& out)
{
    out = BoundProperty();
    if (binding.customType != 0)
        return BindCustom(registry, binding, target, out);
    if (binding.typeID == kScriptBehaviourClassID)
        return BindScriptField(registry, binding, target, true, out);
    return false;
}

// ---- Values ----

float GetFloatValue(const BoundProperty& bound)
{
    // Each value type decides which members are read: targetPtr for fields, targetObject for the
    // activation, binding and curve for custom properties. A type without a case, object
    // references included, reads as 0.
    switch (bound.valueType)
    {
        case BoundValueType::kFloat:
            return *static_cast<const float*>(bound.targetPtr);
        case BoundValueType::kBool:
            return *static_cast<const uint8_t*>(bound.targetPtr) != 0 ? 1.0f : 0.0f;
        case BoundValueType::kInt:
        case BoundValueType::kEnum:
            // A float holds integers exactly up to 16777216; 16777217 already reads as 16777216.
            return static_cast<float>(*static_cast<const int32_t*>(bound.targetPtr));
        case BoundValueType::kGameObjectActive:
            return static_cast<GameObject*>(bound.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
        case BoundValueType::kCustom:
            return bound.binding->GetValue(bound.curve);
        default:
            return 0.0f;
    }
}

// True means that a field's memory now differs, and the caller must notify the object. Activation
// and custom properties go through calls that do their own work and so report false. Floats
// compare by bits, so writing 0.0 over -0.0 counts as a change.
bool SetFloatValue(const BoundProperty& bound, float value)
{
    switch (bound.valueType)
    {
        case BoundValueType::kFloat:
        {
            float& stored = *static_cast<float*>(bound.targetPtr);
            // Bitwise, so a NaN written twice counts as one change.
            const bool changed = std::memcmp(&stored, &value, sizeof(float)) != 0;
            stored = value;
            return changed;
        }
        case BoundValueType::kBool:
        {
            uint8_t& stored = *static_cast<uint8_t*>(bound.targetPtr);
            // The stored byte becomes exactly 0 or 1, so a field holding 2 counts as changed when
            // true is written.
            const uint8_t next = std::fabs(value) > kBoolThreshold ? 1 : 0;
            const bool changed = stored != next;
            stored = next;
            return changed;
        }
        case BoundValueType::kInt:
        case BoundValueType::kEnum:
        {
            int32_t& stored = *static_cast<int32_t*>(bound.targetPtr);
            // The comparison is made after rounding, so a curve moving from 1.1 to 1.4 keeps
            // writing 1 and reports no change.
            const int32_t next = RoundToInt(value);
            const bool changed = stored != next;
            stored = next;
            return changed;
        }
        case BoundValueType::kGameObjectActive:
            GameObjectSetActive(*static_cast<GameObject*>(bound.targetObject),
                                std::fabs(value) > kBoolThreshold);
            return false;
        case BoundValueType::kCustom:
            bound.binding->SetValue(bound.curve, value);
            return false;
        default:
            return false;
    }
}

// Works in instance IDs, with 0 standing for no reference; it is also the answer when the
// scripting services are absent or the property is not a reference.
int32_t GetObjectReference(const BoundProperty& bound)
{
    if (bound.valueType == BoundValueType::kObjectReference)
    {
        const ScriptFieldBindingServices* services = GetScriptFieldBindingServices();
        return services != nullptr ? services->readReference(bound.targetPtr) : 0;
    }
    if (bound.valueType == BoundValueType::kCustom)
        return bound.binding->GetObjectValue(bound.curve);
    return 0;
}

// For a script field the scripting layer's own result is passed on. A custom property reports
// false even though the value was handed over, as in SetFloatValue.
bool SetObjectReference(const BoundProperty& bound, int32_t instanceID)
{
    if (bound.valueType == BoundValueType::kObjectReference)
    {
        // The slot holds a managed reference: the scripting layer resolves and stores it.
        const ScriptFieldBindingServices* services = GetScriptFieldBindingServices();
        return services != nullptr &&
               services->writeReference(bound.targetPtr, instanceID, bound.referenceClass);
    }
    if (bound.valueType == BoundValueType::kCustom)
        bound.binding->SetObjectValue(bound.curve, instanceID);
    return false;
}

// The setters write fields straight into memory, past the object's own setters, so the object has
// to be told to take up the new values. Calling this once after a run of writes to the same object
// is enough.
void NotifyBoundTarget(Object& object)
{
    object.AwakeFromLoad(kAwakeFromAnimation);
}
