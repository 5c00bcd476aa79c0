// The particle system's questions to both physics worlds with arbitrary particle blocks and
// settings: 3D world collision and the trigger test over a floor, a dynamic crate, a trigger box and
// a box on another layer; the 2D collision search and segment test over the same four in 2D. The
// blocks' lanes take any bit pattern (NaN and infinite lanes, indices past the count), the budget
// any value (negative, zero, far past the scene), the time step any float. Nothing may crash, hang
// or allocate past the scene; every hit names a lane's particle below the count and one of the
// scene's colliders, with its body (or itself) as the second ID; every force is finite and names a
// dynamic body; every result lane is 0, 1 or left as it was.
//
// Input: one flags byte (bit 0: the 3D queries, bit 1: the 2D ones, bits 2-3: which colliders the
// trigger tests get), the settings (collidesWith, maxCollisionShapes, colliderForce, four flag
// bytes), the particle count (int32), the time step (float), then 128-byte blocks to the end (at
// most kMaxBlocks). Seeds (PARTICLE_WORLD_QUERIES_SEED_DIR): particles falling onto the floors and
// crates, through the triggers and from inside the crates, with NaN lanes and a huge budget.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/SceneObjectFuzzSupport.h"
#include "Modules/Physics/Public/BoxCollider.h"
#include "Modules/Physics/Public/PhysicMaterial.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "Modules/Physics/Public/PhysicsModuleInterface.h"
#include "Modules/Physics/Public/PhysicsQueryService.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/ParticleQuery2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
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
constexpr size_t kMaxBlocks = 16;

#pragma pack(push, 1)
struct Header
{
    uint8_t flags;
    uint32_t collidesWith;
    int32_t maxCollisionShapes;
    float colliderForce;
    uint8_t switches[4];
    int32_t particleCount;
    float deltaTime;
};
#pragma pack(pop)

std::vector<Component*> g_Colliders3D;
std::vector<Component*> g_Colliders2D;
std::set<int32_t> g_ColliderIDs;
std::set<int32_t> g_BodyIDs;

using fuzzscene::MakeOwner;
using fuzzscene::New;

void AddBox3D(const Vector3f& position, const Vector3f& size, bool body, bool trigger, uint32_t layer)
{
    GameObject* owner = MakeOwner(position, layer);
    if (body)
    {
        auto* rigidbody = New<Rigidbody>();
        GameObjectAddComponentInternal(*owner, rigidbody);
        rigidbody->AwakeFromLoad(kAwakeFromCode);
        rigidbody->SetUseGravity(false);
        g_BodyIDs.insert(rigidbody->GetInstanceID());
    }
    auto* box = New<BoxCollider>();
    box->SetSize(size);
    box->SetIsTriggerSlot(trigger);
    GameObjectAddComponentInternal(*owner, box);
    box->AwakeFromLoad(kAwakeFromCode);
    g_Colliders3D.push_back(box);
    g_ColliderIDs.insert(box->GetInstanceID());
}

void AddBox2D(const Vector3f& position, const Vector2f& size, bool body, bool trigger, uint32_t layer)
{
    GameObject* owner = MakeOwner(position, layer);
    if (body)
    {
        auto* rigidbody = New<Rigidbody2D>();
        GameObjectAddComponentInternal(*owner, rigidbody);
        rigidbody->AwakeFromLoad(kAwakeFromCode);
        rigidbody->SetGravityScale(0.0f);
        g_BodyIDs.insert(rigidbody->GetInstanceID());
    }
    auto* box = New<BoxCollider2D>();
    box->m_Size = size;
    box->SetIsTrigger(trigger);
    GameObjectAddComponentInternal(*owner, box);
    box->AwakeFromLoad(kAwakeFromCode);
    g_Colliders2D.push_back(box);
    g_ColliderIDs.insert(box->GetInstanceID());
}

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Every hit names a lane of its particle below the count and a collider of the scene.
void RequireHits(const dynamic_array<ParticleWorldHit>& hits,
                 const dynamic_array<ColliderForceRecord>& forces,
                 const std::vector<ParticleQueryBlock>& blocks, int32_t count)
{
    size_t lanes = 0;
    std::set<uint32_t> indices;
    for (const ParticleQueryBlock& block : blocks)
        for (uint32_t index : block.particle)
            if (count > 0 && index < uint32_t(count))
            {
                ++lanes;
                indices.insert(index);
            }
    FuzzRequire(hits.size() <= lanes);
    for (const ParticleWorldHit& hit : hits)
    {
        FuzzRequire(hit.particle >= 0 && indices.count(uint32_t(hit.particle)) == 1);
        FuzzRequire(g_ColliderIDs.count(hit.colliderInstanceID) == 1);
        FuzzRequire(hit.bodyInstanceID == hit.colliderInstanceID || g_BodyIDs.count(hit.bodyInstanceID) == 1);
    }
    FuzzRequire(forces.size() <= hits.size());
    for (const ColliderForceRecord& force : forces)
    {
        FuzzRequire(Finite(force.force) && Finite(force.position));
        FuzzRequire(g_BodyIDs.count(force.bodyInstanceID) == 1);
    }
}

// The trigger tests' records from the same movements, with a result the tests may only set to 0 or 1.
std::vector<ParticleTriggerRecord> TestRecords(const std::vector<ParticleQueryBlock>& blocks)
{
    std::vector<ParticleTriggerRecord> records(blocks.size());
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        static_assert(sizeof(ParticleQueryBlock) == 8 * 16 && sizeof(ParticleTriggerRecord) == 9 * 16);
        std::memcpy(&records[b], &blocks[b], sizeof(ParticleQueryBlock));
        for (uint32_t& result : records[b].result)
            result = 7;
    }
    return records;
}

void RequireResults(const std::vector<ParticleTriggerRecord>& records)
{
    for (const ParticleTriggerRecord& record : records)
        for (uint32_t result : record.result)
            FuzzRequire(result == 0 || result == 1 || result == 7);
}

void Run(FuzzRecordReader& reader)
{
    Header header;
    if (!reader.Read(header))
        return;
    std::vector<ParticleQueryBlock> blocks;
    ParticleQueryBlock block;
    while (blocks.size() < kMaxBlocks && reader.Read(block))
        blocks.push_back(block);
    ParticleWorldCollisionSettings settings;
    settings.collidesWith = header.collidesWith;
    settings.maxCollisionShapes = header.maxCollisionShapes;
    settings.colliderForce = header.colliderForce;
    settings.collidesWithDynamic = (header.switches[0] & 1) != 0;
    settings.multiplyColliderForceByParticleSize = (header.switches[1] & 1) != 0;
    settings.multiplyColliderForceByParticleSpeed = (header.switches[2] & 1) != 0;
    settings.multiplyColliderForceByCollisionAngle = (header.switches[3] & 1) != 0;
    const float step[4] = {header.deltaTime, 0.0f, 0.0f, 0.0f};
    const size_t firstCollider = (header.flags >> 2) & 3;
    if ((header.flags & 1) != 0)
    {
        dynamic_array<ParticleWorldHit> hits(kMemTempAlloc);
        dynamic_array<ColliderForceRecord> forces(kMemTempAlloc);
        CollideParticles(step, blocks.data(), blocks.size(), header.particleCount, settings, hits, forces);
        RequireHits(hits, forces, blocks, header.particleCount);
        std::vector<ParticleTriggerRecord> records = TestRecords(blocks);
        TestParticlesAgainstColliders(records.data(), records.size(), g_Colliders3D.data() + firstCollider,
                                      g_Colliders3D.size() - firstCollider);
        RequireResults(records);
    }
    if ((header.flags & 2) != 0)
    {
        dynamic_array<ParticleWorldHit> hits(kMemTempAlloc);
        dynamic_array<ColliderForceRecord> forces(kMemTempAlloc);
        FindParticleCollisions2D(header.deltaTime, blocks.data(), blocks.size(), header.particleCount,
                                 settings, hits, forces);
        RequireHits(hits, forces, blocks, header.particleCount);
        std::vector<ParticleTriggerRecord> records = TestRecords(blocks);
        TestParticleSegments2D(records.data(), records.size(), g_Colliders2D.data() + firstCollider,
                               g_Colliders2D.size() - firstCollider);
        RequireResults(records);
    }
}

template <class T>
void Append(std::vector<uint8_t>& bytes, const T& value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(value));
}

ParticleQueryBlock Falling(uint32_t first, float x, float y, float drop, float radius)
{
    ParticleQueryBlock block;
    for (uint32_t lane = 0; lane < 4; ++lane)
    {
        block.particle[lane] = first + lane;
        block.startX[lane] = x + 0.3f * float(lane);
        block.startY[lane] = y;
        block.startZ[lane] = 0.1f * float(lane);
        block.endX[lane] = block.startX[lane];
        block.endY[lane] = y - drop;
        block.endZ[lane] = block.startZ[lane];
        block.radius[lane] = radius;
    }
    return block;
}

void WriteSeeds(const char* folder)
{
    const Header plain{3, 0xFFFFFFFFu, 64, 2.0f, {1, 1, 1, 1}, 40, 0.02f};
    std::vector<uint8_t> onto;
    Append(onto, plain);
    Append(onto, Falling(0, -1, 0.5f, 0.7f, 0.1f));  // onto the floor
    Append(onto, Falling(4, 3, 1.8f, 0.6f, 0.2f));   // onto the crate
    Append(onto, Falling(8, 3, 0.8f, 0.1f, 0.2f));   // inside the crate
    Append(onto, Falling(12, -4, 1.0f, 0.5f, 0.2f)); // through the trigger box
    Append(onto, Falling(16, 7, 1.6f, 0.4f, 1e-4f)); // the layered box, tiny radii
    Append(onto, Falling(20, 0, 3.0f, 0.0f, 0.1f));  // at rest in the air
    FuzzWriteSeedBytes(folder, 0, onto);

    Header odd{7, 0x00000001u, INT32_MAX, 1e30f, {0, 1, 0, 1}, 6, 0.0f};
    std::vector<uint8_t> bad;
    Append(bad, odd);
    ParticleQueryBlock nan = Falling(0, 0, 0.5f, 0.7f, 0.1f);
    nan.startX[1] = NAN;
    nan.endY[2] = INFINITY;
    nan.radius[3] = -1.0f;
    Append(bad, nan);
    Append(bad, Falling(4, 3, 1.8f, 0.6f, 0.2f));
    FuzzWriteSeedBytes(folder, 1, bad);

    odd.maxCollisionShapes = -5;
    odd.particleCount = -1;
    std::vector<uint8_t> negative;
    Append(negative, odd);
    Append(negative, Falling(0, -1, 0.5f, 0.7f, 0.1f));
    FuzzWriteSeedBytes(folder, 2, negative);
}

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
    PhysicsManager::RegisterPhysicsManagerClass("Physics");
    PhysicMaterial::RegisterPhysicMaterialClass("Physics");
    Rigidbody::RegisterRigidbodyClass("Physics");
    Collider::RegisterColliderClass("Physics");
    BoxCollider::RegisterBoxColliderClass("Physics");
    PhysicsMaterial2D::RegisterPhysicsMaterial2DClass();
    Rigidbody2D::RegisterRigidbody2DClass();
    Collider2D::RegisterCollider2DClass();
    BoxCollider2D::RegisterBoxCollider2DClass();
    Physics2DSettings::RegisterPhysics2DSettingsClass();
    InitializeAllRuntimeTypes();
    CallRuntimeTypeInitializers();
    InitializeMessageHandler(GetMessageHandler(), Object::GetClassRuntimeType());
    RegisterColliderMessageCallbacks(GetMessageHandler());
    Rigidbody::RegisterMessageCallbacks(GetMessageHandler());
    Rigidbody2D::RegisterMessageCallbacks(GetMessageHandler());
    BoxCollider2D::RegisterMessageCallbacks(GetMessageHandler());
    ResolveMessageHandlers(GetMessageHandler());
    InstallPhysicsModuleInterface();
    if (!StartPhysicsKit() ||
        CreatePhysicsScene(false, true, 0, 0, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 1) == nullptr)
        std::abort();
    auto* manager = New<PhysicsManager>();
    SetManagerInContext(kManagerPhysicsManager, manager);
    manager->AwakeFromLoad(kAwakeFromCode);
    if (GetPhysicsManager2DInstance() == nullptr)
        std::abort();
    auto* settings = New<Physics2DSettings>();
    SetManagerInContext(kManagerPhysics2DSettings, settings);
    settings->AwakeFromLoad(kAwakeFromCode);

    AddBox3D(Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20), false, false, 0);
    AddBox3D(Vector3f(3, 0.5f, 0), Vector3f(1, 1, 1), true, false, 0);
    AddBox3D(Vector3f(-4, 0.5f, 0), Vector3f(1, 1, 1), false, true, 0);
    AddBox3D(Vector3f(7, 0.5f, 0), Vector3f(1, 1, 1), false, false, 6);
    AddBox2D(Vector3f(0, -0.5f, 0), Vector2f(20, 1), false, false, 0);
    AddBox2D(Vector3f(3, 0.5f, 0), Vector2f(1, 1), true, false, 0);
    AddBox2D(Vector3f(-4, 0.5f, 0), Vector2f(1, 1), false, true, 0);
    AddBox2D(Vector3f(7, 0.5f, 0), Vector2f(1, 1), false, false, 6);
    FuzzWriteSeedsIfAsked("PARTICLE_WORLD_QUERIES_SEED_DIR", WriteSeeds);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    SetConsoleHook(&FuzzQuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRecordReader reader{data, size};
    Run(reader);
    return 0;
}
