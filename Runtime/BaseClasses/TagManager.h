#pragma once
// TagManager: the global game manager (context slot 2) that owns the project's names for tags (a
// 32-bit value per game object), layers (32 fixed slots) and sorting layers (an ordered list with
// stable unique IDs whose order decides rendering order). It starts from the built-in names; its read
// transfer starts from them again and adds the project's user tags, user layers and sorting layers.
//
// Also here: CoreStringCompare, the less-than order of engine strings used by every ordered map and
// sorted table keyed by them.
//
// Ownership: the manager owns its maps, names and sorting layers. Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// True when a orders before b: bytes compared unsigned over the shorter length, the first difference
// deciding; a proper prefix orders first.
bool CoreStringCompare(const core::string& a, const core::string& b);
struct CoreStringLess
{
    bool operator()(const core::string& a, const core::string& b) const { return CoreStringCompare(a, b); }
};

inline constexpr size_t kLayerCount = 32;
inline constexpr uint32_t kFirstUserLayer = 8;
inline constexpr int32_t kFirstUserTag = 20000;
inline constexpr int32_t kLastUserTag = 30000;
inline constexpr int32_t kUndefinedTag = -1;
inline constexpr uint32_t kDefaultSortingLayerID = 0;
inline constexpr char kUnknownSortingLayerName[] = "<unknown layer>";

struct SortingLayerEntry
{
    core::string name;
    uint32_t uniqueID = 1;
    uint8_t flag = 0; // not serialized

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(uniqueID, "uniqueID");
        transfer.Align();
    }
};

class TagManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(TagManager)
public:
    TagManager(MemLabelId label, ObjectCreationMode mode);
    ~TagManager() override = default;

    // Back to the built-in tags and layers and the lone default sorting layer.
    void Reset() override;
    // The names hold no references, so unload-unused marking does not look inside.
    bool SkipsDependencyTracking() const override { return true; }

    // ---- Tags ----
    // The value of the name, or kUndefinedTag.
    int32_t StringToTag(const core::string& name) const;
    // The name of the value, or an empty string.
    const core::string& TagToString(uint32_t value) const;
    // Registers value <-> name; duplicates keep the first registration and are logged.
    void RegisterDefaultTag(uint32_t value, const core::string& name);

    // ---- Layers ----
    // The slot's name; an index of 32 or more logs "Layer index out of bounds" and gives "".
    const core::string& LayerToName(uint32_t index) const;
    // The layer index of the name, or -1.
    int32_t NameToLayer(const core::string& name) const;
    // Names a layer slot; a taken name or an occupied slot keeps the first registration (logged).
    void RegisterDefaultLayer(uint32_t index, const core::string& name);

    // ---- Sorting layers (value = position - default position) ----
    size_t GetSortingLayerCount() const { return m_SortingLayers.size(); }
    int32_t GetDefaultSortingLayerPosition() const { return m_DefaultSortingLayerPosition; }
    // kUnknownSortingLayerName outside the list.
    core::string GetSortingLayerName(int32_t value) const;
    // 0 outside the list.
    uint32_t GetSortingLayerUniqueID(int32_t value) const;
    // 0 for an empty name or no match.
    uint32_t SortingLayerNameToUniqueID(const core::string& name) const;
    // The value of the first entry with the ID; 0 for ID 0 or no match.
    int32_t FindSortingLayerByID(uint32_t uniqueID) const;
    bool IsValidSortingLayerID(uint32_t uniqueID) const;
    const dynamic_array<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }

private:
    using TagByName = std::map<core::string, int32_t, CoreStringLess,
                               stl_allocator<std::pair<const core::string, int32_t>, kMemManagerId>>;
    using NameByTag = std::map<uint32_t, core::string, std::less<uint32_t>,
                               stl_allocator<std::pair<const uint32_t, core::string>, kMemManagerId>>;
    using LayerByName = std::map<core::string, int32_t, CoreStringLess,
                                 stl_allocator<std::pair<const core::string, int32_t>, kMemManagerId>>;

    void ApplyDefaults();
    // Puts a default layer first when none is stored, then finds its position.
    void EnsureDefaultSortingLayer();
    template <class TransferFunction>
    void TransferTags(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferLayers(TransferFunction& transfer);
    void TransferVersion1Layers(TypeTreeReader& transfer);
    void RegisterStoredLayers(const dynamic_array<core::string>& stored);

    TagByName m_TagValuesByName;
    NameByTag m_TagNamesByValue;
    LayerByName m_LayerIndicesByName;
    core::string m_LayerNames[kLayerCount];
    dynamic_array<SortingLayerEntry> m_SortingLayers;
    int32_t m_DefaultSortingLayerPosition = 0;
};

// ---- Lookups through the manager in context slot 2 (defaults when there is none) ----

TagManager* GetTagManager();
int32_t TagManagerStringToTag(const core::string& name);
const core::string& TagManagerTagToString(uint32_t value);
const core::string& TagManagerLayerToName(uint32_t index);
void TagManagerGetSortingLayerName(core::string& output, int32_t value);
uint32_t TagManagerGetSortingLayerUniqueID(int32_t value);
uint32_t TagManagerSortingLayerNameToUniqueID(const core::string& name);
int32_t TagManagerFindSortingLayerByID(uint32_t uniqueID);
bool TagManagerIsValidSortingLayerID(uint32_t uniqueID);
