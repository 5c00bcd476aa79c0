#pragma once
// TMP_Settings: the text package's defaults asset, a scriptable asset kept once in the resources at
// "textmesh/Settings" and loaded on first use (and again after it was destroyed). New texts take
// their initial options from it; the layout pass takes the missing-glyph replacement, the fallback
// fonts and the line-breaking sets; the rich-text parser the resource-path prefixes.
//
// Without a settings asset every field accessor answers zero, false, none or an empty text, and
// breakRules two (new) empty sets, with one warning (logged again only after an asset was found and lost
// once more). The TryGet accessors answer null quietly.
//
// TMP_BreakRuleSets: the characters after which (noBreakAfter) and before which (noBreakBefore) no
// line break is recorded, each read once from a text asset, one UTF-16 unit at a time, every unit
// counting (line feeds too), duplicates ignored. A missing text asset gives an empty set and a
// warning.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/TextMesh/Assets/FontAsset.h"
#include "Managed/TextMesh/Assets/SpriteAsset.h"
#include "Managed/TextMesh/Assets/StyleSheet.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace TextMesh
{
// Unit of the set's text (widened) to the unit.
using TMP_CharacterSet = scripting::Dictionary<std::int32_t, char16_t>;

struct TMP_BreakRuleSets : scripting::Object
{
    SCRIPTING_OBJECT(TMP_BreakRuleSets, scripting::Object)

    // Two empty sets.
    static TMP_BreakRuleSets* New();

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_BreakRuleSets.members.inc"
};

struct TMP_Settings : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(TMP_Settings, RazezAraruz::ScriptableObject)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_Settings.members.inc"

    static scripting::String* get_versionText();
    // The loaded asset, loading it when there is none (null when the resources have none).
    static TMP_Settings* get_current();
    // Loads the asset when none is loaded, keeping the result only when one was found.
    static TMP_Settings* LoadFromResources();
    static TMP_Settings* TryGetCurrent();
    static TMP_FontAsset* TryGetDefaultFont();
    static TMP_SpriteAsset* TryGetDefaultSpriteSet();
    static TMP_StyleSheet* TryGetDefaultStyles();

    static bool get_defaultWordWrapping();
    static bool get_defaultKerning();
    static bool get_defaultExtraPadding();
    static bool get_defaultTintAllSprites();
    static bool get_defaultParseCtrlCharacters();
    static std::int32_t get_missingCharacterReplacement();
    static bool get_silenceMissingCharacterWarnings();
    static TMP_FontAsset* get_defaultFont();
    static scripting::String* get_fontResourcePath();
    static float get_defaultPointSize();
    static float get_autoSizeMinFactor();
    static float get_autoSizeMaxFactor();
    static RazezAraruz::Vector2 get_worldTextRectSize();
    static RazezAraruz::Vector2 get_uiTextRectSize();
    static bool get_fitContainerToText();
    // An empty list without an asset (a new one each time).
    static scripting::List<TMP_FontAsset*>* get_globalFallbackFonts();
    static bool get_deriveFallbackMaterial();
    static TMP_SpriteAsset* get_defaultSpriteSet();
    static scripting::String* get_spriteResourcePath();
    static scripting::String* get_gradientResourcePath();
    static bool get_spareFlag();
    static void set_spareFlag(bool value);
    static TMP_StyleSheet* get_defaultStyles();
    static RazezAraruz::TextAsset* get_noBreakAfterSource();
    static RazezAraruz::TextAsset* get_noBreakBeforeSource();

    // The sets, built on first use; two empty sets without an asset.
    static TMP_BreakRuleSets* get_breakRules();
    // (Re)builds the current asset's sets; nothing without an asset.
    static void BuildBreakRules();
    static TMP_CharacterSet* ReadCharacterSet(RazezAraruz::TextAsset* file);
};
} // namespace TextMesh
