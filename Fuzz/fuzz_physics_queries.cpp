// The kit's scene queries over a scene from the bytes: static and dynamic actors with spheres,
// boxes, capsules and triggers at any float bit pattern for poses and sizes (bad ones refused by
// the kit), then ray casts, sweeps and overlaps with any origin, direction, distance and geometry,
// into touch buffers of 0 to 8 entries with callbacks that sometimes stop the query. Nothing may
// crash or hang; every batch stays within its buffer, every block and touch names a shape of the
// scene, and every hit's position, normal and distance are finite with the distance within the
// query's. Each ray is also cast at one shape's geometry alone (KitGeometryQuery::raycast), which gives at
// most one hit, within the query's distance.
//
// Input: one byte of actor count (at most kMaxActors), an ActorRecord each, then QueryRecords up
// to the end. Seeds (PHYSICS_QUERIES_SEED_DIR): a row of boxes with rays, sweeps and overlaps
// along it; a mixed pile with triggers and infinite distances.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "PhysicsKit/PhysicsKit.h"

using namespace PhysicsKit;

namespace
{
// Builds a fresh physics scene from the input's bytes, queries it and tears it down again, all
// inside Run. The first part of the input becomes actors, and their shapes are kept in a set for
// membership tests and in a list for picking by index. The rest becomes queries, whose results go
// through a Checker while the kit reports batches, and through RequireLocation once a ray cast or
// sweep returns. Probe turns record bytes into geometry for actors and queries alike. Append and
// WriteSeeds produce inputs in the same packed layout that Run reads, so the record structs must
// stay in step with both.
constexpr int kMaxActors = 24;
constexpr int kMaxQueries = 64;

#pragma pack(push, 1)
// Packed to one-byte alignment, so a record takes exactly 1 + 10 * 4 = 41 bytes of input. Without
// the packing, padding after kind would shift the floats, and stored seeds would decode
// differently.
struct ActorRecord
{
    uint8_t kind;  // bit 0 dynamic, bits 1-2 geometry (sphere, box, capsule, sphere), bit 3 trigger
    float x, y, z; // position
    float qx, qy, qz, qw;
    float a, b, c; // sizes
};
// Takes 2 + 10 * 4 = 42 bytes. Rays ignore a, b and c, and overlaps ignore the direction and
// distance, but those bytes are still consumed, so records stay the same size for all query kinds.
struct QueryRecord
{
    uint8_t kind;     // 0 ray, 1 sweep, 2 overlap; bits 2-3 probe geometry; bits 4-7 filter flags
    uint8_t capacity; // touch buffer entries (mod 9); bit 7: the callback stops after one batch
    float ox, oy, oz;
    float dx, dy, dz;
    float distance;
    float a, b, c;
};
#pragma pack(pop)

class Errors : public KitErrorCallback
{
public:
    void reportError(KitErrorCode, const char*, const char*, int) override {}
};

class Dispatcher : public KitCpuDispatcher
{
public:
    // Runs the task at once on the calling thread and releases it only after run has returned. No
    // thread is started, so the same input gives the same order of work.
    void submitTask(KitBaseTask& task) override
    {
        task.run();
        task.release();
    }
    std::uint32_t getWorkerCount() const override { return 1; }
};

class Allocator : public KitAllocatorCallback
{
public:
    void* allocate(std::size_t size, const char*, const char*, int) override
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up to 16: 20 becomes 35 & ~15 = 32, and 32 stays 32. The memory is given back with free,
        // which is the matching call for aligned_alloc.
        return std::aligned_alloc(16, (size + 15) & ~std::size_t(15));
    }
    void deallocate(void* pointer) override { std::free(pointer); }
};

bool Finite(const KitVec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Checks every batch against the buffer and the scene; stops after one batch when asked.
template <class Hit>
class Checker : public KitHitCallback<Hit>
{
public:
    Checker(std::uint32_t capacity, bool stop, const std::set<const KitShape*>& known)
        : KitHitCallback<Hit>(nullptr, 0), storage(capacity > 0 ? capacity : 1), stopAfterOne(stop),
          shapes(known)
    {
        this->touches = capacity > 0 ? storage.data() : nullptr;
        this->maxNbTouches = capacity;
    }
    bool processTouches(const Hit* buffer, std::uint32_t count) override
    {
        // With capacity 0 this condition cannot hold, since count would have to be at least 1 and
        // at most 0. A batch delivered without a buffer is therefore a failure.
        FuzzRequire(buffer == this->touches && count >= 1 && count <= this->maxNbTouches);
        for (std::uint32_t i = 0; i < count; ++i)
            FuzzRequire(shapes.count(buffer[i].shape) == 1);
        return !stopAfterOne;
    }
    std::vector<Hit> storage;
    bool stopAfterOne;
    // Held by reference, so the set must outlive the checker. Run declares it before its queries
    // and adds nothing to it once they begin.
    const std::set<const KitShape*>& shapes;
};

void RequireLocation(const KitLocationHit& hit, float distance)
{
    // The finite test on the hit's distance matters when the query's distance is infinite, because
    // an infinite hit would pass the upper bound below.
    FuzzRequire(Finite(hit.position) && Finite(hit.normal) && std::isfinite(hit.distance));
    // A NaN or negative query distance makes this pair of tests impossible to meet, so a ray or
    // sweep with such a distance must report no hit at all.
    FuzzRequire(hit.distance >= 0.0f && hit.distance <= distance);
}

// Only the low two bits of kind count, so callers shift their own bits down first: actors by 1,
// queries by 2. Value 3 falls to the sphere. Sizes are passed on unchecked, and a sphere uses only
// a, a capsule a and b.
KitGeometry Probe(int kind, float a, float b, float c)
{
    switch (kind & 3)
    {
        case 1:
            return KitGeometry::Box({a, b, c});
        case 2:
            return KitGeometry::Capsule(a, b);
        default:
            return KitGeometry::Sphere(a);
    }
}

// The seed is the query's kind shifted right by 4. Bit 0 drops trigger shapes, bit 1 makes
// preFilter answer block instead of touch, and bit 2 does the same for postFilter. Kind 0x16 gives
// seed 1: triggers are skipped and the rest are touches.
class Filter : public KitQueryFilterCallback
{
public:
    explicit Filter(std::uint32_t seed) : bits(seed) {}
    KitQueryHitType preFilter(const KitFilterData&, const KitShape* shape, const KitRigidActor*,
                              std::uint32_t&) override
    {
        if ((bits & 1) != 0 && shape->isTrigger())
            return KitQueryHitType::kNone;
        return (bits & 2) != 0 ? KitQueryHitType::kBlock : KitQueryHitType::kTouch;
    }
    KitQueryHitType postFilter(const KitFilterData&, const KitActorShapeHit&) override
    {
        return (bits & 4) != 0 ? KitQueryHitType::kBlock : KitQueryHitType::kTouch;
    }
    std::uint32_t bits;
};

void Run(FuzzRecordReader& reader)
{
    // The allocator and error callback are static and hold no data, so they outlive the foundation
    // of each run without carrying anything from one input to the next.
    static Allocator allocator;
    static Errors errors;
    KitFoundation* foundation = CreateKitFoundation(kKitVersion, allocator, errors);
    FuzzRequire(foundation != nullptr);
    KitPhysics* physics = CreateKitPhysics(kKitVersion, *foundation, KitTolerancesScale{});
    FuzzRequire(physics != nullptr);
    KitMaterial* material = physics->createMaterial(0.5f, 0.5f, 0.0f);
    // The scene description takes this local's address, so it has to live until the scene is
    // released at the end of the function.
    Dispatcher dispatcher;
    KitSceneDesc desc(physics->getTolerancesScale());
    desc.cpuDispatcher = &dispatcher;
    KitScene* scene = physics->createScene(desc);
    FuzzRequire(scene != nullptr);

    std::set<const KitShape*> shapes;
    std::vector<const KitShape*> made;
    uint8_t count = 0;
    reader.Read(count);
    // The modulus maps any byte to 0..24: 6 gives 6 actors, 25 gives none and 30 gives 5. Input
    // that ends early leaves fewer actors, and the queries then find nothing left to read.
    for (int i = 0; i < count % (kMaxActors + 1); ++i)
    {
        ActorRecord record;
        if (!reader.Read(record))
            break;
        KitTransform pose;
        pose.p = {record.x, record.y, record.z};
        pose.q = {record.qx, record.qy, record.qz, record.qw};
        KitRigidActor* actor = (record.kind & 1) != 0
                                   ? static_cast<KitRigidActor*>(physics->createRigidDynamic(pose))
                                   : physics->createRigidStatic(pose);
        if (actor == nullptr)
            continue;
        // A trigger shape replaces the simulation flag but keeps the scene query flag, so queries
        // can still meet it unless the filter drops it.
        const std::uint32_t flags = (record.kind & 8) != 0 ? (kTriggerShape | kSceneQueryShape)
                                                           : (kSimulationShape | kSceneQueryShape);
        if (KitShape* shape = actor->createShape(Probe(record.kind >> 1, record.a, record.b, record.c),
                                                 *material, {}, flags))
        {
            // The set answers whether a reported shape belongs to the scene. The list keeps
            // creation order, so picking by index depends on the input and not on pointer values.
            shapes.insert(shape);
            made.push_back(shape);
        }
        scene->addActor(*actor);
    }

    for (int q = 0; q < kMaxQueries; ++q)
    {
        QueryRecord record;
        if (!reader.Read(record))
            break;
        // The low seven bits give 0..8 entries and the top bit asks for an early stop: 0x82 gives
        // 2 entries with the stop set.
        const std::uint32_t capacity = (record.capacity & 0x7F) % 9;
        const bool stop = (record.capacity & 0x80) != 0;
        KitQueryFilterData data;
        // Bits 6 and 7 of kind land on flag values 4 and 8: kind 0xC0 shifts to 12, and the mask
        // keeps both. Bit 6 also steers the filter's postFilter, and bit 7 the both-sides flag of
        // the single-shape ray.
        data.flags = kQueryStatic | kQueryDynamic | ((record.kind >> 4) & 0x1C);
        Filter filter(record.kind >> 4);
        const KitVec3 origin{record.ox, record.oy, record.oz};
        KitVec3 direction{record.dx, record.dy, record.dz};
        const float length =
            std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        // Only a usable length is divided out. A zero or NaN direction reaches the kit as read,
        // and so does a very large one: 1e20 squared overflows a float, so the length is infinite.
        if (std::isfinite(length) && length > 1e-20f)
            direction = {direction.x / length, direction.y / length, direction.z / length};
        KitTransform at;
        at.p = origin;
        switch (record.kind & 3)
        {
            case 0:
            {
                Checker<KitRaycastHit> hits(capacity, stop, shapes);
                scene->raycast(origin, direction, record.distance, hits, kHitPosition | kHitNormal | kHitUV,
                               data, &filter);
                FuzzRequire(hits.nbTouches <= hits.maxNbTouches);
                if (hits.hasBlock)
                {
                    FuzzRequire(shapes.count(hits.block.shape) == 1);
                    RequireLocation(hits.block, record.distance);
                }
                for (std::uint32_t i = 0; i < hits.nbTouches; ++i)
                    RequireLocation(hits.touches[i], record.distance);
                if (!made.empty())
                {
                    // Steps through the shapes by query number: with 6 shapes, query 7 tests shape
                    // 1.
                    const KitShape& target = *made[std::size_t(q) % made.size()];
                    KitRaycastHit one[2];
                    // A real hit never has a negative distance, so -1 marks the second entry as
                    // untouched. If it changes, the kit wrote more than one hit.
                    one[1].distance = -1.0f;
                    const std::uint32_t found = KitGeometryQuery::raycast(
                        origin, direction, record.distance, target.getGeometry(), target.getGlobalPose(),
                        kHitPosition | kHitNormal | kHitUV |
                            ((record.kind & 0x80) != 0 ? kHitMeshBothSides : 0u),
                        capacity, one);
                    FuzzRequire(found <= 1 && found <= capacity && one[1].distance == -1.0f);
                    if (found == 1)
                        RequireLocation(one[0], record.distance);
                }
                break;
            }
            case 1:
            {
                Checker<KitSweepHit> hits(capacity, stop, shapes);
                scene->sweep(Probe(record.kind >> 2, record.a, record.b, record.c), at, direction,
                             record.distance, hits, kHitPosition | kHitNormal, data, &filter);
                FuzzRequire(hits.nbTouches <= hits.maxNbTouches);
                if (hits.hasBlock)
                {
                    FuzzRequire(shapes.count(hits.block.shape) == 1);
                    RequireLocation(hits.block, record.distance);
                }
                for (std::uint32_t i = 0; i < hits.nbTouches; ++i)
                    RequireLocation(hits.touches[i], record.distance);
                break;
            }
            default:
            {
                // Overlap hits are not checked for position or distance, only for shape and count.
                // Kind value 3 also ends up here.
                Checker<KitOverlapHit> hits(capacity, stop, shapes);
                scene->overlap(Probe(record.kind >> 2, record.a, record.b, record.c), at, hits, data,
                               &filter);
                FuzzRequire(hits.nbTouches <= hits.maxNbTouches);
                if (hits.hasBlock)
                    FuzzRequire(shapes.count(hits.block.shape) == 1);
                break;
            }
        }
    }

    KitRigidActor* list[1];
    // Fetches one actor at a time. Releasing it takes it out of the scene, which is what lets the
    // loop end. The scene, material, physics and foundation follow, so that owners go after what
    // they made.
    while (scene->getActors(list, 1) == 1)
        list[0]->release();
    scene->release();
    material->release();
    physics->release();
    foundation->release();
}

// Copies the value's raw bytes in host order, so T must be trivially copyable and, for records,
// packed.
template <class T>
void Append(std::vector<uint8_t>& bytes, const T& value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(value));
}

void WriteSeeds(const char* folder)
{
    // Braces make this a single byte of value 6, the actor count, and not six zero bytes.
    std::vector<uint8_t> row{6};
    for (int i = 0; i < 6; ++i)
        Append(row, ActorRecord{uint8_t(i % 2 == 0 ? 2 : 3), 2.0f * float(i + 1), 0, 0, 0, 0, 0, 1, 0.5f,
                                0.5f, 0.5f});
    // Nine kinds times four capacities give 36 queries, below the limit of 64. They start at x =
    // -1 and look along +x for 50 units, past the last box at x = 12.
    for (uint8_t kind : {0x00, 0x40, 0xC0, 0x01, 0x05, 0x41, 0x02, 0x06, 0x42})
        for (uint8_t capacity : {0, 2, 8, 0x82})
            Append(row, QueryRecord{kind, capacity, -1, 0.1f, 0, 1, 0, 0, 50.0f, 0.4f, 0.3f, 0.2f});
    FuzzWriteSeedBytes(folder, 0, row);

    std::vector<uint8_t> pile{12};
    for (int i = 0; i < 12; ++i)
        Append(pile, ActorRecord{uint8_t(i), float(i % 3) - 1.0f, float(i) * 0.7f, float(i % 2), 0.0f, 0.38f,
                                 0.0f, 0.92f, 0.3f + 0.05f * float(i), 0.4f, 0.5f});
    const float inf = INFINITY;
    Append(pile, QueryRecord{0x40, 4, 0, 20, 0, 0, -1, 0, inf, 0, 0, 0});
    Append(pile, QueryRecord{0x41, 4, 0, 20, 0, 0, -1, 0, inf, 0.5f, 0.5f, 0.5f});
    Append(pile, QueryRecord{0x45, 4, 0, 20, 0, 0.1f, -1, 0, 30.0f, 0.5f, 1.0f, 0.5f});
    Append(pile, QueryRecord{0x02, 8, 0, 3, 0, 0, 0, 0, 0, 3.0f, 0, 0});
    Append(pile, QueryRecord{0x16, 8, 0, 3, 0, 0, 0, 0, 0, 2.0f, 2.0f, 2.0f});
    // A NaN origin, to start the fuzzer from a query with an invalid position.
    Append(pile, QueryRecord{0x00, 8, NAN, 0, 0, 0, -1, 0, 10.0f, 0, 0, 0});
    FuzzWriteSeedBytes(folder, 1, pile);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("PHYSICS_QUERIES_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzRecordReader reader{bytes, size};
    Run(reader);
    return 0;
}
