// The game's content assets (see LevelAssets.h).

#include "Game/Board/LevelAssets.h"

#include <string>

#include "Game/Board/BoardBlock.h"
#include "Game/Board/BoardHooks.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScriptAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StringFormat.h"

namespace Game
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Object;

constexpr const char* kArrayIndexMessage = "Index was outside the bounds of the array.";

Color MakeColor(float r, float g, float b, float a)
{
    return Color{r, g, b, a};
}
Color White()
{
    return MakeColor(1, 1, 1, 1);
}

// Asks the engine's own conversion to bool instead of comparing the pointer with null, so a
// non-null pointer can also count as not live. The code below uses it before it touches an engine
// object that a field or list refers to.
bool IsLive(Object* object)
{
    return Object::op_Implicit(object);
}

template <class T>
scripting::List<T>* NewList(std::int32_t capacity = 0)
{
    return scripting::List<T>::New(capacity);
}

// Being noreturn, it lets callers use the index straight after their range test without an else
// branch.
[[noreturn]] void RaiseArrayIndex()
{
    scripting::Raise(
        scripting::ExceptionNew(scripting::IndexOutOfRangeException::ManagedClass(), kArrayIndexMessage));
}

// Turns a failed allocation into a raised exception: the one ArrayNew reported, or an
// out-of-memory one when it reported none. Callers can therefore use the result without a null
// test.
scripting::Array* NewArray(scripting::ClassRecord* elementClass, std::size_t length)
{
    scripting::Exception* exception = nullptr;
    scripting::Array* array =
        scripting::ArrayNew(elementClass, static_cast<std::intptr_t>(length), &exception);
    if (array == nullptr)
        scripting::Raise(
            exception != nullptr
                ? exception
                : scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    return array;
}

// The text with every occurrence of `removed` taken out, left to right (as String.Replace(x, "")).
scripting::String* WithoutText(scripting::String* text, const char* removed)
{
    std::u16string pattern;
    scripting::Utf8ToUtf16(removed, std::char_traits<char>::length(removed), pattern);
    const char16_t* units = scripting::StringChars(text);
    const std::u16string source(units != nullptr ? units : u"",
                                static_cast<std::size_t>(scripting::StringLength(text)));
    // An empty pattern would be found at the current position every time without moving it on, so
    // the loop below would never end.
    if (pattern.empty())
        return scripting::StringNewUtf16(source.data(), source.size());
    std::u16string result;
    result.reserve(source.size());
    std::size_t position = 0;
    // Copies the stretch before each match and resumes after it. Taking "ab" out of "xabyab"
    // copies "x", then "y", and ends at position 6 with nothing left to add. Text that only joins
    // up through a removal stays: "aabb" gives "ab", not an empty result.
    for (std::size_t found = source.find(pattern); found != std::u16string::npos;
         found = source.find(pattern, position))
    {
        result.append(source, position, found - position);
        position = found + pattern.size();
    }
    result.append(source, position, std::u16string::npos);
    return scripting::StringNewUtf16(result.data(), result.size());
}

// StringFormat takes its arguments as objects, so a plain integer has to be boxed first.
scripting::Object* BoxInt(std::int32_t value)
{
    return scripting::ValueBox(scripting::Int32Class(), &value);
}

// Every live entry of the list is completed (an empty or missing list: true).
bool AllLiveCompleted(scripting::List<LevelData*>* levels)
{
    if (levels == nullptr)
        return true;
    for (std::int32_t i = 0; i < levels->GetCount(); ++i)
    {
        LevelData* level = levels->GetItem(i);
        // Entries that are not live are passed over, so a list holding nothing but such entries
        // counts as completed, just as an empty one does.
        if (IsLive(level) && !level->IsCompleted())
            return false;
    }
    return true;
}

std::int32_t MaterialEntryCount(scripting::Array* entries)
{
    return static_cast<std::int32_t>(scripting::ArrayLength(entries));
}

// The cast would turn a negative index into a huge one, so callers keep the index between 0 and
// the entry count before they come here.
MaterialPaletteEntry* MaterialEntryAt(scripting::Array* entries, std::int32_t index)
{
    return static_cast<MaterialPaletteEntry*>(
        scripting::ArrayGetReference(entries, static_cast<std::size_t>(index)));
}

// A material on the palette's shader; null (logged) when the shader is not there.
RazezAraruz::Material* NewPaletteMaterial()
{
    RazezAraruz::Shader* shader = RazezAraruz::Shader::Find(scripting::StringNew(kMaterialPaletteShaderName));
    if (!IsLive(shader))
    {
        const std::string message = std::string("The material palette's shader \"") +
                                    kMaterialPaletteShaderName +
                                    "\" was not found; the entry has no material.";
        RazezAraruz::Debug::LogError(scripting::StringNew(message.c_str()));
        return nullptr;
    }
    // Each call makes a material of its own, so setting the colour of one palette entry does not
    // recolour another.
    return RazezAraruz::Material::New(shader);
}
} // namespace

// ---- ViewFraming ----

ViewFraming* ViewFraming::New()
{
    return NewObject<ViewFraming>();
}

// ---- ColorPalette ----

void ColorPalette::Construct()
{
    ScriptableObject::Construct();
    m_MainColor = MakeColor(0.2f, 0.8f, 0.2f, 1);
    m_LightColor = MakeColor(0.3f, 0.9f, 0.3f, 1);
    m_DarkColor = MakeColor(0.1f, 0.4f, 0.1f, 1);
    // The list starts with one white entry, so index 0 is valid in a new palette.
    m_Colors = NewList<Color>(1);
    m_Colors->Add(White());
}

Color ColorPalette::GetColor(std::int32_t index)
{
    // A missing list or an index outside it gives white instead of raising, so a caller can pass
    // an index from a block without knowing how many colours this palette has.
    if (m_Colors == nullptr || index < 0 || index >= m_Colors->GetCount())
        return White();
    return m_Colors->GetItem(index);
}

// ---- WorldPalette ----

void WorldPalette::Construct()
{
    ScriptableObject::Construct();
    m_BaseColor = White();
    m_BlockPalettes = NewList<ColorPalette*>();
    const Color green = MakeColor(0, 1, 0, 1);
    const Color cyan = MakeColor(0, 1, 1, 1);
    m_UiColor0 = green;
    m_UiColor1 = green;
    m_UiColor2 = cyan;
    m_UiColor3 = cyan;
    m_UiColor4 = cyan;
    m_UiColor5 = cyan;
    m_UiColor6 = cyan;
    m_UiColor7 = cyan;
}

// Searches in list order, so when two live palettes have the same surface the earlier one wins.
// The result is null when no palette matches, and callers have to allow for that.
ColorPalette* WorldPalette::GetPalette(std::int32_t surface)
{
    if (m_BlockPalettes == nullptr)
        return nullptr;
    for (std::int32_t i = 0; i < m_BlockPalettes->GetCount(); ++i)
    {
        ColorPalette* palette = m_BlockPalettes->GetItem(i);
        if (IsLive(palette) && palette->m_Surface == surface)
            return palette;
    }
    return nullptr;
}

Color WorldPalette::GetUiColor(std::int32_t index)
{
    // Maps the index to the eight separate fields, so the order here is the meaning of the index.
    // If kUiColorCount were raised without adding a field here, the extra slots would be null
    // pointers that still pass the range test below.
    const Color* colors[kUiColorCount] = {&m_UiColor0, &m_UiColor1, &m_UiColor2, &m_UiColor3,
                                          &m_UiColor4, &m_UiColor5, &m_UiColor6, &m_UiColor7};
    if (index < 0 || index >= kUiColorCount)
        return White();
    return *colors[index];
}

// ---- LevelData ----

void LevelData::Construct()
{
    ScriptableObject::Construct();
    m_DisplayName = scripting::StringNew("");
    // Each framing is an object of its own, so changing one on a new level leaves the other three
    // as they were.
    m_TabletFraming = ViewFraming::New();
    m_DefaultFraming = ViewFraming::New();
    m_PhoneFraming = ViewFraming::New();
    m_SpareFraming = ViewFraming::New();
    m_Prerequisites = NewList<LevelData*>();
    m_SaveId = scripting::StringNew("");
    m_AchievementId = scripting::StringNew("");
}

void LevelData::ConstructCopy(LevelData* other)
{
    // Checked before Construct, so a null source raises while this level's fields are still
    // untouched.
    if (other == nullptr)
        scripting::RaiseArgumentNull("other");
    // Sets up every field first, because the assignments below cover only some of them: the
    // display name, save id and achievement id keep what Construct gives them and are not taken
    // from the other level.
    Construct();
    m_LevelList = other->m_LevelList;
    m_Layout = other->m_Layout;
    m_Hand = other->m_Hand;
    // The copy is shallow. Both levels now refer to the same four framings, and further down to
    // the same prerequisites list, so a change made inside one of these through either level shows
    // in both. The objects Construct made for them are dropped.
    m_TabletFraming = other->m_TabletFraming;
    m_DefaultFraming = other->m_DefaultFraming;
    m_PhoneFraming = other->m_PhoneFraming;
    m_SpareFraming = other->m_SpareFraming;
    m_AlwaysUnlocked = other->m_AlwaysUnlocked;
    m_UnlockedByPrevious = other->m_UnlockedByPrevious;
    m_Prerequisites = other->m_Prerequisites;
    m_EnvironmentPrefab = other->m_EnvironmentPrefab;
}

scripting::String* LevelData::GetDisplayName()
{
    // A name typed into the asset wins over the numbered one, and the asset's own name is the last
    // resort for a level without a live list.
    if (scripting::StringLength(m_DisplayName) > 0)
        return m_DisplayName;
    if (IsLive(m_LevelList))
    {
        // Positions count from 1 and run on from the main levels into the extra ones: with 10 main
        // levels, the first extra level is number 11.
        const std::int32_t position = m_LevelList->IndexOf(this) + 1;
        return scripting::StringFormat(scripting::StringNew(kNumberedLevelNameFormat),
                                       {BoxInt(m_LevelList->m_WorldNumber), BoxInt(position)});
    }
    return get_name();
}

scripting::String* LevelData::get_SaveId()
{
    // An id set on the asset does not depend on the list. The derived one below does: moving a
    // list's third level to the front turns its number from 3 into 1, so an id stored earlier no
    // longer matches it.
    if (scripting::StringLength(m_SaveId) > 0)
        return m_SaveId;
    // A level its list does not hold has no position there: its name keeps it apart from the
    // list's levels and from the others outside it.
    const std::int32_t index = IsLive(m_LevelList) ? m_LevelList->IndexOf(this) : -1;
    if (index >= 0)
        return scripting::StringFormat(scripting::StringNew(kLevelSaveIdFormat),
                                       {BoxInt(m_LevelList->m_WorldNumber), BoxInt(index + 1)});
    return get_name();
}

// Keeps no answer of its own: each call asks the save data through the board's hook, so a level
// finished a moment ago can count at once for the levels that depend on it.
bool LevelData::IsCompleted()
{
    return IsLevelCompletedInSave(this);
}

bool LevelData::IsUnlocked()
{
    // The tests are alternatives, and the first that holds unlocks the level. One that fails only
    // passes control on, so false is returned only after all have been tried.
    if (m_AlwaysUnlocked)
        return true;
    if (IsUnlockAllOn())
        return true;
    // A finished level stays open even if the conditions that first unlocked it no longer hold.
    if (IsCompleted())
        return true;
    if (m_UnlockedByPrevious && IsLive(m_LevelList))
    {
        // The previous level is taken from the joined list, so the first extra level follows the
        // last main one. The very first level has no previous one, and the decision moves on to
        // the prerequisites.
        LevelData* previous = m_LevelList->GetPrevious(this);
        if (IsLive(previous) && previous->IsCompleted())
            return true;
    }
    if (m_Prerequisites != nullptr && m_Prerequisites->GetCount() > 0)
    {
        LevelData* first = m_Prerequisites->GetItem(0);
        // An entry that is not live counts as met, so a prerequisite whose asset is gone does not
        // keep the level locked.
        return !IsLive(first) || first->IsCompleted();
    }
    return false;
}

WorldPalette* LevelData::GetWorldPalette()
{
    // The level's own palette overrides the one its list shares among its levels. When neither is
    // live the result is null, not a default palette.
    if (IsLive(m_WorldPalette))
        return m_WorldPalette;
    if (IsLive(m_LevelList) && IsLive(m_LevelList->m_WorldPalette))
        return m_LevelList->m_WorldPalette;
    return nullptr;
}

ViewFraming* LevelData::GetFraming(std::int32_t index)
{
    // The numbers are fixed by this switch and not by any order in the class, so code that passes
    // an index depends on them: 0 tablet, 1 default, 2 phone, 3 spare. Any other index gives null.
    switch (index)
    {
        case 0:
            return m_TabletFraming;
        case 1:
            return m_DefaultFraming;
        case 2:
            return m_PhoneFraming;
        case 3:
            return m_SpareFraming;
        default:
            return nullptr;
    }
}

// ---- WorldData ----

void WorldData::Construct()
{
    ScriptableObject::Construct();
    m_Levels = NewList<LevelData*>();
}

LevelData* WorldData::Find(scripting::String* name)
{
    // A null or empty name matches nothing, even if the list held a level with an empty name.
    if (scripting::StringLength(name) == 0 || m_Levels == nullptr)
        return nullptr;
    for (std::int32_t i = 0; i < m_Levels->GetCount(); ++i)
    {
        LevelData* level = m_Levels->GetItem(i);
        // Compares with the asset's own name, not with the display name or the save id. When two
        // levels share a name, the first in the list is returned.
        if (IsLive(level) && scripting::collections::StringsEqual(level->get_name(), name))
            return level;
    }
    return nullptr;
}

// ---- LevelList ----

void LevelList::Construct()
{
    ScriptableObject::Construct();
    m_Levels = NewList<LevelData*>();
    m_ExtraLevels = NewList<LevelData*>();
}

scripting::List<LevelData*>* LevelList::GetAllLevels()
{
    // The joined list is built once and then handed out again, the same object each time. Both
    // source lists must be filled before anything asks for a position, and callers should not
    // change the result, since IndexOf and GetPrevious count in it.
    if (m_AllLevels != nullptr)
        return m_AllLevels;
    // A missing list counts as length 0, so its loop below never runs and the null pointer is
    // never followed.
    const std::int32_t main = m_Levels != nullptr ? m_Levels->GetCount() : 0;
    const std::int32_t extra = m_ExtraLevels != nullptr ? m_ExtraLevels->GetCount() : 0;
    scripting::List<LevelData*>* all = NewList<LevelData*>(main + extra);
    // Main levels go in before extra ones, and this order is what gives every level its number.
    // With 10 main and 3 extra levels, the extras take indices 10 to 12.
    for (std::int32_t i = 0; i < main; ++i)
        all->Add(m_Levels->GetItem(i));
    for (std::int32_t i = 0; i < extra; ++i)
        all->Add(m_ExtraLevels->GetItem(i));
    m_AllLevels = all;
    return all;
}

std::int32_t LevelList::IndexOf(LevelData* level)
{
    if (level == nullptr)
        return -1;
    scripting::List<LevelData*>* all = GetAllLevels();
    // Levels are matched by identity, not by content: a copy made with ConstructCopy is not found
    // in place of its source. A level listed twice gets its first position.
    for (std::int32_t i = 0; i < all->GetCount(); ++i)
        if (all->GetItem(i) == level)
            return i;
    return -1;
}

LevelData* LevelList::GetPrevious(LevelData* level)
{
    const std::int32_t index = IndexOf(level);
    // Covers two cases at once: -1 for a level the list does not hold and 0 for the first level,
    // neither of which has one before it.
    if (index <= 0)
        return nullptr;
    return GetAllLevels()->GetItem(index - 1);
}

bool LevelList::AllMainCompleted()
{
    // Looks at the main list alone, so unfinished extra levels do not hold it back. A world
    // without main levels counts as completed.
    return AllLiveCompleted(m_Levels);
}

bool LevelList::AllExtraCompleted()
{
    return AllLiveCompleted(m_ExtraLevels);
}

// ---- BlockList ----

void BlockList::Construct()
{
    ScriptableObject::Construct();
    m_Blocks = NewList<BoardBlock*>();
    // Starts out dirty so that the first GetNames builds the names.
    m_Dirty = true;
}

BoardBlock* BlockList::get_Item(std::int32_t index)
{
    // Raises for a bad index, unlike the palette lookups, which fall back to white. A missing list
    // behaves as an empty one, so every index is out of range.
    if (m_Blocks == nullptr || index < 0 || index >= m_Blocks->GetCount())
        scripting::collections::RaiseArgumentOutOfRange("index",
                                                        scripting::collections::kIndexOutOfRangeMessage);
    return m_Blocks->GetItem(index);
}

std::int32_t BlockList::get_Count()
{
    return m_Blocks != nullptr ? m_Blocks->GetCount() : 0;
}

std::int32_t BlockList::IndexOf(BoardBlock* prefab)
{
    // A null prefab gives -1 even when the list has a null slot, so an unset block is never taken
    // for a listed one.
    if (prefab == nullptr || m_Blocks == nullptr)
        return -1;
    for (std::int32_t i = 0; i < m_Blocks->GetCount(); ++i)
        if (m_Blocks->GetItem(i) == prefab)
            return i;
    return -1;
}

scripting::Array* BlockList::GetNames()
{
    // Code that changes m_Blocks or renames a block has to set m_Dirty, or the old names keep
    // being returned. The cached array itself is handed out, so a caller that writes into it
    // changes what the next caller gets.
    if (!m_Dirty && m_NameCache != nullptr)
        return m_NameCache;
    const std::int32_t count = get_Count();
    scripting::Array* names = NewArray(scripting::StringClass(), static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
    {
        BoardBlock* block = m_Blocks->GetItem(i);
        // A block or owner that is not live still gets a placeholder name. Skipping it would shift
        // the later names, and index i here must stay index i in m_Blocks.
        RazezAraruz::GameObject* owner = IsLive(block) ? block->get_gameObject() : nullptr;
        scripting::String* name =
            IsLive(owner) ? WithoutText(owner->get_name(), kBlockNameRemovedText) : scripting::StringNew("");
        scripting::ArraySetReference(names, static_cast<std::size_t>(i), name);
    }
    // Stored only once every name is in place: if something raises on the way, the old cache and
    // the dirty flag stay as they were and the next call builds again.
    m_NameCache = names;
    m_Dirty = false;
    return names;
}

// ---- MaterialPalette ----

std::int32_t MaterialPalette::get_Count()
{
    return MaterialEntryCount(m_Entries);
}

scripting::Array* MaterialPalette::GetNames()
{
    // Built anew on each call with no cache, so a renamed, moved or removed entry shows at the
    // next call. An unnamed entry keeps its slot, which keeps names and entries at the same
    // indices.
    const std::int32_t count = get_Count();
    scripting::Array* names = NewArray(scripting::StringClass(), static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
    {
        MaterialPaletteEntry* entry = MaterialEntryAt(m_Entries, i);
        scripting::String* name =
            entry != nullptr && entry->m_Name != nullptr ? entry->m_Name : scripting::StringNew("");
        scripting::ArraySetReference(names, static_cast<std::size_t>(i), name);
    }
    return names;
}

// The argument is not used: the new entry goes to the end whatever is passed, and its index is
// returned. With 3 entries the array grows to 4 and the result is 3.
std::int32_t MaterialPalette::AddEntry(std::int32_t)
{
    MaterialPaletteEntry* entry = NewObject<MaterialPaletteEntry>();
    entry->m_Name = scripting::StringNew(kMaterialPaletteEntryDefaultName);
    entry->m_Flag = false;
    entry->m_Color = White();
    entry->m_Index = 0;
    // May be null when the shader is not found; the entry is added all the same, and GetMaterial
    // tries again when the material is asked for.
    entry->m_Material = NewPaletteMaterial();

    const std::int32_t count = get_Count();
    // Managed arrays have a fixed length, so growing means filling a longer one and then switching
    // m_Entries to it. Code that kept the old array does not see the new entry.
    scripting::Array* entries =
        NewArray(MaterialPaletteEntry::ManagedClass(), static_cast<std::size_t>(count) + 1);
    for (std::int32_t i = 0; i < count; ++i)
        scripting::ArraySetReference(entries, static_cast<std::size_t>(i), MaterialEntryAt(m_Entries, i));
    scripting::ArraySetReference(entries, static_cast<std::size_t>(count), entry);
    m_Entries = entries;
    return count;
}

void MaterialPalette::MoveUp(std::int32_t index)
{
    // Index 0 has nothing above it. An index out of range is ignored here, whereas RemoveAt and
    // GetMaterial raise for one.
    if (index <= 0 || index >= get_Count())
        return;
    // Held in a local because the next statement overwrites its slot. The swap happens within the
    // same array, so unlike adding or removing it is seen by code that holds the array.
    MaterialPaletteEntry* moved = MaterialEntryAt(m_Entries, index);
    scripting::ArraySetReference(m_Entries, static_cast<std::size_t>(index),
                                 MaterialEntryAt(m_Entries, index - 1));
    scripting::ArraySetReference(m_Entries, static_cast<std::size_t>(index) - 1, moved);
}

void MaterialPalette::MoveDown(std::int32_t index)
{
    // The last entry cannot go down, and an empty palette gives a limit of -1, which turns every
    // index away.
    if (index < 0 || index >= get_Count() - 1)
        return;
    // Moving an entry down is the same swap as moving its lower neighbour up: in A, B, C,
    // MoveDown(0) becomes MoveUp(1) and gives B, A, C.
    MoveUp(index + 1);
}

void MaterialPalette::RemoveAt(std::int32_t index)
{
    const std::int32_t count = get_Count();
    // Passing this test also proves that there is at least one entry, so the length count - 1
    // below cannot wrap around.
    if (index < 0 || index >= count)
        RaiseArrayIndex();
    scripting::Array* entries =
        NewArray(MaterialPaletteEntry::ManagedClass(), static_cast<std::size_t>(count) - 1);
    // Counts the slots written, apart from i, so the entries after the removed one close the gap.
    // Removing index 1 from A, B, C writes A to 0 and C to 1.
    std::size_t next = 0;
    for (std::int32_t i = 0; i < count; ++i)
        if (i != index)
            scripting::ArraySetReference(entries, next++, MaterialEntryAt(m_Entries, i));
    m_Entries = entries;
}

RazezAraruz::Material* MaterialPalette::GetMaterial(std::int32_t index)
{
    if (index < 0 || index >= get_Count())
        RaiseArrayIndex();
    MaterialPaletteEntry* entry = MaterialEntryAt(m_Entries, index);
    if (entry == nullptr)
        return nullptr;
    // Makes the material on first use or when the stored one is no longer live, and keeps it on
    // the entry for later calls. While the shader is missing, each call tries again and logs
    // again.
    if (!IsLive(entry->m_Material))
        entry->m_Material = NewPaletteMaterial();
    // The colour is applied on every call, so a change to the entry's colour reaches the material
    // at the next request, and a colour set directly on the material is overwritten. The result
    // can still be null when no material could be made.
    if (IsLive(entry->m_Material))
        entry->m_Material->set_color(entry->m_Color);
    return entry->m_Material;
}

// ---- NotesAsset ----

void NotesAsset::Construct()
{
    ScriptableObject::Construct();
    m_Version = 1;
    m_Text0 = scripting::StringNew("");
    m_Text1 = scripting::StringNew("");
}
} // namespace Game

// ---- Class records ----

namespace
{
using scripting::FieldRecord;
constexpr std::uint16_t kStored = scripting::kFieldPrivate;
// For values worked out at run time: the extra flag keeps them out of the saved asset.
constexpr std::uint16_t kCache = scripting::kFieldPrivate | scripting::kFieldNotSerialized;
// The fields that belong to the game flow and the screens: registered so the collector scans them,
// not stored until those parts give them their types.
constexpr std::uint16_t kPlaceholder = scripting::kFieldPrivate | scripting::kFieldNotSerialized;

// Hands the field record back, so the call can wrap a field's registration where it stands in a
// member list.
FieldRecord& Serialized(FieldRecord& field)
{
    return scripting::AddAttribute<RazezAraruz::SerializeField>(field);
}
} // namespace

using Game::BlockList;
using Game::ColorPalette;
using Game::LevelData;
using Game::LevelList;
using Game::MaterialPalette;
using Game::MaterialPaletteEntry;
using Game::NotesAsset;
using Game::ViewFraming;
using Game::WorldData;
using Game::WorldPalette;
using RazezAraruz::CreateAssetMenuAttribute;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE ViewFraming
#include "Game/Board/ViewFraming.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::ViewFraming, Game::kGameNamespace, "ViewFraming", Game::kGameImageName)
{
    // A framing is no asset of its own. The serializable flag is what lets it be saved inside the
    // object that holds it, as LevelData holds four.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/ViewFraming.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE ColorPalette
#include "Game/Board/ColorPalette.members.inc"
#define SCRIPTING_MEMBERS_DEFINE WorldPalette
#include "Game/Board/WorldPalette.members.inc"
#define SCRIPTING_MEMBERS_DEFINE LevelData
#include "Game/Board/LevelData.members.inc"
#define SCRIPTING_MEMBERS_DEFINE WorldData
#include "Game/Board/WorldData.members.inc"
#define SCRIPTING_MEMBERS_DEFINE LevelList
#include "Game/Board/LevelList.members.inc"
#define SCRIPTING_MEMBERS_DEFINE BlockList
#include "Game/Board/BlockList.members.inc"
#define SCRIPTING_MEMBERS_DEFINE MaterialPalette
#include "Game/Board/MaterialPalette.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::ColorPalette, Game::kGameNamespace, "ColorPalette", Game::kGameImageName)
{
    // Offers the asset type in the editor's create menu, with the second text as the file name
    // suggested for a new asset.
    builder.Attribute<CreateAssetMenuAttribute>(Game::kColorPaletteMenu, Game::kColorPaletteFileName);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/ColorPalette.members.inc"
}

SCRIPTING_CLASS(Game::WorldPalette, Game::kGameNamespace, "WorldPalette", Game::kGameImageName)
{
    builder.Attribute<CreateAssetMenuAttribute>(Game::kWorldPaletteMenu, Game::kWorldPaletteFileName);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/WorldPalette.members.inc"
}

SCRIPTING_CLASS(Game::LevelData, Game::kGameNamespace, "LevelData", Game::kGameImageName)
{
    builder.Attribute<CreateAssetMenuAttribute>(Game::kLevelMenu, Game::kLevelFileName);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/LevelData.members.inc"
}

SCRIPTING_CLASS(Game::WorldData, Game::kGameNamespace, "WorldData", Game::kGameImageName)
{
    builder.Attribute<CreateAssetMenuAttribute>(Game::kWorldMenu, Game::kWorldFileName);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/WorldData.members.inc"
}

SCRIPTING_CLASS(Game::LevelList, Game::kGameNamespace, "LevelList", Game::kGameImageName)
{
    builder.Attribute<CreateAssetMenuAttribute>(Game::kLevelListMenu, Game::kLevelListFileName);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/LevelList.members.inc"
}

SCRIPTING_CLASS(Game::BlockList, Game::kGameNamespace, "BlockList", Game::kGameImageName)
{
    builder.Attribute<CreateAssetMenuAttribute>(Game::kBlockListMenu, Game::kBlockListFileName);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/BlockList.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE MaterialPaletteEntry
#include "Game/Board/MaterialPaletteEntry.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::MaterialPaletteEntry, Game::kGameNamespace, "MaterialPaletteEntry",
                Game::kGameImageName)
{
    // Entries are saved as part of the palette that holds them, so they need the serializable flag
    // and have no menu entry.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/MaterialPaletteEntry.members.inc"
}

// Registered without a create-menu attribute, unlike the level, list and colour assets above; the
// same goes for NotesAsset below.
SCRIPTING_CLASS(Game::MaterialPalette, Game::kGameNamespace, "MaterialPalette", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/MaterialPalette.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE NotesAsset
#include "Game/Board/NotesAsset.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::NotesAsset, Game::kGameNamespace, "NotesAsset", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/NotesAsset.members.inc"
}
