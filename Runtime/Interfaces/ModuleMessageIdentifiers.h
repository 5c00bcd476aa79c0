#pragma once
// The messages that the animation, particle and physics modules send to components and scripts.
// They are declared here, below the modules, so that shared code and script behaviours can name
// them (and the message system numbers them) whether or not the modules are in the build.
//
// The options follow MessageOptions: 1 = delivered to scripts by method name, 8 = numbered among
// the lowest IDs so that a script behaviour reports it in its implemented-message mask, 4 = passed
// to the message system. Each identifier is a static listed by its runtime static (see
// MessageHandler.h); the first three come from one static initialiser, the other eleven from a
// second, in this order.
//
// The trigger messages carry a Collider, a class of the physics module: until that module binds
// its class (SetColliderMessageParameterType) they name no parameter type.

#include "Runtime/BaseClasses/MessageHandler.h"

struct RuntimeTypeRecord;

// Animation.
extern MessageIdentifier kOnAnimatorMove;        // "OnAnimatorMove", 13
extern MessageIdentifier kOnAnimatorMoveBuiltin; // "OnAnimatorMoveBuiltin", 0, "RootMotionData"
extern MessageIdentifier kOnAnimatorIK;          // "OnAnimatorIK", 13, "int"

// Particles and physics.
extern MessageIdentifier kOnParticleCollision;     // "OnParticleCollision", 1, GameObject
extern MessageIdentifier kOnParticleTrigger;       // "OnParticleTrigger", 1
extern MessageIdentifier kOnParticleSystemStopped; // "OnParticleSystemStopped", 1
extern MessageIdentifier kOnTriggerEnter;          // "OnTriggerEnter", 1, Collider
extern MessageIdentifier kOnTriggerExit;           // "OnTriggerExit", 1, Collider
extern MessageIdentifier kOnTriggerStay;           // "OnTriggerStay", 9, Collider
extern MessageIdentifier kOnCollisionEnter;        // "OnCollisionEnter", 9, "Collision"
extern MessageIdentifier kOnCollisionExit;         // "OnCollisionExit", 9, "Collision"
extern MessageIdentifier kOnCollisionStay;         // "OnCollisionStay", 9, "Collision"
extern MessageIdentifier kOnJointBreak;            // "OnJointBreak", 1, "float"
extern MessageIdentifier kOnDidVelocityChange;     // "OnDidVelocityChange", 12, "Vector3f"

inline constexpr size_t kModuleMessageIdentifierCount = 14;
// The fourteen, in their order of declaration.
const MessageIdentifier* const* GetModuleMessageIdentifiers();

// The physics module calls this when it registers Collider, before the messages are numbered:
// the three trigger messages then carry that class.
void SetColliderMessageParameterType(const RuntimeTypeRecord* colliderType);
