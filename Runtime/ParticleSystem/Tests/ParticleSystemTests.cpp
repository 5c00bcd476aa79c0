/*
 * Checks the stored form of the particle system component: the type tree it describes, the bytes
 * it writes, and the state that comes back from memory, from a serialized file and from a
 * checked-in file. Tests take their systems from the fixture, which sets up the object tables and
 * types around each test and deletes the systems afterwards. ChangeSystem and MakeStoredSystem
 * move fields off their defaults, so that a field lost on the way shows as a difference.
 * MakeStoredSystem feeds both the byte comparison and the read-back of the checked-in file, and
 * ExpectSameSystem does the comparing for the latter. One test leaves storage aside and counts
 * live allocations under the particle label.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/Tests/WrittenFileReaders.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Keeps the systems a test produces as raw pointers and deletes them in TearDown. A test that
// deletes a system itself must also take it out of the list, or it would be deleted a second time.
class ParticleSystemTest : public ::testing::Test
{
protected:
    // Each ASSERT returns from SetUp at the first failure, so no later step runs on a half-built
    // registry. GoogleTest then skips the test body but still calls TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        // The classes go in from the general to the particular, and all of them before the types
        // are initialized below. No GameObject class is registered by name here, and the tests
        // never attach a system to one.
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(RegisterParticleSystemClass());
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
    }
    // Undoes SetUp in reverse: the objects go first, while their types still exist, then the
    // types' own state, then the tables.
    void TearDown() override
    {
        // Walks from the newest system to the oldest. The decrement sits in the condition because
        // the index is unsigned: with two systems it visits 1 and then 0, and with none the body
        // never runs.
        for (size_t i = systems.size(); i-- > 0;)
            DeleteObjectInternal(systems[i]);
        CallRuntimeTypeCleanups();
        DestroyObjectTablesAndTypeRegistry();
    }

    // Makes a system through the type registry, not with a plain constructor call, and hands its
    // deletion to TearDown. A failed production returns null and adds nothing to the list, so
    // callers assert on the result before they use it.
    ParticleSystem* Produce(MemLabelId label = kMemParticles)
    {
        Object* object = ProduceObjectFromType(nullptr, ParticleSystem::GetClassRuntimeType(), 0, label,
                                               kCreateObjectDefault);
        if (object != nullptr)
            systems.push_back(static_cast<ParticleSystem*>(object));
        return static_cast<ParticleSystem*>(object);
    }

    // In creation order, and without nulls. The pointers are not cleared when an object is deleted
    // elsewhere.
    std::vector<ParticleSystem*> systems;
};

// A small set of changes shared by the memory, file and allocation tests. It touches the
// parameters and three modules and leaves the others alone, so a test can also check that an
// untouched module stays off.
void ChangeSystem(ParticleSystem& s)
{
    ParticleSystemParameters& p = s.GetParameters();
    MinMaxCurveInit(p.startDelay, kCurveModeCurve, 1.5f);
    p.lengthInSec = 3.0f;
    p.looping = false;
    // WrittenThenReadBothWays depends on this one: its check of rendererNeedsRefresh holds because
    // the space read differs from the one a fresh system has.
    p.moveWithTransform = kParticleSimulationSpaceWorld;
    p.autoRandomSeed = false;
    p.randomSeed = 77;
    ParticleModuleSet& m = s.GetModules();
    m.collision.enabled = true;
    m.customData.enabled = true;
    // A count of 3 makes index 2 the last burst in use. Only that entry is changed, so a read that
    // stops one burst early is caught by comparing its curve.
    m.emission.m_BurstCount = 3;
    MinMaxCurveInit(m.emission.m_Bursts[2].countCurve, kCurveModeRandomConstants, 9.0f);
}
} // namespace

// Pins the top level of the component's type tree: the order, names and number of its direct
// children. Adding, removing or moving a parameter or module means changing the numbers below.
TEST_F(ParticleSystemTest, StoredFormOfTheComponent)
{
    ParticleSystem* system = Produce();
    ASSERT_NE(system, nullptr);
    TypeTree tree;
    BuildObjectTypeTree(*system, tree, 0);
    const TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "ParticleSystem");
    EXPECT_EQ(root.GetNode().m_Version, kParticleSystemTransferVersion);
    std::vector<std::string> names;
    for (TypeTreeIterator c = root.FirstChild(); !c.IsNull(); c = c.Next())
        names.push_back(c.Name());
    // One game object reference, 14 parameters and then the modules: index 0, indices 1 to 14, and
    // 15 onwards. With 22 modules that is 37 names, the last at index 36. This has to be an ASSERT
    // because the lines below index the vector directly.
    ASSERT_EQ(names.size(), 1 + 14 + kParticleModuleCount);
    EXPECT_EQ(names[0], "m_GameObject");
    EXPECT_EQ(names[1], "lengthInSec");
    EXPECT_EQ(names[14], "randomSeed");
    EXPECT_EQ(names[15], "InitialModule");
    EXPECT_EQ(names[34], "LightsModule");
    EXPECT_EQ(names[35], "TrailModule");
    EXPECT_EQ(names[36], "CustomDataModule");
}

// Writes one system to memory once and reads the same bytes in two ways: streamed, where the
// reader relies on the field order alone, and checked, where a type tree describes what the bytes
// hold. Both must give the same system.
TEST_F(ParticleSystemTest, WrittenThenReadBothWays)
{
    ParticleSystem* written = Produce();
    ASSERT_NE(written, nullptr);
    ChangeSystem(*written);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*written, bytes, 0));
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, 0);

    for (bool checked : {false, true})
    {
        SCOPED_TRACE(checked ? "checked read" : "streamed read");
        // A new target for each pass, so values and flags left by the first read cannot make the
        // second one pass.
        ParticleSystem* target = Produce();
        ASSERT_NE(target, nullptr);
        if (checked)
        {
            // The reader is given the address of this backend, so the backend is declared first
            // and outlives it: locals are destroyed in reverse order.
            MemoryCacheReader backend(bytes);
            TypeTreeReader reader;
            // The tree built from the written system describes the bytes, and the range given runs
            // from 0 to the full size of the buffer.
            reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
            TypeTreeReaderTransferObject(reader, *target);
        }
        else
            ASSERT_TRUE(ReadObjectFromMemory(*target, bytes, 0));
        EXPECT_TRUE(ParticleSystemParametersEqual(target->GetParameters(), written->GetParameters()));
        EXPECT_TRUE(target->GetModules().collision.enabled);
        EXPECT_TRUE(target->GetModules().customData.enabled);
        // ChangeSystem leaves noise alone. Without this check, a read that switched on every
        // module would still pass the two lines above.
        EXPECT_FALSE(target->GetModules().noise.enabled);
        EXPECT_EQ(target->GetModules().emission.m_BurstCount, 3);
        EXPECT_TRUE(MinMaxCurveEquals(target->GetModules().emission.m_Bursts[2].countCurve,
                                      written->GetModules().emission.m_Bursts[2].countCurve));
        EXPECT_TRUE(target->GetReadFlags().ParticleStateChangedByScript);
        EXPECT_TRUE(target->GetReadFlags().rendererNeedsRefresh) << "the simulation space changed";
    }
}

// The count is compared with the one taken before the system was made, not with zero, so
// allocations that were already live under the label do not matter.
TEST_F(ParticleSystemTest, LabelsBackToZeroAfterDestruction)
{
    const size_t before = GetMemoryManager().GetLiveAllocationCount(kMemParticles);
    // The label is spelled out although it is the default, because the counts in this test are
    // taken for exactly this label.
    ParticleSystem* system = Produce(kMemParticles);
    ASSERT_NE(system, nullptr);
    ChangeSystem(*system);
    // The commit below takes its count from this variable after the reserve call, not from the
    // literal 40, so the two calls stay in step if the reserve grants a different number.
    int32_t granted = 40;
    const size_t start = ReserveNewParticles(system->GetParticles(), 1000, granted);
    CommitNewParticles(system->GetParticles(), start, 0, size_t(granted));
    // Shows that the system really allocates under this label. Without the rise, the equality at
    // the end would also hold for memory booked under some other label.
    EXPECT_GT(GetMemoryManager().GetLiveAllocationCount(kMemParticles), before);
    // Deleted here and not in TearDown, because the count must be read after the deletion and
    // within the test. Clearing the list then keeps TearDown from deleting the system again.
    DeleteObjectInternal(system);
    systems.clear();
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemParticles), before);
}

namespace
{
// A value holding a system as one of its fields (only its tree is built).
struct SystemFieldHolder
{
    // Comes ahead of the system, so the system's node is not the first child of the holder and has
    // to be found by name.
    int32_t before = 0;
    ParticleSystem* system = nullptr;
    static const char* GetTypeString() { return "Holder"; }
    // Dereferences the system pointer, which starts as null, so the holder must be given a system
    // before a tree is built from it.
    void Transfer(TypeTreeBuilder& transfer)
    {
        transfer.Transfer(before, "before");
        ParticleSystemTransferAsField(transfer, *system, "m_System");
    }
};
} // namespace

// A system nested as a field must describe itself as it does at the root: under its class name,
// with the same version and with its own fields below it.
TEST_F(ParticleSystemTest, TransferAsFieldNamesTheClass)
{
    SystemFieldHolder holder;
    holder.system = Produce();
    ASSERT_NE(holder.system, nullptr);
    TypeTree tree;
    BuildTypeTreeOf(holder, "Base", tree, 0);
    const TypeTreeIterator field = TypeTreeIterator(&tree, 0).FindChild("m_System");
    ASSERT_FALSE(field.IsNull());
    EXPECT_STREQ(field.Type(), "ParticleSystem");
    EXPECT_EQ(field.GetNode().m_Version, kParticleSystemTransferVersion);
    EXPECT_FALSE(field.FindChild("lengthInSec").IsNull());
    // The dotted path goes down two levels from the field. CustomDataModule is the last module in
    // the stored order, so finding it shows that the description runs to the end of the system.
    EXPECT_FALSE(field.FindChild("CustomDataModule.enabled").IsNull());
}

// Takes a system through a complete serialized file, once with type trees in it and once without.
// The second pass has no stored description of the fields to go by, and both must give the same
// result.
TEST_F(ParticleSystemTest, SerializedFileRoundTrip)
{
    ParticleSystem* written = Produce();
    ASSERT_NE(written, nullptr);
    ChangeSystem(*written);
    // One holder serves both passes and is released once, after the loop, when no reader it
    // returned is used any more.
    WrittenFileReaders files("particle-system");
    for (bool typeTrees : {true, false})
    {
        SCOPED_TRACE(typeTrees ? "with type trees" : "without type trees");
        SerializedFileWriterSettings settings;
        settings.typeTrees = typeTrees;
        SerializedFileWriter writer(settings);
        // The object is stored under path ID 1, and the type lookup and the read below ask for it
        // by the same number. The type is added first, because its result is an argument of
        // AddObject.
        writer.AddObject(1, writer.AddTypeForObject(*written), *written);
        SerializedFileReader* reader = files.Open(writer.Build());
        ASSERT_NE(reader, nullptr);
        // The stored type must lead back to the registered class, whether or not the file carries
        // a tree.
        EXPECT_EQ(SerializedFileGetObjectType(*reader, 1), ParticleSystem::GetClassRuntimeType());
        ParticleSystem* target = Produce();
        ASSERT_NE(target, nullptr);
        // Fills a system that already exists. The test produced it through the fixture, so it is
        // deleted with the others.
        SerializedFileReadObject(*reader, 1, ReadProduceMode::kProduceUnread, true, nullptr, nullptr,
                                 *target);
        EXPECT_TRUE(ParticleSystemParametersEqual(target->GetParameters(), written->GetParameters()));
        EXPECT_TRUE(target->GetModules().collision.enabled);
        EXPECT_EQ(target->GetModules().emission.m_BurstCount, 3);
        EXPECT_TRUE(target->GetReadFlags().ParticleStateChangedByScript);
    }
    files.ReleaseAll();
}

// ---- The checked-in stored system
// -------------------------------------------------------------------------------------------------
// Tests/data/particle-system.assets is one ParticleSystem (path ID 1) written with type trees by
// Tools/SerializedFileWriter from MakeStoredSystem below. It pins the whole stored form byte for
// byte: the file's type entry with the system's type tree (field names, types, versions, flags and
// the 22 module nodes in file order), and the object's streamed bytes (field order, widths and
// alignment). When the stored form changes on purpose (a module gaining fields), the test writes
// the new bytes to a temporary file and names it: copy that over the checked-in one.
namespace
{
// The macro supplies only the directory, and the separator is added here. The test that compares
// the bytes and the one that reads them back both go through this path.
const std::string kStoredSystemPath = std::string(PARTICLE_SYSTEM_TEST_DATA) + "/particle-system.assets";

// Every parameter away from its default, a curve-mode start delay, every module switched on and
// the fields the modules have so far changed.
void MakeStoredSystem(ParticleSystem& s)
{
    // Each value set here is a literal, because the resulting bytes are compared exactly with a
    // file. Changing one means replacing the checked-in file as well.
    ParticleSystemParameters& p = s.GetParameters();
    MinMaxCurveInit(p.startDelay, kCurveModeCurve, 0.5f);
    Keyframe delayKeys[3] = {CurveKeyInit(0.0f, 0.25f), CurveKeyInit(0.5f, 1.0f), CurveKeyInit(1.0f, 0.5f)};
    // A failed ASSERT in a helper returns from the helper only. The test is marked as failed, but
    // its body goes on with a system filled in just up to this point.
    ASSERT_TRUE(AnimationCurveSetKeys(MinMaxCurveEditMaxCurve(p.startDelay), delayKeys, 3));
    // Called once the keys are in place, so that whatever it derives from the curve matches the
    // edited keys and not those the init call left.
    MinMaxCurveUpdateOptimized(p.startDelay);
    p.lengthInSec = 3.5f;
    p.simulationSpeed = 0.75f;
    p.stopAction = kParticleStopActionDestroy;
    p.looping = false;
    p.prewarm = false;
    p.playOnAwake = false;
    p.useUnscaledTime = true;
    p.autoRandomSeed = false;
    p.useRigidbodyForVelocity = false;
    p.moveWithTransform = kParticleSimulationSpaceWorld;
    p.scalingMode = 0;
    // The seed is itself a stored field, the last of the 14 parameters, so a seed that varied
    // between runs would change the bytes each time.
    p.randomSeed = 0x5EED1234u;

    ParticleModuleSet& m = s.GetModules();
    // All 22 modules, listed by hand. The order has no effect, since the loop only sets a flag on
    // each. A new module has to be added here, because nothing ties the length of this array to
    // kParticleModuleCount.
    ParticleSystemModule* modules[] = {
        &m.initial, &m.shape,       &m.emission,        &m.size,         &m.rotation,       &m.color,
        &m.uv,      &m.velocity,    &m.inheritVelocity, &m.force,        &m.externalForces, &m.clampVelocity,
        &m.noise,   &m.sizeBySpeed, &m.rotationBySpeed, &m.colorBySpeed, &m.collision,      &m.trail,
        &m.trigger, &m.sub,         &m.lights,          &m.customData};
    // The flag belongs to the common base class, so one loop over base pointers reaches every
    // module in the array.
    for (ParticleSystemModule* module : modules)
        module->enabled = true;

    InitialModule& im = m.initial;
    // The curves of this module are spread over constant, curve and random-constant modes, so more
    // than one form of a stored curve is covered.
    MinMaxCurveInit(im.startLifetime, kCurveModeRandomConstants, 3.0f);
    // The init call takes a single number, here the upper value 3. The lower one is set
    // afterwards, which gives a range of 1.5 to 3.
    im.startLifetime.minScalar = 1.5f;
    MinMaxCurveInit(im.startSpeed, kCurveModeCurve, -2.5f);
    MinMaxGradientInit(im.startColor, kGradientModeRandomColors);
    im.startColor.minColor = StoredColorRGBAf{0.25f, 0.5f, 0.75f, 1.0f};
    MinMaxCurveInit(im.startSize, kCurveModeConstant, 0.5f);
    MinMaxCurveInit(im.startSizeY, kCurveModeConstant, 2.0f);
    MinMaxCurveInit(im.startSizeZ, kCurveModeRandomConstants, 3.0f);
    MinMaxCurveInit(im.startRotationX, kCurveModeConstant, 0.25f);
    MinMaxCurveInit(im.startRotationY, kCurveModeCurve, -0.5f);
    MinMaxCurveInit(im.startRotation, kCurveModeConstant, 1.0f);
    MinMaxCurveInit(im.gravityModifier, kCurveModeRandomConstants, 2.0f);
    im.randomizeRotationDirection = 0.5f;
    im.maxNumParticles = 250;
    im.size3D = true;
    im.rotation3D = true;

    EmissionModule& e = m.emission;
    MinMaxCurveInit(e.rateOverTime, kCurveModeRandomConstants, 12.0f);
    e.rateOverTime.minScalar = 4.0f;
    MinMaxCurveUpdateOptimized(e.rateOverTime);
    MinMaxCurveInit(e.rateOverDistance, kCurveModeConstant, 0.5f);
    // The two bursts differ in time, count mode, cycle count and interval, so entries that are
    // swapped, or one that is read twice, show up in the comparison.
    e.m_BurstCount = 2;
    e.m_Bursts[0].time = 0.25f;
    MinMaxCurveInit(e.m_Bursts[0].countCurve, kCurveModeConstant, 7.0f);
    e.m_Bursts[0].cycleCount = 3;
    e.m_Bursts[0].repeatInterval = 0.5f;
    e.m_Bursts[1].time = 1.5f;
    MinMaxCurveInit(e.m_Bursts[1].countCurve, kCurveModeCurve, 20.0f);
    e.m_Bursts[1].cycleCount = 0;
    e.m_Bursts[1].repeatInterval = 2.0f;

    InheritVelocityModule& v = m.inheritVelocity;
    v.m_Mode = kInheritVelocityCurrent;
    MinMaxCurveInit(v.m_Curve, kCurveModeCurve, 0.25f);

    VelocityModule& lv = m.velocity;
    // Eleven curves, given in the same order as in ExpectSameSystem, where a failure reports the
    // index into this order.
    MinMaxCurve* velocityCurves[] = {&lv.x,
                                     &lv.y,
                                     &lv.z,
                                     &lv.orbitalX,
                                     &lv.orbitalY,
                                     &lv.orbitalZ,
                                     &lv.orbitalOffsetX,
                                     &lv.orbitalOffsetY,
                                     &lv.orbitalOffsetZ,
                                     &lv.radial,
                                     &lv.speedModifier};
    // Each curve gets its own constant, so two curves read in each other's place do not compare
    // equal: x is 0.5, y 0.75, and so on up to 3.0 for speedModifier, the eleventh. Steps of 0.25
    // are exact in a float, so nothing is lost to rounding.
    float value = 0.5f;
    for (MinMaxCurve* curve : velocityCurves)
    {
        MinMaxCurveInit(*curve, kCurveModeConstant, value);
        value += 0.25f;
    }
    // Must follow the loop, which has just given z the constant 1.0. This replaces it with a
    // curve, so the module holds two modes.
    MinMaxCurveInit(lv.z, kCurveModeCurve, -1.5f);
    lv.inWorldSpace = true;

    TrailModule& t = m.trail;
    t.mode = kTrailModeRibbon;
    t.ratio = 0.5f;
    MinMaxCurveInit(t.lifetime, kCurveModeRandomConstants, 0.75f);
    t.lifetime.minScalar = 0.25f;
    t.minVertexDistance = 0.05f;
    t.textureMode = 2;
    t.ribbonCount = 3;
    t.worldSpace = true;
    // The seven flags of this module are split into three that are off and four that are on, so a
    // read that sets them all alike cannot match.
    t.dieWithParticles = t.sizeAffectsWidth = t.inheritParticleColor = false;
    t.sizeAffectsLifetime = t.generateLightingData = t.splitSubEmitterRibbons = true;
    MinMaxGradientInit(t.colorOverLifetime, kGradientModeRandomColors);
    t.colorOverLifetime.minColor = StoredColorRGBAf{0.5f, 0.25f, 0.0f, 1.0f};
    MinMaxCurveInit(t.widthOverTrail, kCurveModeCurve, 2.0f);
    MinMaxGradientInit(t.colorOverTrail, kGradientModeGradient);

    UVModule& uv = m.uv;
    uv.mode = kUVModeSpriteList;
    MinMaxCurveInit(uv.frameOverTime, kCurveModeRandomConstants, 0.75f);
    MinMaxCurveInit(uv.startFrame, kCurveModeCurve, 0.5f);
    uv.tilesX = 4;
    uv.tilesY = 2;
    uv.animationType = kAnimationTypeOneRow;
    uv.rowIndex = 1;
    uv.cycles = 3.0f;
    uv.uvChannelMask = 0x5;
    uv.flipU = 0.25f;
    uv.flipV = 0.5f;
    uv.randomRow = false;
    // The two entries stay as resize makes them and name no sprite. ExpectSameSystem compares only
    // how many there are.
    uv.sprites.resize(2);

    // Three curves to fill in each rotation module, x, y and curve, whereas the size modules
    // further down hold curve, y and z. The axes are separate in all four, so none of these curves
    // is redundant.
    RotationModule& r = m.rotation;
    r.separateAxes = true;
    MinMaxCurveInit(r.x, kCurveModeConstant, 1.25f);
    MinMaxCurveInit(r.y, kCurveModeRandomConstants, -0.5f);
    MinMaxCurveInit(r.curve, kCurveModeCurve, 2.0f);
    RotationBySpeedModule& rs = m.rotationBySpeed;
    rs.separateAxes = true;
    MinMaxCurveInit(rs.x, kCurveModeRandomCurves, 0.75f);
    MinMaxCurveInit(rs.y, kCurveModeConstant, 3.0f);
    MinMaxCurveInit(rs.curve, kCurveModeConstant, -1.0f);
    rs.range = Vector2f(0.5f, 6.0f);

    SizeModule& sz = m.size;
    sz.separateAxes = true;
    MinMaxCurveInit(sz.curve, kCurveModeConstant, 2.0f);
    MinMaxCurveInit(sz.y, kCurveModeRandomConstants, 0.5f);
    MinMaxCurveInit(sz.z, kCurveModeRandomCurves, 1.5f);
    SizeBySpeedModule& sb = m.sizeBySpeed;
    sb.separateAxes = true;
    MinMaxCurveInit(sb.curve, kCurveModeRandomConstants, 3.0f);
    MinMaxCurveInit(sb.y, kCurveModeConstant, 0.25f);
    MinMaxCurveInit(sb.z, kCurveModeCurve, 4.0f);
    sb.range = Vector2f(2.0f, 8.0f);
    ForceModule& fo = m.force;
    MinMaxCurveInit(fo.x, kCurveModeRandomConstants, 3.0f);
    fo.x.minScalar = -1.5f;
    MinMaxCurveInit(fo.y, kCurveModeConstant, -9.0f);
    MinMaxCurveInit(fo.z, kCurveModeCurve, 2.0f);
    fo.inWorldSpace = true;
    fo.randomizePerFrame = true;
    ClampVelocityModule& cv = m.clampVelocity;
    // Only x is set among the axis curves. The y and z curves keep their defaults, and
    // ExpectSameSystem still compares them.
    MinMaxCurveInit(cv.x, kCurveModeRandomConstants, 4.0f);
    MinMaxCurveInit(cv.magnitude, kCurveModeCurve, 3.0f);
    MinMaxCurveInit(cv.drag, kCurveModeConstant, 0.1f);
    cv.separateAxis = true;
    cv.inWorldSpace = true;
    cv.multiplyDragByParticleVelocity = false;
    cv.dampen = 0.5f;
    MinMaxGradientInit(m.color.gradient, kGradientModeRandomColors);
    m.color.gradient.minColor = StoredColorRGBAf{0.25f, 0.5f, 0.75f, 1.0f};
    MinMaxGradientInit(m.colorBySpeed.gradient, kGradientModeRandomGradients);
    // ExpectSameSystem checks this range against the literals 1.5 and 6, not against the expected
    // system, so the two places have to change together.
    m.colorBySpeed.range = Vector2f(1.5f, 6.0f);
    // The two streams take different modes, one vector and one color, so both kinds of content
    // differ from the defaults. Within the first stream only the curve at index 1 is changed.
    m.customData.mode[0] = kCustomDataModeVector;
    m.customData.vectorComponentCount[0] = 3;
    MinMaxCurveInit(m.customData.vectors[0][1], kCurveModeRandomConstants, 2.0f);
    m.customData.mode[1] = kCustomDataModeColor;
    MinMaxGradientInit(m.customData.color[1], kGradientModeGradient);

    ShapeModule& sh = m.shape;
    sh.type = kShapeBoxShell;
    sh.radius.value = 1.75f;
    sh.radius.mode = kMultiModeLoop;
    sh.radius.spread = 0.2f;
    MinMaxCurveInit(sh.radius.speed, kCurveModeCurve, 2.0f);
    sh.angle = 30.0f;
    sh.length = 2.5f;
    sh.radiusThickness = 0.4f;
    sh.donutRadius = 0.5f;
    sh.boxThickness = Vector3f(0.25f, 0.5f, 0.75f);
    sh.arc.value = 270.0f;
    sh.arc.mode = kMultiModeBurstSpread;
    sh.arc.spread = 0.1f;
    MinMaxCurveInit(sh.arc.speed, kCurveModeRandomConstants, 3.0f);
    sh.m_Position = Vector3f(0.5f, 1.0f, -1.5f);
    sh.m_Rotation = Vector3f(90.0f, 0.0f, 45.0f);
    sh.m_Scale = Vector3f(2.0f, 1.0f, 0.5f);
    sh.placementMode = 1;
    sh.m_MeshMaterialIndex = 2;
    sh.m_MeshNormalOffset = 0.125f;
    sh.m_UseMeshMaterialIndex = true;
    sh.m_UseMeshColors = false;
    sh.m_TextureClipChannel = 2;
    sh.m_TextureClipThreshold = 0.3f;
    sh.m_TextureColorAffectsParticles = false;
    sh.m_TextureAlphaAffectsParticles = false;
    sh.m_TextureBilinearFiltering = true;
    sh.m_TextureUVChannel = 3;
    sh.randomDirectionAmount = 0.5f;
    sh.sphericalDirectionAmount = 0.25f;
    sh.randomPositionAmount = 0.75f;
    sh.alignToDirection = true;

    // Entries naming no system: a reference to another object needs that object in the file.
    SubEmitterData death;
    // The two entries have different types and properties, and the first combines two property
    // bits, so both the order of the list and the combined value are covered.
    death.type = kSubEmitterDeath;
    death.properties = kSubEmitterInheritColor | kSubEmitterInheritLifetime;
    SubEmitterData trigger;
    trigger.type = kSubEmitterTrigger;
    trigger.properties = kSubEmitterInheritRotation;
    m.sub.subEmitters.push_back(death);
    m.sub.subEmitters.push_back(trigger);

    m.externalForces.multiplier = -1.5f;

    CollisionModule& co = m.collision;
    co.type = kParticleCollisionWorld;
    co.collisionMode = kParticleCollision2D;
    co.colliderForce = 2.5f;
    co.multiplyColliderForceByCollisionAngle = false;
    co.multiplyColliderForceByParticleSpeed = true;
    MinMaxCurveInit(co.m_Dampen, kCurveModeRandomConstants, 0.75f);
    co.m_Dampen.minScalar = 0.25f;
    MinMaxCurveInit(co.m_Bounce, kCurveModeConstant, 1.5f);
    MinMaxCurveInit(co.m_EnergyLossOnCollision, kCurveModeConstant, 0.125f);
    co.minKillSpeed = 0.5f;
    co.maxKillSpeed = 40.0f;
    co.radiusScale = 0.8f;
    co.collidesWithDynamic = false;
    co.maxCollisionShapes = 12;
    co.interiorCollisions = true;
    // Bits 0 to 3 and 12 to 15 are set. A value cut down to one byte would come back as 0x0F,
    // which is not the same mask.
    co.collidesWith = 0x0000F00Fu;
    co.quality = 1;
    co.voxelSize = 0.25f;
    co.collisionMessages = true;

    TriggerModule& tr = m.trigger;
    // Neighboring fields hold different actions, so reading the four shifted by one place gives a
    // different set.
    tr.inside = kOverlapActionCallback;
    tr.outside = kOverlapActionKill;
    tr.enter = kOverlapActionCallback;
    tr.exit = kOverlapActionKill;
    tr.radiusScale = 1.5f;
}

// Returns an empty vector both for a file that cannot be opened and for one with no content. One
// caller treats that as a difference from the fresh bytes, the other asserts against it.
std::vector<uint8_t> ReadWholeFile(const char* path)
{
    std::vector<uint8_t> bytes;
    // Binary mode matters: in text mode some platforms translate line endings, and the bytes would
    // no longer match what the writer builds.
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return bytes;
    uint8_t buffer[4096];
    size_t got = 0;
    // Appends only as many bytes as each call returned. A file of 5000 bytes comes in as 4096 and
    // then 904, and the next call returns 0 and ends the loop.
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return bytes;
}

// Uses EXPECT throughout, so one run reports all the differences it finds instead of stopping at
// the first. Fields are named one by one, so a new stored field is compared only once it is added
// here. The second argument is the expected system, filled in by MakeStoredSystem and never passed
// through a file.
void ExpectSameSystem(ParticleSystem& read, ParticleSystem& written)
{
    EXPECT_TRUE(ParticleSystemParametersEqual(read.GetParameters(), written.GetParameters()));
    // Both arrays are filled in the same module order, so the index in the failure message tells
    // which module differs.
    bool readEnabled[kParticleModuleCount];
    bool writtenEnabled[kParticleModuleCount];
    ParticleModuleSetGetEnabled(read.GetModules(), readEnabled);
    ParticleModuleSetGetEnabled(written.GetModules(), writtenEnabled);
    for (size_t i = 0; i < kParticleModuleCount; ++i)
        EXPECT_EQ(readEnabled[i], writtenEnabled[i]) << "module " << i;
    const InitialModule& ri = read.GetModules().initial;
    const InitialModule& wi = written.GetModules().initial;
    // Pointers to members let one loop apply the same field to both systems, so the two sides of a
    // comparison cannot name different curves by mistake.
    const MinMaxCurve InitialModule::*initialCurves[] = {
        &InitialModule::startLifetime,  &InitialModule::startSpeed,    &InitialModule::startSize,
        &InitialModule::startSizeY,     &InitialModule::startSizeZ,    &InitialModule::startRotationX,
        &InitialModule::startRotationY, &InitialModule::startRotation, &InitialModule::gravityModifier};
    for (const MinMaxCurve InitialModule::*curve : initialCurves)
        EXPECT_TRUE(MinMaxCurveEquals(ri.*curve, wi.*curve));
    EXPECT_TRUE(MinMaxGradientEquals(ri.startColor, wi.startColor));
    // Floats are compared exactly here and below. Storing and reading back is meant to keep the
    // value as it is, so no tolerance is wanted.
    EXPECT_EQ(ri.randomizeRotationDirection, wi.randomizeRotationDirection);
    EXPECT_EQ(ri.maxNumParticles, wi.maxNumParticles);
    EXPECT_EQ(ri.size3D, wi.size3D);
    EXPECT_EQ(ri.rotation3D, wi.rotation3D);
    const EmissionModule& re = read.GetModules().emission;
    const EmissionModule& we = written.GetModules().emission;
    EXPECT_TRUE(MinMaxCurveEquals(re.rateOverTime, we.rateOverTime));
    EXPECT_TRUE(MinMaxCurveEquals(re.rateOverDistance, we.rateOverDistance));
    EXPECT_EQ(re.m_BurstCount, we.m_BurstCount);
    // Bounded by the expected count, which is 2 for the stored system. If the read gave a
    // different count, the line above reports it and these entries are still compared.
    for (int32_t i = 0; i < we.m_BurstCount; ++i)
    {
        EXPECT_EQ(re.m_Bursts[i].time, we.m_Bursts[i].time) << "burst " << i;
        EXPECT_TRUE(MinMaxCurveEquals(re.m_Bursts[i].countCurve, we.m_Bursts[i].countCurve)) << "burst " << i;
        EXPECT_EQ(re.m_Bursts[i].cycleCount, we.m_Bursts[i].cycleCount) << "burst " << i;
        EXPECT_EQ(re.m_Bursts[i].repeatInterval, we.m_Bursts[i].repeatInterval) << "burst " << i;
    }
    const InheritVelocityModule& rv = read.GetModules().inheritVelocity;
    const InheritVelocityModule& wv = written.GetModules().inheritVelocity;
    EXPECT_EQ(rv.m_Mode, wv.m_Mode);
    EXPECT_TRUE(MinMaxCurveEquals(rv.m_Curve, wv.m_Curve));
    const VelocityModule& rl = read.GetModules().velocity;
    const VelocityModule& wl = written.GetModules().velocity;
    const MinMaxCurve VelocityModule::*velocityCurves[] = {&VelocityModule::x,
                                                           &VelocityModule::y,
                                                           &VelocityModule::z,
                                                           &VelocityModule::orbitalX,
                                                           &VelocityModule::orbitalY,
                                                           &VelocityModule::orbitalZ,
                                                           &VelocityModule::orbitalOffsetX,
                                                           &VelocityModule::orbitalOffsetY,
                                                           &VelocityModule::orbitalOffsetZ,
                                                           &VelocityModule::radial,
                                                           &VelocityModule::speedModifier};
    // The index in the message is the place in the list above: 0 is x, 3 is orbitalX and 9 is
    // radial.
    for (size_t i = 0; i < std::size(velocityCurves); ++i)
        EXPECT_TRUE(MinMaxCurveEquals(rl.*velocityCurves[i], wl.*velocityCurves[i]))
            << "velocity curve " << i;
    EXPECT_EQ(rl.inWorldSpace, wl.inWorldSpace);
    const TrailModule& rt = read.GetModules().trail;
    const TrailModule& wt = written.GetModules().trail;
    EXPECT_EQ(rt.mode, wt.mode);
    EXPECT_EQ(rt.ratio, wt.ratio);
    EXPECT_TRUE(MinMaxCurveEquals(rt.lifetime, wt.lifetime));
    EXPECT_EQ(rt.minVertexDistance, wt.minVertexDistance);
    EXPECT_EQ(rt.textureMode, wt.textureMode);
    EXPECT_EQ(rt.ribbonCount, wt.ribbonCount);
    const bool TrailModule::*trailFlags[] = {&TrailModule::worldSpace,
                                             &TrailModule::dieWithParticles,
                                             &TrailModule::sizeAffectsWidth,
                                             &TrailModule::sizeAffectsLifetime,
                                             &TrailModule::inheritParticleColor,
                                             &TrailModule::generateLightingData,
                                             &TrailModule::splitSubEmitterRibbons};
    for (size_t i = 0; i < std::size(trailFlags); ++i)
        EXPECT_EQ(rt.*trailFlags[i], wt.*trailFlags[i]) << "trail flag " << i;
    EXPECT_TRUE(MinMaxGradientEquals(rt.colorOverLifetime, wt.colorOverLifetime));
    EXPECT_TRUE(MinMaxCurveEquals(rt.widthOverTrail, wt.widthOverTrail));
    EXPECT_TRUE(MinMaxGradientEquals(rt.colorOverTrail, wt.colorOverTrail));
    const UVModule& ru = read.GetModules().uv;
    const UVModule& wu = written.GetModules().uv;
    EXPECT_EQ(ru.mode, wu.mode);
    EXPECT_TRUE(MinMaxCurveEquals(ru.frameOverTime, wu.frameOverTime));
    EXPECT_TRUE(MinMaxCurveEquals(ru.startFrame, wu.startFrame));
    // The fields compared as int32_t, which include the animation type and the channel mask. A
    // failure gives the index, so 2 stands for animationType.
    const int32_t UVModule::*uvInts[] = {&UVModule::tilesX, &UVModule::tilesY, &UVModule::animationType,
                                         &UVModule::rowIndex, &UVModule::uvChannelMask};
    for (size_t i = 0; i < std::size(uvInts); ++i)
        EXPECT_EQ(ru.*uvInts[i], wu.*uvInts[i]) << "texture-sheet field " << i;
    EXPECT_EQ(ru.cycles, wu.cycles);
    EXPECT_EQ(ru.flipU, wu.flipU);
    EXPECT_EQ(ru.flipV, wu.flipV);
    EXPECT_EQ(ru.randomRow, wu.randomRow);
    EXPECT_EQ(ru.sprites.size(), wu.sprites.size());
    const RotationModule& rr = read.GetModules().rotation;
    const RotationModule& wr = written.GetModules().rotation;
    // The three curves are joined into one check, so a failure names the module but not the curve.
    // The same goes for the other joined checks below.
    EXPECT_TRUE(MinMaxCurveEquals(rr.x, wr.x) && MinMaxCurveEquals(rr.y, wr.y) &&
                MinMaxCurveEquals(rr.curve, wr.curve));
    EXPECT_EQ(rr.separateAxes, wr.separateAxes);
    const RotationBySpeedModule& rb = read.GetModules().rotationBySpeed;
    const RotationBySpeedModule& wb = written.GetModules().rotationBySpeed;
    EXPECT_TRUE(MinMaxCurveEquals(rb.x, wb.x) && MinMaxCurveEquals(rb.y, wb.y) &&
                MinMaxCurveEquals(rb.curve, wb.curve));
    EXPECT_EQ(rb.separateAxes, wb.separateAxes);
    EXPECT_EQ(rb.range.x, wb.range.x);
    EXPECT_EQ(rb.range.y, wb.range.y);
    const SizeModule& rz = read.GetModules().size;
    const SizeModule& wz = written.GetModules().size;
    EXPECT_TRUE(MinMaxCurveEquals(rz.curve, wz.curve) && MinMaxCurveEquals(rz.y, wz.y) &&
                MinMaxCurveEquals(rz.z, wz.z));
    EXPECT_EQ(rz.separateAxes, wz.separateAxes);
    const SizeBySpeedModule& rsb = read.GetModules().sizeBySpeed;
    const SizeBySpeedModule& wsb = written.GetModules().sizeBySpeed;
    EXPECT_TRUE(MinMaxCurveEquals(rsb.curve, wsb.curve) && MinMaxCurveEquals(rsb.y, wsb.y) &&
                MinMaxCurveEquals(rsb.z, wsb.z));
    EXPECT_EQ(rsb.separateAxes, wsb.separateAxes);
    EXPECT_EQ(rsb.range.x, wsb.range.x);
    EXPECT_EQ(rsb.range.y, wsb.range.y);
    const TriggerModule& rtr = read.GetModules().trigger;
    const TriggerModule& wtr = written.GetModules().trigger;
    EXPECT_EQ(rtr.inside, wtr.inside);
    EXPECT_EQ(rtr.outside, wtr.outside);
    EXPECT_EQ(rtr.enter, wtr.enter);
    EXPECT_EQ(rtr.exit, wtr.exit);
    EXPECT_EQ(rtr.radiusScale, wtr.radiusScale);
    const ForceModule& rfo = read.GetModules().force;
    const ForceModule& wfo = written.GetModules().force;
    EXPECT_TRUE(MinMaxCurveEquals(rfo.x, wfo.x) && MinMaxCurveEquals(rfo.y, wfo.y) &&
                MinMaxCurveEquals(rfo.z, wfo.z));
    EXPECT_EQ(rfo.inWorldSpace, wfo.inWorldSpace);
    EXPECT_EQ(rfo.randomizePerFrame, wfo.randomizePerFrame);
    const ClampVelocityModule& rcv = read.GetModules().clampVelocity;
    const ClampVelocityModule& wcv = written.GetModules().clampVelocity;
    EXPECT_TRUE(MinMaxCurveEquals(rcv.x, wcv.x) && MinMaxCurveEquals(rcv.y, wcv.y) &&
                MinMaxCurveEquals(rcv.z, wcv.z) && MinMaxCurveEquals(rcv.magnitude, wcv.magnitude) &&
                MinMaxCurveEquals(rcv.drag, wcv.drag));
    EXPECT_EQ(rcv.separateAxis, wcv.separateAxis);
    EXPECT_EQ(rcv.inWorldSpace, wcv.inWorldSpace);
    EXPECT_EQ(rcv.multiplyDragByParticleSize, wcv.multiplyDragByParticleSize);
    EXPECT_EQ(rcv.multiplyDragByParticleVelocity, wcv.multiplyDragByParticleVelocity);
    EXPECT_EQ(rcv.dampen, wcv.dampen);
    EXPECT_TRUE(MinMaxGradientEquals(read.GetModules().color.gradient, written.GetModules().color.gradient));
    EXPECT_TRUE(MinMaxGradientEquals(read.GetModules().colorBySpeed.gradient,
                                     written.GetModules().colorBySpeed.gradient));
    EXPECT_EQ(read.GetModules().colorBySpeed.range.x, 1.5f);
    EXPECT_EQ(read.GetModules().colorBySpeed.range.y, 6.0f);
    const CustomDataModule& rcd = read.GetModules().customData;
    const CustomDataModule& wcd = written.GetModules().customData;
    // Goes through all the vector curves and the gradient of each stream, whatever its mode. The
    // second stream is in color mode, yet its four curves must still come back equal to the
    // defaults they were written with.
    for (int i = 0; i < kCustomDataStreamCount; ++i)
    {
        EXPECT_EQ(rcd.mode[i], wcd.mode[i]);
        EXPECT_EQ(rcd.vectorComponentCount[i], wcd.vectorComponentCount[i]);
        EXPECT_TRUE(MinMaxGradientEquals(rcd.color[i], wcd.color[i]));
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(MinMaxCurveEquals(rcd.vectors[i][c], wcd.vectors[i][c]));
    }
    // These three modules have comparison functions of their own, so a failure here points to the
    // module and not to a field.
    EXPECT_TRUE(ShapeModuleStoredEqual(read.GetModules().shape, written.GetModules().shape));
    EXPECT_TRUE(SubModuleStoredEqual(read.GetModules().sub, written.GetModules().sub));
    EXPECT_TRUE(CollisionModuleStoredEqual(read.GetModules().collision, written.GetModules().collision));
    EXPECT_EQ(read.GetModules().externalForces.multiplier, written.GetModules().externalForces.multiplier);
}
} // namespace

// Builds the file again from MakeStoredSystem and compares it with the checked-in one, size and
// content together. A missing checked-in file reads as empty and therefore also counts as a
// difference, so the same path produces the file when there is none yet.
TEST_F(ParticleSystemTest, StoredFileIsWhatTheWriterWrites)
{
    ParticleSystem* written = Produce();
    ASSERT_NE(written, nullptr);
    MakeStoredSystem(*written);
    SerializedFileWriterSettings settings;
    settings.typeTrees = true;
    SerializedFileWriter writer(settings);
    writer.AddObject(1, writer.AddTypeForObject(*written), *written);
    const std::vector<uint8_t> fresh = writer.Build();
    const std::vector<uint8_t> checkedIn = ReadWholeFile(kStoredSystemPath.c_str());
    if (checkedIn != fresh)
    {
        // The name is appended without a separator, because TempDir returns a path that already
        // ends in one.
        const std::string path = std::string(testing::TempDir()) + "particle-system.assets";
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(fresh.data(), 1, fresh.size(), out);
        // Closed before FAIL, which returns from the test at once, so the bytes are flushed by the
        // time the message tells the reader to copy the file.
        std::fclose(out);
        FAIL() << kStoredSystemPath << " differs from what the writer writes now (" << checkedIn.size()
               << " against " << fresh.size() << " bytes); if the change is meant, copy " << path
               << " over it";
    }
}

// Reads the checked-in bytes and not freshly written ones, so a writer and a reader that changed
// in the same way cannot hide a break with data already stored.
TEST_F(ParticleSystemTest, StoredFileReadsBackEveryField)
{
    const std::vector<uint8_t> checkedIn = ReadWholeFile(kStoredSystemPath.c_str());
    // Stops early with the path in the message. Otherwise a missing file would turn up further
    // down as a failure to open an empty buffer.
    ASSERT_FALSE(checkedIn.empty()) << kStoredSystemPath;
    ParticleSystem* expected = Produce();
    ASSERT_NE(expected, nullptr);
    MakeStoredSystem(*expected);
    WrittenFileReaders files("particle-system-golden");
    SerializedFileReader* reader = files.Open(checkedIn);
    ASSERT_NE(reader, nullptr);
    // Fatal, because the read below fills a ParticleSystem and makes sense only if the object
    // stored under this ID is one.
    ASSERT_EQ(SerializedFileGetObjectType(*reader, 1), ParticleSystem::GetClassRuntimeType());
    // Starts from the defaults, so a field the read skips keeps its default and differs from the
    // expected system wherever MakeStoredSystem changed it.
    ParticleSystem* target = Produce();
    ASSERT_NE(target, nullptr);
    SerializedFileReadObject(*reader, 1, ReadProduceMode::kProduceUnread, true, nullptr, nullptr, *target);
    ExpectSameSystem(*target, *expected);
    EXPECT_TRUE(target->GetReadFlags().ParticleStateChangedByScript);
    EXPECT_TRUE(target->GetReadFlags().rendererNeedsRefresh)
        << "the simulation space differs from the default";
    // Several of the stored settings rule this out together, so the check does not show which one
    // did.
    EXPECT_FALSE(target->GetReadFlags().proceduralCapable) << "world space, collision and more";
    files.ReleaseAll();
}
