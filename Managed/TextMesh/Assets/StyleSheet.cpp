/*
 * Holds the sheet of named styles that the program uses and finds a style in it by name hash. The
 * first call to get_current picks the sheet from the settings or the resources, caches it and
 * builds its lookup; Find and RefreshCurrent go through it. RebuildLookup makes each style
 * recompute its hash and its markup codes before it is keyed, so it is the step that brings edited
 * styles into the lookup. The end of the file registers both classes with the scripting runtime.
 */
#include "Managed/TextMesh/Assets/StyleSheet.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/TextMesh/Assets/AssetRegistration.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/Assets/TextMeshAssetNames.h"
#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilityNames.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace TextMesh
{
namespace
{
// The sheet get_current settled on, kept until its engine object is destroyed.
struct StyleSheetStatics
{
    TMP_StyleSheet* s_Current;
};

// One int per UTF-16 unit of the markup (none for a missing markup).
scripting::Array* CodesOf(scripting::String* markup)
{
    const std::int32_t length = scripting::StringLength(markup);
    scripting::Array* codes = scripting::collections::NewStorage(
        scripting::collections::ElementClassOf<std::int32_t>(), static_cast<std::size_t>(length));
    const char16_t* units = scripting::StringChars(markup);
    // Widens each unit to an int: the markup "<b>" becomes 60, 98, 62. A character outside the
    // basic plane takes two entries, one for each surrogate.
    for (std::int32_t i = 0; i < length; ++i)
        scripting::ArrayData<std::int32_t>(codes)[i] = units[i];
    return codes;
}

bool SameText(scripting::String* a, scripting::String* b)
{
    return scripting::collections::StringsEqual(a, b);
}
} // namespace

TMP_NamedStyle* TMP_NamedStyle::New()
{
    auto* style = NewManagedObject<TMP_NamedStyle>();
    return style;
}

// Keeps the present string object when the text is equal. The hash is not touched here; it follows
// the name at the next Recompute.
void TMP_NamedStyle::set_styleName(scripting::String* value)
{
    if (!SameText(m_StyleName, value))
        m_StyleName = value;
}

// Makes new code arrays every time, so an array fetched earlier keeps the old markup.
void TMP_NamedStyle::Recompute()
{
    m_NameHash = TMP_TextTools::StringHash(m_StyleName);
    m_OpeningCodes = CodesOf(m_OpeningMarkup);
    m_ClosingCodes = CodesOf(m_ClosingMarkup);
}

// The base part is constructed first. A new sheet has an empty style list and an empty lookup, so
// it can be queried at once and finds nothing.
void TMP_StyleSheet::Construct()
{
    ScriptableObject::Construct();
    m_Styles = scripting::List<TMP_NamedStyle*>::New(1);
    m_StyleByHash = TMP_StyleLookup::New();
}

TMP_StyleSheet* TMP_StyleSheet::get_current()
{
    auto* statics = scripting::StaticsOf<TMP_StyleSheet, StyleSheetStatics>();
    if (RazezAraruz::Object::IsAlive(statics->s_Current))
        return statics->s_Current;
    // Drops a destroyed sheet before searching, so that a failed search leaves null and the next
    // call tries again.
    statics->s_Current = nullptr;
    TMP_Settings* settings = TMP_Settings::TryGetCurrent();
    TMP_StyleSheet* found = settings != nullptr ? settings->m_DefaultStyles : nullptr;
    // The resources are tried when there are no settings, when they name no sheet, or when the one
    // they name is destroyed.
    if (!RazezAraruz::Object::IsAlive(found))
        found = RazezAraruz::Resources::Load<TMP_StyleSheet>(scripting::StringNew(kStyleSheetResourcePath));
    if (!RazezAraruz::Object::IsAlive(found))
        return nullptr;
    statics->s_Current = found;
    // The lookup is built only when a sheet is newly found; later calls return the cached sheet
    // without looking at its styles again.
    found->RebuildLookup();
    return found;
}

TMP_NamedStyle* TMP_StyleSheet::Find(std::int32_t hashCode)
{
    TMP_StyleSheet* sheet = get_current();
    return sheet != nullptr ? sheet->FindInSheet(hashCode) : nullptr;
}

// Never builds the lookup itself, so a sheet that has not been through RebuildLookup finds none of
// its styles.
TMP_NamedStyle* TMP_StyleSheet::FindInSheet(std::int32_t hashCode)
{
    TMP_NamedStyle* style = nullptr;
    if (m_StyleByHash == nullptr || !m_StyleByHash->TryGetValue(hashCode, style))
        return nullptr;
    return style;
}

// Moves one entry to a new key. With 5 for A and 9 for B, Rekey(5, 7) leaves 7 for A and 9 for B,
// while Rekey(5, 9) changes nothing. The style's own hash stays as it is, and the next
// RebuildLookup keys the style by its name again.
void TMP_StyleSheet::Rekey(std::int32_t oldHash, std::int32_t newHash)
{
    TMP_NamedStyle* style = nullptr;
    if (m_StyleByHash == nullptr || oldHash == newHash || !m_StyleByHash->TryGetValue(oldHash, style) ||
        m_StyleByHash->ContainsKey(newHash))
        return;
    m_StyleByHash->Add(newHash, style);
    m_StyleByHash->Remove(oldHash);
}

void TMP_StyleSheet::RefreshCurrent()
{
    if (TMP_StyleSheet* sheet = get_current())
        sheet->RebuildLookup();
}

// Null entries in the list are skipped, and a null list gives an empty lookup.
void TMP_StyleSheet::RebuildLookup()
{
    if (m_StyleByHash == nullptr)
        m_StyleByHash = TMP_StyleLookup::New();
    else
        m_StyleByHash->Clear();
    for (std::int32_t i = 0; m_Styles != nullptr && i < m_Styles->GetCount(); ++i)
    {
        TMP_NamedStyle* style = m_Styles->GetItem(i);
        if (style == nullptr)
            continue;
        // Has to come before the key is read: the stored hash may still belong to an earlier name.
        style->Recompute();
        // The first style of a hash keeps the key. A later one is still recomputed but cannot be
        // found through the lookup.
        if (!m_StyleByHash->ContainsKey(style->m_NameHash))
            m_StyleByHash->Add(style->m_NameHash, style);
    }
}
} // namespace TextMesh

using TextMesh::StyleSheetStatics;
using TextMesh::TMP_NamedStyle;
using TextMesh::TMP_StyleSheet;

namespace TextMesh
{
// Each member list is included here to define the members and again below to register them; the
// header includes the same list to declare them.
#define SCRIPTING_MEMBERS_DEFINE TMP_NamedStyle
#include "Managed/TextMesh/Assets/TMP_NamedStyle.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_NamedStyle, TextMesh::kTextMeshUtilityNamespace, "TMP_NamedStyle",
                TextMesh::kTextMeshUtilityFileName)
{
    // Only the plain style class sets flags; the sheet's registration below sets none.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_NamedStyle.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_StyleSheet
#include "Managed/TextMesh/Assets/TMP_StyleSheet.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_StyleSheet, TextMesh::kTextMeshUtilityNamespace, "TMP_StyleSheet",
                TextMesh::kTextMeshUtilityFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_StyleSheet.members.inc"
}
