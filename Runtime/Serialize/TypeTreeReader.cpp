/*
 * Reads an object from bytes whose layout a stored type tree describes, so the fields a class asks
 * for may differ from the stored ones in order, name or type. Init binds tree, data range and
 * options; a request then goes through Lookup, which finds the child by name under the top frame,
 * derives its position by skipping the stored siblings before it, and usually pushes a frame that
 * the caller must close. Open arrays have a second stack that tracks the current element. A read
 * plan holds sizes, links and known missing names per tree; without one the nodes are walked. The
 * first failure is logged and ends the read: later lookups find nothing.
 */
#include "Runtime/Serialize/TypeTreeReader.h"

#include <cinttypes>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Utilities/HashFunctions.h"

namespace
{
// m_ByteSize leaves padding out, so a node with either flag can occupy more bytes than it states,
// by an amount that depends on where it starts.
constexpr uint32_t kAlignFlags = kMetaAlignAfter | kMetaChildAligns;

void SwapBytes(uint8_t* bytes, size_t width)
{
    // Swaps from both ends towards the middle: a width of 1 is left as it is, and so is the middle
    // byte of an odd width.
    for (size_t i = 0; i < width / 2; ++i)
    {
        uint8_t t = bytes[i];
        bytes[i] = bytes[width - 1 - i];
        bytes[width - 1 - i] = t;
    }
}

int64_t AlignPosition(int64_t position)
{
    // Rounds up, which the mask can do only for an alignment that is a power of two: with 4,
    // position 13 becomes 16 and 16 stays. The position counts from the start of the backend's
    // data, not of the object.
    return (position + (kTransferAlignment - 1)) & ~static_cast<int64_t>(kTransferAlignment - 1);
}

bool NameIn(const RenamedFieldNameSet* names, const char* name)
{
    // A null set means that no renames are registered, so nothing matches.
    return names != nullptr && names->find(name) != names->end();
}

// Navigation of stored nodes, inlined here because skipping walks it: the same results as TypeTreeIterator's
// members.
inline TypeTreeIterator FirstChildOf(TypeTreeIterator it)
{
    if (it.IsNull())
        return TypeTreeIterator();
    const TypeTreeNode* nodes = it.GetTree()->m_Nodes.data();
    // In depth-first order a first child can only be the very next node. The level sum is an int,
    // so a node at level 255 is compared with 256, which no stored level equals, and has no child.
    const size_t next = it.GetIndex() + 1;
    if (next < it.GetTree()->m_Nodes.size() && nodes[next].m_Level == nodes[it.GetIndex()].m_Level + 1)
        return TypeTreeIterator(it.GetTree(), next);
    return TypeTreeIterator();
}

inline TypeTreeIterator NextSiblingOf(TypeTreeIterator it)
{
    if (it.IsNull())
        return TypeTreeIterator();
    const TypeTreeNode* nodes = it.GetTree()->m_Nodes.data();
    const size_t count = it.GetTree()->m_Nodes.size();
    const uint8_t level = nodes[it.GetIndex()].m_Level;
    // Deeper nodes belong to the starting node's subtree and are passed over; a shallower one ends
    // the parent's subtree. For levels 0 1 2 2 1, the sibling of node 1 is node 4, while node 3
    // has none because node 4 is shallower.
    for (size_t i = it.GetIndex() + 1; i < count; ++i)
    {
        if (nodes[i].m_Level == level)
            return TypeTreeIterator(it.GetTree(), i);
        if (nodes[i].m_Level < level)
            break;
    }
    return TypeTreeIterator();
}

// The same navigation through the reader's fetched arrays (the iterator must lie in that tree), and names:
// out-of-range or unterminated string references read as "". A buffer whose last byte is zero terminates
// every offset inside it, which spares the search for the terminator.
inline const TypeTreeNode& StoredNode(const TypeTreeReaderStoredTree& t, TypeTreeIterator it)
{
    // No null check here, unlike in the navigation functions: the iterator must name a node.
    return t.nodes[it.GetIndex()];
}

inline TypeTreeIterator StoredFirstChild(const TypeTreeReaderStoredTree& t, TypeTreeIterator it)
{
    if (it.IsNull())
        return TypeTreeIterator();
    const size_t next = it.GetIndex() + 1;
    if (next < t.nodeCount && t.nodes[next].m_Level == t.nodes[it.GetIndex()].m_Level + 1)
        return TypeTreeIterator(t.tree, next);
    return TypeTreeIterator();
}

inline TypeTreeIterator StoredNextSibling(const TypeTreeReaderStoredTree& t, TypeTreeIterator it)
{
    if (it.IsNull())
        return TypeTreeIterator();
    const uint8_t level = t.nodes[it.GetIndex()].m_Level;
    for (size_t i = it.GetIndex() + 1; i < t.nodeCount; ++i)
    {
        if (t.nodes[i].m_Level == level)
            return TypeTreeIterator(t.tree, i);
        if (t.nodes[i].m_Level < level)
            break;
    }
    return TypeTreeIterator();
}

inline const char* StoredTreeText(const TypeTreeReaderStoredTree& t, uint32_t reference)
{
    const size_t offset = reference & kTypeTreeStringOffsetMask;
    if ((reference & kTypeTreeCommonStringBit) != 0)
        return offset < kCommonStringBufferSize ? CommonStringBuffer + offset : "";
    // Checked before the pointer is formed, so an empty buffer, whose data pointer may be null, is
    // not indexed. The search for the terminator covers just the bytes from the offset to the
    // buffer's end.
    if (offset >= t.stringsSize)
        return "";
    const char* text = t.strings + offset;
    if (!t.stringsTerminated && std::memchr(text, 0, t.stringsSize - offset) == nullptr)
        return "";
    return text;
}

inline const char* StoredName(const TypeTreeReaderStoredTree& t, TypeTreeIterator it)
{
    return it.IsNull() ? "" : StoredTreeText(t, t.nodes[it.GetIndex()].m_NameStrOffset);
}

inline const char* StoredType(const TypeTreeReaderStoredTree& t, TypeTreeIterator it)
{
    return it.IsNull() ? "" : StoredTreeText(t, t.nodes[it.GetIndex()].m_TypeStrOffset);
}

// Common strings are passed by their shared pointers, so many matches are an address comparison; field
// names are short, so the rest is compared here rather than through a library call.
inline bool SameText(const char* a, const char* b)
{
    if (a == b)
        return true;
    // Both texts run together up to the first difference, and the zero byte counts as a character:
    // "ab" against "abc" stops at zero against 'c' and is unequal. Neither pointer may be null
    // unless both are.
    for (; *a == *b; ++a, ++b)
        if (*a == '\0')
            return true;
    return false;
}
// count > left / perElement (count >= 0, perElement >= 1), without a division when nothing can overflow.
inline bool ExceedsBytesLeft(int64_t count, int64_t perElement, int64_t left)
{
    // Two factors up to INT32_MAX have a product that fits in 64 bits. With 3 elements of 4 bytes
    // and 11 bytes left, 12 > 11 here and 3 > 11 / 4 = 2 below agree. The bytes left can be
    // negative once padding has passed the object's end: -3 / 4 truncates to 0, so a count of 0 is
    // still accepted and 1 is not.
    if (left >= 0 && count <= INT32_MAX && perElement <= INT32_MAX)
        return count * perElement > left;
    return count > left / perElement;
}
} // namespace

template <class T>
bool TypeTreeReaderStack<T>::Grow()
{
    // Doubles the capacity and moves the entries as raw bytes, so the element type must be
    // trivially copyable. When the allocation fails the old block and its entries are unchanged. A
    // successful call moves the entries, so references to them taken earlier are dead.
    const size_t capacity = m_Capacity * 2;
    T* grown = static_cast<T*>(MALLOC_ALIGNED(kMemTempAlloc, capacity * sizeof(T), alignof(T)));
    if (grown == nullptr)
        return false;
    std::memcpy(static_cast<void*>(grown), m_Data, m_Size * sizeof(T));
    // Has to come after the copy, because it may free the old block, and before the two
    // assignments, because it points the stack back at the inline storage and resets the capacity.
    Release();
    m_Data = grown;
    m_Capacity = capacity;
    return true;
}

template <class T>
void TypeTreeReaderStack<T>::Release()
{
    // The inline storage is part of the stack object and must not go to the allocator. The size is
    // not reset here; Grow relies on it staying as it was.
    if (m_Data != reinterpret_cast<T*>(m_Inline))
        FREE_WITH_LABEL(kMemTempAlloc, m_Data);
    m_Data = reinterpret_cast<T*>(m_Inline);
    m_Capacity = kTypeTreeReaderInitialStackCapacity;
}

// Grow and Release are defined in this source file, so other translation units can link against
// them only for the element types instantiated here.
template class TypeTreeReaderStack<TypeTreeReaderFrame>;
template class TypeTreeReaderStack<ArrayReadPosition>;

bool TypeTreeNodeIsFixedSize(const TypeTreeNode& node)
{
    // A one-byte field with kMetaAlignAfter states 1 byte but is followed by padding, so it does
    // not count as fixed: multiplying its size by an index would miss the later elements.
    return node.m_ByteSize >= 0 && (node.m_MetaFlag & kAlignFlags) == 0;
}

int64_t TypeTreeMinimumStoredSize(TypeTreeIterator node)
{
    // A lower bound, used to reject array counts that the remaining bytes cannot hold. Padding is
    // not counted, and an array counts as its 4-byte element count, since it may be empty. A
    // struct of an int and a string whose only child is an array gives 4 + 4 = 8. A variable node
    // without children gives 0, which callers treat as a case of its own.
    const TypeTreeNode& n = node.GetNode();
    if (n.m_ByteSize >= 0 && (n.m_MetaFlag & kMetaChildAligns) == 0)
        return n.m_ByteSize;
    if (n.m_IsArray)
        return 4;
    int64_t total = 0;
    for (TypeTreeIterator child = FirstChildOf(node); !child.IsNull(); child = NextSiblingOf(child))
        total += TypeTreeMinimumStoredSize(child);
    return total;
}

// ---- Read plans ----

namespace
{
// Misses kept per plan: lookups come from class code, so a real file asks for few distinct names; the cap
// bounds what crafted input can make a plan hold.
constexpr size_t kMaxPlanMisses = 4096;

uint64_t GenerationOf(const RenamedFieldRegistry* registry)
{
    // 0 stands for no registry. The added 1 keeps a registry that is still at generation 0
    // distinct from that.
    return registry != nullptr ? registry->GetGeneration() + 1 : 0;
}

uint32_t HashMiss(size_t node, const char* name, const char* typeName)
{
    // Multiplying one hash before the addition makes the order of the two texts count. Equal
    // hashes prove nothing: FindMiss still compares the node and both texts.
    uint32_t hash = HashCString(name) * 31u + HashCString(typeName);
    return HashInteger32(hash ^ static_cast<uint32_t>(node));
}
} // namespace

TypeTreeReadPlan::TypeTreeReadPlan(const TypeTree& tree)
    : m_Tree(&tree), m_FixedSizes(kMemTypeTree), m_MinimumSizes(kMemTypeTree), m_MissSlots(kMemTypeTree),
      m_Misses(kMemTypeTree), m_Texts(kMemTypeTree)
{
    // Bottom-up over the flat depth-first array: walking it backwards, a node's children have all been
    // seen, and their sums wait one level below it.
    const size_t count = tree.m_Nodes.size();
    // The two tables are usable only together, so a failed allocation of either empties both. The
    // field map is not built then either, because the constructor returns early.
    if (!m_FixedSizes.resize(count, int64_t(-1)) || !m_MinimumSizes.resize(count, int64_t(0)))
    {
        m_FixedSizes.clear();
        m_MinimumSizes.clear();
        return;
    }
    struct LevelSums
    {
        int64_t minimum = 0;
        int64_t fixed = 0; // -1 once a child has no fixed size
    };
    // Levels are 8 bits wide, so the slot for the children of a level-255 node is number 256.
    LevelSums sums[257];
    for (size_t i = count; i-- > 0;)
    {
        const TypeTreeNode& n = tree.m_Nodes[i];
        const unsigned level = n.m_Level;
        // Taking the children's sums also clears them, so the sibling that precedes this node
        // starts from zero. Take a variable root with children of 4 and 8 bytes: walking
        // backwards, level 1 collects 8, then 12, and the root takes 12 as both its minimum and
        // its fixed size.
        LevelSums children = sums[level + 1];
        sums[level + 1] = LevelSums();
        int64_t minimum;
        if (n.m_ByteSize >= 0 && (n.m_MetaFlag & kMetaChildAligns) == 0)
            minimum = n.m_ByteSize;
        else if (n.m_IsArray)
            minimum = 4;
        else
            minimum = children.minimum;
        // A node without alignment flags that states -1 can still be fixed when its children are;
        // the plan then has a stride where the node itself claims none. A single array or aligned
        // descendant turns the result into -1, and that spreads upwards through sums that were
        // variable.
        int64_t fixed;
        if (n.m_ByteSize >= 0 && (n.m_MetaFlag & kAlignFlags) == 0)
            fixed = n.m_ByteSize;
        else if (n.m_IsArray || (n.m_MetaFlag & kAlignFlags) != 0 || n.m_ByteSize >= 0)
            fixed = -1;
        else
            fixed = children.fixed;
        m_MinimumSizes[i] = minimum;
        m_FixedSizes[i] = fixed;
        LevelSums& mine = sums[level];
        // Sums saturate rather than wrap: crafted trees can name sizes adding past any real object.
        mine.minimum = minimum > INT64_MAX / 2 - mine.minimum ? INT64_MAX / 2 : mine.minimum + minimum;
        if (mine.fixed >= 0)
            mine.fixed = fixed < 0 || fixed > INT64_MAX / 2 - mine.fixed ? -1 : mine.fixed + fixed;
    }
    BuildFieldMap(tree);
}

void TypeTreeReadPlan::BuildFieldMap(const TypeTree& tree)
{
    // Node indices are stored in 32 bits with kNone reserved, so a tree that large gets no map.
    // The empty map left here or by a failed allocation makes UseFieldMapOf fall back to walking
    // the nodes.
    const size_t count = tree.m_Nodes.size();
    if (count >= TypeTreePlannedField::kNone || !m_Fields.resize_uninitialized(count))
    {
        m_Fields.clear();
        return;
    }
    TypeTreeReaderStoredTree stored;
    stored.tree = &tree;
    stored.nodes = tree.m_Nodes.data();
    stored.nodeCount = count;
    stored.strings = tree.m_StringBuffer.data();
    stored.stringsSize = tree.m_StringBuffer.size();
    stored.stringsTerminated = stored.stringsSize != 0 && stored.strings[stored.stringsSize - 1] == '\0';
    // Next siblings in one forward pass: the open nodes form a stack of rising levels; a node closes every
    // deeper one (nothing after it can be their sibling) and is the next sibling of an open one of its own
    // level. This is what the step-by-step walk finds: the next node of the same level before any of a
    // lower one.
    uint32_t open[257];
    size_t depth = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const TypeTreeNode& n = stored.nodes[i];
        TypeTreePlannedField& field = m_Fields[i];
        // Both texts are kept as pointers into the common buffer or the tree's own string buffer.
        // Adding a name to the tree may move that buffer, so the tree must stay unchanged for as
        // long as the plan is used.
        field.name = StoredTreeText(stored, n.m_NameStrOffset);
        field.type = StoredTreeText(stored, n.m_TypeStrOffset);
        field.nextSibling = TypeTreePlannedField::kNone;
        field.firstChild = i + 1 < count && stored.nodes[i + 1].m_Level == n.m_Level + 1
                               ? static_cast<uint32_t>(i + 1)
                               : TypeTreePlannedField::kNone;
        // -1 tells PlannedLookup that the field cannot be passed by adding a number and has to go
        // through SkipStoredField.
        field.quickSize = n.m_ByteSize >= 0 && (n.m_MetaFlag & kAlignFlags) == 0 ? n.m_ByteSize : -1;
        field.fixedSize = TypeTreeNodeIsFixedSize(n) ? 1 : 0;
        field.isArray = n.m_IsArray != 0 ? 1 : 0;
        // Traced for levels 0 1 2 1: at node 3 the open stack is 0, 1, 2. Node 2 is deeper and is
        // dropped, node 1 has the same level, gets 3 as its next sibling and is popped, and node 3
        // takes its place. The levels on the stack rise strictly, so at most 256 entries are open.
        while (depth != 0 && stored.nodes[open[depth - 1]].m_Level > n.m_Level)
            --depth;
        if (depth != 0 && stored.nodes[open[depth - 1]].m_Level == n.m_Level)
            m_Fields[open[--depth]].nextSibling = static_cast<uint32_t>(i);
        open[depth++] = static_cast<uint32_t>(i);
    }
}

const TypeTreeReadPlan::Miss* TypeTreeReadPlan::FindMiss(size_t node, const char* name, const char* typeName,
                                                         uint32_t hash) const
{
    if (m_MissSlots.empty())
        return nullptr;
    // The mask works because the table starts at 64 slots and only doubles. A slot holds the
    // miss's index plus one, with 0 for empty. NoteMissing keeps at least half of the slots empty,
    // which guarantees that the probe ends.
    const size_t mask = m_MissSlots.size() - 1;
    for (size_t slot = hash & mask; m_MissSlots[slot] != 0; slot = (slot + 1) & mask)
    {
        const Miss& miss = m_Misses[m_MissSlots[slot] - 1];
        if (miss.hash != hash || miss.node != node)
            continue;
        // The two texts lie back to back, each with its zero byte, so one offset is enough to find
        // both.
        const char* storedName = m_Texts.data() + miss.textOffset;
        const char* storedType = storedName + std::strlen(storedName) + 1;
        if (std::strcmp(storedName, name) == 0 && std::strcmp(storedType, typeName) == 0)
            return &miss;
    }
    return nullptr;
}

bool TypeTreeReadPlan::IsKnownMissing(size_t node, const char* name, const char* typeName,
                                      const RenamedFieldRegistry* renames) const
{
    if (m_Misses.empty())
        return false;
    // A miss holds only for the registries it was concluded under. When either one has changed its
    // generation since, a rename may now supply the field, so the answer is no and the caller
    // searches again.
    const Miss* miss = FindMiss(node, name, typeName, HashMiss(node, name, typeName));
    return miss != nullptr && miss->renames == renames && miss->localGeneration == GenerationOf(renames) &&
           miss->globalGeneration == GenerationOf(GetRenamedFieldRegistry());
}

void TypeTreeReadPlan::NoteMissing(size_t node, const char* name, const char* typeName,
                                   const RenamedFieldRegistry* renames)
{
    const uint32_t hash = HashMiss(node, name, typeName);
    if (Miss* known = const_cast<Miss*>(FindMiss(node, name, typeName, hash)))
    {
        // Concluded again under changed registries: the newer conclusion holds.
        known->renames = renames;
        known->localGeneration = GenerationOf(renames);
        known->globalGeneration = GenerationOf(GetRenamedFieldRegistry());
        return;
    }
    // Past the cap the name is simply not remembered: later requests search again and reach the
    // same result, only more slowly.
    if (m_Misses.size() >= kMaxPlanMisses || node > UINT32_MAX)
        return;
    // Keeps the table at most half full. The first miss creates 64 slots; the 33rd finds 32 * 2 >=
    // 64 and doubles them to 128. If the new table cannot be allocated, the old one stays in use
    // and this miss is dropped.
    if (m_Misses.size() * 2 >= m_MissSlots.size())
    {
        dynamic_array<uint32_t> slots(kMemTypeTree);
        if (!slots.resize(m_MissSlots.empty() ? 64 : m_MissSlots.size() * 2, 0u))
            return;
        const size_t mask = slots.size() - 1;
        for (size_t i = 0; i < m_Misses.size(); ++i)
        {
            // The hash stored with each miss is enough to place it again, without touching the
            // texts.
            size_t slot = m_Misses[i].hash & mask;
            while (slots[slot] != 0)
                slot = (slot + 1) & mask;
            slots[slot] = static_cast<uint32_t>(i + 1);
        }
        m_MissSlots.swap(slots);
    }
    const size_t nameLength = std::strlen(name);
    const size_t typeLength = std::strlen(typeName);
    const size_t offset = m_Texts.size();
    if (offset + nameLength + typeLength + 2 > UINT32_MAX ||
        !m_Texts.insert(m_Texts.end(), name, name + nameLength + 1) ||
        !m_Texts.insert(m_Texts.end(), typeName, typeName + typeLength + 1))
    {
        // Cuts off a name that may have been appended before the type name failed, so the text
        // array holds complete pairs only.
        m_Texts.resize(offset);
        return;
    }
    Miss miss;
    miss.node = static_cast<uint32_t>(node);
    miss.hash = hash;
    miss.textOffset = static_cast<uint32_t>(offset);
    miss.renames = renames;
    miss.localGeneration = GenerationOf(renames);
    miss.globalGeneration = GenerationOf(GetRenamedFieldRegistry());
    if (!m_Misses.push_back(miss))
        return;
    const size_t mask = m_MissSlots.size() - 1;
    size_t slot = hash & mask;
    while (m_MissSlots[slot] != 0)
        slot = (slot + 1) & mask;
    // Written last, after text and record exist, so a lookup cannot reach a half-stored miss. The
    // size after push_back is already the index plus one.
    m_MissSlots[slot] = static_cast<uint32_t>(m_Misses.size());
}

// ---- The reader ----

TypeTreeReader::TypeTreeReader()
    : m_Label(kMemTempAlloc), m_Start(0), m_Size(0), m_Renames(nullptr), m_Plan(nullptr), m_OwnPlan(nullptr),
      m_Fields(nullptr), m_RecentMissNext(0), m_TypelessPosition(-1), m_EmptyElementsTaken(0),
      m_EmptyElementCap(SIZE_MAX), m_LastFieldClosed(false), m_Failed(true), m_Bound(false)
{
}

bool TypeTreeReader::IsRecentMiss(size_t node, const char* name, const char* typeName) const
{
    // Short texts compared inline: a library call per entry costs more than the compare.
    for (const RecentMiss& miss : m_RecentMisses)
        if (miss.node == node && miss.name[0] != '\0' && miss.name[0] == name[0] &&
            SameText(miss.name, name) && SameText(miss.typeName, typeName))
            return true;
    return false;
}

void TypeTreeReader::NoteRecentMiss(size_t node, const char* name, const char* typeName)
{
    // The texts are copied into fixed buffers, so the caller's strings need not outlive the call.
    // Names or types that do not fit are left to the plan's own table, and an empty name is
    // refused because it marks an unused entry. When the entries are used up, the oldest is
    // overwritten.
    const size_t nameLength = std::strlen(name);
    const size_t typeLength = std::strlen(typeName);
    if (nameLength == 0 || nameLength >= kRecentMissTextSize || typeLength >= kRecentMissTextSize)
        return;
    RecentMiss& miss = m_RecentMisses[m_RecentMissNext];
    miss.node = node;
    std::memcpy(miss.name, name, nameLength + 1);
    std::memcpy(miss.typeName, typeName, typeLength + 1);
    m_RecentMissNext = (m_RecentMissNext + 1) % kRecentMissCount;
}

TypeTreeReader::~TypeTreeReader()
{
    // The cache is ended only if Init has bound it. A plan given to SetReadPlan is not deleted
    // here; only the one that Plan made belongs to the reader.
    if (m_Bound)
        m_Cache.End();
    DeleteWithLabel(m_OwnPlan, kMemTypeTree);
}

void TypeTreeReader::SetReadPlan(TypeTreeReadPlan* plan)
{
    // A plan for a different tree is ignored, since its node indices would mean other nodes. Call
    // this after Init, which binds the tree compared here and clears the plan.
    m_Plan = plan != nullptr && m_Stored.tree == &plan->GetTree() ? plan : nullptr;
    UseFieldMapOf(m_Plan);
}

TypeTreeReadPlan* TypeTreeReader::Plan()
{
    if (m_Plan != nullptr || m_Stored.tree == nullptr)
        return m_Plan;
    // The reader's own plan survives Init and is used again when the next object has the same
    // tree, so the cost of going over all nodes is paid once. It is made only when first needed.
    if (m_OwnPlan == nullptr || &m_OwnPlan->GetTree() != m_Stored.tree)
    {
        DeleteWithLabel(m_OwnPlan, kMemTypeTree);
        m_OwnPlan = NEW_WITH_LABEL(TypeTreeReadPlan, kMemTypeTree)(*m_Stored.tree);
    }
    // A plan whose size count does not match the tree cannot be indexed by node. Callers take the
    // null result as a request to walk the nodes themselves.
    if (m_OwnPlan != nullptr && m_OwnPlan->MinimumSizeCount() != m_Stored.nodeCount)
        return nullptr;
    m_Plan = m_OwnPlan;
    UseFieldMapOf(m_Plan);
    return m_Plan;
}

void TypeTreeReader::UseFieldMapOf(const TypeTreeReadPlan* plan)
{
    // The map is indexed by node without a further bounds check, so it is accepted only if it
    // covers exactly the nodes of the bound tree. Otherwise m_Fields is null and navigation goes
    // step by step.
    m_Fields = plan != nullptr && plan->FieldCount() == m_Stored.nodeCount && m_Stored.nodeCount != 0
                   ? plan->Fields()
                   : nullptr;
}

void TypeTreeReader::Init(TypeTreeIterator root, CacheReaderBase* backend, int64_t start, int64_t size,
                          uint32_t options, MemLabelId label)
{
    // An earlier binding is ended before anything is overwritten, so one reader can be used for
    // several objects in turn. The state tied to the old object, such as frames, array records,
    // the typeless position and recent misses, is dropped below.
    if (m_Bound)
        m_Cache.End();
    m_Bound = false;
    m_Flags = options;
    m_Label = label;
    m_Root = root;
    m_Stored = TypeTreeReaderStoredTree();
    m_Plan = nullptr;
    m_Fields = nullptr;
    m_RecentMissNext = 0;
    for (RecentMiss& miss : m_RecentMisses)
        miss.name[0] = '\0';
    m_Start = start;
    m_Size = size;
    m_Frames.clear();
    m_Arrays.clear();
    m_TypelessPosition = -1;
    m_EmptyElementsTaken = 0;
    m_EmptyElementCap = SIZE_MAX;
    m_LastFieldClosed = false;
    // Cleared before the checks, because Fail logs only while this is false; a reader fresh from
    // its constructor starts out failed.
    m_Failed = false;
    // The range test is last on purpose: with both numbers known to be non-negative, their
    // unsigned sum cannot wrap. When a check fails the reader stays unbound and failed, so lookups
    // return not found.
    if (root.IsNull() || backend == nullptr || backend->GetBlockSize() == 0 || start < 0 || size < 0 ||
        static_cast<uint64_t>(start) + static_cast<uint64_t>(size) > backend->GetLength())
    {
        Fail("the stored tree, the data or its range is not usable");
        return;
    }
    const TypeTree& tree = *root.GetTree();
    // Raw pointers and sizes are taken from the tree once. Adding nodes or names to it while this
    // reader is bound would leave them stale.
    m_Stored.tree = &tree;
    m_Stored.nodes = tree.m_Nodes.data();
    m_Stored.nodeCount = tree.m_Nodes.size();
    m_Stored.strings = tree.m_StringBuffer.data();
    m_Stored.stringsSize = tree.m_StringBuffer.size();
    m_Stored.stringsTerminated =
        m_Stored.stringsSize != 0 && m_Stored.strings[m_Stored.stringsSize - 1] == '\0';
    m_Cache.InitAt(backend, static_cast<size_t>(start), static_cast<size_t>(size));
    m_Bound = true;
}

void TypeTreeReader::Fail(const char* reason)
{
    // Later failures are mostly consequences of the first, so only the first reason is logged.
    if (!m_Failed)
        ErrorStringMsg("Type-checked read of an object at %" PRId64 " (%" PRId64
                       " bytes) stopped: %s. The stored data or type tree is corrupted.",
                       m_Start, m_Size, reason);
    m_Failed = true;
}

inline bool TypeTreeReader::CheckRange(int64_t position, int64_t count)
{
    if (m_Failed)
        return false;
    // Nothing to read: a position up to 3 bytes past the end after the final padding is harmless.
    if (count == 0)
        return true;
    // The position is tested before it is subtracted, and the count is compared with what remains,
    // so position + count is never formed and cannot overflow. With start 100 and size 20, 4 bytes
    // at 116 just fit; 5 bytes there fail.
    if (count < 0 || position < m_Start || position > m_Start + m_Size || count > m_Start + m_Size - position)
    {
        Fail("a stored field lies outside the object");
        return false;
    }
    return true;
}

bool TypeTreeReader::ReadBytesAt(void* destination, int64_t position, size_t count)
{
    if (count == 0)
        return !m_Failed;
    if (!CheckRange(position, static_cast<int64_t>(count)))
        return false;
    // Serves a read that lies within the block at hand. Otherwise up to 8 bytes go through ReadAt,
    // and longer runs through a seek and a bulk read.
    if (m_Cache.TryReadInBlock(destination, static_cast<size_t>(position), count))
        return true;
    if (count <= sizeof(uint64_t))
        m_Cache.ReadAt(destination, static_cast<size_t>(position), count);
    else
    {
        m_Cache.Seek(static_cast<size_t>(position));
        m_Cache.ReadBulk(destination, count);
    }
    // A cache failure becomes a failure of the reader, so one flag ends the whole read.
    if (m_Cache.IsFailed())
    {
        Fail("the stored data could not be read");
        return false;
    }
    return true;
}

bool TypeTreeReader::ReadFieldValue(void* destination, size_t width)
{
    if (m_Frames.empty())
        return false;
    // Reads at the start of the open field without consulting its node: the width is the caller's
    // claim and has to match what is stored there. Nothing is advanced, so a second call reads the
    // same bytes.
    return ReadValueAt(destination, m_Frames.back().bytePosition, width);
}

bool TypeTreeReader::ReadValueAt(void* destination, int64_t position, size_t width)
{
    if (width > 8)
        return false;
    // Reading into a local buffer leaves the destination untouched when the read fails, and lets
    // the swap take place before the value is visible. The buffer's size is the reason for the
    // limit of 8.
    uint8_t bytes[8];
    if (!ReadBytesAt(bytes, position, width))
        return false;
    if (ConvertEndianess())
        SwapBytes(bytes, width);
    std::memcpy(destination, bytes, width);
    return true;
}

bool TypeTreeReader::ReadStoredInt32(int64_t position, int32_t& value)
{
    uint8_t bytes[4];
    if (!ReadBytesAt(bytes, position, 4))
        return false;
    if (ConvertEndianess())
        SwapBytes(bytes, 4);
    std::memcpy(&value, bytes, 4);
    return true;
}

// Navigation through the field map where there is one (the same results as the step-by-step walk).
inline TypeTreeIterator TypeTreeReader::FirstChild(TypeTreeIterator node) const
{
    if (m_Fields == nullptr || node.IsNull())
        return StoredFirstChild(m_Stored, node);
    const uint32_t child = m_Fields[node.GetIndex()].firstChild;
    return child != TypeTreePlannedField::kNone ? TypeTreeIterator(m_Stored.tree, child) : TypeTreeIterator();
}

inline TypeTreeIterator TypeTreeReader::NextSibling(TypeTreeIterator node) const
{
    if (m_Fields == nullptr || node.IsNull())
        return StoredNextSibling(m_Stored, node);
    const uint32_t next = m_Fields[node.GetIndex()].nextSibling;
    return next != TypeTreePlannedField::kNone ? TypeTreeIterator(m_Stored.tree, next) : TypeTreeIterator();
}

// Skips count elements of a variable-size array element; a count past the bytes left fails. An element
// that can occupy no bytes moves the position only by alignment, which a second skip no longer changes,
// so it is skipped once whatever the count.
bool TypeTreeReader::SkipElements(TypeTreeIterator element, int64_t count, int64_t& position)
{
    TypeTreeReadPlan* plan = Plan();
    int64_t minimum =
        plan != nullptr ? plan->MinimumSize(element.GetIndex()) : TypeTreeMinimumStoredSize(element);
    // An element of no bytes cannot be bounded by the bytes left: its count was bounded where the array
    // was opened, and it is skipped once below.
    if (count < 0 || (minimum > 0 && ExceedsBytesLeft(count, minimum, m_Start + m_Size - position)))
    {
        Fail("an array count exceeds the bytes left in the object");
        return false;
    }
    // Elements of one fixed size are skipped with one multiplication (the count is bounded above).
    const int64_t fixed = plan != nullptr ? plan->FixedSize(element.GetIndex()) : -1;
    if (fixed >= 0)
    {
        if (!CheckRange(position, count * fixed))
            return false;
        position += count * fixed;
        return true;
    }
    if (minimum == 0 && count > 1)
        count = 1;
    // Elements of variable size have to be walked one at a time, since each start depends on the
    // lengths and padding before it. Strings of 3 and 5 characters, aligned to 4, take 4 + 3 + 1 =
    // 8 and 4 + 5 + 3 = 12 bytes, so the third starts 20 bytes after the first.
    for (int64_t i = 0; i < count; ++i)
        if (!SkipStoredField(element, position))
            return false;
    return true;
}

bool TypeTreeReader::SkipStoredField(TypeTreeIterator node, int64_t& position)
{
    if (m_Failed)
        return false;
    const TypeTreeNode& n = StoredNode(m_Stored, node);
    // A node with a known size is walked too when something below it aligns, because the padding
    // inside is missing from m_ByteSize.
    if (n.m_ByteSize == -1 || (n.m_MetaFlag & kMetaChildAligns) != 0)
    {
        if (n.m_IsArray)
        {
            int32_t count = 0;
            if (!ReadStoredInt32(position, count))
                return false;
            // An array is stored as its count and then the elements, and its node has the size
            // field as first child and the element as second. For 5 one-byte elements at 100: the
            // count moves the position to 104, the elements to 109, and kMetaAlignAfter at the end
            // to 112 with an alignment of 4.
            position += 4;
            TypeTreeIterator first = FirstChild(node);
            TypeTreeIterator element = first.IsNull() ? first : NextSibling(first);
            if (element.IsNull())
            {
                Fail("a stored array has no element node");
                return false;
            }
            const TypeTreeNode& e = StoredNode(m_Stored, element);
            if (TypeTreeNodeIsFixedSize(e))
            {
                int64_t bytes = static_cast<int64_t>(count) * e.m_ByteSize;
                // A negative count is passed on as -1 so that it fails for elements of 0 bytes as
                // well: their product would be 0, which CheckRange accepts. Both factors are
                // 32-bit, so the 64-bit product cannot overflow.
                if (!CheckRange(position, count < 0 ? -1 : bytes))
                    return false;
                position += bytes;
            }
            else if (!SkipElements(element, count, position))
                return false;
        }
        else
        {
            for (TypeTreeIterator child = FirstChild(node); !child.IsNull(); child = NextSibling(child))
                if (!SkipStoredField(child, position))
                    return false;
        }
    }
    else
    {
        if (!CheckRange(position, n.m_ByteSize))
            return false;
        position += n.m_ByteSize;
    }
    // Padding follows the whole node, after its elements or children, and also applies to nodes
    // whose size was simply added.
    if ((n.m_MetaFlag & kMetaAlignAfter) != 0)
        position = AlignPosition(position);
    return true;
}

// The found child is returned (not written through a reference) so that it stays in registers.
TypeTreeIterator TypeTreeReader::FindChild(const TypeTreeReaderFrame& frame, const char* name,
                                           bool withRenames, int64_t& position)
{
    const RenamedFieldNameSet* local = nullptr;
    const RenamedFieldNameSet* global = nullptr;
    TypeTreeIterator child = frame.searchIterator;
    int64_t at = frame.searchPosition;
    // A renamed field may be stored before the resume point, so this search restarts at the first
    // child and the frame's own position. Without renames it goes on from where the last search
    // stopped.
    if (withRenames)
    {
        local = FindRenamedFieldSet(m_Renames, frame.expectedTypeName, name);
        global = FindRenamedFieldSet(GetRenamedFieldRegistry(), frame.expectedTypeName, name);
        child = FirstChild(frame.node);
        at = frame.bytePosition;
    }
    for (; !child.IsNull(); child = NextSibling(child))
    {
        const char* childName = StoredName(m_Stored, child);
        if (SameText(childName, name) || NameIn(local, childName) || NameIn(global, childName))
        {
            position = at;
            return child;
        }
        // Most stored fields have a fixed size: skipped here without the general walk.
        const TypeTreeNode& node = StoredNode(m_Stored, child);
        if (node.m_ByteSize >= 0 && (node.m_MetaFlag & kAlignFlags) == 0)
        {
            // An empty result can mean that the name is absent or that the data failed on the way;
            // m_Failed tells the caller which.
            if (!CheckRange(at, node.m_ByteSize))
                return TypeTreeIterator();
            at += node.m_ByteSize;
        }
        else if (!SkipStoredField(child, at))
            return TypeTreeIterator();
    }
    return TypeTreeIterator();
}

// The stored position of the current array's next element, given the element node's position.
bool TypeTreeReader::LocateArrayElement(TypeTreeIterator element, int64_t& position)
{
    ArrayReadPosition* array = GetCurrentArray();
    if (array == nullptr || array->frameIndex != m_Frames.size() - 1)
        return true; // an array node opened as a plain field: element 0
    // Requesting the element node again on the same array frame yields the next element, because
    // the counter advances at the end. With fixed elements of 4 bytes, element 0 at 104 and a
    // counter of 3, the position becomes 116.
    int32_t k = array->elementCounter;
    const TypeTreeNode& e = StoredNode(m_Stored, element);
    if (TypeTreeNodeIsFixedSize(e))
        position += static_cast<int64_t>(k) * e.m_ByteSize;
    else if (TypeTreeReadPlan* plan = Plan(); plan != nullptr && plan->FixedSize(element.GetIndex()) >= 0)
        position += static_cast<int64_t>(k) * plan->FixedSize(element.GetIndex());
    else
    {
        int32_t index = 0;
        int64_t at = position;
        // Reading forwards continues from the last element located, which keeps a pass over
        // variable elements linear. A counter that was set back cannot use it and starts again at
        // element 0.
        if (k >= array->cachedElementIndex)
        {
            index = array->cachedElementIndex;
            at = array->cachedPosition;
        }
        if (!SkipElements(element, static_cast<int64_t>(k) - index, at))
            return false;
        array->cachedElementIndex = k;
        array->cachedPosition = at;
        position = at;
    }
    array->elementCounter = k + 1;
    return true;
}

inline TypeTreeIterator TypeTreeReader::ResumeScan(const TypeTreeReaderFrame& frame, const char* name,
                                                   int64_t& position)
{
    // Starts at the child found last, so a class that asks in stored order passes few fields per
    // request. With a, b, c stored, asking for c and then a finds nothing here, since the scan
    // does not wrap around; SearchField then searches from the first child.
    int64_t at = frame.searchPosition;
    for (TypeTreeIterator child = frame.searchIterator; !child.IsNull(); child = NextSibling(child))
    {
        const TypeTreeNode& node = StoredNode(m_Stored, child);
        if (SameText(StoredTreeText(m_Stored, node.m_NameStrOffset), name))
        {
            position = at;
            return child;
        }
        if (node.m_ByteSize >= 0 && (node.m_MetaFlag & kAlignFlags) == 0)
        {
            if (!CheckRange(at, node.m_ByteSize))
                return TypeTreeIterator();
            at += node.m_ByteSize;
        }
        else if (!SkipStoredField(child, at))
            return TypeTreeIterator();
    }
    return TypeTreeIterator();
}

inline bool TypeTreeReader::PushFrame(TypeTreeIterator node, const char* typeName, int64_t position)
{
    // Filled in place: a frame built aside and copied in stalls on the copy.
    TypeTreeReaderFrame* frame = m_Frames.push_back_slot();
    if (frame == nullptr)
    {
        Fail("the fields nest too deeply to be read");
        return false;
    }
    // The type name is kept as a pointer, so the text must live as long as the frame. The children
    // are searched from the node's own position, since the first child starts where its parent
    // does. The expected version is 1 until SetVersion changes it.
    frame->node = node;
    frame->expectedTypeName = typeName;
    frame->bytePosition = position;
    frame->expectedVersion = 1;
    frame->searchPosition = position;
    frame->searchIterator = FirstChild(node);
    return true;
}

// The general search below, step for step, with what it fetches and walks taken from the field map: the
// first child named name from the resume point on, each child before it passed the way ResumeScan passes
// it (fixed sizes checked one by one, the rest walked), and the frame opened as PushFrame opens it. A name
// not found there is left to the general search (the renames, the known misses, the walk to the end).
// With basicPosition, a child stored under typeName itself opens no frame: its position is handed out
// instead (kTypeTreeReaderBasicAt), as the frame a basic value's read would open and close at once.
// Inlined into Lookup: a call of its own costs a tenth of a lookup.
__attribute__((always_inline)) inline int
TypeTreeReader::PlannedLookup(const char* name, const char* typeName, ConversionFunction* outConversion,
                              bool acceptAnyType, int64_t* basicPosition)
{
    TypeTreeReaderFrame& frame = m_Frames.back();
    if (frame.searchIterator.IsNull())
        return kPlannedLookupMissed;
    const TypeTreePlannedField* fields = m_Fields;
    const uint32_t from = static_cast<uint32_t>(frame.searchIterator.GetIndex());
    uint32_t found = from;
    // Names are compared before any position is worked out, so a name that is absent costs no data
    // access and cannot fail the read. The second loop then adds up the fields passed.
    while (!SameText(fields[found].name, name))
    {
        found = fields[found].nextSibling;
        if (found == TypeTreePlannedField::kNone)
            return kPlannedLookupMissed;
    }
    int64_t position = frame.searchPosition;
    for (uint32_t passed = from; passed != found; passed = fields[passed].nextSibling)
    {
        const int32_t size = fields[passed].quickSize;
        if (size >= 0)
        {
            if (!CheckRange(position, size))
                return kTypeTreeReaderNotFound;
            position += size;
        }
        else if (!SkipStoredField(TypeTreeIterator(m_Stored.tree, passed), position))
            return kTypeTreeReaderNotFound;
    }
    const TypeTreeIterator child(m_Stored.tree, found);
    // The resume point is the found child itself, not the one after it, so asking for the same
    // name again succeeds at once. In an array it stays at element 0's position, because
    // LocateArrayElement below changes just the local copy.
    frame.searchIterator = child;
    frame.searchPosition = position;
    // An array's first child is its size field, stored once; the child after it is the element,
    // whose position depends on the counter.
    if (fields[frame.node.GetIndex()].isArray && found != frame.node.GetIndex() + 1 &&
        !LocateArrayElement(child, position))
        return kTypeTreeReaderNotFound;
    const TypeTreePlannedField& field = fields[found];
    const bool sameType = acceptAnyType || SameText(field.type, typeName);
    if (basicPosition != nullptr && sameType)
    {
        *basicPosition = position;
        return kTypeTreeReaderBasicAt;
    }
    // Pushing may move the stack, so the reference to the parent frame must not be used from here
    // on.
    TypeTreeReaderFrame* opened = m_Frames.push_back_slot();
    if (opened == nullptr)
    {
        Fail("the fields nest too deeply to be read");
        return kTypeTreeReaderNotFound;
    }
    opened->node = child;
    opened->expectedTypeName = typeName;
    opened->bytePosition = position;
    opened->expectedVersion = 1;
    opened->searchPosition = position;
    opened->searchIterator = field.firstChild != TypeTreePlannedField::kNone
                                 ? TypeTreeIterator(m_Stored.tree, field.firstChild)
                                 : TypeTreeIterator();
    if (sameType)
        return field.fixedSize ? kTypeTreeReaderFoundFixedSize : kTypeTreeReaderFound;
    // The frame stays open for a differing type: the conversion, if there is one, reads the stored
    // value through it, and the caller closes it afterwards as for an exact match.
    if (outConversion != nullptr)
        *outConversion = FindConversion(field.type, typeName);
    return kTypeTreeReaderConverted;
}

// Kept small so that both entry points inline it: a lookup the map cannot answer (a plan with misses)
// goes to SearchField without the map path's register saves.
inline int TypeTreeReader::Lookup(const char* name, const char* typeName, ConversionFunction* outConversion,
                                  bool acceptAnyType, int64_t* basicPosition)
{
    m_LastFieldClosed = false;
    if (outConversion != nullptr)
        *outConversion = nullptr;
    if (m_Failed || name == nullptr || typeName == nullptr)
        return kTypeTreeReaderNotFound;
    // With nothing open, the request can only be for the root.
    if (m_Frames.empty())
        return OpenRoot(name, typeName);
    // A field found by the map is no known miss (a miss is noted only when no child has the name), so the
    // map is asked first where the plan knows no miss; with misses they are ruled out first (SearchField).
    if (m_Fields != nullptr && !m_Plan->HasMisses())
        return MappedLookup(name, typeName, outConversion, acceptAnyType, basicPosition);
    return SearchField(name, typeName, outConversion, acceptAnyType);
}

int TypeTreeReader::OpenRoot(const char* name, const char* typeName)
{
    // A differing root name is logged but does not stop the read, and the root's stored type is
    // not compared. The root opens at the start of the object's range.
    if (!SameText(StoredName(m_Stored, m_Root), name))
        ErrorString("name != m_OldBaseType.Name()");
    return PushFrame(m_Root, typeName, m_Start) ? kTypeTreeReaderFound : kTypeTreeReaderNotFound;
}

int TypeTreeReader::MappedLookup(const char* name, const char* typeName, ConversionFunction* outConversion,
                                 bool acceptAnyType, int64_t* basicPosition)
{
    const int planned = PlannedLookup(name, typeName, outConversion, acceptAnyType, basicPosition);
    // The missed code stays inside the reader: it means that the map had no such name after the
    // resume point, and is answered by the general search. That search always opens a frame for
    // what it finds, even for a basic value.
    if (planned != kPlannedLookupMissed)
        return planned;
    return SearchField(name, typeName, outConversion, acceptAnyType);
}

int TypeTreeReader::BeginTransfer(const char* name, const char* typeName, ConversionFunction* outConversion,
                                  bool acceptAnyType)
{
    return Lookup(name, typeName, outConversion, acceptAnyType, nullptr);
}

int TypeTreeReader::BeginBasicField(const char* name, const char* typeName, ConversionFunction* outConversion,
                                    int64_t& position)
{
    // Two outcomes need different handling. kTypeTreeReaderBasicAt sets the position and opens no
    // frame, so EndTransfer must not be called; a found or converted result leaves a frame open
    // and the position unset.
    return Lookup(name, typeName, outConversion, false, &position);
}

int TypeTreeReader::SearchField(const char* name, const char* typeName, ConversionFunction* outConversion,
                                bool acceptAnyType)
{
    int64_t position = 0;
    // A field the stored tree lacks is looked for once per tree, not once per object or element: a known
    // miss spares both searches (the resumed one and the full one with renames).
    const TypeTreeReaderFrame& current = m_Frames.back();
    // Misses are keyed by the type the class expects as well as by node and name, because renames
    // are looked up by that type.
    const char* frameType = current.expectedTypeName != nullptr ? current.expectedTypeName : "";
    if (m_Plan != nullptr && m_Plan->HasMisses())
    {
        // The recent list is asked first, as the smaller of the two; an answer from the plan is
        // copied into it for the next request.
        if (IsRecentMiss(current.node.GetIndex(), name, frameType))
            return kTypeTreeReaderNotFound;
        if (m_Plan->IsKnownMissing(current.node.GetIndex(), name, frameType, m_Renames))
        {
            NoteRecentMiss(current.node.GetIndex(), name, frameType);
            return kTypeTreeReaderNotFound;
        }
    }
    if (m_Fields != nullptr && m_Plan->HasMisses())
    {
        const int planned = PlannedLookup(name, typeName, outConversion, acceptAnyType, nullptr);
        if (planned != kPlannedLookupMissed)
            return planned;
    }
    TypeTreeIterator found = ResumeScan(current, name, position);
    if (found.IsNull())
    {
        // Fetched before the full search, since that search can use the field map and there must
        // be a place to note a miss. Plan may build a plan here, the first time a name is not
        // found.
        TypeTreeReadPlan* plan = m_Failed ? nullptr : Plan();
        if (m_Failed)
            return kTypeTreeReaderNotFound;
        found = FindChild(current, name, true, position);
        if (found.IsNull())
        {
            // A search cut short by bad data has not seen all children, so it proves nothing about
            // the name and must not be remembered.
            if (plan != nullptr && !m_Failed)
            {
                plan->NoteMissing(current.node.GetIndex(), name, frameType, m_Renames);
                NoteRecentMiss(current.node.GetIndex(), name, frameType);
            }
            return kTypeTreeReaderNotFound;
        }
    }
    TypeTreeReaderFrame& frame = m_Frames.back();
    // From here the steps match those of PlannedLookup: remember the child, move to the current
    // element in an array, open the frame and compare the types.
    frame.searchIterator = found;
    frame.searchPosition = position;
    if (StoredNode(m_Stored, frame.node).m_IsArray && found.GetIndex() != frame.node.GetIndex() + 1 &&
        !LocateArrayElement(found, position))
        return kTypeTreeReaderNotFound;
    if (!PushFrame(found, typeName, position))
        return kTypeTreeReaderNotFound;
    const TypeTreeNode& node = StoredNode(m_Stored, found);
    const char* storedType = StoredType(m_Stored, found);
    if (acceptAnyType || SameText(storedType, typeName))
        return TypeTreeNodeIsFixedSize(node) ? kTypeTreeReaderFoundFixedSize : kTypeTreeReaderFound;
    if (outConversion != nullptr)
        *outConversion = FindConversion(storedType, typeName);
    return kTypeTreeReaderConverted;
}

int TypeTreeReader::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count,
                                       size_t maxEmptyElementCount)
{
    if (BeginTransfer(name, typeName, nullptr, false) == kTypeTreeReaderNotFound)
        return kTypeTreeReaderNotFound;
    // Starts from the caller's value, which therefore remains in count when the stored array has
    // no size field.
    int32_t stored = count;
    ConversionFunction conversion = nullptr;
    int64_t sizePosition = 0;
    int result = BeginBasicField(CommonString::kSize, CommonString::kInt, &conversion, sizePosition);
    if (result != kTypeTreeReaderNotFound)
    {
        if (result == kTypeTreeReaderBasicAt)
            ReadBasicValueAt(stored, sizePosition);
        else
        {
            if (result != kTypeTreeReaderConverted)
                ReadFieldInline<sizeof(stored)>(&stored);
            else if (conversion != nullptr)
                conversion(&stored, *this);
            // When the size was read through a frame, its position has to be fetched before that
            // frame is closed.
            sizePosition = m_Frames.back().bytePosition;
            EndTransfer();
        }
        const int64_t dataPosition = sizePosition + 4;
        TypeTreeIterator first = FirstChild(m_Frames.back().node);
        TypeTreeIterator element = first.IsNull() ? first : NextSibling(first);
        TypeTreeReadPlan* plan = element.IsNull() ? nullptr : Plan();
        // Bounds the count before the caller sizes a container by it: 10 elements of at least 4
        // bytes with 36 bytes left fail, since 40 > 36. A missing element node counts as 1 byte
        // per element.
        const int64_t minimum = element.IsNull()  ? 1
                                : plan != nullptr ? plan->MinimumSize(element.GetIndex())
                                                  : TypeTreeMinimumStoredSize(element);
        if (!m_Failed)
        {
            if (stored < 0)
                Fail("an array count is negative");
            else if (minimum < 1 && maxEmptyElementCount != 0)
            {
                // One limit for all such arrays of the object: a class of many of them, or of them
                // nested in each other, cannot multiply it.
                const size_t limit =
                    maxEmptyElementCount < m_EmptyElementCap ? maxEmptyElementCount : m_EmptyElementCap;
                // The first test keeps the unsigned subtraction in the second from wrapping. With
                // a limit of 1000 and 900 elements taken, a count of 150 fails because just 100
                // are left.
                if (m_EmptyElementsTaken > limit ||
                    static_cast<uint64_t>(stored) > limit - m_EmptyElementsTaken)
                    Fail(m_EmptyElementCap < maxEmptyElementCount
                             ? "an array count of elements that store nothing exceeds the limit left for "
                               "the object's file"
                             : "an array count of elements that store nothing exceeds the limit left for "
                               "the object");
                else
                    m_EmptyElementsTaken += static_cast<size_t>(stored);
            }
            else if (ExceedsBytesLeft(stored, minimum < 1 ? 1 : minimum, m_Start + m_Size - dataPosition))
                Fail("an array count exceeds the bytes left in the object");
        }
        if (m_Failed)
        {
            // Closes the array's own frame, so a caller that gets not found has nothing to close,
            // whichever step failed.
            EndTransfer();
            return kTypeTreeReaderNotFound;
        }
        count = stored;
    }
    ArrayReadPosition* array = m_Arrays.push_back_slot();
    if (array == nullptr)
    {
        Fail("the arrays nest too deeply to be read");
        EndTransfer();
        return kTypeTreeReaderNotFound;
    }
    array->elementCounter = 0;
    // No element has been located yet. kArrayNoCachedElement has to compare greater than an
    // element index, or LocateArrayElement would take this -1 as a position.
    array->cachedPosition = -1;
    array->cachedElementIndex = kArrayNoCachedElement;
    array->frameIndex = m_Frames.size() - 1;
    array->firstElementPosition = -1;
    array->elementTypeName = nullptr;
    return kTypeTreeReaderFound;
}

int TypeTreeReader::BeginArrayElementFrame(const char* typeName, ConversionFunction* outConversion,
                                           bool acceptAnyType)
{
    ArrayReadPosition* array = GetCurrentArray();
    // The array's frame must be the top one, with no field open inside it. The element frame
    // opened here then stays open for the whole array, and SelectArrayElement moves it.
    if (m_Failed || array == nullptr || array->frameIndex + 1 != m_Frames.size())
    {
        if (outConversion != nullptr)
            *outConversion = nullptr;
        return kTypeTreeReaderNotFound;
    }
    array->elementCounter = 0;
    const int result = BeginTransfer(CommonString::kData, typeName, outConversion, acceptAnyType);
    if (result == kTypeTreeReaderNotFound)
        return result;
    // BeginTransfer has pushed the element frame; the array record is still the top one.
    array = GetCurrentArray();
    array->firstElementPosition = m_Frames.back().bytePosition;
    array->elementTypeName = typeName;
    // Seeds the cache with element 0, so that selecting elements in rising order walks each one
    // once.
    array->cachedElementIndex = 0;
    array->cachedPosition = array->firstElementPosition;
    return result;
}

bool TypeTreeReader::SelectArrayElement(size_t index)
{
    ArrayReadPosition* array = GetCurrentArray();
    // Exactly two frames belong here, the array and its element, so fields opened inside the
    // previous element must be closed first.
    if (m_Failed || array == nullptr || array->frameIndex + 2 != m_Frames.size() ||
        array->firstElementPosition < 0 || index > static_cast<size_t>(INT32_MAX))
        return false;
    const TypeTreeIterator element = m_Frames.back().node;
    const TypeTreeNode& node = StoredNode(m_Stored, element);
    // Three ways to find an element, cheapest first: the node's own fixed size, the plan's sum for
    // a node that states none, and finally a walk over the elements before it.
    int64_t stride = TypeTreeNodeIsFixedSize(node) ? node.m_ByteSize : -1;
    if (stride < 0)
        if (TypeTreeReadPlan* plan = Plan(); plan != nullptr)
            stride = plan->FixedSize(element.GetIndex());
    const int64_t first = array->firstElementPosition;
    const int64_t left = m_Start + m_Size - first;
    if (stride >= 0)
    {
        // Element index must begin inside the object (an element of no bytes may sit at its end).
        if (stride > 0 && static_cast<int64_t>(index) > left / stride)
        {
            Fail("an array element lies outside the object");
            return false;
        }
        SelectPlannedElement(first, stride, index, array->elementTypeName);
        return true;
    }
    const int32_t k = static_cast<int32_t>(index);
    int32_t from = 0;
    int64_t at = first;
    // Going forwards continues from the last element selected; a smaller index starts again from
    // the first.
    if (k >= array->cachedElementIndex)
    {
        from = array->cachedElementIndex;
        at = array->cachedPosition;
    }
    if (!SkipElements(element, static_cast<int64_t>(k) - from, at))
        return false;
    array->cachedElementIndex = k;
    array->cachedPosition = at;
    // The position is already final, so stride and index are 0. That call sets the counter to 1,
    // which is why the right value is stored after it.
    SelectPlannedElement(at, 0, 0, array->elementTypeName);
    array->elementCounter = k + 1;
    return true;
}

void TypeTreeReader::EndArrayTransfer()
{
    // Pairs with a BeginArrayTransfer that returned found: it drops the array record and closes
    // the array's frame, so fields and elements inside must already be closed.
    if (!m_Arrays.empty())
        m_Arrays.pop_back();
    EndTransfer();
}

void TypeTreeReader::ResetArrayCounter()
{
    ArrayReadPosition* array = GetCurrentArray();
    // The next request for the element gives element 0 again. The cached position may stay,
    // because LocateArrayElement ignores it for a smaller index.
    if (array != nullptr)
        array->elementCounter = 0;
}

void TypeTreeReader::SelectFixedElement(int64_t firstPosition, size_t index)
{
    // Moves the open element frame instead of closing and reopening it: with element 0 at 104 and
    // 8-byte elements, index 3 lands at 128. There is no range check here, and the top frame must
    // be an element of fixed size. Type name and version are kept, unlike in SelectPlannedElement.
    TypeTreeReaderFrame& frame = m_Frames.back();
    int64_t position =
        firstPosition + static_cast<int64_t>(index) * StoredNode(m_Stored, frame.node).m_ByteSize;
    frame.bytePosition = position;
    frame.searchPosition = position;
    frame.searchIterator = FirstChild(frame.node);
    ArrayReadPosition* array = GetCurrentArray();
    if (array != nullptr)
        array->elementCounter = static_cast<int32_t>(index + 1);
}

int64_t TypeTreeReader::PlannedElementStride()
{
    // -1 tells the caller that elements cannot be placed by multiplication, either for lack of a
    // plan or because their size varies.
    if (m_Failed || m_Frames.empty())
        return -1;
    TypeTreeReadPlan* plan = Plan();
    return plan != nullptr ? plan->FixedSize(m_Frames.back().node.GetIndex()) : -1;
}

void TypeTreeReader::SelectPlannedElement(int64_t firstPosition, int64_t stride, size_t index,
                                          const char* typeName)
{
    TypeTreeReaderFrame& frame = m_Frames.back();
    const int64_t position = firstPosition + static_cast<int64_t>(index) * stride;
    // Reading the previous element may have changed the type name through SetFrameTypeName and the
    // version through SetVersion, so both are set back as for a freshly opened frame.
    frame.expectedTypeName = typeName;
    frame.bytePosition = position;
    frame.expectedVersion = 1;
    frame.searchPosition = position;
    frame.searchIterator = FirstChild(frame.node);
    ArrayReadPosition* array = GetCurrentArray();
    if (array != nullptr)
        array->elementCounter = static_cast<int32_t>(index + 1);
}

bool TypeTreeReader::ReadFixedElementsInPlace(void* destination, size_t count, size_t elementSize)
{
    const TypeTreeReaderFrame& frame = m_Frames.back();
    // False means that nothing was read because the stored width differs, and the elements have to
    // be converted one by one. True says just that the widths agree; a failed read shows in
    // m_Failed. The bytes are copied as stored, with no swap here.
    if (static_cast<size_t>(frame.node.GetNode().m_ByteSize) != elementSize)
        return false;
    ReadBytesAt(destination, frame.bytePosition, count * elementSize);
    ArrayReadPosition* array = GetCurrentArray();
    if (array != nullptr)
        array->elementCounter = static_cast<int32_t>(count);
    return true;
}

int64_t TypeTreeReader::CurrentFramePosition() const
{
    return m_Frames.empty() ? -1 : m_Frames.back().bytePosition;
}

void TypeTreeReader::SetVersion(int16_t version)
{
    // Records the version the class is at now, for StoredVersionIsCurrent to compare with. It
    // belongs to the open frame, so it is called after the field is opened and before that
    // comparison.
    if (!m_Frames.empty())
        m_Frames.back().expectedVersion = version;
}

bool TypeTreeReader::StoredVersionEquals(int32_t version) const
{
    return !m_Frames.empty() && m_Frames.back().node.GetNode().m_Version == version;
}

bool TypeTreeReader::StoredVersionAtMost(int32_t version) const
{
    return !m_Frames.empty() && m_Frames.back().node.GetNode().m_Version <= version;
}

bool TypeTreeReader::StoredVersionIsCurrent() const
{
    // With no field open there is no old version to handle, so this answers true, while the two
    // comparisons above answer false. For a class that has set version 3, a stored 2 gives false.
    if (m_Frames.empty())
        return true;
    const TypeTreeReaderFrame& frame = m_Frames.back();
    return frame.node.GetNode().m_Version == frame.expectedVersion;
}

void TypeTreeReader::SetFrameTypeName(const char* typeName)
{
    // The name decides which renames apply to the fields below and under which type their misses
    // are noted, so it has to be set before they are requested.
    if (!m_Frames.empty() && typeName != nullptr)
        m_Frames.back().expectedTypeName = typeName;
}

int32_t TypeTreeReader::ReadPPtrInstanceID(ReadProduceMode& produceMode)
{
    LocalIdentifier identifier;
    Transfer(identifier.fileID, "m_FileID");
    Transfer(identifier.pathID, "m_PathID");
    produceMode = ReadProduceMode::kLoad;
    // Without remapping the stored file ID is itself the instance ID, and the path ID is read but
    // not used.
    if (!NeedsInstanceIDRemapping())
        return identifier.fileID;
    if (HasOption(kTransferProduceUnreadTargets))
        produceMode = ReadProduceMode::kProduceUnread;
    int32_t instanceID = kInstanceIDNone;
    // The ID is set again on failure, in case the call wrote to it before giving up.
    if (!LocalIdentifierToInstanceID(identifier, instanceID))
        instanceID = kInstanceIDNone;
    // A path ID of 0 is not counted as unresolved.
    if (instanceID == kInstanceIDNone && identifier.pathID != 0)
        ++m_UnresolvedPPtrCount;
    return instanceID;
}

int64_t TypeTreeReader::TypelessSafeRead(const char* name)
{
    int32_t count = 0;
    m_TypelessPosition = -1;
    if (BeginArrayTransfer(name, CommonString::kTypelessData, count) == kTypeTreeReaderNotFound)
        return 0;
    // The data follows the stored count: the array's position plus the "size" field.
    TypeTreeIterator size = FirstChild(m_Frames.back().node);
    bool hasCount = !size.IsNull() && SameText(StoredName(m_Stored, size), CommonString::kSize);
    // The array is closed before its bytes are read, so their position is remembered for
    // TransferTypelessData: an array at 200 has its 4-byte count there and its data from 204.
    m_TypelessPosition = m_Frames.back().bytePosition + (hasCount ? 4 : 0);
    EndArrayTransfer();
    // Without a size field as first child there is no stored count to trust, so the position is
    // withdrawn and the field reads as empty.
    if (!hasCount)
    {
        m_TypelessPosition = -1;
        return 0;
    }
    return count;
}

void TypeTreeReader::TransferTypelessData(size_t byteCount, void* data, uint32_t)
{
    if (byteCount == 0 || data == nullptr)
        return;
    // The position comes from the last TypelessSafeRead that found its field, so that call has to
    // come first. It is not advanced: a second call reads from the same start.
    if (m_TypelessPosition < 0)
    {
        Fail("typeless data was read without its stored count");
        return;
    }
    ReadBytesAt(data, m_TypelessPosition, byteCount);
}

// ---- Named entry points ----

void TypeTreeReaderTransferObject(TypeTreeReader& reader, Object& object)
{
    const RuntimeTypeRecord* type = object.GetRuntimeType();
    const char* className = type != nullptr ? type->className : "";
    // The root frame has to be open before the object visits its fields, as they are looked up
    // among its children. If it cannot be opened the object is left unchanged.
    if (reader.BeginTransfer(CommonString::kBase, className, nullptr, false) == kTypeTreeReaderNotFound)
        return;
    object.VirtualTransfer(reader);
    reader.EndTransfer();
}

void TypeTreeReaderInit(TypeTreeReader& reader, TypeTreeIterator root, CacheReaderBase* backend,
                        int64_t start, int64_t size, uint32_t options, MemLabelId label)
{
    reader.Init(root, backend, start, size, options, label);
}

int TypeTreeReaderBeginTransfer(TypeTreeReader& reader, const char* name, const char* typeName,
                                ConversionFunction* outConversion, bool acceptAnyType)
{
    return reader.BeginTransfer(name, typeName, outConversion, acceptAnyType);
}

void TypeTreeReaderEndTransfer(TypeTreeReader& reader)
{
    reader.EndTransfer();
}

int TypeTreeReaderBeginArrayTransfer(TypeTreeReader& reader, const char* name, const char* typeName,
                                     int32_t& count)
{
    // Passes no limit for elements that store nothing, so the member's default applies.
    return reader.BeginArrayTransfer(name, typeName, count);
}

void TypeTreeReaderEndArrayTransfer(TypeTreeReader& reader)
{
    reader.EndArrayTransfer();
}

void TypeTreeReaderSetVersion(TypeTreeReader& reader, int16_t version)
{
    reader.SetVersion(version);
}

void TypeTreeReaderSetFrameTypeName(TypeTreeReader& reader, const char* typeName)
{
    reader.SetFrameTypeName(typeName);
}

bool StoredVersionEquals(const TypeTreeReader& reader, int32_t version)
{
    return reader.StoredVersionEquals(version);
}

bool StoredVersionAtMost(const TypeTreeReader& reader, int32_t version)
{
    return reader.StoredVersionAtMost(version);
}

bool StoredVersionIsCurrent(const TypeTreeReader& reader)
{
    return reader.StoredVersionIsCurrent();
}

bool TypeTreeReaderReadFieldValue(TypeTreeReader& reader, void* destination, size_t width)
{
    return reader.ReadFieldValue(destination, width);
}

void TransferStringSafeRead(TypeTreeReader& reader, core::string& data, uint32_t metaFlags)
{
    // A string goes through the container path, as an array of characters.
    reader.TransferSTLStyleArray(data, metaFlags);
}

int64_t TransferTypelessSafeRead(TypeTreeReader& reader, const char* name)
{
    // Starts at 0, so a call that does not set it reports no bytes. The bytes themselves are
    // fetched by TransferTypelessDataSafeRead afterwards.
    int64_t count = 0;
    reader.TransferTypeless(&count, name);
    return count;
}

void TransferTypelessDataSafeRead(TypeTreeReader& reader, size_t byteCount, void* data)
{
    reader.TransferTypelessData(byteCount, data);
}

void TransferStreamingInfoSafeRead(TypeTreeReader& reader, StreamingInfo& info, const char* name)
{
    reader.Transfer(info, name);
}
