#pragma once
// TMP_SpriteAsset: a sheet of sprites texts can show inline, a scriptable asset sharing the font
// asset's base (TMP_Asset). Its records are TMP_SpriteRecord (a text element with a name, the hash of
// the name, the code point it stands for, a pivot and the engine's sprite); a sprite's index is its
// place in `records`. The two lookups (by code point, by name hash) are built on first query, the
// first record of a key winning; a caller that edits `records` calls RebuildIndexes.
//
// Data from player data is not trusted: a record with negative or non-finite sizes or metrics, or
// whose rectangle leaves the sheet, stays out of the lookups (one warning naming the asset per
// rebuild).
//
// The searches walk the fallback sets depth first with one visited list shared by every search (so
// fallback cycles end); they are not reentrant.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/TextMesh/Assets/FontAsset.h"
#include "Managed/TextMesh/Assets/TextElement.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Sprite;
}

namespace TextMesh
{
struct TMP_SpriteRecord : TMP_TextElement
{
    SCRIPTING_OBJECT(TMP_SpriteRecord, TMP_TextElement)

    static TMP_SpriteRecord* New();

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_SpriteRecord.members.inc"
};

using TMP_SpriteIndex = scripting::Dictionary<std::int32_t, std::int32_t>;

struct TMP_SpriteAsset : TMP_Asset
{
    SCRIPTING_OBJECT(TMP_SpriteAsset, TMP_Asset)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_SpriteAsset.members.inc"

    // The asset holding the sprite (null when none) and its index (-1 when none).
    static TMP_SpriteAsset* FindByCodePoint(TMP_SpriteAsset* asset, std::int32_t codePoint,
                                            bool includeFallbacks, std::int32_t* index);
    static TMP_SpriteAsset* FindByNameHash(TMP_SpriteAsset* asset, std::int32_t hash, bool includeFallbacks,
                                           std::int32_t* index);
};
} // namespace TextMesh
