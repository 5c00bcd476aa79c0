#pragma once

// The kit's foundation: the host's allocator and error callback and the error level that decides
// which reports reach the callback. One foundation exists at a time; every other kit object is
// created after it and released before it.

#include "PhysicsKit/KitCallbacks.h"
#include "PhysicsKit/KitTypes.h"

#include <cstdint>

namespace PhysicsKit
{
class KitFoundation
{
public:
    KitAllocatorCallback& getAllocatorCallback() const { return *allocator; }
    KitErrorCallback& getErrorCallback() const { return *errors; }
    // Only codes whose bit is set in the level reach the error callback (all by default).
    void setErrorLevel(std::uint32_t mask) { errorLevel = mask; }
    std::uint32_t getErrorLevel() const { return errorLevel; }
    // Refused (an invalid-operation report) while a physics object exists.
    void release();

    KitFoundation(KitAllocatorCallback& allocatorCallback, KitErrorCallback& errorCallback)
        : allocator(&allocatorCallback), errors(&errorCallback)
    {
    }

private:
    KitAllocatorCallback* allocator;
    KitErrorCallback* errors;
    std::uint32_t errorLevel = static_cast<std::uint32_t>(KitErrorCode::kMaskAll);
};

// Null (reported through `errorCallback`) for a wrong version or while another foundation exists.
KitFoundation* CreateKitFoundation(std::uint32_t version, KitAllocatorCallback& allocatorCallback,
                                   KitErrorCallback& errorCallback);
// The live foundation, or null.
KitFoundation* GetKitFoundation();

} // namespace PhysicsKit
