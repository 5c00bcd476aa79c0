// Samples.Query2DProbe: the managed 2D queries asked once and logged (see SampleQuery2DProbe.h).
#include "Managed/Samples/Query2DProbe/SampleQuery2DProbe.h"

#include <cmath>
#include <limits>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;
using RA::Queries2D::Physics2D;
using RA::Queries2D::RaycastHit2D;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// All bits of -1 are set, so as a layer mask it lets every layer through.
constexpr std::int32_t kEveryLayer = -1;

// A missing object gives "(none)", while an existing one whose name is null gives an empty string.
std::string NameOf(RA::Object* object)
{
    if (!RA::Object::op_Implicit(object))
        return "(none)";
    std::string name;
    if (scripting::String* text = object->get_name())
        scripting::StringToUtf8(text, name);
    return name;
}

// Named after the game object that carries the component, so two colliders on one object read the
// same in the log.
std::string ColliderName(RA::Component* component)
{
    return RA::Object::op_Implicit(component) ? NameOf(component->get_gameObject()) : "(none)";
}

// A number at 4 decimals, with -0 written as 0.
std::string Number(float value)
{
    // -0.00004 scales to -0.4 and rounds to -0.0, which compares equal to 0.0 and is printed as
    // "0.0000". The work is done in double so that the scaling adds no float error of its own.
    const double rounded = std::round(double(value) * 10000.0) / 10000.0;
    return FormatText("%.4f", rounded == 0.0 ? 0.0 : rounded);
}

std::string Point(RA::Vector2 v)
{
    return "(" + Number(v.x) + ", " + Number(v.y) + ")";
}

RA::Vector2 V2(float x, float y)
{
    return RA::Vector2{x, y};
}

void Log(const std::string& line)
{
    RA::Debug::Log(scripting::StringNew(("Query2DProbe " + line).c_str()));
}

std::string Hit(const RaycastHit2D& hit)
{
    // The collider alone tells a hit from a miss, so the other fields of a miss are not printed.
    if (!RA::Object::op_Implicit(hit.get_collider()))
        return "none";
    return ColliderName(hit.get_collider()) + " " + Number(hit.get_distance()) + " at " +
           Point(hit.get_point()) + " normal " + Point(hit.get_normal()) + " fraction " +
           Number(hit.get_fraction());
}

// The first `count` hits in the query's order: "N: name d, name d".
std::string Hits(scripting::Array* hits, std::int32_t count)
{
    // `count` must not exceed the array's length, which the loop does not check: callers pass the
    // query's own result or the length itself. Two hits read like "2: A 4.0000, B 6.5000"; a null
    // array leaves only the count.
    std::string text = std::to_string(count) + ":";
    const RaycastHit2D* records = hits != nullptr ? scripting::ArrayData<RaycastHit2D>(hits) : nullptr;
    for (std::int32_t i = 0; i < count && records != nullptr; ++i)
        text += (i == 0 ? " " : ", ") + ColliderName(records[i].get_collider()) + " " +
                Number(records[i].get_distance());
    return text;
}

scripting::Array* NewHits(std::int32_t length)
{
    return scripting::ArrayNew(scripting::ManagedClassOf<RaycastHit2D>::Get(), length, nullptr);
}

// The fields are written directly, so the direction is not normalized here; both callers pass a
// unit vector along z.
RA::Ray MakeRay(float ox, float oy, float oz, float dx, float dy, float dz)
{
    RA::Ray ray{};
    ray.m_Origin = RA::Vector3{ox, oy, oz};
    ray.m_Direction = RA::Vector3{dx, dy, dz};
    return ray;
}
} // namespace

// The count is raised before the test, so `frame` 1 means the first update and a `frame` of 0 is
// not met by counting up from zero. Testing for equality, not "at least", keeps the queries to a
// single run.
void Query2DProbe::Update()
{
    ++m_Frames;
    if (m_Frames == frame)
        RunQueries();
}

// Asks each group in a fixed order and logs one line per question, with fixed rays. References
// that are not set are skipped or logged as "(none)", so the run continues to the end without
// them.
void Query2DProbe::RunQueries()
{
    Log(std::string("queries-hit-triggers ") + (Physics2D::get_queriesHitTriggers() ? "true" : "false"));
    Log("raycast2d right " + Hit(Physics2D::Raycast(V2(-5, 0), V2(1, 0), 20.0f, kEveryLayer)));
    // The same ray as above with the length and layer arguments left to their defaults, so the two
    // lines can be compared.
    Log("raycast2d right infinite " + Hit(Physics2D::Raycast(V2(-5, 0), V2(1, 0))));
    Log("raycast2d left " + Hit(Physics2D::Raycast(V2(-5, 0), V2(-1, 0), 20.0f)));
    Log("raycast2d up " + Hit(Physics2D::Raycast(V2(-5, 0), V2(0, 1), 20.0f)));
    // Three units from x = -5 end at x = -2, so a collider that starts beyond that point is not
    // reached.
    Log("raycast2d too short " + Hit(Physics2D::Raycast(V2(-5, 0), V2(1, 0), 3.0f)));

    // The array's length limits how many hits can be stored: four here, one in the filtered query
    // and none in the empty one, where only the returned count is logged.
    scripting::Array* four = NewHits(4);
    const std::int32_t found = Physics2D::RaycastNonAlloc(V2(-5, 0), V2(1, 0), four, 40.0f, kEveryLayer);
    Log("raycast2d-nonalloc right " + Hits(four, found));
    scripting::Array* one = NewHits(1);
    RA::ContactFilter2D filter{};
    Log("raycast2d-filter right " + Hits(one, Physics2D::Raycast(V2(-5, 0), V2(1, 0), filter, one, 40.0f)));
    scripting::Array* none = NewHits(0);
    Log("raycast2d-nonalloc empty " +
        std::to_string(Physics2D::RaycastNonAlloc(V2(-5, 0), V2(1, 0), none, 40.0f, kEveryLayer)));

    // Both rays pass through (0.2, 0.1), one from z = -10 and one from z = 10, in opposite
    // directions, so the two lists show how the direction affects the order of the hits.
    const RA::Ray fromFront = MakeRay(0.2f, 0.1f, -10.0f, 0.0f, 0.0f, 1.0f);
    const RA::Ray fromBack = MakeRay(0.2f, 0.1f, 10.0f, 0.0f, 0.0f, -1.0f);
    scripting::Array* all = Physics2D::GetRayIntersectionAll(fromFront, kInfinity, kEveryLayer);
    Log("ray-intersection front " +
        Hits(all, all != nullptr ? static_cast<std::int32_t>(scripting::ArrayLength(all)) : 0));
    scripting::Array* back = Physics2D::GetRayIntersectionAll(fromBack);
    Log("ray-intersection back " +
        Hits(back, back != nullptr ? static_cast<std::int32_t>(scripting::ArrayLength(back)) : 0));
    // Reuses the one-element array; its earlier hit has already been logged, so overwriting it
    // loses nothing.
    Log("ray-intersection-nonalloc back " +
        Hits(one, Physics2D::GetRayIntersectionNonAlloc(fromBack, one, kInfinity, kEveryLayer)));

    if (RA::Object::op_Implicit(wall))
    {
        Log("overlap-point " + ColliderName(wall) + " (0.5, 0.5) " +
            (wall->OverlapPoint(V2(0.5f, 0.5f)) ? "true" : "false") + ", (3, 3) " +
            (wall->OverlapPoint(V2(3, 3)) ? "true" : "false"));
        Log("collider " + ColliderName(wall) + " size " + Point(wall->get_size()) + " offset " +
            Point(wall->get_offset()) + " trigger " + (wall->get_isTrigger() ? "true" : "false") +
            " density " + Number(wall->get_density()) + " attached " +
            ColliderName(wall->get_attachedRigidbody()));
        // Shifts the collider's shape, not its object, up by 3 and casts along y = 3 directly
        // afterwards, with no physics step between, so the line shows whether a new offset counts
        // at once.
        wall->set_offset(V2(0, 3));
        Log("collider " + ColliderName(wall) + " offset (0, 3): up " +
            Hit(Physics2D::Raycast(V2(-5, 3), V2(1, 0), 20.0f)));
        wall->set_offset(V2(0, 0));
    }
    else
        Log("collider (none)");

    if (RA::Object::op_Implicit(shape))
    {
        scripting::Array* points = shape->get_points();
        // The first point is read only when the array exists and has an element; otherwise its
        // place reads "(none)".
        Log("polygon " + ColliderName(shape) + " paths " + std::to_string(shape->get_pathCount()) +
            " points " + std::to_string(points != nullptr ? scripting::ArrayLength(points) : 0) + " first " +
            (points != nullptr && scripting::ArrayLength(points) > 0
                 ? Point(scripting::ArrayData<RA::Vector2>(points)[0])
                 : std::string("(none)")));
        // Further paths, when the polygon has them.
        for (std::int32_t path = 1; path < shape->get_pathCount(); ++path)
        {
            scripting::Array* more = shape->GetPath(path);
            Log("polygon " + ColliderName(shape) + " path " + std::to_string(path) + " points " +
                std::to_string(more != nullptr ? scripting::ArrayLength(more) : 0));
        }
    }
    else
        Log("polygon (none)");

    // Without a composite no line is logged at all, unlike the other references.
    if (RA::Object::op_Implicit(composite))
    {
        std::string line = "composite " + ColliderName(composite) + " paths " +
                           std::to_string(composite->get_pathCount()) + " points " +
                           std::to_string(composite->get_pointCount());
        // One buffer of 16 points serves every path. Only the number GetPath returns is logged, so
        // it does not matter that each call overwrites the points of the last.
        scripting::Array* points =
            scripting::ArrayNew(scripting::ManagedClassOf<RA::Vector2>::Get(), 16, nullptr);
        for (std::int32_t path = 0; path < composite->get_pathCount(); ++path)
            line += ", path " + std::to_string(path) + " " + std::to_string(composite->GetPath(path, points));
        Log(line);
    }

    // Only the sign of the vertical speed is logged, so the line does not depend on how long the
    // crate has been falling.
    if (RA::Object::op_Implicit(crate))
        Log("body " + ColliderName(crate) + " mass " + Number(crate->get_mass()) + " auto-mass " +
            (crate->get_useAutoMass() ? "true" : "false") + " falling " +
            (crate->get_velocity().y < 0.0f ? "yes" : "no"));
    else
        Log("body (none)");

    // ObjectNew only allocates; ConstructNamed has to run before the material is used.
    auto* material =
        static_cast<RA::PhysicsMaterial2D*>(scripting::ObjectNew(RA::PhysicsMaterial2D::ManagedClass()));
    material->ConstructNamed(scripting::StringNew("Probe"));
    // A negative friction and a very large bounciness are written and then read back, so the line
    // shows the values the setters keep.
    material->set_friction(-1.0f);
    material->set_bounciness(250000.0f);
    Log("material " + NameOf(material) + " friction " + Number(material->get_friction()) + " bounciness " +
        Number(material->get_bounciness()));
}

// Defines the members from the same list that the registration below includes again.
#define SCRIPTING_MEMBERS_DEFINE Query2DProbe
#include "Managed/Samples/Query2DProbe/Query2DProbe.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::Query2DProbe, Samples::kSamplesNamespace, Samples::kQuery2DProbeClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Query2DProbe/Query2DProbe.members.inc"
}
