#pragma once
// TypeTreeBuilder: the transfer kind that runs a class's Transfer routine to describe its layout as
// a TypeTree (one node per visited field, in visit order). It writes no data: field addresses are
// only used to record byte offsets inside the described object (or its managed wrapper).
//
// Rules: every node's byte size is the sum of its children's (basic values 1, 2, 4 or 8; -1 when
// any part is variable, so every array and everything above it is -1); nodes are numbered in visit
// order (index), except that kMetaSkipIndex nodes get -1 under kTransferUnindexedFields; a child
// inherits its parent's meta flags except kMetaChildAligns; Align() marks the last child visited
// with kMetaAlignAfter and every node above it with kMetaChildAligns. Padding is never counted in
// byte sizes.
//
// The builder does not own the tree. One builder per generation run, on one thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class Object;

class TypeTreeBuilder : public TransferBase
{
public:
    TypeTreeBuilder(TypeTree& tree, uint32_t options);

    static constexpr bool IsBuildingTypeTree() { return true; }

    // The described object's memory (for byte offsets) and that of its managed wrapper, if any.
    void SetObjectRange(const void* start, size_t size);
    void SetWrapperRange(const void* start, size_t size);

    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = kNoTransferMetaFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }

    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                uint32_t metaFlags = kNoTransferMetaFlags)
    {
        BeginTransfer(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    void SetVersion(int16_t version);
    void Align();

    void TransferTypeless(uint32_t* byteSize, const char* name, uint32_t metaFlags = kNoTransferMetaFlags);
    void TransferTypelessData(uint32_t byteSize, void* data, uint32_t metaFlags = kNoTransferMetaFlags);

    // --- Hooks for SerializeTraits ---

    template <class T>
    void TransferBasicData(T&)
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
        SetCurrentByteSize(static_cast<int32_t>(sizeof(T)));
    }

    // The element is described once, from a default-constructed value.
    template <class Container>
    void TransferSTLStyleArray(Container& data, uint32_t metaFlags)
    {
        using Element = typename Container::value_type;
        BeginArrayTransfer(CommonString::kArray, CommonString::kArray, &data, metaFlags);
        Element element{};
        Transfer(element, CommonString::kData);
        EndArrayTransfer();
    }

    template <class PPtrType>
    void TransferPPtr(PPtrType&)
    {
        int32_t fileID = 0;
        int64_t pathID = 0;
        Transfer(fileID, "m_FileID", kMetaStringArray);
        Transfer(pathID, "m_PathID", kMetaStringArray);
    }

    // --- Node operations (also used by BuildObjectTypeTree and by hand-written layouts) ---

    // Opens a node: the root when none is open, else a child of the current node.
    void BeginTransfer(const char* name, const char* typeName, const void* fieldAddress, uint32_t metaFlags);
    void EndTransfer();
    // An array node with its "size" child ("int", 4 bytes, at sizeAddress); the caller then
    // describes one element as "data" and calls EndArrayTransfer.
    void BeginArrayTransfer(const char* name, const char* typeName, const void* sizeAddress,
                            uint32_t metaFlags);
    void EndArrayTransfer();
    void SetCurrentByteSize(int32_t byteSize);

    TypeTreeIterator GetCurrentNode() const { return m_Current; }
    bool IsInsideTypelessData() const { return m_InsideTypelessData; }

private:
    void StoreByteOffset(const void* fieldAddress);

    TypeTree& m_Tree;
    TypeTreeIterator m_Current; // null before the root is opened and after it is closed
    const uint8_t* m_ObjectStart = nullptr;
    size_t m_ObjectSize = 0;
    const uint8_t* m_WrapperStart = nullptr;
    size_t m_WrapperSize = 0;
    int32_t m_NextIndex = 0;
    bool m_InsideTypelessData = false;
};

// Builds the complete type tree of an object: resets the tree (keeping its label), opens the root
// "Base" with the class name as type name and runs the object's type-tree transfer. A script
// behaviour's managed wrapper, when it has one, gives byte offsets with bit 31 set.
void BuildObjectTypeTree(Object& object, TypeTree& tree, uint32_t options);

// Builds the type tree of a plain serializable value (a struct with a Transfer template) with the
// given root name; for tests and for layouts that are not objects.
template <class T>
void BuildTypeTreeOf(T& value, const char* rootName, TypeTree& tree, uint32_t options)
{
    tree.Reset();
    TypeTreeBuilder builder(tree, options);
    builder.SetObjectRange(&value, sizeof(T));
    builder.Transfer(value, rootName);
}
