/*
 * Keeps a fixed block of type records and a parallel table of names, both indexed by class ID
 * minus the first ID. Lookups work before registration because they only return addresses in these
 * arrays; registration later hands the same records to the type registry.
 */
#include "Runtime/Interfaces/MessageParameterTypes.h"

#include "Runtime/BaseClasses/TypeRegistry.h"

namespace
{
// By class ID - kFirstMessageParameterTypeID.
const char* const kParameterTypeNames[kMessageParameterTypeCount] = {
    "int",
    "bool",
    "float",
    "MonoObject",
    "Collision",
    "Vector3f",
    "RootMotionData",
    "Collision2D",
    "AudioMixerLiveUpdateFloat",
    "AudioMixerLiveUpdateBool",
    "Polygon2D",
    "void",
};

RuntimeTypeRecord gParameterTypes[kMessageParameterTypeCount];

bool IndexOf(MessageParameterType type, int32_t& index)
{
    // ID 100002 gives index 2, "float"; 100012 gives 12 and is rejected.
    index = static_cast<int32_t>(type) - kFirstMessageParameterTypeID;
    return index >= 0 && index < kMessageParameterTypeCount;
}
} // namespace

const RuntimeTypeRecord* GetMessageParameterType(MessageParameterType type)
{
    int32_t index = 0;
    return IndexOf(type, index) ? &gParameterTypes[index] : nullptr;
}

const char* GetMessageParameterTypeName(MessageParameterType type)
{
    int32_t index = 0;
    return IndexOf(type, index) ? kParameterTypeNames[index] : nullptr;
}

bool RegisterMessageParameterTypes()
{
    bool all = true;
    // The register call stands left of &&, so one refusal does not stop the remaining types from
    // being registered.
    for (int32_t i = 0; i < kMessageParameterTypeCount; ++i)
        all = RegisterPlainRuntimeType(kFirstMessageParameterTypeID + i, &gParameterTypes[i],
                                       kParameterTypeNames[i], "") &&
              all;
    return all;
}
