#include "Modules/Physics2D/Solver/Joint.h"

#include <new>

#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"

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
    (void)allocator;
    switch (desc.kind)
    {
        default:
            return nullptr;
    }
}

void b2Joint::Release(b2Joint* joint, b2SmallBlockAllocator& allocator)
{
    if (joint == nullptr)
        return;
    (void)allocator;
}

} // namespace Solver2D
