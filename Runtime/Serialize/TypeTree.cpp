/*
 * Builds, names, walks and compares trees of serialized fields kept as a flat node array in
 * depth-first order, where each node's level alone says whose child it is. Node names are 32-bit
 * references: an offset into the shared common-string block when the common bit is set, otherwise
 * into the tree's own string buffer. Storing a name looks in the common block first, then in the
 * buffer through a hash index, and appends only on a miss. That index is a disposable cache over
 * the buffer, extended on the next lookup or dropped when the buffer is replaced. Iterators hold a
 * tree and an index.
 */
#include "Runtime/Serialize/TypeTree.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferOptions.h"

namespace
{
// Levels are kept in one byte, so a child of a level 255 node would wrap to level 0 and read as a
// second root.
constexpr uint8_t kMaxTypeTreeLevel = 255;

// Both string references start at offset 0 of the tree's own buffer, which reads as "" only while
// that buffer is empty. Set both the type name and the field name of every node that is added.
TypeTreeNode MakeDefaultNode(uint8_t level)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Level = level;
    node.m_IsArray = 0;
    node.m_TypeStrOffset = 0;
    node.m_NameStrOffset = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    return node;
}

const char* TextOf(const TypeTreeIterator& it, uint32_t reference)
{
    return it.IsNull() ? "" : TypeTreeGetString(*it.GetTree(), reference);
}

// Hash of a text of known length for the string indexes (kept in memory only, never stored): eight
// bytes at a time, the last word overlapping the one before it.
inline uint64_t LoadWord(const char* bytes)
{
    uint64_t word;
    // The copy allows a load from any address; the texts are not aligned to eight bytes.
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

inline uint32_t HashText(const char* text, size_t length)
{
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    // Seeding with the length keeps apart texts that load the same words, such as those of 8 to 15
    // equal characters.
    uint64_t h = length * kMultiplier;
    if (length >= 8)
    {
        // The loop stops short of the final word, which is loaded from the end instead. With
        // length 12 it takes bytes 0-7 and the last load takes 4-11; with length 16 it takes 0-7
        // and then 8-15; with length 8 it does not run at all.
        for (size_t at = 0; at + 8 < length; at += 8)
            h = (h ^ LoadWord(text + at)) * kMultiplier;
        h ^= LoadWord(text + length - 8);
    }
    else
    {
        uint64_t word = 0;
        // Shorter texts are assembled byte by byte, since an eight-byte load would read past their
        // end. "int" becomes 'i' | 'n' << 8 | 't' << 16.
        for (size_t i = 0; i < length; ++i)
            word |= uint64_t(uint8_t(text[i])) << (8 * i);
        h ^= word;
    }
    // Multiplication carries differences only upwards: fold the high half down before and after.
    h ^= h >> 32;
    h *= kMultiplier;
    h ^= h >> 29;
    return static_cast<uint32_t>(h);
}

// The common strings by HashText, the first of equal texts: most texts that are not common end on an
// empty slot, without a comparison. Built once (thread-safe) from the constant block.
class CommonTextIndex
{
public:
    CommonTextIndex()
    {
        for (size_t pos = 0; pos + 1 < kCommonStringBufferSize;)
        {
            const char* text = CommonStringBuffer + pos;
            const size_t length = std::strlen(text);
            // The half-built table is already searchable, so a text that occurs twice in the block
            // keeps the offset of its first occurrence.
            if (Find(text, length, HashText(text, length)) < 0)
            {
                size_t slot = HashText(text, length) & (kSlots - 1);
                while (m_Slots[slot].length != 0)
                    slot = (slot + 1) & (kSlots - 1);
                m_Slots[slot] =
                    Slot{HashText(text, length), static_cast<uint16_t>(pos), static_cast<uint16_t>(length)};
            }
            pos += length + 1;
        }
    }
    // Offset of the common string equal to the text (length >= 1), or -1.
    int64_t Find(const char* text, size_t length, uint32_t hash) const
    {
        // Linear probing ends at the first empty slot, so the table must never become full and
        // entries must never be removed.
        for (size_t slot = hash & (kSlots - 1); m_Slots[slot].length != 0; slot = (slot + 1) & (kSlots - 1))
        {
            const Slot& entry = m_Slots[slot];
            // Comparing hash and length first means the text itself is compared almost only for a
            // real match.
            if (entry.hash == hash && entry.length == length &&
                std::memcmp(CommonStringBuffer + entry.offset, text, length) == 0)
                return entry.offset;
        }
        return -1;
    }

private:
    struct Slot
    {
        uint32_t hash;
        uint16_t offset;
        uint16_t length; // 0 for an empty slot (the empty text is never entered)
    };
    static constexpr size_t kSlots = 512; // a power of two, about five times the common strings
    // Offsets and lengths are stored in 16 bits, so the common block has to stay within that
    // range.
    static_assert(kCommonStringBufferSize <= UINT16_MAX);
    Slot m_Slots[kSlots] = {};
};

// Common-string offset of the text (of `length` bytes, hashing to hash), or -1 when it is not one.
int64_t FindCommonOffset(const char* text, size_t length, uint32_t hash)
{
    if (length == 0)
        return kCommonStringEmptyOffset;
    // A pointer into the block gives its offset by subtraction and skips the table. The length is
    // not consulted here, so such a text has to run up to its terminator.
    if (IsCommonString(text))
        return static_cast<int64_t>(text - CommonStringBuffer);
    static const CommonTextIndex index;
    return index.Find(text, length, hash);
}

// The three fields change together: an empty slot array must go with zero entries and zero covered
// bytes, or lookups would trust an index that holds nothing.
void ClearStringIndex(TypeTree& tree)
{
    tree.m_StringIndex.clear();
    tree.m_StringIndexCount = 0;
    tree.m_StringIndexedBytes = 0;
}

using StringIndexSlot = TypeTree::StringIndexSlot;

// Puts offset (of an entry whose text hashes to hash) into a slot array of power-of-two size.
void IndexInsert(dynamic_array<StringIndexSlot>& slots, uint32_t hash, size_t offset)
{
    // The mask replaces a modulo and works only for a power-of-two size. The probe below needs at
    // least one empty slot, which ReserveStringIndex guarantees by keeping half of them free.
    const size_t mask = slots.size() - 1;
    size_t slot = hash & mask;
    while (slots[slot].offsetPlusOne != 0)
        slot = (slot + 1) & mask;
    // The offset is stored plus one because 0 marks an empty slot, while offset 0 is a valid
    // entry: the first text of the buffer.
    slots[slot] = StringIndexSlot{static_cast<uint32_t>(offset + 1), hash};
}

// Grows the slot array to keep it at most half full for `wanted` entries, re-inserting the
// entries it has. False when the memory cannot be had (the caller then scans instead).
bool ReserveStringIndex(TypeTree& tree, size_t wanted)
{
    // The array starts at 64 slots, enough for 32 entries. The 33rd needs 66, so the size doubles
    // to 128.
    if (wanted * 2 <= tree.m_StringIndex.size())
        return true;
    size_t size = tree.m_StringIndex.empty() ? 64 : tree.m_StringIndex.size();
    while (size < wanted * 2)
        size *= 2;
    dynamic_array<StringIndexSlot> slots(tree.GetMemoryLabel());
    if (!slots.resize(size, StringIndexSlot{0, 0}))
        return false;
    // The stored hashes are enough to place the entries again; the texts are not read. The old
    // array stays in use until the swap, so a failed allocation leaves the index as it was.
    for (const StringIndexSlot& entry : tree.m_StringIndex)
    {
        if (entry.offsetPlusOne != 0)
            IndexInsert(slots, entry.hash, entry.offsetPlusOne - 1);
    }
    tree.m_StringIndex.swap(slots);
    return true;
}

// Brings the index up to the end of the buffer: every complete entry it has not seen is added.
bool UpdateStringIndex(TypeTree& tree)
{
    const dynamic_array<char>& buffer = tree.m_StringBuffer;
    // Only a shorter buffer is noticed here. Code that replaces the buffer with one of equal or
    // greater length has to clear the index itself, as TypeTreeAssign does.
    if (tree.m_StringIndexedBytes > buffer.size())
        ClearStringIndex(tree); // the buffer was cut or replaced: start again
    size_t pos = tree.m_StringIndexedBytes;
    while (pos < buffer.size())
    {
        const char* entry = buffer.data() + pos;
        const void* zero = std::memchr(entry, 0, buffer.size() - pos);
        if (zero == nullptr)
            break; // an unterminated tail is never a match
        const size_t length = static_cast<size_t>(static_cast<const char*>(zero) - entry);
        if (!ReserveStringIndex(tree, tree.m_StringIndexCount + 1))
            return false;
        IndexInsert(tree.m_StringIndex, HashText(entry, length), pos);
        ++tree.m_StringIndexCount;
        pos += length + 1;
    }
    // With an unterminated tail this stays below the buffer size, so FindOwnString offers no free
    // slot and the next lookup comes back here.
    tree.m_StringIndexedBytes = pos;
    return true;
}

// Offset of `text` (of `length` bytes, hashing to hash) in the tree's own buffer, or -1. Found
// through the index; without memory for it, by a scan. On a miss through an index that covers the
// whole buffer and has room for one more entry, freeSlot receives the slot the text would take.
int64_t FindOwnString(TypeTree& tree, const char* text, size_t length, uint32_t hash, size_t& freeSlot)
{
    freeSlot = SIZE_MAX;
    const dynamic_array<char>& buffer = tree.m_StringBuffer;
    const bool indexed = tree.m_StringIndexedBytes == buffer.size() || UpdateStringIndex(tree);
    // Room for one more entry is made before probing, so the caller can fill the free slot without
    // growing the array, which would move every slot. It also turns an empty array into 64 slots,
    // so the mask below is valid even for a new tree.
    if (indexed && ((tree.m_StringIndexCount + 1) * 2 <= tree.m_StringIndex.size() ||
                    ReserveStringIndex(tree, tree.m_StringIndexCount + 1)))
    {
        const size_t mask = tree.m_StringIndex.size() - 1;
        size_t slot = hash & mask;
        for (; tree.m_StringIndex[slot].offsetPlusOne != 0; slot = (slot + 1) & mask)
        {
            const StringIndexSlot& entry = tree.m_StringIndex[slot];
            const size_t offset = entry.offsetPlusOne - 1;
            // The bounds test comes before the read of the terminator. The zero at offset + length
            // proves the entry is no longer than the text: looking for "m_Size", an entry
            // "m_SizeX" has 'X' there and is passed over.
            if (entry.hash == hash && offset + length < buffer.size() && buffer[offset + length] == '\0' &&
                std::memcmp(buffer.data() + offset, text, length) == 0)
                return static_cast<int64_t>(offset);
        }
        if (tree.m_StringIndexedBytes == buffer.size())
            freeSlot = slot;
        return -1;
    }
    // Without memory for the index, the entries are walked one after the other. The result is the
    // same, only slower, and freeSlot stays SIZE_MAX so that the caller leaves the index alone.
    size_t pos = 0;
    while (pos < buffer.size())
    {
        const char* entry = buffer.data() + pos;
        const void* zero = std::memchr(entry, 0, buffer.size() - pos);
        if (zero == nullptr)
            return -1;
        const size_t entryLength = static_cast<size_t>(static_cast<const char*>(zero) - entry);
        if (entryLength == length && std::memcmp(entry, text, length) == 0)
            return static_cast<int64_t>(pos);
        pos += entryLength + 1;
    }
    return -1;
}

// Compares what affects the stored layout and the names. Level, index, array mark and the other
// meta flags are ignored, so subtrees at different depths can be equal. Names are compared as text
// because the same name can have different offsets in two trees.
bool NodesEqual(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    const TypeTreeNode& na = a.GetNode();
    const TypeTreeNode& nb = b.GetNode();
    return na.m_ByteSize == nb.m_ByteSize && na.m_Version == nb.m_Version &&
           (na.m_MetaFlag & kMetaAlignAfter) == (nb.m_MetaFlag & kMetaAlignAfter) &&
           std::strcmp(a.Type(), b.Type()) == 0 && std::strcmp(a.Name(), b.Name()) == 0;
}
} // namespace

TypeTree::TypeTree(MemLabelId label)
    : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label), m_StringIndex(label), m_Label(label)
{
    Reset();
}

// The copy takes its memory from the same label as the source; assignment, in contrast, keeps the
// label the destination already has.
TypeTree::TypeTree(const TypeTree& other) : TypeTree(other.m_Label)
{
    TypeTreeAssign(*this, other);
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this != &other)
        TypeTreeAssign(*this, other);
    return *this;
}

// Leaves one default node at level 0, the root that TypeTreeAddChild needs as its first parent.
// Iterators taken before are no longer meaningful, apart from those at index 0.
void TypeTree::Reset()
{
    m_Nodes.clear();
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
    ClearStringIndex(*this);
    m_Nodes.push_back(MakeDefaultNode(0));
}

// The label is fixed at construction and no assignment changes it, so the tree is destroyed and
// built again in place. It must already be a constructed object, and its contents are lost.
void TypeTreeConstruct(TypeTree& tree, MemLabelId label)
{
    tree.~TypeTree();
    new (&tree) TypeTree(label);
}

// The node is appended at the end of the array, so trees must be built depth-first: finish one
// child's subtree before adding its next sibling. With levels 0 1 2 1, adding to the node at index
// 1 would append a level 2 node that reads as a child of index 3. Iterators survive the growth
// because they hold an index; references to nodes may not. Returns a null iterator on failure.
TypeTreeIterator TypeTreeAddChild(TypeTree& tree, TypeTreeIterator parent)
{
    if (parent.GetTree() != &tree || parent.GetIndex() >= tree.m_Nodes.size())
    {
        ErrorStringMsg("TypeTreeAddChild: the parent is not a node of this tree");
        return TypeTreeIterator();
    }
    const uint8_t parentLevel = tree.m_Nodes[parent.GetIndex()].m_Level;
    if (parentLevel == kMaxTypeTreeLevel)
    {
        ErrorStringMsg("Type tree nesting deeper than %u levels", static_cast<unsigned>(kMaxTypeTreeLevel));
        return TypeTreeIterator();
    }
    if (!tree.m_Nodes.push_back(MakeDefaultNode(static_cast<uint8_t>(parentLevel + 1))))
        return TypeTreeIterator();
    return TypeTreeIterator(&tree, tree.m_Nodes.size() - 1);
}

uint32_t TypeTreeStoreString(TypeTree& tree, const char* text)
{
    if (text == nullptr)
        text = "";
    return TypeTreeStoreString(tree, text, std::strlen(text));
}

// Equal texts share one reference. In an empty buffer, a seven-character text that is not common
// is stored at offset 0 and the next new one at offset 8, after the terminator. The text must have
// its zero at text[length], because the in-buffer insert copies that byte as the terminator. On
// failure the result refers to the common empty string, so it can still be stored in a node.
uint32_t TypeTreeStoreString(TypeTree& tree, const char* text, size_t length)
{
    const uint32_t hash = HashText(text, length);
    const int64_t common = FindCommonOffset(text, length, hash);
    if (common >= 0)
        return static_cast<uint32_t>(common) | kTypeTreeCommonStringBit;
    size_t freeSlot = SIZE_MAX;
    const int64_t own = FindOwnString(tree, text, length, hash, freeSlot);
    if (own >= 0)
        return static_cast<uint32_t>(own);
    const size_t offset = tree.m_StringBuffer.size();
    // Offsets share their 32 bits with the common bit, and TypeTreeGetString separates the two
    // with this mask, so an entry may not reach beyond it.
    if (offset + length + 1 > kTypeTreeStringOffsetMask)
    {
        ErrorStringMsg("Type tree string buffer is full; \"%s\" is stored as an empty name", text);
        return kCommonStringEmptyOffset | kTypeTreeCommonStringBit;
    }
    // A text inside the buffer itself (a tail of one of its entries) moves when the buffer grows:
    // the insert copies it out first.
    const bool inBuffer = text >= tree.m_StringBuffer.data() && text < tree.m_StringBuffer.data() + offset;
    if (inBuffer ? !tree.m_StringBuffer.insert(tree.m_StringBuffer.end(), text, text + length + 1)
                 : !tree.m_StringBuffer.resize_uninitialized(offset + length + 1))
        return kCommonStringEmptyOffset | kTypeTreeCommonStringBit;
    if (!inBuffer)
    {
        std::memcpy(tree.m_StringBuffer.data() + offset, text, length);
        tree.m_StringBuffer[offset + length] = '\0';
    }
    // The index covered the whole buffer: the new entry takes the slot its lookup ended on.
    if (freeSlot != SIZE_MAX)
    {
        tree.m_StringIndex[freeSlot] = TypeTree::StringIndexSlot{static_cast<uint32_t>(offset + 1), hash};
        ++tree.m_StringIndexCount;
        tree.m_StringIndexedBytes = tree.m_StringBuffer.size();
    }
    return static_cast<uint32_t>(offset);
}

// The reference is good only until a node is added, since the array may move. The iterator must be
// non-null and belong to this tree; this is checked by assertion only.
TypeTreeNode& TypeTreeMutableNode(TypeTree& tree, TypeTreeIterator it)
{
    Assert(it.GetTree() == &tree && it.GetIndex() < tree.m_Nodes.size());
    return tree.m_Nodes[it.GetIndex()];
}

void TypeTreeSetTypeName(TypeTree& tree, TypeTreeIterator it, const char* text)
{
    // Storing a text changes the string buffer and its index but not the node array, so the node
    // reference holds whichever side is evaluated first.
    TypeTreeMutableNode(tree, it).m_TypeStrOffset = TypeTreeStoreString(tree, text);
}

void TypeTreeSetFieldName(TypeTree& tree, TypeTreeIterator it, const char* text)
{
    TypeTreeMutableNode(tree, it).m_NameStrOffset = TypeTreeStoreString(tree, text);
}

// The table grows only as far as the highest node given an offset. Setting node 5 in an empty
// table makes six entries, with 0 to 4 marked as having none. If it cannot grow, the node simply
// keeps reading as having no offset.
void TypeTreeSetByteOffset(TypeTree& tree, TypeTreeIterator it, uint32_t offset)
{
    const size_t index = it.GetIndex();
    if (index >= tree.m_ByteOffsets.size() && !tree.m_ByteOffsets.resize(index + 1, kTypeTreeNoByteOffset))
        return;
    tree.m_ByteOffsets[index] = offset;
}

uint32_t TypeTreeGetByteOffset(TypeTreeIterator it)
{
    if (it.IsNull() || it.GetIndex() >= it.GetTree()->m_ByteOffsets.size())
        return kTypeTreeNoByteOffset;
    return it.GetTree()->m_ByteOffsets[it.GetIndex()];
}

// Names are offsets, so copying the buffer byte for byte keeps every node's references valid
// without storing the texts again.
void TypeTreeAssign(TypeTree& destination, const TypeTree& source)
{
    if (&destination == &source)
        return;
    destination.m_Nodes.assign(source.m_Nodes.begin(), source.m_Nodes.end());
    destination.m_StringBuffer.assign(source.m_StringBuffer.begin(), source.m_StringBuffer.end());
    destination.m_ByteOffsets.assign(source.m_ByteOffsets.begin(), source.m_ByteOffsets.end());
    // The new buffer may be as long as the old one or longer, which UpdateStringIndex would take
    // for an unchanged or extended buffer, leaving slots that point at the wrong texts.
    ClearStringIndex(destination);
}

// Yields a terminated string for any reference: one out of range, or with no zero before the end
// of the buffer, reads as "". A pointer into the tree's own buffer may dangle once another text is
// stored.
const char* TypeTreeGetString(const TypeTree& tree, uint32_t reference)
{
    const size_t offset = reference & kTypeTreeStringOffsetMask;
    if ((reference & kTypeTreeCommonStringBit) != 0)
        return offset < kCommonStringBufferSize ? CommonStringBuffer + offset : "";
    const dynamic_array<char>& buffer = tree.m_StringBuffer;
    if (offset >= buffer.size() || std::memchr(buffer.data() + offset, 0, buffer.size() - offset) == nullptr)
        return "";
    return buffer.data() + offset;
}

const char* TypeTreeIterator::Name() const
{
    return IsNull() ? "" : TextOf(*this, GetNode().m_NameStrOffset);
}

const char* TypeTreeIterator::Type() const
{
    return IsNull() ? "" : TextOf(*this, GetNode().m_TypeStrOffset);
}

TypeTreeIterator TypeTreeIterator::FirstChild() const
{
    if (IsNull())
        return TypeTreeIterator();
    const size_t next = m_Index + 1;
    const auto& nodes = m_Tree->m_Nodes;
    // In depth-first order a first child can only be the very next node, one level deeper. The sum
    // is an int, so level 255 gives 256 and matches no node.
    if (next < nodes.size() && nodes[next].m_Level == nodes[m_Index].m_Level + 1)
        return TypeTreeIterator(m_Tree, next);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Next() const
{
    if (IsNull())
        return TypeTreeIterator();
    const auto& nodes = m_Tree->m_Nodes;
    const uint8_t level = nodes[m_Index].m_Level;
    // Deeper nodes are descendants and are skipped; a shallower one ends the parent's subtree.
    // With levels 0 1 2 2 1, index 1 goes on to index 4, while index 3 has no next sibling because
    // index 4 is shallower.
    for (size_t i = m_Index + 1; i < nodes.size(); ++i)
    {
        if (nodes[i].m_Level == level)
            return TypeTreeIterator(m_Tree, i);
        if (nodes[i].m_Level < level)
            break;
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    if (IsNull())
        return TypeTreeIterator();
    const auto& nodes = m_Tree->m_Nodes;
    const uint8_t level = nodes[m_Index].m_Level;
    if (level == 0)
        return TypeTreeIterator();
    // The parent is the nearest earlier node one level up. The test decrements after comparing, so
    // the unsigned index starts at m_Index - 1 and the loop ends after node 0.
    for (size_t i = m_Index; i-- > 0;)
    {
        if (nodes[i].m_Level == level - 1)
            return TypeTreeIterator(m_Tree, i);
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::LastChild() const
{
    TypeTreeIterator child = FirstChild();
    if (child.IsNull())
        return child;
    for (TypeTreeIterator next = child.Next(); !next.IsNull(); next = next.Next())
        child = next;
    return child;
}

// Follows a dotted path of field names below this node, one segment per call: "m_Items.Array"
// first looks for "m_Items" (segment 7), then for "Array" below it. The first child with a
// matching name decides; a later sibling of the same name is not tried when the rest of the path
// fails.
TypeTreeIterator TypeTreeIterator::FindChild(const char* path) const
{
    if (IsNull() || path == nullptr)
        return TypeTreeIterator();
    const char* dot = std::strchr(path, '.');
    const size_t segment = dot != nullptr ? static_cast<size_t>(dot - path) : std::strlen(path);
    for (TypeTreeIterator child = FirstChild(); !child.IsNull(); child = child.Next())
    {
        const char* name = child.Name();
        // The prefix comparison alone would let "m_Item" match "m_Items"; the zero at
        // name[segment] demands the full name. It is read only after all the segment's characters
        // matched, so it lies within the name.
        if (std::strncmp(name, path, segment) == 0 && name[segment] == '\0')
            return dot != nullptr ? child.FindChild(dot + 1) : child;
    }
    return TypeTreeIterator();
}

// Children are paired by position, so the same fields in another order make the trees different.
// Two null iterators are equal; a null one and a node are not.
bool CompareTypeTrees(TypeTreeIterator a, TypeTreeIterator b)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    if (!NodesEqual(a, b))
        return false;
    TypeTreeIterator ca = a.FirstChild();
    TypeTreeIterator cb = b.FirstChild();
    for (; !ca.IsNull() && !cb.IsNull(); ca = ca.Next(), cb = cb.Next())
    {
        if (!CompareTypeTrees(ca, cb))
            return false;
    }
    // A child left over on either side means one node has more fields than the other.
    return ca.IsNull() && cb.IsNull();
}

// Works on the reference alone, without reading text: only common-block references to the two
// names are mapped, and a reference into a tree's own buffer comes back unchanged.
// CompareTypeTrees does not apply it, so there "SInt32" and "int" are different types.
uint32_t TypeTreeNormalizeIntName(uint32_t reference)
{
    constexpr uint32_t kSInt32 =
        static_cast<uint32_t>(CommonStringOffset("SInt32")) | kTypeTreeCommonStringBit;
    constexpr uint32_t kUInt32 =
        static_cast<uint32_t>(CommonStringOffset("UInt32")) | kTypeTreeCommonStringBit;
    if (reference == kSInt32)
        return static_cast<uint32_t>(CommonStringOffset("int")) | kTypeTreeCommonStringBit;
    if (reference == kUInt32)
        return static_cast<uint32_t>(CommonStringOffset("unsigned int")) | kTypeTreeCommonStringBit;
    return reference;
}
