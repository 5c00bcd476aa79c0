#pragma once
// Type-tree nodes for the fields of managed (script) classes. The scripting bridge's field
// serializer walks a managed class's fields and calls these generators for the four kinds of field
// that have a stored shape of their own; the type names are part of the stored format and must match
// what stored type trees carry:
//   a reference to an engine object of managed class C   "PPtr<$C>" with "m_FileID" / "m_PathID"
//   a list of such references                             "vector" holding "Array" of "PPtr<$C>"
//   an embedded managed object of class C                 "C", or "Generic Mono" without a class
//   an array of embedded objects                          "Array" of the object's node as "data"
// One builder, one thread, as for every type-tree generation.

#include <cstdint>

class TypeTreeBuilder;

// What the field serializer knows about one managed field. className is the managed class's name as
// the scripting runtime reports it (null or empty: unknown). describeFields, for embedded objects,
// visits the class's own fields with the same builder.
struct ManagedFieldTypeTreeInfo
{
    const char* fieldName = nullptr;
    uint32_t metaFlags = 0;
    const char* className = nullptr;
    const void* fieldAddress = nullptr;
    void (*describeFields)(TypeTreeBuilder& builder, void* userData) = nullptr;
    void* userData = nullptr;
};

inline constexpr const char* kGenericManagedObjectTypeName = "Generic Mono";

void TransferManagedReferenceTypeTree(TypeTreeBuilder& builder, const ManagedFieldTypeTreeInfo& field);
void TransferManagedReferenceListTypeTree(TypeTreeBuilder& builder, const ManagedFieldTypeTreeInfo& field);
void TransferManagedObjectTypeTree(TypeTreeBuilder& builder, const ManagedFieldTypeTreeInfo& field,
                                   const char* fieldName, uint32_t metaFlags);
void TransferManagedObjectArrayTypeTree(TypeTreeBuilder& builder, const ManagedFieldTypeTreeInfo& field);
