#pragma once
// The WebM/VP8 media's attributes: a SimpleMediaAttributes that answers media type 4 and clones as
// its own kind.

#include "Modules/Video/Public/SimpleMediaAttributes.h"
#include "Runtime/Allocator/MemoryMacros.h"

class VP8MediaAttributes : public SimpleMediaAttributes
{
public:
    MediaAttributes* Clone(MemLabelId label) const override
    {
        VP8MediaAttributes* copy = NEW_WITH_LABEL(VP8MediaAttributes, label)();
        copy->CopyFrom(*this);
        return copy;
    }
    int GetMediaType() const override { return 4; }
};
