#pragma once
// Flare: the lens-flare asset a light may carry. Only its name is stored for now; its elements and
// the flare manager that draws them come with the flare layer, which completes the class in place.

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"

inline constexpr int32_t kFlareClassID = 121;

class Flare : public NamedObject
{
    DECLARE_OBJECT_CLASS(Flare, NamedObject)
    DECLARE_OBJECT_TRANSFER(Flare)
public:
    Flare(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~Flare() override = default;

    static bool RegisterFlareClass(const char* moduleName = "Core");
};
