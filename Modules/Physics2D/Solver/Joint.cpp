#include "Modules/Physics2D/Solver/Joint.h"

#include <new>

#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"
#include "Modules/Physics2D/Solver/WheelJoint.h"

namespace Solver2D
{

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
    void* memory = allocator.Allocate(sizeof(T));
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(static_cast<const Desc&>(desc));
}
} // namespace

b2Joint* b2Joint::Make(const b2JointDesc& desc, b2SmallBlockAllocator& allocator)
{
    if (desc.bodyA == nullptr || desc.bodyB == nullptr || desc.bodyA == desc.bodyB)
        return nullptr;
    switch (desc.kind)
    {
        case kWheelJoint:
            // The description of a kind is its own record with the common head first.
            return Construct<b2WheelJoint, b2WheelJointDesc>(desc, allocator);
        default:
            // Kinds 0, 6 and above 11 have no class; the other kinds are not built in this solver yet.
            return nullptr;
    }
}

size_t b2JointObjectSize(int32_t kind)
{
    switch (kind)
    {
        case kWheelJoint:
            return sizeof(b2WheelJoint);
        default:
            return 0;
    }
}

void b2Joint::Release(b2Joint* joint, b2SmallBlockAllocator& allocator)
{
    if (joint == nullptr)
        return;
    const size_t size = b2JointObjectSize(joint->kind);
    joint->~b2Joint();
    if (size != 0)
        allocator.Free(joint, size);
}

} // namespace Solver2D
