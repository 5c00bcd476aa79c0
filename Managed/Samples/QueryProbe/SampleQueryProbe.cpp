// Samples.QueryProbe: the managed 3D queries asked once and logged (see SampleQueryProbe.h).
#include "Managed/Samples/QueryProbe/SampleQueryProbe.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;
using RA::Physics;
using RA::QueryTriggerInteraction;
using RA::RaycastHit;

// Asks a fixed series of 3D physics questions in a single Update and writes the answers as text
// lines that can be compared between runs. RunQueries drives it: it calls Physics or a referenced
// collider, and the answer passes through the small formatters (Number and Point, then Hit or
// Hits) to Log, which adds the common prefix. Rounding and sorting keep float noise and the
// engine's hit order out of the text. The two into-array casts share one results array, so the
// first is logged before the second is made.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

std::string NameOf(RA::Object* object)
{
    if (!RA::Object::op_Implicit(object))
        return "(none)";
    // A managed name that is null leaves this empty, so the result is "" and stays distinct from
    // "(none)", which stands for a missing object.
    std::string name;
    if (scripting::String* text = object->get_name())
        scripting::StringToUtf8(text, name);
    return name;
}

std::string ColliderName(RA::Collider* collider)
{
    // The label is the name of the game object that carries the collider, so two colliders on one
    // object read the same in the log.
    return RA::Object::op_Implicit(collider) ? NameOf(collider->get_gameObject()) : "(none)";
}

// A number at 4 decimals, with -0 written as 0.
std::string Number(float value)
{
    // Rounding before printing turns tiny negatives into -0, which the next line can then catch
    // because -0.0 == 0.0. For example -0.00003 becomes -0.3, rounds to -0 and prints "0.0000";
    // printf alone would give "-0.0000".
    const double rounded = std::round(double(value) * 10000.0) / 10000.0;
    return FormatText("%.4f", rounded == 0.0 ? 0.0 : rounded);
}

std::string Point(RA::Vector3 v)
{
    return "(" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + ")";
}

void Log(const std::string& line)
{
    RA::Debug::Log(scripting::StringNew(("QueryProbe " + line).c_str()));
}

std::string Hit(const RaycastHit& hit)
{
    return ColliderName(hit.get_collider()) + " " + Number(hit.get_distance()) + " at " +
           Point(hit.get_point());
}

// The first `count` hits sorted by distance, then name: "N: name d, name d".
std::string Hits(const RaycastHit* hits, std::int32_t count)
{
    // Works on a copy, so the caller's array keeps its order. A negative count becomes 0, since an
    // end before the start would be an invalid range; a count above the array's length is not
    // caught here, so callers must pass one that fits.
    std::vector<RaycastHit> sorted(hits, hits + std::max(count, 0));
    std::sort(sorted.begin(), sorted.end(),
              [](const RaycastHit& a, const RaycastHit& b)
              {
                  // Distances are compared exactly, because a tolerance could break the consistent
                  // ordering std::sort requires. Only equal distances fall through to the names:
                  // hits "B" and "A", both at 5, come out as "A 5.0000, B 5.0000".
                  if (a.get_distance() != b.get_distance())
                      return a.get_distance() < b.get_distance();
                  return ColliderName(a.get_collider()) < ColliderName(b.get_collider());
              });
    std::string text = std::to_string(sorted.size()) + ":";
    for (std::size_t i = 0; i < sorted.size(); ++i)
        text += (i == 0 ? " " : ", ") + ColliderName(sorted[i].get_collider()) + " " +
                Number(sorted[i].get_distance());
    return text;
}

std::string HitArray(scripting::Array* hits, std::int32_t count)
{
    // A null array reads as "null", while an array with no hits reads as "0:".
    if (hits == nullptr)
        return "null";
    return Hits(scripting::ArrayData<RaycastHit>(hits), count);
}

RA::Vector3 V(float x, float y, float z)
{
    return RA::Vector3{x, y, z};
}
} // namespace

void QueryProbe::Update()
{
    // Counting comes before the test, so a `frame` of 1 means the first Update. Testing for
    // equality rather than "at least" keeps the queries from running again on later Updates.
    ++m_Frames;
    if (m_Frames == frame)
        RunQueries();
}

void QueryProbe::RunQueries()
{
    const RA::Vector3 origin = V(0, 1, 0);
    const RA::Vector3 forward = V(0, 0, 1);
    Log(std::string("raycast-test forward ") + (Physics::Raycast(origin, forward) ? "true" : "false"));

    RaycastHit hit{};
    const bool any = Physics::Raycast(origin, forward, &hit);
    Log("raycast forward " + (any ? Hit(hit) : std::string("none")));
    // The trigger mode is the last argument, so the distance and layer mask have to be spelled out
    // to reach it. The answer differs from the line before when a trigger collider is the nearest
    // thing hit.
    RaycastHit ignoring{};
    Physics::Raycast(origin, forward, &ignoring, kInfinity, RA::kDefaultRaycastLayers,
                     QueryTriggerInteraction::Ignore);
    Log("raycast forward ignoring triggers " + Hit(ignoring));
    RaycastHit scaled{};
    // Same ray with a direction ten units long; comparing its distance with the unit-length line
    // shows whether the vector's length affects the answer.
    Physics::Raycast(origin, V(0, 0, 10), &scaled);
    Log("raycast forward x10 " + Hit(scaled));
    RaycastHit shortHit{};
    // The ray starts at z 0, so a limit of 2 covers only z 0 to 2. The condition runs first, so
    // the hit is formatted only after a successful query has filled it.
    Log(std::string("raycast forward within 2 ") +
        (Physics::Raycast(origin, forward, &shortHit, 2.0f) ? Hit(shortHit) : "none"));

    scripting::Array* all = Physics::RaycastAll(origin, forward);
    Log("raycast-all forward " + HitArray(all, static_cast<std::int32_t>(scripting::ArrayLength(all))));
    // A zero vector has no direction to follow, so this records how the all-hits query treats
    // degenerate input.
    scripting::Array* none = Physics::RaycastAll(origin, V(0, 0, 0));
    Log("raycast-all zero direction " +
        HitArray(none, static_cast<std::int32_t>(scripting::ArrayLength(none))));
    RaycastHit zero{};
    Log(std::string("raycast zero direction ") +
        (Physics::Raycast(origin, V(0, 0, 0), &zero) ? "true" : "false") + " distance " +
        Number(zero.get_distance()));

    // Room for eight hits, reused by both casts below. The returned count decides how many slots
    // are read, so entries left by the first cast do not leak into the second line.
    scripting::Array* results = scripting::ArrayNew(scripting::ManagedClassOf<RaycastHit>::Get(), 8, nullptr);
    const std::int32_t swept =
        Physics::SweepSphereNonAlloc(V(4, 1, 0), 0.5f, forward, results, kInfinity, RA::kDefaultRaycastLayers,
                                     QueryTriggerInteraction::Ignore);
    Log("sweep-sphere from (4, 1, 0) radius 0.5 " + HitArray(results, swept));
    // With the two points as the centres of the end spheres, the radius of 0.25 makes the capsule
    // span y 0.5 to 2.5.
    const std::int32_t cast =
        Physics::CapsuleCastNonAlloc(V(-4, 0.75f, 0), V(-4, 2.25f, 0), 0.25f, forward, results, kInfinity,
                                     RA::kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal);
    Log("capsule-cast from x -4 radius 0.25 " + HitArray(results, cast));

    scripting::Array* colliders = scripting::ArrayNew(RA::Collider::ManagedClass(), 8, nullptr);
    // The sphere spans x -3.2 to 3.2 and z 2.8 to 9.2. A collider centred at x 4 is therefore
    // found only if it extends far enough inwards, as a sphere of radius 1 at (4, 1, 6) does by
    // starting at x 3.
    const std::int32_t overlapped = Physics::OverlapSphereNonAlloc(
        V(0, 1, 6), 3.2f, colliders, RA::kAllLayers, QueryTriggerInteraction::UseGlobal);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < overlapped; ++i)
        names.push_back(ColliderName(scripting::ArrayData<RA::Collider*>(colliders)[i]));
    // Overlaps carry no distance, so the name alone gives the list a repeatable order.
    std::sort(names.begin(), names.end());
    std::string overlapText = std::to_string(overlapped) + ":";
    for (std::size_t i = 0; i < names.size(); ++i)
        overlapText += (i == 0 ? " " : ", ") + names[i];
    Log("overlap-sphere at (0, 1, 6) radius 3.2 " + overlapText);

    if (RA::Object::op_Implicit(box) && RA::Object::op_Implicit(sphere))
    {
        // Both outputs start at zero so that the line has defined values to print if the call
        // reports no overlap.
        RA::Vector3 direction{};
        float distance = 0.0f;
        const RA::Quaternion identity{0, 0, 0, 1};
        // The poses are passed in, so the answer does not depend on where the two colliders stand
        // in the scene. The centres are 1.5 apart along x: a box 2 wide and a sphere of radius 1
        // would overlap by 1 + 1 - 1.5 = 0.5.
        const bool overlapping = Physics::ComputePenetration(box, V(0, 1, 6), identity, sphere, V(1.5f, 1, 6),
                                                             identity, &direction, &distance);
        Log("penetration " + ColliderName(box) + " " + ColliderName(sphere) + " " +
            (overlapping ? "true" : "false") + " direction " + Point(direction) + " distance " +
            Number(distance));
        Log("closest-point " + ColliderName(sphere) + " from (4, 5, 6) " +
            Point(sphere->ClosestPoint(V(4, 5, 6))));
        RA::Ray ray{};
        // Filling the fields directly does no normalising; `forward` already has length 1, so
        // distances along the ray are in world units.
        ray.m_Origin = V(4, 1, 0);
        ray.m_Direction = forward;
        RaycastHit own{};
        // Asks this one collider only, so others standing on the same line do not affect the
        // answer. The sphere is then tested with the same ray.
        const bool ownHit = box->Raycast(ray, &own, 100.0f);
        Log("collider-raycast " + ColliderName(box) + " along x 4 " +
            (ownHit ? Hit(own) : std::string("none")));
        RaycastHit sphereHit{};
        Log("collider-raycast " + ColliderName(sphere) + " along x 4 " +
            (sphere->Raycast(ray, &sphereHit, 100.0f) ? Hit(sphereHit) : std::string("none")));
    }
    else
        Log("penetration (none)");
    if (RA::Object::op_Implicit(capsule))
        Log("closest-point " + ColliderName(capsule) + " from (-4, 5, 6) " +
            Point(capsule->ClosestPoint(V(-4, 5, 6))));

    if (RA::Object::op_Implicit(faller))
    {
        RaycastHit down{};
        const RA::Vector3 above = V(8, 10, 0);
        // Names the first collider met going down at x 8, z 0, which need not be the body itself
        // if something lies above it.
        const bool seen = Physics::Raycast(above, V(0, -1, 0), &down);
        Log("body " + NameOf(faller->get_gameObject()) + " mass " + Number(faller->get_mass()) + " falling " +
            (faller->get_velocity().y < 0.0f ? "yes" : "no") + ", seen from above " +
            (seen ? ColliderName(down.get_collider()) : std::string("none")));
    }
    else
        Log("body (none)");
}

// The member list is expanded once as declarations in the header, here as definitions and below as
// registrations; the macro set before each include selects the form, so a member is added in the
// list alone.
#define SCRIPTING_MEMBERS_DEFINE QueryProbe
#include "Managed/Samples/QueryProbe/QueryProbe.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::QueryProbe, Samples::kSamplesNamespace, Samples::kQueryProbeClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/QueryProbe/QueryProbe.members.inc"
}
