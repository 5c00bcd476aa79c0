// The attribute classes, AttributeHelperEngine and EngineStack`1 (see CoreModuleAttributes.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"

#include <cstddef>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
namespace
{
// Pairs a TypeRule value with its managed name. TypeRuleName and the registration of the enum both
// read the table of these, so the two cannot disagree.
struct TypeRuleEntry
{
    TypeRule rule;
    // Points to a string literal, so the name lives as long as the program and nobody has to free
    // it.
    const char* name;
};
// A new TypeRule value needs a row here. Without one the registered enum lacks it, and an
// attribute made from it stores its number instead of a name.
constexpr TypeRuleEntry kTypeRules[] = {
    {TypeRule::FirstArgumentType, "FirstArgumentType"},
    {TypeRule::SecondArgumentType, "SecondArgumentType"},
    {TypeRule::TypeNamedByFirstArgument, "TypeNamedByFirstArgument"},
    {TypeRule::ArrayOfTypeNamedByFirstArgument, "ArrayOfTypeNamedByFirstArgument"},
};

// Turns a failed allocation into a managed OutOfMemoryException, so callers use the result without
// a null check.
scripting::String* NewString(const char* utf8)
{
    scripting::String* text = scripting::StringNew(utf8);
    if (text == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    return text;
}

// The class of a System.Type, or null for a null type (or one without a class).
scripting::ClassRecord* ClassOfType(scripting::SystemType* type)
{
    // Null is a normal answer: the walks below start from it and end at once, without a check of
    // their own.
    return type != nullptr ? scripting::ClassFromSystemType(type) : nullptr;
}

// The base class one step up, or null at MonoBehaviour (whose attributes never count) or the root.
scripting::ClassRecord* NextBeforeMonoBehaviour(scripting::ClassRecord* klass)
{
    // Only the parent is compared, not klass itself, so a walk that might start at MonoBehaviour
    // has to test for that first. A class that does not derive from MonoBehaviour is followed up
    // to the root, whose null parent ends the walk.
    scripting::ClassRecord* parent = scripting::ClassGetParent(klass);
    return parent == MonoBehaviour::ManagedClass() ? nullptr : parent;
}

// Calls visit(instance) for each of the class's own attributes that is, or derives from,
// attributeClass, each a new instance made by its constructor, until visit answers false. Read from
// the class record: no object[] is made for a query the engine repeats.
template <class Visit>
bool ForEachOwnAttribute(scripting::ClassRecord* klass, scripting::ClassRecord* attributeClass, Visit visit)
{
    // Has to come before the attribute list is read, since the list belongs to the class's
    // description.
    scripting::EnsureClassDescribed(klass);
    const std::size_t count = klass->m_Attributes.size();
    // Goes by index up to a count taken beforehand, because the body runs attribute constructors
    // and the visitor; no iterator is held across those calls.
    for (std::size_t i = 0; i < count; ++i)
    {
        // The class is tested before anything is built, so attributes of other kinds cost no
        // managed allocation.
        if (!scripting::ClassHasParent(klass->m_Attributes[i], attributeClass))
            continue;
        scripting::Object* instance = scripting::ClassNewAttributeInstance(klass, i, nullptr);
        if (!visit(instance))
            return false;
    }
    // True means that no visit stopped the loop, which includes the case of no matching attribute.
    // GetDefaultExecutionOrderFor relies on this to know whether it has found a value.
    return true;
}

// Counts with the same test as ForEachOwnAttribute but makes no instances, so it is cheap to ask
// before deciding how to collect them.
std::size_t CountOwnAttributes(scripting::ClassRecord* klass, scripting::ClassRecord* attributeClass)
{
    scripting::EnsureClassDescribed(klass);
    std::size_t count = 0;
    for (scripting::ClassRecord* attribute : klass->m_Attributes)
        count += scripting::ClassHasParent(attribute, attributeClass) ? 1 : 0;
    return count;
}

// Makes a Type[] whose slots start as null. As in NewString, a failed allocation is raised rather
// than returned. A length of 0 is a valid request and gives an empty array.
scripting::Array* NewTypeArray(std::size_t length)
{
    scripting::Array* array =
        scripting::ArrayNew(scripting::TypeClass(), static_cast<std::intptr_t>(length), nullptr);
    if (array == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    return array;
}
} // namespace

const char* TypeRuleName(TypeRule rule)
{
    // Compares values instead of indexing the table, so a number cast to TypeRule that has no row,
    // such as 7, ends in null rather than outside the table.
    for (const TypeRuleEntry& entry : kTypeRules)
        if (entry.rule == rule)
            return entry.name;
    return nullptr;
}

// Keeps the text as given, without checking it against the known rule names; ToString returns the
// same reference.
void TypeRuleAttribute::ConstructWithText(scripting::String* rule)
{
    _rule = rule;
}

void TypeRuleAttribute::ConstructWithRule(TypeRule rule)
{
    const char* name = TypeRuleName(rule);
    // A value without a name is stored as its decimal number, so 7 becomes "7". The temporary
    // std::string lives until the end of this statement, so its characters are still valid while
    // NewString reads them.
    _rule = NewString(name != nullptr ? name : std::to_string(static_cast<std::int32_t>(rule)).c_str());
}

void ComponentMenuAttribute::ConstructWithPath(scripting::String* menuPath)
{
    m_MenuPath = menuPath;
    // A menu path without an order counts as order 0, the same as passing 0 explicitly to the
    // other constructor.
    m_Order = 0;
}

void ComponentMenuAttribute::ConstructWithPathAndOrder(scripting::String* menuPath, std::int32_t order)
{
    m_MenuPath = menuPath;
    m_Order = order;
}

// The defaults first, then the base constructor, then the arguments.
void ColorFieldAttribute::ConstructWithAlpha(bool alpha)
{
    // Leaves hdr off; all the field writes happen in the longer constructor.
    ConstructWithAlphaAndHdr(alpha, false);
}

void ColorFieldAttribute::ConstructWithAlphaAndHdr(bool alpha, bool highDynamicRange)
{
    // These six writes stand for managed field initializers, which run before the base
    // constructor. The last two lines then replace showAlpha and hdr with the arguments, while the
    // brightness range 0 to 8 and the exposure range 0.125 to 3 stay at their defaults.
    showAlpha = true;
    hdr = false;
    minBrightness = kColorFieldMinBrightness;
    maxBrightness = kColorFieldMaxBrightness;
    minExposureValue = kColorFieldMinExposureValue;
    maxExposureValue = kColorFieldMaxExposureValue;
    PropertyAttribute::Construct();
    showAlpha = alpha;
    hdr = highDynamicRange;
}

void FieldRangeAttribute::Construct(float minimum, float maximum)
{
    PropertyAttribute::Construct();
    // Both bounds are stored as given: they are neither compared nor swapped.
    min = minimum;
    max = maximum;
}

void FieldSpacingAttribute::Construct()
{
    PropertyAttribute::Construct();
    // Without an argument the height is 8; the other constructor stores whatever it is given, zero
    // and negative values included.
    height = kFieldSpacingDefaultHeight;
}

void FieldSpacingAttribute::ConstructWithHeight(float spacing)
{
    PropertyAttribute::Construct();
    height = spacing;
}

void FieldHeaderAttribute::Construct(scripting::String* text)
{
    PropertyAttribute::Construct();
    header = text;
}

void FormerlySerializedAsAttribute::Construct(scripting::String* oldName)
{
    // There is no PropertyAttribute::Construct call here, unlike in the field attributes above,
    // because this class derives directly from scripting::Attribute.
    m_oldName = oldName;
}

// Finds the class that sets the one-per-object limit for a script type. If several classes in the
// chain carry SingleComponentPerObject, the one nearest MonoBehaviour wins, so all scripts derived
// from it answer with the same type.
scripting::SystemType*
AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(scripting::SystemType* type)
{
    // The chain from the class up to just before MonoBehaviour, then searched from that end down.
    std::vector<scripting::ClassRecord*> chain;
    // Filled from the most derived class upwards. A null type or MonoBehaviour itself leaves the
    // chain empty, and the answer is then null.
    for (scripting::ClassRecord* klass = ClassOfType(type);
         klass != nullptr && klass != MonoBehaviour::ManagedClass(); klass = scripting::ClassGetParent(klass))
        chain.push_back(klass);
    // Reading backwards starts at the base end. With B deriving from A and A from MonoBehaviour,
    // the chain is B, A; if both carry the attribute, A is tested first and returned.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (scripting::ClassHasAttribute(*it, SingleComponentPerObject::ManagedClass()))
            return scripting::ClassGetSystemType(*it);
    return nullptr;
}

// Collects the component types a script and its bases require. There are two result shapes: a
// fixed array of three that may hold nulls, for the common simple script, and otherwise an array
// of exact length without nulls. Null means that no class in the walk carries the attribute.
// Callers have to cope with all three.
scripting::Array* AttributeHelperEngine::GetRequiredComponents(scripting::SystemType* type)
{
    scripting::ClassRecord* start = ClassOfType(type);
    // MonoBehaviour is ruled out here because NextBeforeMonoBehaviour looks only at parents and
    // would let the walk start on it.
    if (start == nullptr || start == MonoBehaviour::ManagedClass())
        return nullptr;
    // A List<Type> in managed terms: the types live in a Type[] that grows by doubling, so every
    // reference stays where the collector sees it.
    scripting::Array* list = nullptr;
    // The number of used slots in list, which is at most the array's length; slots past it are
    // still null.
    std::size_t listCount = 0;
    // Needs list to exist already. Null types are dropped, but duplicates are kept, so a type
    // required by both a class and its base appears twice.
    auto append = [&](scripting::SystemType* required)
    {
        if (required == nullptr)
            return;
        // The array is full, so its length doubles, from 4 to 8 and then to 16. The first array
        // has 4 slots and not 0, otherwise doubling would never make room.
        if (listCount == scripting::ArrayLength(list))
        {
            scripting::Array* grown = NewTypeArray(listCount * 2);
            for (std::size_t i = 0; i < listCount; ++i)
                scripting::ArraySetReference(grown, i, scripting::ArrayGetReference(list, i));
            list = grown;
        }
        scripting::ArraySetReference(list, listCount++, required);
    };
    // The most derived class comes first, so its required types stand before those of its bases.
    for (scripting::ClassRecord* klass = start; klass != nullptr; klass = NextBeforeMonoBehaviour(klass))
    {
        // True for the last class of the walk, the one directly below MonoBehaviour: no base after
        // it can add more types.
        const bool directScript = scripting::ClassGetParent(klass) == MonoBehaviour::ManagedClass();
        const bool single = CountOwnAttributes(klass, RequiresComponents::ManagedClass()) == 1;
        scripting::Array* quick = nullptr;
        ForEachOwnAttribute(klass, RequiresComponents::ManagedClass(),
                            [&](scripting::Object* instance)
                            {
                                auto* require = static_cast<RequiresComponents*>(instance);
                                if (list == nullptr && single && directScript)
                                {
                                    // Nothing was collected from a derived class, this class has
                                    // exactly one such attribute and no base can follow, so its
                                    // three types are the whole answer. Types not given stay as
                                    // nulls: one required type T gives T, null, null.
                                    quick = NewTypeArray(3);
                                    scripting::ArraySetReference(quick, 0, require->m_RequiredType0);
                                    scripting::ArraySetReference(quick, 1, require->m_RequiredType1);
                                    scripting::ArraySetReference(quick, 2, require->m_RequiredType2);
                                    return false;
                                }
                                // Made at the first matching attribute even if all its types are
                                // null. In that case the final result is an empty array, not null.
                                if (list == nullptr)
                                    list = NewTypeArray(4);
                                append(require->m_RequiredType0);
                                append(require->m_RequiredType1);
                                append(require->m_RequiredType2);
                                return true;
                            });
        // A return inside the visitor only ends the visits, so the finished array is carried out
        // through quick and returned here.
        if (quick != nullptr)
            return quick;
    }
    if (list == nullptr)
        return nullptr;
    // Trims the spare capacity: 5 types collected in an array of 8 come back as an array of 5.
    scripting::Array* result = NewTypeArray(listCount);
    for (std::size_t i = 0; i < listCount; ++i)
        scripting::ArraySetReference(result, i, scripting::ArrayGetReference(list, i));
    return result;
}

// True as soon as the class or one of its bases below MonoBehaviour carries RunsInEditMode, so a
// derived script inherits the answer. A null type gives false.
bool AttributeHelperEngine::CheckIsEditorScript(scripting::SystemType* type)
{
    for (scripting::ClassRecord* klass = ClassOfType(type);
         klass != nullptr && klass != MonoBehaviour::ManagedClass(); klass = scripting::ClassGetParent(klass))
        if (scripting::ClassHasAttribute(klass, RunsInEditMode::ManagedClass()))
            return true;
    return false;
}

std::int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(scripting::SystemType* type)
{
    // Unlike the other queries, which treat a null type as having no attributes, this one raises a
    // managed null reference exception.
    if (type == nullptr)
        scripting::RaiseNullReference();
    std::int32_t order = 0;
    // This walk does not stop at MonoBehaviour but goes on to the root.
    for (scripting::ClassRecord* klass = ClassOfType(type); klass != nullptr;
         klass = scripting::ClassGetParent(klass))
    {
        // The nearest class with the attribute decides, and within it the first one listed. If a
        // base has order -5, a derived class without the attribute gets -5, and one with order 10
        // gets 10.
        const bool more = ForEachOwnAttribute(klass, DefaultExecutionOrder::ManagedClass(),
                                              [&](scripting::Object* instance)
                                              {
                                                  order =
                                                      static_cast<DefaultExecutionOrder*>(instance)->m_Order;
                                                  return false;
                                              });
        // False means the visitor stopped the loop because it found an order, so the bases are no
        // longer asked. If the walk finds none, the order stays 0.
        if (!more)
            break;
    }
    return order;
}

// Lets the EngineStack template in the header register its instances under the same image name as
// the open definition registered at the end below.
const char* EngineStackImageFileName()
{
    return kCoreModuleFileName;
}
} // namespace RazezAraruz

using namespace RazezAraruz;

// Pure markers like this one have an empty registration: no fields or constructors of their own,
// only the name. The native engine looks this class up by that name, so the string must not change
// on its own.
SCRIPTING_CLASS(ExcludeFromObjectFactoryAttribute, "RazezAraruz", "ExcludeFromObjectFactoryAttribute",
                kCoreModuleFileName)
{
}
SCRIPTING_CLASS(ExcludeFromPresetAttribute, "RazezAraruz", "ExcludeFromPresetAttribute", kCoreModuleFileName)
{
}
SCRIPTING_CLASS(PackageBehaviourAttribute, "RazezAraruz", "PackageBehaviourAttribute", kCoreModuleFileName) {}

SCRIPTING_VALUE_TYPE(TypeRule, "RazezAraruz", "TypeRule", kCoreModuleFileName)
{
    // The managed enum gets its names and numbers from the table used by TypeRuleName, so the text
    // stored in a TypeRuleAttribute matches what reflection shows.
    for (const TypeRuleEntry& entry : kTypeRules)
        builder.Value(entry.name, static_cast<std::int64_t>(entry.rule));
}
namespace RazezAraruz
{
// Bodies of TypeRuleAttribute's members.
auto TypeRuleAttribute::ToString() -> scripting::String*
{
    return _rule;
}

// Defines the members listed in the include file; the bodies written by hand, such as ToString
// above, must match its declarations.
#define SCRIPTING_MEMBERS_DEFINE TypeRuleAttribute
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypeRuleAttribute.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(TypeRuleAttribute, "RazezAraruz", "TypeRuleAttribute", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypeRuleAttribute.members.inc"
}
namespace RazezAraruz
{
// Bodies of NativeCallbackAttribute's members.
auto NativeCallbackAttribute::Construct(scripting::SystemType*) -> void {}

#define SCRIPTING_MEMBERS_DEFINE NativeCallbackAttribute
#include "Managed/RazezAraruz.CoreModule/CoreModuleNativeCallbackAttribute.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(NativeCallbackAttribute, "RazezAraruz", "NativeCallbackAttribute", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleNativeCallbackAttribute.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ComponentMenuAttribute
#include "Managed/RazezAraruz.CoreModule/CoreModuleComponentMenuAttribute.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(ComponentMenuAttribute, "RazezAraruz", "ComponentMenuAttribute", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleComponentMenuAttribute.members.inc"
}

namespace RazezAraruz
{
// Bodies of PropertyAttribute's members.
auto PropertyAttribute::Construct() -> void {}

#define SCRIPTING_MEMBERS_DEFINE PropertyAttribute
#include "Managed/RazezAraruz.CoreModule/CoreModulePropertyAttribute.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(PropertyAttribute, "RazezAraruz", "PropertyAttribute", kCoreModuleFileName)
{
    // Public and abstract: the class exists only as a base, and managed code cannot create a plain
    // PropertyAttribute.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModulePropertyAttribute.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ColorFieldAttribute
#include "Managed/RazezAraruz.CoreModule/CoreModuleColorFieldAttribute.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(ColorFieldAttribute, "RazezAraruz", "ColorFieldAttribute", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleColorFieldAttribute.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE FieldRangeAttribute
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldRangeAttribute.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(FieldRangeAttribute, "RazezAraruz", "FieldRangeAttribute", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldRangeAttribute.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE FieldSpacingAttribute
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldSpacingAttribute.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(FieldSpacingAttribute, "RazezAraruz", "FieldSpacingAttribute", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldSpacingAttribute.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE FieldHeaderAttribute
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldHeaderAttribute.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(FieldHeaderAttribute, "RazezAraruz", "FieldHeaderAttribute", kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldHeaderAttribute.members.inc"
} SCRIPTING_CLASS(SerializeField, "RazezAraruz", "SerializeField", kCoreModuleFileName)
{
}
SCRIPTING_CLASS(HideInInspector, "RazezAraruz", "HideInInspector", kCoreModuleFileName) {}
namespace RazezAraruz
{
// Bodies of FormerlySerializedAsAttribute's members.
auto FormerlySerializedAsAttribute::get_oldName() -> scripting::String*
{
    return m_oldName;
}

#define SCRIPTING_MEMBERS_DEFINE FormerlySerializedAsAttribute
#include "Managed/RazezAraruz.CoreModule/CoreModuleFormerlySerializedAsAttribute.members.inc"
} // namespace RazezAraruz

// The managed namespace is RazezAraruz.Serialization although the C++ struct sits in RazezAraruz.
// The native engine searches by the managed name, so these strings are what has to stay the same.
SCRIPTING_CLASS(FormerlySerializedAsAttribute, "RazezAraruz.Serialization", "FormerlySerializedAsAttribute",
                kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleFormerlySerializedAsAttribute.members.inc"
}

namespace RazezAraruz
{
// Bodies of RequiresComponents's members.
auto RequiresComponents::ConstructWithType(scripting::SystemType* requiredComponent) -> void
{
    // The second and third types take SetRequired's null defaults; GetRequiredComponents later
    // drops these nulls or, on its short path, returns them as they are.
    SetRequired(requiredComponent);
}

auto RequiresComponents::ConstructWithTypes(scripting::SystemType* requiredComponent,
                                            scripting::SystemType* requiredComponent2) -> void
{
    SetRequired(requiredComponent, requiredComponent2);
}

#define SCRIPTING_MEMBERS_DEFINE RequiresComponents
#include "Managed/RazezAraruz.CoreModule/CoreModuleRequiresComponents.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RequiresComponents, "RazezAraruz", "RequiresComponents", kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRequiresComponents.members.inc"
} SCRIPTING_CLASS(SingleComponentPerObject, "RazezAraruz", "SingleComponentPerObject", kCoreModuleFileName)
{
}
SCRIPTING_CLASS(RunsInEditMode, "RazezAraruz", "RunsInEditMode", kCoreModuleFileName) {}
namespace RazezAraruz
{
// Bodies of DefaultExecutionOrder's members.
auto DefaultExecutionOrder::Construct(std::int32_t order) -> void
{
    // Any value is accepted, negative ones included; a script with -5 runs before one at the
    // default 0.
    m_Order = order;
}

auto DefaultExecutionOrder::get_order() -> std::int32_t
{
    return m_Order;
}

#define SCRIPTING_MEMBERS_DEFINE DefaultExecutionOrder
#include "Managed/RazezAraruz.CoreModule/CoreModuleDefaultExecutionOrder.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(DefaultExecutionOrder, "RazezAraruz", "DefaultExecutionOrder", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleDefaultExecutionOrder.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE AttributeHelperEngine
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributeHelperEngine.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(AttributeHelperEngine, "RazezAraruz", "AttributeHelperEngine", kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributeHelperEngine.members.inc"
} SCRIPTING_CLASS(EngineStackDefinition, "RazezAraruz", "EngineStack`1", kCoreModuleFileName)
{
    // Marks the record as the open generic type, the `1 in its name standing for one type
    // parameter. Closed stacks are registered separately by the header's template, under the same
    // name but with their element class as the generic argument.
    builder.GenericDefinition();
}
