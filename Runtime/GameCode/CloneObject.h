#pragma once
// Run-time copies of engine objects, for the managed layer's instantiate calls. Cloning a game
// object, or a component on a game object, copies that game object's whole transform subtree: every
// game object below it with all their components. Any other object is copied alone. Copies get new
// instance IDs; references between copied objects are redirected to the copies, references to
// anything outside the copied set are kept. The copy's name gets "(Clone)", and every copy is woken
// through an awake-from-load queue (mode kAwakeAfterAddOrClone).
//
// The transform records are copied slot by slot (TransformCopySubtreeSlots /
// TransformRebuildFromCopy); every other object's data goes through one 256-byte-block memory stream
// (its streamed write, then the copy's streamed read), followed by a reference-remapping pass.
//
// Script behaviours and rect transforms belong to higher units, reached through the service tables
// of CloneObjectServices.h; while a table is not installed, no object is a script behaviour to bind
// and no transform is a rect transform.
//
// Threads: main thread. All copies are produced under the object-table lock, so no other thread
// (the scene-loading thread) enters objects in between.

#include <cstddef>
#include <cstdint>

#include "Runtime/GameCode/CloneObjectServices.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;
class Transform;

inline constexpr char kCloneNameSuffix[] = "(Clone)";
inline constexpr size_t kCloneRemapTableReserve = 64;
// Hierarchies of this many slots or more take their index maps from the temporary allocator.
inline constexpr size_t kCloneIndexMapStackLimit = 500;

// World pose of a copy made under a parent.
enum class CloneWorldPose : int32_t
{
    kKeepLocal = 0, // the copy keeps the source's local position and rotation
    kKeepWorld = 1, // the copy keeps the source's world position and rotation
};

// Pairs (source instance ID, copy instance ID); sorted by source ID once collected.
struct CloneRemapEntry
{
    int32_t source = 0;
    int32_t copy = 0;
};

class CloneRemapTable
{
public:
    CloneRemapTable();

    void Add(int32_t source, int32_t copy) { m_Entries.push_back(CloneRemapEntry{source, copy}); }
    void Sort();
    // The copy of source (binary search; the table must be sorted), or 0 when source is not in it.
    int32_t FindCopy(int32_t source) const;

    size_t size() const { return m_Entries.size(); }
    const CloneRemapEntry& operator[](size_t index) const { return m_Entries[index]; }
    const CloneRemapEntry* begin() const { return m_Entries.begin(); }
    const CloneRemapEntry* end() const { return m_Entries.end(); }

private:
    dynamic_array<CloneRemapEntry> m_Entries;
};

// Maps a source's instance ID to its copy's; any other ID is returned unchanged.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const CloneRemapTable& table) : m_Table(table) {}
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t metaFlags) override;

private:
    const CloneRemapTable& m_Table;
};

// The two index maps of a hierarchy clone (copy slot -> source transform, source slot -> copy
// slot): in the object itself below kCloneIndexMapStackLimit slots, else under the temporary label.
class CloneIndexMaps
{
public:
    CloneIndexMaps(size_t copySlots, size_t sourceSlots);
    CloneIndexMaps(const CloneIndexMaps&) = delete;
    CloneIndexMaps& operator=(const CloneIndexMaps&) = delete;

    // False when the heap maps could not be had (logged).
    bool IsValid() const { return m_SourceOfCopy != nullptr && m_CopyOfSource != nullptr; }
    bool UsesHeap() const { return m_UsesHeap; }
    Transform** SourceOfCopy() { return m_SourceOfCopy; }
    int32_t* CopyOfSource() { return m_CopyOfSource; }
    size_t GetCopySlots() const { return m_CopySlots; }
    size_t GetSourceSlots() const { return m_SourceSlots; }

private:
    Transform* m_StackSources[kCloneIndexMapStackLimit - 1];
    int32_t m_StackSlots[kCloneIndexMapStackLimit - 1];
    dynamic_array<Transform*> m_HeapSources;
    dynamic_array<int32_t> m_HeapSlots;
    Transform** m_SourceOfCopy = nullptr;
    int32_t* m_CopyOfSource = nullptr;
    size_t m_CopySlots = 0;
    size_t m_SourceSlots = 0;
    bool m_UsesHeap = false;
};

// ---- Operations ----

// The object of the instance-ID map when present and not null, else InstanceIDToObjectWithLoad.
Object* InstanceIDToObjectFast(int32_t instanceID);

// Collection: produces the copies (a hierarchy clone for a game object or a component on one, else
// one object of the source's class) under the object-table lock and fills table, then sorts it.
// False (logged, nothing produced left behind) when a copy could not be made.
bool CollectAndProduceClones(Object& source, Transform* parent, CloneRemapTable& table);
// A fresh object of source's exact class (a script behaviour bound to the source's script or class).
Object* ProduceCloneOf(Object& source);
// Collection and data copy; returns the copy of source, or null.
Object* DuplicateObjects(Object& source, Transform* parent, CloneRemapTable& table);
// Clears the copies' hide flags, wakes them (mode kAwakeAfterAddOrClone) and looks the copy up again:
// null when it was destroyed meanwhile, a transform's game object's current transform for a transform.
Object* AwakeClonedObjects(Object* copy, const CloneRemapTable& table);

// The copy of source, or null (logged for a null source).
Object* CloneObject(Object* source);
// The copy of source under parent (null: as CloneObject), keeping the local or the world pose.
// Refused (null, logged) while the parent's game object is being destroyed or (de)activated.
Object* CloneObject(Object* source, Transform* parent, CloneWorldPose pose);
// The copy of source, its transform placed at the world position, then the world rotation.
Object* InstantiateObject(Object* source, const Vector3f& position, const Quaternionf& rotation);
