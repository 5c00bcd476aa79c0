#pragma once
// Prints one object's stored fields by walking its stored type tree over its stored bytes, finding
// each field where the type-checked read finds it: fields in tree order, an array as a signed 32-bit
// count followed by its elements, padding to a multiple of 4 of the stream position after a node
// flagged kMetaAlignAfter, values in the file's byte order.
//
// Lines: "name (type): value" for a leaf (numbers in full precision, booleans as true/false, chars
// and strings quoted), "name (PPtr<T>): file F, path ID P" for a reference, "name (type): N elements"
// for an array with its first kShownElements elements (on the same line when they are plain values,
// else one "[i] (type)" block each), and "name (type)" for a structure with its fields indented
// below.
//
// The tree and bytes are outside data: every count and size is checked against the bytes left in
// the object before it is read or skipped, nothing is allocated from a stored count (a string shows
// its first kShownStringBytes bytes), navigation in the tree takes constant time (StoredTreeIndex),
// and the caller's budget of field visits ends a crafted file with a reason instead of running for
// hours.
//
// One thread; the stream and the tree are only read.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CacheReaderBase;
class TypeTree;

inline constexpr size_t kShownElements = 16;
inline constexpr size_t kShownStringBytes = 1024;
// Field visits one dump may take: far beyond real files (arrays of fixed-size elements are skipped
// in one step), small enough to end a crafted one within a minute.
inline constexpr size_t kFieldVisitBudget = size_t(1) << 26;

// A stored tree with each node's next sibling and the least bytes its data can take, computed once
// (linear in the nodes) so that the walk never scans the tree. The tree must outlive the index.
class StoredTreeIndex
{
public:
    static constexpr size_t kNone = SIZE_MAX;

    explicit StoredTreeIndex(const TypeTree& tree);

    const TypeTree& Tree() const { return m_Tree; }
    size_t NodeCount() const { return m_Next.size(); }
    size_t FirstChild(size_t node) const;
    size_t Next(size_t node) const { return m_Next[node]; }
    uint64_t MinimumSize(size_t node) const { return m_Minimum[node]; }

private:
    const TypeTree& m_Tree;
    std::vector<size_t> m_Next;
    std::vector<uint64_t> m_Minimum;
};

// Prints the fields of the object stored at [start, start + size) of the stream to out, each line
// indented by two spaces per level below `indent`; every node visited takes one unit of *budget.
// True when the fields end exactly at the object's end; else false with *failure set to
// "<field path>: <reason>" (the fields read before the failure are printed; the caller prints the
// failure).
bool PrintObjectFields(FILE* out, CacheReaderBase& stream, const StoredTreeIndex& tree, size_t start,
                       size_t size, bool bigEndian, int indent, size_t* budget, std::string* failure);
