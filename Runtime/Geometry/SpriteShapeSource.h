#pragma once
// What the 2D polygon code needs of a sprite: its authored physics shape and the outline generator.
// Declared here, beside its only caller, so that geometry needs nothing of the sprite code; the
// sprite code implements it. Callers pass a sprite they keep alive for the call.
// Called on the thread that owns the sprite.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/DynamicArray.h"

using SpritePath = dynamic_array<Vector2f>;
using SpritePathList = dynamic_array<SpritePath>;

// The three outline parameters are passed through from the caller unchanged.
struct SpriteOutlineParameters
{
    float detail = 0.0f;
    unsigned char alphaTolerance = 0;
    bool holeDetection = false;
};

class SpriteShapeSource
{
public:
    virtual ~SpriteShapeSource() = default;
    // The authored physics shape; empty when the sprite has none.
    virtual const SpritePathList& GetPhysicsShape() const = 0;
    // Resizes paths to one path per outline contour of the sprite and fills each with its points.
    virtual void SpriteGenerateOutline(const SpriteOutlineParameters& parameters,
                                       SpritePathList& paths) const = 0;
};
