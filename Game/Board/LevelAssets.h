#pragma once
// The game's content assets (scriptable objects stored with the player data): levels with their
// layout and hand texts and unlocking rules, worlds and level lists, world and block palettes, the
// block list mapping layout type numbers to block prefabs, the authoring material palette and notes.
// Read-only at run time except the block list's name cache and the level list's level cache.
//
// Stored fields carry their "m_" names and are registered in the order declared here (private, with
// SerializeField; caches are marked not serialized). The classes created from the authoring tool's
// menu carry CreateAssetMenuAttribute with their menu path and default file name (the k...Menu and
// k...FileName constants below).
//
// Texts of this unit's own choosing: a level without a display name is shown as "<world>-<position>"
// (kNumberedLevelNameFormat, position one-based, 0 for a level its list does not hold); the block
// list's names drop every "Block" (kBlockNameRemovedText); a new material-palette entry is named
// "New Material" and its material uses the shader "Unlit/Color".
//
// Missing data never raises: a missing list, palette or entry makes the operations answer null,
// false, white or an empty name as documented per member. The block list's indexer raises
// ArgumentOutOfRangeException outside the list; the material palette's index members raise
// IndexOutOfRangeException outside the entries.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/GameAssembly.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/CollectionTypes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct AudioClip;
} // namespace RazezAraruz

namespace Game
{
struct BoardBlock;
struct LevelList;
struct WorldPalette;

inline constexpr const char* kLevelMenu = "Vantorel/New Level";
inline constexpr const char* kLevelFileName = "NewLevel";
inline constexpr const char* kLevelListMenu = "Vantorel/Level List";
inline constexpr const char* kLevelListFileName = "LevelList";
inline constexpr const char* kWorldMenu = "Vantorel/New World";
inline constexpr const char* kWorldFileName = "NewWorld";
inline constexpr const char* kColorPaletteMenu = "Vantorel/New Palette";
inline constexpr const char* kColorPaletteFileName = "NewPalette";
inline constexpr const char* kWorldPaletteMenu = "Vantorel/New World Palette";
inline constexpr const char* kWorldPaletteFileName = "NewWorldPalette";
inline constexpr const char* kBlockListMenu = "Vantorel/Block List";
inline constexpr const char* kBlockListFileName = "BlockList";

// The numbered level name: the world number, then the level's one-based position in its list.
inline constexpr const char* kNumberedLevelNameFormat = "{0}-{1}";
inline constexpr const char* kLevelSaveIdFormat = "w{0}-{1}";
// Removed from every block name the block list shows.
inline constexpr const char* kBlockNameRemovedText = "Block";
inline constexpr const char* kMaterialPaletteEntryDefaultName = "New Material";
inline constexpr const char* kMaterialPaletteShaderName = "Unlit/Color";

// One view framing per device class: offsets of the level's view (a serializable plain class).
struct ViewFraming : scripting::Object
{
    SCRIPTING_OBJECT(ViewFraming, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/ViewFraming.members.inc"

    // All four values 0.
    static ViewFraming* New();
};

struct ColorPalette : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(ColorPalette, RazezAraruz::ScriptableObject)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/ColorPalette.members.inc"
};

struct WorldPalette : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(WorldPalette, RazezAraruz::ScriptableObject)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/WorldPalette.members.inc"

    static constexpr std::int32_t kUiColorCount = 8;
};

struct LevelData : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(LevelData, RazezAraruz::ScriptableObject)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/LevelData.members.inc"

    static constexpr std::int32_t kFramingCount = 4;
};

inline scripting::String* LevelData::get_Layout()
{
    return m_Layout;
}
inline scripting::String* LevelData::get_Hand()
{
    return m_Hand;
}

struct WorldData : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(WorldData, RazezAraruz::ScriptableObject)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/WorldData.members.inc"
};

struct LevelList : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(LevelList, RazezAraruz::ScriptableObject)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/LevelList.members.inc"
};

inline void LevelList::InvalidateCache()
{
    m_AllLevels = nullptr;
}
inline bool LevelList::AllCompleted()
{
    return AllMainCompleted() && AllExtraCompleted();
}

struct BlockList : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(BlockList, RazezAraruz::ScriptableObject)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/BlockList.members.inc"
};

inline void BlockList::MarkDirty()
{
    m_Dirty = true;
}

struct MaterialPaletteEntry : scripting::Object
{
    SCRIPTING_OBJECT(MaterialPaletteEntry, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/MaterialPaletteEntry.members.inc"
};

struct MaterialPalette : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(MaterialPalette, RazezAraruz::ScriptableObject)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/MaterialPalette.members.inc"
};

struct NotesAsset : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(NotesAsset, RazezAraruz::ScriptableObject)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/NotesAsset.members.inc"
};
} // namespace Game

// Colours compare as Color.Equals does (component by component, exactly), so a List<Color> can be
// searched; the byte-wise default does not apply to floating-point records.
template <>
struct scripting::collections::EqualityComparer<RazezAraruz::Color>
{
    static bool Equals(const RazezAraruz::Color& a, const RazezAraruz::Color& b) { return a.Equals(b); }
    static std::int32_t Hash(const RazezAraruz::Color& value) { return value.GetHashCode(); }
};
