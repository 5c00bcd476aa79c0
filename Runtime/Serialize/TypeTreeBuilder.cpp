/*
 * Turns the calls of a Transfer routine into type tree nodes instead of data. BeginTransfer opens
 * a node under the current one, nested fields open their own, and EndTransfer folds the closed
 * node's byte size and alignment flag into its parent and makes the parent current again, so opens
 * and closes have to balance. The array and typeless calls are built from the same pair.
 * BuildObjectTypeTree drives a whole run: it resets the tree, sets the address ranges that field
 * addresses are matched against, then opens the root, lets the object visit its fields and closes
 * the root.
 */
#include "Runtime/Serialize/TypeTreeBuilder.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ScriptLayoutServices.h"

namespace
{
constexpr int32_t kArraySizeByteSize = 4;

// A variable part makes the whole variable: 4 + 8 gives 12, 4 + -1 gives -1. A sum past INT32_MAX
// also becomes -1, which the 64-bit addition makes detectable.
int32_t SumByteSizes(int32_t a, int32_t b)
{
    if (a == -1 || b == -1)
        return -1;
    const int64_t sum = static_cast<int64_t>(a) + b;
    return sum > INT32_MAX ? -1 : static_cast<int32_t>(sum);
}

// Offset of address inside [start, start + size), or -1.
int64_t OffsetInside(const uint8_t* address, const uint8_t* start, size_t size)
{
    if (start == nullptr || address < start)
        return -1;
    const size_t offset = static_cast<size_t>(address - start);
    // The end is exclusive, so a size of 0 matches no address.
    return offset < size ? static_cast<int64_t>(offset) : -1;
}
} // namespace

TypeTreeBuilder::TypeTreeBuilder(TypeTree& tree, uint32_t options) : TransferBase(options), m_Tree(tree) {}

void TypeTreeBuilder::SetObjectRange(const void* start, size_t size)
{
    m_ObjectStart = static_cast<const uint8_t*>(start);
    m_ObjectSize = size;
}

void TypeTreeBuilder::SetWrapperRange(const void* start, size_t size)
{
    m_WrapperStart = static_cast<const uint8_t*>(start);
    m_WrapperSize = size;
}

void TypeTreeBuilder::BeginTransfer(const char* name, const char* typeName, const void* fieldAddress,
                                    uint32_t metaFlags)
{
    TypeTreeIterator node;
    if (m_Current.IsNull())
    {
        node = TypeTreeRoot(m_Tree);
        if (node.IsNull())
            return;
        TypeTreeMutableNode(m_Tree, node).m_MetaFlag = metaFlags;
    }
    else
    {
        // Flags pass down from the parent, except kMetaChildAligns: that one describes what lies
        // below the parent and is rebuilt from below by Align and EndTransfer.
        const uint32_t inherited = m_Current.GetNode().m_MetaFlag & ~static_cast<uint32_t>(kMetaChildAligns);
        node = TypeTreeAddChild(m_Tree, m_Current);
        if (node.IsNull())
            return; // logged; the field is left out of the tree
        TypeTreeMutableNode(m_Tree, node).m_MetaFlag = metaFlags | inherited;
    }
    TypeTreeSetTypeName(m_Tree, node, typeName);
    TypeTreeSetFieldName(m_Tree, node, name);
    // Taken only after the child was added, since growing the node array may move the nodes. The
    // size starts at 0 because EndTransfer adds the children to it one by one.
    TypeTreeNode& stored = TypeTreeMutableNode(m_Tree, node);
    stored.m_ByteSize = 0;
    if ((stored.m_MetaFlag & kMetaSkipIndex) != 0 && HasOption(kTransferUnindexedFields))
        stored.m_Index = -1;
    else
        stored.m_Index = m_NextIndex++;
    m_Current = node;
    if (fieldAddress != nullptr)
        StoreByteOffset(fieldAddress);
}

void TypeTreeBuilder::StoreByteOffset(const void* fieldAddress)
{
    if (m_ObjectStart == nullptr)
        return;
    const uint8_t* address = static_cast<const uint8_t*>(fieldAddress);
    const int64_t inObject = OffsetInside(address, m_ObjectStart, m_ObjectSize);
    // An offset that reaches bit 31 would read back as a wrapper offset, so it is not stored as an
    // object offset.
    if (inObject >= 0 && inObject < kTypeTreeWrapperOffsetBit)
    {
        TypeTreeSetByteOffset(m_Tree, m_Current, static_cast<uint32_t>(inObject));
        return;
    }
    const int64_t inWrapper = OffsetInside(address, m_WrapperStart, m_WrapperSize);
    if (inWrapper >= 0 && inWrapper < kTypeTreeWrapperOffsetBit)
        TypeTreeSetByteOffset(m_Tree, m_Current,
                              static_cast<uint32_t>(inWrapper) | kTypeTreeWrapperOffsetBit);
}

void TypeTreeBuilder::EndTransfer()
{
    if (m_Current.IsNull())
    {
        AssertMsg(false, "TypeTreeBuilder::EndTransfer without an open node");
        return;
    }
    const TypeTreeNode closed = m_Current.GetNode();
    const TypeTreeIterator parent = m_Current.Parent();
    m_Current = parent;
    if (parent.IsNull())
        return;
    TypeTreeNode& parentNode = TypeTreeMutableNode(m_Tree, parent);
    parentNode.m_ByteSize = SumByteSizes(parentNode.m_ByteSize, closed.m_ByteSize);
    // Each close carries the flag up one level, so alignment deep in the tree reaches the root as
    // the enclosing nodes close.
    if ((closed.m_MetaFlag & kMetaChildAligns) != 0)
        parentNode.m_MetaFlag |= kMetaChildAligns;
}

void TypeTreeBuilder::BeginArrayTransfer(const char* name, const char* typeName, const void* sizeAddress,
                                         uint32_t metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    TypeTreeMutableNode(m_Tree, m_Current).m_IsArray = 1;
    BeginTransfer(CommonString::kSize, CommonString::kInt, sizeAddress, kNoTransferMetaFlags);
    SetCurrentByteSize(kArraySizeByteSize);
    EndTransfer();
}

void TypeTreeBuilder::EndArrayTransfer()
{
    // Replaces the sum of one size field and one element (4 + 1 = 5 for bytes), which says nothing
    // about the stored length; from here -1 spreads to the enclosing nodes.
    SetCurrentByteSize(-1);
    EndTransfer();
}

void TypeTreeBuilder::SetCurrentByteSize(int32_t byteSize)
{
    if (!m_Current.IsNull())
        TypeTreeMutableNode(m_Tree, m_Current).m_ByteSize = byteSize;
}

void TypeTreeBuilder::SetVersion(int16_t version)
{
    if (!m_Current.IsNull())
        TypeTreeMutableNode(m_Tree, m_Current).m_Version = version;
}

void TypeTreeBuilder::Align()
{
    if (m_Current.IsNull())
        return;
    // The flag goes on the field just closed, so Align is called after that field's EndTransfer
    // while the parent is still current. With no child yet there is nothing to pad.
    const TypeTreeIterator last = m_Current.LastChild();
    if (last.IsNull())
        return;
    TypeTreeMutableNode(m_Tree, last).m_MetaFlag |= kMetaAlignAfter;
    TypeTreeMutableNode(m_Tree, m_Current).m_MetaFlag |= kMetaChildAligns;
}

void TypeTreeBuilder::TransferTypeless(uint32_t* byteSize, const char* name, uint32_t metaFlags)
{
    BeginArrayTransfer(name, CommonString::kTypelessData, byteSize, metaFlags);
    BeginTransfer(CommonString::kData, CommonString::kUInt8, nullptr, metaFlags);
    SetCurrentByteSize(1);
    EndTransfer();
    // Stays set until TransferTypelessData, so the two calls form a pair.
    m_InsideTypelessData = true;
    EndArrayTransfer();
    Align();
}

void TypeTreeBuilder::TransferTypelessData(uint32_t, void*, uint32_t)
{
    m_InsideTypelessData = false;
}

namespace
{
// The managed wrapper of a script behaviour: the stored pointer for a strong link, else the GC
// handle's target; its size is the managed object's instance size, which the scripting bridge reports
// (without the bridge the wrapper gives no byte offsets).
void FindManagedWrapper(const Object& object, const void*& start, size_t& size)
{
    start = nullptr;
    size = 0;
    const ScriptingObjectReference& reference = object.GetScriptingReference();
    if (reference.kind == kScriptingHandleStrong)
        start = reference.wrapper;
    else if (reference.gcHandle != -1)
    {
        const ScriptingObjectServices* scripting = GetScriptingObjectServices();
        if (scripting != nullptr && scripting->getHandleTarget != nullptr)
            start = scripting->getHandleTarget(reference.gcHandle);
    }
    const ScriptLayoutServices* layout = GetScriptLayoutServices();
    if (start != nullptr && layout != nullptr && layout->managedInstanceSize != nullptr)
        size = layout->managedInstanceSize(start);
    // A wrapper of unknown size cannot bound an address, so it is dropped along with its pointer.
    if (size == 0)
        start = nullptr;
}
} // namespace

void BuildObjectTypeTree(Object& object, TypeTree& tree, uint32_t options)
{
    tree.Reset();
    TypeTreeBuilder builder(tree, options);
    const RuntimeTypeRecord* type = object.GetRuntimeType();
    // A type without a positive size gives an empty range, so no field gets an object offset.
    builder.SetObjectRange(&object, type->size > 0 ? static_cast<size_t>(type->size) : 0);
    if (object.IsScriptedBehaviour())
    {
        const void* wrapper = nullptr;
        size_t wrapperSize = 0;
        FindManagedWrapper(object, wrapper, wrapperSize);
        builder.SetWrapperRange(wrapper, wrapperSize);
    }
    builder.BeginTransfer(CommonString::kBase, type->className, &object, kNoTransferMetaFlags);
    object.VirtualTransfer(builder);
    builder.EndTransfer();
}
