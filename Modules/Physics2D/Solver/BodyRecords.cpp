/*
 * Applies the wake rule to a single body in place, leaving the bodies it touches alone.
 */
#include "Modules/Physics2D/Solver/BodyRecords.h"

namespace Solver2D
{

void b2WakeBody(b2RigidBody& body)
{
    if (body.type == kStaticBody)
    {
        body.flags = static_cast<uint16_t>(body.flags & ~kBodyAwake);
        body.sleepTime = 0.0f;
        body.linearVelocity = {};
        body.angularVelocity = 0.0f;
        body.force = {};
        body.torque = 0.0f;
        return;
    }
    // A body already awake keeps its sleep time.
    if (!body.IsAwake())
    {
        body.flags = static_cast<uint16_t>(body.flags | kBodyAwake);
        body.sleepTime = 0.0f;
    }
}

} // namespace Solver2D
