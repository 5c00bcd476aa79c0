/*
 * These tests drive UI::RectTransform through the engine's own registration, message handler and
 * change dispatch. The fixture builds the object tables and type registry for each test and takes
 * them down again, installing a fake services table in between. Tests build small hierarchies with
 * Screen, Rect and Node, change them through the setters or plain transform moves, then compare
 * stored values, rects and local positions. Messages land in gReceived and service calls in
 * FakeEngine. Both are process-wide, so TearDown empties them and tests clear them after their own
 * setup, which also sends messages.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Tests/LogCapture.h"

using UI::RectTransform;
using UI::RectTransformRect;

namespace
{
// Records the rect-transform messages its game object receives, as "message name".
class RectRecorder : public Component
{
    DECLARE_OBJECT_CLASS(RectRecorder, Component)
public:
    RectRecorder(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(RectRecorder, 9311, "", kObjectClassNone)

std::vector<std::string> gReceived;
// Builds entries such as "OnRectTransformDimensionsChange Panel": message name, one space, game
// object name. Received and the literal expectations compare whole strings, so changing the format
// breaks them. The cast to Component holds because SetUp registers this callback for RectRecorder
// only.
void OnRecord(Object* receiver, int32_t messageID, MessageData&)
{
    gReceived.push_back(std::string(GetMessageIdentifierByID(messageID)->messageName) + " " +
                        static_cast<Component*>(receiver)->GetName());
}

// The engine seams as a recorder.
struct FakeEngine
{
    // The services table holds plain function pointers without a context argument, so the
    // recorder's state has to be static.
    static inline std::vector<int32_t> reapplied;
    static inline UI::RectTransformSpriteQuery query = UI::RectTransformSpriteQuery::kNoSpriteRenderer;
    static inline UI::RectTransformSpriteView sprite;
    // How many messages had been received at each reapply, to check the order against them.
    static inline std::vector<size_t> messagesBeforeReapply;
    static void Reapply(RectTransform& rect)
    {
        reapplied.push_back(rect.GetInstanceID());
        // Runs in step with reapplied: entry i is the length of gReceived when reapply i happened.
        // A value of 3 means three messages had been recorded before the call.
        messagesBeforeReapply.push_back(gReceived.size());
    }
    static UI::RectTransformSpriteQuery Query(GameObject&, UI::RectTransformSpriteView& out)
    {
        out = sprite;
        return query;
    }
};

// Steps through the bit pattern, so for a negative float a positive count moves away from zero.
// The sum is done in 64 bits so that negative counts work. The start value must not be zero when
// stepping down, as the pattern would wrap round.
float NextUlps(float f, int32_t ulps)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    bits = static_cast<uint32_t>(static_cast<int64_t>(bits) + ulps);
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// EXPECT_FLOAT_EQ allows 4 units in the last place per component, which leaves room for rounding
// in the rebuilt rect; the vector checks in the tests go through operator== instead.
void ExpectRect(const RectTransformRect& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

class RectTransformTest : public ::testing::Test
{
protected:
    // The order matters. Base classes are registered before the classes derived from them, and all
    // classes before the types are initialised. The handler is initialised before
    // CallRuntimeTypeInitializers, because the class initialise callbacks add message callbacks of
    // their own, and it is resolved only after they have run.
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Transform::RegisterTransformClass("Core"));
        ASSERT_TRUE(RectTransform::RegisterRectTransformClass("Core"));
        ASSERT_TRUE(RectRecorder::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        messages.assign(std::begin(list), std::end(list));
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize(Object::GetClassRuntimeType(), messages);
        // The two component messages are in the list so that they get numbered, but the recorder
        // does not listen to them; otherwise each added component could put entries into gReceived
        // and upset the exact comparisons.
        for (MessageIdentifier* m : list)
            if (m != &kDidAddComponent && m != &kDidRemoveComponent)
                handler.RegisterCallback(RectRecorder::GetClassRuntimeType(), *m, &OnRecord, nullptr);
        CallRuntimeTypeInitializers();
        handler.Resolve();
        // The installed table is not owned by the engine side and must outlive its installation,
        // so it is a fixture member and TearDown installs null before the fixture goes away.
        services.sendReapplyDrivenProperties = &FakeEngine::Reapply;
        services.querySprite = &FakeEngine::Query;
        UI::InstallRectTransformEngineServices(&services);
    }
    // Objects go first, while the types, messages and services they may use still exist; the
    // registry goes after the class clean-ups and the live object count.
    void TearDown() override
    {
        // A test may have lost a component already, for instance a transform that was replaced.
        // The ID map is asked whether the recorded ID still leads to the same pointer, and the
        // pointer itself is not dereferenced before that is known.
        for (size_t i = components.size(); i-- > 0;)
            if (InstanceIDMapFind(ids[i]) == components[i])
                DeleteObjectInternal(components[i]);
        for (size_t i = objects.size(); i-- > 0;)
            DeleteObjectInternal(objects[i]);
        UI::InstallRectTransformEngineServices(nullptr);
        CallRuntimeTypeCleanups();
        // Checks that nothing a test produced is left over, which is possible only while the
        // object tables still exist.
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        CleanupMessageHandler(GetMessageHandler());
        // The identifiers are statics that live longer than the fixture, so their numbers are
        // taken back for the next SetUp to number them afresh.
        for (MessageIdentifier* m : list)
            m->messageID = kMessageIDNotNumbered;
        DestroyObjectTablesAndTypeRegistry();
        // Swapping with an empty temporary gives back the vector's storage too, where clear()
        // would keep the capacity past the end of the test.
        std::vector<std::string>().swap(gReceived);
        std::vector<int32_t>().swap(FakeEngine::reapplied);
        std::vector<size_t>().swap(FakeEngine::messagesBeforeReapply);
        FakeEngine::query = UI::RectTransformSpriteQuery::kNoSpriteRenderer;
    }

    // Reset also matters for rect transforms beyond the default values: it marks them as fresh,
    // which is how the first awake can tell that one took over an existing transform's slot and
    // must keep its place. PostReset is not called here, so no sprite defaults are applied.
    template <class T>
    T* Produce()
    {
        T* object =
            static_cast<T*>(ProduceObjectFromType(Object::GetClassRuntimeType(), T::GetClassRuntimeType(), 0,
                                                  kMemBaseObject, kCreateObjectDefault));
        object->Reset();
        return object;
    }
    // The ID is stored beside the pointer while the component is alive, since TearDown cannot ask
    // a deleted component for it. Both vectors must grow together, as they share an index.
    void Keep(Component* c)
    {
        components.push_back(c);
        ids.push_back(c->GetInstanceID());
    }
    // Game objects are kept in creation order, so objects[0] is the one behind the first node a
    // test makes.
    GameObject* MakeGameObject(const char* name, bool active)
    {
        GameObject* go = Produce<GameObject>();
        go->SetName(name);
        objects.push_back(go);
        if (active)
            GameObjectSetActive(*go, 1);
        return go;
    }
    // A game object with a transform of class T (and a recorder), below parent with local values kept.
    template <class T>
    T* Node(const char* name, Transform* parent = nullptr, bool active = false)
    {
        // The transform is added before the recorder and before parenting, so the node has its
        // hierarchy place by then. Nodes are inactive unless asked otherwise, and the recorder
        // still receives the rect-transform messages on them.
        GameObject* go = MakeGameObject(name, active);
        T* t = Produce<T>();
        Keep(t);
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, t));
        RectRecorder* recorder = Produce<RectRecorder>();
        Keep(recorder);
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, recorder));
        if (parent != nullptr)
        {
            EXPECT_TRUE(TransformSetParent(*t, parent, TransformSetParentMode::kLocalPositionStays));
        }
        return t;
    }
    RectTransform* Rect(const char* name, Transform* parent = nullptr)
    {
        return Node<RectTransform>(name, parent);
    }
    // A rect transform whose own rect is (0, 0, 800, 600).
    RectTransform* Screen()
    {
        // Without a parent rect the anchors span nothing, so the size is the size delta alone, and
        // with pivot (0, 0) the rect starts at the transform's position. Points in the screen's
        // space can then be read as offsets from its lower-left corner.
        RectTransform* screen = Rect("Screen");
        UI::RectTransformSetPivot(*screen, Vector2f(0, 0));
        UI::RectTransformSetVector2B(*screen, Vector2f(800, 600));
        return screen;
    }
    size_t Received(const std::string& entry) const
    {
        size_t n = 0;
        for (const std::string& e : gReceived)
            n += e == entry;
        return n;
    }

    // The getters return const references, while the handler takes mutable pointers and TearDown
    // resets messageID through them. That is why the const is cast away.
    MessageIdentifier* list[7] = {
        &kDidAddComponent,
        &kDidRemoveComponent,
        const_cast<MessageIdentifier*>(&GetOnBeforeTransformParentChangedMessage()),
        const_cast<MessageIdentifier*>(&GetOnTransformParentChangedMessage()),
        const_cast<MessageIdentifier*>(&GetOnTransformChildrenChangedMessage()),
        const_cast<MessageIdentifier*>(&UI::GetOnRectTransformRemovedMessage()),
        const_cast<MessageIdentifier*>(&UI::GetOnRectTransformDimensionsChangeMessage())};
    dynamic_array<MessageIdentifier*> messages{kMemTempAlloc};
    UI::RectTransformEngineServices services;
    std::vector<Object*> objects;
    std::vector<Component*> components;
    std::vector<int32_t> ids;
};

TEST_F(RectTransformTest, DefaultsUnderAScreenSizedParent)
{
    RectTransform* screen = Screen();
    ExpectRect(UI::RectTransformGetRect(*screen), 0, 0, 800, 600);
    RectTransform* child = Rect("Child", screen);
    EXPECT_EQ(child->GetAnchoredPositionRaw(), Vector2f(0, 0));
    EXPECT_EQ(child->GetSizeDelta(), Vector2f(100, 100));
    // Both anchors at 0.5 give the point (400, 300) in the 800 x 600 parent. The pivot sits there,
    // and the corner is half the size away: 400 - 50 = 350 and 300 - 50 = 250.
    ExpectRect(child->GetRectInParentSpace(), 350, 250, 100, 100);
    ExpectRect(UI::RectTransformGetRect(*child), -50, -50, 100, 100);
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(400, 300, 0));
}

TEST_F(RectTransformTest, StretchedAnchorsSpanTheParentWhateverTheAnchoredPosition)
{
    RectTransform* screen = Screen();
    RectTransform* child = Rect("Child", screen);
    // The anchor setters leave the size delta alone, so the default (100, 100) has to be cleared
    // as well; otherwise the rect would come out at 900 x 700.
    UI::RectTransformSetVector2D(*child, Vector2f(0, 0));
    UI::RectTransformSetVector2E(*child, Vector2f(1, 1));
    UI::RectTransformSetVector2B(*child, Vector2f(0, 0));
    for (const Vector2f& anchored : {Vector2f(0, 0), Vector2f(37, -12), Vector2f(-400, 1000)})
    {
        UI::RectTransformSetVector2C(*child, anchored);
        const RectTransformRect r = UI::RectTransformGetRect(*child);
        EXPECT_FLOAT_EQ(r.width, 800) << anchored.x;
        EXPECT_FLOAT_EQ(r.height, 600) << anchored.x;
        // The pivot's rest position is the parent's centre (400, 300). For an anchored position of
        // (37, -12) the pivot is at (437, 288), and taking off half of 800 x 600 gives the corner
        // (37, -12).
        ExpectRect(child->GetRectInParentSpace(), anchored.x, anchored.y, 800, 600);
    }
}

TEST_F(RectTransformTest, MovingTheTransformUpdatesTheAnchoredPosition)
{
    RectTransform* screen = Screen();
    RectTransform* byGetter = Rect("A", screen);
    RectTransform* byLoop = Rect("B", screen);
    // Settles both rects first, so the moves below are the only changes waiting to be applied.
    UI::RectTransformGetRect(*byGetter);
    UI::RectTransformGetRect(*byLoop);
    byGetter->SetLocalPosition(Vector3f(410, 300, 0));
    byLoop->SetLocalPosition(Vector3f(410, 300, 0));
    EXPECT_EQ(byGetter->GetAnchoredPositionRaw(), Vector2f(0, 0)) << "nothing is recomputed before an update";
    EXPECT_EQ(UI::RectTransformGetAnchoredPosition(*byGetter), Vector2f(10, 0));
    // B has not been read since its move, so this call alone has to turn its new local position
    // into the anchored position: 410 - 400 = 10.
    RectTransform::ProcessGlobalChanges();
    EXPECT_EQ(byLoop->GetAnchoredPositionRaw(), Vector2f(10, 0));
    EXPECT_EQ(byLoop->GetLocalPosition(), Vector3f(410, 300, 0));
    ExpectRect(byLoop->GetRectInParentSpace(), 360, 250, 100, 100);
}

// A move made through the transform is applied by the next read of the rect whatever ran between:
// a read of a sibling (which applies its own pending changes only), the change dispatch handing
// the moves to another system (which rebuilds the hierarchy's combined mask from its slots), or a
// move of the parent as well (the pending changes are then applied from the parent down).
TEST_F(RectTransformTest, AMoveIsAppliedByTheNextReadWhateverRanBetween)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    int32_t other = dispatch.RegisterSystem("test world positions", TransformChangeMask::kWorldPosition);
    ASSERT_NE(other, kTransformChangeSystemNone);
    struct Case
    {
        const char* what;
        // A plain function pointer, to which only lambdas without captures convert, so the system
        // index is handed in as an argument.
        void (*between)(RectTransform& sibling, RectTransform& parent, RectTransform& moved, int32_t system);
    };
    const Case cases[] = {
        {"nothing", [](RectTransform&, RectTransform&, RectTransform&, int32_t) {}},
        {"a sibling read", [](RectTransform& sibling, RectTransform&, RectTransform&, int32_t)
         { UI::RectTransformGetRect(sibling); }},
        {"another system handed the moves",
         [](RectTransform&, RectTransform&, RectTransform&, int32_t system)
         {
             dynamic_array<TransformAccess> changed(kMemTempAlloc);
             // Proves that the other system really took the recorded moves; with an empty result
             // this case would be the same as "nothing".
             EXPECT_GT(GetTransformChangeDispatch().GetAndClearChangedTransforms(system, changed), 0u);
         }},
        {"the parent moved as well", [](RectTransform&, RectTransform& parent, RectTransform&, int32_t)
         { parent.SetLocalPosition(Vector3f(5, 5, 0)); }},
    };
    for (const Case& c : cases)
    {
        RectTransform* screen = Screen();
        RectTransform* sibling = Rect("Sibling", screen);
        RectTransform* moved = Rect("Moved", screen);
        UI::RectTransformGetRect(*sibling);
        UI::RectTransformGetRect(*moved);
        const TransformAccess access = moved->GetAccess();
        // Interest is set per slot. Without it the other system would have no moves of this
        // transform to collect.
        dispatch.SetSystemInterested(access.hierarchy, access.index, other, true);
        moved->SetLocalPosition(Vector3f(410, 300, 0));
        c.between(*sibling, *screen, *moved, other);
        // All cases share one answer, 410 - 400 = 10. Moving the parent does not alter it, because
        // the anchored position is measured in the parent's space.
        EXPECT_EQ(UI::RectTransformGetAnchoredPosition(*moved), Vector2f(10, 0)) << c.what;
        ExpectRect(UI::RectTransformGetRect(*moved), -50, -50, 100, 100);
    }
    dispatch.UnregisterSystem(&other);
}

TEST_F(RectTransformTest, WithoutARectParentTheRectIsCentredOnThePivot)
{
    Transform* plain = Node<Transform>("Plain");
    // Places the plain parent far from the origin. If its position leaked into the layout, the
    // second pass would differ from the one without a parent.
    plain->SetLocalPosition(Vector3f(1000, 1000, 0));
    for (Transform* parent : {static_cast<Transform*>(nullptr), plain})
    {
        RectTransform* rect = Rect("Lone", parent);
        UI::RectTransformSetVector2B(*rect, Vector2f(100, 50));
        UI::RectTransformSetVector2C(*rect, Vector2f(30, 20));
        Vector2f amin, amax;
        rect->GetAnchorPoints(amin, amax);
        EXPECT_EQ(amin, Vector2f(0, 0));
        EXPECT_EQ(amax, Vector2f(0, 0));
        // With both anchor points at (0, 0) the pivot is at the anchored position (30, 20), and
        // the corner at 30 - 50 = -20 and 20 - 25 = -5.
        ExpectRect(rect->GetRectInParentSpace(), -20, -5, 100, 50);
        ExpectRect(UI::RectTransformGetRect(*rect), -50, -25, 100, 50);
        EXPECT_EQ(rect->GetLocalPosition(), Vector3f(30, 20, 0));
    }
}

TEST_F(RectTransformTest, FloatToleranceOfTheSetters)
{
    struct Case
    {
        float a, b;
        bool equal;
    };
    // The limit is inclusive: 10 steps are equal, 11 are not. Values of different sign skip the
    // bit comparison, so 0.0 and -0.0 match, while the smallest denormals on either side of zero
    // do not, however close they are.
    const Case cases[] = {
        {0.5f, 0.5f, true},
        {0.5f, NextUlps(0.5f, 10), true},
        {0.5f, NextUlps(0.5f, -10), true},
        {0.5f, NextUlps(0.5f, 11), false},
        {0.0f, -0.0f, true},
        {1e-45f, -1e-45f, false},
        {-2.0f, NextUlps(-2.0f, 7), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI::RectTransformFloatsNearlyEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
}

TEST_F(RectTransformTest, PivotOrAnchorWithinTenUlpsChangesNothingAndSendsNoMessage)
{
    RectTransform* screen = Screen();
    RectTransform* child = Rect("Child", screen);
    UI::RectTransformGetRect(*child);
    const Vector3f position = child->GetLocalPosition();
    gReceived.clear();
    // One component lies exactly 10 steps above the stored 0.5 and the other 10 below. The pivot
    // and both anchors default to 0.5, so one value serves all three setters.
    const Vector2f nearPivot(NextUlps(0.5f, 10), NextUlps(0.5f, -10));
    UI::RectTransformSetPivot(*child, nearPivot);
    UI::RectTransformSetVector2D(*child, nearPivot);
    UI::RectTransformSetVector2E(*child, nearPivot);
    EXPECT_EQ(child->GetPivot(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(child->GetAnchorMin(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(child->GetAnchorMax(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(child->GetLocalPosition(), position);
    EXPECT_TRUE(gReceived.empty());

    UI::RectTransformSetPivot(*child, Vector2f(0, 0));
    EXPECT_EQ(child->GetPivot(), Vector2f(0, 0));
    // The size stays 100 x 100, but the rect's corner moves from (-50, -50) to (0, 0), and that
    // alone is enough for the message.
    EXPECT_EQ(Received("OnRectTransformDimensionsChange Child"), 1u);
    ExpectRect(child->GetCachedRect(), 0, 0, 100, 100);
}

TEST_F(RectTransformTest, SizeChangesReachChildrenAndSendDimensionMessages)
{
    RectTransform* screen = Screen();
    RectTransform* panel = Rect("Panel", screen);
    RectTransform* fill = Rect("Fill", panel);
    UI::RectTransformSetVector2D(*fill, Vector2f(0, 0));
    UI::RectTransformSetVector2E(*fill, Vector2f(1, 1));
    UI::RectTransformSetVector2B(*fill, Vector2f(-10, -10));
    ExpectRect(UI::RectTransformGetRect(*fill), -45, -45, 90, 90);
    gReceived.clear();
    UI::RectTransformSetVector2B(*panel, Vector2f(300, 200));
    // Reads the cached rect rather than the getter, which could recompute it, to show that the
    // panel's setter has already updated the child: 300 - 10 = 290 and 200 - 10 = 190, with the
    // corner at minus half of each. The vector below also fixes the order, child before parent.
    ExpectRect(fill->GetCachedRect(), -145, -95, 290, 190);
    EXPECT_EQ(gReceived, (std::vector<std::string>{"OnRectTransformDimensionsChange Fill",
                                                   "OnRectTransformDimensionsChange Panel"}));
}

TEST_F(RectTransformTest, ReparentingUnderARectParentLaysTheRectOut)
{
    RectTransform* screen = Screen();
    RectTransform* rect = Rect("Moved");
    UI::RectTransformGetRect(*rect);
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(0, 0, 0));
    gReceived.clear();
    ASSERT_TRUE(TransformSetParent(*rect, screen, TransformSetParentMode::kLocalPositionStays));
    // The local position changes although the mode keeps local values: the anchored position (0,
    // 0) is what stays, and it now refers to the centre of the screen.
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(400, 300, 0));
    // The layout is finished inside TransformSetParent and not left for the next read.
    EXPECT_FALSE(rect->IsRectDirty());
    // The bits belong to a slot in a hierarchy, and joining the screen's hierarchy gives the rect
    // a different one, so they have to be set there too.
    EXPECT_TRUE(TransformHierarchyChangeDispatch::GetSystemInterested(
        rect->GetHierarchyInternal(), rect->GetSlotInternal(),
        RectTransform::GetParentHierarchyChangeSystem()));
}

TEST_F(RectTransformTest, NonFiniteValuesAreRefused)
{
    RectTransform* rect = Rect("R");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    LogCapture capture;
    UI::RectTransformSetPivot(*rect, Vector2f(nan, 0));
    UI::RectTransformSetVector2D(*rect, Vector2f(0, inf));
    UI::RectTransformSetVector2E(*rect, Vector2f(-inf, 0));
    UI::RectTransformSetVector2B(*rect, Vector2f(nan, nan));
    UI::RectTransformSetVector2C(*rect, Vector2f(0, nan));
    // One log entry per refused call, not per component: the size delta call has two bad values
    // and counts once. A bad component also refuses its good neighbour, so the 0 in each
    // half-valid vector is not stored.
    EXPECT_EQ(capture.Count("non-finite"), 5u);
    EXPECT_EQ(rect->GetPivot(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect->GetAnchorMin(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect->GetAnchorMax(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(100, 100));
    EXPECT_EQ(rect->GetAnchoredPositionRaw(), Vector2f(0, 0));
}

TEST_F(RectTransformTest, EveryReadMarksTheRectDirty)
{
    RectTransform* screen = Screen();
    RectTransform* source = Rect("Source", screen);
    UI::RectTransformSetVector2B(*source, Vector2f(40, 20));
    UI::RectTransformSetVector2C(*source, Vector2f(5, 6));
    UI::RectTransformSetPivot(*source, Vector2f(0.25f, 0.75f));
    UI::RectTransformGetRect(*source);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, kTransferCopyState));

    RectTransform* copy = Rect("Copy", screen);
    UI::RectTransformGetRect(*copy);
    // A clean rect beforehand is what makes the dirty flag after the read meaningful.
    ASSERT_FALSE(copy->IsRectDirty());
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, kTransferCopyState));
    EXPECT_TRUE(copy->IsRectDirty());
    EXPECT_EQ(copy->GetSizeDelta(), Vector2f(40, 20));
    EXPECT_EQ(copy->GetAnchoredPositionRaw(), Vector2f(5, 6));
    EXPECT_EQ(copy->GetPivot(), Vector2f(0.25f, 0.75f));
    // The corner is minus the pivot fraction of the size: -0.25 * 40 = -10 and -0.75 * 20 = -15.
    // Both transforms then stand at (405, 306), the shared anchor point (400, 300) plus (5, 6).
    ExpectRect(UI::RectTransformGetRect(*copy), -10, -15, 40, 20);
    EXPECT_EQ(copy->GetLocalPosition(), source->GetLocalPosition());
}

TEST_F(RectTransformTest, StoredFormFollowsTheTransformFieldsAndAcceptsTheOldName)
{
    RectTransform* rect = Rect("R");
    TypeTree tree;
    BuildObjectTypeTree(*rect, tree, kTransferCopyState);
    std::vector<std::string> fields;
    TypeTreeIterator root(&tree, 0);
    fields.push_back(std::string(root.Name()) + " " + root.Type());
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
        if (std::string(it.Name()) != "m_GameObject")
            fields.push_back(std::string(it.Name()) + " " + it.Type());
    // Compared as one list because the field order is part of the stored form: the inherited
    // transform fields come first, then the rect transform's own.
    EXPECT_EQ(fields, (std::vector<std::string>{
                          "Base RectTransform", "m_LocalRotation Quaternionf", "m_LocalPosition Vector3f",
                          "m_LocalScale Vector3f", "m_AnchorMin Vector2f", "m_AnchorMax Vector2f",
                          "m_AnchoredPosition Vector2f", "m_SizeDelta Vector2f", "m_Pivot Vector2f"}));
    // The rename is added by the class initialise callback, so this lookup depends on SetUp having
    // run the type initialisers.
    const RenamedFieldNameSet* former =
        FindRenamedFieldSet(GetRenamedFieldRegistry(), "RectTransform", "m_AnchoredPosition");
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(former->count("m_Position"), 1u);
}

TEST_F(RectTransformTest, RemovalSendsTheMessageDownTheHierarchy)
{
    RectTransform* root = Rect("Root");
    UI::RectTransformSetPivot(*root, Vector2f(0, 0));
    RectTransform* child = Rect("Child", root);
    UI::RectTransformSetVector2C(*child, Vector2f(7, 3));
    Rect("Grandchild", child);
    // The root's rect runs from (0, 0) to (100, 100), so the child's anchors lie at (50, 50), and
    // (7, 3) is added to that.
    ASSERT_EQ(child->GetLocalPosition(), Vector3f(57, 53, 0));
    Transform* outside = Node<Transform>("Outside");
    (void)outside;
    gReceived.clear();
    FakeEngine::reapplied.clear();
    FakeEngine::messagesBeforeReapply.clear();
    Transform* replacement = Produce<Transform>();
    Keep(replacement);
    // Slot and hierarchy are read while root still holds them; after the replacement the slot is
    // examined without touching root.
    const int32_t slot = root->GetSlotInternal();
    TransformHierarchy* h = root->GetHierarchyInternal();
    ASSERT_TRUE(GameObjectReplaceTransform(*static_cast<GameObject*>(objects[0]), replacement));
    EXPECT_EQ(Received("OnRectTransformRemoved Root"), 1u);
    EXPECT_EQ(Received("OnRectTransformRemoved Child"), 1u);
    EXPECT_EQ(Received("OnRectTransformRemoved Grandchild"), 1u);
    EXPECT_EQ(Received("OnRectTransformRemoved Outside"), 0u);
    // After the messages, the rect child left behind is told to reapply its driven properties; the
    // grandchild keeps its rect parent and is not.
    EXPECT_EQ(FakeEngine::reapplied, (std::vector<int32_t>{child->GetInstanceID()}));
    ASSERT_EQ(FakeEngine::messagesBeforeReapply.size(), 1u);
    // Holds the position just past the last removal message, that is, how many messages had
    // arrived by then, and 0 when there was none. With removals at indices 0 to 2 it is 3, and the
    // reapply must have seen at least 3 messages.
    size_t lastRemoval = 0;
    for (size_t i = 0; i < gReceived.size(); ++i)
        if (gReceived[i].rfind("OnRectTransformRemoved ", 0) == 0)
            lastRemoval = i + 1;
    EXPECT_EQ(lastRemoval >= 3u && FakeEngine::messagesBeforeReapply[0] >= lastRemoval, true)
        << "last removal message " << lastRemoval << ", reapply after "
        << FakeEngine::messagesBeforeReapply[0];
    EXPECT_FALSE(TransformHierarchyChangeDispatch::GetSystemInterested(
        h, slot, RectTransform::GetReplacedHierarchyChangeSystem()));
    // The children now lay out without a rect parent, where they were.
    EXPECT_EQ(UI::RectTransformGetAnchoredPosition(*child), Vector2f(57, 53));
    // The anchored position went from (7, 3) to (57, 53), because both anchor points are now (0,
    // 0). Reading the rect runs any layout still due, which must not move the child.
    UI::RectTransformGetRect(*child);
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(57, 53, 0));
}

class RectTransformReplaceTest : public RectTransformTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(RectTransformReplaceTest, ReplacingATransformKeepsChildrenSlotAndPlace)
{
    // Only the plain nodes follow the parameter; Rect makes the rect child inactive in both runs.
    const bool active = GetParam();
    Transform* parent = Node<Transform>("Parent", nullptr, active);
    Transform* t = Node<Transform>("T", parent, active);
    t->SetLocalPosition(Vector3f(5, 7, 1));
    Transform* plainChild = Node<Transform>("PlainChild", t, active);
    plainChild->SetLocalPosition(Vector3f(1, 1, 1));
    RectTransform* rectChild = Rect("RectChild", t);
    // Anchors at the lower-left corner make the later change of reference visible. Under a plain
    // parent they have no effect, so the child's anchored position is simply its local one, (-3,
    // 4).
    UI::RectTransformSetVector2D(*rectChild, Vector2f(0, 0));
    UI::RectTransformSetVector2E(*rectChild, Vector2f(0, 0));
    rectChild->SetLocalPosition(Vector3f(-3, 4, 0));
    UI::RectTransformGetRect(*rectChild);
    // Everything needed from t is fetched before the replacement, and t is not used after it.
    TransformHierarchy* h = t->GetHierarchyInternal();
    const int32_t slot = t->GetSlotInternal();
    GameObject& go = t->GetGameObject();

    RectTransform* rect = Produce<RectTransform>();
    Keep(rect);
    ASSERT_TRUE(GameObjectReplaceTransform(go, rect));
    EXPECT_EQ(rect->GetHierarchyInternal(), h);
    EXPECT_EQ(rect->GetSlotInternal(), slot);
    EXPECT_EQ(h->transforms[slot], rect);
    EXPECT_EQ(rect->GetParent(), parent);
    EXPECT_EQ(parent->GetChild(0), rect);
    ASSERT_EQ(rect->GetChildrenCount(), 2u);
    EXPECT_EQ(rect->GetChild(0), plainChild);
    EXPECT_EQ(rect->GetChild(1), rectChild);
    EXPECT_EQ(rectChild->GetParent(), rect);

    EXPECT_EQ(UI::RectTransformGetAnchoredPosition(*rect), Vector2f(5, 7));
    // These reads would carry out a pending layout, so the positions are checked after them to
    // catch a late jump. The z value of 1 has no counterpart in the anchored position and must
    // come through untouched.
    UI::RectTransformGetRect(*rect);
    UI::RectTransformGetRect(*rectChild);
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(5, 7, 1));
    EXPECT_EQ(plainChild->GetLocalPosition(), Vector3f(1, 1, 1));
    // The anchored position is recomputed from the place, not the other way round. Had (-3, 4)
    // been kept, the new corner (-50, -50) would have pushed the child to (-53, -46).
    EXPECT_EQ(rectChild->GetLocalPosition(), Vector3f(-3, 4, 0)) << "the child keeps its place";
    // Its anchors (0, 0) now refer to the lower-left corner of the new rect (-50, -50, 100, 100).
    EXPECT_EQ(rectChild->GetAnchoredPositionRaw(), Vector2f(47, 54));
}

INSTANTIATE_TEST_SUITE_P(ActiveAndInactive, RectTransformReplaceTest, ::testing::Bool());

TEST_F(RectTransformTest, DefaultsFromTheSpriteRenderer)
{
    struct Case
    {
        UI::RectTransformSpriteQuery query;
        UI::RectTransformSpriteView sprite;
        Vector2f sizeDelta, pivot;
        size_t errors;
    };
    using Q = UI::RectTransformSpriteQuery;
    // Size is pixels over pixels per unit, 200 / 100 = 2 and 100 / 100 = 1, and the pivot is the
    // negated corner over the size, 0.5 / 2 and 0.25 / 1. A zero width leaves no x pivot to
    // compute, and both axes then stay at 0.5. Zero pixels per unit logs an error and keeps the
    // new-object values.
    const Case cases[] = {
        {Q::kNoSpriteRenderer, {}, Vector2f(100, 100), Vector2f(0.5f, 0.5f), 0},
        {Q::kNoSprite, {}, Vector2f(1, 1), Vector2f(0.5f, 0.5f), 0},
        {Q::kSprite, {200, 100, 100, -0.5f, -0.25f}, Vector2f(2, 1), Vector2f(0.25f, 0.25f), 0},
        {Q::kSprite, {0, 100, 100, -0.5f, -0.25f}, Vector2f(0, 1), Vector2f(0.5f, 0.5f), 0},
        {Q::kSprite, {200, 100, 0, -0.5f, -0.25f}, Vector2f(100, 100), Vector2f(0.5f, 0.5f), 1},
    };
    for (const Case& c : cases)
    {
        FakeEngine::query = c.query;
        FakeEngine::sprite = c.sprite;
        RectTransform* rect = Rect("Sprite");
        LogCapture capture;
        // The pair is run again on the attached transform, since PostReset reads the sprite
        // through the game object, which did not exist for the Reset in Produce. The capture
        // starts after the node is built, so it counts errors from these two calls only.
        rect->Reset();
        rect->PostReset();
        EXPECT_EQ(rect->GetSizeDelta(), c.sizeDelta) << int(c.query);
        EXPECT_EQ(rect->GetPivot(), c.pivot) << int(c.query);
        EXPECT_EQ(capture.Count("pixels per unit"), c.errors);
    }
}

TEST_F(RectTransformTest, AwakeModesAndTheDrivenPropertyCall)
{
    struct Case
    {
        AwakeFromLoadMode mode;
        bool reapplies;
        bool updates;
    };
    const Case cases[] = {{kAwakeFromCode, true, true},
                          {kAwakeAfterLoading, false, false},
                          {kAwakeAfterAddOrClone, false, false},
                          {kAwakeOnActivation, true, false}};
    RectTransform* screen = Screen();
    for (const Case& c : cases)
    {
        RectTransform* rect = Rect("R", screen);
        UI::RectTransformGetRect(*rect);
        // Writes the field past the setter, so the local x stays 400 until something lays the rect
        // out. Whether it then reads 420 shows if the awake mode did an update.
        rect->StoreAnchoredPosition(Vector2f(20, 0));
        FakeEngine::reapplied.clear();
        rect->AwakeFromLoad(c.mode);
        EXPECT_EQ(FakeEngine::reapplied,
                  c.reapplies ? std::vector<int32_t>{rect->GetInstanceID()} : std::vector<int32_t>{})
            << int(c.mode);
        EXPECT_EQ(rect->GetLocalPosition().x, c.updates ? 420.0f : 400.0f) << int(c.mode);
        // The counter must return to zero on every path: while it is raised, pending moves are not
        // applied, so a leaked level would affect every rect transform.
        EXPECT_EQ(RectTransform::GetUpdateNesting(), 0);
    }
}

TEST_F(RectTransformTest, WorldPositionAndSize)
{
    RectTransform* screen = Screen();
    screen->SetLocalPosition(Vector3f(10, 20, 0));
    RectTransform* rect = Rect("R", screen);
    Vector3f position;
    Vector2f size;
    rect->GetWorldPositionAndSize(position, size);
    EXPECT_EQ(size, Vector2f(100, 100));
    // The reported position is the pivot's: (400, 300) in the screen plus the screen's own (10,
    // 20).
    EXPECT_EQ(position, Vector3f(410, 320, 0));
    rect->SetWorldPositionAndSize(Vector3f(420, 330, 0), Vector2f(50, 60), true);
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(50, 60));
    // World (420, 330) is (410, 310) in the screen, 10 past the anchor point on each axis. As the
    // anchors coincide, the size delta equals the size.
    EXPECT_EQ(rect->GetAnchoredPositionRaw(), Vector2f(10, 10));
    rect->GetWorldPositionAndSize(position, size);
    EXPECT_EQ(size, Vector2f(50, 60));
    EXPECT_EQ(position, Vector3f(420, 330, 0));
}
TEST_F(RectTransformTest, ReparentingKeepsTheWorldRectWhenAsked)
{
    struct Case
    {
        TransformSetParentMode mode;
        bool stretched;
        Vector3f worldPosition;
        Vector2f size, sizeDelta, anchoredPosition;
    };
    // Worked through for the first case: the local position becomes 400 - 1000 = -600 and 300, the
    // new centre is (200, 150), so the anchored position is (-800, 150). The stretched anchors
    // span only 400 x 300, so the size delta makes up the rest of 800 x 600, which is (400, 300).
    const Case cases[] = {
        // Under the 400 x 300 rect at (1000, 0) the child stays where it was, as large as it was.
        {TransformSetParentMode::kWorldPositionStays, true, Vector3f(400, 300, 0), Vector2f(800, 600),
         Vector2f(400, 300), Vector2f(-800, 150)},
        {TransformSetParentMode::kWorldPositionStays, false, Vector3f(400, 300, 0), Vector2f(100, 100),
         Vector2f(100, 100), Vector2f(-800, 150)},
        // Keeping the local values lays it out in the new parent.
        {TransformSetParentMode::kLocalPositionStays, true, Vector3f(1200, 150, 0), Vector2f(400, 300),
         Vector2f(0, 0), Vector2f(0, 0)},
        {TransformSetParentMode::kLocalPositionStays, false, Vector3f(1200, 150, 0), Vector2f(100, 100),
         Vector2f(100, 100), Vector2f(0, 0)},
    };
    RectTransform* from = Screen();
    RectTransform* to = Rect("To");
    UI::RectTransformSetPivot(*to, Vector2f(0, 0));
    UI::RectTransformSetVector2B(*to, Vector2f(400, 300));
    // Without a parent the anchored position is also the world position, so this puts the new
    // parent's lower-left corner at x = 1000.
    UI::RectTransformSetVector2C(*to, Vector2f(1000, 0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(int(c.mode)) + (c.stretched ? " stretched" : " centred"));
        RectTransform* child = Rect("Child", from);
        if (c.stretched)
        {
            UI::RectTransformSetVector2D(*child, Vector2f(0, 0));
            UI::RectTransformSetVector2E(*child, Vector2f(1, 1));
            UI::RectTransformSetVector2B(*child, Vector2f(0, 0));
        }
        Vector3f position;
        Vector2f size;
        child->GetWorldPositionAndSize(position, size);
        // Stretched and centred children both start with the pivot at the screen's centre, so the
        // two world-keeping cases expect the same position.
        EXPECT_EQ(position, Vector3f(400, 300, 0));
        ASSERT_TRUE(TransformSetParent(*child, to, c.mode));
        // Turns any moves still recorded by the re-parenting into anchored positions, so the raw
        // value read below is up to date.
        RectTransform::ProcessGlobalChanges();
        child->GetWorldPositionAndSize(position, size);
        EXPECT_EQ(position, c.worldPosition);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(child->GetSizeDelta(), c.sizeDelta);
        EXPECT_EQ(child->GetAnchoredPositionRaw(), c.anchoredPosition);
        EXPECT_EQ(RectTransform::GetUpdateNesting(), 0);
    }
}

} // namespace
