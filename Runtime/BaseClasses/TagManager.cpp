/*
 * Keeps tag and layer names in paired lookup tables beside an ordered sorting-layer list, filling
 * them first with built-in names and then with serialized ones. Tag and layer names enter through
 * two registration methods in which the first entry stays, so the built-ins, applied first, win
 * over stored names. A reading transfer returns to the defaults, reads tags, layers and sorting
 * layers in that order, then recomputes the default sorting layer's position, on which sorting
 * values depend. The free functions at the end fetch the manager from the context on each call and
 * answer as for "not found" when there is none.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(TagManager, 78, "", kObjectClassSealed)
IMPLEMENT_OBJECT_TRANSFER(TagManager)

namespace
{
struct BuiltinName
{
    uint32_t value;
    const char* name;
};

// Registration order matters: the first registration of a name or value wins.
const BuiltinName kBuiltinTags[] = {{0, "Untagged"},   {1, "Respawn"},    {2, "Finish"},
                                    {3, "EditorOnly"}, {5, "MainCamera"}, {7, "GameController"},
                                    {6, "Player"}};
// Slots 3, 6 and 7 get no built-in name, and a read does not name them either, because stored
// names are taken from slot 8 on.
const BuiltinName kBuiltinLayers[] = {
    {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};

// Recorded by Transfer. Data that reports old version 1 holds one string field per layer instead
// of the "layers" array and is read by TransferVersion1Layers.
constexpr int16_t kTagManagerVersion = 2;
// Ample for the longest generated name, "Builtin Layer 7", which takes 16 bytes with its
// terminator.
constexpr size_t kLayerFieldNameSize = 64;

const core::string& EmptyString()
{
    // A static object, because callers return it by const reference and the reference must outlive
    // the call.
    static const core::string empty;
    return empty;
}

// Reads one string field of the type-checked reader; false when it is not stored.
bool ReadStoredString(TypeTreeReader& reader, core::string& value, const char* name)
{
    ConversionFunction conversion = nullptr;
    int result =
        reader.BeginTransfer(name, SerializeTraits<core::string>::GetTypeString(), &conversion, false);
    // A missing field leaves value untouched and returns ahead of EndTransfer, which is reached
    // only for a field that was found.
    if (result == kTypeTreeReaderNotFound)
        return false;
    if (result == kTypeTreeReaderConverted)
    {
        // With no conversion function the value keeps what the caller put in it, yet the field is
        // still closed and counts as stored.
        if (conversion != nullptr)
            conversion(&value, reader);
    }
    else
        SerializeTraits<core::string>::Transfer(value, reader);
    reader.EndTransfer();
    return true;
}
} // namespace

bool CoreStringCompare(const core::string& a, const core::string& b)
{
    const size_t shorter = a.size() < b.size() ? a.size() : b.size();
    // Keeps the data pointer of an empty string away from memcmp.
    if (shorter != 0)
    {
        int difference = std::memcmp(a.data(), b.data(), shorter); // memcmp compares bytes as unsigned
        if (difference != 0)
            return difference < 0;
    }
    // With equal leading bytes the length decides: "Tag" orders before "Tag1" because 3 < 4. Equal
    // strings give false in both directions, the strict ordering std::map needs to recognise a
    // duplicate key.
    return a.size() < b.size();
}

TagManager::TagManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_SortingLayers(label)
{
    ApplyDefaults();
}

void TagManager::Reset()
{
    Super::Reset();
    ApplyDefaults();
}

// The tables are cleared before anything is registered. Registration keeps the first entry and
// logs duplicates, so a second call without the clearing would keep old project names and log each
// built-in as already registered.
void TagManager::ApplyDefaults()
{
    m_TagValuesByName.clear();
    m_TagNamesByValue.clear();
    m_LayerIndicesByName.clear();
    for (core::string& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();
    SortingLayerEntry* entry = m_SortingLayers.emplace_back();
    // If no entry could be added the list stays empty, position 0 lies outside it, and sorting
    // value 0 reads as the unknown name.
    if (entry != nullptr)
    {
        entry->name.assign("Default");
        // A new entry starts with ID 1, so the default layer's ID 0 has to be set explicitly.
        entry->uniqueID = kDefaultSortingLayerID;
    }
    m_DefaultSortingLayerPosition = 0;
    for (const BuiltinName& tag : kBuiltinTags)
        RegisterDefaultTag(tag.value, core::string(tag.name));
    for (const BuiltinName& layer : kBuiltinLayers)
        RegisterDefaultLayer(layer.value, core::string(layer.name));
}

// ---- Tags ----

int32_t TagManager::StringToTag(const core::string& name) const
{
    auto it = m_TagValuesByName.find(name);
    return it != m_TagValuesByName.end() ? it->second : kUndefinedTag;
}

const core::string& TagManager::TagToString(uint32_t value) const
{
    // The returned reference points into the map node and is valid until ApplyDefaults clears the
    // map on a reset or a reading transfer.
    auto it = m_TagNamesByValue.find(value);
    return it != m_TagNamesByValue.end() ? it->second : EmptyString();
}

// The two maps are filled independently. If a project stores "Player" as its first tag,
// TagToString(20000) gives "Player" while StringToTag("Player") still gives the built-in 6.
void TagManager::RegisterDefaultTag(uint32_t value, const core::string& name)
{
    // An empty name is entered like any other, but its repetition is not logged, since a stored
    // list may hold several empty entries.
    if (!m_TagValuesByName.emplace(name, static_cast<int32_t>(value)).second && !name.empty())
        LogStringWithMode(kLogModeLog, __LINE__, GetInstanceID(),
                          "Default GameObject Tag: %s already registered", name.c_str());
    if (!m_TagNamesByValue.emplace(value, name).second)
        LogStringWithMode(kLogModeLog, __LINE__, GetInstanceID(),
                          "Default GameObject Tag for name: %s already registered", name.c_str());
}

// ---- Layers ----

const core::string& TagManager::LayerToName(uint32_t index) const
{
    if (index >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return EmptyString();
    }
    return m_LayerNames[index];
}

int32_t TagManager::NameToLayer(const core::string& name) const
{
    // Empty stored slots are registered too, so the map can hold an empty key; without this test
    // an empty name would find the first unnamed user slot.
    if (name.empty())
        return -1;
    auto it = m_LayerIndicesByName.find(name);
    return it != m_LayerIndicesByName.end() ? it->second : -1;
}

void TagManager::RegisterDefaultLayer(uint32_t index, const core::string& name)
{
    if (index >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return;
    }
    // A name that is already taken keeps its index here, but a free slot still receives the text
    // below: storing "UI" in slot 8 leaves NameToLayer("UI") at 5 while LayerToName(8) gives "UI".
    if (!m_LayerIndicesByName.emplace(name, static_cast<int32_t>(index)).second && !name.empty())
        LogStringWithMode(kLogModeLog, __LINE__, GetInstanceID(),
                          "Default GameObject BitMask: %s already registered", name.c_str());
    if (!m_LayerNames[index].empty())
    {
        LogStringWithMode(kLogModeLog, __LINE__, GetInstanceID(),
                          "Default GameObject BitMask for name: %s already registered", name.c_str());
        return;
    }
    m_LayerNames[index] = name;
}

void TagManager::RegisterStoredLayers(const dynamic_array<core::string>& stored)
{
    // Clamps to the 32 slots: a stored list of 40 stops after slot 31, and one of 8 or fewer
    // registers nothing, because the built-in slots are skipped.
    const size_t end = stored.size() < kLayerCount ? stored.size() : kLayerCount;
    for (size_t index = kFirstUserLayer; index < end; ++index)
        RegisterDefaultLayer(static_cast<uint32_t>(index), stored[index]);
}

// ---- Sorting layers ----

namespace
{
// The array position of a value, or -1 outside the array.
int64_t SortingLayerPosition(int32_t value, int32_t defaultPosition, size_t count)
{
    // Summed in 64 bits so that a value near the int32 limits cannot overflow. With the default at
    // position 2 of 5 layers, values -2 to 2 give positions 0 to 4, and 3 gives -1.
    const int64_t position = int64_t(value) + int64_t(defaultPosition);
    return position >= 0 && position < int64_t(count) ? position : -1;
}
} // namespace

core::string TagManager::GetSortingLayerName(int32_t value) const
{
    int64_t position = SortingLayerPosition(value, m_DefaultSortingLayerPosition, m_SortingLayers.size());
    return position < 0 ? core::string(kUnknownSortingLayerName) : m_SortingLayers[size_t(position)].name;
}

uint32_t TagManager::GetSortingLayerUniqueID(int32_t value) const
{
    int64_t position = SortingLayerPosition(value, m_DefaultSortingLayerPosition, m_SortingLayers.size());
    // 0 is also the default layer's ID, so the result alone does not tell a value outside the list
    // from the default layer.
    return position < 0 ? 0 : m_SortingLayers[size_t(position)].uniqueID;
}

uint32_t TagManager::SortingLayerNameToUniqueID(const core::string& name) const
{
    if (name.empty())
        return 0;
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.name == name)
            return entry.uniqueID;
    }
    return 0;
}

int32_t TagManager::FindSortingLayerByID(uint32_t uniqueID) const
{
    // The default layer's value is its position minus itself, so 0 holds wherever it sits in the
    // list.
    if (uniqueID == kDefaultSortingLayerID)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        // Layers ahead of the default get negative values: with the default at position 2, a match
        // at index 0 gives -2.
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return static_cast<int32_t>(i) - m_DefaultSortingLayerPosition;
    }
    // An unknown ID falls back to the default layer's value; IsValidSortingLayerID tells the two
    // apart.
    return 0;
}

bool TagManager::IsValidSortingLayerID(uint32_t uniqueID) const
{
    if (uniqueID == kDefaultSortingLayerID)
        return true;
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.uniqueID == uniqueID)
            return true;
    }
    return false;
}

void TagManager::EnsureDefaultSortingLayer()
{
    size_t position = 0;
    // The bounds test has to come first, since the loop ends at size() when no entry has the
    // default ID.
    while (position < m_SortingLayers.size() && m_SortingLayers[position].uniqueID != kDefaultSortingLayerID)
        ++position;
    if (position == m_SortingLayers.size())
    {
        SortingLayerEntry entry;
        entry.name.assign("Default");
        entry.uniqueID = kDefaultSortingLayerID;
        // Stored IDs {7, 9} become {0, 7, 9} with values 0, 1 and 2. Stored {7, 0, 9} needs no
        // insertion and gives -1, 0 and 1.
        m_SortingLayers.insert(m_SortingLayers.begin(), std::move(entry));
        position = 0;
    }
    m_DefaultSortingLayerPosition = static_cast<int32_t>(position);
}

// ---- Transfer ----

template <class TransferFunction>
void TagManager::TransferTags(TransferFunction& transfer)
{
    // Carries names without their values; a name's place in the list decides its value when it is
    // read.
    dynamic_array<core::string> tags(kMemTempAlloc);
    if constexpr (TransferFunction::IsWriting())
    {
        const bool skipEmpty = transfer.HasOption(kTransferFileReferences);
        for (auto it = m_TagNamesByValue.lower_bound(uint32_t(kFirstUserTag));
             it != m_TagNamesByValue.end() && it->first <= uint32_t(kLastUserTag); ++it)
        {
            if (!(skipEmpty && it->second.empty()))
                tags.push_back(it->second);
        }
    }
    transfer.Transfer(tags, "tags");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // The name at index i gets value 20000 + i, so the third one becomes 20002.
        for (size_t i = 0; i < tags.size(); ++i)
            RegisterDefaultTag(uint32_t(kFirstUserTag) + static_cast<uint32_t>(i), tags[i]);
    }
}

template <class TransferFunction>
void TagManager::TransferLayers(TransferFunction& transfer)
{
    // A compile-time branch, because TransferVersion1Layers accepts only a TypeTreeReader and the
    // call would not compile for other transfer types.
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        if (transfer.IsOldVersion(1))
        {
            TransferVersion1Layers(transfer);
            return;
        }
    }
    dynamic_array<core::string> layers(kMemTempAlloc);
    layers.assign(m_LayerNames, m_LayerNames + kLayerCount);
    transfer.Transfer(layers, "layers");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        RegisterStoredLayers(layers);
}

void TagManager::TransferVersion1Layers(TypeTreeReader& transfer)
{
    char fieldName[kLayerFieldNameSize];
    for (uint32_t index = 0; index < kLayerCount; ++index)
    {
        // User names continue the slot numbering, so "Builtin Layer 7" is followed by "User Layer
        // 8".
        std::snprintf(fieldName, sizeof(fieldName),
                      index < kFirstUserLayer ? "Builtin Layer %u" : "User Layer %u", index);
        core::string name(m_LayerNames[index]);
        // Built-in fields are read but their text is dropped; a missing user field leaves its slot
        // unnamed.
        if (ReadStoredString(transfer, name, fieldName) && index >= kFirstUserLayer)
            RegisterDefaultLayer(index, name);
    }
}

template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTagManagerVersion);
    // No references: the remap pass has nothing to visit.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // Every read starts from the built-in names.
        if constexpr (TransferFunction::IsReading())
            ApplyDefaults();
        TransferTags(transfer);
        TransferLayers(transfer);
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
        transfer.Align();
        // Has to follow the sorting-layer read, because the position set by ApplyDefaults belongs
        // to the one-entry default list.
        if constexpr (TransferFunction::IsReading())
            EnsureDefaultSortingLayer();
    }
}

// ---- Lookups through the context ----

TagManager* GetTagManager()
{
    Object* manager = GetManagerPtrFromContext(kManagerTagManager);
    // The class is checked before the cast, so a context slot holding some other kind of object
    // counts as having no manager.
    return manager != nullptr && manager->Is<TagManager>() ? static_cast<TagManager*>(manager) : nullptr;
}

int32_t TagManagerStringToTag(const core::string& name)
{
    TagManager* manager = GetTagManager();
    return manager != nullptr ? manager->StringToTag(name) : kUndefinedTag;
}

const core::string& TagManagerTagToString(uint32_t value)
{
    TagManager* manager = GetTagManager();
    return manager != nullptr ? manager->TagToString(value) : EmptyString();
}

const core::string& TagManagerLayerToName(uint32_t index)
{
    TagManager* manager = GetTagManager();
    if (manager != nullptr)
        return manager->LayerToName(index);
    // Reports a bad index even without a manager, so the caller gets the same message in both
    // cases.
    if (index >= kLayerCount)
        ErrorString("Layer index out of bounds");
    return EmptyString();
}

void TagManagerGetSortingLayerName(core::string& output, int32_t value)
{
    TagManager* manager = GetTagManager();
    output =
        manager != nullptr ? manager->GetSortingLayerName(value) : core::string(kUnknownSortingLayerName);
}

uint32_t TagManagerGetSortingLayerUniqueID(int32_t value)
{
    TagManager* manager = GetTagManager();
    return manager != nullptr ? manager->GetSortingLayerUniqueID(value) : 0;
}

uint32_t TagManagerSortingLayerNameToUniqueID(const core::string& name)
{
    TagManager* manager = GetTagManager();
    return manager != nullptr ? manager->SortingLayerNameToUniqueID(name) : 0;
}

int32_t TagManagerFindSortingLayerByID(uint32_t uniqueID)
{
    TagManager* manager = GetTagManager();
    return manager != nullptr ? manager->FindSortingLayerByID(uniqueID) : 0;
}

bool TagManagerIsValidSortingLayerID(uint32_t uniqueID)
{
    TagManager* manager = GetTagManager();
    // Without a manager the default layer is the one ID still accepted.
    return manager != nullptr ? manager->IsValidSortingLayerID(uniqueID) : uniqueID == kDefaultSortingLayerID;
}
