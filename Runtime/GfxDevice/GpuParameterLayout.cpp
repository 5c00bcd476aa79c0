/*
 * Collects a shader's parameters into a layout and serialises their current values into one flat
 * buffer. The Add functions fill the lists, then FinishParameterLayout sorts them and must run
 * before writing. WriteParameterValues emits value groups, textures, buffers and stage bindings,
 * in that order, taking values from the first sheet, then the second, then the device's built-ins.
 * A per-thread cache of resolved places spares repeated draws the look-ups by name. The Apply
 * functions read the texture and stage-binding blocks back and return where the next bytes start.
 */
#include "Runtime/GfxDevice/GpuParameterLayout.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Ends a value group. It cannot be mistaken for a value's header, since a header carries a count
// of at least 1 in its upper half and so is 0x10000 or more.
constexpr uint32_t kGroupEnd = 0xFFFF;
// Name IDs from here on, read as unsigned, are built-in names. The ID -1 also reads as a large
// unsigned number, so tests against this bound have to rule it out separately.
constexpr uint32_t kBuiltinFirst = 0x40000000u;

// These mirror the public source constants, which lets LookUpPublic cast a found source straight
// to ParameterValueSource.
enum ValueSource : int
{
    kSourceFirstSheet = kParameterSourceFirstSheet,
    kSourceSecondSheet = kParameterSourceSecondSheet,
    kSourceBuiltin = kParameterSourceBuiltin,
    kSourceDefault = kParameterSourceNotFound,
};

enum Group : int
{
    kGroupScalar = 0,
    kGroupVector = 1,
    kGroupMatrix = 2,
};
// The 32-bit lanes of one element, giving 4, 16 and 64 bytes. Both tables are indexed by Group and
// must keep its order.
constexpr int kGroupLanes[3] = {1, 4, 16};
constexpr ShaderPropertyKind kGroupKinds[3] = {ShaderPropertyKind::Float, ShaderPropertyKind::Vector,
                                               ShaderPropertyKind::Matrix};

int32_t NameId(const char* name)
{
    // Without a name or a name registry the parameter still enters the layout, under the
    // uninitialized ID.
    if (name == nullptr || !IsPropertyNameRegistryCreated())
        return kFastPropertyNameUninitialized;
    return FastPropertyNameFromString(name);
}

void RecordUsedName(UsedNameSet* usedNames, int32_t id)
{
    if (usedNames == nullptr || (id != -1 && uint32_t(id) >= kBuiltinFirst))
        return;
    // The set is kept sorted and free of duplicates, which this binary search relies on; a caller
    // must not hand in an unsorted one.
    int32_t* at = std::lower_bound(usedNames->begin(), usedNames->end(), id);
    if (at == usedNames->end() || *at != id)
        usedNames->insert(at, id);
}

dynamic_array<ValueParameter>* ValueList(GpuParameterLayout& layout, int constantBufferIndex)
{
    // A negative index means the layout's own values, outside any constant buffer.
    if (constantBufferIndex < 0)
        return &layout.values;
    if (size_t(constantBufferIndex) >= layout.constantBuffers.size())
    {
        ErrorStringMsg("GpuParameterLayout: constant buffer %d does not exist", constantBufferIndex);
        return nullptr;
    }
    return &layout.constantBuffers[constantBufferIndex].values;
}

dynamic_array<StructMember>* MemberList(GpuParameterLayout& layout, int constantBufferIndex, int structIndex)
{
    // Structs exist only inside constant buffers, so a negative buffer index is an error here,
    // unlike in ValueList.
    if (constantBufferIndex < 0 || size_t(constantBufferIndex) >= layout.constantBuffers.size() ||
        structIndex < 0 || size_t(structIndex) >= layout.constantBuffers[constantBufferIndex].structs.size())
    {
        ErrorStringMsg("GpuParameterLayout: struct %d of constant buffer %d does not exist", structIndex,
                       constantBufferIndex);
        return nullptr;
    }
    return &layout.constantBuffers[constantBufferIndex].structs[structIndex].members;
}

// Sorts a value list and answers its three counts.
void SortAndCount(dynamic_array<ValueParameter>& values, int32_t& scalars, int32_t& vectors,
                  int32_t& matrices)
{
    // The counting below needs this order: rows, then columns, then plain before matrix. A 4x4
    // matrix, a 1x4 vector and a 1x1 float come out as float, vector, matrix, giving the counts 1,
    // 1, 1. The sort is stable, so equal shapes keep the order they were added in. A value's
    // position in the sorted list is also what its header stores.
    if (values.size() >= 2)
        std::stable_sort(values.begin(), values.end(),
                         [](const ValueParameter& a, const ValueParameter& b)
                         {
                             if (a.rowCount != b.rowCount)
                                 return a.rowCount < b.rowCount;
                             if (a.columnCount != b.columnCount)
                                 return a.columnCount < b.columnCount;
                             return (a.flags & kValueParameterMatrix) < (b.flags & kValueParameterMatrix);
                         });
    size_t i = 0;
    while (i < values.size() && values[i].columnCount == 1 && (values[i].flags & kValueParameterMatrix) == 0)
        ++i;
    scalars = int32_t(i);
    // Vectors run up to the first entry flagged as a matrix; from there on everything counts as a
    // matrix.
    while (i < values.size() && (values[i].flags & kValueParameterMatrix) == 0)
        ++i;
    vectors = int32_t(i) - scalars;
    matrices = int32_t(values.size() - i);
}

int64_t GroupSize(const dynamic_array<ValueParameter>& values, int32_t scalars, int32_t vectors)
{
    // Starts with the 4 bytes of the end word. Each value then adds a 4-byte header and its
    // elements: a lone scalar and an array of 3 vectors make 4 + 8 + 52 = 64.
    int64_t size = 4;
    for (size_t i = 0; i < values.size(); ++i)
    {
        const int64_t n = values[i].arraySize;
        const int64_t element = int64_t(i) < scalars ? 4 : int64_t(i) < scalars + vectors ? 16 : 64;
        size += n <= 0 ? element + 4 : element * n + 4;
    }
    return size;
}

// Appends to a values buffer through a cursor: room is made ahead (the layout's size when it is
// known) and grown on demand, so a stale layout cannot write past the buffer; Finish trims it.
class ValuesWriter
{
public:
    // Writing starts behind whatever the buffer already holds, so several layouts can be appended
    // to one buffer.
    ValuesWriter(GpuValuesBuffer& buffer, size_t expected) : m_Buffer(buffer), m_Position(buffer.size())
    {
        Grow(expected);
    }
    size_t Position() const { return m_Position; }
    void Word(uint32_t word) { std::memcpy(Take(4), &word, 4); }
    void Bytes(const void* data, size_t size)
    {
        // Null data asks for zeros, which is how the missing elements of a value are written.
        uint8_t* out = Take(size);
        if (data != nullptr)
            std::memcpy(out, data, size);
        else
            std::memset(out, 0, size);
    }
    template <size_t N>
    void Fixed(const void* data)
    {
        std::memcpy(Take(N), data, N);
    }
    // A value's header word and its single element in one move of the cursor.
    template <size_t N>
    void WordAndFixed(uint32_t word, const void* data)
    {
        uint8_t* out = Take(4 + N);
        std::memcpy(out, &word, 4);
        std::memcpy(out + 4, data, N);
    }
    // size bytes at the cursor, for the caller to fill; the cursor moves past them.
    uint8_t* Span(size_t size) { return Take(size); }
    // Takes an offset rather than a pointer, because growing the buffer in between may move its
    // storage. The word must already have been written, as the texture counts are.
    void PutWord(size_t at, uint32_t word) { std::memcpy(m_Buffer.data() + at, &word, 4); }
    // Until this runs the buffer's size includes reserved bytes that hold no content, so a writer
    // has to end with it.
    void Finish() { m_Buffer.resize_uninitialized(m_Position); }

private:
    uint8_t* Take(size_t size)
    {
        // The subtraction cannot wrap: the cursor starts at the buffer's size and moves only after
        // room has been made.
        if (m_Buffer.size() - m_Position < size)
            Grow(size);
        uint8_t* out = m_Buffer.data() + m_Position;
        m_Position += size;
        return out;
    }
    void Grow(size_t size)
    {
        const size_t needed = m_Position + size;
        // At least doubling keeps many small appends cheap. The new bytes are uninitialized, so
        // whatever the cursor passes has to be filled.
        if (needed > m_Buffer.size())
            m_Buffer.resize_uninitialized(std::max(needed, m_Buffer.size() * 2));
    }

    GpuValuesBuffer& m_Buffer;
    size_t m_Position;
};

// The defaults mean "found nowhere". ResolvedFinder depends on this: for a name in neither sheet
// that is not built-in it leaves the record untouched, and the writer then emits zeros.
struct FoundValue
{
    const uint32_t* lanes = nullptr;
    int position = 0;
    int available = 0;
    int source = kSourceDefault;
};

FoundValue LookUpBuiltin(int32_t nameId, Group group)
{
    FoundValue found;
    // A built-in name ID carries its kind in the upper bits and its table index in the lower ones.
    // The kind must fit the requested group, so a built-in vector asked for as a matrix is not
    // found.
    const uint32_t bits = uint32_t(nameId) & ~kFastPropertyNameIndexMask;
    const int index = int(uint32_t(nameId) & kFastPropertyNameIndexMask);
    if (!IsGfxDeviceCreated())
        return found;
    const BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    if (bits == kFastPropertyNameBuiltinMatrix && group == kGroupMatrix && index < kBuiltinMatrixCount)
    {
        found.lanes = reinterpret_cast<const uint32_t*>(builtins.matrices[index].m_Data);
        // Limits the array to the table's end: a declared size of 8 starting at the second-last
        // matrix leaves 2 available.
        found.available = std::min(GetBuiltinMatrixArraySize(index), kBuiltinMatrixCount - index);
    }
    else if (bits == kFastPropertyNameBuiltinVector && group == kGroupVector && index < kBuiltinVectorCount)
    {
        found.lanes = reinterpret_cast<const uint32_t*>(&builtins.vectors[index].x);
        found.available = std::min(GetBuiltinVectorArraySize(index), kBuiltinVectorCount - index);
    }
    else
        return found;
    found.position = index;
    found.source = kSourceBuiltin;
    return found;
}

// Fills found field by field: assembling and returning the record through memory stalls the
// writer's loop on every value.
// The kind is a constant of the caller's group, so the sheet's kind checks fold away.
template <ShaderPropertyKind kind>
bool LookUpSheet(const ShaderPropertySheet* sheet, int source, int32_t nameId, FoundValue& found)
{
    int available = 0, position = 0;
    const uint32_t* lanes = sheet != nullptr ? sheet->GetValue(nameId, kind, &available, &position) : nullptr;
    // A miss leaves found as it was, so the caller can go on to the next sheet with the same
    // record.
    if (lanes == nullptr)
        return false;
    found.lanes = lanes;
    found.available = available;
    found.position = position;
    found.source = source;
    return true;
}

template <Group group>
void LookUp(const ParameterLookup& lookup, int32_t nameId, FoundValue& found)
{
    constexpr ShaderPropertyKind kind = kGroupKinds[group];
    // The first sheet hides the second, and both hide the built-ins. FindSheetTexture and
    // PropertyLookupBuffer search the sheets in the same order.
    if (LookUpSheet<kind>(lookup.firstSheet, kSourceFirstSheet, nameId, found) ||
        LookUpSheet<kind>(lookup.secondSheet, kSourceSecondSheet, nameId, found))
        return;
    if (uint32_t(nameId) >= kBuiltinFirst && nameId != -1)
    {
        found = LookUpBuiltin(nameId, group);
        if (found.source == kSourceBuiltin)
            return;
    }
    // Found nowhere: zero, as the lookups answer (the writer zero-fills what is not available).
    found.lanes = nullptr;
    found.available = 0;
    found.position = 0;
    found.source = kSourceDefault;
}

// One group's values (the list is sorted by group): the element size is a constant, so the common
// single value is one fixed-size move together with its header. find(i, p, found) answers where value
// i is (the look-ups by name, or the places resolved for the sheets' layouts).
template <Group group, class Find>
void WriteGroupRange(const dynamic_array<ValueParameter>& values, size_t begin, size_t end,
                     const ParameterLookup& lookup, ValuesWriter& buffer, Find find)
{
    constexpr size_t kElementBytes = size_t(kGroupLanes[group]) * 4;
    for (size_t i = begin; i < end; ++i)
    {
        const ValueParameter& p = values[i];
        // A size of 0 or less marks a value that is not an array and counts as one element. The
        // upper limit keeps the count inside the header's 16 bits.
        const uint32_t n = p.arraySize <= 0 ? 1u : uint32_t(std::min(p.arraySize, 0xFFFF));
        FoundValue found;
        find(i, p, found);
        // Count above, list position below: an array of 3 at position 5 has the header 0x00030005.
        const uint32_t header = (n << 16) | uint32_t(i & 0xFFFF);
        // The offset of the elements, behind the header; a value patch points here.
        const size_t first = buffer.Position() + 4;
        // What the source lacks is filled with zeros further down: an array of 4 with 2 elements
        // available gets 2 copied and 2 zeroed. The space a value takes therefore depends on the
        // layout alone and not on the sheets.
        const uint32_t copied =
            found.lanes != nullptr ? std::min(n, uint32_t(std::max(found.available, 0))) : 0u;
        if (copied == 1 && n == 1)
            buffer.WordAndFixed<kElementBytes>(header, found.lanes);
        else
        {
            buffer.Word(header);
            if (copied != 0)
                buffer.Bytes(found.lanes, copied * kElementBytes);
            if (copied != n)
                buffer.Bytes(nullptr, (n - copied) * kElementBytes);
        }
        // Whatever did not come from the first sheet is noted for patching. That includes values
        // found nowhere, which RecordTexturePatch leaves out for textures.
        if (lookup.patchRecorder != nullptr && found.source != kSourceFirstSheet)
        {
            ValuePatch patch;
            patch.bufferOffset = lookup.patchBase + int32_t(first);
            patch.nameId = p.nameId;
            patch.sourcePosition = found.position;
            patch.availableCount = uint16_t(std::max(found.available, 0));
            patch.arraySize = uint16_t(n);
            lookup.patchRecorder->values[group].push_back(patch);
            // This total counts elements, not values, so an array of 3 adds 3.
            lookup.patchRecorder->valueTotals[group] += int32_t(n);
        }
    }
}

Group GroupOf(size_t position, int32_t scalars, int32_t vectors)
{
    if (int64_t(position) < scalars)
        return kGroupScalar;
    return int64_t(position) < int64_t(scalars) + vectors ? kGroupVector : kGroupMatrix;
}

// The ends of a value list's scalars and vectors: [0, scalars) scalars, then vectors, then matrices
// (counts outside the list are clamped to it, as GroupOf answers for each position).
void GroupEnds(size_t size, int32_t scalars, int32_t vectors, size_t& scalarEnd, size_t& vectorEnd)
{
    const int64_t total = int64_t(size);
    const int64_t scalarsEnd = std::clamp<int64_t>(scalars, 0, total);
    scalarEnd = size_t(scalarsEnd);
    // The lower bound stops the ranges from running backwards. With 3 values, 2 scalars and a
    // vector count of 5, the ends are 2 and 3 and no matrices remain.
    vectorEnd = size_t(std::clamp<int64_t>(int64_t(scalars) + vectors, scalarsEnd, total));
}

// The values in their groups; finder.template Find<group>() makes the group's find (see
// WriteGroupRange).
template <class Finder>
void WriteValueGroup(const dynamic_array<ValueParameter>& values, int32_t scalars, int32_t vectors,
                     const ParameterLookup& lookup, ValuesWriter& buffer, Finder& finder)
{
    size_t scalarEnd = 0, vectorEnd = 0;
    GroupEnds(values.size(), scalars, vectors, scalarEnd, vectorEnd);
    // The three ranges share one numbering, so a header's position counts from the start of the
    // list and not of the group.
    WriteGroupRange<kGroupScalar>(values, 0, scalarEnd, lookup, buffer, finder.template Find<kGroupScalar>());
    WriteGroupRange<kGroupVector>(values, scalarEnd, vectorEnd, lookup, buffer,
                                  finder.template Find<kGroupVector>());
    WriteGroupRange<kGroupMatrix>(values, vectorEnd, values.size(), lookup, buffer,
                                  finder.template Find<kGroupMatrix>());
    // Moves a finder that keeps an array of places on to the next list, whose positions start at 0
    // again.
    finder.Next(values.size());
    buffer.Word(kGroupEnd);
}

// Calls list(values, scalars, vectors) for each value list of the layout in the order the buffer
// holds them, and other() for a constant buffer of another kind (its group is the end word alone).
template <class List, class Other>
void ForEachValueList(const GpuParameterLayout& layout, List list, Other other)
{
    // The slot's array of places has no list boundaries of its own. Resolving, replaying and
    // counting all walk the lists through here, so their positions agree; a different order in one
    // of them would pair values with the wrong places.
    list(layout.values, layout.scalarCount, layout.vectorCount);
    for (const ConstantBufferLayout& cb : layout.constantBuffers)
    {
        if (cb.kind != kConstantBufferOrdinary)
            other();
        else
            list(cb.values, cb.scalarCount, cb.vectorCount);
    }
}

// Finds every value by its name.
struct NameFinder
{
    const ParameterLookup& lookup;
    template <Group group>
    auto Find()
    {
        return [this](size_t, const ValueParameter& p, FoundValue& found)
        { LookUp<group>(lookup, p.nameId, found); };
    }
    void Next(size_t) {}
};

template <class Finder>
void WriteValueGroups(const GpuParameterLayout& layout, const ParameterLookup& lookup, ValuesWriter& buffer,
                      Finder& finder)
{
    ForEachValueList(
        layout,
        [&](const dynamic_array<ValueParameter>& values, int32_t scalars, int32_t vectors)
        { WriteValueGroup(values, scalars, vectors, lookup, buffer, finder); },
        [&] { buffer.Word(kGroupEnd); });
}

// ---- Places resolved once per layout and pair of sheet layouts ----
// A draw whose layout and sheet layouts are those of an earlier draw on the same thread finds its
// values where that draw found them: the look-ups by name are made once and their places kept in a
// per-thread table of direct-mapped slots keyed by the layout's key and the two sheets' layout
// stamps (a sheet whose layout changed has a new stamp, so nothing resolved against its old layout
// is used again). Names found in neither sheet that are built-in names are looked up among the
// built-ins again on every draw (the device may have come or gone). A layout with more values or
// textures than a slot holds, or without a key, is written through the look-ups alone.
constexpr uint32_t kResolvedSlotBits = 5;
constexpr uint32_t kResolvedMaxValues = 64;
constexpr uint32_t kResolvedMaxTextures = 24;
constexpr uint32_t kResolvedSourceShift = 30;
constexpr uint32_t kResolvedCountShift = 20;
enum ResolvedSource : uint32_t
{
    kResolvedFirstSheet = 0,
    kResolvedSecondSheet = 1,
    kResolvedNeither = 2, // in neither sheet: a built-in name's value is looked up again
};
// ResolvedValue casts a found source into the stored word and ResolvedFinder casts it back, also
// using it as an index into its two bases. Both need the sheet sources to be 0 and 1.
static_assert(kParameterSourceFirstSheet == int(kResolvedFirstSheet) &&
              kParameterSourceSecondSheet == int(kResolvedSecondSheet));

// Stores offsets instead of pointers, so a slot stays usable when a sheet's values change or its
// storage moves while the layout stamp is the same.
struct ResolvedEntry
{
    uint64_t layoutKey;
    uint64_t firstStamp;
    uint64_t secondStamp;
    uint32_t valueCount;
    uint32_t textureCount;
    // The bytes of the value groups; plain: every value a single element (array size 0 or 1) found
    // in a sheet that holds at least one, or found nowhere under a name that is not a built-in one
    // (its value zeros).
    uint32_t valueBytes;
    bool plain;
    // Per value (the layout's own, then each ordinary constant buffer's, in order): the byte offset
    // of its elements in its sheet's values, their count << kResolvedCountShift and the source
    // << kResolvedSourceShift.
    uint32_t values[kResolvedMaxValues];
    // Per texture: the byte offset of its record in its sheet and the source as above; its position
    // (index) in that sheet.
    uint32_t textures[kResolvedMaxTextures];
    int32_t texturePositions[kResolvedMaxTextures];
};
// Being per thread, the slots need no lock. They start with layout key 0, which marks an empty
// slot, because ResolvedSlot turns away layouts with key 0 before comparing.
constinit thread_local ResolvedEntry t_ResolvedEntries[1u << kResolvedSlotBits] = {};

uint64_t SheetStamp(const ShaderPropertySheet* sheet)
{
    // An absent sheet takes part in the slot's key as stamp 0.
    return sheet != nullptr ? sheet->GetLayoutStamp() : 0;
}

bool IsBuiltinName(int32_t nameId)
{
    return uint32_t(nameId) >= kBuiltinFirst && nameId != -1;
}

uint32_t ResolvedWord(uint32_t source, uint32_t offset, uint32_t count)
{
    // The source takes the top two bits, the count starts at bit 20 and the byte offset lies
    // below. Second sheet, count 2 and offset 64 give 0x40000000 | 0x00200000 | 0x40 = 0x40200040.
    // Nothing is masked here, so the arguments must already fit their fields.
    return source << kResolvedSourceShift | count << kResolvedCountShift | offset;
}

uint32_t ResolvedValue(const FoundValue& found)
{
    // A sheet position counts 4-byte lanes, hence the factor 4; ResolvedFinder divides by 4 again
    // to report the same position.
    if (found.source == kSourceFirstSheet || found.source == kSourceSecondSheet)
        return ResolvedWord(uint32_t(found.source), uint32_t(found.position) * 4u,
                            uint32_t(found.available) & kShaderPropertyArraySizeMask);
    return ResolvedWord(kResolvedNeither, 0, 0);
}

// Records each value's place as the look-ups find it, and whether all are plain.
struct ResolvingFinder
{
    const ParameterLookup& lookup;
    uint32_t* out;
    bool plain = true;
    template <Group group>
    auto Find()
    {
        return [this](size_t i, const ValueParameter& p, FoundValue& found)
        {
            // Uses the normal look-up and only notes its outcome, so the draw that fills a slot
            // writes the same bytes as one without a slot.
            LookUp<group>(lookup, p.nameId, found);
            out[i] = ResolvedValue(found);
            const bool inSheet = out[i] >> kResolvedSourceShift != kResolvedNeither;
            // An entry of no elements (an unflattened sheet may hold one) writes zeros.
            if (p.arraySize > 1 || (inSheet && found.available < 1) || (!inSheet && IsBuiltinName(p.nameId)))
                plain = false;
        };
    }
    void Next(size_t count) { out += count; }
};

// Finds each value at its resolved place in the sheets' current values.
struct ResolvedFinder
{
    const uint32_t* resolved;
    const uint8_t* bases[2];
    template <Group group>
    auto Find()
    {
        return [this](size_t i, const ValueParameter& p, FoundValue& found)
        {
            const uint32_t word = resolved[i];
            const uint32_t source = word >> kResolvedSourceShift;
            // Only the place is remembered. The lanes are read from the sheet's current values, so
            // a value changed since the slot was filled comes through.
            if (source <= kResolvedSecondSheet)
            {
                const uint32_t offset = word & kShaderPropertyOffsetMask;
                found.lanes = reinterpret_cast<const uint32_t*>(bases[source] + offset);
                found.available = int((word >> kResolvedCountShift) & kShaderPropertyArraySizeMask);
                found.position = int(offset / 4);
                found.source = int(source);
            }
            else if (IsBuiltinName(p.nameId))
                found = LookUpBuiltin(p.nameId, group);
        };
    }
    void Next(size_t count) { resolved += count; }
};

// The values a layout writes through its value groups.
size_t ValueCount(const GpuParameterLayout& layout)
{
    // Counts the lists that are written value by value; constant buffers of other kinds take no
    // places in a slot.
    size_t count = 0;
    ForEachValueList(
        layout,
        [&](const dynamic_array<ValueParameter>& values, int32_t, int32_t) { count += values.size(); },
        [] {});
    return count;
}

// One group of plain values (single elements, each in a sheet or nowhere) from their resolved places.
template <Group group>
uint8_t* WritePlainRange(size_t begin, size_t end, const uint32_t* resolved, const uint8_t* first,
                         const uint8_t* second, uint8_t* out)
{
    constexpr size_t kElementBytes = size_t(kGroupLanes[group]) * 4;
    for (size_t i = begin; i < end; ++i)
    {
        // The count is fixed at 1 because plain values are single elements. The bytes have to
        // match what WriteGroupRange writes for such a value: header, then element or zeros.
        const uint32_t header = (1u << 16) | uint32_t(i & 0xFFFF);
        const uint32_t word = resolved[i];
        std::memcpy(out, &header, 4);
        const uint32_t source = word >> kResolvedSourceShift;
        if (source <= kResolvedSecondSheet)
            std::memcpy(out + 4,
                        (source == kResolvedFirstSheet ? first : second) + (word & kShaderPropertyOffsetMask),
                        kElementBytes);
        else
            std::memset(out + 4, 0, kElementBytes);
        // The output is advanced without a bounds check, so the caller must have reserved the
        // entry's whole valueBytes.
        out += 4 + kElementBytes;
    }
    return out;
}

// The value groups of a layout whose values are all plain, into the entry's valueBytes at out: the
// bytes WriteValueGroups writes for them.
void WritePlainValues(const GpuParameterLayout& layout, const ResolvedEntry& entry, const uint8_t* first,
                      const uint8_t* second, uint8_t* out)
{
    const uint32_t* resolved = entry.values;
    const uint32_t end = kGroupEnd;
    // The lambdas share out and resolved by reference, so each list goes on where the last one
    // stopped in both the output and the stored places.
    ForEachValueList(
        layout,
        [&](const dynamic_array<ValueParameter>& values, int32_t scalars, int32_t vectors)
        {
            size_t scalarEnd = 0, vectorEnd = 0;
            GroupEnds(values.size(), scalars, vectors, scalarEnd, vectorEnd);
            out = WritePlainRange<kGroupScalar>(0, scalarEnd, resolved, first, second, out);
            out = WritePlainRange<kGroupVector>(scalarEnd, vectorEnd, resolved, first, second, out);
            out = WritePlainRange<kGroupMatrix>(vectorEnd, values.size(), resolved, first, second, out);
            // Does the same job as a finder's Next: the next list's positions start at 0 again.
            resolved += values.size();
            std::memcpy(out, &end, 4);
            out += 4;
        },
        [&]
        {
            std::memcpy(out, &end, 4);
            out += 4;
        });
}

void WriteValueGroupFromSheet(const dynamic_array<ValueParameter>& values, int32_t scalars, int32_t vectors,
                              const ShaderPropertySheet& sheet, ValuesWriter& buffer)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        const ValueParameter& p = values[i];
        const Group group = GroupOf(i, scalars, vectors);
        int count = 0;
        const uint32_t* lanes = sheet.GetValue(p.nameId, kGroupKinds[group], &count, nullptr);
        // A value the sheet lacks is left out instead of zeroed, so this form is sparse. The
        // position in each header still tells which values are present.
        if (lanes == nullptr || count <= 0)
            continue;
        const uint32_t n = p.arraySize <= 0 ? 1u : uint32_t(std::min(p.arraySize, 0xFFFF));
        // An array is cut to what the sheet holds: 4 declared and 2 present gives a header count
        // of 2 and no padding.
        const uint32_t c = std::min(n, uint32_t(count));
        buffer.Word((c << 16) | uint32_t(i & 0xFFFF));
        buffer.Bytes(lanes, c * size_t(kGroupLanes[group]) * 4);
    }
    buffer.Word(kGroupEnd);
}

// A texture taken from the second sheet or a built-in slot is patched when a recording replays.
void RecordTexturePatch(const ParameterLookup& lookup, const TextureParameter& p, int source, int position,
                        size_t bufferPosition)
{
    // Textures from the first sheet and those found nowhere are not patched.
    if (lookup.patchRecorder == nullptr || (source != kSourceSecondSheet && source != kSourceBuiltin))
        return;
    TexturePatch patch;
    // The position must be taken before the record is appended, as the patch refers to the start
    // of the record.
    patch.bufferOffset = lookup.patchBase + int32_t(bufferPosition);
    // A built-in texture is keyed by its slot with the two top bits set, so slot 3 gives
    // 0xC0000003; other textures keep their name ID.
    patch.key = source == kSourceBuiltin ? int32_t(uint32_t(position) | 0xC0000000u) : p.nameId;
    patch.sourcePosition = position;
    patch.index = p.index;
    patch.samplerIndex = p.samplerIndex;
    lookup.patchRecorder->textures.push_back(patch);
    ++lookup.patchRecorder->textureCount;
}

GfxTextureParam MakeTextureRecord(const TextureParameter& p, TextureID texture)
{
    GfxTextureParam record;
    record.index = p.index;
    record.samplerIndex = p.samplerIndex;
    record.flags = p.multisampled ? 1u : 0u;
    record.textureID = texture;
    return record;
}
} // namespace

void InitGpuParameterLayout(GpuParameterLayout& layout)
{
    layout = GpuParameterLayout();
}

void DestroyGpuParameterLayout(GpuParameterLayout& layout)
{
    layout = GpuParameterLayout();
}

void AddValueParameter(GpuParameterLayout& layout, const char* name, int index, int arraySize, int type,
                       int columnCount, int constantBufferIndex, int structIndex, UsedNameSet* usedNames)
{
    // A layout under change must not use places resolved for its earlier lists. Key 0 keeps it out
    // of the slots until FinishParameterLayout gives it a new key, and it is cleared even if the
    // parameter is then refused.
    layout.resolveKey = 0;
    const int32_t id = NameId(name);
    if (structIndex == -1)
    {
        dynamic_array<ValueParameter>* list = ValueList(layout, constantBufferIndex);
        if (list == nullptr)
            return;
        // One row and no flags make this a scalar or a vector for SortAndCount, depending on the
        // column count.
        list->push_back(ValueParameter{id, index, arraySize, type, 1, uint8_t(columnCount), 0});
    }
    else
    {
        dynamic_array<StructMember>* members = MemberList(layout, constantBufferIndex, structIndex);
        if (members == nullptr)
            return;
        // A struct member keeps no array size, so that argument has no effect on this path.
        members->push_back(StructMember{id, index, type, 1, uint8_t(columnCount)});
    }
    RecordUsedName(usedNames, id);
}

void AddMatrixParameter(GpuParameterLayout& layout, const char* name, int index, int arraySize, int type,
                        int rowCount, int columnCount, int constantBufferIndex, int structIndex,
                        uint32_t flags, UsedNameSet* usedNames)
{
    layout.resolveKey = 0;
    const int32_t id = NameId(name);
    if (structIndex != -1)
    {
        dynamic_array<StructMember>* members = MemberList(layout, constantBufferIndex, structIndex);
        if (members == nullptr)
            return;
        members->push_back(StructMember{id, index, type, uint8_t(rowCount), uint8_t(columnCount)});
        RecordUsedName(usedNames, id);
        return;
    }
    int builtin = -1;
    // A per-draw matrix known by name gets its place noted in a slot of its own, apart from the
    // value lists.
    if (FindBuiltinPerDrawMatrixParam(name, builtin) && builtin >= 0 && builtin < 6)
    {
        BuiltinMatrixSlot& slot = layout.builtinMatrices[builtin];
        slot.index = index;
        slot.rowCount = int16_t(rowCount);
        slot.columnCount = int16_t(columnCount);
        slot.flag = (flags & kValueParameterBuiltinFlag) != 0;
        // For a matrix outside the constant buffers the slot's buffer fields stay as they were.
        if (constantBufferIndex >= 0 && size_t(constantBufferIndex) < layout.constantBuffers.size())
        {
            slot.constantBufferNameId = layout.constantBuffers[constantBufferIndex].nameId;
            slot.constantBufferSize = layout.constantBuffers[constantBufferIndex].size;
        }
        // Matrices 0 and 1 live in their slots alone and enter neither the value list nor the used
        // names. Matrices 2 to 5 go on and are also listed as ordinary values.
        if (builtin <= 1)
            return;
    }
    dynamic_array<ValueParameter>* list = ValueList(layout, constantBufferIndex);
    if (list == nullptr)
        return;
    list->push_back(
        ValueParameter{id, index, arraySize, type, uint8_t(rowCount), uint8_t(columnCount), uint8_t(flags)});
    RecordUsedName(usedNames, id);
}

void AddMatrixParameterDefault(GpuParameterLayout& layout, const char* name, int index, int arraySize,
                               int type, int rowCount, int columnCount, int constantBufferIndex,
                               int structIndex, UsedNameSet* usedNames)
{
    // The matrix flag is what makes SortAndCount place the parameter among the matrices; a direct
    // caller of AddMatrixParameter has to pass it itself.
    AddMatrixParameter(layout, name, index, arraySize, type, rowCount, columnCount, constantBufferIndex,
                       structIndex, kValueParameterMatrix, usedNames);
}

void AddTextureParameter(GpuParameterLayout& layout, const char* name, int index, int samplerIndex,
                         bool multisampled, int dimension, UsedNameSet* usedNames)
{
    layout.resolveKey = 0;
    const int32_t id = NameId(name);
    layout.textures.push_back(
        TextureParameter{id, index, samplerIndex, uint8_t(multisampled ? 1 : 0), dimension});
    RecordUsedName(usedNames, id);
}

void AddRandomWriteParameter(GpuParameterLayout& layout, const char* name, int index, int third,
                             UsedNameSet* usedNames)
{
    layout.resolveKey = 0;
    const int32_t id = NameId(name);
    layout.randomWriteTextures.push_back(RandomWriteParameter{id, index, third});
    RecordUsedName(usedNames, id);
}

void AddBufferParameter(GpuParameterLayout& layout, const char* name, int index, UsedNameSet* usedNames,
                        int extra1, int extra2)
{
    layout.resolveKey = 0;
    const int32_t id = NameId(name);
    layout.buffers.push_back(BufferParameter{id, index, extra1, extra2});
    RecordUsedName(usedNames, id);
}

void FinishParameterLayout(GpuParameterLayout& layout)
{
    // Sorting moves values to new positions, so it has to come before any write: headers and
    // resolved places both use the sorted position. The three counts taken here are what later
    // split the list into groups.
    SortAndCount(layout.values, layout.scalarCount, layout.vectorCount, layout.matrixCount);
    int64_t size = GroupSize(layout.values, layout.scalarCount, layout.vectorCount);
    for (ConstantBufferLayout& cb : layout.constantBuffers)
    {
        SortAndCount(cb.values, cb.scalarCount, cb.vectorCount, cb.matrixCount);
        // A constant buffer of another kind contributes only its 4-byte end word.
        size += cb.kind != kConstantBufferOrdinary ? 4 : GroupSize(cb.values, cb.scalarCount, cb.vectorCount);
    }
    size += 16 * int64_t(layout.textures.size()) + 4;
    // The sum is a reservation, not the exact length: a buffer is counted with 20 bytes while
    // WriteParameterValues stores 8 for it. The writer trims what is left over.
    size += 20 * int64_t(layout.buffers.size());
    size += 8 * int64_t(layout.stageBindings.size()) + 4;
    size += 4;
    // The sum is kept in 64 bits and capped, so very large arrays cannot turn the reservation
    // negative.
    layout.valuesSize = int32_t(std::min<int64_t>(size, INT32_MAX));
    // Keys start at 1 because 0 means "no key". Finishing a layout again gives it a fresh key, so
    // slots filled for its earlier state no longer match. Only uniqueness matters, hence the
    // relaxed order.
    static std::atomic<uint64_t> s_NextResolveKey{1};
    layout.resolveKey = s_NextResolveKey.fetch_add(1, std::memory_order_relaxed);
}

namespace
{
// The texture p's place in the lookup's sheets (the first that holds it): its source, the byte offset
// of its record and its index there; false when neither holds it.
bool FindSheetTexture(const TextureParameter& p, const ParameterLookup& lookup, uint32_t& source,
                      uint32_t& recordOffset, int& position)
{
    const ShaderPropertySheet* sheets[2] = {lookup.firstSheet, lookup.secondSheet};
    for (uint32_t s = 0; s < 2; ++s)
    {
        const int index = sheets[s] != nullptr ? sheets[s]->Find(p.nameId, ShaderPropertyKind::Texture) : -1;
        if (index >= 0)
        {
            source = s;
            // The descriptor's offset bits say where the texture's record starts within the
            // sheet's value bytes.
            recordOffset = sheets[s]->GetDescriptors()[size_t(index)] & kShaderPropertyOffsetMask;
            position = index;
            return true;
        }
    }
    // The outputs are untouched on a miss, so callers set the source to kResolvedNeither
    // beforehand.
    return false;
}

TextureID SheetTextureID(const ShaderPropertySheet& sheet, uint32_t recordOffset)
{
    TextureID texture;
    // The ID is read from the sheet at each write, so a texture exchanged under an unchanged
    // layout is picked up even when its place came from a slot.
    std::memcpy(&texture,
                sheet.GetValues().data() + recordOffset + offsetof(ShaderPropertyTexture, textureID),
                sizeof(texture));
    return texture;
}

// A texture found in neither sheet: the device's built-in slot for a built-in texture name.
bool FindBuiltinTexture(const TextureParameter& p, TextureID& texture, int& position)
{
    const uint32_t bits = uint32_t(p.nameId) & ~kFastPropertyNameIndexMask;
    const int builtin = int(uint32_t(p.nameId) & kFastPropertyNameIndexMask);
    // The ID -1 is ruled out first, so that its bits are not taken for a built-in kind and index.
    if (p.nameId == -1 || bits != kFastPropertyNameBuiltinTexture || builtin >= kBuiltinTextureCount ||
        !IsGfxDeviceCreated())
        return false;
    texture = GetGfxDevice().GetBuiltinParamValues().textures[builtin].textureID;
    position = builtin;
    return true;
}

// Appends texture p's record as found (source kSourceDefault: texture 0 and the default noted).
void PutTexture(const TextureParameter& p, const ParameterLookup& lookup, int source, int position,
                TextureID texture, ValuesWriter& buffer, bool* outUsedDefaultTexture)
{
    if (source == kSourceDefault && outUsedDefaultTexture != nullptr)
        *outUsedDefaultTexture = true;
    // The patch is recorded before the record is appended, while the cursor still stands at the
    // record's start.
    if (lookup.patchRecorder != nullptr)
        RecordTexturePatch(lookup, p, source, position, buffer.Position());
    const GfxTextureParam record = MakeTextureRecord(p, texture);
    buffer.Bytes(&record, sizeof(record));
}

// The slot for the layout and the lookup's sheet layouts, its stamps set; hit says whether it holds
// their places already. Null when the layout is not kept (no key, or larger than a slot).
ResolvedEntry* ResolvedSlot(const GpuParameterLayout& layout, const ParameterLookup& lookup, bool& hit)
{
    hit = false;
    if (layout.resolveKey == 0)
        return nullptr;
    // The slot's arrays have fixed sizes, so a larger layout is turned away here before anything
    // could be stored past their ends.
    const size_t valueCount = ValueCount(layout);
    if (valueCount > kResolvedMaxValues || layout.textures.size() > kResolvedMaxTextures)
        return nullptr;
    const uint64_t firstStamp = SheetStamp(lookup.firstSheet);
    const uint64_t secondStamp = SheetStamp(lookup.secondSheet);
    // The products spread the three numbers over the upper bits, and the top 5 bits of the result
    // choose one of 32 slots.
    const uint64_t hash = (layout.resolveKey * 0x9E3779B97F4A7C15ull) ^ (firstStamp * 0xC2B2AE3D27D4EB4Full) ^
                          (secondStamp * 0x165667B19E3779F9ull);
    ResolvedEntry& entry = t_ResolvedEntries[hash >> (64 - kResolvedSlotBits)];
    // The full key and stamps are compared, so two combinations that share a slot cause a miss and
    // an overwrite, not wrong places. The counts are checked as well, which keeps the loops inside
    // what was stored.
    hit = entry.layoutKey == layout.resolveKey && entry.firstStamp == firstStamp &&
          entry.secondStamp == secondStamp && entry.valueCount == valueCount &&
          entry.textureCount == layout.textures.size();
    if (!hit)
    {
        // Holds nothing until the places are all resolved.
        entry.layoutKey = 0;
        // On a miss the caller has to resolve values and textures and then set the layout key, or
        // the slot stays empty.
        entry.firstStamp = firstStamp;
        entry.secondStamp = secondStamp;
        entry.valueCount = uint32_t(valueCount);
        entry.textureCount = uint32_t(layout.textures.size());
    }
    return &entry;
}

void ResolveTextures(const GpuParameterLayout& layout, const ParameterLookup& lookup, ResolvedEntry& entry)
{
    for (size_t t = 0; t < layout.textures.size(); ++t)
    {
        uint32_t source = kResolvedNeither, offset = 0;
        int position = 0;
        FindSheetTexture(layout.textures[t], lookup, source, offset, position);
        // A texture in neither sheet is stored as kResolvedNeither with offset 0, and the built-in
        // textures are asked again at each write.
        entry.textures[t] = ResolvedWord(source, offset, 0);
        entry.texturePositions[t] = position;
    }
}
} // namespace

void WriteParameterValues(const GpuParameterLayout& layout, const ParameterLookup& lookup,
                          GpuValuesBuffer& target, bool* outUsedDefaultTexture)
{
    ValuesWriter buffer(target, size_t(std::max(layout.valuesSize, 0)));
    bool hit = false;
    ResolvedEntry* entry = ResolvedSlot(layout, lookup, hit);
    const ShaderPropertySheet* sheets[2] = {lookup.firstSheet, lookup.secondSheet};
    // Three routes lead to the same bytes: by name when there is no slot, from stored places on a
    // hit, and by name while storing the places on a miss. A change to the format has to reach
    // WritePlainValues too, which does not go through WriteGroupRange.
    if (entry == nullptr)
    {
        NameFinder finder{lookup};
        WriteValueGroups(layout, lookup, buffer, finder);
    }
    else if (hit)
    {
        const uint8_t* first = sheets[0] != nullptr ? sheets[0]->GetValues().data() : nullptr;
        const uint8_t* second = sheets[1] != nullptr ? sheets[1]->GetValues().data() : nullptr;
        // The plain path records no patches, so a draw with a recorder takes the finder path even
        // when its values are plain.
        if (entry->plain && lookup.patchRecorder == nullptr)
            WritePlainValues(layout, *entry, first, second, buffer.Span(entry->valueBytes));
        else
        {
            ResolvedFinder finder{entry->values, {first, second}};
            WriteValueGroups(layout, lookup, buffer, finder);
        }
    }
    else
    {
        // The buffer may already hold earlier content, so the length of the value groups is
        // measured from here.
        const size_t start = buffer.Position();
        ResolvingFinder finder{lookup, entry->values};
        WriteValueGroups(layout, lookup, buffer, finder);
        ResolveTextures(layout, lookup, *entry);
        entry->valueBytes = uint32_t(buffer.Position() - start);
        entry->plain = finder.plain;
        entry->layoutKey = layout.resolveKey;
    }

    // The count's place is kept with a 0, which stands if the layout has no textures, and is
    // filled in after the records.
    const size_t countAt = buffer.Position();
    buffer.Word(0);
    for (size_t t = 0; t < layout.textures.size(); ++t)
    {
        const TextureParameter& p = layout.textures[t];
        // A resolver takes over the whole search for the texture, so the sheets and built-ins are
        // not consulted here. It receives a record that already has the indices, the flag and no
        // texture.
        if (lookup.resolveTexture != nullptr)
        {
            ResolvedTextureParameter resolved;
            resolved.record = MakeTextureRecord(p, kNoTextureID);
            lookup.resolveTexture(p, lookup, resolved);
            if (resolved.source == kParameterSourceNotFound && outUsedDefaultTexture != nullptr)
                *outUsedDefaultTexture = true;
            RecordTexturePatch(lookup, p, resolved.source, resolved.position, buffer.Position());
            buffer.Bytes(&resolved.record, sizeof(resolved.record));
            continue;
        }
        uint32_t source = kResolvedNeither, offset = 0;
        int position = 0;
        // After a hit and after a miss alike the slot holds the texture places, so the search by
        // name is left to layouts without a slot.
        if (entry != nullptr)
        {
            source = entry->textures[t] >> kResolvedSourceShift;
            offset = entry->textures[t] & kShaderPropertyOffsetMask;
            position = entry->texturePositions[t];
        }
        else
            FindSheetTexture(p, lookup, source, offset, position);
        TextureID texture = kNoTextureID;
        int found = kSourceDefault;
        if (source != kResolvedNeither)
        {
            texture = SheetTextureID(*sheets[source], offset);
            found = int(source);
        }
        else if (FindBuiltinTexture(p, texture, position))
            found = kSourceBuiltin;
        else
            position = 0;
        PutTexture(p, lookup, found, position, texture, buffer, outUsedDefaultTexture);
    }
    if (!layout.textures.empty())
        buffer.PutWord(countAt, uint32_t(layout.textures.size()));

    for (size_t i = 0; i < layout.buffers.size(); ++i)
    {
        const BufferParameter& p = layout.buffers[i];
        intptr_t handle = 0;
        // Buffers have no resolved places and are looked up by name at each write.
        const int source = PropertyLookupBuffer(handle, lookup.firstSheet, lookup.secondSheet, p.nameId);
        if (lookup.patchRecorder != nullptr && source != kSourceFirstSheet)
        {
            BufferPatch patch;
            // A buffer patch points at the start of the two-word record, its index word, whereas a
            // value patch points behind the header.
            patch.bufferOffset = lookup.patchBase + int32_t(buffer.Position());
            patch.nameId = p.nameId;
            patch.sourcePosition = int32_t(i);
            lookup.patchRecorder->buffers.push_back(patch);
            ++lookup.patchRecorder->bufferCount;
        }
        // Each record is the buffer's position in the layout followed by the handle's low 32 bits.
        // Buffers found nowhere are written too, with handle 0.
        buffer.Word(uint32_t(i));
        buffer.Word(uint32_t(handle));
    }
    // Ends the buffer records, which have no count in front; a reader compares the index word with
    // this value.
    buffer.Word(0xFFFFFFFFu);

    buffer.Word(uint32_t(layout.stageBindings.size()));
    for (const GpuStageBinding& binding : layout.stageBindings)
        buffer.Bytes(binding.words, sizeof(binding.words));
    buffer.Finish();
}

void WriteParameterValuesFromSheet(const GpuParameterLayout& layout, const ShaderPropertySheet& sheet,
                                   GpuValuesBuffer& target)
{
    // Nothing is reserved ahead, since how much the sheet holds is not known yet; the writer grows
    // as needed.
    ValuesWriter buffer(target, 0);
    WriteValueGroupFromSheet(layout.values, layout.scalarCount, layout.vectorCount, sheet, buffer);
    for (const ConstantBufferLayout& cb : layout.constantBuffers)
    {
        if (cb.kind == kConstantBufferStereoGlobals)
            buffer.Word(kGroupEnd);
        else
            WriteValueGroupFromSheet(cb.values, cb.scalarCount, cb.vectorCount, sheet, buffer);
    }
    const size_t countAt = buffer.Position();
    buffer.Word(0);
    uint32_t records = 0;
    for (const TextureParameter& p : layout.textures)
    {
        const ShaderPropertyTexture* found = sheet.GetTexture(p.nameId);
        // Besides absent and empty textures, one whose dimension differs from the declared one is
        // left out; a declared dimension of 1 accepts any.
        if (found == nullptr || found->textureID == kNoTextureID ||
            (p.dimension != 1 && found->dimension != p.dimension))
            continue;
        const GfxTextureParam record = MakeTextureRecord(p, found->textureID);
        buffer.Bytes(&record, sizeof(record));
        ++records;
    }
    // Skipped textures make the count smaller than the layout's list, so it is known only now.
    if (records != 0)
        buffer.PutWord(countAt, records);
    for (size_t i = 0; i < layout.buffers.size(); ++i)
    {
        intptr_t handle = 0;
        if (!sheet.GetBuffer(layout.buffers[i].nameId, &handle))
            continue;
        buffer.Word(uint32_t(i));
        buffer.Word(uint32_t(handle));
    }
    buffer.Word(0xFFFFFFFFu);
    // An empty stage-binding block keeps the buffer readable for ApplyStageBindingBlock, which
    // expects a count word.
    buffer.Word(0);
    buffer.Finish();
}

namespace
{
bool ReadBlockCount(const GpuValuesBuffer& buffer, size_t position, size_t recordSize, uint32_t& count)
{
    // The position is compared first, so the subtraction cannot wrap around.
    if (position > buffer.size() || buffer.size() - position < 4)
        return false;
    std::memcpy(&count, buffer.data() + position, 4);
    // The product is formed in 64 bits: 0x10000000 records of 16 bytes would come to 0 in 32 bits
    // and pass the test.
    return uint64_t(count) * recordSize <= buffer.size() - position - 4;
}
} // namespace

size_t ApplyTextureBlock(const GpuValuesBuffer& buffer, size_t position, GfxDevice& device, int stage)
{
    uint32_t count = 0;
    if (!ReadBlockCount(buffer, position, sizeof(GfxTextureParam), count))
    {
        ErrorStringMsg("ApplyTextureBlock: the texture block at %zu does not fit in the values buffer",
                       position);
        // Returning the buffer's end makes a following block read fail as well, because no 4 bytes
        // are left for its count.
        return buffer.size();
    }
    if (count != 0)
    {
        dynamic_array<GfxTextureParam> records(count, kMemTempAlloc);
        // The records are copied into a typed temporary array, because the buffer is raw bytes
        // with no promise of alignment.
        std::memcpy(records.data(), buffer.data() + position + 4, count * sizeof(GfxTextureParam));
        device.SetTextures(stage, int(count), records.data());
    }
    // The position behind the block, where the next read starts; with 16-byte records, 2 textures
    // at position 100 lead to 136.
    return position + 4 + count * sizeof(GfxTextureParam);
}

size_t ApplyStageBindingBlock(const GpuValuesBuffer& buffer, size_t position, GfxDevice& device, int stage)
{
    uint32_t count = 0;
    if (!ReadBlockCount(buffer, position, 8, count))
    {
        ErrorStringMsg(
            "ApplyStageBindingBlock: the stage-binding block at %zu does not fit in the values buffer",
            position);
        return buffer.size();
    }
    if (count != 0)
    {
        dynamic_array<GpuStageBinding> entries(count, kMemTempAlloc);
        // Each entry is two 32-bit words, which is why 8 bytes per entry are copied and the array
        // is passed on as pairs.
        std::memcpy(static_cast<void*>(entries.data()), buffer.data() + position + 4, count * 8);
        device.SetShaderStageBindings(stage, int(count),
                                      reinterpret_cast<const uint32_t(*)[2]>(entries.data()));
    }
    return position + 4 + count * 8;
}

void ResizeStageParameterBlocks(dynamic_array<StageParameterBlock>& list, size_t count)
{
    list.resize(count);
}

namespace
{
// The constant that stands for a missing value: zeros enough for a matrix.
const uint32_t kZeroValue[16] = {};

void LookUpPublic(PropertyLookupResult& result, const ShaderPropertySheet* local,
                  const ShaderPropertySheet* global, int32_t nameId, Group group)
{
    result = PropertyLookupResult();
    // The value pointer is set before any search, so callers can read zeros from it even when
    // nothing is found.
    result.value = kZeroValue;
    // A parameter without a name counts as a literal and is not searched for.
    if (nameId == -1)
    {
        result.source = kParameterSourceLiteral;
        return;
    }
    // A built-in vector serves a float lookup with its first component.
    const bool builtinVector = (uint32_t(nameId) & ~kFastPropertyNameIndexMask) == kFastPropertyNameBuiltinVector;
    FoundValue found;
    const ParameterLookup lookup{local, global, nullptr, 0};
    // The group is switched for the entire look-up, so the sheets are asked for a vector under
    // that name too, and the array size then counts vectors.
    switch (group == kGroupScalar && builtinVector ? kGroupVector : group)
    {
        case kGroupScalar:
            LookUp<kGroupScalar>(lookup, nameId, found);
            break;
        case kGroupVector:
            LookUp<kGroupVector>(lookup, nameId, found);
            break;
        case kGroupMatrix:
            LookUp<kGroupMatrix>(lookup, nameId, found);
            break;
    }
    if (found.source == kSourceDefault || found.lanes == nullptr)
        return;
    // The result borrows the found storage instead of copying it, so it should be used before the
    // sheet or the built-ins change.
    result.value = found.lanes;
    result.offset = found.position;
    result.arraySize = found.available;
    result.source = ParameterValueSource(found.source);
}
} // namespace

void PropertyLookupFloat(PropertyLookupResult& result, const ShaderPropertySheet* local,
                         const ShaderPropertySheet* global, int32_t nameId)
{
    LookUpPublic(result, local, global, nameId, kGroupScalar);
}

void PropertyLookupVector(PropertyLookupResult& result, const ShaderPropertySheet* local,
                          const ShaderPropertySheet* global, int32_t nameId)
{
    LookUpPublic(result, local, global, nameId, kGroupVector);
}

void PropertyLookupMatrix(PropertyLookupResult& result, const ShaderPropertySheet* local,
                          const ShaderPropertySheet* global, int32_t nameId)
{
    LookUpPublic(result, local, global, nameId, kGroupMatrix);
}

ParameterValueSource PropertyLookupBuffer(intptr_t& handle, const ShaderPropertySheet* local,
                                          const ShaderPropertySheet* global, int32_t nameId)
{
    handle = 0;
    if (local != nullptr && local->GetBuffer(nameId, &handle))
        return kParameterSourceFirstSheet;
    if (global != nullptr && global->GetBuffer(nameId, &handle))
        return kParameterSourceSecondSheet;
    // Cleared again so that a miss gives 0 whatever the failed look-ups left in handle.
    handle = 0;
    return kParameterSourceNotFound;
}
