#pragma once
// The kerning records of a font asset.
// - TMP_GlyphValueRecord (value): a placement and advance adjustment of one glyph; records add
//   component-wise.
// - TMP_KerningPair (reference): the two codes of an ordered pair, each with its adjustment, and the
//   older single-offset form (legacyXOffset), which ApplyLegacyXOffset turns into the first glyph's
//   advance adjustment.
// - TMP_KerningPairKey (value): the lookup key of a pair, first + (second << 16).
// - TMP_KerningTable (reference): the serialized list of pairs with its editing operations.
//
// Threads: main thread only.

#include <cstdint>

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace TextMesh
{
struct TMP_GlyphValueRecord
{

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_GlyphValueRecord.members.inc"
};

// The key of the pair (first, second), as the font asset's kerning lookup is keyed.
inline std::int32_t KerningKeyOf(std::uint32_t first, std::uint32_t second)
{
    return static_cast<std::int32_t>(first + (second << 16));
}

struct TMP_KerningPairKey
{
    void Construct(std::uint32_t firstCode, std::uint32_t secondCode);

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_KerningPairKey.members.inc"
};

struct TMP_KerningPair : scripting::Object
{
    SCRIPTING_OBJECT(TMP_KerningPair, scripting::Object)

    void Construct(std::uint32_t first, std::uint32_t second, float offset);
    void Construct(std::uint32_t first, TMP_GlyphValueRecord firstAdjustments, std::uint32_t second,
                   TMP_GlyphValueRecord secondAdjustments);
    static TMP_KerningPair* New();

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_KerningPair.members.inc"
};

struct TMP_KerningTable : scripting::Object
{
    SCRIPTING_OBJECT(TMP_KerningTable, scripting::Object)

    static TMP_KerningTable* New();

    // The first pair of the codes; a negative code matches none.
    void RemoveKerningPair(std::int32_t first, std::int32_t second);
    // The pair at the index (ArgumentOutOfRangeException outside the list).
    void RemoveKerningPairAt(std::int32_t index);

private:
    bool HasPair(std::uint32_t first, std::uint32_t second);
    scripting::List<TMP_KerningPair*>* Pairs();

public:
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_KerningTable.members.inc"
};
} // namespace TextMesh

SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_GlyphValueRecord)
SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_KerningPairKey)
