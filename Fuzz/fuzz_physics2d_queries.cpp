// The 2D scene queries with any arguments: line casts, ray casts into new and caller arrays, the 3D
// ray's crossings of the colliders' depth planes and point overlaps, over a scene of a ground box, a
// body, a trigger, a box on another layer, a polygon and a two-box composite (its outline chain), at
// several depths. Origins, directions and distances take any bit pattern, limits and capacities any
// value, the filter any 28 bytes. Nothing may crash, hang or write past a capacity; every hit names
// a collider of the scene at most once, with a fraction in [0, 1] and finite numbers, sorted by
// fraction; a non-finite origin or a NaN direction or distance finds nothing, and so does a limit or
// capacity of 0 or less (the 3D ray: a limit of 0).
//
// Input: QueryRecords to the end (at most kMaxQueries). Seeds (PHYSICS2D_QUERIES_SEED_DIR): rays
// along the ground and into the composite and polygon, a camera ray through the depths, points in
// and between the colliders, and NaN, infinite, zero and negative arguments.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/SceneObjectFuzzSupport.h"
#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/CompositeCollider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/PolygonCollider2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// One input runs at most 48 records of 68 bytes, so 3264 bytes at most take effect and one input's
// cost stays bounded.
constexpr size_t kMaxQueries = 48;
// Caps the array length passed to the two NonAlloc queries. Their local arrays hold one record
// more, so at a capacity of 16 the guard record is results[16], still inside the array.
constexpr int32_t kMaxCapacity = 16;

// The values are part of the input format: RunQuery takes the kind byte modulo kQueryKinds, so
// with eight kinds a byte of 9 runs kRaycastAll. A kind inserted in the middle, or a new total,
// changes what stored inputs mean.
enum QueryKind : uint8_t
{
    kLinecast = 0,
    kRaycastAll,
    kRaycast,
    kRaycastNonAlloc,
    kRayIntersection,
    kRayIntersectionAll,
    kRayIntersectionNonAlloc,
    kOverlapPoint,
    kQueryKinds
};

#pragma pack(push, 1)
// Input bytes become this record as they are, so it is packed and no field may be assumed valid.
// One layout serves the eight kinds, and each kind ignores the fields it has no use for.
struct QueryRecord
{
    uint8_t kind;
    uint8_t startInColliders;
    uint8_t hitTriggers;
    uint8_t padding;
    // The third component is used by the ray intersection kinds only; the other queries take the
    // first two.
    float origin[3];
    // For kLinecast the first two components are the end point of the line, not a direction.
    float direction[3];
    float distance;
    // Maximum number of hits for the list queries, array capacity for the NonAlloc ones. Negative
    // values are passed on as they are.
    int32_t limit;
    // Used by the ray intersection kinds alone, which take a mask where the others take the
    // filter.
    int32_t layerMask;
    ContactFilter filter;
};
#pragma pack(pop)
// Four single bytes, seven floats, two 32-bit integers and the 28-byte filter make 68. If
// ContactFilter changes size the build stops here, where otherwise the records in stored inputs
// would shift without notice.
static_assert(sizeof(QueryRecord) == 4 + 7 * 4 + 8 + 28);

// The colliders a query may report, filled while the scene is built. The composite's two member
// boxes are left out on purpose, so a hit that names one of them instead of the composite fails
// the check.
std::set<int32_t> g_ColliderIDs;
// Set once by SetUp; RunQuery rewrites two of its flags before every query.
Physics2DSettings* g_Settings = nullptr;

using fuzzscene::MakeOwner;
using fuzzscene::New;

// The composite flag is set before the collider joins its owner. The collider comes back not yet
// awoken and not in g_ColliderIDs: the caller sets its shape, awakes it and records its ID.
template <class T>
T* AddCollider(GameObject& owner, bool usedByComposite = false)
{
    auto* collider = New<T>();
    collider->m_UsedByComposite = usedByComposite;
    GameObjectAddComponentInternal(owner, collider);
    return collider;
}

// The type is stored before the body joins its owner and awakes. Gravity is turned off so that the
// dynamic body has no pull from its place in the scene.
Rigidbody2D* AddBody(GameObject& owner, int32_t type)
{
    auto* body = New<Rigidbody2D>();
    body->m_BodyType = type;
    GameObjectAddComponentInternal(owner, body);
    body->AwakeFromLoad(kAwakeFromCode);
    body->SetGravityScale(0.0f);
    return body;
}

// The box is finished and recorded on return: size and trigger flag are set before AwakeFromLoad,
// and its ID goes into g_ColliderIDs. The z of the position is the depth that the 3D rays cross.
BoxCollider2D* AddBox(const Vector3f& position, const Vector2f& size, bool trigger, uint32_t layer)
{
    GameObject* owner = MakeOwner(position, layer);
    BoxCollider2D* box = AddCollider<BoxCollider2D>(*owner);
    box->m_Size = size;
    box->SetIsTrigger(trigger);
    box->AwakeFromLoad(kAwakeFromCode);
    g_ColliderIDs.insert(box->GetInstanceID());
    return box;
}

bool Finite2(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool Finite3(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Every hit names a collider of the scene, once, with finite numbers and a fraction in [0, 1] (for
// an infinite distance the fraction is the distance, within the 100000 the ray is cast for);
// `sorted`: in order of fraction.
void RequireHits(const RaycastHit2D* hits, size_t count, bool sorted, float distance)
{
    // Only positive infinity counts as an unbounded ray; negative infinity keeps the ordinary
    // limit of 1.
    const bool infinite = std::isinf(distance) && distance > 0.0f;
    // The factor leaves room for rounding: a finite ray may report up to 1.0001, an infinite one
    // up to about 100010.
    const float maxFraction = (infinite ? kInfiniteRayDistance2D : 1.0f) * 1.0001f;
    std::set<int32_t> seen;
    for (size_t i = 0; i < count; ++i)
    {
        const RaycastHit2D& hit = hits[i];
        FuzzRequire(g_ColliderIDs.count(hit.collider) == 1);
        // The insert is the duplicate test itself: its second value is false when the ID was
        // already there.
        FuzzRequire(seen.insert(hit.collider).second);
        FuzzRequire(Finite2(hit.point) && Finite2(hit.normal) && Finite2(hit.centroid));
        FuzzRequire(std::isfinite(hit.distance) && hit.distance >= 0.0f);
        // A NaN fraction fails both comparisons, so no separate finite test is needed.
        FuzzRequire(hit.fraction >= 0.0f && hit.fraction <= maxFraction);
        // Equal fractions are allowed, since two colliders can be met at the same point; the first
        // hit has no predecessor to compare with.
        if (sorted && i > 0)
            FuzzRequire(hits[i - 1].fraction <= hit.fraction);
    }
}

// Runs one record and checks its result. Each kind requires a valid count first, since that count
// then bounds the hits which RequireHits reads.
void RunQuery(const QueryRecord& q)
{
    // Both flags are written for each record, so no query depends on the settings an earlier one
    // left behind. Only the low bit of each byte counts.
    g_Settings->m_QueriesStartInColliders = (q.startInColliders & 1) != 0;
    g_Settings->m_QueriesHitTriggers = (q.hitTriggers & 1) != 0;
    const Vector2f origin2(q.origin[0], q.origin[1]);
    const Vector2f direction2(q.direction[0], q.direction[1]);
    const Vector3f origin3(q.origin[0], q.origin[1], q.origin[2]);
    const Vector3f direction3(q.direction[0], q.direction[1], q.direction[2]);
    // Capacities are kept small: a caller's array is as long as the caller made it.
    const int32_t capacity = q.limit > kMaxCapacity ? kMaxCapacity : q.limit;
    // Arguments for which a 2D ray must find nothing. An infinite distance is a legal request and
    // is not among them, and a zero direction is left out too: it may find something or nothing,
    // but its hits must still be valid.
    const bool bad2 = !Finite2(origin2) || std::isnan(direction2.x) || std::isnan(direction2.y) ||
                      std::isinf(direction2.x) || std::isinf(direction2.y) || std::isnan(q.distance);
    // The 3D counterpart also looks at the z components; again only a NaN distance is refused, not
    // an infinite one.
    const bool bad3 = !Finite3(origin3) || !Finite3(direction3) || std::isnan(q.distance);
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // The modulo gives every byte a query, so no record is wasted on an unknown kind.
    switch (q.kind % kQueryKinds)
    {
        case kLinecast:
        {
            const Vector2f end(q.direction[0], q.direction[1]);
            const int32_t count = PhysicsQuery2D::Linecast(origin2, end, q.filter, nullptr,
                                                           (q.startInColliders & 1) != 0, hits);
            FuzzRequire(count >= 0 && size_t(count) == hits.size());
            if (!Finite2(origin2) || !Finite2(end))
                FuzzRequire(count == 0);
            // The limit is 1 here and not q.distance: a line has no distance argument, and an
            // infinite value in that unused field would loosen the fraction check.
            RequireHits(hits.data(), hits.size(), true, 1.0f);
            break;
        }
        case kRaycastAll:
        {
            const int32_t count =
                PhysicsQuery2D::RaycastAll(origin2, direction2, q.distance, q.filter, q.limit, hits);
            FuzzRequire(count >= 0 && size_t(count) == hits.size());
            FuzzRequire(q.limit > 0 || count == 0);
            // The second half is for negative limits: with a limit of -3 and no hits, 0 <= -3 is
            // false though the result is right.
            FuzzRequire(count <= q.limit || count == 0);
            if (bad2)
                FuzzRequire(count == 0);
            RequireHits(hits.data(), hits.size(), true, q.distance);
            break;
        }
        case kRaycast:
        {
            RaycastHit2D hit;
            const int32_t count = PhysicsQuery2D::Raycast(origin2, direction2, q.distance, q.filter, hit);
            FuzzRequire(count == 0 || count == 1);
            if (bad2)
                FuzzRequire(count == 0);
            // The count of 0 or 1 serves as the array length, so the record is not read when
            // nothing was hit.
            RequireHits(&hit, size_t(count), true, q.distance);
            break;
        }
        case kRaycastNonAlloc:
        {
            // One guard record past the capacity must stay untouched.
            RaycastHit2D results[kMaxCapacity + 1];
            std::memset(static_cast<void*>(results), 0x5A, sizeof(results));
            // A capacity of 0 or less leaves no usable record, which makes results[0] the guard.
            // With a capacity of 3 the guard is results[3].
            const int32_t used = capacity > 0 ? capacity : 0;
            // The query gets the raw capacity, not the clamped one, so negative values reach it.
            const int32_t count =
                PhysicsQuery2D::RaycastNonAlloc(origin2, direction2, q.distance, q.filter, results, capacity);
            FuzzRequire(count >= 0 && count <= used);
            if (bad2)
                FuzzRequire(count == 0);
            RequireHits(results, size_t(count), true, q.distance);
            // Comparing byte by byte also catches a write that touches just part of the guard
            // record.
            const uint8_t* guard = reinterpret_cast<const uint8_t*>(&results[used]);
            for (size_t b = 0; b < sizeof(RaycastHit2D); ++b)
                FuzzRequire(guard[b] == 0x5A);
            break;
        }
        case kRayIntersection:
        case kRayIntersectionAll:
        {
            const bool all = q.kind % kQueryKinds == kRayIntersectionAll;
            // The All form takes no limit, so -1 stands for none and skips the count check below.
            const int32_t limit = all ? -1 : q.limit;
            const int32_t count = all ? PhysicsQuery2D::GetRayIntersectionAll(origin3, direction3, q.distance,
                                                                              q.layerMask, hits)
                                      : PhysicsQuery2D::GetRayIntersection(origin3, direction3, q.distance,
                                                                           q.layerMask, limit, hits);
            FuzzRequire(count >= 0 && size_t(count) == hits.size());
            // A negative limit sets no bound for this query, unlike RaycastAll, where it must give
            // nothing. A limit of 0 still requires a count of 0.
            if (limit >= 0)
                FuzzRequire(count <= limit);
            if (bad3)
                FuzzRequire(count == 0);
            // The order of the hits is not checked for the 3D ray, hence false.
            RequireHits(hits.data(), hits.size(), false, q.distance);
            break;
        }
        case kRayIntersectionNonAlloc:
        {
            RaycastHit2D results[kMaxCapacity + 1];
            std::memset(static_cast<void*>(results), 0x5A, sizeof(results));
            const int32_t used = capacity > 0 ? capacity : 0;
            const int32_t count = PhysicsQuery2D::GetRayIntersectionNonAlloc(origin3, direction3, q.distance,
                                                                             q.layerMask, results, capacity);
            FuzzRequire(count >= 0 && count <= used);
            if (bad3)
                FuzzRequire(count == 0);
            RequireHits(results, size_t(count), false, q.distance);
            const uint8_t* guard = reinterpret_cast<const uint8_t*>(&results[used]);
            for (size_t b = 0; b < sizeof(RaycastHit2D); ++b)
                FuzzRequire(guard[b] == 0x5A);
            break;
        }
        case kOverlapPoint:
        {
            dynamic_array<Collider2D*> found(kMemTempAlloc);
            const int32_t count = PhysicsQuery2D::OverlapPoint(origin2, q.filter, nullptr, found);
            FuzzRequire(count >= 0 && size_t(count) == found.size());
            if (!Finite2(origin2))
                FuzzRequire(count == 0);
            std::set<int32_t> seen;
            for (Collider2D* collider : found)
            {
                // The null test comes first so that the ID is never asked of a null pointer.
                FuzzRequire(collider != nullptr && g_ColliderIDs.count(collider->GetInstanceID()) == 1);
                FuzzRequire(seen.insert(collider->GetInstanceID()).second);
            }
            break;
        }
        default:
            break;
    }
}

// Copies the value's memory as it is, which suits the packed QueryRecord: it has no hidden gaps
// with undefined bytes.
template <class T>
void Append(std::vector<uint8_t>& bytes, const T& value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(value));
}

// The record starts zeroed, so both flags and the padding byte are 0 and the same seed gives the
// same bytes each time. A layer mask of -1 has every bit set and selects all layers.
QueryRecord Query(uint8_t kind, Vector3f origin, Vector3f direction, float distance, int32_t limit = 8)
{
    QueryRecord q{};
    q.kind = kind;
    q.origin[0] = origin.x;
    q.origin[1] = origin.y;
    q.origin[2] = origin.z;
    q.direction[0] = direction.x;
    q.direction[1] = direction.y;
    q.direction[2] = direction.z;
    q.distance = distance;
    q.limit = limit;
    q.layerMask = -1;
    q.filter = ContactFilter();
    return q;
}

void WriteSeeds(const char* folder)
{
    std::vector<uint8_t> plain;
    // At y 0.2 the ray runs just above the ground's top at y 0 and through the height of the three
    // boxes, which span y 0 to 1.
    Append(plain, Query(kRaycastAll, Vector3f(-9, 0.2f, 0), Vector3f(1, 0, 0), INFINITY));
    // The second vector is the end point. At y 3 the line runs along the polygon's inner step,
    // which lies at 1 above its origin at y 2.
    Append(plain, Query(kLinecast, Vector3f(-9, 3, 0), Vector3f(9, 3, 0), 0));
    // Straight down from y 6 onto the composite, whose top is at 2.5 + 0.25 = 2.75, so 3.25 of the
    // 10 units are used.
    Append(plain, Query(kRaycast, Vector3f(5, 6, 0), Vector3f(0, -1, 0), 10));
    // The ray crosses the polygon's top at x -5.6 and reaches the ground at x -4.8, so two
    // colliders are on its way for a capacity of 2.
    Append(plain, Query(kRaycastNonAlloc, Vector3f(-6, 6, 0), Vector3f(0.2f, -1, 0), 20, 2));
    Append(plain, Query(kRayIntersectionAll, Vector3f(0, 0.5f, -10), Vector3f(0, 0, 1), INFINITY));
    Append(plain, Query(kRayIntersection, Vector3f(-4, 1, -10), Vector3f(0.1f, 0, 1), 30, 1));
    Append(plain, Query(kRayIntersectionNonAlloc, Vector3f(5, 2.2f, -10), Vector3f(0, 0, 1), 30, 3));
    Append(plain, Query(kOverlapPoint, Vector3f(0, -0.2f, 0), Vector3f(), 0));
    Append(plain, Query(kOverlapPoint, Vector3f(5, 2.5f, 0), Vector3f(), 0));
    // Starts inside the ground box with both flags on, the case in which a ray may report the
    // collider it begins in.
    QueryRecord inside = Query(kRaycastAll, Vector3f(0, -0.5f, 0), Vector3f(0, 1, 0), 8);
    inside.startInColliders = 1;
    inside.hitTriggers = 1;
    Append(plain, inside);
    FuzzWriteSeedBytes(folder, 0, plain);

    std::vector<uint8_t> bad;
    Append(bad, Query(kRaycastAll, Vector3f(NAN, 0, 0), Vector3f(1, 0, 0), 10));
    Append(bad, Query(kRaycast, Vector3f(0, 3, 0), Vector3f(0, 0, 0), 10));
    Append(bad, Query(kRaycastNonAlloc, Vector3f(-9, 0.2f, 0), Vector3f(1, 0, 0), NAN, 4));
    Append(bad, Query(kRaycastAll, Vector3f(-9, 0.2f, 0), Vector3f(1, 0, 0), -5, -3));
    Append(bad, Query(kRayIntersection, Vector3f(INFINITY, 0, -10), Vector3f(0, 0, 1), 30, 0));
    // Both ends are finite and so pass as valid arguments, but the squared length overflows a
    // float.
    Append(bad, Query(kLinecast, Vector3f(1e30f, 0, 0), Vector3f(-1e30f, 0, 0), 0));
    QueryRecord filtered = Query(kRaycastAll, Vector3f(-9, 0.2f, 0), Vector3f(1, 0, 0), 30);
    filtered.filter.m_UseDepth = 1;
    // A reversed infinite depth range together with a NaN angle: no ordering of minimum and
    // maximum can be assumed in a filter.
    filtered.filter.m_MinDepth = INFINITY;
    filtered.filter.m_MaxDepth = -INFINITY;
    filtered.filter.m_UseNormalAngle = 1;
    filtered.filter.m_MinNormalAngle = NAN;
    filtered.filter.m_MaxNormalAngle = -720;
    Append(bad, filtered);
    FuzzWriteSeedBytes(folder, 1, bad);
}

// Puts body, member boxes and composite on one object. The boxes are awoken before the composite
// that merges them, and only the composite's ID is recorded.
void AddComposite(const Vector3f& position)
{
    GameObject* owner = MakeOwner(position, 0);
    AddBody(*owner, int32_t(RigidbodyType2D::kStatic));
    // Two boxes 2 wide at -1 and 0.5 span -2 to 0 and -0.5 to 1.5. They overlap, so their union is
    // one outline 3.5 wide.
    for (float x : {-1.0f, 0.5f})
    {
        BoxCollider2D* box = AddCollider<BoxCollider2D>(*owner, true);
        box->m_Size = Vector2f(2, 0.5f);
        box->m_Offset = Vector2f(x, 0);
        box->AwakeFromLoad(kAwakeFromCode);
    }
    CompositeCollider2D* composite = AddCollider<CompositeCollider2D>(*owner);
    composite->AwakeFromLoad(kAwakeFromCode);
    g_ColliderIDs.insert(composite->GetInstanceID());
}

// Keep the order: object tables, class registration with bases before derived classes, type
// initialization, message callbacks and their resolution, then the settings, and only then objects
// of the scene. The seeds come last.
void SetUp()
{
    CreateObjectTablesAndTypeRegistry();
    InitializeRuntimeStatics();
    EditorExtension::RegisterClass("Core");
    GameObject::RegisterGameObjectClass("Core");
    Component::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    Transform::RegisterClass("Core");
    Behaviour::RegisterBehaviourClass("Core");
    RegisterGameManagerClasses();
    PhysicsMaterial2D::RegisterPhysicsMaterial2DClass();
    Rigidbody2D::RegisterRigidbody2DClass();
    Collider2D::RegisterCollider2DClass();
    BoxCollider2D::RegisterBoxCollider2DClass();
    PolygonCollider2D::RegisterPolygonCollider2DClass();
    CompositeCollider2D::RegisterCompositeCollider2DClass();
    Physics2DSettings::RegisterPhysics2DSettingsClass();
    InitializeAllRuntimeTypes();
    CallRuntimeTypeInitializers();
    InitializeMessageHandler(GetMessageHandler(), Object::GetClassRuntimeType());
    Rigidbody2D::RegisterMessageCallbacks(GetMessageHandler());
    BoxCollider2D::RegisterMessageCallbacks(GetMessageHandler());
    CompositeCollider2D::RegisterMessageCallbacks(GetMessageHandler());
    ResolveMessageHandlers(GetMessageHandler());
    if (GetPhysicsManager2DInstance() == nullptr)
        std::abort();
    g_Settings = New<Physics2DSettings>();
    // The settings go into the manager context before the first collider is made.
    SetManagerInContext(kManagerPhysics2DSettings, g_Settings);
    g_Settings->AwakeFromLoad(kAwakeFromCode);

    AddBox(Vector3f(0, -0.5f, 0), Vector2f(20, 1), false, 0);
    BoxCollider2D* crate = AddBox(Vector3f(3, 0.5f, 1), Vector2f(1, 1), false, 0);
    // The body joins after the box is already awake, so the collider has to move onto it.
    AddBody(crate->GetGameObject(), int32_t(RigidbodyType2D::kDynamic));
    AddBox(Vector3f(-4, 0.5f, -1), Vector2f(1, 1), true, 0);
    AddBox(Vector3f(7, 0.5f, 2), Vector2f(1, 1), false, 6);
    GameObject* polygonOwner = MakeOwner(Vector3f(-6, 2, 0.5f), 0);
    PolygonCollider2D* polygon = AddCollider<PolygonCollider2D>(*polygonOwner);
    // An L shape with its inward corner at (1, 1). It is concave, so it can't be a single convex
    // shape.
    const Vector2f ell[] = {Vector2f(0, 0), Vector2f(2, 0), Vector2f(2, 1),
                            Vector2f(1, 1), Vector2f(1, 2), Vector2f(0, 2)};
    polygon->AwakeFromLoad(kAwakeFromCode);
    // Unlike the boxes' sizes, the points are set after awake and so go through the setter of a
    // live collider.
    polygon->SetPoints(ell, std::size(ell));
    g_ColliderIDs.insert(polygon->GetInstanceID());
    AddComposite(Vector3f(5, 2.5f, -2));
    FuzzWriteSeedsIfAsked("PHYSICS2D_QUERIES_SEED_DIR", WriteSeeds);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    // The hook is installed after SetUp, so messages from building the scene still reach the
    // console.
    SetConsoleHook(&FuzzQuietConsole);
    return 0;
}

// The scene is built once and shared by all inputs. Queries change only the two settings flags,
// which each record sets again, so an input gives the same result alone as after others.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRecordReader reader{data, size};
    QueryRecord query;
    for (size_t i = 0; i < kMaxQueries && reader.Read(query); ++i)
        RunQuery(query);
    return 0;
}
