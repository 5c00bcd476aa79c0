/*
 * Emits type-tree nodes by driving the builder with nested begin and end calls, so the nesting of
 * the calls gives the nesting of the nodes. References, alone or in a list, share one helper that
 * writes the node and its two children. Embedded objects, alone or in an array, share another that
 * hands the children to the caller's describeFields.
 */
#include "Runtime/Serialize/ManagedTypeTree.h"

#include "Runtime/Utilities/CommonStringBuffer.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/CoreString.h"

namespace
{
// Class name "Foo" gives "PPtr<$Foo>"; null and empty both give "PPtr<$>".
core::string ManagedReferenceTypeName(const char* className)
{
    core::string name(kMemTempAlloc);
    name.append("PPtr<$");
    name.append(className != nullptr ? className : "");
    name.append(">");
    return name;
}

// The two children every reference carries.
void DescribeReferencePair(TypeTreeBuilder& builder)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    builder.Transfer(fileID, "m_FileID", kMetaStringArray);
    builder.Transfer(pathID, "m_PathID", kMetaStringArray);
}

void DescribeReference(TypeTreeBuilder& builder, const char* name, const char* className, const void* address,
                       uint32_t metaFlags)
{
    // Kept in a local so that the characters passed to BeginTransfer stay valid until the node is
    // closed.
    const core::string typeName = ManagedReferenceTypeName(className);
    builder.BeginTransfer(name, typeName.c_str(), address, metaFlags);
    DescribeReferencePair(builder);
    builder.EndTransfer();
}
} // namespace

void TransferManagedReferenceTypeTree(TypeTreeBuilder& builder, const ManagedFieldTypeTreeInfo& field)
{
    DescribeReference(builder, field.fieldName, field.className, field.fieldAddress, field.metaFlags);
}

void TransferManagedReferenceListTypeTree(TypeTreeBuilder& builder, const ManagedFieldTypeTreeInfo& field)
{
    builder.BeginTransfer(field.fieldName, CommonString::kVector, field.fieldAddress, field.metaFlags);
    builder.BeginArrayTransfer(CommonString::kArray, CommonString::kArray, nullptr, kNoTransferMetaFlags);
    // One element node describes the whole list, so it has no address and takes none of the
    // field's flags.
    DescribeReference(builder, CommonString::kData, field.className, nullptr, kNoTransferMetaFlags);
    builder.EndArrayTransfer();
    builder.EndTransfer();
}

void TransferManagedObjectTypeTree(TypeTreeBuilder& builder, const ManagedFieldTypeTreeInfo& field,
                                   const char* fieldName, uint32_t metaFlags)
{
    const bool hasClass = field.className != nullptr && field.className[0] != '\0';
    builder.BeginTransfer(fieldName, hasClass ? field.className : kGenericManagedObjectTypeName,
                          field.fieldAddress, metaFlags);
    // Without a callback the node is still written, but with no children.
    if (field.describeFields != nullptr)
        field.describeFields(builder, field.userData);
    builder.EndTransfer();
}

// Opens the array node directly, with no enclosing "vector" as in the reference list; the field's
// own name and flags are not used here.
void TransferManagedObjectArrayTypeTree(TypeTreeBuilder& builder, const ManagedFieldTypeTreeInfo& field)
{
    builder.BeginArrayTransfer(CommonString::kArray, CommonString::kArray, nullptr, kNoTransferMetaFlags);
    ManagedFieldTypeTreeInfo element = field;
    element.fieldAddress = nullptr;
    TransferManagedObjectTypeTree(builder, element, CommonString::kData, kNoTransferMetaFlags);
    builder.EndArrayTransfer();
}
