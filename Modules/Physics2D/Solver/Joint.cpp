/*
 * Creates and destroys joints in pooled memory, choosing the concrete class from a kind number.
 * Make checks the bodies and picks the class and description type, and Construct builds the object
 * in an allocator block. Release goes the other way: it finds the block size from the joint's
 * stored kind, destroys the object and returns the block. The switches in Make and
 * b2JointObjectSize must pair the same kinds with the same classes, or a block would be freed with
 * the wrong size.
 */
#include "Modules/Physics2D/Solver/Joint.h"

#include <new>

#include "Modules/Physics2D/Solver/DistanceJoint.h"
#include "Modules/Physics2D/Solver/FrictionJoint.h"
#include "Modules/Physics2D/Solver/MotorJoint.h"
#include "Modules/Physics2D/Solver/MouseJoint.h"
#include "Modules/Physics2D/Solver/PrismaticJoint.h"
#include "Modules/Physics2D/Solver/PulleyJoint.h"
#include "Modules/Physics2D/Solver/RevoluteJoint.h"
#include "Modules/Physics2D/Solver/RopeJoint.h"
#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"
#include "Modules/Physics2D/Solver/WeldJoint.h"
#include "Modules/Physics2D/Solver/WheelJoint.h"

namespace Solver2D
{

// Links, list pointers and solver indices keep their defaults, so a new joint is in no list and
// has indices of -1 until an island caches them.
b2Joint::b2Joint(const b2JointDesc& desc)
    : kind(desc.kind), bodyA(desc.bodyA), bodyB(desc.bodyB), collideConnected(desc.collideConnected),
      userData(desc.userData)
{
}

namespace
{
template <class T, class Desc>
b2Joint* Construct(const b2JointDesc& desc, b2SmallBlockAllocator& allocator)
{
    // A joint class that outgrows the largest pooled block fails to build instead of failing at
    // run time.
    static_assert(sizeof(T) <= b2SmallBlockAllocator::kMaxBlockSize, "joints come from the pooled blocks");
    void* memory = allocator.Allocate(sizeof(T));
    if (memory == nullptr)
        return nullptr;
    // The downcast is unchecked: the description must really be a Desc, since a bare b2JointDesc
    // with only its kind set would be read past its end.
    return new (memory) T(static_cast<const Desc&>(desc));
}
} // namespace

b2Joint* b2Joint::Make(const b2JointDesc& desc, b2SmallBlockAllocator& allocator)
{
    // Checked before anything is allocated, so a refusal leaves nothing to undo. A joint between a
    // body and itself is refused too.
    if (desc.bodyA == nullptr || desc.bodyB == nullptr || desc.bodyA == desc.bodyB)
        return nullptr;
    switch (desc.kind)
    {
        // The description of a kind is its own record with the common head first.
        case kRevoluteJoint:
            return Construct<b2RevoluteJoint, b2RevoluteJointDesc>(desc, allocator);
        case kPrismaticJoint:
            return Construct<b2PrismaticJoint, b2PrismaticJointDesc>(desc, allocator);
        case kDistanceJoint:
            return Construct<b2DistanceJoint, b2DistanceJointDesc>(desc, allocator);
        case kPulleyJoint:
            return Construct<b2PulleyJoint, b2PulleyJointDesc>(desc, allocator);
        case kMouseJoint:
            return Construct<b2MouseJoint, b2MouseJointDesc>(desc, allocator);
        case kWheelJoint:
            return Construct<b2WheelJoint, b2WheelJointDesc>(desc, allocator);
        case kWeldJoint:
            return Construct<b2WeldJoint, b2WeldJointDesc>(desc, allocator);
        case kFrictionJoint:
            return Construct<b2FrictionJoint, b2FrictionJointDesc>(desc, allocator);
        case kRopeJoint:
            return Construct<b2RopeJoint, b2RopeJointDesc>(desc, allocator);
        case kMotorJoint:
            return Construct<b2MotorJoint, b2MotorJointDesc>(desc, allocator);
        default:
            // Kinds 0, 6 and above 11 have no class.
            return nullptr;
    }
}

size_t b2JointObjectSize(int32_t kind)
{
    switch (kind)
    {
        case kRevoluteJoint:
            return sizeof(b2RevoluteJoint);
        case kPrismaticJoint:
            return sizeof(b2PrismaticJoint);
        case kDistanceJoint:
            return sizeof(b2DistanceJoint);
        case kPulleyJoint:
            return sizeof(b2PulleyJoint);
        case kMouseJoint:
            return sizeof(b2MouseJoint);
        case kWheelJoint:
            return sizeof(b2WheelJoint);
        case kWeldJoint:
            return sizeof(b2WeldJoint);
        case kFrictionJoint:
            return sizeof(b2FrictionJoint);
        case kRopeJoint:
            return sizeof(b2RopeJoint);
        case kMotorJoint:
            return sizeof(b2MotorJoint);
        default:
            return 0;
    }
}

void b2Joint::Release(b2Joint* joint, b2SmallBlockAllocator& allocator)
{
    if (joint == nullptr)
        return;
    // The kind must be read before the destructor ends the object's life, and it must still be the
    // one the joint was made with.
    const size_t size = b2JointObjectSize(joint->kind);
    // The destructor is virtual, so the concrete class is destroyed through the base pointer.
    // Nothing here unlinks the joint, so it must already be out of the bodies' lists.
    joint->~b2Joint();
    if (size != 0)
        allocator.Free(joint, size);
}

} // namespace Solver2D
