#pragma once
// The 3D physics module's three player-loop callbacks, which the module puts into their slots when
// it starts: the fixed update ("FixedUpdate/PhysicsFixedUpdate"), the per-frame update
// ("PreUpdate/PhysicsUpdate") and the reset of interpolated transforms
// ("EarlyUpdate/PhysicsResetInterpolatedTransformPosition"). Each reads whether the world plays from
// the running player-loop iteration and does its work through the physics manager (nothing without
// one). The forms taking the answers directly are what the callbacks run.
//
// Interpolated bodies and pending transform pushes come with the rigid body and the colliders; until
// then the per-frame update and the reset have nothing to move, and the fixed update outside play
// mode nothing to push.
//
// Main thread only.

void PhysicsFixedUpdateCallback();
void PhysicsUpdateCallback();
void PhysicsResetInterpolatedTransformPositionCallback();

// While playing: PhysicsManager::FixedUpdate.
void PhysicsFixedUpdate(bool playing);
