#pragma once
// Vevazuraduz.DollyCart: moves its own object along a path at a constant speed (in the position
// units chosen), or holds it at an animated position: each move places the transform at the path
// position and turns it to the path's orientation there. The position wraps on a looped path and
// stops at the ends of an open one; it is both the animated input and the running output. Outside
// play the cart follows edits of its position without moving by its speed. Without a path nothing
// happens.
//
// Threads: main thread.

#include <cstdint>

#include "Managed/Vevazuraduz/Paths/PathBase.h"

namespace Vevazuraduz
{
enum class CartUpdateMethod : std::int32_t
{
    Update = 0,
    FixedUpdate = 1,
};

struct DollyCart : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(DollyCart, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Paths/DollyCart.members.inc"
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::CartUpdateMethod)
