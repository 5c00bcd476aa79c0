// The selectable's configuration records (SelectableRecords.h).

#include "Managed/RazezAraruz.UI/Controls/SelectableRecords.h"

#include <bit>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz::UI
{
namespace
{
Color FromBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    return Color32::ToColor(Color32{r, g, b, a});
}

// Equality is left to the object type's own operator instead of a pointer comparison, so every
// record here follows that operator's idea of sameness.
bool SameObject(Object* a, Object* b)
{
    return Object::op_Equality(a, b);
}

// Lets sprites and selectables be compared without casts at the call site. The downcast is
// unchecked, so T must really derive from Object. The inner call does not recurse, because the
// plain overload wins for Object pointers.
template <class T>
bool SameObject(T* a, T* b)
{
    return SameObject(static_cast<Object*>(static_cast<scripting::Object*>(a)),
                      static_cast<Object*>(static_cast<scripting::Object*>(b)));
}

// The arithmetic is unsigned because signed overflow is undefined, while here it simply wraps. The
// result depends on order: mixing 2 into 1 gives 33, mixing 1 into 2 gives 63.
std::int32_t MixHash(std::int32_t hash, std::int32_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(hash) * 31u +
                                     static_cast<std::uint32_t>(value));
}
} // namespace

// ---- TransitionColors ----

TransitionColors TransitionColors::get_defaultTransitionColors()
{
    TransitionColors colors{};
    colors.m_NormalColor = FromBytes(255, 255, 255, 255);
    colors.m_HighlightedColor = FromBytes(245, 245, 245, 255);
    colors.m_PressedColor = FromBytes(200, 200, 200, 255);
    // Same grey as the pressed colour, set apart only by the alpha of 128, about half opaque.
    colors.m_DisabledColor = FromBytes(200, 200, 200, 128);
    colors.m_ColorMultiplier = 1.0f;
    colors.m_FadeDuration = 0.1f;
    return colors;
}

// Every field must match, and the first difference ends the comparison. The multiplier and the
// duration are compared exactly, without a tolerance.
bool TransitionColors::Equals(TransitionColors other) const
{
    return Color::op_Equality(m_NormalColor, other.m_NormalColor) &&
           Color::op_Equality(m_HighlightedColor, other.m_HighlightedColor) &&
           Color::op_Equality(m_PressedColor, other.m_PressedColor) &&
           Color::op_Equality(m_DisabledColor, other.m_DisabledColor) &&
           m_ColorMultiplier == other.m_ColorMultiplier && m_FadeDuration == other.m_FadeDuration;
}

bool TransitionColors::Equals(scripting::Object* other) const
{
    // The class test must come before the unboxing, since the cast below is unchecked and would
    // read a foreign object's bytes as colours. The match is exact, and null equals no record.
    if (other == nullptr || other->m_Class != scripting::ManagedClassOf<TransitionColors>::Get())
        return false;
    return Equals(*static_cast<const TransitionColors*>(scripting::ObjectUnbox(other)));
}

std::int32_t TransitionColors::GetHashCode() const
{
    std::int32_t hash = m_NormalColor.GetHashCode();
    hash = MixHash(hash, m_HighlightedColor.GetHashCode());
    hash = MixHash(hash, m_PressedColor.GetHashCode());
    hash = MixHash(hash, m_DisabledColor.GetHashCode());
    // The floats enter by their bit pattern, not converted to integers, so 0.1 and 0.2 do not both
    // collapse to 0.
    hash = MixHash(hash, std::bit_cast<std::int32_t>(m_ColorMultiplier));
    return MixHash(hash, std::bit_cast<std::int32_t>(m_FadeDuration));
}

// ---- SpriteState ----

bool SpriteState::Equals(SpriteState other) const
{
    // The sprites are compared as objects, slot by slot, so the same sprites in different slots
    // make unequal states.
    return SameObject(m_HighlightedSprite, other.m_HighlightedSprite) &&
           SameObject(m_PressedSprite, other.m_PressedSprite) &&
           SameObject(m_DisabledSprite, other.m_DisabledSprite);
}

// ---- TransitionTriggers ----

void TransitionTriggers::Construct()
{
    // Replaces all four names with new managed strings, so calling it on a triggers object already
    // in use discards the names set there.
    m_NormalTrigger = scripting::StringNew(kNormalTriggerName);
    m_HighlightedTrigger = scripting::StringNew(kHighlightedTriggerName);
    m_PressedTrigger = scripting::StringNew(kPressedTriggerName);
    m_DisabledTrigger = scripting::StringNew(kDisabledTriggerName);
}

TransitionTriggers* TransitionTriggers::New()
{
    auto* triggers = static_cast<TransitionTriggers*>(scripting::ObjectNew(ManagedClass()));
    // Raise must not return, because the next statement uses the pointer. The exception is created
    // with a null second argument.
    if (triggers == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    triggers->Construct();
    return triggers;
}

// ---- Navigation ----

Navigation Navigation::get_defaultNavigation()
{
    // Only the mode is chosen. The four links keep their value-initialised state, and a caller who
    // wants explicit neighbours fills them in.
    Navigation navigation{};
    navigation.m_Mode = NavigationMode::Automatic;
    return navigation;
}

// True when the mode shares at least one bit with the argument: mode 3 has bit 1 and bit 2. An
// argument of several bits needs only one of them to match, and 0 never matches.
bool Navigation::HasMode(NavigationMode bit) const
{
    return (static_cast<std::int32_t>(m_Mode) & static_cast<std::int32_t>(bit)) != 0;
}

// The links count whatever the mode is, so two records with the same mode but different links are
// unequal even if that mode makes no use of them.
bool Navigation::Equals(Navigation other) const
{
    return m_Mode == other.m_Mode && SameObject(m_SelectOnUp, other.m_SelectOnUp) &&
           SameObject(m_SelectOnDown, other.m_SelectOnDown) &&
           SameObject(m_SelectOnLeft, other.m_SelectOnLeft) &&
           SameObject(m_SelectOnRight, other.m_SelectOnRight);
}

// Each former name becomes an attribute of its own, added in list order before the serialization
// mark. An empty list leaves just the mark. The returned record lets the helpers nest, as the
// tooltip and range variants do.
scripting::FieldRecord& StoredField(scripting::FieldRecord& field,
                                    std::initializer_list<const char*> formerNames)
{
    for (const char* name : formerNames)
        scripting::AddAttribute<FormerlySerializedAsAttribute>(field, name);
    return scripting::AddAttribute<SerializeField>(field);
}

// Has external linkage like StoredField, so other source files can use both, whereas the range
// variant below is private to this one.
scripting::FieldRecord& StoredFieldWithTooltip(scripting::FieldRecord& field, const char* tooltip,
                                               std::initializer_list<const char*> formerNames)
{
    return scripting::AddAttribute<FieldTooltipAttribute>(StoredField(field, formerNames), tooltip);
}

namespace
{
// A stored field whose inspector range is [minimum, maximum].
scripting::FieldRecord& StoredInRange(scripting::FieldRecord& field,
                                      std::initializer_list<const char*> formerNames, float minimum,
                                      float maximum)
{
    // The inner call runs first, so the range is added after the former names and the
    // serialization mark.
    return scripting::AddAttribute<FieldRangeAttribute>(StoredField(field, formerNames), minimum, maximum);
}
} // namespace
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;

namespace RazezAraruz::UI
{
// The member list is included here for the definitions and again inside the registration body, so
// an entry added to the .inc file reaches both. The list has to undefine this macro itself,
// because later sections define it again with another type name.
#define SCRIPTING_MEMBERS_DEFINE TransitionColors
#include "Managed/RazezAraruz.UI/Controls/TransitionColors.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_VALUE_TYPE(TransitionColors, kUINamespace, "TransitionColors", kUIFileName)
{
    // Sequential layout ties the memory layout to the order of the fields, so reordering the
    // member list changes the record's layout.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout |
                  scripting::kTypeSerializable);
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/TransitionColors.members.inc"
}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE SpriteState
#include "Managed/RazezAraruz.UI/Controls/SpriteState.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_VALUE_TYPE(SpriteState, kUINamespace, "SpriteState", kUIFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout |
                  scripting::kTypeSerializable);
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/SpriteState.members.inc"
}

namespace RazezAraruz::UI
{
scripting::String* TransitionTriggers::get_normalTrigger()
{
    return m_NormalTrigger;
}

// The reference is stored as given, with no copy and no null check, so a null name is read back as
// null. The other three setters behave the same way.
void TransitionTriggers::set_normalTrigger(scripting::String* value)
{
    m_NormalTrigger = value;
}

scripting::String* TransitionTriggers::get_highlightedTrigger()
{
    return m_HighlightedTrigger;
}

void TransitionTriggers::set_highlightedTrigger(scripting::String* value)
{
    m_HighlightedTrigger = value;
}

scripting::String* TransitionTriggers::get_pressedTrigger()
{
    return m_PressedTrigger;
}

void TransitionTriggers::set_pressedTrigger(scripting::String* value)
{
    m_PressedTrigger = value;
}

scripting::String* TransitionTriggers::get_disabledTrigger()
{
    return m_DisabledTrigger;
}

void TransitionTriggers::set_disabledTrigger(scripting::String* value)
{
    m_DisabledTrigger = value;
}

#define SCRIPTING_MEMBERS_DEFINE TransitionTriggers
#include "Managed/RazezAraruz.UI/Controls/TransitionTriggers.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(TransitionTriggers, kUINamespace, "TransitionTriggers", kUIFileName)
{
    // Neither sealed nor sequential, unlike the records around it: this one is a class, created on
    // the managed heap through New, so its holders share one object instead of copying it.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/TransitionTriggers.members.inc"
}

// The empty body adds no flags or members beyond what the macro itself sets up.
SCRIPTING_VALUE_TYPE(NavigationMode, kUINamespace, "NavigationMode", kUIFileName) {}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE Navigation
#include "Managed/RazezAraruz.UI/Controls/Navigation.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_VALUE_TYPE(Navigation, kUINamespace, "Navigation", kUIFileName)
{
    // Same flags as the colour and sprite records, since this too is a value type that is copied
    // whole. Its links are object references, so a copy points at the same selectables.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout |
                  scripting::kTypeSerializable);
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/Navigation.members.inc"
}
