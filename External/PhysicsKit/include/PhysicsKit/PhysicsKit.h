#pragma once

// The physics kit: rigid-body simulation, cooking and geometry queries over its own interface (the
// headers below), with no dependency on the engine. The host supplies memory, error reports and
// worker threads through the callbacks of KitCallbacks.h.

#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitCallbacks.h"
#include "PhysicsKit/KitController.h"
#include "PhysicsKit/KitCooking.h"
#include "PhysicsKit/KitFoundation.h"
#include "PhysicsKit/KitGeometryQuery.h"
#include "PhysicsKit/KitMaterial.h"
#include "PhysicsKit/KitMesh.h"
#include "PhysicsKit/KitPhysics.h"
#include "PhysicsKit/KitScene.h"
#include "PhysicsKit/KitShape.h"
#include "PhysicsKit/KitTypes.h"
