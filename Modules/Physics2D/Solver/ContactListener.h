#pragma once
// b2ContactListener: what the contacts tell the world's owner. Every operation of the base does
// nothing; the engine installs a listener of its own. Calls come on the stepping thread, one at a
// time, from a contact's refresh and the contact solver, and (for ends) from the destruction of a
// touching contact. The world is locked during every call, so a listener cannot create or destroy
// bodies, shapes or joints from one.

#include <cstdint>

#include "Modules/Physics2D/Solver/ContactManifold.h"

namespace Solver2D
{

class b2Contact;

struct b2PostSolveImpulse
{
    float normalImpulses[2] = {0.0f, 0.0f};
    float tangentImpulses[2] = {0.0f, 0.0f};
    int32_t count = 0;
};

class b2ContactListener
{
public:
    virtual ~b2ContactListener() = default;
    virtual void OnContactBegin(b2Contact& /*contact*/) {}
    virtual void OnContactEnd(b2Contact& /*contact*/) {}
    virtual void OnPreSolve(b2Contact& /*contact*/, const b2ContactManifold& /*oldManifold*/) {}
    virtual void OnPostSolve(b2Contact& /*contact*/, const b2PostSolveImpulse& /*impulse*/) {}
};

} // namespace Solver2D
