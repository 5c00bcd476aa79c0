#include "Runtime/Animation/Bindings/GenericPropertyBinder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/Vovoraz/GenericBinding.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{

RuntimeStatic<GenericBindingRegistry> s_Registry(kMemAnimation, "Animation", "GenericBindingRegistry");

// Type-tree meta flags the binder reads: fields that must not be animated, and UInt8 fields that hold
// a bool.
constexpr uint32_t kMetaNotAnimatable = 1u << 23;
constexpr uint32_t kMetaTreatIntegerAsBool = 1u << 8;

constexpr float kBoolThreshold = 0.001f;

uint32_t NameHash(const char* text)
{
    return ComputeCrc32(text, std::strlen(text));
}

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
    const double rounded = std::floor(static_cast<double>(value) + 0.5);
    if (rounded >= 2147483647.0)
        return INT32_MAX;
    if (rounded <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(rounded);
}

} // namespace

// ---- Registry ----

bool GenericBindingRegistry::RegisterBinding(const RuntimeTypeRecord* type, int32_t customType,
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

void GenericBindingRegistry::Clear()
{
    m_Pairs.clear();
    std::fill(std::begin(m_Bindings), std::end(m_Bindings), nullptr);
    m_NativeTables.clear();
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

std::vector<NativePropertyEntry> BuildPropertyTableFromTree(const TypeTree& tree, int32_t objectSize,
                                                            const char* className)
{
    std::vector<NativePropertyEntry> entries;
    if (className == nullptr)
        className = "";
    // The running CRC of every open level's dotted path, and the shallowest open array level: nodes in
    // an array describe elements that do not live in the object (and its size node the container's).
    constexpr int32_t kNoArray = kMaxPropertyTableDepth + 1;
    uint32_t running[kMaxPropertyTableDepth + 1];
    int32_t arrayLevel = kNoArray;
    bool tooDeep = false;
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
            continue;
        }
        if (level <= arrayLevel)
            arrayLevel = kNoArray;
        if (node.m_IsArray != 0 && arrayLevel == kNoArray)
            arrayLevel = level;
        const TypeTreeIterator it(&tree, i);
        uint32_t crc = level <= 1 ? kCrc32InitialValue : UpdateCrc32(running[level - 1], ".", 1);
        const char* name = it.Name();
        crc = UpdateCrc32(crc, name, std::strlen(name));
        running[level] = crc;
        if (arrayLevel != kNoArray || (node.m_MetaFlag & kMetaNotAnimatable) != 0)
            continue;
        const BoundValueType type = ValueTypeOfNode(it.Type(), node.m_MetaFlag);
        if (type == BoundValueType::kNone)
            continue;
        const uint32_t offset = i < tree.m_ByteOffsets.size() ? tree.m_ByteOffsets[i] : kTypeTreeNoByteOffset;
        if (offset == kTypeTreeNoByteOffset || (offset & kTypeTreeWrapperOffsetBit) != 0 || objectSize <= 0 ||
            static_cast<int64_t>(offset) + ValueSize(type) > objectSize)
            continue;
        if (entries.size() == kMaxPropertyTableEntries)
        {
            ErrorStringMsg("Animation: class '%s' has more than %zu animatable fields; the rest are not "
                           "animated",
                           className, kMaxPropertyTableEntries);
            break;
        }
        entries.push_back(NativePropertyEntry{FinishCrc32(crc), offset, type});
    }
    // Stable, so the first of equal paths wins the lookup.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const NativePropertyEntry& a, const NativePropertyEntry& b)
                     { return a.hash < b.hash; });
    return entries;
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
    if (binding.typeID == kGameObjectClassID)
        return &target;
    return GameObjectQueryComponent(target, type);
}

bool BindCustom(GenericBindingRegistry& registry, const GenericBinding& binding, GameObject& target,
                BoundProperty& out)
{
    IAnimationBinding* interface = registry.GetBinding(binding.customType);
    Object* object = FindBindingTarget(binding, target);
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

} // namespace

bool BindGenericProperty(GenericBindingRegistry& registry, const GenericBinding& binding, GameObject& target,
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

bool BindObjectReferenceProperty(GenericBindingRegistry& registry, const GenericBinding& binding,
                                 GameObject& target, BoundProperty& out)
{
    out = BoundProperty();
    if (binding.customType == 0)
        return false;
    return BindCustom(registry, binding, target, out);
}

// ---- Values ----

float GetBoundFloatValue(const BoundProperty& bound)
{
    switch (bound.valueType)
    {
        case BoundValueType::kFloat:
            return *static_cast<const float*>(bound.targetPtr);
        case BoundValueType::kBool:
            return *static_cast<const uint8_t*>(bound.targetPtr) != 0 ? 1.0f : 0.0f;
        case BoundValueType::kInt:
        case BoundValueType::kEnum:
            return static_cast<float>(*static_cast<const int32_t*>(bound.targetPtr));
        case BoundValueType::kGameObjectActive:
            return static_cast<GameObject*>(bound.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
        case BoundValueType::kCustom:
            return bound.binding->GetValue(bound.curve);
        default:
            return 0.0f;
    }
}

bool SetBoundFloatValue(const BoundProperty& bound, float value)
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
            const uint8_t next = std::fabs(value) > kBoolThreshold ? 1 : 0;
            const bool changed = stored != next;
            stored = next;
            return changed;
        }
        case BoundValueType::kInt:
        case BoundValueType::kEnum:
        {
            int32_t& stored = *static_cast<int32_t*>(bound.targetPtr);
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

int32_t GetBoundObjectReference(const BoundProperty& bound)
{
    if (bound.valueType == BoundValueType::kObjectReference)
        return static_cast<const PPtr<Object>*>(bound.targetPtr)->GetInstanceID();
    if (bound.valueType == BoundValueType::kCustom)
        return bound.binding->GetObjectValue(bound.curve);
    return 0;
}

bool SetBoundObjectReference(const BoundProperty& bound, int32_t instanceID)
{
    if (bound.valueType == BoundValueType::kObjectReference)
    {
        PPtr<Object>& stored = *static_cast<PPtr<Object>*>(bound.targetPtr);
        const bool changed = stored.GetInstanceID() != instanceID;
        stored.SetInstanceID(instanceID);
        return changed;
    }
    if (bound.valueType == BoundValueType::kCustom)
        bound.binding->SetObjectValue(bound.curve, instanceID);
    return false;
}

void NotifyBoundTarget(Object& object)
{
    object.AwakeFromLoad(kAwakeFromAnimation);
}
