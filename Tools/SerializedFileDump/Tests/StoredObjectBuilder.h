#pragma once
// StoredObjectBuilder: an object's stored type tree and its stored bytes, built together field by
// field in either byte order, in the shapes the engine's type-tree builder and streamed write give
// them (a string is "string" > "Array" > "size" + "data" chars padded to 4; a vector is "vector" >
// "Array"; a reference is m_FileID + m_PathID). Parents' byte sizes are summed as the builder sums
// them (-1 once an array is below). The dump's tests write these objects with the file writer and
// compare what the dump prints with the values given here.
//
// An array's element is described once with data writes switched off (SetDescribing), then each
// element's data is put with Put and PutString.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

class StoredObjectBuilder
{
public:
    StoredObjectBuilder(const char* className, bool bigEndian) : m_BigEndian(bigEndian)
    {
        TypeTreeSetTypeName(m_Tree, Root(), className);
        TypeTreeSetFieldName(m_Tree, Root(), "Base");
        Node(Root()).m_ByteSize = 0;
    }

    TypeTreeIterator Root() const { return TypeTreeRoot(m_Tree); }
    bool BigEndian() const { return m_BigEndian; }
    std::vector<uint8_t>& Data() { return m_Data; }
    const TypeTree& Tree() const { return m_Tree; }

    template <class T>
    TypeTreeIterator Value(TypeTreeIterator parent, const char* type, const char* name, T value)
    {
        TypeTreeIterator node = Add(parent, type, name, int32_t(sizeof(T)));
        Put(value);
        return node;
    }

    TypeTreeIterator Struct(TypeTreeIterator parent, const char* type, const char* name)
    {
        TypeTreeIterator node = Add(parent, type, name, 0);
        return node;
    }

    // An "Array" below `owner` with its count stored; the caller adds the elements' data, and
    // describes one element below the returned node's "data" with ElementNode.
    TypeTreeIterator ArrayOf(TypeTreeIterator owner, int32_t count)
    {
        TypeTreeIterator array = Add(owner, "Array", "Array", -1);
        Node(array).m_IsArray = 1;
        Add(array, "int", "size", 4);
        Put(count);
        return array;
    }

    TypeTreeIterator String(TypeTreeIterator parent, const char* name, const std::string& text)
    {
        TypeTreeIterator owner = Add(parent, "string", name, 0);
        TypeTreeIterator array = ArrayOf(owner, int32_t(text.size()));
        Node(array).m_MetaFlag |= kMetaAlignAfter;
        Add(array, "char", "data", 1);
        PutBytes(text.data(), text.size());
        MarkChildAligns(owner);
        Pad();
        return owner;
    }

    TypeTreeIterator IntVector(TypeTreeIterator parent, const char* name, const std::vector<int32_t>& values)
    {
        TypeTreeIterator owner = Add(parent, "vector", name, 0);
        TypeTreeIterator array = ArrayOf(owner, int32_t(values.size()));
        Add(array, "int", "data", 4);
        for (int32_t v : values)
            Put(v);
        return owner;
    }

    TypeTreeIterator ByteVector(TypeTreeIterator parent, const char* name, const std::vector<uint8_t>& bytes)
    {
        TypeTreeIterator owner = Add(parent, "vector", name, 0);
        TypeTreeIterator array = ArrayOf(owner, int32_t(bytes.size()));
        Node(array).m_MetaFlag |= kMetaAlignAfter;
        Add(array, "UInt8", "data", 1);
        PutBytes(bytes.data(), bytes.size());
        MarkChildAligns(owner);
        Pad();
        return owner;
    }

    TypeTreeIterator Reference(TypeTreeIterator parent, const char* type, const char* name, int32_t fileID,
                               int64_t pathID)
    {
        TypeTreeIterator owner = Add(parent, type, name, 0);
        Value(owner, "int", "m_FileID", fileID);
        Value(owner, "SInt64", "m_PathID", pathID);
        return owner;
    }

    // Pads the data to 4 and flags the last field of parent, as Align() after a field does.
    void AlignAfterLast(TypeTreeIterator parent)
    {
        TypeTreeIterator last = parent.LastChild();
        Node(last).m_MetaFlag |= kMetaAlignAfter;
        MarkChildAligns(parent);
        Pad();
    }

    // A type for the writer (trees are written only when the file has them).
    SerializedFileWriterType Type(int32_t classID) const
    {
        SerializedFileWriterType type;
        type.classID = classID;
        type.typeHash[0] = uint32_t(classID);
        TypeTreeAssign(type.tree, m_Tree);
        return type;
    }

    // Adds a node below parent and sums its size into every ancestor (-1 stays -1).
    TypeTreeIterator Add(TypeTreeIterator parent, const char* type, const char* name, int32_t byteSize)
    {
        TypeTreeIterator node = TypeTreeAddChild(m_Tree, parent);
        TypeTreeSetTypeName(m_Tree, node, type);
        TypeTreeSetFieldName(m_Tree, node, name);
        Node(node).m_ByteSize = byteSize;
        for (TypeTreeIterator up = parent; !up.IsNull(); up = up.Parent())
        {
            int32_t& size = Node(up).m_ByteSize;
            size = (size < 0 || byteSize < 0) ? -1 : size + byteSize;
        }
        return node;
    }

    // While describing, nodes are added and no data is written.
    void SetDescribing(bool describing) { m_Describing = describing; }

    template <class T>
    void Put(T value)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T) && !m_Describing; ++i)
            m_Data.push_back(m_BigEndian ? bytes[sizeof(T) - 1 - i] : bytes[i]);
    }

    // A string's stored data: count, characters, padding.
    void PutString(const std::string& text)
    {
        Put(int32_t(text.size()));
        PutBytes(text.data(), text.size());
        Pad();
    }

    void PutBytes(const void* bytes, size_t count)
    {
        if (!m_Describing)
            m_Data.insert(m_Data.end(), static_cast<const uint8_t*>(bytes),
                          static_cast<const uint8_t*>(bytes) + count);
    }

private:
    TypeTreeNode& Node(TypeTreeIterator it) { return TypeTreeMutableNode(m_Tree, it); }

    void MarkChildAligns(TypeTreeIterator node)
    {
        for (TypeTreeIterator up = node; !up.IsNull(); up = up.Parent())
            Node(up).m_MetaFlag |= kMetaChildAligns;
    }

    void Pad()
    {
        while (!m_Describing && m_Data.size() % 4 != 0)
            m_Data.push_back(0);
    }

    TypeTree m_Tree;
    std::vector<uint8_t> m_Data;
    bool m_BigEndian;
    bool m_Describing = false;
};
