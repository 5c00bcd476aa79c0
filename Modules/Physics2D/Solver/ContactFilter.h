#pragma once
// b2ContactFilter decides whether two body shapes may make a contact; the default accepts by group
// first (a shared non-zero group: positive always, negative never), then by category and mask
// both ways. The query callbacks are what the world's queries report to; the engine implements them.

#include <cstdint>

#include "Modules/Physics2D/Solver/SolverMath.h"

namespace Solver2D
{

struct b2BodyShape;
struct b2ShapeProxy;

class b2ContactFilter
{
public:
    virtual ~b2ContactFilter() = default;
    virtual bool AcceptContact(b2BodyShape& shapeA, b2BodyShape& shapeB);
};

// The process-wide default filter and listener the tracker starts with.
b2ContactFilter* b2DefaultContactFilter();
class b2ContactListener;
b2ContactListener* b2DefaultContactListener();

class b2QueryCallback
{
public:
    virtual ~b2QueryCallback() = default;
    // False stops the query.
    virtual bool ReportShape(b2BodyShape& shape) = 0;
};

class b2QueryProxyCallback
{
public:
    virtual ~b2QueryProxyCallback() = default;
    virtual bool ReportProxy(b2ShapeProxy& proxy) = 0;
};

class b2RayCastCallback
{
public:
    virtual ~b2RayCastCallback() = default;
    // The ray's new maximum fraction: 0 stops the cast, a positive value clips it.
    virtual float ReportHit(b2BodyShape& shape, const b2Vector2& point, const b2Vector2& normal,
                            float fraction) = 0;
};

} // namespace Solver2D
