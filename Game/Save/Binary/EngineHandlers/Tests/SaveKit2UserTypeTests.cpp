// The user types of binary saves and the kit's components: object ids in registration order, a game
// object's components with and without records, crafted game-object and audio-clip records refused
// cleanly, the audio clip's field counts, and the line renderer's 37 values through recording
// natives (values 33-36 repeating 23, 28, 15 and 26).

#include "Game/Save/Binary/EngineHandlers/SaveKit2Components.h"
#include "Game/Save/Binary/EngineHandlers/SaveKit2EngineTypes.h"
#include "Game/Save/Binary/EngineHandlers/SaveKit2UserTypes.h"
#include "Game/Save/Binary/EngineHandlers/Tests/SaveKit2EngineObjectTest.h"
#include "Game/Save/Binary/EngineHandlers/Tests/SaveKit2MaterialTestSupport.h"
#include "Game/Save/Binary/Tests/SaveKit2TestSupport.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Transform/RectTransform.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace
{

using RazezAraruz::AudioClip;

using SaveKit2UserTypeTest = SaveKit2EngineObjectTest;

TEST_F(SaveKit2UserTypeTest, ObjectIdsFollowTheLiveInstancesInOrder)
{
    ManagedGameObject* first = NewObject("first");
    ManagedGameObject* second = NewObject("second");
    SaveObjectId* a = AddId(first);
    SaveObjectId* b = AddId(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Ids count up from 0 in the order the components are added, here 0 and 1.
    EXPECT_EQ(a->id, 0);
    EXPECT_EQ(b->id, 1);
    EXPECT_EQ(SaveObjectId::FindByTransform(second->get_transform()), b);
    EXPECT_EQ(SaveObjectId::TransformOfId(0), first->get_transform());
    // With ids 0 and 1 in use, 7 belongs to nothing and the answer is null, as it is for a null
    // transform below.
    EXPECT_EQ(SaveObjectId::TransformOfId(7), nullptr);
    EXPECT_EQ(SaveObjectId::FindByTransform(nullptr), nullptr);
    // The second one removed: the next takes 1 again, and nothing finds the removed one.
    RazezAraruz::Object::DestroyImmediate(b);
    // The destroyed component must have left the instance list at once, without a frame being run,
    // because the next id is taken straight after.
    EXPECT_EQ(SaveObjectId::Instances().size(), 1u);
    EXPECT_EQ(SaveObjectId::FindByTransform(second->get_transform()), nullptr);
    SaveObjectId* c = AddId(NewObject("third"));
    EXPECT_EQ(c->id, 1);
    // With ids 0 and 1 live again, the next free one is 2.
    EXPECT_EQ(SaveObjectId::NextId(), 2);
}

TEST_F(SaveKit2UserTypeTest, TheInitComponentBuildsTheTableAndRemovesItself)
{
    // The type table is shared by the process, so it is emptied first; otherwise the component
    // would find it already built and the test would prove nothing.
    SaveKit2Type::ResetTable();
    ASSERT_FALSE(SaveKit2IsInitialised());
    ManagedGameObject* holder = NewObject("init");
    auto* native = static_cast<::GameObject*>(NativePtrFromManagedObject(holder));
    // The id is kept because the holder is destroyed during the frames below, after which its
    // pointer must not be used.
    const std::int32_t id = holder->GetInstanceID();
    ASSERT_NE(AddScript(*native, SaveKit2Init::ManagedClass()), nullptr);
    // The table is ready as soon as the component is added, before a frame has run, so other
    // scripts need not wait for Start.
    EXPECT_TRUE(SaveKit2IsInitialised());
    EXPECT_EQ(SaveKit2Type::Count(), kSaveKit2HandlerCount + kSaveKit2UserTypeCount);
    RunFrames(3); // Start, then the deferred destroy
    // The lookup uses the holder's id, so this checks that the whole game object is gone and not
    // just the component on it.
    EXPECT_EQ(RazezAraruz::Object::FindObjectFromInstanceID(id), nullptr);
}

// A game object stores the components that have records (its rect transform), not the others (its
// object id); a read makes a new object with just those.
TEST_F(SaveKit2UserTypeTest, AGameObjectStoresOnlyComponentsWithRecords)
{
    ManagedGameObject* object = NewObject("panel");
    RazezAraruz::RectTransform* rect = AddRect(object);
    ASSERT_NE(rect, nullptr);
    rect->set_hideFlags(RazezAraruz::HideFlags::HideInHierarchy);
    ASSERT_NE(AddId(object), nullptr);
    Bytes bytes = WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(object); });
    const std::int32_t rectHash = SaveKit2Type::TypeFor<RazezAraruz::RectTransform*>()->Hash();
    // The record is 12 bytes: the count 1, the rect transform's type hash, and its hide flags. The
    // object id component adds neither to the count nor to the bytes.
    Bytes expected{1, 0, 0, 0};
    expected.resize(8);
    std::memcpy(expected.data() + 4, &rectHash, 4);
    expected.insert(expected.end(), {1, 0, 0, 0}); // the hide flags
    EXPECT_EQ(bytes, expected);

    ManagedGameObject* back = Made(Read<ManagedGameObject*>(bytes));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Utf8Of(back->get_name()), kSaveKit2LoadedObjectName);
    auto* backRect = static_cast<RazezAraruz::RectTransform*>(
        back->GetComponent(RazezAraruz::Object::TypeOf(RazezAraruz::RectTransform::ManagedClass())));
    ASSERT_NE(backRect, nullptr);
    EXPECT_EQ(backRect->get_hideFlags(), RazezAraruz::HideFlags::HideInHierarchy);
    EXPECT_EQ(back->GetComponent(RazezAraruz::Object::TypeOf(SaveObjectId::ManagedClass())), nullptr);

    // None is the count -1 and reads back as none.
    Bytes none = WrittenBytes([](SaveKit2Writer& writer) { writer.WriteValue(static_cast<ManagedGameObject*>(nullptr)); });
    // All four bytes are FF for -1, which keeps "no object" apart from an object with a count of
    // 0.
    EXPECT_EQ(none, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Read<ManagedGameObject*>(none), nullptr);
}

// Each case damages the count or the hash and must end in a format error whose text names the
// cause. The message is checked as well as the kind, so a case cannot pass because some other
// check refused it first.
TEST_F(SaveKit2UserTypeTest, CraftedGameObjectRecordsAreFormatErrors)
{
    auto hashBytes = [](std::int32_t hash)
    {
        Bytes bytes(4);
        std::memcpy(bytes.data(), &hash, 4);
        return bytes;
    };
    // The counts are little-endian: FF FF FF 7F is 2147483647 with no bytes behind it, and FE FF
    // FF FF is -2, the first negative value that does not mean "no object". The last two cases
    // hold a valid count of 1 but a hash that is either unknown or that of int32, a known type
    // which is no component.
    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"a count past the bytes", Bytes{0xFF, 0xFF, 0xFF, 0x7F}, "components with 0 bytes left"},
        {"a negative count", Bytes{0xFE, 0xFF, 0xFF, 0xFF}, "a game object of -2 components"},
        {"an unknown hash", Concat({Bytes{1, 0, 0, 0}, hashBytes(12345)}), "type hash 12345"},
        {"a hash of no component record",
         Concat({Bytes{1, 0, 0, 0}, hashBytes(SaveKit2Type::TypeFor<std::int32_t>()->Hash())}), "type hash"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string message;
        EXPECT_EQ(RaisedKind(
                      [&]
                      {
                          try
                          {
                              Made(Read<ManagedGameObject*>(c.bytes));
                          }
                          catch (const SaveKit2Exception& error)
                          {
                              // RaisedKind reports just the kind of error, so the text is copied
                              // out here and the same exception is thrown on for it to see.
                              message = error.what();
                              throw;
                          }
                      }),
                  SaveKit2ErrorKind::kFormat);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    // Objects the failed reads made are swept with the test's objects.
    scripting::Array* objects = RazezAraruz::Object::FindObjectsOfType<ManagedGameObject>();
    for (std::size_t i = 0; i < scripting::ArrayLength(objects); ++i)
        Made(static_cast<ManagedGameObject*>(scripting::ArrayGetReference(objects, i)));
}

// Writes an audio clip record by hand: a field count, the name, samples, channels, the frequency
// 8000, the number of values and the values. The count is written as given and is not derived from
// samples and channels, which lets a test make records whose sizes disagree.
Bytes ClipRecord(std::uint8_t fields, std::int32_t samples, std::int32_t channels, std::int32_t values)
{
    return WrittenBytes(
        [&](SaveKit2Writer& writer)
        {
            SaveKit2BinaryWriter& out = writer.Binary();
            out.WriteByte(fields);
            out.WriteString("tone");
            out.WriteInt32(samples);
            out.WriteInt32(channels);
            out.WriteInt32(8000);
            out.WriteInt32(values);
            // The pattern 0, 0.25, 0.5, 0.75 repeats and is exact in a float, so samples can be
            // compared for equality after a round trip.
            for (std::int32_t i = 0; i < values; ++i)
                out.WriteFloat(0.25f * static_cast<float>(i % 4));
            // A marker behind the record: reading 77 next shows that the reader stopped exactly at
            // the record's end.
            out.WriteInt32(77); // what follows the record
        });
}

TEST_F(SaveKit2UserTypeTest, AudioClipsKeepTheirSamplesAndFieldCounts)
{
    AudioClip* clip = Made(AudioClip::Create(scripting::StringNew("tone"), 3, 2, 8000, false));
    // Three samples in two channels are six floats, filled with the same pattern that ClipRecord
    // writes so that the bytes can be compared whole.
    scripting::Array* samples = scripting::ArrayNew(scripting::SingleClass(), 6, nullptr);
    for (std::size_t i = 0; i < 6; ++i)
        scripting::ArrayData<float>(samples)[i] = 0.25f * static_cast<float>(i % 4);
    ASSERT_TRUE(clip->SetData(samples, 0));
    Bytes written = WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(clip); });
    Bytes expected = ClipRecord(5, 3, 2, 6);
    // The marker is no part of what a clip writes, so its four bytes are cut off before the
    // comparison.
    expected.resize(expected.size() - 4);
    EXPECT_EQ(written, expected);

    // The field count at the front decides how much is read. With 3 the read stops after the
    // channels, so the next int is the frequency 8000; with 5 or 6 it reaches the marker 77.
    struct Case
    {
        std::uint8_t fields;
        bool clip;
        std::int32_t after; // the int read after the record
    } cases[] = {
        {5, true, 77},
        {6, true, 77}, // five fields read, the rest left to the caller
        {3, false, 8000}, // name, samples, channels: no clip; the frequency is next
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.fields));
        Bytes bytes = ClipRecord(c.fields, 3, 2, 6);
        SaveKit2Reader reader(bytes, MemorySettings());
        AudioClip* back = Made(reader.ReadValue<AudioClip*>());
        // The position is checked before the clip, so it is also tested in the case that yields no
        // clip.
        EXPECT_EQ(reader.Binary().ReadInt32(), c.after);
        ASSERT_EQ(back != nullptr, c.clip);
        // A record without a clip has nothing more to compare. Going past this point would use a
        // null pointer.
        if (back == nullptr)
            continue;
        EXPECT_EQ(Utf8Of(back->get_name()), "tone");
        EXPECT_EQ(back->get_samples(), 3);
        EXPECT_EQ(back->get_channels(), 2);
        EXPECT_EQ(back->get_frequency(), 8000);
        // A fresh array, so the samples compared below can only have come from GetData on the clip
        // that was read.
        scripting::Array* read = scripting::ArrayNew(scripting::SingleClass(), 6, nullptr);
        ASSERT_TRUE(back->GetData(read, 0));
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(scripting::ArrayData<float>(read)[i], scripting::ArrayData<float>(samples)[i]) << i;
    }
}

// Each record has a wrong size and must be refused before a clip object is made; the clip counts
// taken before and after the loop show that none was left behind.
TEST_F(SaveKit2UserTypeTest, ClipSizesAreCheckedBeforeAClipExists)
{
    // Most cases isolate one rule. Four samples in no channels need 0 values and hold 0, so the
    // array length alone would pass. 1 << 24 samples in 5 channels are 83886080 values. 0x7FFFFFFF
    // squared wraps to 1 in 32 bits and would look small unless multiplied in a wider type. In the
    // last case 3 times 2 needs 6 values and the record has 5.
    struct Case
    {
        const char* name;
        std::int32_t samples, channels, values;
    } cases[] = {
        {"no channels", 4, 0, 0},
        {"negative samples", -4, 1, 0},
        {"past the clip limit", 1 << 24, 5, 0},
        {"an overflowing product", 0x7FFFFFFF, 0x7FFFFFFF, 0},
        {"an array of another length", 3, 2, 5},
    };
    // Counted rather than expected to be 0, so that clips already alive do not disturb the result.
    const std::size_t clipsBefore = scripting::ArrayLength(RazezAraruz::Object::FindObjectsOfType<AudioClip>());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RaisedKind([&] { Made(Read<AudioClip*>(ClipRecord(5, c.samples, c.channels, c.values))); }),
                  SaveKit2ErrorKind::kFormat);
    }
    EXPECT_EQ(scripting::ArrayLength(RazezAraruz::Object::FindObjectsOfType<AudioClip>()), clipsBefore);
}

// ---- the line renderer through recording natives ----

struct LineState
{
    // Start width, end width and width multiplier, in that order.
    float widths[3]{};
    // The start colour, then the end colour.
    RazezAraruz::Color colors[2]{};
    std::int32_t positionCount = 0;
    bool useWorldSpace = false, loop = false, enabled = false, receiveShadows = false;
    std::int32_t corner = 0, cap = 0;
    RazezAraruz::LineTextureMode textureMode{};
    RazezAraruz::LineAlignment alignment{};
    RazezAraruz::Rendering::ShadowCastingMode shadows{};
    RazezAraruz::MotionVectorGenerationMode motion{};
    RazezAraruz::Rendering::LightProbeUsage lightProbes{};
    RazezAraruz::Rendering::ReflectionProbeUsage reflectionProbes{};
    // Indexed by the lightmap type, as is the scale-and-offset array below.
    std::int32_t lightmapIndex[2]{};
    RazezAraruz::Vector4 lightmapST[2]{};
    std::string sortingLayerName;
    std::int32_t sortingLayerId = 0, sortingOrder = 0;
    std::vector<RazezAraruz::Vector3> positions;
    // How often a setter was called. A value stored twice in the record looks the same afterwards,
    // so the repeats can be seen only by counting.
    int staticSTSets = 0, shadowSets = 0, lightProbeSets = 0, gradientSets = 0;
    // Compares the recorded values and leaves the call counters out. Floats are compared by their
    // bytes, so 0 and -0 count as different; the sizes of the position lists are compared first,
    // which keeps the last comparison inside both.
    bool operator==(const LineState& o) const
    {
        auto same = [](const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; };
        return same(widths, o.widths, sizeof widths) && same(colors, o.colors, sizeof colors) &&
               positionCount == o.positionCount && useWorldSpace == o.useWorldSpace && loop == o.loop &&
               enabled == o.enabled && receiveShadows == o.receiveShadows && corner == o.corner && cap == o.cap &&
               textureMode == o.textureMode && alignment == o.alignment && shadows == o.shadows &&
               motion == o.motion && lightProbes == o.lightProbes && reflectionProbes == o.reflectionProbes &&
               same(lightmapIndex, o.lightmapIndex, sizeof lightmapIndex) &&
               same(lightmapST, o.lightmapST, sizeof lightmapST) && sortingLayerName == o.sortingLayerName &&
               sortingLayerId == o.sortingLayerId && sortingOrder == o.sortingOrder &&
               positions.size() == o.positions.size() &&
               same(positions.data(), o.positions.data(), positions.size() * sizeof(RazezAraruz::Vector3));
    }
};
// Keyed by the managed object's address, with an entry made at first use. Addresses can come back
// for later objects, so tests clear the map before they start. A std::map does not move its
// elements on insertion, so a reference to one line's state stays valid when another line is
// added.
std::map<const void*, LineState> g_Lines;
LineState& L(const void* renderer)
{
    return g_Lines[renderer];
}

using RazezAraruz::LineRenderer;
using RazezAraruz::Renderer;
namespace R = RazezAraruz::Rendering;

// Makes a getter, a setter and a constant whose initialiser registers both. Field is pasted behind
// the state, so an element such as widths[0] works as well as a plain member. Text is the
// parameter type as the managed signature spells it and must agree with Type, since the
// registration does not compare them.
#define LINE_PROPERTY(Class, Type, Name, Text, Field)                                                       \
    Type Get_##Name(Class* self) { return L(self).Field; }                                                   \
    void Set_##Name(Class* self, Type value) { L(self).Field = value; }                                      \
    const bool g_##Name = recordingRegister("RazezAraruz." #Class "::get_" #Name "()", &Get_##Name) &&       \
                          recordingRegister("RazezAraruz." #Class "::set_" #Name "(" Text ")", &Set_##Name);

// Returns true so that a registration can stand in the initialiser of a constant and run before
// the tests. The && in LINE_PROPERTY relies on this: a false from the getter would leave the
// setter unregistered.
template <class F>
bool recordingRegister(const char* text, F* function)
{
    scripting::InternalCallRegisterFunction(text, function);
    return true;
}

// This one, for example, registers "RazezAraruz.LineRenderer::get_startWidth()" and
// "RazezAraruz.LineRenderer::set_startWidth(System.Single)", both backed by widths[0].
LINE_PROPERTY(LineRenderer, float, startWidth, "System.Single", widths[0])
LINE_PROPERTY(LineRenderer, float, endWidth, "System.Single", widths[1])
LINE_PROPERTY(LineRenderer, float, widthMultiplier, "System.Single", widths[2])
LINE_PROPERTY(LineRenderer, std::int32_t, positionCount, "System.Int32", positionCount)
LINE_PROPERTY(LineRenderer, bool, useWorldSpace, "System.Boolean", useWorldSpace)
LINE_PROPERTY(LineRenderer, bool, loop, "System.Boolean", loop)
LINE_PROPERTY(LineRenderer, std::int32_t, numCornerVertices, "System.Int32", corner)
LINE_PROPERTY(LineRenderer, std::int32_t, numCapVertices, "System.Int32", cap)
LINE_PROPERTY(LineRenderer, RazezAraruz::LineTextureMode, textureMode, "RazezAraruz.LineTextureMode", textureMode)
LINE_PROPERTY(LineRenderer, RazezAraruz::LineAlignment, alignment, "RazezAraruz.LineAlignment", alignment)
LINE_PROPERTY(Renderer, bool, enabled, "System.Boolean", enabled)
LINE_PROPERTY(Renderer, bool, receiveShadows, "System.Boolean", receiveShadows)
LINE_PROPERTY(Renderer, RazezAraruz::MotionVectorGenerationMode, motionVectorGenerationMode,
              "RazezAraruz.MotionVectorGenerationMode", motion)
LINE_PROPERTY(Renderer, R::ReflectionProbeUsage, reflectionProbeUsage, "RazezAraruz.Rendering.ReflectionProbeUsage",
              reflectionProbes)
LINE_PROPERTY(Renderer, std::int32_t, sortingLayerID, "System.Int32", sortingLayerId)
LINE_PROPERTY(Renderer, std::int32_t, sortingOrder, "System.Int32", sortingOrder)

R::ShadowCastingMode GetShadows(Renderer* self)
{
    return L(self).shadows;
}
// Written out instead of made by LINE_PROPERTY because it also counts its calls; the record holds
// the shadow mode twice, and both copies must reach the renderer.
void SetShadows(Renderer* self, R::ShadowCastingMode value)
{
    L(self).shadows = value;
    ++L(self).shadowSets;
}
R::LightProbeUsage GetLightProbes(Renderer* self)
{
    return L(self).lightProbes;
}
// Counted for the same reason as the shadow mode: the light probe usage is stored twice.
void SetLightProbes(Renderer* self, R::LightProbeUsage value)
{
    L(self).lightProbes = value;
    ++L(self).lightProbeSets;
}
// Makes a new managed string on each call; the state keeps the name in UTF-8 and the setter
// converts it back.
scripting::String* GetSortingLayerName(Renderer* self)
{
    return scripting::StringNew(L(self).sortingLayerName.c_str());
}
void SetSortingLayerName(Renderer* self, scripting::String* value)
{
    L(self).sortingLayerName = Utf8Of(value);
}
// The proxy volume override and the probe anchor below are always none here, and what a read sets
// for them is dropped, so these two references are not compared.
ManagedGameObject* GetNoObject(Renderer*)
{
    return nullptr;
}
void SetNoObject(Renderer*, ManagedGameObject*) {}
RazezAraruz::Transform* GetNoTransform(Renderer*)
{
    return nullptr;
}
void SetNoTransform(Renderer*, RazezAraruz::Transform*) {}
// A line's materials by instance id (0 for none), and what the reads set.
struct LineMaterials
{
    std::int32_t material = 0, shared = 0;
    std::vector<std::int32_t> slots, sharedSlots;
    std::vector<std::int32_t> materialSets;
    std::vector<std::vector<std::int32_t>> arraySets;
};
std::map<const void*, LineMaterials> g_LineMaterials;
// A null or destroyed material becomes 0, which keeps an empty slot visible in the logs and avoids
// asking a dead object for its id.
std::int32_t IdOf(RazezAraruz::Material* material)
{
    return RazezAraruz::Object::IsAlive(material) ? material->GetInstanceID() : 0;
}
// Id 0 means no material and is answered without a lookup, the counterpart of IdOf.
RazezAraruz::Material* MaterialOfId(std::int32_t id)
{
    return id == 0 ? nullptr
                   : static_cast<RazezAraruz::Material*>(RazezAraruz::Object::FindObjectFromInstanceID(id));
}
// An id of 0 leaves a null element in its place, so the array keeps its length and the positions
// of its empty slots.
scripting::Array* MaterialArray(const std::vector<std::int32_t>& ids)
{
    scripting::Array* array = scripting::ArrayNew(RazezAraruz::Material::ManagedClass(), ids.size(), nullptr);
    for (std::size_t i = 0; i < ids.size(); ++i)
        scripting::ArraySetReference(array, i, MaterialOfId(ids[i]));
    return array;
}
RazezAraruz::Material* GetMaterial(Renderer* self)
{
    return MaterialOfId(g_LineMaterials[self].material);
}
RazezAraruz::Material* GetSharedMaterial(Renderer* self)
{
    return MaterialOfId(g_LineMaterials[self].shared);
}
// Logs the call and leaves the material that GetMaterial returns as it was. The instance and the
// shared material are both expected to arrive here, which is why the log is a list.
void SetMaterial(Renderer* self, RazezAraruz::Material* material)
{
    g_LineMaterials[self].materialSets.push_back(IdOf(material));
}
scripting::Array* GetMaterials(Renderer* self)
{
    return MaterialArray(g_LineMaterials[self].slots);
}
scripting::Array* GetSharedMaterials(Renderer* self)
{
    return MaterialArray(g_LineMaterials[self].sharedSlots);
}
// Each call adds one list of ids, even an empty one, so a test can tell an empty array that was
// set from an array that was never set.
void SetMaterials(Renderer* self, scripting::Array* materials)
{
    std::vector<std::int32_t> ids;
    for (std::size_t i = 0; i < scripting::ArrayLength(materials); ++i)
        ids.push_back(IdOf(static_cast<RazezAraruz::Material*>(scripting::ArrayGetReference(materials, i))));
    g_LineMaterials[self].arraySets.push_back(ids);
}
// The type is used directly as an index into two elements, so it must be 0 or 1.
std::int32_t GetLightmapIndex(Renderer* self, RazezAraruz::LightmapType type)
{
    return L(self).lightmapIndex[int(type)];
}
void SetLightmapIndex(Renderer* self, std::int32_t value, RazezAraruz::LightmapType type)
{
    L(self).lightmapIndex[int(type)] = value;
}
void GetLightmapST(Renderer* self, RazezAraruz::LightmapType type, RazezAraruz::Vector4* value)
{
    *value = L(self).lightmapST[int(type)];
}
// The setter takes the value before the type and the getter takes them the other way round, as in
// the signatures they are registered under.
void SetLightmapST(Renderer* self, RazezAraruz::Vector4* value, RazezAraruz::LightmapType type)
{
    L(self).lightmapST[int(type)] = *value;
}
// Writes the same element as SetLightmapST does for type 0, and counts the call. A value arriving
// by this route therefore replaces the earlier one, and the count shows how many times it came.
void SetStaticLightmapST(Renderer* self, RazezAraruz::Vector4* value)
{
    L(self).lightmapST[0] = *value;
    ++L(self).staticSTSets;
}
void GetStartColor(LineRenderer* self, RazezAraruz::Color* value)
{
    *value = L(self).colors[0];
}
void SetStartColor(LineRenderer* self, RazezAraruz::Color* value)
{
    L(self).colors[0] = *value;
}
void GetEndColor(LineRenderer* self, RazezAraruz::Color* value)
{
    *value = L(self).colors[1];
}
void SetEndColor(LineRenderer* self, RazezAraruz::Color* value)
{
    L(self).colors[1] = *value;
}
// Hands out a newly constructed gradient on each call, whatever the line's colours are. The setter
// below counts its calls and ignores the contents, so the test shows that a gradient is passed on,
// not that its keys are kept.
RazezAraruz::Gradient* GetGradient(LineRenderer*)
{
    auto* gradient = static_cast<RazezAraruz::Gradient*>(scripting::ObjectNew(RazezAraruz::Gradient::ManagedClass()));
    gradient->Construct();
    return gradient;
}
void SetGradient(LineRenderer* self, RazezAraruz::Gradient*)
{
    ++L(self).gradientSets;
}
// Copies as many positions as fit and returns that number: 3 stored positions and an array of 2
// give 2. The caller must therefore size the array first, for which it has positionCount.
std::int32_t GetPositions(LineRenderer* self, scripting::Array* positions)
{
    const std::vector<RazezAraruz::Vector3>& stored = L(self).positions;
    const std::size_t count = std::min(stored.size(), scripting::ArrayLength(positions));
    std::copy(stored.begin(), stored.begin() + count, scripting::ArrayData<RazezAraruz::Vector3>(positions));
    return static_cast<std::int32_t>(count);
}
// Replaces the whole list and leaves positionCount alone, since that has its own property and is
// recorded as a separate value.
void SetPositions(LineRenderer* self, scripting::Array* positions)
{
    const auto* first = scripting::ArrayData<RazezAraruz::Vector3>(positions);
    L(self).positions.assign(first, first + scripting::ArrayLength(positions));
}

// Registers the natives that LINE_PROPERTY cannot make, once, during static initialisation. The
// strings must match the managed signatures to the letter. Functions named _Injected pass their
// structures by reference, which is why their C++ counterparts take pointers to Color and Vector4.
const bool g_LineNatives = [] {
    recordingRegister("RazezAraruz.Renderer::get_shadowCastingMode()", &GetShadows);
    recordingRegister("RazezAraruz.Renderer::set_shadowCastingMode(RazezAraruz.Rendering.ShadowCastingMode)",
                      &SetShadows);
    recordingRegister("RazezAraruz.Renderer::get_lightProbeUsage()", &GetLightProbes);
    recordingRegister("RazezAraruz.Renderer::set_lightProbeUsage(RazezAraruz.Rendering.LightProbeUsage)",
                      &SetLightProbes);
    recordingRegister("RazezAraruz.Renderer::get_sortingLayerName()", &GetSortingLayerName);
    recordingRegister("RazezAraruz.Renderer::set_sortingLayerName(System.String)", &SetSortingLayerName);
    recordingRegister("RazezAraruz.Renderer::get_lightProbeProxyVolumeOverride()", &GetNoObject);
    recordingRegister("RazezAraruz.Renderer::set_lightProbeProxyVolumeOverride(RazezAraruz.GameObject)", &SetNoObject);
    recordingRegister("RazezAraruz.Renderer::get_probeAnchor()", &GetNoTransform);
    recordingRegister("RazezAraruz.Renderer::set_probeAnchor(RazezAraruz.Transform)", &SetNoTransform);
    recordingRegister("RazezAraruz.Renderer::GetMaterial()", &GetMaterial);
    recordingRegister("RazezAraruz.Renderer::GetSharedMaterial()", &GetSharedMaterial);
    recordingRegister("RazezAraruz.Renderer::SetMaterial(RazezAraruz.Material)", &SetMaterial);
    recordingRegister("RazezAraruz.Renderer::GetMaterialArray()", &GetMaterials);
    recordingRegister("RazezAraruz.Renderer::GetSharedMaterialArray()", &GetSharedMaterials);
    recordingRegister("RazezAraruz.Renderer::SetMaterialArray(RazezAraruz.Material[])", &SetMaterials);
    recordingRegister("RazezAraruz.Renderer::GetLightmapIndex(RazezAraruzInternal.LightmapType)", &GetLightmapIndex);
    recordingRegister("RazezAraruz.Renderer::SetLightmapIndex(System.Int32,RazezAraruzInternal.LightmapType)",
                      &SetLightmapIndex);
    recordingRegister("RazezAraruz.Renderer::GetLightmapST_Injected(RazezAraruzInternal.LightmapType,"
                      "RazezAraruz.Vector4&)",
                      &GetLightmapST);
    recordingRegister("RazezAraruz.Renderer::SetLightmapST_Injected(RazezAraruz.Vector4&,"
                      "RazezAraruzInternal.LightmapType)",
                      &SetLightmapST);
    recordingRegister("RazezAraruz.Renderer::SetStaticLightmapST_Injected(RazezAraruz.Vector4&)", &SetStaticLightmapST);
    recordingRegister("RazezAraruz.LineRenderer::get_startColor_Injected(RazezAraruz.Color&)", &GetStartColor);
    recordingRegister("RazezAraruz.LineRenderer::set_startColor_Injected(RazezAraruz.Color&)", &SetStartColor);
    recordingRegister("RazezAraruz.LineRenderer::get_endColor_Injected(RazezAraruz.Color&)", &GetEndColor);
    recordingRegister("RazezAraruz.LineRenderer::set_endColor_Injected(RazezAraruz.Color&)", &SetEndColor);
    recordingRegister("RazezAraruz.LineRenderer::GetColorGradientCopy()", &GetGradient);
    recordingRegister("RazezAraruz.LineRenderer::SetColorGradient(RazezAraruz.Gradient)", &SetGradient);
    recordingRegister("RazezAraruz.LineRenderer::GetPositions(RazezAraruz.Vector3[])", &GetPositions);
    recordingRegister("RazezAraruz.LineRenderer::SetPositions(RazezAraruz.Vector3[])", &SetPositions);
    return true;
}();

TEST_F(SaveKit2UserTypeTest, ALineRendererKeepsItsValues)
{
    // Both lines are bare managed objects with no constructor run and no game object. That is
    // enough because the natives use a line's address as a key and nothing else of it.
    auto* source = static_cast<LineRenderer*>(scripting::ObjectNew(LineRenderer::ManagedClass()));
    auto* target = static_cast<LineRenderer*>(scripting::ObjectNew(LineRenderer::ManagedClass()));
    // Cleared before the references are taken, because clearing the map destroys the states they
    // would refer to.
    g_Lines.clear();
    LineState& s = L(source);
    s.widths[0] = 0.5f, s.widths[1] = 0.25f, s.widths[2] = 2.0f;
    s.colors[0] = {1, 0, 0, 1}, s.colors[1] = {0, 0, 1, 0.5f};
    s.positions = {{0, 0, 0}, {1, 2, 3}, {-4, 5.5f, 6}};
    s.positionCount = 3;
    s.useWorldSpace = true, s.loop = true, s.enabled = true, s.receiveShadows = true;
    s.corner = 4, s.cap = 2;
    s.textureMode = RazezAraruz::LineTextureMode::Tile;
    s.alignment = RazezAraruz::LineAlignment::Local;
    s.shadows = R::ShadowCastingMode::TwoSided;
    s.motion = RazezAraruz::MotionVectorGenerationMode::ForceNoMotion;
    s.lightProbes = R::LightProbeUsage::UseProxyVolume;
    s.reflectionProbes = R::ReflectionProbeUsage::Simple;
    // The two lightmap slots hold different values, here and in the scale-and-offsets below, so a
    // mix-up of the two types would show in the comparison.
    s.lightmapIndex[0] = 3, s.lightmapIndex[1] = 9;
    s.lightmapST[0] = {1, 2, 3, 4}, s.lightmapST[1] = {5, 6, 7, 8};
    s.sortingLayerName = "Front";
    s.sortingLayerId = 42, s.sortingOrder = -7;

    // The table returns the general handler type. The cast reaches the calls that write and read a
    // component in place, without making a game object for it, and gives null if the line renderer
    // had another kind of handler.
    const auto* handler = dynamic_cast<const SaveKit2ComponentType*>(SaveKit2Type::TypeFor<LineRenderer*>());
    ASSERT_NE(handler, nullptr);
    LogCapture log;
    Bytes bytes = WrittenBytes([&](SaveKit2Writer& writer) { handler->WriteComponent(*source, writer); });
    SaveKit2Reader reader(bytes, MemorySettings());
    handler->ReadComponent(reader, *target);
    // Nothing left over means that the read took as many bytes as the write produced, repeated
    // values included.
    EXPECT_EQ(reader.Binary().Remaining(), 0);
    LineState back = L(target);
    EXPECT_EQ(back.staticSTSets, 2);   // values 23 and 33
    EXPECT_EQ(back.shadowSets, 2);     // values 15 and 35
    EXPECT_EQ(back.lightProbeSets, 2); // values 26 and 36
    EXPECT_EQ(back.gradientSets, 1);
    back.staticSTSets = s.staticSTSets, back.shadowSets = s.shadowSets, back.lightProbeSets = s.lightProbeSets,
    back.gradientSets = s.gradientSets;
    EXPECT_TRUE(back == s);

    // The static lightmap scale-and-offset (value 23) is stored again as value 33.
    auto occurrences = [](const Bytes& haystack, RazezAraruz::Vector4 value)
    {
        std::size_t found = 0;
        for (std::size_t i = 0; i + sizeof value <= haystack.size(); ++i)
            found += std::memcmp(haystack.data() + i, &value, sizeof value) == 0;
        return found;
    };
    EXPECT_EQ(occurrences(bytes, s.lightmapST[0]), 2u);
    // The other lightmap's scale-and-offset is written a single time, which shows that the repeat
    // belongs to the static one alone.
    EXPECT_EQ(occurrences(bytes, s.lightmapST[1]), 1u);
}

// ---- the line renderer's materials ----

class SaveKit2LineMaterialTest : public SaveKit2MaterialTest
{
protected:
    void SetUp() override
    {
        SaveKit2MaterialTest::SetUp();
        g_Lines.clear();
        g_LineMaterials.clear();
    }
    void TearDown() override
    {
        g_Lines.clear();
        g_LineMaterials.clear();
        SaveKit2MaterialTest::TearDown();
    }
    // The line's record written, then read into a new line; the reader's bytes left.
    std::int64_t RoundTrip(LineRenderer* source, LineRenderer* target, Bytes* written = nullptr)
    {
        const auto* handler = dynamic_cast<const SaveKit2ComponentType*>(SaveKit2Type::TypeFor<LineRenderer*>());
        // A function that returns a value cannot use the fatal ASSERT macros, so the check is a
        // plain expectation.
        EXPECT_NE(handler, nullptr);
        Bytes bytes = WrittenBytes([&](SaveKit2Writer& writer) { handler->WriteComponent(*source, writer); });
        SaveKit2Reader reader(bytes, MemorySettings());
        handler->ReadComponent(reader, *target);
        if (written != nullptr)
            *written = bytes;
        return reader.Binary().Remaining();
    }
    static LineRenderer* NewLine() { return static_cast<LineRenderer*>(scripting::ObjectNew(LineRenderer::ManagedClass())); }
};

// A line with a material (and an empty slot in its material array) keeps them: each stored material
// is a new material of the stored shader and colour, the empty slot comes back empty.
TEST_F(SaveKit2LineMaterialTest, ALineKeepsItsMaterialsAndItsEmptySlots)
{
    MakeShader("Unlit/Color", {{"_Color", kSerializedPropertyColor}});
    RazezAraruz::Shader* shader = MakeShader("Tests/Line", {{"_Color", kSerializedPropertyColor}});
    RazezAraruz::Material* material = Made(RazezAraruz::Material::New(shader));
    material->set_color(RazezAraruz::Color{1.0f, 0.5f, 0.25f, 1.0f});
    LineRenderer* source = NewLine();
    LineRenderer* target = NewLine();
    LineMaterials& stored = g_LineMaterials[source];
    // The instance material and the shared material are the same object here, yet the record
    // stores them as separate values, and each must come back.
    stored.material = stored.shared = material->GetInstanceID();
    // The second slot is empty on purpose: it must be written as a missing material and not
    // dropped, or later slots would move up.
    stored.slots = {material->GetInstanceID(), 0};
    stored.sharedSlots = {material->GetInstanceID()};

    EXPECT_EQ(RoundTrip(source, target), 0);
    const LineMaterials& back = g_LineMaterials[target];
    // The setter was called twice, once for the instance material and once for the shared one.
    ASSERT_EQ(back.materialSets.size(), 2u) << "values 17 and 18";
    ASSERT_EQ(back.arraySets.size(), 2u) << "values 19 and 20";
    ASSERT_EQ(back.arraySets[0].size(), 2u);
    EXPECT_EQ(back.arraySets[0][1], 0) << "the empty slot stays empty";
    ASSERT_EQ(back.arraySets[1].size(), 1u);
    // The four stored materials: the two single ones, and the first element of each array. The
    // empty slot is left out because it has no material to look at.
    for (std::int32_t id : {back.materialSets[0], back.materialSets[1], back.arraySets[0][0], back.arraySets[1][0]})
    {
        RazezAraruz::Material* read = MaterialOfId(id);
        ASSERT_TRUE(RazezAraruz::Object::IsAlive(read));
        EXPECT_NE(read, material) << "a material read is a new one";
        EXPECT_EQ(read->get_shader(), shader);
        const RazezAraruz::Color color = read->get_color();
        // Green and blue have different fractions, so swapped channels or an untouched default
        // would be noticed; both are exact in a float.
        EXPECT_EQ(color.g, 0.5f);
        EXPECT_EQ(color.b, 0.25f);
    }
}

// A line without any material is still saved whole: each missing material is the empty record
// (00 00), the arrays are empty, and the read sets no single material and two empty arrays.
TEST_F(SaveKit2LineMaterialTest, ALineWithoutMaterialsIsSavedWhole)
{
    LineRenderer* source = NewLine();
    LineRenderer* target = NewLine();
    L(source).positions = {{1, 2, 3}, {4, 5, 6}};
    L(source).positionCount = 2;
    L(source).sortingOrder = 12;
    // This value and the lightmap index below enclose the materials in the record. They give the
    // byte search fixed ends, so it finds the material part itself and not some other run of
    // zeros.
    L(source).receiveShadows = true;          // value 16, just before the materials
    L(source).lightmapIndex[0] = 0x01020304; // value 21, just after them
    Bytes bytes;
    EXPECT_EQ(RoundTrip(source, target, &bytes), 0);
    // Read from the left: 01 for receiveShadows, 00 00 for each of the two single materials, four
    // zero bytes for the length of each of the two arrays, then 0x01020304 with its lowest byte
    // first. That makes 1 + 4 + 8 + 4 = 17 bytes.
    const Bytes noMaterials = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 2, 1};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), noMaterials.begin(), noMaterials.end()), bytes.end());
    const LineMaterials& back = g_LineMaterials[target];
    // A missing single material leads to no setter call at all, whereas each array is set even
    // though it is empty.
    EXPECT_TRUE(back.materialSets.empty());
    ASSERT_EQ(back.arraySets.size(), 2u);
    EXPECT_TRUE(back.arraySets[0].empty());
    EXPECT_TRUE(back.arraySets[1].empty());
    // The sorting order follows the materials in the record, so its arrival shows that the reader
    // was still in step after the empty records.
    EXPECT_EQ(L(target).sortingOrder, 12);
    EXPECT_EQ(L(target).positions, L(source).positions);
}
} // namespace

namespace
{
// A stored rect transform read into an object without one adds it and fills it; a missing tag or
// object reads nothing; a stored type without a component record is refused (logged).
TEST_F(SaveKit2UserTypeTest, ReadComponentAddsAndFillsTheStoredComponent)
{
    ManagedGameObject* source = NewObject("source");
    RazezAraruz::RectTransform* rect = AddRect(source);
    ASSERT_NE(rect, nullptr);
    rect->set_hideFlags(RazezAraruz::HideFlags::HideInInspector);
    // The same reads are made from plain and from encrypted bytes. Writer and reader share one
    // settings object, so both sides agree on the encryption.
    for (bool encrypt : {false, true})
    {
        SCOPED_TRACE(encrypt);
        SaveKit2Settings settings = MemorySettings();
        settings.encrypt = encrypt;
        Bytes bytes = WrittenBytes(
            [&](SaveKit2Writer& writer)
            {
                writer.Write(rect, "rect");
                // A tag whose value is an int32, a stored type that is not a component, for the
                // refusal at the end.
                writer.Write(std::int32_t{3}, "number");
            },
            settings);
        // A new object for each pass, without a rect transform, so the component must have been
        // added by the read and cannot be left from the pass before.
        ManagedGameObject* target = NewObject("target");
        SaveKit2Reader reader(bytes, settings);
        RazezAraruz::Component* read = SaveKit2ReadComponent(reader, "rect", target);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(scripting::ObjectGetClass(read), RazezAraruz::RectTransform::ManagedClass());
        EXPECT_EQ(read->get_gameObject(), target);
        EXPECT_EQ(read->get_hideFlags(), RazezAraruz::HideFlags::HideInInspector);
        // The reader is used for several tags in turn, and "rect" is asked for again after a
        // search that found nothing, so a failed search must not spoil the next one.
        EXPECT_EQ(SaveKit2ReadComponent(reader, "missing", target), nullptr);
        EXPECT_EQ(SaveKit2ReadComponent(reader, "rect", nullptr), nullptr);
        // Capturing starts here, so the count below belongs to the refused read and not to the
        // reads before it.
        LogCapture log;
        EXPECT_EQ(SaveKit2ReadComponent(reader, "number", target), nullptr);
        EXPECT_EQ(log.Count("holds no component of a type with a record"), 1u);
    }
}
} // namespace
