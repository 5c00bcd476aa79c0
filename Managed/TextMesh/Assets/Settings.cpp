/*
 * Finds the settings asset, keeps it in the class's static storage and answers the text defaults
 * from its fields. Most accessors go through Current, which asks get_current for the asset and
 * warns once when there is none; the TryGet methods call get_current directly and stay quiet. An
 * asset that was destroyed is noticed by a liveness test on the next access and loaded again. The
 * line-breaking sets are built from two text assets on first request and then kept on the settings
 * asset itself.
 */
#include "Managed/TextMesh/Assets/Settings.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/TextMesh/Assets/AssetRegistration.h"
#include "Managed/TextMesh/Assets/TextMeshAssetNames.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilityNames.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace TextMesh
{
namespace
{
// State shared by all static accessors. s_Current may still point to a destroyed asset, so it is
// tested for liveness before use. s_MissingWarned is cleared whenever a load succeeds.
struct SettingsStatics
{
    TMP_Settings* s_Current;
    bool s_MissingWarned;
};

SettingsStatics* Statics()
{
    return scripting::StaticsOf<TMP_Settings, SettingsStatics>();
}

TMP_Settings* Load()
{
    return RazezAraruz::Resources::Load<TMP_Settings>(scripting::StringNew(kSettingsResourcePath));
}

void Warn(const char* message)
{
    RazezAraruz::Debug::LogWarning(scripting::StringNew(message));
}

// The current asset for a field accessor; without one, warns once.
TMP_Settings* Current()
{
    // Runs before the flag is read, because a successful load clears it.
    TMP_Settings* settings = TMP_Settings::get_current();
    SettingsStatics* statics = Statics();
    if (settings == nullptr && !statics->s_MissingWarned)
    {
        // Later calls stay silent until an asset has been loaded and lost again.
        statics->s_MissingWarned = true;
        Warn(kSettingsMissingMessage);
    }
    return settings;
}

// The field is a template argument, so each getter names its member and shares the lookup, the
// warning and the fallback. T{} is zero, false or null, and a caller cannot tell it from the same
// value stored in the asset.
template <class T, T TMP_Settings::*Field>
T Read()
{
    TMP_Settings* settings = Current();
    return settings != nullptr ? settings->*Field : T{};
}

// A null field in an existing asset becomes an empty text as well, not only a missing asset.
scripting::String* ReadText(scripting::String* TMP_Settings::*field)
{
    TMP_Settings* settings = Current();
    scripting::String* text = settings != nullptr ? settings->*field : nullptr;
    return text != nullptr ? text : scripting::StringNewUtf16(u"", 0);
}

// Turns a destroyed but non-null object into a plain null, so callers can use an ordinary pointer
// test.
template <class T>
T* Alive(T* object)
{
    return RazezAraruz::Object::IsAlive(object) ? object : nullptr;
}
} // namespace

TMP_BreakRuleSets* TMP_BreakRuleSets::New()
{
    auto* rules = static_cast<TMP_BreakRuleSets*>(scripting::ObjectNew(ManagedClass()));
    // ObjectNew reports failure with null; raising here keeps the assignments below from writing
    // through it.
    if (rules == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    // Both sets exist from the start, because this object is handed out as it is when there is no
    // settings asset.
    rules->noBreakAfter = TMP_CharacterSet::New();
    rules->noBreakBefore = TMP_CharacterSet::New();
    return rules;
}

// Needs no settings asset and does not trigger a load.
scripting::String* TMP_Settings::get_versionText()
{
    return scripting::StringNew(kSettingsVersionText);
}

TMP_Settings* TMP_Settings::get_current()
{
    SettingsStatics* statics = Statics();
    if (!RazezAraruz::Object::IsAlive(statics->s_Current))
    {
        // A failed load stores null, which drops the reference to a destroyed asset. The load is
        // then tried again on each call, so an asset that becomes available later is picked up.
        statics->s_Current = Alive(Load());
        if (statics->s_Current != nullptr)
            statics->s_MissingWarned = false;
    }
    return statics->s_Current;
}

// Differs from get_current in what a failed load leaves behind: s_Current keeps its old value
// here, and the return value is filtered instead.
TMP_Settings* TMP_Settings::LoadFromResources()
{
    SettingsStatics* statics = Statics();
    if (!RazezAraruz::Object::IsAlive(statics->s_Current))
    {
        if (TMP_Settings* loaded = Alive(Load()))
        {
            statics->s_Current = loaded;
            statics->s_MissingWarned = false;
        }
    }
    return Alive(statics->s_Current);
}

TMP_Settings* TMP_Settings::TryGetCurrent()
{
    return get_current();
}

TMP_FontAsset* TMP_Settings::TryGetDefaultFont()
{
    TMP_Settings* settings = get_current();
    // The result can be null even with a settings asset, when its font field is empty.
    return settings != nullptr ? settings->m_DefaultFont : nullptr;
}

TMP_SpriteAsset* TMP_Settings::TryGetDefaultSpriteSet()
{
    TMP_Settings* settings = get_current();
    return settings != nullptr ? settings->m_DefaultSpriteSet : nullptr;
}

TMP_StyleSheet* TMP_Settings::TryGetDefaultStyles()
{
    TMP_Settings* settings = get_current();
    return settings != nullptr ? settings->m_DefaultStyles : nullptr;
}

bool TMP_Settings::get_defaultWordWrapping()
{
    return Read<bool, &TMP_Settings::m_DefaultWordWrapping>();
}
bool TMP_Settings::get_defaultKerning()
{
    return Read<bool, &TMP_Settings::m_DefaultKerning>();
}
bool TMP_Settings::get_defaultExtraPadding()
{
    return Read<bool, &TMP_Settings::m_DefaultExtraPadding>();
}
bool TMP_Settings::get_defaultTintAllSprites()
{
    return Read<bool, &TMP_Settings::m_DefaultTintAllSprites>();
}
bool TMP_Settings::get_defaultParseCtrlCharacters()
{
    return Read<bool, &TMP_Settings::m_DefaultParseCtrlCharacters>();
}
// Zero is the answer both for a stored zero and for a missing asset.
std::int32_t TMP_Settings::get_missingCharacterReplacement()
{
    return Read<std::int32_t, &TMP_Settings::m_MissingCharacterReplacement>();
}
bool TMP_Settings::get_silenceMissingCharacterWarnings()
{
    return Read<bool, &TMP_Settings::m_SilenceMissingCharacterWarnings>();
}
// Returns the same field as TryGetDefaultFont, but a missing asset is reported through Current.
TMP_FontAsset* TMP_Settings::get_defaultFont()
{
    return Read<TMP_FontAsset*, &TMP_Settings::m_DefaultFont>();
}
scripting::String* TMP_Settings::get_fontResourcePath()
{
    return ReadText(&TMP_Settings::m_FontResourcePath);
}
// Without an asset this and the two auto-size factors are 0, so a caller that divides by them has
// to allow for it.
float TMP_Settings::get_defaultPointSize()
{
    return Read<float, &TMP_Settings::m_DefaultPointSize>();
}
float TMP_Settings::get_autoSizeMinFactor()
{
    return Read<float, &TMP_Settings::m_AutoSizeMinFactor>();
}
float TMP_Settings::get_autoSizeMaxFactor()
{
    return Read<float, &TMP_Settings::m_AutoSizeMaxFactor>();
}
RazezAraruz::Vector2 TMP_Settings::get_worldTextRectSize()
{
    return Read<RazezAraruz::Vector2, &TMP_Settings::m_WorldTextRectSize>();
}
RazezAraruz::Vector2 TMP_Settings::get_uiTextRectSize()
{
    return Read<RazezAraruz::Vector2, &TMP_Settings::m_UITextRectSize>();
}
bool TMP_Settings::get_fitContainerToText()
{
    return Read<bool, &TMP_Settings::m_FitContainerToText>();
}
scripting::List<TMP_FontAsset*>* TMP_Settings::get_globalFallbackFonts()
{
    scripting::List<TMP_FontAsset*>* fonts =
        Read<scripting::List<TMP_FontAsset*>*, &TMP_Settings::m_GlobalFallbackFonts>();
    // Also covers an asset whose list field is null. The new list is not stored, so fonts added to
    // it are lost to the next caller.
    return fonts != nullptr ? fonts : scripting::List<TMP_FontAsset*>::New();
}
bool TMP_Settings::get_deriveFallbackMaterial()
{
    return Read<bool, &TMP_Settings::m_DeriveFallbackMaterial>();
}
TMP_SpriteAsset* TMP_Settings::get_defaultSpriteSet()
{
    return Read<TMP_SpriteAsset*, &TMP_Settings::m_DefaultSpriteSet>();
}
scripting::String* TMP_Settings::get_spriteResourcePath()
{
    return ReadText(&TMP_Settings::m_SpriteResourcePath);
}
scripting::String* TMP_Settings::get_gradientResourcePath()
{
    return ReadText(&TMP_Settings::m_GradientResourcePath);
}
bool TMP_Settings::get_spareFlag()
{
    return Read<bool, &TMP_Settings::m_SpareFlag>();
}
// Writes to the loaded asset, which all readers share. Without an asset the value is dropped, and
// a later get_spareFlag still answers false.
void TMP_Settings::set_spareFlag(bool value)
{
    if (TMP_Settings* settings = Current())
        settings->m_SpareFlag = value;
}
TMP_StyleSheet* TMP_Settings::get_defaultStyles()
{
    return Read<TMP_StyleSheet*, &TMP_Settings::m_DefaultStyles>();
}
RazezAraruz::TextAsset* TMP_Settings::get_noBreakAfterSource()
{
    return Read<RazezAraruz::TextAsset*, &TMP_Settings::m_NoBreakAfterSource>();
}
RazezAraruz::TextAsset* TMP_Settings::get_noBreakBeforeSource()
{
    return Read<RazezAraruz::TextAsset*, &TMP_Settings::m_NoBreakBeforeSource>();
}

TMP_BreakRuleSets* TMP_Settings::get_breakRules()
{
    TMP_Settings* settings = Current();
    if (settings == nullptr)
        return TMP_BreakRuleSets::New(); // new each time: no caller's additions leak into another's
    // Only the first request pays for reading the text assets. Changes to them afterwards need a
    // call to BuildBreakRules.
    if (settings->m_BreakRules == nullptr)
        BuildBreakRules();
    return settings->m_BreakRules;
}

void TMP_Settings::BuildBreakRules()
{
    // Uses the quiet lookup; on the path from get_breakRules the asset has already been found, and
    // this returns the same one.
    TMP_Settings* settings = get_current();
    if (settings == nullptr)
        return;
    // A rebuild keeps the container and replaces the two sets in it. Code holding the container
    // sees the new sets, while code holding one of the old sets keeps the old contents.
    if (settings->m_BreakRules == nullptr)
        settings->m_BreakRules = TMP_BreakRuleSets::New();
    settings->m_BreakRules->noBreakAfter = ReadCharacterSet(settings->m_NoBreakAfterSource);
    settings->m_BreakRules->noBreakBefore = ReadCharacterSet(settings->m_NoBreakBeforeSource);
}

// Works without any settings asset and returns a new set on each call, which the caller may change
// freely. BuildBreakRules calls it twice, so two missing text assets give two warnings per build.
TMP_CharacterSet* TMP_Settings::ReadCharacterSet(RazezAraruz::TextAsset* file)
{
    TMP_CharacterSet* set = TMP_CharacterSet::New();
    if (!RazezAraruz::Object::IsAlive(file))
    {
        Warn(kCharacterSetMissingMessage);
        return set;
    }
    scripting::String* text = file->get_text();
    const char16_t* units = scripting::StringChars(text);
    const std::int32_t length = scripting::StringLength(text);
    for (std::int32_t i = 0; i < length; ++i)
    {
        // The unit is widened to form the key, so a text of "((" gives a single entry with key 40.
        // A character stored as a surrogate pair gives two entries, one for each half.
        const std::int32_t key = units[i];
        if (!set->ContainsKey(key))
            set->Add(key, units[i]);
    }
    return set;
}
} // namespace TextMesh

using TextMesh::SettingsStatics;
using TextMesh::TMP_BreakRuleSets;
using TextMesh::TMP_Settings;

namespace TextMesh
{
// Member definitions come from the list that the header includes for the declarations.
#define SCRIPTING_MEMBERS_DEFINE TMP_BreakRuleSets
#include "Managed/TextMesh/Assets/TMP_BreakRuleSets.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_BreakRuleSets, TextMesh::kTextMeshUtilityNamespace, "TMP_BreakRuleSets",
                TextMesh::kTextMeshUtilityFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_BreakRuleSets.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_Settings
#include "Managed/TextMesh/Assets/TMP_Settings.members.inc"
} // namespace TextMesh

// Registers the members from the same list that declares and defines them, which keeps the three
// in step.
SCRIPTING_CLASS(TMP_Settings, TextMesh::kTextMeshUtilityNamespace, "TMP_Settings",
                TextMesh::kTextMeshUtilityFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_Settings.members.inc"
}
