#pragma once
// TypeTreeReader: the type-checked read, the transfer kind used when the layout stored with an object differs
// from what its class's Transfer routine now describes, or when the data is in the other byte order. The
// routine runs as usual; each field it asks for is looked up by name among the stored type tree's nodes, its
// data is found at the stored position, fields that are gone keep their values, renamed fields are found
// under their former names (RenamedFieldRegistry) and basic values stored under another type are converted
// (ConversionRegistry).
//
// The stored tree and data are outside input: every count is bounded by the bytes left in the object before
// anything is allocated from it, and every skip and read is checked against the object's stored range. A
// reader that meets corrupt data logs once, fails, and from then on reports every further field as not
// stored, so the object keeps the values it had.
//
// Lookup results of BeginTransfer:
//    0  the field is not stored (no frame pushed; do not call EndTransfer);
//    1  found, variable size or aligned: read it by visiting its fields;
//    2  found, fixed size without alignment: its bytes lie at the frame's byte position;
//   -1  found, stored under another type name; the conversion (or null) is handed out.
// Every result but 0 pushed a frame that EndTransfer closes. BeginBasicField, the lookup of a basic value,
// has one more: 3, found under the type asked for, with no frame pushed (the value is read at the position
// handed out, as the frame would have read it).
//
// Lookups go through the field map of the stored tree's read plan when there is one (each node's texts,
// neighbours and pass-over size resolved once per stored tree), with the same results as the walk.
//
// An object is read with TypeTreeReaderTransferObject, which opens the stored root ("Base") before the
// object's transfer runs: the first lookup of a reader is always the root, so calling object.VirtualTransfer
// on a fresh reader would take the object's first field for the root.
//
// Ownership: the reader does not own the stored tree or the backend; both must outlive it. Its frame and
// array stacks hold 64 entries inside the reader, so reading an object allocates nothing; deeper nesting
// grows them under TempAlloc, doubling. One reader per object, one thread.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/File/CachedReader.h"
#include "Runtime/Serialize/ConversionRegistry.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class Object;
class RenamedFieldRegistry;
struct RuntimeTypeRecord;

// One open field.
struct TypeTreeReaderFrame
{
    TypeTreeIterator node;           // the stored node
    const char* expectedTypeName;    // the type name the transfer routine asked for
    int64_t bytePosition;            // where the field's stored data begins
    int32_t expectedVersion;         // 1 unless SetVersion sets another
    int64_t searchPosition;          // where searchIterator's data begins
    TypeTreeIterator searchIterator; // the child at which the next lookup starts
};

// One open array.
struct ArrayReadPosition
{
    int32_t elementCounter;     // index of the next element asked for
    int64_t cachedPosition;     // position of element cachedElementIndex, -1 at first
    int32_t cachedElementIndex; // kArrayNoCachedElement at first
    size_t frameIndex;          // the array's frame in the frame stack
    // Set by BeginArrayElementFrame: element 0's position (-1 before) and the type name asked for.
    int64_t firstElementPosition;
    const char* elementTypeName;
};

inline constexpr int32_t kArrayNoCachedElement = 0x7FFFFFFF;
inline constexpr size_t kTypeTreeReaderInitialStackCapacity = 64;

// The reader's frame and array stacks: room for kTypeTreeReaderInitialStackCapacity records inside the
// stack itself (left uninitialised until pushed), then heap storage under TempAlloc that doubles. Records
// are trivially copyable. Not copyable or movable: the storage pointer may point into the object.
template <class T>
class TypeTreeReaderStack
{
public:
    TypeTreeReaderStack() = default;
    ~TypeTreeReaderStack() { Release(); }
    TypeTreeReaderStack(const TypeTreeReaderStack&) = delete;
    TypeTreeReaderStack& operator=(const TypeTreeReaderStack&) = delete;

    bool empty() const { return m_Size == 0; }
    size_t size() const { return m_Size; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }
    T& operator[](size_t index) { return m_Data[index]; }
    // False (nothing pushed) when the stack cannot grow.
    bool push_back(const T& value)
    {
        T* slot = push_back_slot();
        if (slot != nullptr)
            *slot = value;
        return slot != nullptr;
    }
    // A new top record for the caller to fill in; null (nothing pushed) when the stack cannot grow.
    T* push_back_slot()
    {
        if (m_Size == m_Capacity && !Grow())
            return nullptr;
        return new (m_Data + m_Size++) T;
    }
    void pop_back()
    {
        if (m_Size != 0)
            --m_Size;
    }
    // Empties the stack; heap storage is kept for the next object.
    void clear() { m_Size = 0; }

private:
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    bool Grow();
    void Release();

    T* m_Data = reinterpret_cast<T*>(m_Inline);
    size_t m_Size = 0;
    size_t m_Capacity = kTypeTreeReaderInitialStackCapacity;
    alignas(T) unsigned char m_Inline[kTypeTreeReaderInitialStackCapacity * sizeof(T)];
};

// The stored tree's arrays, fetched once per Init so that lookups reach them in one step. Every open
// frame's node lies in this tree.
struct TypeTreeReaderStoredTree
{
    const TypeTree* tree = nullptr;
    const TypeTreeNode* nodes = nullptr;
    size_t nodeCount = 0;
    const char* strings = nullptr;
    size_t stringsSize = 0;
    bool stringsTerminated = false; // the buffer ends with a zero byte, so every offset in it is terminated
};

// One stored node as a lookup among its siblings sees it, resolved once per stored tree: its texts (as the
// reader would fetch them), its neighbours, and how a scan passes over it.
struct TypeTreePlannedField
{
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    const char* name;     // field name text ("" when the reference is unusable)
    const char* type;     // type name text (likewise)
    uint32_t nextSibling; // node index, or kNone
    uint32_t firstChild;  // node index, or kNone
    int32_t quickSize;    // the byte size a scan adds to pass the node, -1 when it must walk the node
    uint8_t fixedSize;    // TypeTreeNodeIsFixedSize
    uint8_t isArray;
};

// What checked reads learn about one stored tree, kept for every object stored with it so that the cost of
// reading stays linear in the bytes read: each node's exact stored size where it has one (no array, no
// variable-size node and no alignment anywhere below it), each node's least stored size, the field map
// (every node's TypeTreePlannedField, so that finding a field costs no text fetch or sibling walk), and
// the lookups of fields the tree does not store. A plan belongs to one tree and is used by one reader at a
// time (the serialized-file reader keeps one per stored type; a reader without one builds its own when it
// first needs it).
class TypeTreeReadPlan
{
public:
    explicit TypeTreeReadPlan(const TypeTree& tree);
    TypeTreeReadPlan(const TypeTreeReadPlan&) = delete;
    TypeTreeReadPlan& operator=(const TypeTreeReadPlan&) = delete;

    const TypeTree& GetTree() const { return *m_Tree; }
    // Bytes the node's data always occupies, or -1 when that depends on the data or its position.
    int64_t FixedSize(size_t node) const { return m_FixedSizes[node]; }
    // The least number of bytes the node's data can occupy (TypeTreeMinimumStoredSize).
    int64_t MinimumSize(size_t node) const { return m_MinimumSizes[node]; }
    // Nodes the sizes cover: the tree's node count, or 0 when the plan could not be made.
    size_t MinimumSizeCount() const { return m_MinimumSizes.size(); }
    // The field map, indexed by node; FieldCount() is the tree's node count, or 0 when the map could not
    // be made (lookups then walk the tree).
    const TypeTreePlannedField* Fields() const { return m_Fields.data(); }
    size_t FieldCount() const { return m_Fields.size(); }

    // Whether a lookup of name (with the renames of typeName in the local registry and the global one)
    // among node's children is known to find nothing. Misses are forgotten when either registry changes.
    bool IsKnownMissing(size_t node, const char* name, const char* typeName,
                        const RenamedFieldRegistry* renames) const;
    void NoteMissing(size_t node, const char* name, const char* typeName,
                     const RenamedFieldRegistry* renames);
    bool HasMisses() const { return !m_Misses.empty(); }

private:
    struct Miss
    {
        uint32_t node;
        uint32_t hash;
        uint32_t textOffset;                 // name, then typeName, both zero-terminated, in m_Texts
        const RenamedFieldRegistry* renames; // compared, never followed
        uint64_t localGeneration;
        uint64_t globalGeneration;
    };
    const Miss* FindMiss(size_t node, const char* name, const char* typeName, uint32_t hash) const;
    void BuildFieldMap(const TypeTree& tree);

    const TypeTree* m_Tree;
    dynamic_array<int64_t> m_FixedSizes;
    dynamic_array<int64_t> m_MinimumSizes;
    dynamic_array<TypeTreePlannedField> m_Fields;
    dynamic_array<uint32_t> m_MissSlots; // open addressing: index into m_Misses + 1, 0 for empty
    dynamic_array<Miss> m_Misses;
    dynamic_array<char> m_Texts;
};

// Lookup results.
enum TypeTreeReaderResult : int
{
    kTypeTreeReaderConverted = -1,
    kTypeTreeReaderNotFound = 0,
    kTypeTreeReaderFound = 1,
    kTypeTreeReaderFoundFixedSize = 2,
    // BeginBasicField only: found under the type asked for; no frame was opened.
    kTypeTreeReaderBasicAt = 3,
};

class TypeTreeReader : public TransferBase
{
public:
    TypeTreeReader();
    ~TypeTreeReader();
    TypeTreeReader(const TypeTreeReader&) = delete;
    TypeTreeReader& operator=(const TypeTreeReader&) = delete;

    // Prepares the read of one object: its stored tree's root, the backend holding its data, the data's
    // absolute start and byte size, the transfer options and the object's label. A negative start or size, a
    // null backend or root, or a range outside the backend fails the reader (logged); every lookup then
    // reports "not stored".
    void Init(TypeTreeIterator root, CacheReaderBase* backend, int64_t start, int64_t size, uint32_t options,
              MemLabelId label);

    // ---- The checked-read protocol (see the result table above) ----
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction* outConversion,
                      bool acceptAnyType);
    void EndTransfer()
    {
        m_Frames.pop_back();
        m_LastFieldClosed = true;
    }
    // BeginTransfer for a basic value of typeName: when the field is found stored under that type, no
    // frame is opened; kTypeTreeReaderBasicAt is returned with the value's position, and the value is
    // read there with ReadBasicValueAt (which also closes the field). Any other result is BeginTransfer's,
    // frame and all.
    int BeginBasicField(const char* name, const char* typeName, ConversionFunction* outConversion,
                        int64_t& position);
    // 0 when the array is not stored or its stored count is corrupt (logged; count unchanged); else 1 with
    // the stored count in *count (left as given when "size" is not stored). A count is bounded by the bytes
    // left in the object, at least one byte per element; an element that stores no byte at all (a class
    // without stored fields) cannot be bounded so, and up to maxEmptyElementCount of those are accepted
    // instead, for all such arrays of the object together (each takes from what the ones read before
    // left; 0: such arrays are bounded by the bytes left like any other).
    // The file the object comes from can lower maxEmptyElementCount with SetEmptyElementCap (each file
    // has a budget of its own, so that many small objects cannot multiply the object's).
    int BeginArrayTransfer(const char* name, const char* typeName, int32_t& count,
                           size_t maxEmptyElementCount = 0);
    void SetEmptyElementCap(size_t cap) { m_EmptyElementCap = cap; }
    size_t GetEmptyElementsTaken() const { return m_EmptyElementsTaken; }
    void EndArrayTransfer();

    // ---- Arrays read element by element through one frame ----
    // Right after BeginArrayTransfer: opens the array's element node ("data") once for all elements, with
    // the result of BeginTransfer (0: nothing opened). Point the frame at each element with
    // SelectArrayElement before reading its fields, and close it with EndTransfer before
    // EndArrayTransfer. Fixed-size elements (the plan's sizes) are found by multiplication; others by
    // skipping from the element selected last, so selecting in increasing order stays linear.
    int BeginArrayElementFrame(const char* typeName, ConversionFunction* outConversion, bool acceptAnyType);
    // Points the open element frame at element index, as a fresh lookup of that element would open it.
    // False when no element frame is open over the current array, or the element lies outside the object
    // (the reader has then failed).
    bool SelectArrayElement(size_t index);
    // Reads width (1, 2, 4 or 8) bytes of the current field at its byte position, byte-swapped under
    // kTransferSwapBytes. False (destination unchanged) when no field is open or the bytes lie outside the
    // object.
    bool ReadFieldValue(void* destination, size_t width);
    // ReadFieldValue at an absolute position inside the object.
    bool ReadValueAt(void* destination, int64_t position, size_t width);
    // Reads count raw bytes at an absolute position inside the object. False when out of range.
    bool ReadBytesAt(void* destination, int64_t position, size_t count);

    void SetVersion(int16_t version);
    bool StoredVersionEquals(int32_t version) const;
    bool StoredVersionAtMost(int32_t version) const;
    bool StoredVersionIsCurrent() const;
    // Replaces the current frame's expected type name (renames are looked up under it).
    void SetFrameTypeName(const char* typeName);
    // Renames consulted before the global registry; not owned, may be null.
    void SetRenamedFields(const RenamedFieldRegistry* renames) { m_Renames = renames; }
    // The plan of the stored tree given to Init, kept across objects by the caller (not owned; may be
    // null, and is dropped when it belongs to another tree). Call after Init.
    void SetReadPlan(TypeTreeReadPlan* plan);

    bool IsFailed() const { return m_Failed; }
    bool LastFieldClosed() const { return m_LastFieldClosed; }
    size_t GetFrameDepth() const { return m_Frames.size(); }
    const TypeTreeReaderFrame* GetCurrentFrame() const
    {
        return m_Frames.empty() ? nullptr : &m_Frames.back();
    }
    ArrayReadPosition* GetCurrentArray() { return m_Arrays.empty() ? nullptr : &m_Arrays.back(); }
    CachedReader& GetCachedReader() { return m_Cache; }
    MemLabelId GetMemoryLabel() const { return m_Label; }
    int64_t GetStartPosition() const { return m_Start; }
    int64_t GetSize() const { return m_Size; }

    // ---- The member-template API shared by the transfer kinds (TransferBase.h) ----
    static constexpr bool IsReading() { return true; }
    static constexpr bool IsTypeCheckedRead() { return true; }
    bool IsOldVersion(int16_t version) const { return StoredVersionEquals(version); }
    bool IsVersionSmallerOrEqual(int16_t version) const { return StoredVersionAtMost(version); }
    bool IsCurrentVersion() const { return StoredVersionIsCurrent(); }
    // Positions come from the stored tree, so there is nothing to align.
    void Align() {}

    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = kNoTransferMetaFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }

    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                uint32_t = kNoTransferMetaFlags)
    {
        ConversionFunction conversion = nullptr;
        // A StreamingInfo is read by its fields whatever its stored type name.
        constexpr bool acceptAnyType = std::is_same_v<T, StreamingInfo>;
        int result;
        if constexpr (SerializeTraits<T>::kIsBasicType && !acceptAnyType)
        {
            // A basic value stored as it is asked for: read where it lies, with no frame to open and close.
            int64_t position = 0;
            result = BeginBasicField(name, typeName, &conversion, position);
            if (result == kTypeTreeReaderBasicAt)
            {
                ReadBasicValueAt(data, position);
                return;
            }
        }
        else
            result = BeginTransfer(name, typeName, &conversion, acceptAnyType);
        if (result == kTypeTreeReaderNotFound)
            return;
        if (result == kTypeTreeReaderConverted)
        {
            if (conversion != nullptr)
                ConvertInto(data, conversion);
        }
        else
            SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    // A basic value at a position BeginBasicField handed out, read as TransferBasicData reads it in its
    // frame; the field is closed.
    template <class T>
    void ReadBasicValueAt(T& data, int64_t position)
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t stored = 0;
            if (ReadInlineAt<1>(&stored, position))
                data = stored != 0;
        }
        else
            ReadInlineAt<sizeof(T)>(&data, position);
        m_LastFieldClosed = true;
    }

    // A basic value at the current frame's byte position.
    template <class T>
    void TransferBasicData(T& data)
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t stored = 0;
            if (ReadFieldInline<1>(&stored))
                data = stored != 0;
        }
        else
            ReadFieldInline<sizeof(T)>(&data);
    }

    // An "Array" node: the count, then the elements (see the array protocol in the source).
    template <class Container>
    void TransferSTLStyleArray(Container& data, uint32_t = kNoTransferMetaFlags)
    {
        using Element = typename Container::value_type;
        int32_t count = static_cast<int32_t>(data.size());
        if (BeginArrayTransfer(CommonString::kArray, CommonString::kArray, count) == kTypeTreeReaderNotFound)
            return;
        size_t wanted = static_cast<size_t>(count);
        data.resize(wanted);
        if (data.size() == wanted && wanted != 0)
            TransferArrayElements<Element>(&data[0], wanted);
        EndArrayTransfer();
    }

    // A PPtr: "m_FileID" and "m_PathID", resolved as the other reads do.
    template <class PPtrType>
    void TransferPPtr(PPtrType& data)
    {
        ReadProduceMode produceMode = ReadProduceMode::kLoad;
        int32_t instanceID = ReadPPtrInstanceID(produceMode);
        data.AssignCheckedForRead(instanceID, produceMode);
        // Stored, but nothing of the reference's class could be had for it.
        if (instanceID != 0 && data.GetInstanceID() == 0)
            ++m_UnresolvedPPtrCount;
    }

    // Typeless data: the stored count of the "TypelessData" array (0 when not stored or corrupt), then its
    // bytes, read from right after the count.
    template <class Count>
    void TransferTypeless(Count* byteCount, const char* name, uint32_t = kNoTransferMetaFlags)
    {
        *byteCount = static_cast<Count>(TypelessSafeRead(name));
    }
    void TransferTypelessData(size_t byteCount, void* data, uint32_t = kNoTransferMetaFlags);

    // References read so far whose stored identifier (non-zero path ID) named nothing this file can
    // reach; they read as null.
    size_t GetUnresolvedPPtrCount() const { return m_UnresolvedPPtrCount; }

private:
    // ReadValueAt for a value in the locked block of a file in this byte order: a plain copy.
    template <size_t kWidth>
    bool ReadInlineAt(void* destination, int64_t position)
    {
        if (!m_Failed && !ConvertEndianess() && position >= m_Start &&
            position <= m_Start + m_Size - static_cast<int64_t>(kWidth) &&
            m_Cache.TryReadInBlock(destination, static_cast<size_t>(position), kWidth))
            return true;
        return ReadValueAt(destination, position, kWidth);
    }
    // ReadFieldValue for a field in the locked block of a file in this byte order: a plain copy.
    template <size_t kWidth>
    bool ReadFieldInline(void* destination)
    {
        if (!m_Frames.empty() && !m_Failed && !ConvertEndianess())
        {
            const int64_t position = m_Frames.back().bytePosition;
            if (position >= m_Start && position <= m_Start + m_Size - static_cast<int64_t>(kWidth) &&
                m_Cache.TryReadInBlock(destination, static_cast<size_t>(position), kWidth))
                return true;
        }
        return ReadFieldValue(destination, kWidth);
    }

    template <class T>
    void ConvertInto(T& data, ConversionFunction conversion)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t converted = data ? 1 : 0;
            if (conversion(&converted, *this))
                data = converted != 0;
        }
        else
            conversion(&data, *this);
    }

    template <class Element>
    void TransferArrayElements(Element* elements, size_t count)
    {
        ConversionFunction conversion = nullptr;
        int result =
            BeginTransfer(CommonString::kData, SerializeTraits<Element>::GetTypeString(), &conversion, false);
        ResetArrayCounter();
        if (result == kTypeTreeReaderFoundFixedSize)
        {
            if constexpr (SerializeTraits<Element>::kAllowBulkCopy && SerializeTraits<Element>::kIsBasicType)
            {
                if ((sizeof(Element) == 1 || !ConvertEndianess()) &&
                    ReadFixedElementsInPlace(elements, count, sizeof(Element)))
                {
                    EndTransfer();
                    return;
                }
            }
            int64_t first = CurrentFramePosition();
            for (size_t i = 0; i < count; ++i)
            {
                SelectFixedElement(first, i);
                SerializeTraits<Element>::Transfer(elements[i], *this);
            }
            EndTransfer();
            return;
        }
        if (result == kTypeTreeReaderFound)
        {
            // The stored element's whole subtree has a fixed size: the element frame stays open and is
            // pointed at each element in turn, as a fresh lookup of "data" would open it.
            const int64_t stride = PlannedElementStride();
            if (stride >= 0)
            {
                const char* typeName = SerializeTraits<Element>::GetTypeString();
                const int64_t first = CurrentFramePosition();
                for (size_t i = 0; i < count; ++i)
                {
                    SelectPlannedElement(first, stride, i, typeName);
                    SerializeTraits<Element>::Transfer(elements[i], *this);
                }
                EndTransfer();
                return;
            }
        }
        if (result != kTypeTreeReaderNotFound)
            EndTransfer();
        for (size_t i = 0; i < count; ++i)
            Transfer(elements[i], CommonString::kData);
    }

    // Array helpers: the element counter back to 0; point the open element frame at element i.
    void ResetArrayCounter();
    void SelectFixedElement(int64_t firstPosition, size_t index);
    // The plan's fixed size of the open element frame's stored subtree, -1 when it has none.
    int64_t PlannedElementStride();
    // Opens the frame at element i of stride bytes the way a lookup of it would.
    void SelectPlannedElement(int64_t firstPosition, int64_t stride, size_t index, const char* typeName);
    int64_t CurrentFramePosition() const;
    // Reads a whole run of fixed-size elements in one copy; false when their stored size differs.
    bool ReadFixedElementsInPlace(void* destination, size_t count, size_t elementSize);
    int32_t ReadPPtrInstanceID(ReadProduceMode& produceMode);
    int64_t TypelessSafeRead(const char* name);

    size_t m_UnresolvedPPtrCount = 0;

    // The child named name (or, withRenames, a former name of it) from the frame's resume point, or from its
    // first child withRenames; null when none. position receives the child's data position.
    TypeTreeIterator FindChild(const TypeTreeReaderFrame& frame, const char* name, bool withRenames,
                               int64_t& position);
    // FindChild without renames, kept small for the common lookup.
    TypeTreeIterator ResumeScan(const TypeTreeReaderFrame& frame, const char* name, int64_t& position);
    bool LocateArrayElement(TypeTreeIterator element, int64_t& position);
    bool SkipStoredField(TypeTreeIterator node, int64_t& position);
    bool SkipElements(TypeTreeIterator element, int64_t count, int64_t& position);
    bool ReadStoredInt32(int64_t position, int32_t& value);
    bool CheckRange(int64_t position, int64_t count);
    bool PushFrame(TypeTreeIterator node, const char* typeName, int64_t position);
    // BeginTransfer through the plan's field map for a field found from the frame's resume point on;
    // kPlannedLookupMissed when the map has no answer (not found there, or no map), so that the general
    // search decides. Otherwise the result, with the same frames, positions and failures.
    static constexpr int kPlannedLookupMissed = -2;
    int PlannedLookup(const char* name, const char* typeName, ConversionFunction* outConversion,
                      bool acceptAnyType, int64_t* basicPosition);
    int Lookup(const char* name, const char* typeName, ConversionFunction* outConversion, bool acceptAnyType,
               int64_t* basicPosition);
    int OpenRoot(const char* name, const char* typeName);
    int MappedLookup(const char* name, const char* typeName, ConversionFunction* outConversion,
                     bool acceptAnyType, int64_t* basicPosition);
    // The lookup past the root when the map has no answer: known misses, the resumed scan, the search
    // with renames.
    int SearchField(const char* name, const char* typeName, ConversionFunction* outConversion,
                    bool acceptAnyType);
    TypeTreeIterator FirstChild(TypeTreeIterator node) const;
    TypeTreeIterator NextSibling(TypeTreeIterator node) const;
    // m_Fields from the plan, when its map covers the stored tree.
    void UseFieldMapOf(const TypeTreeReadPlan* plan);
    void Fail(const char* reason);
    // The plan in use: the caller's, else one of the reader's own made on first use (null only when it
    // cannot be made, and then the reader walks the tree as it goes).
    TypeTreeReadPlan* Plan();
    bool IsRecentMiss(size_t node, const char* name, const char* typeName) const;
    void NoteRecentMiss(size_t node, const char* name, const char* typeName);

    CachedReader m_Cache;
    MemLabelId m_Label;
    int64_t m_Start;
    int64_t m_Size;
    TypeTreeIterator m_Root;
    TypeTreeReaderStoredTree m_Stored;
    TypeTreeReaderStack<TypeTreeReaderFrame> m_Frames;
    TypeTreeReaderStack<ArrayReadPosition> m_Arrays;
    const RenamedFieldRegistry* m_Renames;
    TypeTreeReadPlan* m_Plan;
    TypeTreeReadPlan* m_OwnPlan;
    const TypeTreePlannedField* m_Fields; // the plan's field map, null when there is none
    // The last misses of this object's read, in front of the plan's: class code asks for the same few
    // names for every element, so most lookups end here without hashing. Texts are copied (names may
    // come from a reused buffer); longer ones are not kept here.
    static constexpr size_t kRecentMissTextSize = 40;
    struct RecentMiss
    {
        size_t node;
        char name[kRecentMissTextSize];
        char typeName[kRecentMissTextSize];
    };
    static constexpr size_t kRecentMissCount = 8;
    RecentMiss m_RecentMisses[kRecentMissCount]; // emptied by Init; read only once a plan is set
    size_t m_RecentMissNext;
    int64_t m_TypelessPosition;
    size_t m_EmptyElementsTaken; // elements that store nothing accepted in this object's arrays
    size_t m_EmptyElementCap;    // what the object's file still allows of them (Init: unlimited)
    bool m_LastFieldClosed;
    bool m_Failed;
    bool m_Bound;
};

// ---- Stored-node rules (also used by tests) ----

// A node whose stored bytes have a fixed size and no alignment: read in place, addressed by multiplication in
// arrays.
bool TypeTreeNodeIsFixedSize(const TypeTreeNode& node);
// The least number of bytes the node's stored data can occupy (a fixed size, 4 for an array's count, else the
// sum over the children). Bounds counts read from corrupt data.
int64_t TypeTreeMinimumStoredSize(TypeTreeIterator node);

// ---- Named entry points of the checked read ----

// Reads an object: opens the stored root as "Base" with the object's class name (so renames are looked up
// under it), runs the object's checked-read transfer and closes the root. Call after Init.
void TypeTreeReaderTransferObject(TypeTreeReader& reader, Object& object);

void TypeTreeReaderInit(TypeTreeReader& reader, TypeTreeIterator root, CacheReaderBase* backend,
                        int64_t start, int64_t size, uint32_t options, MemLabelId label);
int TypeTreeReaderBeginTransfer(TypeTreeReader& reader, const char* name, const char* typeName,
                                ConversionFunction* outConversion, bool acceptAnyType);
void TypeTreeReaderEndTransfer(TypeTreeReader& reader);
int TypeTreeReaderBeginArrayTransfer(TypeTreeReader& reader, const char* name, const char* typeName,
                                     int32_t& count);
void TypeTreeReaderEndArrayTransfer(TypeTreeReader& reader);
void TypeTreeReaderSetVersion(TypeTreeReader& reader, int16_t version);
void TypeTreeReaderSetFrameTypeName(TypeTreeReader& reader, const char* typeName);
bool StoredVersionEquals(const TypeTreeReader& reader, int32_t version);
bool StoredVersionAtMost(const TypeTreeReader& reader, int32_t version);
bool StoredVersionIsCurrent(const TypeTreeReader& reader);
// The current field's stored value (conversion functions read through this).
bool TypeTreeReaderReadFieldValue(TypeTreeReader& reader, void* destination, size_t width);

// A string stored as an "Array" of "char" (the node named by the caller's enclosing frame): finds the array,
// resizes the string to the stored count and reads the characters.
void TransferStringSafeRead(TypeTreeReader& reader, core::string& data, uint32_t metaFlags);
// The stored count of a "TypelessData" field, or 0 when it is not stored; the data follows.
int64_t TransferTypelessSafeRead(TypeTreeReader& reader, const char* name);
void TransferTypelessDataSafeRead(TypeTreeReader& reader, size_t byteCount, void* data);
// A StreamingInfo field, whatever its stored type name; members not stored keep their values.
void TransferStreamingInfoSafeRead(TypeTreeReader& reader, StreamingInfo& info, const char* name);
