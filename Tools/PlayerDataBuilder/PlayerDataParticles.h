#pragma once
// The stored values of a described particle system: {"class": "ParticleSystem", "fields": {...},
// "modules": {"InitialModule": {...}, "EmissionModule": {...}}}. "fields" are the system's main
// parameters by their stored names; "modules" hold the stored fields of each module class given.
// Everything not given keeps the reset default, except "randomSeed", which is stored as given (0 when
// not given) so that the same description always writes the same bytes.
//
// Curves (MinMaxCurve) are given as a number (a constant), {"min": a, "max": b} (a random value
// between two constants), {"curve": c, "multiplier": m} or {"minCurve": c, "maxCurve": c,
// "multiplier": m}, with curves in the script fields' form ({"keys": [[time, value, inTangent,
// outTangent], ...]}; the multiplier defaults to 1). Colours (MinMaxGradient) are given as [r, g, b, a],
// {"min": colour, "max": colour}, {"gradient": g}, {"minGradient": g, "maxGradient": g} or
// {"randomFromGradient": g}, a gradient as {"colorKeys": [[t, r, g, b], ...], "alphaKeys": [[t, a],
// ...], "mode": "blend" | "fixed"} with 2 to 8 keys of each kind in rising time. Colour parts and
// key times lie in 0..1.
//
// A description is refused whole, with one message naming the place ("<where>.modules.EmissionModule.
// bursts[8]: ..."): an unknown module or field, a value of the wrong kind, a number outside the
// field's range, more than 8 bursts or gradient keys, keys not in rising time.
//
// Threads: the builder's main thread.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Tools/PlayerDataBuilder/PlayerDataComponents.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

class GameObject;
class Object;
class ParticleSystem;

// A module reference given by the name of an object of the system's own hierarchy, set once the
// hierarchy is made: a collision plane ("CollisionModule": {"plane0": {"object": "Floor"}}), the
// system of a sub-emitter entry ("SubModule": {"subEmitters": [{"emitter": {"object": "Sparks"},
// "type": 2, "properties": 1}]}) or the lights module's prefab light ("LightsModule": {"light":
// {"object": "Glow"}}) or a collider slot of the triggers module ("TriggerModule": {"collisionShape0":
// {"object": "Gate"}}).
struct PendingParticleReference
{
    ParticleSystem* system = nullptr;
    bool subEmitter = false;
    // The plane slot or the entry's position in the list.
    size_t index = 0;
    std::string name;
    std::string where;
    // The prefab light of the lights module (the object's Light component).
    bool light = false;
    // A collider slot of the triggers module (the object's transform; index is the slot).
    bool triggerShape = false;
    // A renderer of the shape module: 0 mesh, 1 skinned mesh, 2 sprite renderer (-1: none).
    int32_t shapeRenderer = -1;
};

// The module classes "modules" takes, in the order the messages list them.
const std::vector<std::string>& DescribedParticleModuleNames();

// Sets the described parameters and module fields on a reset system. `where` is the component's
// place ("scene.objects[0].components[1]"); false with `error` set otherwise (the system may then
// hold some of the values).
// References by object name go to `references`; without a list the fields that take them accept
// only null. The texture sheet's sprite list ("UVModule": {"sprites": ["sprites/a", null, ...]},
// listed sprites by their path, null for an empty entry, at most kDescriptionMaxSprites entries)
// goes to `assetReferences` as one reference of the field "sprites"; without that list only
// entries of null are taken.
bool SetParticleSystemValues(ParticleSystem& system, const std::vector<DescribedScriptField>& fields,
                             const std::vector<DescribedScriptField>& modules, const std::string& where,
                             std::string& error, std::vector<PendingParticleReference>* references = nullptr,
                             std::vector<PendingComponentReference>* assetReferences = nullptr);

// Sets a particle system's sprite list, or the shape module's mesh, sprite or texture, from a pending
// reference SetParticleSystemValues made: find(path) is the listed object of the path. A path that
// names nothing or an object of another class fails naming the entry's place.
bool ResolveParticleAssets(const PendingComponentReference& pending,
                           const std::function<Object*(const std::string& path)>& find, std::string& error);

// Sets the pending references through the hierarchy's objects by name: a plane and a trigger collider
// slot take the object's transform, a sub-emitter the object's particle system, the prefab light the
// object's light, a shape renderer the object's renderer of that class. A name
// of no object, or of one without a particle system for a sub-emitter or a light for the prefab,
// fails naming the field's place.
bool ResolveParticleReferences(const std::vector<PendingParticleReference>& references,
                               const std::map<std::string, GameObject*>& names, std::string& error);
