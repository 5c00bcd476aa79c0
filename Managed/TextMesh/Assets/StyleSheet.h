#pragma once
// The named styles rich text can open.
// - TMP_NamedStyle (reference): a style's name, the hash of the name, and the markup inserted where
//   its tag opens and closes, with both markups converted to arrays of UTF-16 unit values.
// - TMP_StyleSheet: a scriptable asset holding the styles and a lookup by name hash (the first style
//   of a hash wins). One sheet serves the program: the settings' default sheet, else the resources'
//   "textmesh/Style Sheet"; its lookup is built when it is found.
//
// Without a sheet, Find answers none and RefreshCurrent does nothing; Rekey onto a key that is
// present changes nothing; a missing markup recomputes as empty.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace TextMesh
{
struct TMP_NamedStyle : scripting::Object
{
    SCRIPTING_OBJECT(TMP_NamedStyle, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_NamedStyle.members.inc"

    static TMP_NamedStyle* New();

    scripting::String* get_styleName()
    {
        return m_StyleName;
    }
    void set_styleName(scripting::String* value);
    std::int32_t get_nameHash()
    {
        return m_NameHash;
    }
    void set_nameHash(std::int32_t value)
    {
        m_NameHash = value;
    }
    scripting::String* get_openingMarkup()
    {
        return m_OpeningMarkup;
    }
    scripting::String* get_closingMarkup()
    {
        return m_ClosingMarkup;
    }
    scripting::Array* get_openingCodes()
    {
        return m_OpeningCodes;
    }
    scripting::Array* get_closingCodes()
    {
        return m_ClosingCodes;
    }
};

using TMP_StyleLookup = scripting::Dictionary<std::int32_t, TMP_NamedStyle*>;

struct TMP_StyleSheet : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(TMP_StyleSheet, RazezAraruz::ScriptableObject)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_StyleSheet.members.inc"

    static TMP_StyleSheet* LoadCurrent()
    {
        return get_current();
    }
    TMP_NamedStyle* FindInSheet(std::int32_t hashCode);
    void Rekey(std::int32_t oldHash, std::int32_t newHash);
    void RebuildLookup();
};
} // namespace TextMesh
