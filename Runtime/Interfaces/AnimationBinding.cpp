/*
 * Maps type records to persistent class IDs, null becoming -1, and looks records up again by that
 * ID.
 */
#include "Runtime/Interfaces/AnimationBinding.h"

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/SerializedFile.h"

int32_t TypeReferenceClassID(const RuntimeTypeRecord* type)
{
    return type != nullptr ? type->persistentTypeID : -1;
}

const RuntimeTypeRecord* TypeReferenceFromClassID(int32_t classID)
{
    return LookupRuntimeTypeByClassID(classID);
}
