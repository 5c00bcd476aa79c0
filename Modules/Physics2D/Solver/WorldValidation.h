#pragma once
// b2ValidateWorld: walks every list and array of a world between steps and names the first record
// that disagrees with another (body list against count and arrays, arrayIndex slots, shape lists
// against counts and proxies, contacts against the contact list, both link lists and the tracker
// arrays, joints against their links). The fuzz target and the tests call it; it changes nothing.

namespace Solver2D
{

class b2PhysicsWorld;

// Null when everything agrees, else a short description of the first disagreement.
const char* b2ValidateWorld(const b2PhysicsWorld& world);

} // namespace Solver2D
