/*
 * Turns a text script of scene queries into records and runs each one against the 3D or 2D physics
 * world, giving back one line of text per query for the caller to print. ParseQueryScript does all
 * the checking up front and sorts by step; RunPhysicsQuery later takes one record, picks the
 * engine call for its kind and formats the answer. Both lean on the kKinds table: the argument
 * counts enforced while parsing are what lets the runner index a query's numbers and names without
 * checking them again. Answers are sorted before they are joined, so their text does not depend on
 * the order in which the engine reports hits.
 */
#include "Tools/PhysicsRun/QueryScript.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsQuery.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace tools
{
namespace
{
// The most hits one capsule cast or sphere overlap prints.
constexpr size_t kMostHits = 256;

// One query kind: its word in the script and how many arguments follow it. On a script line the
// names come first, then the numbers.
struct KindInfo
{
    const char* name;
    QueryKind kind;
    size_t numbers;
    size_t names;
};

// The counts must cover the highest index the runner reads. A capsule cast takes 11 numbers: two
// points (0 to 5), the radius (6), the direction (7 to 9) and the distance (10). A new kind needs
// a row here and a case in the runner.
constexpr KindInfo kKinds[] = {
    {"raycast", QueryKind::kRaycast, 7, 0},
    {"raycast-all", QueryKind::kRaycastAll, 7, 0},
    {"overlap-sphere", QueryKind::kOverlapSphere, 4, 0},
    {"capsule-cast", QueryKind::kCapsuleCast, 11, 0},
    {"penetration", QueryKind::kPenetration, 0, 2},
    {"closest-point", QueryKind::kClosestPoint, 3, 1},
    {"raycast2d", QueryKind::kRaycast2D, 5, 0},
    {"ray-intersection", QueryKind::kRayIntersection, 7, 0},
    {"overlap-point", QueryKind::kOverlapPoint, 2, 0},
};

// A kind without a row falls back to the first one, so its output would be labelled "raycast".
const KindInfo& InfoOf(QueryKind kind)
{
    for (const KindInfo& info : kKinds)
        if (info.kind == kind)
            return info;
    return kKinds[0];
}

// Accepts a finite number or exactly "inf". strtof also reads spellings such as "nan", "-inf" and
// "infinity", which the isfinite test turns away. The value may be overwritten even when the
// result is false.
bool ReadNumber(const std::string& word, float& value)
{
    if (word == "inf")
    {
        value = std::numeric_limits<float>::infinity();
        return true;
    }
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so an older error would
    // otherwise reject a good number.
    errno = 0;
    value = std::strtof(word.c_str(), &end);
    return !word.empty() && errno == 0 && *end == '\0' && std::isfinite(value);
}

std::string Decimal(float value)
{
    // The longest finite float needs 39 digits, a sign, the point, five decimals and the
    // terminator, 47 characters in all.
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", double(value));
    // "-0.00000" and "0.00000" are the same value printed.
    if (std::string(text) == "-0.00000")
        return "0.00000";
    return text;
}

std::string VectorText(const Vector3f& v)
{
    return "(" + Decimal(v.x) + ", " + Decimal(v.y) + ", " + Decimal(v.z) + ")";
}

// Hits carry an instance ID, not a pointer. An ID that no longer leads to a 3D collider with a
// game object prints as "(none)".
std::string NameOfCollider(int32_t instanceID)
{
    auto* collider = dynamic_cast<Collider*>(ObjectFromInstanceID(instanceID));
    const GameObject* gameObject = collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->GetName() : "(none)";
}

std::string NameOf(const Collider* collider)
{
    const GameObject* gameObject = collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->GetName() : "(none)";
}

// Orders hits by distance, then by their whole text, which starts with the name: "Wall" and "Box"
// both at 2.5 print Box first. The distances compared are the unrounded ones, so two hits that
// both print 2.00000 may still be ordered by digits not shown.
std::string HitsText(const std::vector<RaycastHit>& hits)
{
    struct Entry
    {
        float distance;
        std::string name;
        std::string text;
    };
    std::vector<Entry> entries;
    for (const RaycastHit& hit : hits)
    {
        const std::string name = NameOfCollider(hit.collider);
        entries.push_back({hit.distance, name,
                           name + " " + VectorText(hit.point) + " " + VectorText(hit.normal) + " " +
                               Decimal(hit.distance)});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b)
              { return a.distance != b.distance ? a.distance < b.distance : a.text < b.text; });
    if (entries.empty())
        return "none";
    std::string out;
    // The separator goes in front of every entry but the first, so the line has no trailing "; ".
    for (const Entry& entry : entries)
        out += (out.empty() ? "" : "; ") + entry.text;
    return out;
}

std::string NameOfCollider2D(int32_t instanceID)
{
    auto* collider = dynamic_cast<Collider2D*>(ObjectFromInstanceID(instanceID));
    const GameObject* gameObject = collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->GetName() : "(none)";
}

std::string Vector2Text(const Vector2f& v)
{
    return "(" + Decimal(v.x) + ", " + Decimal(v.y) + ")";
}

// Same ordering and layout as the 3D hits, with two-component points and normals.
std::string HitsText2D(const dynamic_array<RaycastHit2D>& hits)
{
    struct Entry
    {
        float distance;
        std::string text;
    };
    std::vector<Entry> entries;
    for (const RaycastHit2D& hit : hits)
        entries.push_back({hit.distance, NameOfCollider2D(hit.collider) + " " + Vector2Text(hit.point) + " " +
                                             Vector2Text(hit.normal) + " " + Decimal(hit.distance)});
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b)
              { return a.distance != b.distance ? a.distance < b.distance : a.text < b.text; });
    if (entries.empty())
        return "none";
    std::string out;
    for (const Entry& entry : entries)
        out += (out.empty() ? "" : "; ") + entry.text;
    return out;
}

// Every layer; triggers as the 2D settings say.
ContactFilter AllLayers2D()
{
    ContactFilter filter;
    filter.m_UseTriggers = 1;
    return filter;
}

// The 2D queries do not need the 3D manager.
std::string RunPhysicsQuery2D(const PhysicsRunQuery& query, const std::string& out)
{
    const std::vector<float>& n = query.numbers;
    switch (query.kind)
    {
        case QueryKind::kRaycast2D:
        {
            // Numbers are the origin (0, 1), the direction (2, 3) and the distance (4). The
            // direction is passed as written, whereas the 3D rays normalise theirs first.
            dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
            PhysicsQuery2D::RaycastAll(Vector2f(n[0], n[1]), Vector2f(n[2], n[3]), n[4], AllLayers2D(),
                                       int32_t(kMostHits), hits);
            return out + HitsText2D(hits);
        }
        case QueryKind::kRayIntersection:
        {
            // The ray is three-dimensional although the hits are 2D: origin 0 to 2, direction 3 to
            // 5, distance 6. The mask -1 has every layer bit set.
            dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
            PhysicsQuery2D::GetRayIntersectionAll(Vector3f(n[0], n[1], n[2]), Vector3f(n[3], n[4], n[5]),
                                                  n[6], -1, hits);
            return out + HitsText2D(hits);
        }
        case QueryKind::kOverlapPoint:
        {
            dynamic_array<Collider2D*> found(kMemTempAlloc);
            PhysicsQuery2D::OverlapPoint(Vector2f(n[0], n[1]), AllLayers2D(), nullptr, found);
            // An overlap has no distance to sort by, so the names alone give the order. Colliders
            // sharing a name are each listed.
            std::vector<std::string> names;
            for (const Collider2D* collider : found)
                names.push_back(NameOfCollider2D(collider->GetInstanceID()));
            std::sort(names.begin(), names.end());
            if (names.empty())
                return out + "none";
            std::string list;
            for (const std::string& name : names)
                list += (list.empty() ? "" : "; ") + name;
            return out + list;
        }
        default:
            return out + "none";
    }
}

// Reads three numbers in a row starting at i: with "0 5 0 0 -1 0 10", At(n, 3) is (0, -1, 0). The
// caller must make sure i + 2 is within the list.
Vector3f At(const std::vector<float>& n, size_t i)
{
    return Vector3f(n[i], n[i + 1], n[i + 2]);
}

// Scales to unit length, so (0, -2, 0) becomes (0, -1, 0). A zero vector stays zero instead of
// being divided by its length.
Vector3f Normalised(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-45f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// Reads the pose from the transform, not from a rigid body. The outputs are written only when the
// result is true.
bool PoseOf(Collider& collider, Vector3f& position, Quaternionf& rotation)
{
    GameObject* gameObject = collider.GetGameObjectPtr();
    auto* transform =
        gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
    if (transform == nullptr)
        return false;
    position = transform->GetPosition();
    rotation = transform->GetRotation();
    return true;
}
} // namespace

// Stops at the first bad line, with error naming it; out may then hold the queries read before it.
// For example "12 closest-point Crate 0 1 0" gives step 12, names {Crate} and numbers {0, 1, 0}.
bool ParseQueryScript(const std::string& text, int mostSteps, std::vector<PhysicsRunQuery>& out,
                      std::string& error)
{
    out.clear();
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line))
    {
        // Blank and comment-only lines count too, so the number in an error matches the line in
        // the file.
        ++lineNumber;
        // The cut comes before the split into words, so an argument can contain neither '#' nor
        // white space.
        const size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.resize(comment);
        std::istringstream words(line);
        std::vector<std::string> parts;
        for (std::string word; words >> word;)
            parts.push_back(word);
        if (parts.empty())
            continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        char* end = nullptr;
        errno = 0;
        const long step = std::strtol(parts[0].c_str(), &end, 10);
        if (errno != 0 || *end != '\0' || step < 1 || step > mostSteps)
        {
            error = where + "the step must be a number from 1 to " + std::to_string(mostSteps) + ", not '" +
                    parts[0] + "'";
            return false;
        }
        if (parts.size() < 2)
        {
            error = where + "a query kind is needed after the step";
            return false;
        }
        const KindInfo* info = nullptr;
        for (const KindInfo& each : kKinds)
            if (parts[1] == each.name)
                info = &each;
        if (info == nullptr)
        {
            error = where + "unknown query '" + parts[1] +
                    "' (raycast, raycast-all, overlap-sphere, capsule-cast, penetration, closest-point, "
                    "raycast2d, ray-intersection, overlap-point)";
            return false;
        }
        // Must pass before any argument is indexed. closest-point has one name and three numbers,
        // so its line needs exactly 6 words.
        if (parts.size() != 2 + info->names + info->numbers)
        {
            error = where + "'" + info->name + "' takes " + std::to_string(info->names + info->numbers) +
                    " arguments, not " + std::to_string(parts.size() - 2);
            return false;
        }
        PhysicsRunQuery query;
        query.step = int(step);
        query.kind = info->kind;
        for (size_t i = 0; i < info->names; ++i)
            query.names.push_back(parts[2 + i]);
        for (size_t i = 0; i < info->numbers; ++i)
        {
            float value = 0.0f;
            if (!ReadNumber(parts[2 + info->names + i], value))
            {
                error = where + "'" + parts[2 + info->names + i] + "' is not a finite number or inf";
                return false;
            }
            query.numbers.push_back(value);
        }
        out.push_back(std::move(query));
    }
    // The caller walks the list with one index that only moves forward, so steps must ascend.
    // Stability keeps queries of the same step in script order.
    std::stable_sort(out.begin(), out.end(),
                     [](const PhysicsRunQuery& a, const PhysicsRunQuery& b) { return a.step < b.step; });
    return true;
}

// Returns the line without a newline. colliderNamed may return null, which is reported as "unknown
// collider".
std::string RunPhysicsQuery(const PhysicsRunQuery& query, Collider* (*colliderNamed)(const std::string&))
{
    std::string out = "query " + std::to_string(query.step) + " " + InfoOf(query.kind).name + ": ";
    // Comes before the 3D manager is looked up; otherwise a scene without one would answer "none"
    // to its 2D queries too.
    if (query.kind == QueryKind::kRaycast2D || query.kind == QueryKind::kRayIntersection ||
        query.kind == QueryKind::kOverlapPoint)
        return RunPhysicsQuery2D(query, out);
    PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return out + "none";
    const PhysicsQuery& physics = manager->GetPhysicsQuery();
    const std::vector<float>& n = query.numbers;
    switch (query.kind)
    {
        case QueryKind::kRaycast:
        case QueryKind::kRaycastAll:
        {
            // Both ray kinds share one layout: origin 0 to 2, direction 3 to 5, distance 6. The
            // single cast adds at most one hit to the list, so both go through the same
            // formatting.
            QueryRay ray;
            ray.origin = At(n, 0);
            ray.direction = Normalised(At(n, 3));
            std::vector<RaycastHit> hits;
            if (query.kind == QueryKind::kRaycast)
            {
                RaycastHit hit;
                if (physics.Raycast(ray, n[6], hit, 0xFFFFFFFFu, 0))
                    hits.push_back(hit);
            }
            else
                for (const RaycastHit& hit : physics.RaycastAll(ray, n[6], 0xFFFFFFFFu, 0))
                    hits.push_back(hit);
            return out + HitsText(hits);
        }
        case QueryKind::kOverlapSphere:
        {
            // The call fills a buffer of fixed size and returns how many slots it used; only those
            // are read, and the rest stay null.
            std::vector<Collider*> found(kMostHits, nullptr);
            const uint32_t count =
                physics.OverlapSphereNonAlloc(At(n, 0), n[3], found.data(), found.size(), 0xFFFFFFFFu, 0);
            std::vector<std::string> names;
            for (uint32_t i = 0; i < count; ++i)
                names.push_back(NameOf(found[i]));
            std::sort(names.begin(), names.end());
            if (names.empty())
                return out + "none";
            std::string list;
            for (const std::string& name : names)
                list += (list.empty() ? "" : "; ") + name;
            return out + list;
        }
        case QueryKind::kCapsuleCast:
        {
            std::vector<RaycastHit> hits(kMostHits);
            const uint32_t count =
                physics.CapsuleCastNonAlloc(At(n, 0), At(n, 3), n[6], Normalised(At(n, 7)), hits.data(),
                                            hits.size(), n[10], 0xFFFFFFFFu, 0);
            // Drops the unused slots, which would otherwise be printed as hits.
            hits.resize(count);
            return out + HitsText(hits);
        }
        case QueryKind::kPenetration:
        {
            Collider* a = colliderNamed(query.names[0]);
            Collider* b = colliderNamed(query.names[1]);
            Vector3f pa;
            Vector3f pb;
            Quaternionf qa;
            Quaternionf qb;
            // The order matters: both pointers are tested before either is dereferenced for its
            // pose.
            if (a == nullptr || b == nullptr || !PoseOf(*a, pa, qa) || !PoseOf(*b, pb, qb))
                return out + "unknown collider";
            Vector3f direction;
            float distance = 0.0f;
            // "none" here means the two colliders do not overlap, unlike "unknown collider" above.
            if (!physics.ComputePenetration(*a, pa, qa, *b, pb, qb, direction, distance))
                return out + "none";
            return out + query.names[0] + " " + query.names[1] + " " + VectorText(direction) + " " +
                   Decimal(distance);
        }
        case QueryKind::kClosestPoint:
        {
            Collider* collider = colliderNamed(query.names[0]);
            if (collider == nullptr)
                return out + "unknown collider";
            return out + VectorText(collider->ClosestPoint(At(n, 0)));
        }
        // These kinds have already returned above. Listing them instead of using a default lets a
        // compiler warn when a new kind is not handled.
        case QueryKind::kRaycast2D:
        case QueryKind::kRayIntersection:
        case QueryKind::kOverlapPoint:
            break;
    }
    return out + "none";
}
} // namespace tools
