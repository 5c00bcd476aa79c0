#include "Runtime/BaseClasses/PPtrDereference.h"

Object* PPtrDereference(const int32_t* instanceID)
{
    // Zero never reaches the map or the persistent manager.
    if (instanceID == nullptr || *instanceID == kInstanceIDNone)
        return nullptr;
    return ObjectFromInstanceID(*instanceID);
}
