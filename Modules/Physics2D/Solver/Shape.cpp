/*
 * Holds the helpers that depend on a shape's concrete kind or on its skin radius. Destruction
 * looks up the record size from the type tag, so the tag must match the class that was really
 * built.
 */
#include "Modules/Physics2D/Solver/Shape.h"

#include "Modules/Physics2D/Solver/CapsuleShape.h"
#include "Modules/Physics2D/Solver/ChainShape.h"
#include "Modules/Physics2D/Solver/CircleShape.h"
#include "Modules/Physics2D/Solver/EdgeShape.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"
#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"

namespace Solver2D
{

size_t b2ShapeRecordSize(b2ShapeType type)
{
    switch (type)
    {
        case kCircleShape:
            return sizeof(b2CircleShape);
        case kEdgeShape:
            return sizeof(b2EdgeShape);
        case kPolygonShape:
            return sizeof(b2PolygonShape);
        case kChainShape:
            return sizeof(b2ChainShape);
        case kCapsuleShape:
            return sizeof(b2CapsuleShape);
        default:
            return 0;
    }
}

void b2DestroyShape(b2Shape* shape, b2SmallBlockAllocator& allocator)
{
    if (shape == nullptr)
        return;
    // The size is read first, because the type field must not be read once the destructor has run.
    size_t size = b2ShapeRecordSize(shape->type);
    shape->~b2Shape();
    allocator.Free(shape, size);
}

float b2SkinnedRoundingRadius(float radius)
{
    float offset = GetSolverSettings().contactOffset;
    // With a contactOffset of 0.01, a radius of 0.05 gives 0.04, but 0.01 stays 0.01.
    return radius > offset ? radius - offset : radius;
}

} // namespace Solver2D
