// RazezAraruz.Object through its managed members (each call goes through the member's internal-call
// slot, so the signature texts resolve with the behaviour): destruction and its refusals, hide flags,
// the text form, names, survival across loads, lookups by ID and type, copies, identity, and the
// instance ID read straight out of the native object.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectInstanceIDOffset.h"
#include "Runtime/Export/ObjectIcalls.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/StringFormat.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
// A script behaviour without callbacks: its name in the text form is its class's.
struct ObjectProbeScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ObjectProbeScript, RazezAraruz::MonoBehaviour)
};
} // namespace enginetests

// The text-form test expects just the second string for this class, "Runner (ObjectProbeScript)",
// without the first one in front. The registration body is empty because the script adds no
// members.
SCRIPTING_CLASS(enginetests::ObjectProbeScript, "ExportFixture", "ObjectProbeScript",
                enginetests::kExportTestAssembly)
{
}

namespace enginetests
{
namespace
{
using ManagedObject = RazezAraruz::Object;
using ManagedGameObject = RazezAraruz::GameObject;
using ManagedTransform = RazezAraruz::Transform;
using RazezAraruz::HideFlags;

// Goes through c_str(), so the result ends at the first zero byte. Results are compared as UTF-8
// bytes.
std::string Utf8(ScriptingStringPtr string)
{
    core::string text;
    ManagedStringToUtf8(text, string);
    return std::string(text.c_str());
}
// A null text stays a null managed string instead of becoming an empty one, which lets the name
// test hand a real null to set_name.
ScriptingStringPtr Text(const char* text)
{
    return text != nullptr ? scripting::StringNew(text) : nullptr;
}
// The cast is unchecked, so T has to fit the class of the native object; the default T fits them
// all. The lookup tests compare results by pointer and rely on one native object giving the same
// wrapper each time.
template <class T = ManagedObject>
T* Wrap(Object* native)
{
    return static_cast<T*>(ManagedObjectForNative(native));
}
// A plain RazezAraruz.Object wrapper bound to an object that has no managed class of its own.
ManagedObject* BindPlainWrapper(Object* native)
{
    // The wrapper's class is RazezAraruz.Object itself, so a text such as "notes
    // (RazezAraruz.TextAsset)" has to take its type name from the native object, not from the
    // wrapper.
    ScriptingObjectPtr wrapper = scripting::ObjectNew(ManagedObject::ManagedClass());
    return static_cast<ManagedObject*>(BindManagedWrapper(wrapper, native));
}
// A wrapper that was never bound to a native object.
template <class T>
T* UnboundWrapper()
{
    // No constructor is called here, so even a GameObject wrapper gets no native object behind it:
    // its text is "null" and its instance ID is 0.
    return static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
}
// Dereferences its argument at once, so callers must pass a live game object.
Transform* TransformOf(GameObject* gameObject)
{
    return static_cast<Transform*>(GameObjectGetTransform(*gameObject));
}
// Counts game objects only and compares the whole name, so a copy is found under "Source(Clone)"
// and not under "Source".
size_t LiveObjectsNamed(const char* name)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindAllObjectsOfType(GameObject::GetClassRuntimeType(), objects, ObjectSortMode::kUnsorted);
    size_t count = 0;
    for (Object* object : objects)
        count += std::strcmp(object->GetName(), name) == 0 ? 1 : 0;
    return count;
}

// Adds two makers to the scripted fixture: one for a script on a new game object of its own, one
// for a named asset that sits on no game object.
class ObjectIcalls : public ScriptedEngineTest
{
protected:
    // The name goes to the game object, and the script reports it as its own. Answers null when
    // the game object could not be made, so callers assert on the result before using it.
    MonoBehaviour* NewScript(const char* gameObjectName)
    {
        GameObject* gameObject = NewGameObject(gameObjectName);
        return gameObject != nullptr ? AddScript(*gameObject, ObjectProbeScript::ManagedClass()) : nullptr;
    }
    // The type that is created and the type of the cast both come from T, so they cannot disagree.
    // An asset that must stay unnamed is made with NewObjectOfType directly.
    template <class T>
    T* NewAsset(const char* name)
    {
        T* asset = static_cast<T*>(NewObjectOfType(T::GetClassRuntimeType()));
        if (asset != nullptr)
            asset->SetName(name);
        return asset;
    }
};

// ---- Destroy ----

TEST_F(ObjectIcalls, DestroyOfNullOrOfAGoneObjectDoesNothing)
{
    // Together with null these are the ways a managed reference can lack a native object: its
    // object was destroyed, or it never had one.
    ManagedGameObject* destroyed = DestroyedWrapper<ManagedGameObject>("gone");
    ManagedGameObject* unbound = UnboundWrapper<ManagedGameObject>();
    ManagedObject* wrappers[] = {nullptr, destroyed, unbound};
    // Counted once the wrappers exist, because making the destroyed one creates and removes a
    // native object. The log capture starts here for the same reason.
    const size_t liveBefore = GetLiveObjectCount();
    LogCapture capture;
    for (ManagedObject* wrapper : wrappers)
    {
        ManagedObject::Destroy(wrapper);
        ManagedObject::Destroy(wrapper, 2.0f);
        ManagedObject::DestroyImmediate(wrapper);
        ManagedObject::DestroyImmediate(wrapper, true);
    }
    // Destroy takes effect after the call, so frames have to run before an empty log and an
    // unchanged count prove anything.
    RunFrames(3);
    // The streamed text is evaluated only when the check fails, and then there is a first entry to
    // read.
    EXPECT_TRUE(capture.entries().empty()) << capture.entries().front().message;
    EXPECT_EQ(GetLiveObjectCount(), liveBefore);
}

// Measures the lifetime in whole frames and looks the object up by its ID, since the native
// pointer may not be used once the object is gone.
TEST_F(ObjectIcalls, DestroyHappensAfterTheCallAndAfterTheDelay)
{
    struct Case
    {
        float delay;
        int framesStillAlive; // 0.1 s frames after the call that find the object alive
    };
    // With 0.1 s frames a delay of 0.35 s leaves the object alive at 0.1, 0.2 and 0.3 s and gone
    // at 0.4 s, hence 3. The delay lies between two frame ends, so rounding of the time cannot
    // shift the count. A negative delay acts like 0: the first frame removes the object.
    const Case cases[] = {{0.0f, 0}, {-1.0f, 0}, {0.35f, 3}};
    for (const Case& c : cases)
    {
        GameObject* native = NewGameObject("doomed");
        // Read while the object lives; after the loop the pointer dangles and this number is all
        // that identifies it.
        const int32_t id = native->GetInstanceID();
        ManagedGameObject* wrapper = Wrap<ManagedGameObject>(native);
        ManagedObject::Destroy(wrapper, c.delay);
        EXPECT_TRUE(IsAlive(id)) << "delay " << c.delay << ": never destroyed inside the call";
        int frames = 0;
        // The limit of 20 frames, 2 s in all, ends the loop if the object is never destroyed. The
        // frame that removes it is not counted.
        while (IsAlive(id) && frames < 20)
        {
            RunFrame(0.1);
            if (IsAlive(id))
                ++frames;
        }
        EXPECT_FALSE(IsAlive(id)) << "delay " << c.delay;
        EXPECT_EQ(frames, c.framesStillAlive) << "delay " << c.delay;
        // The managed wrapper outlives its native object. Destruction clears the cached pointer,
        // which is why the ID reads 0 afterwards and not the old value.
        EXPECT_EQ(wrapper->m_CachedPtr, nullptr);
        EXPECT_EQ(wrapper->GetInstanceID(), 0);
    }
}

// Builds parent, child and grandchild with one script each, then checks how far down an undelayed
// Destroy of the parent switches scripts off inside the call itself.
TEST_F(ObjectIcalls, DestroyWithoutDelayDisablesTheScriptsAtOnce)
{
    MonoBehaviour* own = NewScript("parent");
    ASSERT_NE(own, nullptr);
    GameObject* parent = own->GetGameObjectPtr();
    GameObject* child = NewGameObject("child");
    MonoBehaviour* childScript = AddScript(*child, ObjectProbeScript::ManagedClass());
    GameObject* grandChild = NewGameObject("grandchild");
    MonoBehaviour* grandChildScript = AddScript(*grandChild, ObjectProbeScript::ManagedClass());
    ASSERT_NE(childScript, nullptr);
    ASSERT_NE(grandChildScript, nullptr);
    ASSERT_TRUE(TransformSetParent(*TransformOf(child), TransformOf(parent),
                                   TransformSetParentMode::kLocalPositionStays));
    ASSERT_TRUE(TransformSetParent(*TransformOf(grandChild), TransformOf(child),
                                   TransformSetParentMode::kLocalPositionStays));

    // No frame runs after this call, so all three scripts still exist and their enabled flags can
    // be read through the native pointers.
    ManagedObject::Destroy(Wrap(parent));
    EXPECT_FALSE(own->GetEnabled());
    EXPECT_FALSE(childScript->GetEnabled()) << "one level down";
    // Marks the depth of the rule: scripts on the object and on its direct children are disabled,
    // deeper ones keep their state until the destruction itself.
    EXPECT_TRUE(grandChildScript->GetEnabled()) << "not two";
    EXPECT_TRUE(IsAlive(parent->GetInstanceID()));
}

// Every form of destruction has to respect the flag, including the one that is allowed to destroy
// assets.
TEST_F(ObjectIcalls, ARefusedDestroyLogsAndKeepsTheObject)
{
    struct Case
    {
        const char* label;
        // The lambdas capture nothing, so they convert to plain function pointers and the table
        // needs no std::function.
        void (*destroy)(ManagedObject*);
    };
    const Case cases[] = {
        {"Destroy", [](ManagedObject* o) { ManagedObject::Destroy(o); }},
        {"Destroy with delay", [](ManagedObject* o) { ManagedObject::Destroy(o, 0.1f); }},
        {"DestroyImmediate", [](ManagedObject* o) { ManagedObject::DestroyImmediate(o); }},
        {"DestroyImmediate of assets", [](ManagedObject* o) { ManagedObject::DestroyImmediate(o, true); }},
    };
    for (const Case& c : cases)
    {
        GameObject* native = NewGameObject("Keeper");
        native->SetHideFlags(kHideFlagDontDestroyFromScript);
        const int32_t id = native->GetInstanceID();
        // A new capture for each case, so the count below belongs to one call only.
        LogCapture capture;
        c.destroy(Wrap(native));
        // Three frames of 0.1 s pass the 0.1 s delay of the second case, so a delayed destruction
        // has come due and been refused as well.
        RunFrames(3, 0.1);
        EXPECT_TRUE(IsAlive(id)) << c.label;
        // Exactly one message: the refusal is not logged again in the frames that follow.
        EXPECT_EQ(capture.Count("Destroying object \"Keeper\" is not allowed at this time."), 1u) << c.label;
        // Drops the flag once the case is checked, so that nothing refuses the object's
        // destruction any longer.
        native->SetHideFlags(0);
    }
}

// ---- Hide flags ----

TEST_F(ObjectIcalls, HideFlagsKeepTheLowSevenBits)
{
    struct Case
    {
        int32_t set;
        int32_t read;
    };
    // The stored value is the given one and 127. 200 is 128 + 64 + 8, loses the 128 and reads 72;
    // 128 alone reads 0; -1 has all bits set and reads 127. Values up to 127 come back unchanged.
    const Case cases[] = {{200, 72}, {0, 0}, {61, 61}, {127, 127}, {128, 0}, {-1, 127}, {64 | 4, 68}};
    GameObject* native = NewGameObject("flags");
    ManagedObject* wrapper = Wrap(native);
    for (const Case& c : cases)
    {
        wrapper->set_hideFlags(static_cast<HideFlags>(c.set));
        EXPECT_EQ(static_cast<int32_t>(wrapper->get_hideFlags()), c.read) << c.set;
        // The native flags are compared too, so the managed getter cannot be the only place where
        // the high bits disappear.
        EXPECT_EQ(static_cast<int32_t>(native->GetHideFlags()), c.read) << c.set;
    }
    // The last case leaves 68 on the object; this puts it back to no flags.
    native->SetHideFlags(0);

    ManagedObject* destroyed = DestroyedWrapper<ManagedObject>("gone");
    // Destroy ignores a gone object, but reading or writing its flags raises an exception.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { destroyed->get_hideFlags(); })),
              "System.NullReferenceException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { destroyed->set_hideFlags(HideFlags::DontSave); })),
              "System.NullReferenceException");
}

// ---- Text form ----

TEST_F(ObjectIcalls, ToStringNamesTheObjectAndItsType)
{
    // The script is given no name of its own, so "Runner" in its text can only come from the game
    // object it sits on. The transform of "Cube" works the same way.
    MonoBehaviour* script = NewScript("Runner");
    ASSERT_NE(script, nullptr);
    GameObject* cube = NewGameObject("Cube");
    TextAsset* notes = NewAsset<TextAsset>("notes");
    struct Case
    {
        const char* label;
        ManagedObject* wrapper;
        const char* text;
    };
    // The form is the name followed by the type in parentheses. Wrappers without a native object,
    // destroyed or never bound, give the bare word "null" and raise nothing.
    const Case cases[] = {
        {"destroyed", DestroyedWrapper<ManagedObject>("gone"), "null"},
        {"unbound", UnboundWrapper<ManagedGameObject>(), "null"},
        {"game object", Wrap(cube), "Cube (RazezAraruz.GameObject)"},
        {"transform", Wrap(TransformOf(cube)), "Cube (RazezAraruz.Transform)"},
        {"script behaviour", Wrap(script), "Runner (ObjectProbeScript)"},
        {"asset", BindPlainWrapper(notes), "notes (RazezAraruz.TextAsset)"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Utf8(c.wrapper->ToString()), c.text) << c.label;
        // The runtime's own formatting (string.Format, Debug.Log of an object) reaches the same text.
        EXPECT_EQ(Utf8(scripting::ObjectToString(c.wrapper)), c.text) << c.label;
    }
    core::string out(kMemString);
    // The old content shows that the output is replaced: appending would give "stalenull", and an
    // early return would leave "stale".
    out.assign("stale");
    ObjectToDebugString(out, nullptr);
    EXPECT_STREQ(out.c_str(), "null");
}

// ---- Names ----

TEST_F(ObjectIcalls, NamesReadAndWriteThroughTheObject)
{
    GameObject* named = NewGameObject("before");
    ManagedObject* wrapper = Wrap(named);
    EXPECT_EQ(Utf8(wrapper->get_name()), "before");

    struct Case
    {
        const char* set;
        const char* read;
    };
    // The literal is split after \x9F because a hex escape takes every hex digit that follows, and
    // the next letter, e, is one. Joined, it would read \x9Fe, a value too large for a char. A
    // null name is stored as an empty one.
    const Case cases[] = {{"after", "after"},
                          {nullptr, ""},
                          {"", ""},
                          {"gr\xC3\xBC\xC3\x9F"
                           "e",
                           "gr\xC3\xBC\xC3\x9F"
                           "e"}};
    for (const Case& c : cases)
    {
        // Written through the managed setter and read back from both sides, so a mistake in
        // converting one direction cannot be hidden by the same mistake in the other.
        wrapper->set_name(Text(c.set));
        EXPECT_STREQ(named->GetName(), c.read) << (c.set != nullptr ? c.set : "(null)");
        ScriptingStringPtr read = wrapper->get_name();
        // Holds after a null was set as well: the getter answers an empty managed string, never
        // the null that went in.
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Utf8(read), c.read);
    }

    // An asset that was never named answers "", not null.
    ManagedObject* asset = BindPlainWrapper(NewObjectOfType(TextAsset::GetClassRuntimeType()));
    ScriptingStringPtr unnamed = asset->get_name();
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(scripting::StringLength(unnamed), 0);
    asset->set_name(Text("named"));
    EXPECT_EQ(Utf8(asset->get_name()), "named");

    ManagedObject* destroyed = DestroyedWrapper<ManagedObject>("gone");
    // ToString answers "null" for the same kind of wrapper, while both name accessors raise.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { destroyed->get_name(); })),
              "System.NullReferenceException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { destroyed->set_name(Text("x")); })),
              "System.NullReferenceException");
}

// ---- DontDestroyOnLoad ----

bool IsKeptAcrossLoads(Transform* transform)
{
    // Only the roots of the kept scene are compared, so a transform that sits below a kept root
    // answers false.
    dynamic_array<Transform*> roots(kMemTempAlloc);
    GetSceneManager().GetDontDestroyOnLoadScene().GetRoots(roots);
    for (Transform* root : roots)
        if (root == transform)
            return true;
    return false;
}

// The target may be a game object or a component on one, and what moves is the root game object's
// transform. A child is refused with a warning, and assets are accepted silently with nothing to
// move.
TEST_F(ObjectIcalls, DontDestroyOnLoadKeepsRootsWarnsForChildrenAndIgnoresAssets)
{
    // Used to count log entries, so the wording, "only work" included, has to stay the same as
    // what the engine logs.
    constexpr const char* kWarning =
        "DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.";
    GameObject* root = NewGameObject("root");
    GameObject* rootOfScript = NewGameObject("rootOfScript");
    MonoBehaviour* script = AddScript(*rootOfScript, ObjectProbeScript::ManagedClass());
    ASSERT_NE(script, nullptr);
    GameObject* child = NewGameObject("child");
    ASSERT_TRUE(TransformSetParent(*TransformOf(child), TransformOf(root),
                                   TransformSetParentMode::kLocalPositionStays));
    TextAsset* text = NewAsset<TextAsset>("text");
    Sprite* sprite = NewAsset<Sprite>("sprite");
    struct Case
    {
        const char* label;
        ManagedObject* target;
        Transform* moved; // the transform that must end in the kept scene, or null
        Transform* stays; // one that must not
        size_t warnings;
    };
    // The order matters: the child is tried first, while its root is still outside the kept scene.
    // The next case moves that root.
    const Case cases[] = {
        {"child game object", Wrap(child), nullptr, TransformOf(child), 1},
        {"root game object", Wrap(root), TransformOf(root), nullptr, 0},
        {"script on a root", Wrap(script), TransformOf(rootOfScript), nullptr, 0},
        {"text asset", BindPlainWrapper(text), nullptr, nullptr, 0},
        {"sprite", BindPlainWrapper(sprite), nullptr, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        ManagedObject::DontDestroyOnLoad(c.target);
        EXPECT_EQ(capture.Count(kWarning), c.warnings) << c.label;
        // Compares the total as well, so a case that expects no warning fails on any other
        // message.
        EXPECT_EQ(capture.entries().size(), c.warnings) << c.label << ": nothing else is logged";
        if (c.moved != nullptr)
        {
            EXPECT_TRUE(IsKeptAcrossLoads(c.moved)) << c.label;
        }
        if (c.stays != nullptr)
        {
            EXPECT_FALSE(IsKeptAcrossLoads(c.stays)) << c.label;
            // The refusal must not detach the child to make it a root either.
            EXPECT_EQ(c.stays->GetParent(), TransformOf(root)) << c.label;
        }
    }
    // Null and destroyed targets raise here, whereas Destroy lets both pass in silence.
    ManagedObject* nothing = nullptr;
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { ManagedObject::DontDestroyOnLoad(nothing); })),
              "System.NullReferenceException");
    ManagedObject* destroyed = DestroyedWrapper<ManagedObject>("gone");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { ManagedObject::DontDestroyOnLoad(destroyed); })),
              "System.NullReferenceException");
}

// ---- Lookups ----

TEST_F(ObjectIcalls, FindObjectFromInstanceIDAnswersTheLiveObjectsWrapper)
{
    GameObject* live = NewGameObject("live");
    ManagedObject* liveWrapper = Wrap(live);
    GameObject* gone = NewGameObject("gone");
    // Taken before the destruction on the next line, after which the object can no longer be
    // asked.
    const int32_t goneID = gone->GetInstanceID();
    DestroyObjectImmediately(gone, true);
    MonoBehaviour* script = NewScript("scripted");
    ASSERT_NE(script, nullptr);
    struct Case
    {
        const char* label;
        int32_t id;
        ManagedObject* expected;
    };
    // The expected values are wrappers and are compared by pointer, so the lookup has to answer
    // the existing managed object and not a second one for the same native object. IDs without a
    // live object give null and no exception.
    const Case cases[] = {
        {"live game object", live->GetInstanceID(), liveWrapper},
        {"its transform", TransformOf(live)->GetInstanceID(), Wrap(TransformOf(live))},
        {"script behaviour", script->GetInstanceID(), Wrap(script)},
        {"destroyed", goneID, nullptr},
        {"zero", 0, nullptr},
        {"never used", -2'000'000'000, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ManagedObject::FindObjectFromInstanceID(c.id), c.expected) << c.label;
}

// The inactive and the hidden object are created between the two expected ones. The search must
// leave both out, and the order of its result follows the instance IDs.
TEST_F(ObjectIcalls, FindObjectsOfTypeTakesActiveSceneObjectsInIDOrder)
{
    GameObject* first = NewGameObject("first");
    GameObject* inactive = NewGameObject("inactive");
    GameObjectSetActive(*inactive, false);
    GameObject* hidden = NewGameObject("hidden");
    // This flag on an active object is enough to keep it out of the search; it is cleared again
    // below.
    hidden->SetHideFlags(4);
    GameObject* second = NewGameObject("second");
    scripting::Array* found =
        ManagedObject::FindObjectsOfType(scripting::ClassGetSystemType(ManagedGameObject::ManagedClass()));
    std::vector<Object*> natives;
    for (size_t i = 0; i < scripting::ArrayLength(found); ++i)
        natives.push_back(NativePtrFromManagedObject(scripting::ArrayGetReference(found, i)));
    std::vector<Object*> expected{first, second};
    // IDs need not rise in the order of creation, so the expected order is worked out from the IDs
    // themselves.
    if (first->GetInstanceID() > second->GetInstanceID())
        std::swap(expected[0], expected[1]);
    // Comparing the whole list shows at once that nothing is missing, doubled or extra.
    EXPECT_EQ(natives, expected);
    // The single lookup answers the first entry of the ordered list, the object with the lowest
    // ID.
    EXPECT_EQ(
        ManagedObject::FindObjectOfType(scripting::ClassGetSystemType(ManagedGameObject::ManagedClass())),
        Wrap(expected[0]));

    // The generic forms over the same objects: a new array of T; the transforms of the active objects.
    scripting::Array* typed = ManagedObject::FindObjectsOfType<ManagedGameObject>();
    ASSERT_NE(typed, nullptr);
    // The array must be a GameObject array by its own class, not an Object array that happens to
    // hold game objects.
    EXPECT_EQ(scripting::ObjectGetClass(typed),
              scripting::ArrayClassOf(ManagedGameObject::ManagedClass(), 1));
    // Asserted, because the loop below reads entries 0 and 1 without asking for the length again.
    ASSERT_EQ(scripting::ArrayLength(typed), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(NativePtrFromManagedObject(scripting::ArrayGetReference(typed, i)), expected[i]) << i;
    EXPECT_EQ(ManagedObject::FindObjectOfType<ManagedGameObject>(), Wrap(expected[0]));
    scripting::Array* transforms = ManagedObject::FindObjectsOfType<ManagedTransform>();
    ASSERT_NE(transforms, nullptr);
    // Transforms are traced back to their game objects, and only membership is checked; whether
    // the hidden object's transform is found is left open.
    std::vector<Object*> owners;
    for (size_t i = 0; i < scripting::ArrayLength(transforms); ++i)
        owners.push_back(
            static_cast<Transform*>(NativePtrFromManagedObject(scripting::ArrayGetReference(transforms, i)))
                ->GetGameObjectPtr());
    auto holds = [&](Object* owner)
    { return std::find(owners.begin(), owners.end(), owner) != owners.end(); };
    EXPECT_TRUE(holds(first) && holds(second)) << "the transforms of the active objects";
    EXPECT_FALSE(holds(inactive)) << "not the transform of an inactive object";
    hidden->SetHideFlags(0);

    LogCapture capture;
    EXPECT_EQ(ManagedObject::FindObjectsOfType(nullptr), nullptr);
    // Counted before the next null lookup, which writes to the same capture.
    EXPECT_EQ(capture.Count("FindAllObjectsOfType: Invalid Type"), 1u);
    EXPECT_EQ(ManagedObject::FindObjectOfType(nullptr), nullptr);
    // A type outside the Object hierarchy gives null with a message, not an empty array.
    EXPECT_EQ(ManagedObject::FindObjectsOfType(scripting::ClassGetSystemType(scripting::StringClass())),
              nullptr);
    EXPECT_EQ(
        capture.Count("FindAllObjectsOfType: The type has to be derived from RazezAraruz.Object. Type is "
                      "String."),
        1u);
}

// ---- Copies ----

TEST_F(ObjectIcalls, InstantiateCopiesUnderTheParentOrInPlace)
{
    GameObject* original = NewGameObject("Crate");
    TransformOf(original)->SetPosition(Vector3f(1, 2, 3));
    GameObject* parent = NewGameObject("Shelf");
    // The offset on x alone tells the two parenting modes apart: local values kept under this
    // parent give 10 + 1 = 11, a kept world pose leaves x at 1.
    TransformOf(parent)->SetPosition(Vector3f(10, 0, 0));
    ManagedGameObject* source = Wrap<ManagedGameObject>(original);
    ManagedTransform* parentWrapper = Wrap<ManagedTransform>(TransformOf(parent));
    GameObject* doomed = NewGameObject("goneParent");
    // The wrapper has to be fetched while the transform exists; the destruction on the next line
    // leaves it without a native object.
    ManagedTransform* goneParent = Wrap<ManagedTransform>(TransformOf(doomed));
    DestroyObjectImmediately(doomed, true);

    struct Case
    {
        const char* label;
        ManagedObject* copy;
        Transform* expectedParent;
        Vector3f expectedPosition;
    };
    ManagedObject* plain = ManagedObject::Instantiate(source);
    // Copies do not come from the fixture's own makers, so each one is handed to Track right away,
    // before a failed assertion can end the test.
    Track(plain);
    ManagedObject* local = ManagedObject::Instantiate(source, parentWrapper, false);
    Track(local);
    ManagedObject* world = ManagedObject::Instantiate(source, parentWrapper, true);
    Track(world);
    // The managed call treats a destroyed parent like no parent and makes a plain copy. The
    // internal call beneath it raises for the same parent, as the next test shows.
    ManagedObject* goneParentCopy = ManagedObject::Instantiate(source, goneParent, true);
    Track(goneParentCopy);
    ManagedObject* placed = ManagedObject::Instantiate(source, RazezAraruz::Vector3{4, 5, 6},
                                                       RazezAraruz::Quaternion{0, 0, 0, 1});
    Track(placed);
    ManagedGameObject* typed = ManagedObject::Instantiate<ManagedGameObject>(source);
    Track(typed);
    ManagedGameObject* typedPlaced = ManagedObject::Instantiate<ManagedGameObject>(
        source, RazezAraruz::Vector3{7, 8, 9}, RazezAraruz::Quaternion{0, 0, 0, 1});
    Track(typedPlaced);
    // Without the flag this overload keeps local values, so x becomes 11 as in the call that
    // passes false.
    ManagedGameObject* typedUnder = ManagedObject::Instantiate<ManagedGameObject>(source, parentWrapper);
    Track(typedUnder);
    ManagedGameObject* typedUnderWorld =
        ManagedObject::Instantiate<ManagedGameObject>(source, parentWrapper, true);
    Track(typedUnderWorld);
    const Case cases[] = {
        {"plain", plain, nullptr, Vector3f(1, 2, 3)},
        {"keeping local values", local, TransformOf(parent), Vector3f(11, 2, 3)},
        {"keeping the world pose", world, TransformOf(parent), Vector3f(1, 2, 3)},
        {"destroyed parent: a plain copy", goneParentCopy, nullptr, Vector3f(1, 2, 3)},
        {"placed", placed, nullptr, Vector3f(4, 5, 6)},
        {"typed", typed, nullptr, Vector3f(1, 2, 3)},
        {"typed and placed", typedPlaced, nullptr, Vector3f(7, 8, 9)},
        {"typed under the parent: local values kept", typedUnder, TransformOf(parent), Vector3f(11, 2, 3)},
        {"typed under the parent: world pose kept", typedUnderWorld, TransformOf(parent), Vector3f(1, 2, 3)},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.copy, nullptr) << c.label;
        auto* copy = static_cast<GameObject*>(NativePtrFromManagedObject(c.copy));
        ASSERT_NE(copy, nullptr) << c.label;
        EXPECT_NE(copy, original) << c.label;
        // All copies are made from the original and not from one another, so the suffix appears
        // once.
        EXPECT_STREQ(copy->GetName(), "Crate(Clone)") << c.label;
        Transform* transform = TransformOf(copy);
        EXPECT_EQ(transform->GetParent(), c.expectedParent) << c.label;
        const Vector3f position = transform->GetPosition();
        // A kept world pose is converted to local values and back, so positions are compared with
        // a small tolerance.
        EXPECT_NEAR(position.x, c.expectedPosition.x, 1e-4f) << c.label;
        EXPECT_NEAR(position.y, c.expectedPosition.y, 1e-4f) << c.label;
        EXPECT_NEAR(position.z, c.expectedPosition.z, 1e-4f) << c.label;
    }
}

// Runs refused copies through the managed overloads and, for a bad parent, through the internal
// call directly, because the managed side does not pass a destroyed parent on.
TEST_F(ObjectIcalls, InstantiateChecksTheSourceThenTheParent)
{
    GameObject* original = NewGameObject("Source");
    GameObject* parent = NewGameObject("Parent");
    ManagedGameObject* source = Wrap<ManagedGameObject>(original);
    ManagedTransform* parentWrapper = Wrap<ManagedTransform>(TransformOf(parent));
    ManagedGameObject* goneSource = DestroyedWrapper<ManagedGameObject>("Source");
    // The transform of a destroyed game object.
    GameObject* doomed = NewGameObject("Doomed");
    ManagedTransform* goneParent = Wrap<ManagedTransform>(TransformOf(doomed));
    DestroyObjectImmediately(doomed, true);
    // Never bound to a native object, yet placing it is expected to raise ArgumentException and
    // not NullReferenceException: its class is rejected before its native object is needed.
    ManagedObject* scriptable = UnboundWrapper<RazezAraruz::ScriptableObject>();

    // The internal call itself: the object to copy is checked before the parent.
    using CloneWithParent = ScriptingObjectPtr (*)(ScriptingObjectPtr, ScriptingObjectPtr, bool);
    // The lookup returns an untyped address, so the function type above has to match the internal
    // call's parameters exactly: two object references, then a bool.
    auto cloneWithParent = reinterpret_cast<CloneWithParent>(
        scripting::InternalCallLookup("RazezAraruz.Object::Internal_CloneSingleWithParent"));
    ASSERT_NE(cloneWithParent, nullptr);

    struct Case
    {
        const char* label;
        int which;
        const char* exception;
    };
    // A null source is an argument error whether or not a parent or position is given. A destroyed
    // source, although it compares equal to null, gets past that check and raises
    // NullReferenceException.
    const Case cases[] = {
        {"null source", 0, "System.ArgumentException"},
        {"null source with a parent", 1, "System.ArgumentException"},
        {"null source placed", 2, "System.ArgumentException"},
        {"destroyed source", 3, "System.NullReferenceException"},
        {"destroyed source with a parent", 4, "System.NullReferenceException"},
        {"scriptable object placed", 5, "System.ArgumentException"},
        {"destroyed parent at the call", 6, "System.NullReferenceException"},
        {"null parent at the call", 7, "System.NullReferenceException"},
        {"destroyed source and parent at the call", 8, "System.NullReferenceException"},
    };
    const RazezAraruz::Vector3 at{0, 0, 0};
    const RazezAraruz::Quaternion identity{0, 0, 0, 1};
    for (const Case& c : cases)
    {
        // The managed exception is caught and returned, so one case cannot stop the others. A call
        // that raises nothing fails the class name comparison below.
        ScriptingExceptionPtr raised = CatchManaged(
            [&]
            {
                switch (c.which)
                {
                    case 0:
                        ManagedObject::Instantiate(nullptr);
                        break;
                    case 1:
                        ManagedObject::Instantiate(nullptr, parentWrapper, true);
                        break;
                    case 2:
                        ManagedObject::Instantiate(nullptr, at, identity);
                        break;
                    case 3:
                        ManagedObject::Instantiate(goneSource);
                        break;
                    case 4:
                        ManagedObject::Instantiate(goneSource, parentWrapper, false);
                        break;
                    case 5:
                        ManagedObject::Instantiate(scriptable, at, identity);
                        break;
                    case 6:
                        cloneWithParent(source, goneParent, true);
                        break;
                    case 7:
                        cloneWithParent(source, nullptr, false);
                        break;
                    case 8:
                        cloneWithParent(goneSource, goneParent, false);
                        break;
                }
            });
        EXPECT_EQ(ExceptionClassName(raised), c.exception) << c.label;
    }
    // The live and the destroyed source share the name "Source", so a copy of either would show up
    // in this count.
    EXPECT_EQ(LiveObjectsNamed("Source(Clone)"), 0u) << "nothing was copied";
}

// ---- Identity ----

TEST_F(ObjectIcalls, WrappersCompareByReferenceAndGoneOnesEqualNull)
{
    ManagedObject* live = Wrap(NewGameObject("live"));
    ManagedObject* other = Wrap(NewGameObject("other"));
    ManagedObject* goneA = DestroyedWrapper<ManagedObject>("a");
    ManagedObject* goneB = DestroyedWrapper<ManagedObject>("b");
    struct Case
    {
        const char* label;
        ManagedObject* left;
        ManagedObject* right;
        bool equal;
    };
    // Equality with null is not transitive: each gone wrapper equals null from either side, but
    // two different gone wrappers are unequal. Code must not treat all destroyed objects as one
    // value.
    const Case cases[] = {
        {"null, null", nullptr, nullptr, true}, {"live, null", live, nullptr, false},
        {"null, live", nullptr, live, false},   {"live, itself", live, live, true},
        {"live, other", live, other, false},    {"gone, null", goneA, nullptr, true},
        {"null, gone", nullptr, goneA, true},   {"gone, other gone", goneA, goneB, false},
        {"gone, itself", goneA, goneA, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ManagedObject::op_Equality(c.left, c.right), c.equal) << c.label;
        EXPECT_EQ(ManagedObject::op_Inequality(c.left, c.right), !c.equal) << c.label;
    }
    // The conversion to bool asks whether the native object is alive, so a gone wrapper is false
    // although the reference itself is not null.
    EXPECT_TRUE(ManagedObject::op_Implicit(live));
    EXPECT_FALSE(ManagedObject::op_Implicit(goneA));
    EXPECT_FALSE(ManagedObject::op_Implicit(nullptr));
    EXPECT_TRUE(goneA->Equals(nullptr));
    EXPECT_TRUE(goneA->Equals(goneA));
    EXPECT_FALSE(goneA->Equals(goneB));
    // A string is no RazezAraruz.Object. If a failed cast were simply compared as null, a gone
    // wrapper would equal it; the answer must be false.
    EXPECT_FALSE(goneA->Equals(Text("a string")));
    EXPECT_FALSE(live->Equals(nullptr));
}

// ---- Instance ID ----

TEST_F(ObjectIcalls, TheInstanceIDIsReadAtTheOffsetTheEngineReports)
{
    // The ID lies directly behind one pointer at the start of the native object, at byte 8 where
    // pointers have 8 bytes. Managed code reads it there without calling the engine, so moving the
    // field breaks every managed ID.
    EXPECT_EQ(GetOffsetOfInstanceIDInCPlusPlusObject(), static_cast<int32_t>(sizeof(void*)));
    using OffsetCall = int32_t (*)();
    // Found by name and cast from an untyped address; the function type has to stay that of the
    // internal call, no arguments and a 32-bit result.
    auto reported = reinterpret_cast<OffsetCall>(
        scripting::InternalCallLookup("RazezAraruz.Object::GetOffsetOfInstanceIDInCPlusPlusObject"));
    ASSERT_NE(reported, nullptr);
    EXPECT_EQ(reported(), static_cast<int32_t>(kObjectInstanceIDOffset));

    MonoBehaviour* script = NewScript("withScript");
    ASSERT_NE(script, nullptr);
    GameObject* gameObject = script->GetGameObjectPtr();
    TextAsset* text = NewAsset<TextAsset>("text");
    Object* natives[] = {gameObject, TransformOf(gameObject), script, text};
    // Same order as the native objects above, since the loop pairs the two arrays by index.
    ManagedObject* wrappers[] = {Wrap(gameObject), Wrap(TransformOf(gameObject)), Wrap(script),
                                 BindPlainWrapper(text)};
    for (size_t i = 0; i < std::size(natives); ++i)
    {
        EXPECT_EQ(wrappers[i]->GetInstanceID(), natives[i]->GetInstanceID()) << natives[i]->GetClassName();
        // Zero is the answer of a wrapper without a native object, so a live object must give
        // something else.
        EXPECT_NE(wrappers[i]->GetInstanceID(), 0);
    }
    // Once read, the offset is the class's static, so later reads make no call.
    auto* statics = scripting::StaticsOf<ManagedObject, RazezAraruz::ObjectStatics>();
    ASSERT_NE(statics, nullptr);
    EXPECT_EQ(statics->InstanceIDOffset, static_cast<int32_t>(kObjectInstanceIDOffset));
    ManagedObject* gone = DestroyedWrapper<ManagedObject>("gone");
    // Without a native pointer there is no memory to read at the offset, so both kinds of empty
    // wrapper answer 0 and raise nothing.
    EXPECT_EQ(gone->GetInstanceID(), 0);
    EXPECT_EQ(UnboundWrapper<ManagedGameObject>()->GetInstanceID(), 0);
}
} // namespace
} // namespace enginetests
