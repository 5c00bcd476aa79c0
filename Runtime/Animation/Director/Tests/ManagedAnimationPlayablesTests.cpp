// The typed animation playables of the managed module over the engine's nodes: each Create makes its
// kind of node with the input count asked, a typed value refuses a valid handle of another kind and
// keeps a null one, the offset reads back its position and rotation, the controller playable's handle
// is set once, an invalid graph is refused by the engine, and the animation output is made with its
// target set and refuses an output of another kind. The clip playable plays the clip it was made with and
// reads its flags; the layer mixer's mask member checks the index and the mask before the engine.
#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.AnimationModule/AnimationPlayables.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableExtensions.h"
#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AvatarMask.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimationTransformPlayables.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Vovoraz/CurveRecords.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace animatedfixture
{
// A behaviour for the animated properties test, which drives its speed field. Its members are
// listed in one .inc file that is included three times under different macros: here to declare
// them, below to define them, and inside the class registration. A member added to that list
// therefore reaches all three places together.
struct Driven : RazezAraruz::Playables::PlayableBehaviour
{
    SCRIPTING_OBJECT(Driven, RazezAraruz::Playables::PlayableBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Director/Tests/Driven.members.inc"
};
} // namespace animatedfixture

namespace animatedfixture
{
// The define pass gives the macro a value, the class its definitions belong to; the declare and
// register passes leave it empty because they already sit inside a scope for that class.
#define SCRIPTING_MEMBERS_DEFINE Driven
#include "Runtime/Animation/Director/Tests/Driven.members.inc"
} // namespace animatedfixture

// Registers the behaviour under the managed namespace AnimatedFixture in the test assembly. The
// using directive in the body lets the included text name the fixture's types without
// qualification.
SCRIPTING_CLASS(animatedfixture::Driven, "AnimatedFixture", "Driven", enginetests::kExportTestAssembly)
{
    using namespace animatedfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Director/Tests/Driven.members.inc"
}

namespace
{
using enginetests::CatchManaged;
using enginetests::ExceptionClassName;
namespace typed = RazezAraruz::Animations;
using RazezAraruz::Playables::PlayableGraph;
using RazezAraruz::Playables::PlayableHandle;

// The typed kinds' classes are the animation module's.
[[maybe_unused]] const bool g_AnimationModuleLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kAnimationModuleFileName);

// Keeps one graph in two forms: m_Native, through which the tests resolve and evaluate it, and
// m_Graph, the managed value passed to the Create calls. Both carry the same node and version, so
// nodes made through one are found through the other.
class ManagedAnimationPlayablesTest : public enginetests::EngineTest
{
protected:
    // The base set-up runs first, and the graph comes last because the managed value is copied
    // from the native handle. Setting m_Graph before m_Native would leave it naming no graph.
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        m_Native = ::PlayableGraph::Create("typed");
        m_Graph = PlayableGraph{m_Native.node, m_Native.version};
    }
    // The tests leave their graph and playables in place, so the clean-up is here: the director
    // manager goes first, while what the base class set up still stands.
    void TearDown() override
    {
        DestroyDirectorManager();
        EngineTest::TearDown();
    }
    // Turns a managed handle back into the engine's node, as the type asked for. The result is
    // null when the node is of another type and also when Resolve gives null, so one null check
    // covers both. T has to be the engine's class, written with a leading ::, because the typed
    // namespace has classes of the same names.
    template <class T>
    static T* Node(PlayableHandle handle)
    {
        // The managed handle supplies the pointer and the version; the native handle's third field
        // has no source there and is passed as 0.
        HPlayable native{static_cast<HandleNode*>(handle.m_Pointer), handle.m_Version, 0};
        return dynamic_cast<T*>(native.Resolve());
    }
    // The opposite direction to Node: only the node and version are carried over, which is what
    // the typed FromHandle and SetHandle calls take.
    static PlayableHandle Managed(HPlayable handle) { return PlayableHandle{handle.node, handle.version}; }

    HPlayableGraph m_Native;
    PlayableGraph m_Graph{};
};

TEST_F(ManagedAnimationPlayablesTest, EachCreateMakesItsKindWithTheInputsAsked)
{
    // The three values are declared outside the lambda and assigned in it by reference, so they
    // can still be examined once the catch has returned.
    typed::AnimationMixerPlayable mixer{};
    typed::AnimationLayerMixerPlayable layers{};
    typed::AnimationMotionXToDeltaPlayable delta{};
    // Comparing the message with an empty string, not the exception with null, makes a failure
    // print what was raised. It is an ASSERT because the checks below dereference nodes that exist
    // only if all three calls succeeded.
    ASSERT_EQ(enginetests::ExceptionMessage(CatchManaged(
                  [&]
                  {
                      mixer = typed::AnimationMixerPlayable::Create(m_Graph, 3, true);
                      layers = typed::AnimationLayerMixerPlayable::Create(m_Graph, 2);
                      delta = typed::AnimationMotionXToDeltaPlayable::Create(m_Graph);
                  })),
              "");
    ASSERT_NE(Node<::AnimationMixerPlayable>(mixer.GetHandle()), nullptr);
    EXPECT_EQ(Node<::AnimationMixerPlayable>(mixer.GetHandle())->GetInputCount(), 3);
    ASSERT_NE(Node<::AnimationLayerMixerPlayable>(layers.GetHandle()), nullptr);
    EXPECT_EQ(Node<::AnimationLayerMixerPlayable>(layers.GetHandle())->GetInputCount(), 2);
    ASSERT_NE(Node<::AnimationMotionXToDeltaPlayable>(delta.GetHandle()), nullptr);
    // This kind's Create takes no input count; its node still comes with one input.
    EXPECT_EQ(Node<::AnimationMotionXToDeltaPlayable>(delta.GetHandle())->GetInputCount(), 1);

    // The conversion to the untyped playable must keep the same pointer and version, not make a
    // second node.
    const RazezAraruz::Playables::Playable untyped = mixer;
    EXPECT_TRUE(PlayableHandle::CompareVersion(untyped.GetHandle(), mixer.GetHandle()));
    EXPECT_TRUE(mixer.Equals(typed::AnimationMixerPlayable::FromHandle(mixer.GetHandle())));
    // Guards against an Equals that answers true for everything, which the line above alone would
    // let through.
    EXPECT_FALSE(mixer.Equals(typed::AnimationMixerPlayable::get_Null()));
    // A round trip: typed to untyped by the implicit operator, back by the explicit one, which
    // must end in a value equal to the start.
    EXPECT_TRUE(typed::AnimationLayerMixerPlayable::op_Explicit(
                    typed::AnimationLayerMixerPlayable::op_Implicit(layers))
                    .Equals(layers));
}

TEST_F(ManagedAnimationPlayablesTest, AValidHandleOfAnotherKindIsRefused)
{
    typed::AnimationMixerPlayable mixer = typed::AnimationMixerPlayable::Create(m_Graph, 0);
    // Validity matters here because a null handle is accepted by every kind: if Create had given
    // one, the refusals below would not be tested at all.
    ASSERT_TRUE(mixer.m_Handle.IsValid());
    const PlayableHandle handle = mixer.GetHandle();
    // The call is stored and not run while the table is built, so that the exception is raised
    // inside CatchManaged in the loop.
    struct Case
    {
        const char* kind;
        std::function<void()> wrap;
    };
    const std::vector<Case> cases = {
        {"layer mixer", [&] { typed::AnimationLayerMixerPlayable::FromHandle(handle); }},
        {"motion to delta", [&] { typed::AnimationMotionXToDeltaPlayable::FromHandle(handle); }},
        {"offset", [&] { typed::AnimationOffsetPlayable::FromHandle(handle); }},
        {"controller", [&] { typed::AnimatorControllerPlayableMembers::FromHandle(handle); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExceptionClassName(CatchManaged(c.wrap)), "System.InvalidCastException") << c.kind;
    EXPECT_EQ(CatchManaged([&] { typed::AnimationOffsetPlayable::FromHandle(PlayableHandle::get_Null()); }),
              nullptr)
        << "a null handle is kept without complaint";
    // The same handle passes for its own kind, so the refusals above come from the kind and not
    // from a bad handle.
    EXPECT_EQ(CatchManaged([&] { typed::AnimationMixerPlayable::FromHandle(handle); }), nullptr);
}

TEST_F(ManagedAnimationPlayablesTest, TheOffsetReadsBackWhatItWasMadeWith)
{
    const RazezAraruz::Vector3 position{1.0f, 2.0f, 3.0f};
    // A unit quaternion, since 0.6 squared plus 0.8 squared is 0.36 + 0.64 = 1. Normalizing it on
    // the way would change it by rounding at most, which the float comparisons below tolerate.
    const RazezAraruz::Quaternion rotation{0.0f, 0.6f, 0.0f, 0.8f};
    typed::AnimationOffsetPlayable offset =
        typed::AnimationOffsetPlayable::Create(m_Graph, position, rotation, 1);
    ASSERT_NE(Node<::AnimationOffsetPlayable>(offset.GetHandle()), nullptr);
    EXPECT_EQ(Node<::AnimationOffsetPlayable>(offset.GetHandle())->GetInputCount(), 1);
    const RazezAraruz::Vector3 p = offset.GetPosition();
    const RazezAraruz::Quaternion q = offset.GetRotation();
    // The position's whole numbers are exact in a float and are compared exactly; the rotation's
    // 0.6 and 0.8 are not, hence the tolerant comparison for them.
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.z, 3.0f);
    EXPECT_FLOAT_EQ(q.y, 0.6f);
    EXPECT_FLOAT_EQ(q.w, 0.8f);
}

TEST_F(ManagedAnimationPlayablesTest, TheControllerPlayablesHandleIsSetOnce)
{
    ::AnimatorControllerPlayable* node = CreateAnimatorControllerPlayable(*m_Native.Resolve(), nullptr);
    // The node is made directly by the engine with no controller, then wrapped, because the test
    // is about the handle and needs no animation data.
    ASSERT_NE(node, nullptr);
    // Starts from the null handle and is replaced as a whole by the value FromHandle returns.
    typed::AnimatorControllerPlayable value{PlayableHandle::get_Null()};
    ASSERT_EQ(enginetests::ExceptionMessage(CatchManaged(
                  [&] {
                      value =
                          typed::AnimatorControllerPlayableMembers::FromHandle(Managed(node->GetHandle()));
                  })),
              "");
    EXPECT_EQ(value.m_Handle.m_Pointer, node->GetHandle().node);
    // Even the very same handle is refused the second time, and with InvalidOperationException,
    // not InvalidCastException: the kind is right, but the value already holds a handle.
    EXPECT_EQ(
        ExceptionClassName(CatchManaged(
            [&] { typed::AnimatorControllerPlayableMembers::SetHandle(value, Managed(node->GetHandle())); })),
        "System.InvalidOperationException");
}

TEST_F(ManagedAnimationPlayablesTest, AnInvalidGraphIsRefused)
{
    // A graph value with no node behind it. The checks ask only that something is raised, not
    // which class, so they do not pin the engine's choice of exception.
    const PlayableGraph none{nullptr, 0};
    EXPECT_NE(CatchManaged([&] { typed::AnimationMixerPlayable::Create(none, 1); }), nullptr);
    EXPECT_NE(CatchManaged([&] { typed::AnimationMotionXToDeltaPlayable::Create(none); }), nullptr);
}

TEST_F(ManagedAnimationPlayablesTest, TheAnimationOutputIsMadeWithItsTargetAndRefusesOtherOutputs)
{
    typed::AnimationPlayableOutput output = typed::AnimationPlayableOutput::get_Null();
    ASSERT_EQ(enginetests::ExceptionMessage(CatchManaged(
                  [&] {
                      output = typed::AnimationPlayableOutput::Create(m_Graph, scripting::StringNew("Anim"),
                                                                      nullptr);
                  })),
              "");
    ASSERT_TRUE(output.m_Handle.IsValid()) << "a null target still gives an output";
    // Outputs have their own native handle type, so Node, which builds an HPlayable, cannot be
    // used; the steps are the same, including the 0 for the third field.
    HPlayableOutput native{static_cast<HandleNode*>(output.m_Handle.m_Pointer), output.m_Handle.m_Version, 0};
    ASSERT_NE(dynamic_cast<::AnimationPlayableOutput*>(native.Resolve()), nullptr);
    // A deliberately non-null marker that is never dereferenced. Were target null from the start,
    // the check below would pass even if GetTarget had assigned nothing.
    RazezAraruz::Animator* target = reinterpret_cast<RazezAraruz::Animator*>(1);
    EXPECT_EQ(CatchManaged([&] { target = output.GetTarget(); }), nullptr);
    EXPECT_EQ(target, nullptr);

    const RazezAraruz::Playables::PlayableOutput untyped = output;
    // The explicit operator must accept an untyped output that really is an animation output, and
    // hand back the same handle.
    EXPECT_TRUE(RazezAraruz::Playables::PlayableOutputHandle::CompareVersion(
        typed::AnimationPlayableOutput::op_Explicit(untyped).GetHandle(), output.GetHandle()));

    ::PlayableOutput* script = m_Native.Resolve()->CreateScriptOutput("script");
    ASSERT_NE(script, nullptr);
    // This handle comes from a live output of the same graph, so the cast is refused for its kind
    // and not for being invalid or foreign.
    const HPlayableOutput other = script->GetHandle();
    EXPECT_EQ(ExceptionClassName(CatchManaged(
                  [&] {
                      typed::AnimationPlayableOutput::FromHandle({other.node, other.version});
                  })),
              "System.InvalidCastException");
}

TEST_F(ManagedAnimationPlayablesTest, TheClipPlayablePlaysItsClipAndReadsItsFlags)
{
    auto* clip = static_cast<::AnimationClip*>(NewObjectOfType(::AnimationClip::GetClassRuntimeType()));
    ASSERT_NE(clip, nullptr);
    DestroyAtTearDown(clip->GetInstanceID());
    // The managed object paired with the native clip. The typed calls take this one, while the
    // native node is compared with the clip itself.
    auto* wrapper = static_cast<RazezAraruz::AnimationClip*>(ManagedObjectForNative(clip));
    ASSERT_NE(wrapper, nullptr);

    typed::AnimationClipPlayable playable{};
    ASSERT_EQ(enginetests::ExceptionMessage(
                  CatchManaged([&] { playable = typed::AnimationClipPlayable::Create(m_Graph, wrapper); })),
              "");
    ::AnimationClipPlayable* node = Node<::AnimationClipPlayable>(playable.GetHandle());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetAnimationClip(), clip);
    // Compares object identity: the getter has to return the same managed object that was passed
    // to Create, not another wrapper for the same clip.
    EXPECT_EQ(playable.GetAnimationClip(), wrapper);

    // Pairs a setter on the native node with the managed getter for the same flag, so a getter
    // bound to the wrong flag or answering a constant shows up.
    struct Flag
    {
        const char* what;
        std::function<void(bool)> setNative;
        std::function<bool()> read;
    };
    // The lambdas capture node and playable by reference, so the table must not outlive this
    // test's locals.
    const Flag flags[] = {
        {"foot IK", [&](bool v) { node->SetApplyFootIK(v); }, [&] { return playable.GetApplyFootIK(); }},
        {"playable IK", [&](bool v) { node->SetApplyPlayableIK(v); },
         [&] { return playable.GetApplyPlayableIK(); }},
        {"start offset", [&](bool v) { node->SetRemoveStartOffset(v); },
         [&] { return playable.GetRemoveStartOffset(); }},
    };
    // Each flag is set to true and then false, so one of the two reads fails if the getter merely
    // returns a default.
    for (const Flag& flag : flags)
        for (bool value : {true, false})
        {
            flag.setNative(value);
            EXPECT_EQ(flag.read(), value) << flag.what;
        }
    // The other direction: the managed setter writes and the native getter reads. Of the three
    // flags, this test writes only the start offset from the managed side.
    for (bool value : {true, false})
    {
        playable.SetRemoveStartOffset(value);
        EXPECT_EQ(node->GetRemoveStartOffset(), value);
    }

    // Without a clip the node is made all the same and answers no clip.
    typed::AnimationClipPlayable empty = typed::AnimationClipPlayable::Create(m_Graph, nullptr);
    ASSERT_NE(Node<::AnimationClipPlayable>(empty.GetHandle()), nullptr);
    EXPECT_EQ(empty.GetAnimationClip(), nullptr);

    // A clip playable's handle is refused by the other kinds and a mixer's by the clip playable.
    EXPECT_EQ(ExceptionClassName(
                  CatchManaged([&] { typed::AnimationMixerPlayable::FromHandle(playable.GetHandle()); })),
              "System.InvalidCastException");
    typed::AnimationMixerPlayable mixer = typed::AnimationMixerPlayable::Create(m_Graph, 1);
    EXPECT_EQ(ExceptionClassName(
                  CatchManaged([&] { typed::AnimationClipPlayable::FromHandle(mixer.GetHandle()); })),
              "System.InvalidCastException");
    EXPECT_TRUE(typed::AnimationClipPlayable::get_Null().Equals(
        typed::AnimationClipPlayable::FromHandle(PlayableHandle::get_Null())));
    // Both are valid clip playables, so they differ by the node they name and not by kind.
    EXPECT_FALSE(playable.Equals(empty));
    // The clip is valid here, which leaves the graph with no node as the reason for the exception.
    EXPECT_NE(CatchManaged(
                  [&] {
                      typed::AnimationClipPlayable::Create(PlayableGraph{nullptr, 0}, wrapper);
                  }),
              nullptr);
}

TEST_F(ManagedAnimationPlayablesTest, ALayerMaskIsCheckedThenGivenToTheLayer)
{
    auto* mask = static_cast<::AvatarMask*>(NewObjectOfType(::AvatarMask::GetClassRuntimeType()));
    ASSERT_NE(mask, nullptr);
    DestroyAtTearDown(mask->GetInstanceID());
    // Switches off one body part so that the mask differs from a new layer's full mask, where bit
    // 0 is set. The checks on bit 0 below depend on this difference.
    mask->SetBodyPart(0, false);
    auto* wrapper = static_cast<RazezAraruz::AvatarMask*>(ManagedObjectForNative(mask));
    ASSERT_NE(wrapper, nullptr);
    // The static casts from ManagedObjectForNative are unchecked, so this confirms that the object
    // really has the AvatarMask class before it is passed on.
    ASSERT_EQ(scripting::ObjectGetClass(wrapper), RazezAraruz::AvatarMask::ManagedClass());

    struct Case
    {
        std::int32_t inputs;
        std::uint32_t layer;
        const char* raised; // "" when accepted
        std::string inMessage;
    };
    // The highest index is the input count minus one: 2 inputs allow layers 0 and 1, and 0 inputs
    // give -1, so even layer 0 is refused. The largest 32-bit value must be reported as
    // 4294967295, showing that the index is treated as unsigned and not as -1.
    const Case cases[] = {
        {2, 0, "", ""},
        {2, 1, "", ""},
        {2, 2, "System.ArgumentOutOfRangeException", "2 is out of range: the highest layer index is 1."},
        {2, 0xFFFFFFFFu, "System.ArgumentOutOfRangeException", "4294967295 is out of range"},
        {0, 0, "System.ArgumentOutOfRangeException", "0 is out of range: the highest layer index is -1."},
        {0, 5, "System.ArgumentOutOfRangeException", "5 is out of range: the highest layer index is -1."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.inputs) + " inputs, layer " + std::to_string(c.layer));
        // A fresh mixer for each case, so a mask set by an earlier case cannot make a later one
        // pass.
        typed::AnimationLayerMixerPlayable layers =
            typed::AnimationLayerMixerPlayable::Create(m_Graph, c.inputs);
        ::AnimationLayerMixerPlayable* node = Node<::AnimationLayerMixerPlayable>(layers.GetHandle());
        ASSERT_NE(node, nullptr);
        ScriptingExceptionPtr raised =
            CatchManaged([&] { layers.SetLayerMaskFromAvatarMask(c.layer, wrapper); });
        // An accepted call raises nothing and its class name is then the empty string, so this one
        // comparison serves both sorts of case.
        EXPECT_EQ(ExceptionClassName(raised), c.raised);
        // The expected text is searched for within the message, not matched whole, because the
        // table holds only the part that names the index and the limit.
        if (*c.raised != '\0')
        {
            EXPECT_NE(enginetests::ExceptionMessage(raised).find(c.inMessage), std::string::npos)
                << enginetests::ExceptionMessage(raised);
            EXPECT_EQ(enginetests::ExceptionParamName(raised), "layerIndex");
            // A refused index has no layer to look at, so the checks below run only for accepted
            // cases.
            continue;
        }
        // The native getter takes a signed index. The cast loses nothing, since only layers 0 and
        // 1 get this far.
        const LayerMixerLayer* layer = node->GetLayer(std::int32_t(c.layer));
        ASSERT_NE(layer, nullptr);
        EXPECT_FALSE(layer->m_BodyMask.Test(0)) << "the mask's body parts reach the layer";
    }

    // A null or destroyed mask is refused before the engine is asked.
    typed::AnimationLayerMixerPlayable layers = typed::AnimationLayerMixerPlayable::Create(m_Graph, 1);
    ScriptingExceptionPtr none = CatchManaged([&] { layers.SetLayerMaskFromAvatarMask(0, nullptr); });
    EXPECT_EQ(ExceptionClassName(none), "System.ArgumentNullException");
    EXPECT_EQ(enginetests::ExceptionParamName(none), "mask");
    // The native mask goes but its managed wrapper stays, so the next call passes a non-null
    // reference with no engine object behind it. It must be reported just like a plain null. The
    // native pointer must not be used after this line.
    DestroyObjectImmediately(mask);
    ScriptingExceptionPtr destroyed = CatchManaged([&] { layers.SetLayerMaskFromAvatarMask(0, wrapper); });
    EXPECT_EQ(ExceptionClassName(destroyed), "System.ArgumentNullException");
    // The mask had part 0 switched off, so a bit still set means that neither refused call changed
    // the layer.
    EXPECT_TRUE(Node<::AnimationLayerMixerPlayable>(layers.GetHandle())->GetLayer(0)->m_BodyMask.Test(0))
        << "the layer keeps its full body mask";
}

// Every typed kind's member text resolves, with the type the member calls it with, to the engine's
// native.
TEST_F(ManagedAnimationPlayablesTest, EveryMemberTextResolvesWithItsType)
{
    // Counts the declarations that match, since the loop alone would pass if none did.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < scripting::InternalCallDeclarationCount(); ++i)
    {
        const scripting::InternalCallDeclaration declaration = scripting::InternalCallDeclarationAt(i);
        const std::string signature = declaration.signature;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The closing dot keeps out namespaces that merely begin with the same letters, and
        // RazezAraruz.Experimental.Animations does not match either.
        if (signature.rfind("RazezAraruz.Animations.", 0) != 0)
            continue;
        ++seen;
        // Checks the name together with the type text, so a member whose name is right but whose
        // type differs from the engine's native fails too.
        EXPECT_EQ(scripting::InternalCallCheckTyped(declaration.signature, declaration.typeText()),
                  scripting::InternalCallCheck::kResolved)
            << signature << " " << declaration.typeText();
    }
    // 6 + 1 + 9 + 1 = 17. Adding or removing a native member in this namespace means changing this
    // number and its breakdown.
    EXPECT_EQ(seen, 17u) << "the clip playable's six, the layer mask, nine of the other kinds, the animated "
                            "properties";
}

TEST_F(ManagedAnimationPlayablesTest, BindingsShareOneDelegateThatMakesAnOutputWithoutATarget)
{
    RazezAraruz::Playables::PlayableBinding first =
        typed::AnimationPlayableBinding::Create(scripting::StringNew("track"), nullptr);
    RazezAraruz::Playables::PlayableBinding second =
        typed::AnimationPlayableBinding::Create(scripting::StringNew("other"), nullptr);
    ASSERT_NE(first.m_CreateOutput, nullptr);
    // The two bindings differ in name, yet the delegate must be the same object, not just an
    // equivalent one.
    EXPECT_EQ(first.m_CreateOutput, second.m_CreateOutput);
    EXPECT_EQ(first.m_SourceBindingType,
              RazezAraruz::Component::SystemTypeOf(RazezAraruz::Animator::ManagedClass()));
    // Runs the shared delegate on the graph. It returns an untyped output, and the explicit
    // operator on the next line would raise if that were not an animation output.
    RazezAraruz::Playables::PlayableOutput made = first.CreateOutput(m_Graph);
    typed::AnimationPlayableOutput output = typed::AnimationPlayableOutput::op_Explicit(made);
    EXPECT_TRUE(output.m_Handle.IsValid());
    EXPECT_EQ(output.GetTarget(), nullptr);
}

TEST_F(ManagedAnimationPlayablesTest, TheScriptPlayablesNullValueAndTheAnimatedPropertiesCheckTheirHandles)
{
    using RazezAraruz::Experimental::Animations::AnimationScriptPlayable;
    AnimationScriptPlayable null = AnimationScriptPlayable::get_NullValue();
    EXPECT_TRUE(null.Equals(AnimationScriptPlayable::FromHandle(PlayableHandle::get_Null())));
    // A mixer's valid handle is no script playable.
    typed::AnimationMixerPlayable mixer = typed::AnimationMixerPlayable::Create(m_Graph, 1, false);
    EXPECT_EQ(
        ExceptionClassName(CatchManaged([&] { AnimationScriptPlayable::FromHandle(mixer.GetHandle()); })),
        "System.InvalidCastException");
    // The animated properties go through the handle check: the null playable raises.
    EXPECT_EQ(ExceptionClassName(CatchManaged(
                  [&]
                  {
                      // Both arguments are null here; the next check passes a null clip with a
                      // valid mixer and raises nothing, so it is the playable that is refused and
                      // not the clip.
                      typed::AnimationPlayableExtensions::SetAnimatedProperties(
                          RazezAraruz::Playables::Playable{PlayableHandle::get_Null()}, nullptr);
                  })),
              "System.ArgumentNullException");
    EXPECT_EQ(ExceptionClassName(CatchManaged(
                  [&] { typed::AnimationPlayableExtensions::SetAnimatedProperties(mixer, nullptr); })),
              "");
}
// On a script playable the clip's float curves drive the behaviour's fields each frame; a null clip
// stops that, and an animation playable keeps the clip instead (no extension).
TEST_F(ManagedAnimationPlayablesTest, AnimatedPropertiesDriveAScriptPlayablesBehaviour)
{
    namespace mp = RazezAraruz::Playables;
    auto* clip = static_cast<::AnimationClip*>(NewObjectOfType(::AnimationClip::GetClassRuntimeType()));
    ASSERT_NE(clip, nullptr);
    DestroyAtTearDown(clip->GetInstanceID());
    FloatCurve* speed = AddCurveRecord(clip->GetFloatCurves());
    ASSERT_NE(speed, nullptr);
    // The curve is tied to the behaviour by name: this attribute has to match the speed field of
    // Driven.
    speed->attribute = "speed";
    AnimationCurveAddKey(speed->curve, CurveKeyInit(0.0f, 4.0f)); // one key: 4 at every time
    auto* wrapper = static_cast<RazezAraruz::AnimationClip*>(ManagedObjectForNative(clip));
    ASSERT_NE(wrapper, nullptr);
    // Asserted first, so that a missing module is reported as such and not as a missing extension
    // further down.
    ASSERT_NE(GetIAnimation(), nullptr) << "the animation module runs in the engine tests";

    auto scripted = mp::ScriptPlayable<animatedfixture::Driven>::Create(m_Graph, 0);
    ::Playable* node = Node<::Playable>(scripted.GetHandle());
    ASSERT_NE(node, nullptr);
    mp::ScriptPlayableOutput output = mp::ScriptPlayableOutput::Create(m_Graph, scripting::StringNew("out"));
    // Connects the script playable to an output of the graph, so that evaluating the graph has a
    // path to the behaviour.
    mp::PlayableOutputExtensions::SetSourcePlayable(output, scripted);
    animatedfixture::Driven* behaviour = scripted.GetBehaviour();
    ASSERT_NE(behaviour, nullptr);

    ASSERT_EQ(ExceptionClassName(CatchManaged(
                  [&] {
                      typed::AnimationPlayableExtensions::SetAnimatedProperties(
                          mp::Playable{scripted.m_Handle}, wrapper);
                  })),
              "");
    // The extension on the node is the visible sign that the clip was attached; the mixer at the
    // end takes the same clip without getting one.
    EXPECT_NE(node->GetExtension(), nullptr);
    // Cleared beforehand, so the 4 read after the evaluation can only have been written during it.
    // The step of 0.25 does not affect the value, as the curve is constant.
    behaviour->speed = 0.0f;
    m_Native.Resolve()->Evaluate(0.25, 0, 0);
    EXPECT_EQ(behaviour->speed, 4.0f);

    typed::AnimationPlayableExtensions::SetAnimatedProperties(mp::Playable{scripted.m_Handle}, nullptr);
    EXPECT_EQ(node->GetExtension(), nullptr) << "a null clip releases the extension";
    // The field still held 4 from the first evaluation. With it cleared again, a 0 after the
    // second one shows that the curve no longer writes.
    behaviour->speed = 0.0f;
    m_Native.Resolve()->Evaluate(0.25, 0, 0);
    EXPECT_EQ(behaviour->speed, 0.0f);

    // The wrapper is the same one that gave the script playable its extension, so the difference
    // in outcome comes from the kind of node.
    typed::AnimationMixerPlayable mixer = typed::AnimationMixerPlayable::Create(m_Graph, 1, false);
    typed::AnimationPlayableExtensions::SetAnimatedProperties(mixer, wrapper);
    EXPECT_EQ(Node<::Playable>(mixer.GetHandle())->GetExtension(), nullptr)
        << "an animation playable keeps the clip";
}
} // namespace
