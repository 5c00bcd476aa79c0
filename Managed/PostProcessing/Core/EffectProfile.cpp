/*
 * Turns script types into class records and runs adds, removals and lookups on those records. The
 * members taking a SystemType pass through ClassOf, the header's templates hand over T's class
 * directly, and both meet in the same OfClass functions. Lookups share one linear scan,
 * FirstOfClass, which both add paths run first to refuse a duplicate. An add or removal sets
 * isDirty after the list has changed, so a refusal leaves both untouched. The scans skip null
 * entries; testing whether an entry's engine object still lives is left to OnEnable.
 */
#include "Managed/PostProcessing/Core/EffectProfile.h"

#include <string>

#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"

namespace Vantorel::Post
{
namespace
{
// Gives "A.B.C" for class C in namespace "A.B", and plain "C" when the namespace is null or empty,
// so no stray dot leads the name.
std::string FullName(scripting::ClassRecord* klass)
{
    std::string name;
    if (const char* space = scripting::ClassGetNamespace(klass); space != nullptr && *space != '\0')
        name = std::string(space) + ".";
    return name + scripting::ClassGetName(klass);
}

[[noreturn]] void RaiseProfileError(const char* before, scripting::ClassRecord* klass, const char* after)
{
    const std::string message = std::string(before) + FullName(klass) + after;
    scripting::Raise(
        scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), message.c_str()));
}

// The null test has to come before m_Handle is read; it gives the three SystemType members one
// shared ArgumentNull check that names the parameter "type".
scripting::ClassRecord* ClassOf(scripting::SystemType* type)
{
    if (type == nullptr)
        scripting::RaiseArgumentNull("type");
    return scripting::TypeGetClass(type->m_Handle);
}
} // namespace

void EffectProfile::RaiseAlreadyPresent(scripting::ClassRecord* klass)
{
    RaiseProfileError("Effect type ", klass, " is already in the profile.");
}

void EffectProfile::Construct()
{
    ScriptableObject::Construct();
    // The add functions use the list without a null test, so it must exist before the first add.
    // Count reads a null list as empty, which keeps the scans usable without one.
    settings = scripting::List<EffectSettings*>::New();
    isDirty = true;
}

void EffectProfile::OnEnable()
{
    if (settings == nullptr)
        return;
    // Keep the live entries in order, dropping references to deleted settings objects.
    EffectSettings** data = settings->Data();
    // Compacts in place: kept is the next slot to fill and can't pass i, so no unread entry is
    // overwritten. With [A, null, B, deleted] the loop ends at kept = 2 and the array reads [A, B,
    // B, deleted]; the two leftovers at the end go below.
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < settings->m_Size; ++i)
    {
        EffectSettings* entry = data[i];
        if (entry != nullptr && RazezAraruz::Object::op_Implicit(entry))
            data[kept++] = entry;
    }
    // Cutting from the end leaves the kept entries where they are, and each RemoveAt lowers m_Size
    // by one until it equals kept.
    while (settings->m_Size > kept)
        settings->RemoveAt(settings->m_Size - 1);
}

// Leaves the settings list as it is; just the flag is raised.
void EffectProfile::Reset()
{
    isDirty = true;
}

// Returns the first match in list order. With derived true, a subclass placed earlier wins over an
// exact match: [Sub, Base] searched for Base gives Sub, while derived false gives Base.
EffectSettings* EffectProfile::FirstOfClass(scripting::ClassRecord* klass, bool derived)
{
    for (std::int32_t i = 0; i < Count(); ++i)
    {
        EffectSettings* entry = At(i);
        if (entry == nullptr)
            continue;
        if (entry->m_Class == klass ||
            (derived && scripting::ClassIsSubclassOf(entry->m_Class, klass, false)))
            return entry;
    }
    return nullptr;
}

bool EffectProfile::HasSettingsOfClass(scripting::ClassRecord* klass)
{
    return FirstOfClass(klass, false) != nullptr;
}

bool EffectProfile::HasSettings(scripting::SystemType* type)
{
    return HasSettingsOfClass(ClassOf(type));
}

EffectSettings* EffectProfile::AddSettingsOfClass(scripting::ClassRecord* klass)
{
    if (HasSettingsOfClass(klass))
        RaiseAlreadyPresent(klass);
    // Refused before anything is made, so a wrong type leaves no object behind.
    if (klass != EffectSettings::ManagedClass() &&
        !scripting::ClassIsSubclassOf(klass, EffectSettings::ManagedClass(), false))
    {
        const std::string message = "Unable to cast object of type '" + FullName(klass) + "' to type '" +
                                    FullName(EffectSettings::ManagedClass()) + "'.";
        scripting::Raise(
            scripting::ExceptionNew(scripting::InvalidCastException::ManagedClass(), message.c_str()));
    }
    // CreateInstance takes a script type, so the class record is turned back into one here. The
    // result is then cast to the settings base class, whose members are used below.
    RazezAraruz::ScriptableObject* made =
        RazezAraruz::ScriptableObject::CreateInstance(RazezAraruz::Component::SystemTypeOf(klass));
    auto* effect = static_cast<EffectSettings*>(EffectBundle::Cast(made, EffectSettings::ManagedClass()));
    if (effect == nullptr)
        scripting::RaiseNullReference();
    effect->set_hideFlags(static_cast<RazezAraruz::HideFlags>(kSettingsHideFlags));
    effect->set_name(scripting::StringNew(scripting::ClassGetName(klass)));
    if (effect->enabled == nullptr)
        scripting::RaiseNullReference();
    // Writes into the parameter object the new settings already own, rather than replacing that
    // object; hence the null test on it just before.
    effect->enabled->value = true;
    settings->Add(effect);
    isDirty = true;
    return effect;
}

EffectSettings* EffectProfile::AddSettings(scripting::SystemType* type)
{
    return AddSettingsOfClass(ClassOf(type));
}

// Compares by the object's run-time class, so a profile holding a Base still accepts an object of
// its subclass Sub. Flags, name and enabled state stay as the caller set them.
EffectSettings* EffectProfile::AddSettingsObject(EffectSettings* effect)
{
    if (effect == nullptr)
        scripting::RaiseNullReference();
    if (HasSettingsOfClass(effect->m_Class))
        RaiseAlreadyPresent(effect->m_Class);
    settings->Add(effect);
    isDirty = true;
    return effect;
}

void EffectProfile::RemoveSettingsOfClass(scripting::ClassRecord* klass)
{
    for (std::int32_t i = 0; i < Count(); ++i)
    {
        EffectSettings* entry = At(i);
        if (entry != nullptr && entry->m_Class == klass)
        {
            // Takes the reference out of the list and does not destroy the settings object.
            // Returning at once matters, since RemoveAt shifts later entries down and i would no
            // longer fit them.
            settings->RemoveAt(i);
            isDirty = true;
            return;
        }
    }
    // Reached when no entry matched, which includes an empty or null list, as Count is then 0.
    RaiseProfileError("Effect type ", klass, " is not in the profile.");
}

void EffectProfile::RemoveSettings(scripting::SystemType* type)
{
    RemoveSettingsOfClass(ClassOf(type));
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_CLASS(EffectProfile, kPostProcessingNamespace, "EffectProfile", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        builder.Field<&EffectProfile::settings>("settings"), "A list of all settings & overrides.");
    // Kept out of stored data, so the flag's starting value comes from Construct and not from a
    // saved asset.
    builder.Field<&EffectProfile::isDirty>("isDirty",
                                           scripting::kFieldPublic | scripting::kFieldNotSerialized);
    builder.Constructor<&EffectProfile::Construct>();
    builder.Method<&EffectProfile::OnEnable>("OnEnable", scripting::kMethodPrivate);
    builder.Method<&EffectProfile::Reset>("Reset");
    // The typed forms share the names: the untyped members are taken by their exact types.
    builder.Method<static_cast<EffectSettings* (EffectProfile::*)(scripting::SystemType*)>(&EffectProfile::AddSettings)>(
        "AddSettings");
    // Shares its script name with the form above; the parameter type, SystemType or
    // EffectSettings, tells the two apart.
    builder.Method<&EffectProfile::AddSettingsObject>("AddSettings");
    builder.Method<static_cast<void (EffectProfile::*)(scripting::SystemType*)>(&EffectProfile::RemoveSettings)>(
        "RemoveSettings");
    builder.Method<static_cast<bool (EffectProfile::*)(scripting::SystemType*)>(&EffectProfile::HasSettings)>(
        "HasSettings");
}
