#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/RectTransformServices.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Scene/SceneStandIns.h"

using UI::RectTransform;
using UI::RectTransformRect;

namespace
{
// Unlike the binding tests, this fixture leaves the engine's own services in place, because they
// are what is being tested.
class RectTransformServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Transform::RegisterTransformClass("Core"));
        // GoogleTest calls SetUp after construction is complete, so the derived fixture's override
        // is reached here.
        if (WithSceneStandIns())
        {
            ASSERT_TRUE(RegisterSceneStandInClasses());
        }
        // After the stand-ins, which register the class without the engine seams.
        ASSERT_TRUE(RegisterRectTransformEngineClass("Core"));
        InitializeAllRuntimeTypes();
        // The handler gets its messages before the type initialisers run and is resolved after
        // them; the sequence below must be kept.
        messages.assign(std::begin(list), std::end(list));
        GetMessageHandler().Initialize(Object::GetClassRuntimeType(), messages);
        CallRuntimeTypeInitializers();
        GetMessageHandler().Resolve();
    }
    void TearDown() override
    {
        // The last one tracked goes first. Tests therefore add a child's id after its parent's,
        // which takes hierarchies down from the leaves.
        for (size_t i = objects.size(); i-- > 0;)
            DestroyWithComponents(objects[i]);
        CallRuntimeTypeCleanups();
        CleanupMessageHandler(GetMessageHandler());
        // The identifiers are globals, so the numbers given in this test are cleared before the
        // next one.
        for (MessageIdentifier* m : list)
            m->messageID = kMessageIDNotNumbered;
        // Has to be read before the tables go, and catches any object a test made but did not
        // track.
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        DestroyObjectTablesAndTypeRegistry();
    }

    virtual bool WithSceneStandIns() const { return false; }

    // Removes and deletes the components from the last to the first, then the game object. It does
    // not go down to child objects, so each of those needs an id of its own in the list. An id
    // that is no longer found is ignored.
    static void DestroyWithComponents(int32_t id)
    {
        GameObject* go = static_cast<GameObject*>(InstanceIDMapFind(id));
        if (go == nullptr)
            return;
        while (go->GetComponentCount() != 0)
        {
            Component* last = go->GetComponentList()[go->GetComponentCount() - 1].component;
            GameObjectRemoveComponentAt(*go, go->GetComponentCount() - 1);
            if (last != nullptr)
                DeleteObjectInternal(last);
        }
        DeleteObjectInternal(go);
    }

    // Returns a new object that has been reset but is not tracked. The caller has to attach it to
    // a tracked game object or delete it, or the live count in TearDown fails.
    template <class T>
    T* Produce()
    {
        T* object =
            static_cast<T*>(ProduceObjectFromType(Object::GetClassRuntimeType(), T::GetClassRuntimeType(), 0,
                                                  kMemBaseObject, kCreateObjectDefault));
        object->Reset();
        return object;
    }
    // Makes an active game object with a RectTransform on it and tracks the game object. The
    // parent may be null, which leaves a root.
    RectTransform* Rect(const char* name, Transform* parent)
    {
        GameObject* go = Produce<GameObject>();
        go->SetName(name);
        objects.push_back(go->GetInstanceID());
        GameObjectSetActive(*go, 1);
        RectTransform* rect = Produce<RectTransform>();
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, rect));
        if (parent != nullptr)
        {
            EXPECT_TRUE(TransformSetParent(*rect, parent, TransformSetParentMode::kLocalPositionStays));
        }
        return rect;
    }
    // A root rect from (0, 0) to (800, 600), so a default child's anchor point is at (400, 300).
    RectTransform* Screen(const char* name)
    {
        RectTransform* screen = Rect(name, nullptr);
        UI::RectTransformSetPivot(*screen, Vector2f(0, 0));
        UI::RectTransformSetVector2B(*screen, Vector2f(800, 600));
        return screen;
    }
    // Rects, parent-space rects and local positions of the subtree, depth first.
    static std::vector<std::string> Layout(RectTransform& root)
    {
        std::vector<std::string> out;
        // An explicit stack takes the place of recursion.
        std::vector<RectTransform*> stack{&root};
        while (!stack.empty())
        {
            RectTransform* t = stack.back();
            stack.pop_back();
            const RectTransformRect r = UI::RectTransformGetRect(*t);
            const RectTransformRect p = t->GetRectInParentSpace();
            // Local, not world, values are recorded, so two equal subtrees under parents at
            // different places give the same lines.
            const Vector3f l = t->GetLocalPosition();
            // std::to_string writes six decimals, so differences smaller than that are not seen
            // when layouts are compared.
            out.push_back(std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) +
                          "," + std::to_string(r.height) + " | " + std::to_string(p.x) + "," +
                          std::to_string(p.y) + " | " + std::to_string(l.x) + "," + std::to_string(l.y));
            // Pushed in reverse, so child 0 is popped first and the lines follow child order. A
            // child that is not a RectTransform is left out together with everything below it.
            for (size_t i = t->GetChildrenCount(); i-- > 0;)
                if (t->GetChild(i)->Is<RectTransform>())
                    stack.push_back(static_cast<RectTransform*>(t->GetChild(i)));
        }
        return out;
    }

    MessageIdentifier* list[5] = {
        &kDidAddComponent, &kDidRemoveComponent,
        const_cast<MessageIdentifier*>(&GetOnTransformParentChangedMessage()),
        const_cast<MessageIdentifier*>(&UI::GetOnRectTransformRemovedMessage()),
        const_cast<MessageIdentifier*>(&UI::GetOnRectTransformDimensionsChangeMessage())};
    dynamic_array<MessageIdentifier*> messages{kMemTempAlloc};
    std::vector<int32_t> objects;
};

TEST_F(RectTransformServicesTest, TheClassInstallsAndRemovesTheEngineSeams)
{
    // The slot holds the function itself, so the loop needs no object to call it.
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateRectTransform),
              &RectTransform::ProcessGlobalChanges);
    ASSERT_NE(UI::GetRectTransformEngineServices(), nullptr);
    EXPECT_NE(UI::GetRectTransformEngineServices()->sendReapplyDrivenProperties, nullptr);
    // -1 would mean that no change system is registered.
    EXPECT_NE(RectTransform::GetGlobalTChangeSystem(), -1);
    // Without the scripting manager the managed call is skipped.
    RectTransform* rect = Rect("R", nullptr);
    // There is nothing to compare afterwards; the call only has to return without the scripting
    // manager.
    UI::SendReapplyDrivenProperties(*rect);
    RemoveRectTransformEngineSeams();
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateRectTransform), nullptr);
    EXPECT_EQ(UI::GetRectTransformEngineServices(), nullptr);
    // Puts the seams back, so the class clean-up in TearDown finds what start-up had installed.
    InstallRectTransformEngineSeams();
}

TEST_F(RectTransformServicesTest, TheLoopSlotTurnsMovesIntoAnchoredPositions)
{
    RectTransform* screen = Screen("Screen");
    RectTransform* rect = Rect("R", screen);
    // Lays the rect out first, so the move below is the only change pending.
    UI::RectTransformGetRect(*rect);
    rect->SetLocalPosition(Vector3f(410, 300, 0));
    // Called through the slot, as the player loop would do, so both the installation and the
    // function are tested.
    PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateRectTransform)();
    // The anchor point is (400, 300), so a local position of (410, 300) is an offset of (10, 0).
    EXPECT_EQ(rect->GetAnchoredPositionRaw(), Vector2f(10, 0));
}

TEST_F(RectTransformServicesTest, AClonedRectHierarchyLaysOutAsItsSource)
{
    RectTransform* sourceScreen = Screen("SourceScreen");
    RectTransform* targetScreen = Screen("TargetScreen");
    // The target stands elsewhere, so a copy that took over world positions would give different
    // lines.
    targetScreen->SetLocalPosition(Vector3f(1000, -50, 0));
    RectTransform* panel = Rect("Panel", sourceScreen);
    UI::RectTransformSetVector2B(*panel, Vector2f(300, 200));
    UI::RectTransformSetVector2C(*panel, Vector2f(-25, 40));
    // Stretched over the panel, while Corner hangs on one point of it and has a child of its own.
    // The copy must get both kinds right, at two depths.
    RectTransform* fill = Rect("Fill", panel);
    UI::RectTransformSetVector2D(*fill, Vector2f(0, 0));
    UI::RectTransformSetVector2E(*fill, Vector2f(1, 1));
    UI::RectTransformSetVector2B(*fill, Vector2f(-20, -20));
    RectTransform* corner = Rect("Corner", panel);
    UI::RectTransformSetVector2D(*corner, Vector2f(1, 1));
    UI::RectTransformSetVector2E(*corner, Vector2f(1, 1));
    UI::RectTransformSetPivot(*corner, Vector2f(1, 1));
    UI::RectTransformSetVector2B(*corner, Vector2f(50, 20));
    UI::RectTransformSetVector2C(*corner, Vector2f(-5, -5));
    RectTransform* inner = Rect("Inner", corner);
    UI::RectTransformSetVector2C(*inner, Vector2f(3, 1));
    // Taken before cloning, so it can be compared with the copy and also with the source
    // afterwards.
    const std::vector<std::string> expected = Layout(*panel);

    // Local values are kept under the new parent, which makes the two layouts comparable line by
    // line.
    Object* copy = CloneObject(&panel->GetGameObject(), targetScreen, CloneWorldPose::kKeepLocal);
    ASSERT_NE(copy, nullptr);
    GameObject* copyObject = static_cast<GameObject*>(copy);
    // Tracked before the checks that can end the test early.
    objects.push_back(copyObject->GetInstanceID());
    Component* copyTransform = GameObjectGetTransform(*copyObject);
    ASSERT_NE(copyTransform, nullptr);
    ASSERT_TRUE(copyTransform->Is<RectTransform>());
    RectTransform* copyRect = static_cast<RectTransform*>(copyTransform);
    EXPECT_EQ(copyRect->GetParent(), targetScreen);
    // Works off the changes the cloning left pending before the copy is measured.
    RectTransform::ProcessGlobalChanges();
    EXPECT_EQ(Layout(*copyRect), expected);
    EXPECT_EQ(Layout(*panel), expected) << "the source is untouched";
    // The copies' children are tracked for their own game objects.
    for (size_t i = 0; i < copyRect->GetChildrenCount(); ++i)
        objects.push_back(copyRect->GetChild(i)->GetGameObject().GetInstanceID());
    // The copy keeps child order: Fill is 0 and Corner is 1, so this is the copy of Inner. It is
    // added last and therefore deleted before Corner.
    objects.push_back(
        static_cast<Transform*>(copyRect->GetChild(1))->GetChild(0)->GetGameObject().GetInstanceID());
}

// With the sprite renderer and the real sprite class.
class RectTransformSpriteDefaultsTest : public RectTransformServicesTest
{
protected:
    bool WithSceneStandIns() const override { return true; }
};

TEST_F(RectTransformSpriteDefaultsTest, TheDefaultsSizeTheRectToTheSpriteItsRendererShows)
{
    // The two sprites and the material are not in the tracked list, which holds game objects only;
    // the end of the test deletes them.
    Sprite* wide = Produce<Sprite>();
    ASSERT_TRUE(wide->Initialize({0, 0, 200, 100}, 100, Vector2f(0.25f, 0.25f)));
    Sprite* empty = Produce<Sprite>();
    // Zero pixels wide and 64 high at 32 per unit, which gives the expected size of (0, 2).
    ASSERT_TRUE(empty->Initialize({0, 0, 0, 64}, 32, Vector2f(0.5f, 0.5f)));
    // A live object of the wrong class, so its id can be found but must not be used as a sprite.
    Material* notASprite = Produce<Material>();
    enum class Shows
    {
        kNoRenderer,
        kNothing,
        kWide,
        kEmpty,
        kNotASprite
    };
    struct Case
    {
        Shows shows;
        Vector2f sizeDelta, pivot;
    };
    const Case cases[] = {
        {Shows::kNoRenderer, Vector2f(100, 100), Vector2f(0.5f, 0.5f)},
        {Shows::kNothing, Vector2f(1, 1), Vector2f(0.5f, 0.5f)},
        {Shows::kNotASprite, Vector2f(1, 1), Vector2f(0.5f, 0.5f)},
        // 200 x 100 pixels at 100 per unit, bounds from (-0.5, -0.25): the pivot follows the sprite's.
        {Shows::kWide, Vector2f(2, 1), Vector2f(0.25f, 0.25f)},
        // A zero size keeps the pivot.
        {Shows::kEmpty, Vector2f(0, 2), Vector2f(0.5f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.shows));
        GameObject* go = Produce<GameObject>();
        objects.push_back(go->GetInstanceID());
        if (c.shows != Shows::kNoRenderer)
        {
            // The renderer is on the game object before PostReset runs below, since the defaults
            // depend on it.
            SpriteRenderer* renderer = Produce<SpriteRenderer>();
            ASSERT_TRUE(GameObjectAddComponentInternal(*go, renderer));
            // The renderer refers to its sprite by instance id, with 0 for none.
            renderer->sprite = c.shows == Shows::kWide         ? wide->GetInstanceID()
                               : c.shows == Shows::kEmpty      ? empty->GetInstanceID()
                               : c.shows == Shows::kNotASprite ? notASprite->GetInstanceID()
                                                               : 0;
        }
        RectTransform* rect = Produce<RectTransform>();
        ASSERT_TRUE(GameObjectAddComponentInternal(*go, rect));
        // Produce has already called Reset, but at that point the rect had no game object. Only
        // now can it find the renderer beside it.
        rect->PostReset();
        EXPECT_EQ(rect->GetSizeDelta(), c.sizeDelta);
        EXPECT_EQ(rect->GetPivot(), c.pivot);
    }
    // The game objects are still alive here and go in TearDown. Their renderers hold ids and not
    // pointers, so the assets can be deleted first.
    for (Object* asset :
         {static_cast<Object*>(wide), static_cast<Object*>(empty), static_cast<Object*>(notASprite)})
        DeleteObjectInternal(asset);
}
} // namespace
