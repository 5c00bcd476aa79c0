/*
 * Builds, edits and sorts the kerning pairs of a font asset and registers their types with the
 * scripting runtime. The table's operations reach the pair list through Pairs, which replaces a
 * null list with an empty one, so they also work on a table whose list was never set. The two
 * operations that take codes refuse an ordered pair already present, but AddDefaultKerningPair
 * does not check, so duplicates can exist and removal by codes takes the first match. Sorting puts
 * a new list in the table, so a list pointer taken earlier must be fetched again afterwards.
 */
#include "Managed/TextMesh/Assets/KerningTable.h"

#include <algorithm>
#include <vector>

#include "Managed/TextMesh/Assets/AssetRegistration.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilityNames.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace TextMesh
{
TMP_GlyphValueRecord TMP_GlyphValueRecord::op_Addition(TMP_GlyphValueRecord a, TMP_GlyphValueRecord b)
{
    // Values are matched to fields by position, so this order has to follow the field order of the
    // member list. Example: {1, 0, -2, 0} + {0.5, 0, -1, 0} gives {1.5, 0, -3, 0}.
    return {a.xPlacement + b.xPlacement, a.yPlacement + b.yPlacement, a.xAdvance + b.xAdvance,
            a.yAdvance + b.yAdvance};
}

void TMP_KerningPairKey::Construct(std::uint32_t firstCode, std::uint32_t secondCode)
{
    first = firstCode;
    second = secondCode;
    // Codes 65 and 86 give 65 + 86 * 65536 = 5636161, while the swapped pair gives another key.
    // Keys stay distinct only while both codes fit in 16 bits.
    key = KerningKeyOf(firstCode, secondCode);
}

void TMP_KerningPair::Construct()
{
    firstGlyph = 0;
    firstGlyphAdjustments = {};
    secondGlyph = 0;
    secondGlyphAdjustments = {};
    legacyXOffset = 0.0f;
}

// The offset is only stored: the first glyph's xAdvance stays 0 until ApplyLegacyXOffset copies it
// there.
void TMP_KerningPair::Construct(std::uint32_t first, std::uint32_t second, float offset)
{
    // Clearing first matters because New has already constructed the pair and a caller may
    // construct it again: no adjustment from an earlier use survives.
    Construct();
    firstGlyph = first;
    secondGlyph = second;
    legacyXOffset = offset;
}

void TMP_KerningPair::Construct(std::uint32_t first, TMP_GlyphValueRecord firstAdjustments,
                                std::uint32_t second, TMP_GlyphValueRecord secondAdjustments)
{
    // Leaves legacyXOffset at 0, so a later ApplyLegacyXOffset on this pair would replace the
    // given xAdvance with 0.
    Construct();
    firstGlyph = first;
    firstGlyphAdjustments = firstAdjustments;
    secondGlyph = second;
    secondGlyphAdjustments = secondAdjustments;
}

TMP_KerningPair* TMP_KerningPair::New()
{
    TMP_KerningPair* pair = NewManagedObject<TMP_KerningPair>();
    pair->Construct();
    return pair;
}

void TMP_KerningTable::Construct()
{
    kerningPairs = scripting::List<TMP_KerningPair*>::New();
}

TMP_KerningTable* TMP_KerningTable::New()
{
    TMP_KerningTable* table = NewManagedObject<TMP_KerningTable>();
    table->Construct();
    return table;
}

scripting::List<TMP_KerningPair*>* TMP_KerningTable::Pairs()
{
    if (kerningPairs == nullptr)
        kerningPairs = scripting::List<TMP_KerningPair*>::New();
    return kerningPairs;
}

// Linear scan on exact order: (65, 86) does not match (86, 65). Null entries are skipped. Each
// checked add pays for this scan, so filling a table of n pairs takes on the order of n * n
// comparisons.
bool TMP_KerningTable::HasPair(std::uint32_t first, std::uint32_t second)
{
    scripting::List<TMP_KerningPair*>* pairs = Pairs();
    for (std::int32_t i = 0; i < pairs->GetCount(); ++i)
    {
        TMP_KerningPair* pair = pairs->GetItem(i);
        if (pair != nullptr && pair->firstGlyph == first && pair->secondGlyph == second)
            return true;
    }
    return false;
}

// Appends a copy of the last pair's codes and legacy offset without the duplicate check: after
// (65, 86, -2) comes another (65, 86, -2). The glyph adjustments are not copied and stay zero.
// With an empty list or a null last entry the new pair is all zeros.
void TMP_KerningTable::AddDefaultKerningPair()
{
    scripting::List<TMP_KerningPair*>* pairs = Pairs();
    TMP_KerningPair* pair = TMP_KerningPair::New();
    if (pairs->GetCount() > 0)
        if (TMP_KerningPair* last = pairs->GetItem(pairs->GetCount() - 1))
            pair->Construct(last->firstGlyph, last->secondGlyph, last->legacyXOffset);
    pairs->Add(pair);
}

// Returns 0 when the pair was added, not its index, and -1 when the codes are already there, in
// which case the stored offset is left as it was.
std::int32_t TMP_KerningTable::AddKerningPair(std::uint32_t first, std::uint32_t second, float offset)
{
    if (HasPair(first, second))
        return -1;
    TMP_KerningPair* pair = TMP_KerningPair::New();
    pair->Construct(first, second, offset);
    Pairs()->Add(pair);
    return 0;
}

std::int32_t TMP_KerningTable::AddGlyphPairAdjustmentRecord(std::uint32_t first,
                                                            TMP_GlyphValueRecord firstAdjustments,
                                                            std::uint32_t second,
                                                            TMP_GlyphValueRecord secondAdjustments)
{
    // The check looks at codes alone, so a pair added earlier with a plain offset also blocks a
    // record with adjustments; remove the old pair first to replace it.
    if (HasPair(first, second))
        return -1;
    TMP_KerningPair* pair = TMP_KerningPair::New();
    pair->Construct(first, firstAdjustments, second, secondAdjustments);
    Pairs()->Add(pair);
    return 0;
}

void TMP_KerningTable::RemoveKerningPair(std::int32_t first, std::int32_t second)
{
    // Has to come before the casts below: -1 would turn into 4294967295, a code an unsigned field
    // can hold.
    if (first < 0 || second < 0)
        return;
    scripting::List<TMP_KerningPair*>* pairs = Pairs();
    for (std::int32_t i = 0; i < pairs->GetCount(); ++i)
    {
        TMP_KerningPair* pair = pairs->GetItem(i);
        if (pair != nullptr && pair->firstGlyph == static_cast<std::uint32_t>(first) &&
            pair->secondGlyph == static_cast<std::uint32_t>(second))
        {
            // Removal shifts the later entries down, so the loop must not go on with this index.
            // Further duplicates of the pair stay in the list.
            pairs->RemoveAt(i);
            return;
        }
    }
}

void TMP_KerningTable::RemoveKerningPairAt(std::int32_t index)
{
    Pairs()->RemoveAt(index);
}

void TMP_KerningTable::SortKerningPairs()
{
    scripting::List<TMP_KerningPair*>* pairs = Pairs();
    if (pairs->GetCount() == 0)
        return;
    std::vector<TMP_KerningPair*> sorted(pairs->Data(), pairs->Data() + pairs->GetCount());
    // Stable, so duplicates keep their relative order and the first match stays the same pair
    // before and after sorting.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TMP_KerningPair* a, const TMP_KerningPair* b)
                     {
                         // Null entries sort as (0, 0), which puts them at the front rather than
                         // dropping them.
                         const std::uint32_t af = a != nullptr ? a->firstGlyph : 0,
                                             bf = b != nullptr ? b->firstGlyph : 0;
                         const std::uint32_t as = a != nullptr ? a->secondGlyph : 0,
                                             bs = b != nullptr ? b->secondGlyph : 0;
                         // First code decides, then second, both unsigned: (65, 86), (65, 89),
                         // (66, 65).
                         return af != bf ? af < bf : as < bs;
                     });
    // The table keeps its old list until the copy is complete, so an exception while filling
    // leaves the table unchanged.
    scripting::List<TMP_KerningPair*>* copy =
        scripting::List<TMP_KerningPair*>::New(static_cast<std::int32_t>(sorted.size()));
    for (TMP_KerningPair* pair : sorted)
        copy->Add(pair);
    kerningPairs = copy;
}
} // namespace TextMesh

using TextMesh::TMP_GlyphValueRecord;
using TextMesh::TMP_KerningPair;
using TextMesh::TMP_KerningPairKey;
using TextMesh::TMP_KerningTable;

namespace TextMesh
{
// The same member list is included once to declare (in the header), once to define and once to
// register, so a member is added or changed in the list and not in each place.
#define SCRIPTING_MEMBERS_DEFINE TMP_GlyphValueRecord
#include "Managed/TextMesh/Assets/TMP_GlyphValueRecord.members.inc"
} // namespace TextMesh

SCRIPTING_VALUE_TYPE(TMP_GlyphValueRecord, TextMesh::kTextMeshUtilityNamespace, "TMP_GlyphValueRecord",
                     TextMesh::kTextMeshUtilityFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout |
                  scripting::kTypeSerializable);
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_GlyphValueRecord.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_KerningPairKey
#include "Managed/TextMesh/Assets/TMP_KerningPairKey.members.inc"
} // namespace TextMesh

// The runtime name lacks the TMP_ prefix of the C++ type, as it does for the pair and table
// classes below, so lookups by name must use this string.
SCRIPTING_VALUE_TYPE(TMP_KerningPairKey, TextMesh::kTextMeshUtilityNamespace, "KerningPairKey",
                     TextMesh::kTextMeshUtilityFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout);
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_KerningPairKey.members.inc"
}

namespace TextMesh
{
// Replaces xAdvance rather than adding to it, and keeps legacyXOffset, so a second call changes
// nothing: offset -1.5 gives xAdvance -1.5 both times.
void TMP_KerningPair::ApplyLegacyXOffset()
{
    firstGlyphAdjustments.xAdvance = legacyXOffset;
}

#define SCRIPTING_MEMBERS_DEFINE TMP_KerningPair
#include "Managed/TextMesh/Assets/TMP_KerningPair.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_KerningPair, TextMesh::kTextMeshUtilityNamespace, "KerningPair",
                TextMesh::kTextMeshUtilityFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);

    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_KerningPair.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_KerningTable
#include "Managed/TextMesh/Assets/TMP_KerningTable.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_KerningTable, TextMesh::kTextMeshUtilityNamespace, "KerningTable",
                TextMesh::kTextMeshUtilityFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);

    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_KerningTable.members.inc"
}
