// The twelve contact classes, one per supported pair of shape kinds, and the pair-kind table. Pairs
// that meet a capsule turn each capsule, edge or chain segment into a two-point polygon carrying its
// radius and use the rounded polygon routines (never the chain's neighbour smoothing).

#include <mutex>
#include <new>

#include "Modules/Physics2D/Solver/CapsuleShape.h"
#include "Modules/Physics2D/Solver/ChainShape.h"
#include "Modules/Physics2D/Solver/CircleShape.h"
#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/EdgeShape.h"
#include "Modules/Physics2D/Solver/Manifolds.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"
#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"

namespace Solver2D
{

namespace
{
// The cast is unchecked. It is valid because the pair table ties each contact class to its shape
// kinds, provided the shapes are passed in the class's own order.
template <class T>
const T& As(const b2Shape& shape)
{
    return static_cast<const T&>(shape);
}

// The radius is assigned after SetAsSegment, so the caller's value is the one that remains.
b2PolygonShape SegmentPolygon(const b2Vector2& a, const b2Vector2& b, float radius)
{
    b2PolygonShape segment;
    segment.SetAsSegment(a, b);
    segment.radius = radius;
    return segment;
}

b2PolygonShape CapsuleSegment(const b2Shape& shape)
{
    const auto& capsule = As<b2CapsuleShape>(shape);
    return SegmentPolygon(capsule.start, capsule.end, capsule.radius);
}

// Child i's vertices i and i + 1 as a segment polygon with the chain's radius.
b2PolygonShape ChainChildSegment(const b2Shape& shape, int32_t child)
{
    // Only the endpoints and radius survive the conversion; whatever else ExtractChildEdge puts
    // into the edge is dropped.
    b2EdgeShape edge;
    As<b2ChainShape>(shape).ExtractChildEdge(child, edge);
    return SegmentPolygon(edge.start, edge.end, edge.radius);
}

// Read from the settings on each call, so a changed offset takes effect at the next manifold
// computation.
float Offset()
{
    return GetSolverSettings().contactOffset;
}

// One pattern for every class: the object from the allocator, the base constructor, the class's
// operations; child indices pass through only for the chain classes.
template <class T, bool ChainSide>
struct ContactFactory
{
    // Returns null when the allocator has no memory, so the caller must check. For pairs without a
    // chain both child indices are forced to 0, whatever was passed in.
    static b2Contact* Make(b2BodyShape* a, int32_t childA, b2BodyShape* b, int32_t childB,
                           b2SmallBlockAllocator& allocator)
    {
        void* memory = allocator.Allocate(sizeof(T));
        if (memory == nullptr)
            return nullptr;
        return new (memory) T(a, ChainSide ? childA : 0, b, ChainSide ? childB : 0);
    }
    // Must be the Release of the same factory that made the contact: the destructor is run through
    // T, and Free receives the size that Allocate was given.
    static void Release(b2Contact* contact, b2SmallBlockAllocator& allocator)
    {
        static_cast<T*>(contact)->~T();
        allocator.Free(contact, sizeof(T));
    }
};

// Generates a class that adds no data of its own and differs from its siblings only in
// ComputeManifold. The size assertion fails the build if a class grows beyond the base.
#define SOLVER2D_CONTACT_CLASS(Name)                                                                         \
    class Name final : public b2Contact                                                                      \
    {                                                                                                        \
    public:                                                                                                  \
        Name(b2BodyShape* a, int32_t childA, b2BodyShape* b, int32_t childB)                                 \
            : b2Contact(a, childA, b, childB)                                                                \
        {                                                                                                    \
        }                                                                                                    \
        void ComputeManifold(b2ContactManifold& m, const b2Pose& poseA, const b2Pose& poseB) override;       \
    };                                                                                                       \
    static_assert(sizeof(Name) == sizeof(b2Contact), "every contact class has the same size");

// The order of the words in a name is the order of the shapes: the first kind is geometry A and
// the second is geometry B, which the casts in each ComputeManifold rely on.
SOLVER2D_CONTACT_CLASS(b2CircleContact)
SOLVER2D_CONTACT_CLASS(b2PolygonAndCircleContact)
SOLVER2D_CONTACT_CLASS(b2EdgeAndCircleContact)
SOLVER2D_CONTACT_CLASS(b2EdgeAndPolygonContact)
SOLVER2D_CONTACT_CLASS(b2ChainAndCircleContact)
SOLVER2D_CONTACT_CLASS(b2PolygonContact)
SOLVER2D_CONTACT_CLASS(b2ChainAndPolygonContact)
SOLVER2D_CONTACT_CLASS(b2CapsuleContact)
SOLVER2D_CONTACT_CLASS(b2CapsuleAndCircleContact)
SOLVER2D_CONTACT_CLASS(b2PolygonAndCapsuleContact)
SOLVER2D_CONTACT_CLASS(b2EdgeAndCapsuleContact)
SOLVER2D_CONTACT_CLASS(b2ChainAndCapsuleContact)
#undef SOLVER2D_CONTACT_CLASS

void b2CircleContact::ComputeManifold(b2ContactManifold& m, const b2Pose& poseA, const b2Pose& poseB)
{
    b2ManifoldCircles(m, As<b2CircleShape>(GeometryA()), poseA, As<b2CircleShape>(GeometryB()), poseB);
}

void b2PolygonAndCircleContact::ComputeManifold(b2ContactManifold& m, const b2Pose& poseA,
                                                const b2Pose& poseB)
{
    b2ManifoldPolygonCircle(m, As<b2PolygonShape>(GeometryA()), poseA, As<b2CircleShape>(GeometryB()), poseB);
}

void b2EdgeAndCircleContact::ComputeManifold(b2ContactManifold& m, const b2Pose& poseA, const b2Pose& poseB)
{
    b2ManifoldEdgeCircle(m, As<b2EdgeShape>(GeometryA()), poseA, As<b2CircleShape>(GeometryB()), poseB);
}

void b2EdgeAndPolygonContact::ComputeManifold(b2ContactManifold& m, const b2Pose& poseA, const b2Pose& poseB)
{
    b2ManifoldEdgePolygon(m, As<b2EdgeShape>(GeometryA()), poseA, As<b2PolygonShape>(GeometryB()), poseB);
}

// The chain is reduced to the one child edge this contact stands for, so a body touching several
// links has a separate contact for each of them. The edge is rebuilt on the stack at every call.
void b2ChainAndCircleContact::ComputeManifold(b2ContactManifold& m, const b2Pose& poseA, const b2Pose& poseB)
{
    b2EdgeShape edge;
    As<b2ChainShape>(GeometryA()).ExtractChildEdge(childIndexA, edge);
    b2ManifoldEdgeCircle(m, edge, poseA, As<b2CircleShape>(GeometryB()), poseB);
}

// A radius above the contact offset is treated as real rounding and needs the rounded routine. The
// comparison is strict, so two polygons whose radii equal the offset take the plain path.
void b2PolygonContact::ComputeManifold(b2ContactManifold& m, const b2Pose& poseA, const b2Pose& poseB)
{
    const auto& a = As<b2PolygonShape>(GeometryA());
    const auto& b = As<b2PolygonShape>(GeometryB());
    if (a.radius > Offset() || b.radius > Offset())
        b2ManifoldRoundedPolygons(m, a, poseA, b, poseB);
    else
        b2ManifoldPolygons(m, a, poseA, b, poseB);
}

// Rounding on either side selects the segment polygon route, which loses the chain's neighbour
// data. Otherwise the extracted child edge goes to the edge routine complete with whatever
// ExtractChildEdge supplied.
void b2ChainAndPolygonContact::ComputeManifold(b2ContactManifold& m, const b2Pose& poseA, const b2Pose& poseB)
{
    const b2Shape& chain = GeometryA();
    const auto& polygon = As<b2PolygonShape>(GeometryB());
    if (chain.radius > Offset() || polygon.radius > Offset())
    {
        b2PolygonShape segment = ChainChildSegment(chain, childIndexA);
        b2ManifoldRoundedPolygons(m, segment, poseA, polygon, poseB);
        return;
    }
    b2EdgeShape edge;
    As<b2ChainShape>(chain).ExtractChildEdge(childIndexA, edge);
    b2ManifoldEdgePolygon(m, edge, poseA, polygon, poseB);
}

void b2CapsuleContact::ComputeManifold(b2ContactManifold& m, const b2Pose& poseA, const b2Pose& poseB)
{
    b2PolygonShape a = CapsuleSegment(GeometryA());
    b2PolygonShape b = CapsuleSegment(GeometryB());
    b2ManifoldRoundedPolygons(m, a, poseA, b, poseB);
}

// A circle has no faces to clip, so the capsule's segment goes to the ordinary polygon and circle
// routine, with the capsule's radius carried by the polygon.
void b2CapsuleAndCircleContact::ComputeManifold(b2ContactManifold& m, const b2Pose& poseA,
                                                const b2Pose& poseB)
{
    b2PolygonShape a = CapsuleSegment(GeometryA());
    b2ManifoldPolygonCircle(m, a, poseA, As<b2CircleShape>(GeometryB()), poseB);
}

// The polygon is passed as it is and only the capsule is converted. The rounded routine is used
// regardless of the polygon's own radius.
void b2PolygonAndCapsuleContact::ComputeManifold(b2ContactManifold& m, const b2Pose& poseA,
                                                 const b2Pose& poseB)
{
    b2PolygonShape b = CapsuleSegment(GeometryB());
    b2ManifoldRoundedPolygons(m, As<b2PolygonShape>(GeometryA()), poseA, b, poseB);
}

// The edge is rebuilt from its start, end and radius alone, so its other data plays no part
// against a capsule.
void b2EdgeAndCapsuleContact::ComputeManifold(b2ContactManifold& m, const b2Pose& poseA, const b2Pose& poseB)
{
    const auto& edge = As<b2EdgeShape>(GeometryA());
    b2PolygonShape a = SegmentPolygon(edge.start, edge.end, edge.radius);
    b2PolygonShape b = CapsuleSegment(GeometryB());
    b2ManifoldRoundedPolygons(m, a, poseA, b, poseB);
}

// Both sides become temporary segment polygons: the chain's selected child and the capsule's core.
void b2ChainAndCapsuleContact::ComputeManifold(b2ContactManifold& m, const b2Pose& poseA, const b2Pose& poseB)
{
    b2PolygonShape a = ChainChildSegment(GeometryA(), childIndexA);
    b2PolygonShape b = CapsuleSegment(GeometryB());
    b2ManifoldRoundedPolygons(m, a, poseA, b, poseB);
}

// Indexed by the kinds of the first and second shape. Pairs that are never registered, such as
// edge with edge or chain with chain, keep their default entry.
b2ContactPairKind s_PairKinds[kShapeTypeCount][kShapeTypeCount];
std::once_flag s_PairKindsOnce;

// ChainSide must be true for classes that read childIndexA. Left at false, each contact of a chain
// would be built for child 0.
template <class T, bool ChainSide = false>
void Register(b2ShapeType a, b2ShapeType b)
{
    // The final flag tells whether the lookup order matches the class's order. The mirrored entry
    // shares the same Make, which still expects the shape of kind a first, so a caller that finds
    // false has to swap the shapes and their child indices. A polygon and circle lookup yields
    // true, circle and polygon false.
    s_PairKinds[a][b] = {&ContactFactory<T, ChainSide>::Make, &ContactFactory<T, ChainSide>::Release, true};
    if (a != b)
        s_PairKinds[b][a] = {&ContactFactory<T, ChainSide>::Make, &ContactFactory<T, ChainSide>::Release,
                             false};
}

// In mixed pairs the circle is always second and a chain or edge always first, matching the casts
// in the classes above.
void FillPairKinds()
{
    Register<b2CircleContact>(kCircleShape, kCircleShape);
    Register<b2EdgeAndCircleContact>(kEdgeShape, kCircleShape);
    Register<b2PolygonAndCircleContact>(kPolygonShape, kCircleShape);
    Register<b2ChainAndCircleContact, true>(kChainShape, kCircleShape);
    Register<b2CapsuleAndCircleContact>(kCapsuleShape, kCircleShape);
    Register<b2EdgeAndPolygonContact>(kEdgeShape, kPolygonShape);
    Register<b2EdgeAndCapsuleContact>(kEdgeShape, kCapsuleShape);
    Register<b2PolygonContact>(kPolygonShape, kPolygonShape);
    Register<b2PolygonAndCapsuleContact>(kPolygonShape, kCapsuleShape);
    Register<b2ChainAndPolygonContact, true>(kChainShape, kPolygonShape);
    Register<b2ChainAndCapsuleContact, true>(kChainShape, kCapsuleShape);
    Register<b2CapsuleContact>(kCapsuleShape, kCapsuleShape);
}
} // namespace

// Can be called repeatedly and from several threads: the table is filled once, and each caller
// returns only after the filling has finished.
void b2Contact::RegisterPairKinds()
{
    std::call_once(s_PairKindsOnce, FillPairKinds);
}

// Fills the table on first use, so no separate setup call is needed. The returned reference is to
// static storage and stays valid for the life of the program.
const b2ContactPairKind& b2Contact::GetPairKind(b2ShapeType kindA, b2ShapeType kindB)
{
    RegisterPairKinds();
    static const b2ContactPairKind kNone{};
    // Kinds outside the table get a shared default entry instead of an out-of-bounds read. A valid
    // but unregistered pair also yields a default entry, so callers can treat both as having no
    // contact class.
    if (kindA < 0 || kindA >= kShapeTypeCount || kindB < 0 || kindB >= kShapeTypeCount)
        return kNone;
    return s_PairKinds[kindA][kindB];
}

} // namespace Solver2D
