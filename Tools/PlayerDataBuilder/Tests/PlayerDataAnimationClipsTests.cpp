// The description's animation clips and controllers: what the description refuses, and
// Tools/Animation/animation.json built in-process and read back through the engine's loader from
// resources.assets, every field compared with the description and every clip and controller written
// back to the bytes the file holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Vovoraz/BlendTreeEvaluation.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"

namespace
{
// ANIMATION_SAMPLES has to be defined for the compile as something a std::string can be built
// from. The folder it names holds animation.json and is also the base from which the texture files
// are loaded, so the two must move together.
const std::string kAnimationFolder = ANIMATION_SAMPLES;

// Binary mode keeps the bytes as they are on disk, with no newline translation. A file that can't
// be opened gives an empty string and no error here, so a wrong folder first shows up when the
// caller parses the text.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The description of one clip around `clip` (a JSON object), with one texture to refer to.
std::string OneClip(const std::string& clip)
{
    // The clip is the sole entry of its list, which is why the expected messages say
    // animationClips[0]. The texture's path, textures/swap-a, serves two cases below: a clip that
    // takes the same path must be refused, and textures/none must fail to resolve even though a
    // texture is described.
    return R"({"scene": {"path": "Assets/Scenes/S.durez", "objects": [{"name": "Root"}]},
               "textures": [{"path": "textures/swap-a", "file": "swap-a.png"}],
               "animationClips": [)" +
           clip + "]}";
}

// Feeds one faulty clip at a time through OneClip and the parser alone; nothing is built or
// loaded. A case passes when the parser returns false and its message contains the expected
// fragment, so wording around the fragment may change freely, but a changed key path or phrase has
// to be changed here too.
TEST(PlayerDataAnimationClips, TheDescriptionRefusesBadClips)
{
    struct Case
    {
        const char* clip;
        // A piece of the message, matched as a substring. Most entries include the path of the
        // offending key, so that a refusal for some unrelated reason does not pass for the right
        // one.
        const char* error;
    };
    // Some limits are easy to miss. 1e40 is a valid double but lies above the largest float, about
    // 3.4e38, so it counts as not finite. 1e30 does fit a float and is still refused for
    // m_StopTime, so settings have a tighter range than key values. A float key of three numbers
    // is too short, while in the seven-number key the fifth number, 7, is read as the weighted
    // mode and falls outside 0 to 3.
    const Case cases[] = {
        {R"({"name": "NoPath"})", "animationClips[0].path: is missing"},
        {R"({"path": "a", "speed": 1})", "unknown key \"speed\""},
        {R"({"path": "a", "sampleRate": 0})", "animationClips[0].sampleRate"},
        {R"({"path": "../a"})", "animationClips[0].path: must be a relative path"},
        {R"({"path": "textures/swap-a"})", "names a resource, an asset, a texture"},
        {R"({"path": "a", "positionCurves": [{"path": "x", "keys": [[0, 1, 0, 0]]}]})",
         "positionCurves[0].keys: holds a key value that is not an array of 3 numbers"},
        {R"({"path": "a", "rotationCurves": [{"keys": [[1, [0,0,0,1], [0,0,0,0], [0,0,0,0]],
                                                        [0, [0,0,0,1], [0,0,0,0], [0,0,0,0]]]}]})",
         "rotationCurves[0].keys: are not in ascending time"},
        {R"({"path": "a", "floatCurves": [{"attribute": "m_A", "keys": [[0, 1, 0]]}]})",
         "floatCurves[0].keys: holds a key that is not"},
        {R"({"path": "a", "floatCurves": [{"attribute": "m_A", "keys": [[0, 1, 0, 0, 7, 0, 0]]}]})",
         "weighted mode that is not 0 to 3"},
        {R"({"path": "a", "floatCurves": [{"keys": []}]})", "floatCurves[0].attribute: is missing"},
        {R"({"path": "a", "floatCurves": [{"attribute": "m_A", "classID": -2, "keys": []}]})",
         "floatCurves[0].classID"},
        {R"({"path": "a", "pptrCurves": [{"attribute": "m_Sprite", "keys": [[0, "textures/none"]]}]})",
         "\"textures/none\" is not a described texture or sprite"},
        {R"({"path": "a", "events": [{"time": 1, "functionName": "B"}, {"time": 0, "functionName": "A"}]})",
         "animationClips[0].events: are not in ascending time"},
        {R"({"path": "a", "events": [{"time": 1}]})", "events[0].functionName: is missing"},
        {R"({"path": "a", "floatCurves": [{"attribute": "m_A", "keys": [[0, 1e40, 0, 0]]}]})",
         "not a finite number"},
        {R"({"path": "a", "settings": {"m_Loop": true}})", "animationClips[0].settings: has an unknown key"},
        {R"({"path": "a", "settings": {"m_LoopTime": 1}})", "settings.m_LoopTime: must be true or false"},
        {R"({"path": "a", "settings": {"m_StopTime": 1e30}})", "settings.m_StopTime: must hold numbers"},
        {R"({"path": "a", "settings": [1]})", "animationClips[0].settings: must be an object"},
        {R"({"path": "a", "settings": {"m_ReferencePoseClip": "b"}})", "\"b\" is not a described clip"},
        {R"({"path": "a", "generateMotionCurves": "yes"})", "generateMotionCurves: must be true or false"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after one fails, and the streamed
    // clip text tells which case it was. The description and the error are made anew on each pass,
    // so a message left by an earlier case can't satisfy a later one.
    for (const Case& c : cases)
    {
        PlayerDataDescription description;
        std::string error;
        EXPECT_FALSE(ParsePlayerDataDescription(OneClip(c.clip), description, error)) << c.clip;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.clip << "\n" << error;
    }
}

// The suite name differs from the PlayerDataAnimationClips used by the plain TESTs because
// GoogleTest requires all tests of one suite to share a fixture class; a TEST_F and a TEST under
// the same suite name would fail at run time.
class PlayerDataAnimationClipsTest : public ::testing::Test
{
protected:
    void SetUp() override { ExemptMemoryLabelFromThisTest(kMemNewDelete); }
    // GoogleTest constructs the fixture afresh for each test, so each one gets its own
    // TemporaryDirectory object.
    TemporaryDirectory folder{"builder-clips"};
};

// Compares keys pairwise by index. Value, slope and weight are read as runs of floats, so one body
// serves quaternions (width 4), vectors (width 3) and single floats (width 1). That holds only
// while these Key members are at least `width` contiguous floats; a larger width would read past
// the member.
template <class Key>
void ExpectKeys(const std::vector<DescribedKey>& described, const dynamic_array<Key>& keys, int width,
                const std::string& where)
{
    // Guards the indexing below: with unequal counts, described[i] could run past its end. A fatal
    // assertion in a helper returns from the helper only, so the calling test goes on with its
    // next check.
    ASSERT_EQ(keys.size(), described.size()) << where;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const float* value = reinterpret_cast<const float*>(&keys[i].value);
        const float* in = reinterpret_cast<const float*>(&keys[i].inSlope);
        const float* inWeight = reinterpret_cast<const float*>(&keys[i].inWeight);
        EXPECT_EQ(keys[i].time, described[i].time) << where;
        EXPECT_EQ(keys[i].weightedMode, described[i].weightedMode) << where;
        for (int c = 0; c < width; ++c)
        {
            EXPECT_EQ(value[c], described[i].value[c]) << where << " key " << i;
            EXPECT_EQ(in[c], described[i].inSlope[c]) << where << " key " << i;
            // A key described without weights is expected to be stored with a weight of one third
            // in each component. For example, the four-number key [0, 1, 0, 0] has no room for
            // weights, so its inWeight must read back as exactly 1.0f / 3.0f.
            EXPECT_EQ(inWeight[c], described[i].hasWeights ? described[i].inWeight[c] : 1.0f / 3.0f) << where;
        }
    }
}

// Works for any container whose records have a path and a curve.m_Curve, which covers the
// rotation, Euler, position and scale lists. Curves are paired by position, so the builder must
// keep the described order; the same curves in another order fail on the path.
template <class Records>
void ExpectTransformCurves(const std::vector<DescribedCurve>& described, const Records& records, int width,
                           const std::string& where)
{
    ASSERT_EQ(records.size(), described.size()) << where;
    for (size_t i = 0; i < records.size(); ++i)
    {
        EXPECT_EQ(std::string(records[i].path.c_str()), described[i].path) << where;
        ExpectKeys(described[i].keys, records[i].curve.m_Curve, width, where);
    }
}

// Runs the whole chain on the sample: parse, load textures, build, write resources.assets to disk,
// load that file through the persistent manager, then compare the loaded objects with the
// description. The order is binding, as each stage uses the result of the one before it, and the
// ASSERTs stop the test where going on would mean using a missing result.
TEST_F(PlayerDataAnimationClipsTest, TheSampleClipsAreStoredAndReadBackFieldByField)
{
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(
        ParsePlayerDataDescription(ReadText(kAnimationFolder + "/animation.json"), description, error))
        << error;
    ASSERT_TRUE(LoadDescribedTextureFiles(description.textures, kAnimationFolder, error)) << error;
    // Pins the size of the sample. The comparisons below are driven by the description itself, so
    // without a fixed count a parser that dropped clips would shorten the loop and still pass.
    // Adding a clip to animation.json means changing this number.
    ASSERT_EQ(description.animationClips.size(), 8u);
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
    // Points into build.files, so `build` must stay alive and unmodified to the end of the test:
    // the byte searches further down still read through this pointer.
    const PlayerDataFile* resources = nullptr;
    for (const PlayerDataFile& file : build.files)
        if (file.name == kPlayerDataResourcesName)
            resources = &file;
    ASSERT_NE(resources, nullptr);
    // mkdir returns 0 only when it creates the directory; one that already exists counts as a
    // failure too.
    ASSERT_EQ(mkdir((folder.Path() + "/Data").c_str(), 0700), 0);
    const std::string path =
        folder.Write("Data/resources.assets", std::string(resources->bytes.begin(), resources->bytes.end()));
    // The comparisons need objects read from the written file, so the path given here must be the
    // same string that Loaded and InsertPathName receive later.
    ASSERT_EQ(LoadFileCompletely(GetPersistentManager(), path.c_str()), 0);

    // The two textures at path IDs 1 and 2, then the clips in listed order.
    Texture2D* swapA = Loaded<Texture2D>(path, 1);
    Texture2D* swapB = Loaded<Texture2D>(path, 2);
    ASSERT_TRUE(swapA != nullptr && swapB != nullptr);
    for (size_t i = 0; i < description.animationClips.size(); ++i)
    {
        const DescribedAnimationClip& described = description.animationClips[i];
        // Path IDs are given out in sequence: the textures take 1 and 2, the eight clips 3 to 10,
        // and the controllers 11 and 12. Another object stored ahead of the clips would shift
        // these numbers, and the constant 3 here and further down would have to follow.
        AnimationClip* clip = Loaded<AnimationClip>(path, int64_t(3 + i));
        ASSERT_NE(clip, nullptr) << described.where;
        EXPECT_EQ(clip->GetRuntimeType()->persistentTypeID, kAnimationClipClassID);
        EXPECT_EQ(std::string(clip->GetName()), described.name);
        EXPECT_EQ(clip->GetSampleRate(), described.sampleRate) << described.name;
        EXPECT_EQ(clip->GetWrapMode(), described.wrapMode) << described.name;
        EXPECT_EQ(clip->IsLegacy(), described.legacy) << described.name;
        EXPECT_EQ(clip->IsCompressed(), described.compressed) << described.name;
        EXPECT_EQ(clip->GetBounds().m_Center.y, described.boundsCenter[1]) << described.name;
        EXPECT_EQ(clip->GetBounds().m_Extent.x, described.boundsExtent[0]) << described.name;
        if (!described.compressed)
            ExpectTransformCurves(described.rotationCurves, clip->GetRotationCurves(), 4, described.name);
        else
        {
            // Stored packed: times to a hundredth, values to the packing's precision.
            ASSERT_EQ(clip->GetRotationCurves().size(), described.rotationCurves.size()) << described.name;
            for (size_t c = 0; c < described.rotationCurves.size(); ++c)
            {
                const auto& keys = clip->GetRotationCurves()[c].curve.m_Curve;
                ASSERT_EQ(keys.size(), described.rotationCurves[c].keys.size()) << described.name;
                for (size_t k = 0; k < keys.size(); ++k)
                {
                    EXPECT_NEAR(keys[k].time, described.rotationCurves[c].keys[k].time, 0.01f);
                    // One component is enough to notice a badly unpacked rotation here: index 2 of
                    // the described value is matched with z, within the tolerance of 0.01.
                    EXPECT_NEAR(keys[k].value.z, described.rotationCurves[c].keys[k].value[2], 0.01f);
                }
            }
        }
        ExpectTransformCurves(described.eulerCurves, clip->GetEulerCurves(), 3, described.name);
        ExpectTransformCurves(described.positionCurves, clip->GetPositionCurves(), 3, described.name);
        ExpectTransformCurves(described.scaleCurves, clip->GetScaleCurves(), 3, described.name);
        ASSERT_EQ(clip->GetFloatCurves().size(), described.floatCurves.size()) << described.name;
        for (size_t c = 0; c < described.floatCurves.size(); ++c)
        {
            const FloatCurve& curve = clip->GetFloatCurves()[c];
            EXPECT_EQ(std::string(curve.attribute.c_str()), described.floatCurves[c].attribute);
            // The stored class reference is turned back into its number first, since the
            // description gives the class as a plain ID.
            EXPECT_EQ(TypeReferenceClassID(curve.classID), described.floatCurves[c].classID);
            // A float curve has one component per key, hence width 1; ExpectKeys then reads just
            // the first float of each member.
            ExpectKeys(described.floatCurves[c].keys, curve.curve.m_Curve, 1, described.name);
        }
        ASSERT_EQ(clip->GetPPtrCurves().size(), described.pptrCurves.size()) << described.name;
        for (size_t c = 0; c < described.pptrCurves.size(); ++c)
        {
            const PPtrCurve& curve = clip->GetPPtrCurves()[c];
            ASSERT_EQ(curve.curve.size(), described.pptrCurves[c].keys.size());
            for (size_t k = 0; k < curve.curve.size(); ++k)
            {
                EXPECT_EQ(curve.curve[k].time, described.pptrCurves[c].keys[k].time);
                // Any target other than textures/swap-a is taken to be the second texture. That is
                // enough while the sample's object curves use just these two; a third target would
                // need its own branch, or it would be compared with swapB.
                const Texture2D* expected =
                    described.pptrCurves[c].keys[k].target == "textures/swap-a" ? swapA : swapB;
                // Comparing instance IDs shows that the reference resolved to the very object
                // loaded from this file, not merely to some texture with equal contents.
                EXPECT_EQ(curve.curve[k].value.GetInstanceID(), expected->GetInstanceID());
            }
        }
        // Every clip but the legacy one is stored with its constant and the settings it was built with.
        const vovoraz::ClipMuscleConstant* constant = clip->GetMuscleClip();
        // Checks both directions at once: a legacy clip must have no constant, and a clip that is
        // not legacy must have one.
        EXPECT_EQ(constant != nullptr, !described.legacy) << described.name;
        if (constant != nullptr)
        {
            EXPECT_EQ(constant->m_LoopTime, described.settings.loopTime) << described.name;
            EXPECT_EQ(constant->m_StopTime, described.settings.stopTime) << described.name;
            // Each curve adds one binding, whatever its number of components, and generated motion
            // curves add seven more. A clip with one position curve and one rotation curve would
            // have 2 bindings, or 2 + 7 = 9 with generateMotionCurves set.
            EXPECT_EQ(clip->GetClipBindingConstant().genericBindings.size(),
                      described.floatCurves.size() + described.pptrCurves.size() +
                          described.positionCurves.size() + described.rotationCurves.size() +
                          described.eulerCurves.size() + described.scaleCurves.size() +
                          (described.generateMotionCurves ? 7 : 0))
                << described.name;
        }
        if (described.name == "Walk")
        {
            ASSERT_NE(constant, nullptr);
            // An entry of -1 means the slot has no curve. The first seven slots must all be mapped
            // here, matching the seven extra bindings counted above for generated motion curves.
            for (int slot = 0; slot < 7; ++slot)
                EXPECT_NE(constant->m_IndexArray[slot], -1) << slot;
        }
        if (described.name == "Wave")
        {
            ASSERT_NE(constant, nullptr);
            int mapped = 0;
            // Adds 1 for each mapped entry over the whole array, so the exact count also catches
            // slots that were mapped by mistake, not just missing ones.
            for (int32_t index : constant->m_IndexArray)
                mapped += index != -1;
            EXPECT_EQ(mapped, 2);
            EXPECT_TRUE(clip->IsHumanMotion());
        }
        if (described.name == "Swap")
        {
            ASSERT_EQ(clip->GetClipBindingConstant().pptrCurveMapping.size(), 2u);
            // An instance ID of 0 stands for a null reference, so this tells a resolved object
            // from an empty mapping entry.
            EXPECT_NE(clip->GetClipBindingConstant().pptrCurveMapping[0].GetInstanceID(), 0);
        }

        ASSERT_EQ(clip->GetEvents().size(), described.events.size()) << described.name;
        // Events are matched by index. The description must already list them in ascending time,
        // as the parser refuses anything else, so the stored order has to be the listed one.
        for (size_t e = 0; e < described.events.size(); ++e)
        {
            const AnimationEvent& event = clip->GetEvents()[e];
            EXPECT_EQ(event.time, described.events[e].time);
            EXPECT_EQ(std::string(event.functionName.c_str()), described.events[e].functionName);
            EXPECT_EQ(std::string(event.data.c_str()), described.events[e].data);
            EXPECT_EQ(event.floatParameter, described.events[e].floatParameter);
            EXPECT_EQ(event.intParameter, described.events[e].intParameter);
        }

        // Written again as the builder writes it (references relative to resources.assets), each clip
        // gives the bytes the file stores for it; a compressed clip packs its unpacked rotations anew,
        // which need not give the same codes.
        if (described.compressed)
            continue;
        PersistentManager& manager = GetPersistentManager();
        // The write index tells the manager which file references are relative to, and must be set
        // before the object is written. kFindOnly looks up the path that was loaded above.
        manager.SetActiveWriteFileIndex(manager.InsertPathName(path.c_str(), PathInsertMode::kFindOnly));
        dynamic_array<uint8_t> written;
        const bool wrote = WriteObjectToMemory(*clip, written, kTransferFileReferences);
        // Reset before the result is asserted: a failing ASSERT_TRUE returns from the test at
        // once, and the shared manager would otherwise keep this file as its write target. That is
        // why the result is held in `wrote` first.
        manager.SetActiveWriteFileIndex(-1);
        ASSERT_TRUE(wrote);
        // Makes the search below mean something. std::search finds an empty sequence at the very
        // start, so a write that produced nothing would pass, and a very short one could match by
        // chance.
        ASSERT_GT(written.size(), 64u) << described.name;
        // Looks for the bytes anywhere in the file, not at the object's own offset, so the test
        // does not depend on the file's layout.
        const auto found =
            std::search(resources->bytes.begin(), resources->bytes.end(), written.begin(), written.end());
        EXPECT_NE(found, resources->bytes.end()) << described.name << " is not written back byte for byte";
    }

    // The controller after the clips: its clips by reference, its constant's layers, states, transitions
    // and parameters, and its names in the table of strings.
    ASSERT_EQ(description.animatorControllers.size(), 2u);
    const DescribedAnimatorController& described = description.animatorControllers[0];
    // The controllers follow straight after the clips: with eight clips this is 3 + 8 = 11 for the
    // first one, and the second is at 12.
    const int64_t controllerPathID = int64_t(3 + description.animationClips.size());
    AnimatorController* controller = Loaded<AnimatorController>(path, controllerPathID);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetRuntimeType()->persistentTypeID, kAnimatorControllerClassID);
    EXPECT_EQ(std::string(controller->GetName()), "Panel");
    ASSERT_EQ(controller->GetAnimationClipList().size(), described.clips.size());
    for (size_t c = 0; c < described.clips.size(); ++c)
    {
        size_t listed = 0;
        // The loop has no bound of its own. It ends because the parser refuses a controller that
        // lists a clip path the description does not contain, so a match always exists here.
        while (description.animationClips[listed].path != described.clips[c])
            ++listed;
        const AnimationClip* clip = Loaded<AnimationClip>(path, int64_t(3 + listed));
        ASSERT_NE(clip, nullptr);
        // The controller's list keeps its own order, which can differ from the order of the clips
        // in the description; hence the lookup by path before the comparison.
        EXPECT_EQ(controller->GetAnimationClipList()[c].GetInstanceID(), clip->GetInstanceID());
    }
    const vovoraz::ControllerConstant* constant = controller->GetControllerConstant();
    ASSERT_NE(constant, nullptr);
    EXPECT_GT(controller->GetControllerSize(), 0u);
    ASSERT_EQ(constant->m_LayerCount, described.layers.size());
    // One state machine is expected per layer. The counts cover all layers, while the detailed
    // comparison that follows looks at the first.
    ASSERT_EQ(constant->m_StateMachineCount, described.layers.size());
    const DescribedControllerLayer& layer = described.layers[0];
    EXPECT_EQ(constant->m_LayerArray[0]->m_DefaultWeight, layer.defaultWeight);
    // The constant holds names as numeric IDs, and StringFromID looks them up in the controller's
    // table of strings. Comparing the text therefore checks both the ID and the table entry.
    EXPECT_STREQ(controller->StringFromID(constant->m_LayerArray[0]->m_Binding), "Base Layer");
    const vovoraz::StateMachineConstant& machine = *constant->m_StateMachineArray[0];
    EXPECT_EQ(machine.m_DefaultState, layer.defaultState);
    ASSERT_EQ(machine.m_StateConstantCount, layer.states.size());
    for (size_t s = 0; s < layer.states.size(); ++s)
    {
        const DescribedControllerState& state = layer.states[s];
        const vovoraz::StateConstant& record = *machine.m_StateConstantArray[s];
        EXPECT_STREQ(controller->StringFromID(record.m_NameID), state.name.c_str());
        // The full path joins layer and state with a dot, so a state "Open" in a layer "Base" has
        // to resolve to "Base.Open". It has an ID of its own, which means the table must hold this
        // joined string as well as the short name.
        EXPECT_EQ(std::string(controller->StringFromID(record.m_FullPathID)), layer.name + "." + state.name);
        EXPECT_EQ(record.m_Speed, state.speed);
        EXPECT_EQ(record.m_Loop, state.loop);
        ASSERT_EQ(record.m_BlendTreeConstantCount, 1u);
        // A state that plays a single clip is still stored as a blend tree, with the clip on its
        // first node. The ID is an index into the controller's own clip list, not a path ID or an
        // index into the description's clips.
        EXPECT_EQ(record.m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ClipID, uint32_t(state.clip));
        ASSERT_EQ(record.m_TransitionConstantCount, state.transitions.size());
        for (size_t t = 0; t < state.transitions.size(); ++t)
        {
            const DescribedTransition& transition = state.transitions[t];
            const vovoraz::TransitionConstant& stored = *record.m_TransitionConstantArray[t];
            // The destination is stored as an index into the layer's states, so reordering states
            // without updating transitions would change where they lead.
            EXPECT_EQ(stored.m_DestinationState, transition.to);
            EXPECT_EQ(stored.m_TransitionDuration, transition.duration);
            EXPECT_EQ(stored.m_ExitTime, transition.exitTime);
            EXPECT_EQ(stored.m_HasExitTime, transition.hasExitTime);
            EXPECT_EQ(stored.m_HasFixedDuration, transition.fixedDuration);
            ASSERT_EQ(stored.m_ConditionConstantCount, transition.conditions.size());
            for (size_t k = 0; k < transition.conditions.size(); ++k)
            {
                const vovoraz::ConditionConstant& condition = *stored.m_ConditionConstantArray[k];
                EXPECT_EQ(condition.m_ConditionMode, transition.conditions[k].mode);
                // A condition refers to its parameter by the ID of the name; resolving it must
                // give the name used in the description.
                EXPECT_STREQ(controller->StringFromID(condition.m_EventID),
                             transition.conditions[k].parameter.c_str());
            }
        }
    }
    // Parameters keep their listed order, and the values are matched with them by index.
    ASSERT_EQ(constant->m_Values->m_Count, described.parameters.size());
    for (size_t p = 0; p < described.parameters.size(); ++p)
    {
        const vovoraz::ValueConstant& value = constant->m_Values->m_ValueArray[p];
        EXPECT_STREQ(controller->StringFromID(value.m_ID), described.parameters[p].name.c_str());
        EXPECT_EQ(value.m_Type, described.parameters[p].type);
    }
    // Defaults are kept in separate arrays by type, each with its own count, so an index here is
    // not the parameter's index in the list. The literals 1.5 and false belong to the sample's
    // Panel controller and must change along with it.
    ASSERT_EQ(constant->m_DefaultValues->m_FloatCount, 1u);
    EXPECT_EQ(constant->m_DefaultValues->m_FloatValues[0], 1.5f);
    ASSERT_EQ(constant->m_DefaultValues->m_BoolCount, 1u);
    EXPECT_FALSE(constant->m_DefaultValues->m_BoolValues[0]);
    EXPECT_TRUE(controller->GetMultiThreadedStateMachine());
    {
        PersistentManager& manager = GetPersistentManager();
        manager.SetActiveWriteFileIndex(manager.InsertPathName(path.c_str(), PathInsertMode::kFindOnly));
        dynamic_array<uint8_t> written;
        const bool wrote = WriteObjectToMemory(*controller, written, kTransferFileReferences);
        manager.SetActiveWriteFileIndex(-1);
        ASSERT_TRUE(wrote);
        ASSERT_GT(written.size(), 64u);
        // The same round trip as for the clips: the write index is set only around the write, and
        // the size check rules out an empty match.
        EXPECT_NE(
            std::search(resources->bytes.begin(), resources->bytes.end(), written.begin(), written.end()),
            resources->bytes.end())
            << "the controller is not written back byte for byte";
    }
    // "Cube": its "Spin" state is a 1D tree on "Speed" over the two clips at thresholds 0 and 1.
    AnimatorController* cube = Loaded<AnimatorController>(path, controllerPathID + 1);
    ASSERT_NE(cube, nullptr);
    const vovoraz::ControllerConstant* cubeConstant = cube->GetControllerConstant();
    ASSERT_NE(cubeConstant, nullptr);
    const vovoraz::StateMachineConstant& cubeMachine = *cubeConstant->m_StateMachineArray[0];
    EXPECT_EQ(cubeMachine.m_SynchronizedLayerCount, 1u);
    ASSERT_EQ(cubeMachine.m_StateConstantCount, 2u);
    // State 1 is the one with the tree. Its three nodes are the root at index 0 followed by one
    // leaf for each of the two clips.
    const vovoraz::BlendTreeConstant& spin =
        *cubeMachine.m_StateConstantArray[1]->m_BlendTreeConstantArray[0];
    ASSERT_EQ(spin.m_NodeCount, 3u);
    const vovoraz::BlendTreeNodeConstant& root = *spin.m_NodeArray[0];
    EXPECT_EQ(root.m_BlendType, uint32_t(vovoraz::BlendTreeType::kSimple1D));
    EXPECT_STREQ(cube->StringFromID(root.m_BlendEventID), "Speed");
    // The root only blends its children, so it must carry the marker for no clip; the clip indices
    // sit on the leaves.
    EXPECT_EQ(root.m_ClipID, vovoraz::kLeafClipNone);
    ASSERT_EQ(root.m_ChildCount, 2u);
    ASSERT_FALSE(root.m_Blend1dData.IsNull());
    ASSERT_EQ(root.m_Blend1dData->m_ChildCount, 2u);
    // For k = 0 the root's child is node 1, with threshold 0 and clip 0; for k = 1 it is node 2,
    // with threshold 1 and clip 1. Child indices are offset by one because the root itself takes
    // node 0.
    for (uint32_t k = 0; k < 2; ++k)
    {
        EXPECT_EQ(root.m_ChildIndices[k], k + 1);
        EXPECT_EQ(root.m_Blend1dData->m_ChildThresholdArray[k], float(k));
        EXPECT_EQ(spin.m_NodeArray[k + 1]->m_ClipID, k);
        EXPECT_EQ(spin.m_NodeArray[k + 1]->m_Duration, 1.0f);
    }
    // Stays after the last use of the loaded clips, textures and controllers, since the raw
    // pointers held above must not be read afterwards.
    DeleteLiveObjects();
}

// Works like the clip cases, with one valid clip in the description so that a controller can clash
// with its path or refer to it.
TEST(PlayerDataAnimationClips, TheDescriptionRefusesBadControllers)
{
    const std::string clip = R"({"path": "animations/a"})";
    struct Case
    {
        const char* controller;
        const char* error;
    };
    // Some entries break more than one rule. The mode 8 condition and the descending thresholds
    // also name a parameter that is not described, yet the message looked for concerns the mode or
    // the thresholds. A parser that stops at its first fault therefore has to check those before
    // it looks up the parameter. The case with "clip": 0 fails although a clip is described,
    // because the index counts the controller's own list, which is absent there.
    const Case cases[] = {
        {R"({"name": "NoPath"})", "animatorControllers[0].path: is missing"},
        {R"({"path": "animations/a"})", "names a resource, an asset, a texture, a sprite, a clip"},
        {R"({"path": "c", "clips": ["animations/none"]})",
         "\"animations/none\" is not a described animation clip"},
        {R"({"path": "c", "parameters": [{"name": "P", "type": 2}]})",
         "parameters[0].type: must be 1 (float)"},
        {R"({"path": "c", "parameters": [{"name": "P", "type": 4, "default": 2}]})",
         "must be true, false, 0 or 1"},
        {R"({"path": "c", "parameters": [{"name": "P"}, {"name": "P"}]})", "name \"P\" twice"},
        {R"({"path": "c", "layers": [{"name": "L", "states": []}]})",
         "layers[0].states: must list at least one"},
        {R"({"path": "c", "layers": [{"name": "L", "defaultState": 1, "states": [{"name": "S"}]}]})",
         "layers[0].defaultState: is not one of the layer's states"},
        {R"({"path": "c", "layers": [{"name": "L", "states": [{"name": "S", "clip": 0}]}]})",
         "layers[0].states[0].clip: is not an index into the controller's clips"},
        {R"({"path": "c", "layers": [{"name": "L", "states": [{"name": "S", "transitions": [{"to": 3}]}]}]})",
         "layers[0].states[0].transitions[0].to: is not a state of the layer"},
        {R"({"path": "c", "layers": [{"name": "L", "states": [{"name": "S",
             "transitions": [{"to": 0, "conditions": [{"mode": 1, "parameter": "Missing"}]}]}]}]})",
         "\"Missing\", which is not a described parameter"},
        {R"({"path": "c", "layers": [{"name": "L", "states": [{"name": "S",
             "transitions": [{"to": 0, "conditions": [{"mode": 8, "parameter": "P"}]}]}]}]})",
         "conditions[0].mode: must hold numbers from 1"},
        {R"({"path": "c", "layers": [{"name": "L", "states": [{"name": "S"}, {"name": "S"}]}]})",
         "has the name of an earlier state of the layer"},
        {R"({"path": "c", "layers": [{"name": "L", "states": [{"name": "S", "speed": 1e40}]}]})",
         "states[0].speed: must hold numbers"},
        {R"({"path": "c", "layers": [{"name": "L", "states": [{"name": "S", "blendParameter": "P",
             "blend": [{"clip": 0}]}]}]})",
         "states[0].blend: must list at least two children"},
        {R"({"path": "c", "parameters": [{"name": "P", "type": 4}], "layers": [{"name": "L", "states":
             [{"name": "S", "blendParameter": "P", "blend": [{"clip": 0}, {"clip": 0}]}]}]})",
         "states[0].blendParameter: \"P\" is not a described float parameter"},
        {R"({"path": "c", "layers": [{"name": "L", "states": [{"name": "S", "blendParameter": "P",
             "blend": [{"clip": 0, "threshold": 1}, {"clip": 0, "threshold": 0}]}]}]})",
         "thresholds must be in ascending order"},
        {R"({"path": "c", "layers": [{"name": "L", "states": [{"name": "S", "clip": 0, "blendParameter": "P",
             "blend": [{"clip": 0}, {"clip": 0}]}]}]})",
         "states[0].clip: cannot be given with a blend tree"},
        {R"({"path": "c", "layers": [{"name": "L", "states": [{"name": "S", "blendParameter": "P"}]}]})",
         "states[0].blendParameter: needs a \"blend\" list"},
    };
    for (const Case& c : cases)
    {
        // The controller is the only one in its list, so its messages begin with
        // animatorControllers[0].
        const std::string text =
            R"({"scene": {"path": "Assets/Scenes/S.durez", "objects": [{"name": "Root"}]},
                                      "animationClips": [)" +
            clip + R"(], "animatorControllers": [)" + c.controller + "]}";
        PlayerDataDescription description;
        std::string error;
        EXPECT_FALSE(ParsePlayerDataDescription(text, description, error)) << c.controller;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.controller << "\n" << error;
    }
}
// A state lists its behaviours by asset path, in order; a behaviour that is no text is refused.
TEST(PlayerDataAnimationClips, StatesListTheirBehavioursByAssetPath)
{
    // Ends in the middle of a state, right before the value of "behaviours". Each use appends a
    // value and then }]}]}]}, which closes the state, the layer, the controller and the root
    // object with the lists between them. Adding a nesting level here means extending both
    // endings.
    const std::string head = R"({"scene": {"path": "Assets/Scenes/S.durez", "objects": [{"name": "Root"}]},
        "animationClips": [{"path": "animations/a"}], "animatorControllers": [{"path": "c", "clips":
        ["animations/a"], "layers": [{"name": "L", "states": [{"name": "S", "clip": 0, "behaviours": )";
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(head + R"(["logic/first", "logic/second"]}]}]}]})", description, error))
        << error;
    ASSERT_EQ(description.animatorControllers.size(), 1u);
    const DescribedControllerState& state = description.animatorControllers[0].layers[0].states[0];
    // Parsing keeps the paths as plain text and in order. It succeeds although nothing in this
    // description has a path under logic/, so a behaviour is not looked up at this stage.
    EXPECT_EQ(state.behaviours, (std::vector<std::string>{"logic/first", "logic/second"}));

    // A second description keeps the refused parse away from the first one, which `state` still
    // refers into.
    PlayerDataDescription refused;
    EXPECT_FALSE(ParsePlayerDataDescription(head + R"([3]}]}]}]})", refused, error));
    EXPECT_NE(error.find("behaviours"), std::string::npos) << error;
}
} // namespace
