/*
 * Exercises ShapeModule from its defaults through its stored form to the conversion of older data.
 * A module with every non-reference field changed is written to bytes, and the results are
 * examined at fixed offsets, read straight back, or compared with the type tree. The clamp test
 * sends out-of-range values through the write, the streamed read and the checked read, while the
 * truncation test feeds shortened bytes to the streamed read. Conversion tests write a stand-alone
 * struct that mimics earlier field sets and read it into a module. Offsets, the field table and
 * the expected conversions all describe one stored format, so a change to that format has to be
 * carried through each of them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/ParticleSystem/Tests/ParticleCheckedRead.h"
#include "Runtime/ParticleSystem/modules/ShapeModule.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Range checks written as plain comparisons let NaN through, because every ordered comparison with
// it is false. The cases below expect a clamp to turn it into the lower limit.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Used where a range has no upper end: a scale of infinity must come through the clamp unchanged.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Puts a marker directly behind the module in the stream. If a read of the module takes too many
// or too few bytes, the marker comes back wrong even when the module's own fields look right.
template <class Module>
struct Holder
{
    Module module;
    int32_t after = 0;
    static const char* GetTypeString() { return "Holder"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(module, "module");
        transfer.Transfer(after, "after");
    }
};

// Every stored field away from its default (the references stay null: reading one back needs an
// object of its class).
ShapeModule RichShape()
{
    // The values stay inside the ranges that the clamps enforce, so a write or read must return
    // them exactly. A value beyond a limit here would make the round-trip comparisons fail, since
    // the written object is clamped too.
    ShapeModule m;
    m.enabled = false;
    m.type = kShapeDonut;
    m.radius.value = 2.5f;
    m.radius.mode = kMultiModePingPong;
    m.radius.spread = 0.25f;
    MinMaxCurveInit(m.radius.speed, kCurveModeCurve, 3.0f);
    m.angle = 40.0f;
    m.length = 7.5f;
    m.radiusThickness = 0.5f;
    m.donutRadius = 0.75f;
    m.boxThickness = Vector3f(0.1f, 0.2f, 0.3f);
    m.arc.value = 180.0f;
    m.arc.mode = kMultiModeBurstSpread;
    m.arc.spread = 0.5f;
    MinMaxCurveInit(m.arc.speed, kCurveModeRandomConstants, 4.0f);
    // Set after the curve is initialised, so that the lower bound of the random pair is -2 and
    // differs from the upper value of 4.
    m.arc.speed.minScalar = -2.0f;
    m.m_Position = Vector3f(1.0f, -2.0f, 3.0f);
    m.m_Rotation = Vector3f(-90.0f, 45.0f, 10.0f);
    m.m_Scale = Vector3f(2.0f, 0.5f, 4.0f);
    // This is the highest placement mode that survives: the clamp test shows 3 coming back as 2.
    m.placementMode = 2;
    m.m_MeshMaterialIndex = 3;
    m.m_MeshNormalOffset = -0.25f;
    m.m_UseMeshMaterialIndex = true;
    m.m_UseMeshColors = false;
    m.m_TextureClipChannel = 1;
    m.m_TextureClipThreshold = 0.6f;
    m.m_TextureColorAffectsParticles = false;
    m.m_TextureAlphaAffectsParticles = false;
    m.m_TextureBilinearFiltering = true;
    m.m_TextureUVChannel = 5;
    m.randomDirectionAmount = 0.3f;
    m.sphericalDirectionAmount = 0.7f;
    // Unlike the two direction amounts, which are held to at most 1, this amount may exceed 1, and
    // 1.5 has to survive a round trip.
    m.randomPositionAmount = 1.5f;
    m.alignToDirection = true;
    return m;
}

// Copies the bytes rather than casting the pointer, so the offset need not be aligned. The caller
// must make sure that four bytes exist from that offset on.
int32_t ReadInt32(const dynamic_array<uint8_t>& bytes, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
// Alignment matters even more here: the path of the second reference starts at byte 100, which is
// not a multiple of eight. Eight bytes must be available from the offset.
int64_t ReadInt64(const dynamic_array<uint8_t>& bytes, size_t at)
{
    int64_t v = 0;
    std::memcpy(&v, bytes.data() + at, 8);
    return v;
}

// Stream offsets of the fixed part of the module's form.
constexpr size_t kTypeOffset = 4;
// Follows from the field order: type ends at 8, angle and length at 16, boxThickness at 28, the
// two radius floats at 36, the three vectors at 72, and placementMode, material index and normal
// offset at 84. Inserting a field before the mesh shifts this and both offsets below.
constexpr size_t kMeshOffset = 84;
// Five references of 12 bytes each, a 4-byte file ID and an 8-byte path, run from 84 to 144. Three
// bools and one padding byte bring the texture to 148.
constexpr size_t kTextureOffset = 148;
// The texture reference ends at 160, clip channel, threshold and UV channel end at 172, three
// bools with padding end at 176, and the three amount floats end at 188.
constexpr size_t kRadiusOffset = 188;

// Notes each ID it is asked about, in call order, and answers with a different one. Because 11
// would become 111, a pass that stored the answer back into the module would be noticed.
class RecordingRemapper : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t) override
    {
        seen.push_back(oldInstanceID);
        return oldInstanceID + 100;
    }
    std::vector<int32_t> seen;
};
} // namespace

TEST(ShapeModule, Defaults)
{
    const ShapeModule m;
    EXPECT_TRUE(m.enabled);
    EXPECT_EQ(m.type, kShapeCone);
    EXPECT_EQ(m.radius.value, 1.0f);
    EXPECT_EQ(m.arc.value, 360.0f);
    // Both records share the same defaults apart from their value, which is 1 for the radius and
    // 360 for the arc.
    for (const MultiModeParameter* p : {&m.radius, &m.arc})
    {
        EXPECT_EQ(p->mode, kMultiModeRandom);
        EXPECT_EQ(p->spread, 0.0f);
        EXPECT_EQ(p->speed.minMaxState, kCurveModeConstant);
        EXPECT_EQ(p->speed.scalar, 1.0f);
    }
    EXPECT_EQ(m.angle, 25.0f);
    EXPECT_EQ(m.length, 5.0f);
    EXPECT_EQ(m.radiusThickness, 1.0f);
    EXPECT_EQ(m.donutRadius, 0.2f);
    EXPECT_EQ(m.boxThickness.x + m.boxThickness.y + m.boxThickness.z, 0.0f);
    EXPECT_EQ(m.m_Scale.x * m.m_Scale.y * m.m_Scale.z, 1.0f);
    EXPECT_EQ(m.placementMode, 0);
    EXPECT_FALSE(m.m_UseMeshMaterialIndex);
    EXPECT_TRUE(m.m_UseMeshColors);
    EXPECT_EQ(m.m_TextureClipChannel, 3);
    EXPECT_TRUE(m.m_TextureColorAffectsParticles);
    EXPECT_TRUE(m.m_TextureAlphaAffectsParticles);
    EXPECT_FALSE(m.m_TextureBilinearFiltering);
    EXPECT_EQ(m.m_TextureUVChannel, 0);
    EXPECT_EQ(m.randomDirectionAmount + m.sphericalDirectionAmount + m.randomPositionAmount, 0.0f);
    EXPECT_FALSE(m.alignToDirection);
    EXPECT_TRUE(m.m_Mesh.IsNull() && m.m_MeshRenderer.IsNull() && m.m_SkinnedMeshRenderer.IsNull());
    EXPECT_TRUE(m.m_Sprite.IsNull() && m.m_SpriteRenderer.IsNull() && m.m_Texture.IsNull());

    // Starts from a module that differs in every non-reference field, so a field that
    // ResetDefaults forgets shows up in the final comparison.
    ShapeModule changed = RichShape();
    changed.m_Mesh.SetInstanceID(44);
    changed.ResetDefaults();
    EXPECT_EQ(changed.m_Mesh.GetInstanceID(), 44) << "a reset keeps the references";
    // The surviving reference has to be cleared first, otherwise the comparison would involve a
    // module that still points at a mesh.
    changed.m_Mesh.SetInstanceID(0);
    EXPECT_TRUE(ShapeModuleStoredEqual(changed, m));
}

TEST(ShapeModule, TypeTreeLayout)
{
    ShapeModule module;
    TypeTree tree;
    BuildTypeTreeOf(module, "Base", tree, 0);
    const TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "ShapeModule");
    // The conversions tested further down apply to data stored with a lower version, so this
    // number decides whether stored data is converted when read.
    EXPECT_EQ(root.GetNode().m_Version, 5);
    // The table is in stored order and is walked in step with the children of the root. Moving a
    // row is therefore as much a format change as renaming one.
    const struct
    {
        const char* name;
        const char* type;
    } fields[] = {{"enabled", "bool"},
                  {"type", "int"},
                  {"angle", "float"},
                  {"length", "float"},
                  {"boxThickness", "Vector3f"},
                  {"radiusThickness", "float"},
                  {"donutRadius", "float"},
                  {"m_Position", "Vector3f"},
                  {"m_Rotation", "Vector3f"},
                  {"m_Scale", "Vector3f"},
                  {"placementMode", "int"},
                  {"m_MeshMaterialIndex", "int"},
                  {"m_MeshNormalOffset", "float"},
                  {"m_Mesh", "PPtr<Mesh>"},
                  {"m_MeshRenderer", "PPtr<MeshRenderer>"},
                  {"m_SkinnedMeshRenderer", "PPtr<SkinnedMeshRenderer>"},
                  {"m_Sprite", "PPtr<Sprite>"},
                  {"m_SpriteRenderer", "PPtr<SpriteRenderer>"},
                  {"m_UseMeshMaterialIndex", "bool"},
                  {"m_UseMeshColors", "bool"},
                  {"alignToDirection", "bool"},
                  {"m_Texture", "PPtr<Texture2D>"},
                  {"m_TextureClipChannel", "int"},
                  {"m_TextureClipThreshold", "float"},
                  {"m_TextureUVChannel", "int"},
                  {"m_TextureColorAffectsParticles", "bool"},
                  {"m_TextureAlphaAffectsParticles", "bool"},
                  {"m_TextureBilinearFiltering", "bool"},
                  {"randomDirectionAmount", "float"},
                  {"sphericalDirectionAmount", "float"},
                  {"randomPositionAmount", "float"},
                  {"radius", "MultiModeParameter"},
                  {"arc", "MultiModeParameter"}};
    TypeTreeIterator child = root.FirstChild();
    for (const auto& f : fields)
    {
        // Stops the test if the tree runs out before the table does, since the next lines would
        // otherwise read a node that does not exist. The opposite case, extra nodes in the tree,
        // is caught after the loop.
        ASSERT_FALSE(child.IsNull()) << f.name;
        EXPECT_STREQ(child.Name(), f.name);
        EXPECT_STREQ(child.Type(), f.type);
        const bool aligned = (child.GetNode().m_MetaFlag & kMetaAlignAfter) != 0;
        const std::string name = f.name;
        // Alignment is expected only after a run of bools: one after the single enabled flag, and
        // one after the last bool of each group of three. These are the places where the padding
        // bytes appear in the stream.
        EXPECT_EQ(aligned,
                  name == "enabled" || name == "alignToDirection" || name == "m_TextureBilinearFiltering")
            << f.name;
        if (std::strcmp(f.type, "Vector3f") == 0)
        {
            // Masking and then comparing with the mask itself requires all of its bits to be set,
            // where a test for nonzero would accept just one of them.
            EXPECT_EQ(child.GetNode().m_MetaFlag & kShapeVectorMetaFlag, kShapeVectorMetaFlag) << f.name;
            const char* axes[] = {"x", "y", "z"};
            TypeTreeIterator axis = child.FirstChild();
            for (const char* a : axes)
            {
                ASSERT_FALSE(axis.IsNull());
                EXPECT_STREQ(axis.Name(), a);
                EXPECT_STREQ(axis.Type(), "float");
                axis = axis.Next();
            }
        }
        // Comparing the first five characters picks out the reference rows whatever class they
        // name. Their children are a file ID and a 64-bit path, in that order.
        if (std::strncmp(f.type, "PPtr<", 5) == 0)
        {
            EXPECT_STREQ(child.FirstChild().Name(), "m_FileID");
            EXPECT_STREQ(child.FirstChild().Next().Name(), "m_PathID");
            EXPECT_STREQ(child.FirstChild().Next().Type(), "SInt64");
        }
        child = child.Next();
    }
    EXPECT_TRUE(child.IsNull()) << "33 fields";
    const char* parameterFields[][2] = {
        {"value", "float"}, {"mode", "int"}, {"spread", "float"}, {"speed", "MinMaxCurve"}};
    // Radius and arc are nested records with the same four fields. The last check in the loop
    // makes sure that nothing follows the speed curve.
    for (const char* parameter : {"radius", "arc"})
    {
        TypeTreeIterator field = root.FindChild(parameter).FirstChild();
        for (const auto& pf : parameterFields)
        {
            ASSERT_FALSE(field.IsNull()) << parameter;
            EXPECT_STREQ(field.Name(), pf[0]);
            EXPECT_STREQ(field.Type(), pf[1]);
            field = field.Next();
        }
        EXPECT_TRUE(field.IsNull());
    }
}

TEST(ShapeModule, StreamedLayoutAndReferences)
{
    ShapeModule m = RichShape();
    // Without stored identifiers a reference is written as its instance ID with path 0.
    m.m_Mesh.SetInstanceID(11);
    // The six IDs run consecutively in stored order, so a swapped pair of references shows up as a
    // wrong number at a known offset.
    m.m_MeshRenderer.SetInstanceID(12);
    m.m_SkinnedMeshRenderer.SetInstanceID(13);
    m.m_Sprite.SetInstanceID(14);
    m.m_SpriteRenderer.SetInstanceID(15);
    m.m_Texture.SetInstanceID(16);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(m, bytes));
    EXPECT_EQ(bytes[0], 0u) << "enabled";
    EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0u) << "padding";
    // The type starts at byte 4 only because the single enabled byte is padded to a multiple of
    // four.
    EXPECT_EQ(ReadInt32(bytes, kTypeOffset), kShapeDonut);
    // Covers the references that lie back to back. For i = 2 the file ID is at 84 + 24 = 108 and
    // must be 13, and the path at 112 must be 0. The sixth, the texture, is checked separately
    // because bools stand in between.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(ReadInt32(bytes, kMeshOffset + 12 * size_t(i)), 11 + i) << "reference " << i;
        EXPECT_EQ(ReadInt64(bytes, kMeshOffset + 12 * size_t(i) + 4), 0) << "reference " << i;
    }
    // The three bools and their padding sit between the renderers and the texture.
    EXPECT_EQ(bytes[kMeshOffset + 60], 1u);
    // The pattern 1, 0, 1 is the reverse of the defaults for material index use, mesh colours and
    // alignment, so a default module written by mistake would not pass.
    EXPECT_EQ(bytes[kMeshOffset + 61], 0u);
    EXPECT_EQ(bytes[kMeshOffset + 62], 1u);
    EXPECT_EQ(bytes[kMeshOffset + 63], 0u);
    EXPECT_EQ(ReadInt32(bytes, kTextureOffset), 16);
    EXPECT_EQ(ReadInt32(bytes, kTextureOffset + 12), 1) << "clip channel";
    EXPECT_EQ(ReadInt32(bytes, kTextureOffset + 20), 5) << "uv channel";
    float radiusValue = 0.0f;
    std::memcpy(&radiusValue, bytes.data() + kRadiusOffset, 4);
    EXPECT_EQ(radiusValue, 2.5f);
    // The mode directly follows the 4-byte value, at byte 192.
    EXPECT_EQ(ReadInt32(bytes, kRadiusOffset + 4), kMultiModePingPong);

    // The remap pass visits the six references in stored order; it stores nothing back unless it
    // reads references.
    RecordingRemapper remapper;
    ReferenceRemapTransfer collect(0, false, &remapper);
    collect.Transfer(m, "Base");
    // The visiting order matches the stored order. A reference left out of the module's transfer
    // would be missing from this list, and its target would not be remapped.
    EXPECT_EQ(remapper.seen, (std::vector<int32_t>{11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(m.m_Mesh.GetInstanceID(), 11);
    EXPECT_EQ(m.m_Texture.GetInstanceID(), 16);
}

TEST(ShapeModule, BothReadsGiveBackWhatWasWritten)
{
    Holder<ShapeModule> written;
    written.module = RichShape();
    // Any nonzero marker works: a fresh holder starts at 0, so a read that never reaches the
    // marker is told apart from one that does.
    written.after = 0x5EED;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));
    EXPECT_TRUE(ShapeModuleStoredEqual(written.module, RichShape())) << "nothing clamped on the way out";

    Holder<ShapeModule> streamed;
    ASSERT_TRUE(ReadValueFromMemory(streamed, bytes));
    EXPECT_TRUE(ShapeModuleStoredEqual(streamed.module, written.module));
    EXPECT_EQ(streamed.after, 0x5EED);
    EXPECT_EQ(streamed.module.radius.speed.IsOptimized(),
              MinMaxCurveBuildOptimizedCurves(streamed.module.radius.speed));

    // The same data goes through the checked read into a fresh holder, so nothing left over from
    // the streamed read can hide a missing field.
    Holder<ShapeModule> checked;
    CheckedRead(written, checked);
    EXPECT_TRUE(ShapeModuleStoredEqual(checked.module, written.module));
    EXPECT_EQ(checked.after, 0x5EED);
}

TEST(ShapeModule, EveryPassClampsEachField)
{
    // Each case pairs a change to one or more fields with a test of what must remain after
    // clamping. It begins from a default module, so the other fields are already in range.
    const struct
    {
        const char* name;
        std::function<void(ShapeModule&)> set;
        std::function<bool(const ShapeModule&)> holdsClamped;
    } cases[] = {
        {"type 25", [](ShapeModule& m) { m.type = 25; }, [](const ShapeModule& m) { return m.type == 20; }},
        {"type -3", [](ShapeModule& m) { m.type = -3; }, [](const ShapeModule& m) { return m.type == 0; }},
        {"uv channel 9", [](ShapeModule& m) { m.m_TextureUVChannel = 9; },
         [](const ShapeModule& m) { return m.m_TextureUVChannel == 7; }},
        {"clip channel 5", [](ShapeModule& m) { m.m_TextureClipChannel = 5; },
         [](const ShapeModule& m) { return m.m_TextureClipChannel == 3; }},
        {"clip channel -1", [](ShapeModule& m) { m.m_TextureClipChannel = -1; },
         [](const ShapeModule& m) { return m.m_TextureClipChannel == 0; }},
        {"placement 3", [](ShapeModule& m) { m.placementMode = 3; },
         [](const ShapeModule& m) { return m.placementMode == 2; }},
        {"material index -4", [](ShapeModule& m) { m.m_MeshMaterialIndex = -4; },
         [](const ShapeModule& m) { return m.m_MeshMaterialIndex == 0; }},
        {"donut radius 0", [](ShapeModule& m) { m.donutRadius = 0.0f; },
         [](const ShapeModule& m) { return m.donutRadius == kShapeMinRadius; }},
        {"radius 0", [](ShapeModule& m) { m.radius.value = 0.0f; },
         [](const ShapeModule& m) { return m.radius.value == kShapeMinRadius; }},
        {"radius NaN", [](ShapeModule& m) { m.radius.value = kNaN; },
         [](const ShapeModule& m) { return m.radius.value == kShapeMinRadius; }},
        {"radius huge", [](ShapeModule& m) { m.radius.value = 1e30f; },
         [](const ShapeModule& m) { return m.radius.value == 1e30f; }},
        {"arc 400", [](ShapeModule& m) { m.arc.value = 400.0f; },
         [](const ShapeModule& m) { return m.arc.value == 360.0f; }},
        {"arc -5", [](ShapeModule& m) { m.arc.value = -5.0f; },
         [](const ShapeModule& m) { return m.arc.value == 0.0f; }},
        {"modes and spreads",
         [](ShapeModule& m)
         {
             // Modes are held to 0 through 3 and spreads to 0 through 1. The two records get
             // different bad values, so 7 becomes 3 and -2 becomes 0, while a spread of 2 becomes
             // 1 and NaN becomes 0.
             m.radius.mode = 7;
             m.arc.mode = -2;
             m.radius.spread = 2.0f;
             m.arc.spread = kNaN;
         },
         [](const ShapeModule& m) {
             return m.radius.mode == 3 && m.arc.mode == 0 && m.radius.spread == 1.0f && m.arc.spread == 0.0f;
         }},
        {"angle 95", [](ShapeModule& m) { m.angle = 95.0f; },
         [](const ShapeModule& m) { return m.angle == 90.0f; }},
        {"angle NaN", [](ShapeModule& m) { m.angle = kNaN; },
         [](const ShapeModule& m) { return m.angle == 0.0f; }},
        {"length -1", [](ShapeModule& m) { m.length = -1.0f; },
         [](const ShapeModule& m) { return m.length == 0.0f; }},
        {"random position -2", [](ShapeModule& m) { m.randomPositionAmount = -2.0f; },
         [](const ShapeModule& m) { return m.randomPositionAmount == 0.0f; }},
        {"direction amounts",
         [](ShapeModule& m)
         {
             // The two amounts test opposite ends of the same 0 to 1 range.
             m.randomDirectionAmount = 1.5f;
             m.sphericalDirectionAmount = -0.5f;
         },
         [](const ShapeModule& m)
         { return m.randomDirectionAmount == 1.0f && m.sphericalDirectionAmount == 0.0f; }},
        {"thickness and threshold",
         [](ShapeModule& m)
         {
             m.radiusThickness = -0.5f;
             m.m_TextureClipThreshold = 1.5f;
         },
         [](const ShapeModule& m) { return m.radiusThickness == 0.0f && m.m_TextureClipThreshold == 1.0f; }},
        {"box thickness", [](ShapeModule& m) { m.boxThickness = Vector3f(-1.0f, 2.0f, 0.5f); },
         [](const ShapeModule& m)
         { return m.boxThickness.x == 0.0f && m.boxThickness.y == 1.0f && m.boxThickness.z == 0.5f; }},
        {"scale", [](ShapeModule& m) { m.m_Scale = Vector3f(-1.0f, kInf, kNaN); },
         [](const ShapeModule& m)
         { return m.m_Scale.x == 0.0f && m.m_Scale.y == kInf && m.m_Scale.z == 0.0f; }},
        {"position and rotation unbounded",
         [](ShapeModule& m)
         {
             // These fields have no limits, so even angles beyond a full turn and negative offsets
             // must come back untouched. A clamp or an angle wrap added by mistake would fail
             // here.
             m.m_Position = Vector3f(-1e9f, 0.0f, 1e9f);
             m.m_Rotation = Vector3f(-720.0f, 0.0f, 720.0f);
             m.m_MeshNormalOffset = -50.0f;
         },
         [](const ShapeModule& m)
         { return m.m_Position.x == -1e9f && m.m_Rotation.z == 720.0f && m.m_MeshNormalOffset == -50.0f; }},
    };
    // Every case runs three times: once to look at the object that was written, once through the
    // streamed read, and once through the checked read. Each run sets up its own objects.
    for (const auto& c : cases)
        for (int pass = 0; pass < 3; ++pass)
        {
            SCOPED_TRACE(std::string(c.name) + (pass == 0   ? " (written)"
                                                : pass == 1 ? " (streamed)"
                                                            : " (checked)"));
            Holder<ShapeModule> written;
            c.set(written.module);
            written.after = 31;
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            ASSERT_TRUE(WriteValueToMemory(written, bytes));
            if (pass == 0)
            {
                // The write changes its source as well, so callers that keep using a module after
                // writing it see the limited values.
                EXPECT_TRUE(c.holdsClamped(written.module)) << "the write leaves the member clamped";
                continue;
            }
            // The bytes hold the values as they were; each read clamps them again.
            Holder<ShapeModule> target;
            if (pass == 1)
                ASSERT_TRUE(ReadValueFromMemory(target, bytes));
            else
            {
                // A second source is needed because the write above has already clamped the first
                // one. Passing that one on would hand the checked read good values and test
                // nothing.
                Holder<ShapeModule> source;
                c.set(source.module);
                source.after = 31;
                CheckedRead(source, target);
            }
            EXPECT_TRUE(c.holdsClamped(target.module));
            // Correcting a value must not change how many bytes are consumed, so the marker behind
            // the module still has to be found.
            EXPECT_EQ(target.after, 31);
        }

    ShapeModule wide;
    wide.type = 30;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(wide, bytes));
    // Shows the order inside the write: the raw value goes out first and the member is clamped
    // afterwards, so the bytes hold 30 while the object holds 20. Readers therefore cannot rely on
    // stored values being in range.
    EXPECT_EQ(ReadInt32(bytes, kTypeOffset), 30) << "the write writes what the member held";
    EXPECT_EQ(wide.type, 20);
}

TEST(ShapeModule, TruncatedStreamNeverReadsPastItsBytes)
{
    Holder<ShapeModule> written;
    written.module = RichShape();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));
    // The cuts fall at awkward places: nothing at all, inside the padding after enabled, at byte
    // 89 one byte into the mesh path, and at byte 194 halfway through the radius mode. The last
    // one drops the 4-byte marker and one byte before it.
    for (size_t cut :
         {size_t(0), size_t(3), kMeshOffset + 5, kRadiusOffset + 6, bytes.size() / 2, bytes.size() - 5})
    {
        SCOPED_TRACE(cut);
        dynamic_array<uint8_t> part(kMemTempAlloc);
        // Copies the prefix into an array of its own, so its size is the cut length and the read
        // cannot find the remaining bytes behind it.
        part.assign(bytes.begin(), bytes.begin() + cut);
        Holder<ShapeModule> target;
        ReadValueFromMemory(target, part);
        // The result of the read is not examined here. What matters is that the target still
        // satisfies the ranges other code depends on, however early the data ended.
        const ShapeModule& m = target.module;
        EXPECT_TRUE(m.type >= 0 && m.type <= kShapeTypeLast);
        EXPECT_GE(m.radius.value, kShapeMinRadius);
        EXPECT_TRUE(m.arc.value >= 0.0f && m.arc.value <= 360.0f);
        // The source has null references, so they have to be null after every cut, including the
        // one that splits the mesh reference.
        EXPECT_TRUE(m.m_Mesh.IsNull() && m.m_Texture.IsNull());
    }
}

namespace
{
// A module as older versions stored it: only the fields a case gives are written.
struct StoredShape
{
    // Version 4 is one below the current 5, so by default each case goes through the conversion.
    // Cases that need another version set it themselves.
    int32_t version = 4;
    // A sphere is neither folded into another type nor given a new scale, which lets cases about
    // other fields leave it alone.
    int32_t type = kShapeSphere;
    // Differs from the module's default of 1 and from the 0 that shell types are given, so the
    // check can tell which of the three values arrived.
    float radiusThickness = 0.6f;
    bool hasScale = true;
    Vector3f scale{2.0f, 3.0f, 4.0f};
    bool hasBox = false;
    float box[3] = {1.0f, 1.0f, 1.0f};
    bool hasMeshScale = false;
    float meshScale = 1.0f;
    bool hasPlainRadiusArc = false;
    float plainRadius = 1.0f, plainArc = 360.0f;
    MultiModeParameter radius{kMemParticles, 0.0f, kInf};
    MultiModeParameter arc{kMemParticles, 0.0f, kInf};
    bool hasRandomDirection = false;
    bool randomDirection = false;
    float randomDirectionAmount = 0.7f;

    // Uses the same type name as the module, so the data presents itself as a stored ShapeModule
    // although another struct wrote it.
    static const char* GetTypeString() { return "ShapeModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        bool enabled = true;
        // The version is announced before the first field, since it also decides below which form
        // of radius and arc is written.
        transfer.SetVersion(int16_t(version));
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(radiusThickness, "radiusThickness");
        if (hasScale)
            transfer.Transfer(scale, "m_Scale");
        // Box sizes were three separate floats, where the module now keeps them in m_Scale.
        if (hasBox)
        {
            transfer.Transfer(box[0], "boxX");
            transfer.Transfer(box[1], "boxY");
            transfer.Transfer(box[2], "boxZ");
        }
        if (hasMeshScale)
            transfer.Transfer(meshScale, "m_MeshScale");
        // The names radius and arc have two stored forms: plain floats, or whole records from
        // version 4 on. The two branches exclude each other, so a name is written at most once,
        // and a version 3 case that asks for no floats writes neither.
        if (hasPlainRadiusArc)
        {
            transfer.Transfer(plainRadius, "radius");
            transfer.Transfer(plainArc, "arc");
        }
        else if (version > 3)
        {
            transfer.Transfer(radius, "radius");
            transfer.Transfer(arc, "arc");
        }
        // The old on/off switch is a bool and needs padding after it, so that the following float
        // starts on a four-byte boundary.
        if (hasRandomDirection)
        {
            transfer.Transfer(randomDirection, "randomDirection");
            transfer.Align();
        }
        transfer.Transfer(randomDirectionAmount, "randomDirectionAmount");
    }
};

// One row of the conversion table: how the stored data differs from the StoredShape defaults, and
// what the module must hold after reading it.
struct ConversionCase
{
    const char* name;
    std::function<void(StoredShape&)> set;
    std::function<void(const ShapeModule&)> check;
};

void ExpectScale(const ShapeModule& m, float x, float y, float z)
{
    EXPECT_EQ(m.m_Scale.x, x);
    EXPECT_EQ(m.m_Scale.y, y);
    EXPECT_EQ(m.m_Scale.z, z);
}
} // namespace

TEST(ShapeModule, OlderVersionsAreConverted)
{
    const ConversionCase cases[] = {
        {"v4 hemisphere shell", [](StoredShape& s) { s.type = kShapeHemisphereShell; },
         [](const ShapeModule& m)
         {
             // Shell variants were folded into the plain shape. A shell is expressed by a
             // thickness of 0, which replaces the stored 0.6.
             EXPECT_EQ(m.type, kShapeHemisphere);
             EXPECT_EQ(m.radiusThickness, 0.0f);
         }},
        {"v4 hemisphere keeps its thickness", [](StoredShape& s) { s.type = kShapeHemisphere; },
         [](const ShapeModule& m)
         {
             // The type alone triggers the folding. A type that is already plain keeps its
             // thickness of 0.6 and its scale, even at version 4.
             EXPECT_EQ(m.type, kShapeHemisphere);
             EXPECT_EQ(m.radiusThickness, 0.6f);
             ExpectScale(m, 2.0f, 3.0f, 4.0f);
         }},
        {"v4 sphere shell", [](StoredShape& s) { s.type = kShapeSphereShell; },
         [](const ShapeModule& m) { EXPECT_TRUE(m.type == kShapeSphere && m.radiusThickness == 0.0f); }},
        {"v4 cone shell", [](StoredShape& s) { s.type = kShapeConeShell; },
         [](const ShapeModule& m) { EXPECT_TRUE(m.type == kShapeCone && m.radiusThickness == 0.0f); }},
        {"v4 cone volume shell", [](StoredShape& s) { s.type = kShapeConeVolumeShell; },
         [](const ShapeModule& m) { EXPECT_TRUE(m.type == kShapeConeVolume && m.radiusThickness == 0.0f); }},
        {"v4 circle edge", [](StoredShape& s) { s.type = kShapeCircleEdge; },
         [](const ShapeModule& m) { EXPECT_TRUE(m.type == kShapeCircle && m.radiusThickness == 0.0f); }},
        {"v5 keeps a retired type",
         [](StoredShape& s)
         {
             // With the current version no folding takes place: the shell type and the stored
             // thickness both stay, although the same type is converted at version 4.
             s.version = 5;
             s.type = kShapeHemisphereShell;
         },
         [](const ShapeModule& m)
         { EXPECT_TRUE(m.type == kShapeHemisphereShell && m.radiusThickness == 0.6f); }},
        {"v4 box without sizes", [](StoredShape& s) { s.type = kShapeBox; },
         [](const ShapeModule& m) { ExpectScale(m, 1.0f, 1.0f, 1.0f); }},
        {"v4 box shell sizes",
         [](StoredShape& s)
         {
             // The three sizes replace the stored scale of 2, 3, 4 and then pass the normal scale
             // clamp, so 2, -1, 3 becomes 2, 0, 3.
             s.type = kShapeBoxShell;
             s.hasBox = true;
             s.box[0] = 2.0f;
             s.box[1] = -1.0f;
             s.box[2] = 3.0f;
         },
         [](const ShapeModule& m) { ExpectScale(m, 2.0f, 0.0f, 3.0f); }},
        {"v4 box edge sizes",
         [](StoredShape& s)
         {
             // Sizes that are not set here keep the struct's 1, so the result is 1, 5, 1.
             s.type = kShapeBoxEdge;
             s.hasBox = true;
             s.box[1] = 5.0f;
         },
         [](const ShapeModule& m) { ExpectScale(m, 1.0f, 5.0f, 1.0f); }},
        {"v5 box keeps its scale",
         [](StoredShape& s)
         {
             // Box sizes are present but must be ignored, because from version 5 on the stored
             // scale already has its final meaning.
             s.version = 5;
             s.type = kShapeBox;
             s.hasBox = true;
         },
         [](const ShapeModule& m) { ExpectScale(m, 2.0f, 3.0f, 4.0f); }},
        {"v4 mesh renderer scale",
         [](StoredShape& s)
         {
             // A single mesh scale is spread over all three axes and replaces the stored scale.
             s.type = kShapeMeshRenderer;
             s.hasMeshScale = true;
             s.meshScale = 2.5f;
         },
         [](const ShapeModule& m) { ExpectScale(m, 2.5f, 2.5f, 2.5f); }},
        {"v4 mesh without scale", [](StoredShape& s) { s.type = kShapeMesh; },
         [](const ShapeModule& m) { ExpectScale(m, 1.0f, 1.0f, 1.0f); }},
        {"v4 skinned mesh negative scale",
         [](StoredShape& s)
         {
             // The converted value is clamped too: -3 becomes 0 on each axis.
             s.type = kShapeSkinnedMeshRenderer;
             s.hasMeshScale = true;
             s.meshScale = -3.0f;
         },
         [](const ShapeModule& m) { ExpectScale(m, 0.0f, 0.0f, 0.0f); }},
        {"v4 sphere ignores box sizes",
         [](StoredShape& s)
         {
             // The sizes count only for box types. Here the 9 is dropped and the sphere keeps 2,
             // 3, 4.
             s.hasBox = true;
             s.box[0] = 9.0f;
         },
         [](const ShapeModule& m) { ExpectScale(m, 2.0f, 3.0f, 4.0f); }},
        {"v4 records",
         [](StoredShape& s)
         {
             s.radius.value = 3.0f;
             s.radius.mode = kMultiModeLoop;
             s.arc.value = 90.0f;
             s.arc.spread = 0.5f;
         },
         [](const ShapeModule& m)
         {
             EXPECT_TRUE(m.radius.value == 3.0f && m.radius.mode == kMultiModeLoop);
             EXPECT_TRUE(m.arc.value == 90.0f && m.arc.spread == 0.5f);
         }},
        {"v3 without radius and arc", [](StoredShape& s) { s.version = 3; },
         [](const ShapeModule& m)
         {
             // With neither name in the data, the whole record has to return to its defaults. The
             // target starts with the ping-pong mode, so a record that was merely left alone would
             // fail the mode check.
             EXPECT_EQ(m.radius.value, 1.0f);
             EXPECT_EQ(m.arc.value, 360.0f);
             for (const MultiModeParameter* p : {&m.radius, &m.arc})
             {
                 EXPECT_EQ(p->mode, kMultiModeRandom);
                 EXPECT_EQ(p->spread, 0.0f);
                 EXPECT_EQ(p->speed.minMaxState, kCurveModeConstant);
                 EXPECT_EQ(p->speed.scalar, 1.0f);
             }
             EXPECT_EQ(m.randomDirectionAmount, 0.7f) << "version 3 already had the amount";
         }},
        {"v3 plain radius and arc",
         [](StoredShape& s)
         {
             // Plain floats end up in the value of the record and are clamped like any other:
             // radius 0 becomes the minimum radius and arc 400 becomes 360.
             s.version = 3;
             s.hasPlainRadiusArc = true;
             s.plainRadius = 0.0f;
             s.plainArc = 400.0f;
         },
         [](const ShapeModule& m)
         {
             EXPECT_EQ(m.radius.value, kShapeMinRadius);
             EXPECT_EQ(m.arc.value, 360.0f);
         }},
        {"v3 plain values in range",
         [](StoredShape& s)
         {
             s.version = 3;
             s.hasPlainRadiusArc = true;
             s.plainRadius = 4.0f;
             s.plainArc = 45.0f;
         },
         [](const ShapeModule& m) { EXPECT_TRUE(m.radius.value == 4.0f && m.arc.value == 45.0f); }},
        {"v2 without the switch", [](StoredShape& s) { s.version = 2; },
         [](const ShapeModule& m) { EXPECT_EQ(m.randomDirectionAmount, 0.0f); }},
        {"v2 with the switch on",
         [](StoredShape& s)
         {
             // Version 2 data takes the amount from the switch: on gives 1, and without a switch
             // it is 0. The stored 0.7 must not win in either case.
             s.version = 2;
             s.hasRandomDirection = true;
             s.randomDirection = true;
         },
         [](const ShapeModule& m) { EXPECT_EQ(m.randomDirectionAmount, 1.0f); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredShape stored;
        // Gives both records their usual starting values before the case is applied. Doing this
        // afterwards would wipe out values the case has set, such as the radius of 3.
        stored.radius.Reset(1.0f);
        stored.arc.Reset(360.0f);
        c.set(stored);
        ShapeModule read;
        // Members the data lacks keep these values.
        read.radius.mode = kMultiModePingPong;
        read.arc.mode = kMultiModePingPong;
        // Matches neither the stored 2, 3, 4 nor the 1, 1, 1 that a box without sizes must get, so
        // a scale that was left untouched is recognised.
        read.m_Scale = Vector3f(7.0f, 7.0f, 7.0f);
        // The field set differs from case to case, so the bytes do not follow the module's current
        // layout and a plain streamed read would misplace the values.
        CheckedRead(stored, read);
        c.check(read);
    }
}
