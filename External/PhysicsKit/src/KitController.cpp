// Character controllers as kinematic capsule actors.

#include "PhysicsKit/KitController.h"

#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitMaterial.h"
#include "PhysicsKit/KitPhysics.h"
#include "PhysicsKit/KitScene.h"
#include "src/KitInternal.h"

#include <algorithm>

namespace PhysicsKit
{
KitControllerManager* KitCreateControllerManager(KitScene& scene)
{
    return KitNew<KitControllerManager>(scene);
}

KitController* KitControllerManager::createController(const KitControllerDesc& desc)
{
    KitPhysics& physics = scene->getPhysics();
    KitMaterial* material = desc.material;
    // Without a material the first one known to the physics object is used; if there is none, the
    // pointer stays null and the check below refuses the controller.
    if (material == nullptr && physics.getNbMaterials() > 0)
    {
        physics.getMaterials(&material, 1, 0);
    }
    const bool valid = IsFinite(desc.position) && IsFinite(desc.radius) && desc.radius > 0 &&
                       IsFinite(desc.height) && desc.height > 0;
    if (!valid || material == nullptr)
    {
        KIT_REPORT(
            KitErrorCode::kInvalidParameter,
            "KitControllerManager::createController: needs a finite position, positive sizes and a material");
        return nullptr;
    }
    KitTransform pose;
    pose.p = desc.position;
    KitRigidDynamic* actor = physics.createRigidDynamic(pose);
    if (actor == nullptr)
    {
        return nullptr;
    }
    // The actor is made kinematic before it enters the scene, so it is never simulated there as a
    // free dynamic body.
    actor->setRigidBodyFlag(kKinematic, true);
    // The capsule's axis is the kit's local X; the controller stands along Y.
    const float s = std::sqrt(0.5f);
    KitTransform upright;
    // The components are the sine and cosine of 45 degrees, which makes a 90 degree turn about Z
    // and carries X onto Y.
    upright.q = {0.0f, 0.0f, s, s};
    actor->createShape(KitGeometry::Capsule(desc.radius, 0.5f * desc.height), *material, upright);
    // The controller takes over the actor: its release() releases the actor as well.
    KitController* controller = KitNew<KitController>(*this, *actor, desc.userData);
    actor->userData = desc.userData;
    scene->addActor(*actor);
    controllers.push_back(controller);
    return controller;
}

void KitController::release()
{
    // The controller must leave the manager's list before it is deleted, or the list would keep a
    // dangling pointer.
    manager->onControllerReleased(*this);
    actor->release();
    KitDelete(this);
}

void KitControllerManager::onControllerReleased(KitController& controller)
{
    std::erase(controllers, &controller);
}

void KitControllerManager::release()
{
    // Each release() erases its controller from this list through onControllerReleased(), which is
    // what ends the loop. Iterating over the list directly would break, as it shrinks underneath.
    while (!controllers.empty())
    {
        controllers.back()->release();
    }
    KitDelete(this);
}

} // namespace PhysicsKit
