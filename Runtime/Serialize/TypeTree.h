#pragma once
// Type trees: the self-description of a serialized layout. One node per field, kept flat in
// depth-first order (node 0 is the root, a node's subtree is the run of following nodes with a
// greater level), so navigation is index arithmetic and a tree costs one allocation per array.
//
// Ownership: a TypeTree owns its three arrays (allocated under the label it was made with). A
// TypeTreeIterator names a node of a tree it does not own; it stays valid while the tree lives and
// no node is added. A tree is built by one thread (TypeTreeBuilder or the serialized-file reader);
// once built it may be read from several threads at once.
//
// Names are 32-bit string references: bit 31 set means an offset into CommonStringBuffer, clear an
// offset into the tree's own string buffer. Reading a reference never leaves the buffers: an
// offset out of range, or a string without its zero byte, reads as the empty text.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/CommonStringBuffer.h"
#include "Runtime/Utilities/DynamicArray.h"

// The stored node record: these 24 bytes, in this order, are what serialized files hold.
struct TypeTreeNode
{
    int16_t m_Version;        // the class's serialization version, 1 unless set
    uint8_t m_Level;          // depth: 0 for the root
    uint8_t m_IsArray;        // 1 for an array node
    uint32_t m_TypeStrOffset; // string reference of the type name
    uint32_t m_NameStrOffset; // string reference of the field name
    int32_t m_ByteSize;       // bytes in streamed data, -1 when variable
    int32_t m_Index;          // number in generation order, -1 for none
    uint32_t m_MetaFlag;      // TransferMetaFlags
};
static_assert(sizeof(TypeTreeNode) == 24, "TypeTreeNode is the 24-byte stored record");

inline constexpr uint32_t kTypeTreeCommonStringBit = 0x80000000u;
inline constexpr uint32_t kTypeTreeStringOffsetMask = 0x7FFFFFFFu;
// Byte offset of a node that has none (and of nodes beyond the offset array).
inline constexpr uint32_t kTypeTreeNoByteOffset = 0xFFFFFFFFu;
// Byte offsets with this bit lie in the managed wrapper of a script behaviour.
inline constexpr uint32_t kTypeTreeWrapperOffsetBit = 0x80000000u;

class TypeTree
{
public:
    // A new tree holds only its root (version 1, level 0, byte size -1, index -1).
    explicit TypeTree(MemLabelId label = kMemTypeTree);
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);

    MemLabelId GetMemoryLabel() const { return m_Label; }
    // Back to the state of a new tree, keeping the label.
    void Reset();

    size_t NodeCount() const { return m_Nodes.size(); }

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;    // zero-terminated names that are not common strings
    dynamic_array<uint32_t> m_ByteOffsets; // by node position; kTypeTreeNoByteOffset for none

    // Index of the own strings by hash, so storing a name costs the same however many names the
    // tree holds. Built on demand by TypeTreeStoreString from the bytes of m_StringBuffer it has not
    // seen; code that edits the buffer directly may leave it stale, which a lookup detects (every
    // hit is compared with the buffer) and survives (a missed text is appended again).
    // Open addressing over slots of (offset + 1, 0 for an empty slot; the text's hash): the hash spares
    // a look at the buffer for most slots a probe passes, and a rehash the texts themselves.
    struct StringIndexSlot
    {
        uint32_t offsetPlusOne;
        uint32_t hash;
    };
    dynamic_array<StringIndexSlot> m_StringIndex;
    size_t m_StringIndexCount = 0;   // entries in m_StringIndex
    size_t m_StringIndexedBytes = 0; // bytes of m_StringBuffer the index covers

private:
    MemLabelId m_Label;
};

// One node of a tree: (tree, node index). A null tree is the end (no node).
class TypeTreeIterator
{
public:
    TypeTreeIterator() : m_Tree(nullptr), m_Index(0) {}
    TypeTreeIterator(const TypeTree* tree, size_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    const TypeTree* GetTree() const { return m_Tree; }
    size_t GetIndex() const { return m_Index; }
    const TypeTreeNode& GetNode() const { return m_Tree->m_Nodes[m_Index]; }

    const char* Name() const; // field name text
    const char* Type() const; // type name text
    TypeTreeIterator FirstChild() const;
    TypeTreeIterator Next() const; // next sibling
    TypeTreeIterator Parent() const;
    TypeTreeIterator LastChild() const;
    // Dotted path of field names below this node ("m_Curve.Array"); segments match whole names.
    TypeTreeIterator FindChild(const char* path) const;

    bool operator==(const TypeTreeIterator& o) const
    {
        return m_Tree == o.m_Tree && (m_Tree == nullptr || m_Index == o.m_Index);
    }

private:
    const TypeTree* m_Tree;
    size_t m_Index;
};

// --- Building and editing ------------------------------------------------------------------------

void TypeTreeConstruct(TypeTree& tree, MemLabelId label);
// Appends a child of `parent` at the end of the node array (level = parent's + 1, defaults as for
// the root). Returns end when the array cannot grow (logged) or the parent is at level 255.
TypeTreeIterator TypeTreeAddChild(TypeTree& tree, TypeTreeIterator parent);
void TypeTreeSetTypeName(TypeTree& tree, TypeTreeIterator it, const char* text);
void TypeTreeSetFieldName(TypeTree& tree, TypeTreeIterator it, const char* text);
// The reference for `text`: common strings by offset with bit 31, others found in or appended to
// the tree's string buffer.
uint32_t TypeTreeStoreString(TypeTree& tree, const char* text);
// The same for a text whose length is known (text[length] is its zero byte).
uint32_t TypeTreeStoreString(TypeTree& tree, const char* text, size_t length);
void TypeTreeSetByteOffset(TypeTree& tree, TypeTreeIterator it, uint32_t offset);
uint32_t TypeTreeGetByteOffset(TypeTreeIterator it);
// Mutable access to a node of `tree` by iterator (the iterator must name a node of that tree).
TypeTreeNode& TypeTreeMutableNode(TypeTree& tree, TypeTreeIterator it);
// Copies nodes, string buffer and byte offsets; the destination keeps its label.
void TypeTreeAssign(TypeTree& destination, const TypeTree& source);

// --- Reading -------------------------------------------------------------------------------------

// Text of a string reference within `tree` ("" when out of range or unterminated).
const char* TypeTreeGetString(const TypeTree& tree, uint32_t reference);
inline const TypeTreeNode& TypeTreeIteratorNode(TypeTreeIterator it)
{
    return it.GetNode();
}
inline const char* TypeTreeIteratorName(TypeTreeIterator it)
{
    return it.Name();
}
inline const char* TypeTreeIteratorTypeName(TypeTreeIterator it)
{
    return it.Type();
}
inline TypeTreeIterator TypeTreeIteratorFirstChild(TypeTreeIterator it)
{
    return it.FirstChild();
}
inline TypeTreeIterator TypeTreeIteratorNext(TypeTreeIterator it)
{
    return it.Next();
}
inline TypeTreeIterator TypeTreeIteratorParent(TypeTreeIterator it)
{
    return it.Parent();
}
inline TypeTreeIterator TypeTreeIteratorLastChild(TypeTreeIterator it)
{
    return it.LastChild();
}
inline TypeTreeIterator TypeTreeFindChildByPath(TypeTreeIterator it, const char* path)
{
    return it.FindChild(path);
}
inline TypeTreeIterator TypeTreeRoot(const TypeTree& tree)
{
    return tree.m_Nodes.empty() ? TypeTreeIterator() : TypeTreeIterator(&tree, 0);
}

// Whether the two subtrees are equal: byte size, version, type and field name texts and the
// kMetaAlignAfter bit of every node, children pairwise in order.
bool CompareTypeTrees(TypeTreeIterator a, TypeTreeIterator b);

// Old stored trees name 32-bit integers "SInt32"/"UInt32": returns the common reference to "int" /
// "unsigned int" for those two, any other reference unchanged.
uint32_t TypeTreeNormalizeIntName(uint32_t reference);
