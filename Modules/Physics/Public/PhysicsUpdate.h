#pragma once
// The 3D physics module's three player-loop callbacks, which the module puts into their slots when
// it starts: the fixed update ("FixedUpdate/PhysicsFixedUpdate"), the per-frame update
// ("PreUpdate/PhysicsUpdate") and the reset of interpolated transforms
// ("EarlyUpdate/PhysicsResetInterpolatedTransformPosition"). Each reads whether the world plays from
// the running player-loop iteration and does its work through the physics manager (nothing without
// one). The forms taking the answers directly are what the callbacks run.
//
// Main thread only.

void PhysicsFixedUpdateCallback();
void PhysicsUpdateCallback();
void PhysicsResetInterpolatedTransformPositionCallback();

// While playing: PhysicsManager::FixedUpdate; otherwise the transform sync when automatic.
void PhysicsFixedUpdate(bool playing);
// While playing: PhysicsManager::InterpolateBodies.
void PhysicsUpdate(bool playing);
// While playing: PhysicsManager::ResetInterpolatedTransforms.
void PhysicsResetInterpolatedTransformPosition(bool playing);
