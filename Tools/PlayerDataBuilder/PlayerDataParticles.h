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

#include <string>
#include <vector>

#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

class ParticleSystem;

// The module classes "modules" takes, in the order the messages list them.
const std::vector<std::string>& DescribedParticleModuleNames();

// Sets the described parameters and module fields on a reset system. `where` is the component's
// place ("scene.objects[0].components[1]"); false with `error` set otherwise (the system may then
// hold some of the values).
bool SetParticleSystemValues(ParticleSystem& system, const std::vector<DescribedScriptField>& fields,
                             const std::vector<DescribedScriptField>& modules, const std::string& where,
                             std::string& error);
