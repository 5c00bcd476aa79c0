// The package's dropdown: the value clamped with one event and none for the same value or without
// options, the options changed without events, the caption image, the template checks reported on
// every attempt, the shown list's items (on, selected, top to bottom, navigation, names), mirroring
// at the canvas's edges, the content height, the blocker, the fades in real time at time scale 0,
// choosing the selected item, reopening while hiding, and hiding while inactive.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.UI/Core/MaskUtilities.h"
#include "Managed/TextMesh/Dropdown/Tests/TextMeshDropdownTestSupport.h"
#include "Managed/TextMesh/Dropdown/TextMeshDefaultControls.h"
#include "Managed/TextMesh/Dropdown/TextMeshDropdownNames.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace uitests
{
// A local static is made on the first call, so the list exists whenever it is asked for, even
// while the globals of other files are still being initialised.
std::vector<int>& HeardDropdownValues()
{
    static std::vector<int> values;
    return values;
}

namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::EventSystems::PointerButton;
using RazezAraruz::UI::NavigationMode;
using RazezAraruz::UI::Toggle;
using TextMesh::TMP_Dropdown;
using TextMesh::TMP_DropdownItem;
using TextMesh::TMP_OptionData;

// Bound during the initialisation of the globals; the call itself brings the list into being. It
// is the same list the listener writes to and the fixture empties.
std::vector<int>& g_Values = HeardDropdownValues();

// The engine's time scale, through the time manager's stored settings (the game has no setter).
void SetTimeScale(float scale)
{
    // The order of the four floats must match the order in which the time manager reads its
    // settings. The other three go in as their defaults, so each call also puts those back.
    const float settings[4] = {kDefaultFixedTimeStep, kDefaultMaximumAllowedTimeStep, scale,
                               kDefaultMaximumParticleTimeStep};
    dynamic_array<uint8_t> bytes;
    bytes.resize_uninitialized(sizeof(settings));
    std::memcpy(bytes.data(), settings, sizeof(settings));
    TimeManager& time = GetTimeManager();
    // A fatal check in a helper ends the helper alone, not the test that called it.
    ASSERT_TRUE(ReadObjectFromMemory(time, bytes, 0));
    // The manager is read first and woken afterwards, as a loaded object would be; the check that
    // follows shows that the scale really arrived.
    time.AwakeFromLoad(kAwakeAfterLoading);
    ASSERT_EQ(time.GetTimeScale(), scale);
}

// Goes once through the paths the tests below take: showing, choosing, submitting, cancelling,
// changing the options, making the default controls and failing on a missing template. It checks
// no results.
class DropdownWarmUp : public WarmUpRun<TextMeshDropdownTest>
{
protected:
    void Exercise() override
    {
        LogCapture quiet;
        NewEventSystem();
        DropdownScene scene = NewDropdown({"A", "B"});
        if (scene.dropdown == nullptr)
            return;
        scene.dropdown->Show();
        // The click is skipped unless the list is open with exactly two items, since item 1 is
        // read without a further check.
        if (scene.dropdown->IsExpanded() && scene.dropdown->m_Items->GetCount() == 2)
            scene.dropdown->m_Items->GetItem(1)->m_Toggle->HandlePointerClick(
                Pointer(nullptr, PointerButton::Left));
        // Twenty frames are a third of a second, longer than the fade of 0.15 s. The list is gone
        // by then, and the submit below opens a new one instead of being ignored.
        RunFrames(20, kFrameStep);
        scene.dropdown->HandleSubmit(nullptr);
        scene.dropdown->HandleCancel(nullptr);
        RunFrames(20, kFrameStep);
        RazezAraruz::Sprite* sprite = NewSprite(RazezAraruz::Vector4{0, 0, 0, 0});
        auto* images = scripting::List<RazezAraruz::Sprite*>::New();
        images->Add(sprite);
        auto* icon = AddScriptTo<RazezAraruz::UI::Image>(NewPlaced("Icon", Vector2{0, 0}));
        scene.dropdown->set_captionImage(icon);
        scene.dropdown->AddOptionImages(images);
        // The image was appended after A and B, so index 2 is the image option and the caption
        // image gets its sprite.
        scene.dropdown->set_value(2);
        auto* texts = scripting::List<scripting::String*>::New();
        texts->Add(scripting::StringNew("B"));
        scene.dropdown->AddOptionTexts(texts);
        auto* options = TMP_Dropdown::OptionList::New();
        options->Add(TMP_OptionData::New(scripting::StringNew("C")));
        options->Add(nullptr);
        scene.dropdown->AddOptions(options);
        // The options are now A, B, the image, B, C and a null entry, so index 3 is a text without
        // a sprite. The field is written directly, and the refresh then brings the caption up to
        // date.
        scene.dropdown->m_Value = 3;
        scene.dropdown->RefreshCaption();
        scene.dropdown->ClearOptions();
        // Clearing the options leaves the value as it was, so it is set back to 0 for the single
        // image added next to be the chosen option.
        scene.dropdown->m_Value = 0;
        scene.dropdown->set_captionImage(icon);
        scene.dropdown->AddOptionImages(images);
        scene.dropdown->set_options(options);
        scene.dropdown->ClearOptions();
        TextMesh::TMP_DefaultControlResources resources{};
        resources.standard = sprite;
        resources.checkmark = sprite;
        if (RazezAraruz::GameObject* made = TextMesh::TMP_DefaultControls::CreateDropdownControl(resources))
        {
            Track(made);
            scripting::ArrayLength(made->GetComponentsInChildren<Toggle>(true));
        }
        resources.inputField = sprite;
        if (RazezAraruz::GameObject* field =
                TextMesh::TMP_DefaultControls::CreateInputFieldControl(resources))
            Track(field);
        // Destroyed after both default controls have been made with it.
        DestroySprite(sprite);
        scene.dropdown->set_template(nullptr);
        // The flag is cleared together with the template, so that this last Show goes through the
        // template check and fails there.
        scene.dropdown->m_ValidTemplate = false;
        scene.dropdown->Show();
    }
};

// A plain function, since the registration below takes a function pointer; the warm-up object
// lives for this one run.
void RunDropdownWarmUp()
{
    DropdownWarmUp warm;
    warm.Run();
}
// Nothing reads the constant. It exists for its initialiser, which registers the warm-up.
[[maybe_unused]] const bool g_DropdownWarmUpAdded = enginetests::AddTestWarmUp(&RunDropdownWarmUp);

TEST_F(TextMeshDropdownTest, ValuesAreClampedWithOneEventAndTheSameValueOrNoOptionsRaiseNothing)
{
    DropdownScene scene = NewDropdown({"A", "B", "C"}, 0);
    ASSERT_NE(scene.dropdown, nullptr);
    struct Case
    {
        // The value written, the value that must be stored for it, all events heard since the test
        // began, and the caption's text afterwards.
        std::int32_t written;
        std::int32_t stored;
        std::vector<int> events;
        const char* caption;
    };
    // The rows run in order on one dropdown, so the event lists grow. With three options 5 is
    // clamped to 2 and raises 2; writing 2 again adds nothing; -4 is clamped to 0 and raises 0;
    // writing 0 again adds nothing; 1 is stored as it is.
    const Case cases[] = {{5, 2, {2}, "C"},
                          {2, 2, {2}, "C"},
                          {-4, 0, {2, 0}, "A"},
                          {0, 0, {2, 0}, "A"},
                          {1, 1, {2, 0, 1}, "B"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.written);
        scene.dropdown->set_value(c.written);
        EXPECT_EQ(scene.dropdown->get_value(), c.stored);
        EXPECT_EQ(g_Values, c.events);
        EXPECT_EQ(Utf8(scene.caption->get_text()), c.caption);
    }
    // Clearing empties the caption but leaves the value at 1. The write of 2 must then change
    // neither the value nor the list of events.
    scene.dropdown->ClearOptions();
    EXPECT_EQ(Utf8(scene.caption->get_text()), "");
    scene.dropdown->set_value(2);
    EXPECT_EQ(scene.dropdown->get_value(), 1) << "without options a write changes nothing";
    EXPECT_EQ(g_Values, (std::vector<int>{2, 0, 1}));
}

TEST_F(TextMeshDropdownTest, AddingAndClearingOptionsRefreshesTheCaptionWithoutEvents)
{
    DropdownScene scene = NewDropdown({});
    ASSERT_NE(scene.dropdown, nullptr);
    EXPECT_EQ(Utf8(scene.caption->get_text()), "") << "no options: the empty option";

    auto* texts = scripting::List<scripting::String*>::New();
    texts->Add(scripting::StringNew("One"));
    texts->Add(scripting::StringNew("Two"));
    scene.dropdown->AddOptionTexts(texts);
    ASSERT_EQ(scene.dropdown->get_options()->GetCount(), 2);
    EXPECT_EQ(Utf8(scene.dropdown->get_options()->GetItem(1)->get_text()), "Two");
    EXPECT_EQ(scene.dropdown->get_options()->GetItem(1)->get_image(), nullptr);
    // The value was 0 all along; the caption picks up the first text as soon as there is an option
    // at that index.
    EXPECT_EQ(Utf8(scene.caption->get_text()), "One");

    auto* list = TMP_Dropdown::OptionList::New();
    list->Add(TMP_OptionData::New(scripting::StringNew("Three")));
    // A null entry is kept as an option and not dropped: the two texts, Three and the null make 4.
    list->Add(nullptr);
    scene.dropdown->AddOptions(list);
    EXPECT_EQ(scene.dropdown->get_options()->GetCount(), 4);
    // Index 3 is the null entry. The field is written directly because set_value would raise an
    // event, and the test ends by checking that none was raised.
    scene.dropdown->m_Value = 3;
    scene.dropdown->RefreshCaption();
    EXPECT_EQ(Utf8(scene.caption->get_text()), "") << "a null entry shows the empty text";

    RazezAraruz::Sprite* sprite = NewSprite(RazezAraruz::Vector4{0, 0, 0, 0});
    auto* icon = AddScriptTo<RazezAraruz::UI::Image>(NewPlaced("Icon", Vector2{0, 0}));
    ASSERT_NE(icon, nullptr);
    scene.dropdown->ClearOptions();
    // Clearing left the value at 3; it goes back to 0 so that the single options added below are
    // the chosen ones.
    scene.dropdown->m_Value = 0;
    // Setting the image brings it up to date at once: without an option there is no sprite to
    // show, so it is disabled here with no further call.
    scene.dropdown->set_captionImage(icon);
    EXPECT_FALSE(icon->get_enabled()) << "no options: no image";
    auto* images = scripting::List<RazezAraruz::Sprite*>::New();
    images->Add(sprite);
    scene.dropdown->AddOptionImages(images);
    EXPECT_EQ(icon->get_sprite(), sprite);
    EXPECT_TRUE(icon->get_enabled());
    EXPECT_EQ(Utf8(scene.caption->get_text()), "") << "an image-only option has no text";

    auto* replaced = TMP_Dropdown::OptionList::New();
    replaced->Add(TMP_OptionData::New(scripting::StringNew("Only")));
    scene.dropdown->set_options(replaced);
    // The dropdown takes over the list it is given and does not copy it, so later changes to that
    // list are changes to the dropdown's options.
    EXPECT_EQ(scene.dropdown->get_options(), replaced);
    EXPECT_EQ(Utf8(scene.caption->get_text()), "Only");
    EXPECT_FALSE(icon->get_enabled()) << "a caption image without a sprite is disabled";
    EXPECT_TRUE(g_Values.empty()) << "changing the options raises no value event";
    DestroySprite(sprite);
}

TEST_F(TextMeshDropdownTest, WakingDisablesACaptionImageWithoutASpriteAndPutsTheTemplateAway)
{
    LogCapture quiet;
    RazezAraruz::GameObject* root = NewPlaced("Dropdown", Vector2{0, 0}, Vector2{160, 30});
    RazezAraruz::GameObject* iconObject = NewPlaced("Icon", Vector2{0, 0}, Vector2{20, 20}, root);
    auto* icon = AddScriptTo<RazezAraruz::UI::Image>(iconObject);
    RazezAraruz::GameObject* listTemplate = NewPlaced("Template", Vector2{0, 0}, Vector2{20, 20}, root);
    ASSERT_NE(icon, nullptr);
    // Confirms that the image starts out enabled, so that finding it disabled later is due to the
    // waking.
    ASSERT_TRUE(icon->get_enabled());
    // Deactivated before the dropdown is added, since a component added to an active object would
    // wake before its fields are set.
    root->SetActive(false);
    auto* dropdown = AddScriptTo<TMP_Dropdown>(root);
    ASSERT_NE(dropdown, nullptr);
    EXPECT_EQ(dropdown->m_AlphaTweenRunner, nullptr) << "not awake while inactive";
    // The fields are written directly: the setters refresh the caption themselves, and the test is
    // about what waking does. The tween runner serves as the sign that the dropdown has woken.
    dropdown->m_CaptionImage = icon;
    dropdown->m_Template = RectOf(listTemplate);
    // Activating the object wakes the dropdown, which makes its runner, finds no sprite for the
    // image and puts the template away.
    root->SetActive(true);
    EXPECT_NE(dropdown->m_AlphaTweenRunner, nullptr);
    EXPECT_FALSE(icon->get_enabled());
    EXPECT_FALSE(listTemplate->get_activeSelf());
}

TEST_F(TextMeshDropdownTest, EveryTemplateProblemLogsItsErrorOnEachAttemptAndShowsNothing)
{
    struct Case
    {
        // Each case breaks one thing in a complete scene and names the error expected for it. The
        // flag tells whether the message names the template object, which it cannot when there is
        // none.
        const char* name;
        std::function<void(DropdownScene&)> spoil;
        const char* error;
        bool namesTemplate;
    };
    const Case cases[] = {
        {"no template", [](DropdownScene& s) { s.dropdown->set_template(nullptr); },
         TextMesh::kDropdownNoTemplateError, false},
        {"no toggle",
         [](DropdownScene& s) { RazezAraruz::Object::DestroyImmediate(s.item->GetComponent<Toggle>()); },
         TextMesh::kDropdownNoItemError, true},
        {"toggle on the template",
         [&](DropdownScene& s)
         {
             // The toggle moves from the item to the template itself. That one does not count as
             // an item, so the error is the same as with no toggle at all.
             RazezAraruz::Object::DestroyImmediate(s.item->GetComponent<Toggle>());
             AddEngineScript<Toggle>(s.listTemplate);
         },
         TextMesh::kDropdownNoItemError, true},
        {"item text elsewhere", [](DropdownScene& s) { s.dropdown->set_itemText(s.caption); },
         TextMesh::kDropdownItemTextError, true},
        {"item image elsewhere",
         [](DropdownScene& s)
         { s.dropdown->set_itemImage(s.dropdown->GetComponent<RazezAraruz::UI::Image>()); },
         TextMesh::kDropdownItemImageError, true},
        {"item under a plain transform",
         [&](DropdownScene& s)
         {
             // NewObject gives the holder a plain transform, and the item's parent has to be a
             // RectTransform for the list to be laid out in it.
             RazezAraruz::GameObject* holder = NewObject("Holder", s.listTemplate);
             s.item->get_transform()->SetParent(holder->get_transform(), false);
         },
         TextMesh::kDropdownItemParentError, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DropdownScene scene = NewDropdown({"A", "B"});
        ASSERT_NE(scene.dropdown, nullptr);
        // Applied before the first Show, so the dropdown has not yet accepted its template.
        c.spoil(scene);
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            // A new capture for each attempt, so the second count of 1 proves a second report and
            // not the first one counted again.
            LogCapture log;
            scene.dropdown->Show();
            EXPECT_EQ(log.Count(c.error), 1u) << "each attempt reports again";
            EXPECT_EQ(ErrorCount(log), 1u);
            EXPECT_FALSE(scene.dropdown->IsExpanded());
            EXPECT_EQ(scene.dropdown->m_Blocker, nullptr);
            EXPECT_FALSE(scene.dropdown->m_ValidTemplate);
            // With no template set, the dropdown no longer knows the template object, so there is
            // neither a name in the message nor anything to put away.
            if (!c.namesTemplate)
                continue;
            // Template is the name NewDropdown gives the object; the message must carry it in
            // brackets.
            EXPECT_EQ(log.Count("(Template)"), 1u);
            EXPECT_FALSE(scene.listTemplate->get_activeSelf()) << "a rejected template is put away";
        }
        // Each case builds a canvas of its own; the old one goes, with the dropdown under it,
        // before the next is built.
        RazezAraruz::Object::DestroyImmediate(scene.canvas);
    }
}

TEST_F(TextMeshDropdownTest, AFixedTemplateIsFittedAndShownOnTheNextAttempt)
{
    // The last argument leaves out the item's toggle; the rest of the template is complete.
    DropdownScene scene = NewDropdown({"A", "B"}, 0, Vector2{0, 0}, false);
    ASSERT_NE(scene.dropdown, nullptr);
    {
        LogCapture log;
        scene.dropdown->Show();
        EXPECT_EQ(log.Count(TextMesh::kDropdownNoItemError), 1u);
    }
    // Repairing the template is enough. The failed attempt is not remembered, and nothing has to
    // be set again before the next Show.
    AddEngineScript<Toggle>(scene.item);
    LogCapture log;
    scene.dropdown->Show();
    EXPECT_TRUE(scene.dropdown->IsExpanded());
    EXPECT_EQ(Items(scene.dropdown).size(), 2u);
    EXPECT_EQ(ErrorCount(log), 0u);
    // Showing adds the item component to the object with the toggle and fills in its references.
    // The image stays null because the dropdown was given no item image.
    auto* item = scene.item->GetComponent<TMP_DropdownItem>();
    ASSERT_NE(item, nullptr) << "the template's toggle holds the item";
    EXPECT_EQ(item->get_text(), scene.itemText);
    EXPECT_EQ(item->get_toggle(), scene.item->GetComponent<Toggle>());
    EXPECT_EQ(item->get_rectTransform(), RectOf(scene.item));
    EXPECT_EQ(item->get_image(), nullptr);
    // The canvas, the raycaster and the canvas group are put on the template, so the lists made
    // from it have them too. With sorting overridden, the list is ordered by its own number and
    // not by its place in the hierarchy.
    auto* canvas = scene.listTemplate->GetComponent<RazezAraruz::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->get_overrideSorting());
    EXPECT_EQ(canvas->get_sortingOrder(), TextMesh::kDropdownListSortingOrder);
    EXPECT_NE(scene.listTemplate->GetComponent<RazezAraruz::UI::GraphicRaycaster>(), nullptr);
    EXPECT_NE(scene.listTemplate->GetComponent<RazezAraruz::CanvasGroup>(), nullptr);
}

TEST_F(TextMeshDropdownTest, ThreeOptionsAtValueOneShowTheSecondOnAndSelectedTopToBottom)
{
    RazezAraruz::EventSystems::EventSystem* system = NewEventSystem();
    ASSERT_NE(system, nullptr);
    DropdownScene scene = NewDropdown({"Red", "Green", "Blue"}, 1);
    ASSERT_NE(scene.dropdown, nullptr);
    EXPECT_EQ(Utf8(scene.caption->get_text()), "Green");
    // Opened by a left click instead of a call to Show, so the pointer path is covered as well.
    scene.dropdown->HandlePointerClick(Pointer(system, PointerButton::Left));
    ASSERT_TRUE(scene.dropdown->IsExpanded());
    EXPECT_EQ(NameOf(scene.dropdown->m_ShownList), TextMesh::kDropdownListName);
    // The list is made beside the template, under the same parent, and not inside it.
    EXPECT_EQ(scene.dropdown->m_ShownList->get_transform()->get_parent(),
              scene.listTemplate->get_transform()->get_parent());
    EXPECT_FALSE(scene.listTemplate->get_activeSelf()) << "the template is put away again";

    const std::vector<TMP_DropdownItem*> items = Items(scene.dropdown);
    ASSERT_EQ(items.size(), 3u);
    // An item's name is made of its index and its option's text: index 1 with Green gives Item 1:
    // Green.
    const char* const names[] = {"Item 0: Red", "Item 1: Green", "Item 2: Blue"};
    const char* const texts[] = {"Red", "Green", "Blue"};
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(NameOf(items[i]->get_gameObject()), names[i]);
        EXPECT_EQ(Utf8(items[i]->m_Text->get_text()), texts[i]);
        EXPECT_EQ(items[i]->m_Toggle->get_isOn(), i == 1);
        EXPECT_TRUE(items[i]->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(items[i]->get_transform()->IsChildOf(scene.dropdown->m_ShownList->get_transform()));
        // Explicit navigation means that the links set on the toggle decide where a move goes, not
        // the positions on the screen. The table below checks these links.
        EXPECT_EQ(items[i]->m_Toggle->get_navigation().get_mode(), NavigationMode::Explicit);
    }
    EXPECT_EQ(system->get_currentSelectedGameObject(), items[1]->get_gameObject())
        << "the chosen one is selected";
    // Entering with the pointer moves the selection from item 1 to item 2; the event system that
    // holds the selection has to be the one in the event data.
    items[2]->HandlePointerEnter(Pointer(system, PointerButton::Left));
    EXPECT_EQ(system->get_currentSelectedGameObject(), items[2]->get_gameObject()) << "entering selects";

    const RazezAraruz::UI::Navigation n0 = items[0]->m_Toggle->get_navigation();
    const RazezAraruz::UI::Navigation n1 = items[1]->m_Toggle->get_navigation();
    const RazezAraruz::UI::Navigation n2 = items[2]->m_Toggle->get_navigation();
    // Down and right lead to the next item, up and left to the one before. The ends are open:
    // nothing lies above item 0 or below item 2, and the links do not wrap around.
    const struct
    {
        const char* what;
        RazezAraruz::UI::Selectable* actual;
        RazezAraruz::UI::Selectable* expected;
    } links[] = {
        {"0 down", n0.get_selectOnDown(), items[1]->m_Toggle},
        {"0 right", n0.get_selectOnRight(), items[1]->m_Toggle},
        {"0 up", n0.get_selectOnUp(), nullptr},
        {"1 up", n1.get_selectOnUp(), items[0]->m_Toggle},
        {"1 left", n1.get_selectOnLeft(), items[0]->m_Toggle},
        {"1 down", n1.get_selectOnDown(), items[2]->m_Toggle},
        {"2 up", n2.get_selectOnUp(), items[1]->m_Toggle},
        {"2 down", n2.get_selectOnDown(), nullptr},
    };
    for (const auto& link : links)
        EXPECT_EQ(link.actual, link.expected) << link.what;

    // Item 0 at the top of the content, each next one an item height lower, all inside it.
    RazezAraruz::RectTransform* content =
        RectOf(scene.dropdown->m_ShownList->GetComponentInChildren<TMP_DropdownItem>(true)
                   ->get_transform()
                   ->get_parent()
                   ->get_gameObject());
    // Three items of 20 plus the margins of 4 above and below.
    EXPECT_FLOAT_EQ(content->get_rect().get_height(), 68.0f);
    // The middle of item 0 above the content's lower edge: 4 of margin, two items of 20 below it
    // and half of its own height, 54 in all. It spans 44 to 64, which leaves 4 to the top at 68;
    // the others follow at 34 and 14.
    EXPECT_FLOAT_EQ(items[0]->m_RectTransform->get_anchoredPosition().y, 4.0f + 2.0f * kItemHeight + 10.0f);
    for (std::size_t i = 1; i < items.size(); ++i)
        EXPECT_FLOAT_EQ(items[i - 1]->m_RectTransform->get_anchoredPosition().y -
                            items[i]->m_RectTransform->get_anchoredPosition().y,
                        kItemHeight);
}

TEST_F(TextMeshDropdownTest, AListLeavingTheCanvasIsFlippedOnThatAxis)
{
    struct Case
    {
        const char* name;
        Vector2 position;
        bool flippedX;
        bool flippedY;
    };
    // The dropdown is 160 x 30 at the position; the list hangs from its bottom-left corner, 200 wide
    // and 68 high for three options.
    const Case cases[] = {{"inside", Vector2{0, 0}, false, false},
                          {"at the bottom", Vector2{0, -120}, false, true},
                          {"at the right", Vector2{100, 0}, true, false},
                          {"both", Vector2{100, -120}, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // At x 100 the dropdown's left edge is at 20, so a list 200 wide would reach 220, past the
        // canvas's 200. At y -120 its lower edge is at -135, and a list starting 2 below and 68
        // high would end at -205, below the canvas's -150.
        DropdownScene scene = NewDropdown({"A", "B", "C"}, 0, c.position);
        ASSERT_NE(scene.dropdown, nullptr);
        scene.dropdown->Show();
        ASSERT_TRUE(scene.dropdown->IsExpanded());
        RazezAraruz::RectTransform* list = RectOf(scene.dropdown->m_ShownList);
        // The template's pivot is its upper-left corner, 0 and 1. A flip exchanges 0 and 1 on its
        // own axis and leaves the other alone, so the list grows to the left or upwards.
        EXPECT_EQ(list->get_pivot().x, c.flippedX ? 1.0f : 0.0f);
        EXPECT_EQ(list->get_pivot().y, c.flippedY ? 0.0f : 1.0f);
        scripting::Array* corners = RazezAraruz::UI::NewCorners();
        list->GetWorldCorners(corners);
        const Vector3* world = scripting::ArrayData<Vector3>(corners);
        // A changed pivot alone would not prove much: all four corners must really lie on the
        // canvas. World positions can be compared with its half sizes because it is centred on the
        // origin.
        for (int corner = 0; corner < 4; ++corner)
        {
            EXPECT_GE(world[corner].x, -kCanvasHalfWidth) << "corner " << corner;
            EXPECT_LE(world[corner].x, kCanvasHalfWidth) << "corner " << corner;
            EXPECT_GE(world[corner].y, -kCanvasHalfHeight) << "corner " << corner;
            EXPECT_LE(world[corner].y, kCanvasHalfHeight) << "corner " << corner;
        }
        RazezAraruz::Object::DestroyImmediate(scene.canvas);
    }
}

TEST_F(TextMeshDropdownTest, TheContentFitsItsItemsAndATallerListShrinksToIt)
{
    // The item sits 4 above the content's bottom and 4 below its top (a 28-high content around a
    // 20-high item), so the content is 20 per option plus 8.
    struct Case
    {
        int options;
        float contentHeight;
        float listHeight;
    };
    // The list takes the smaller of its content's and the template's height. One option gives 20 +
    // 8 = 28 and three give 68, both below 150; ten give 208, so the list stays at 150 and its
    // content is taller than it.
    const Case cases[] = {{1, 28.0f, 28.0f}, {3, 68.0f, 68.0f}, {10, 208.0f, kListHeight}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.options) + " options");
        std::vector<std::string> texts;
        for (int i = 0; i < c.options; ++i)
            texts.push_back("Option " + std::to_string(i));
        // The pointers are collected in a second pass, after the last text was added. A growing
        // vector moves its strings, and a short string's characters can lie inside the string
        // object, so pointers taken earlier could dangle.
        std::vector<const char*> pointers;
        for (const std::string& text : texts)
            pointers.push_back(text.c_str());
        DropdownScene scene = NewDropdown(pointers);
        ASSERT_NE(scene.dropdown, nullptr);
        scene.dropdown->Show();
        ASSERT_TRUE(scene.dropdown->IsExpanded());
        const std::vector<TMP_DropdownItem*> items = Items(scene.dropdown);
        ASSERT_EQ(items.size(), std::size_t(c.options));
        // The items are direct children of the content, so any item's parent gives it.
        auto* content = static_cast<RazezAraruz::RectTransform*>(items[0]->m_RectTransform->get_parent());
        EXPECT_FLOAT_EQ(content->get_rect().get_height(), c.contentHeight);
        EXPECT_FLOAT_EQ(RectOf(scene.dropdown->m_ShownList)->get_rect().get_height(), c.listHeight);
        for (TMP_DropdownItem* item : items)
        {
            // However many options there are, an item keeps its height of 20 and stretches over
            // the content's width.
            EXPECT_FLOAT_EQ(item->m_RectTransform->get_rect().get_height(), kItemHeight);
            EXPECT_FLOAT_EQ(item->m_RectTransform->get_rect().get_width(), content->get_rect().get_width());
        }
        RazezAraruz::Object::DestroyImmediate(scene.canvas);
    }
}

TEST_F(TextMeshDropdownTest, ABlockerClickHidesAndTheListLivesItsFadeOfRealTimeAtTimeScaleZero)
{
    DropdownScene scene = NewDropdown({"A", "B", "C"}, 1);
    ASSERT_NE(scene.dropdown, nullptr);
    // The game's time stands still from here on, so a fade that runs on it would not move at all;
    // the frames below still advance real time.
    SetTimeScale(0.0f);
    scene.dropdown->Show();
    ASSERT_TRUE(scene.dropdown->IsExpanded());
    RazezAraruz::GameObject* list = scene.dropdown->m_ShownList;
    // A frame is a sixtieth of a second, so 0.15 s are 9 frames; the range of 8 to 11 leaves room
    // for the frames at both ends. FramesUntil would give -1 if the list never became opaque,
    // which the lower bound catches.
    const int fadeIn = FramesUntil([&] { return ListAlpha(scene.dropdown) == 1.0f; }, 60);
    EXPECT_GE(fadeIn, 8) << "the fade in takes 0.15 s";
    EXPECT_LE(fadeIn, 11) << "the fade in runs in real time";
    RazezAraruz::GameObject* blocker = scene.dropdown->m_Blocker;
    ASSERT_NE(blocker, nullptr);
    EXPECT_EQ(NameOf(blocker), TextMesh::kDropdownBlockerName);
    // The blocker is a child of the canvas and as large as the canvas, so a click anywhere beside
    // the list lands on it.
    EXPECT_EQ(blocker->get_transform()->get_parent(), scene.canvas->get_transform());
    EXPECT_FLOAT_EQ(RectOf(blocker)->get_rect().get_width(), 2.0f * kCanvasHalfWidth);
    EXPECT_FLOAT_EQ(RectOf(blocker)->get_rect().get_height(), 2.0f * kCanvasHalfHeight);
    auto* canvas = blocker->GetComponent<RazezAraruz::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->get_overrideSorting());
    // One below the list's order: the list stays in front and gets its own clicks, while the
    // blocker lies in front of the rest.
    EXPECT_EQ(canvas->get_sortingOrder(), TextMesh::kDropdownListSortingOrder - 1);
    auto* image = blocker->GetComponent<RazezAraruz::UI::Image>();
    ASSERT_NE(image, nullptr);
    // Fully transparent, yet still there for the raycaster, so it takes clicks without being seen.
    EXPECT_EQ(image->get_color().a, 0.0f);
    EXPECT_NE(blocker->GetComponent<RazezAraruz::UI::GraphicRaycaster>(), nullptr);
    auto* button = blocker->GetComponent<RazezAraruz::UI::Button>();
    ASSERT_NE(button, nullptr);

    // Clicking the blocker's button is the way to close the list without choosing; the value and
    // the events checked below must stay as they are.
    button->HandlePointerClick(Pointer(nullptr, PointerButton::Left));
    EXPECT_EQ(scene.dropdown->m_Blocker, nullptr) << "the blocker goes at once";
    EXPECT_EQ(scene.dropdown->get_value(), 1);
    EXPECT_TRUE(g_Values.empty());
    // 0.1 s of real time: still fading out; by 0.25 s it is gone.
    RunFrames(6, kFrameStep);
    EXPECT_TRUE(scene.dropdown->IsExpanded()) << "hiding lasts 0.15 s";
    EXPECT_LT(ListAlpha(scene.dropdown), 1.0f) << "the fade out runs in real time";
    EXPECT_GT(ListAlpha(scene.dropdown), 0.0f);
    // The pointer itself does not change when the engine destroys the object; the conversion tells
    // whether the object still lives.
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(blocker));
    // With the 6 frames above this makes 15, a quarter of a second, well past the end of the fade.
    RunFrames(9, kFrameStep);
    EXPECT_FALSE(scene.dropdown->IsExpanded()) << "gone after its fade although the game's time stands";
    EXPECT_TRUE(Items(scene.dropdown).empty());
    // The dropdown has already let go of the list; one more frame lets the destruction take
    // effect.
    RunFrame(kFrameStep);
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(list));
    EXPECT_TRUE(RazezAraruz::Object::op_Implicit(scene.listTemplate)) << "the template stays";
    // The time scale belongs to the engine and not to the scene, so it has to be put back for the
    // tests that follow.
    SetTimeScale(1.0f);
}

TEST_F(TextMeshDropdownTest, ChoosingAnItemSetsTheValueOnceAndTheSelectedOneAgainRaisesNothing)
{
    NewEventSystem();
    DropdownScene scene = NewDropdown({"A", "B", "C"}, 0);
    ASSERT_NE(scene.dropdown, nullptr);
    struct Case
    {
        int item;
        int value;
        std::vector<int> events;
        const char* caption;
    };
    // The events are cleared before each case, so these lists do not add up. The second row clicks
    // the item that is already on: no event is raised and the value stays 2, but the list still
    // closes.
    const Case cases[] = {{2, 2, {2}, "C"}, {2, 2, {}, "C"}, {0, 0, {0}, "A"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("item " + std::to_string(c.item));
        g_Values.clear();
        scene.dropdown->Show();
        ASSERT_TRUE(scene.dropdown->IsExpanded());
        const std::vector<TMP_DropdownItem*> items = Items(scene.dropdown);
        ASSERT_EQ(items.size(), 3u);
        // Clicking a toggle that is on would normally turn it off; the check below makes sure that
        // the chosen item is still shown as on.
        items[c.item]->m_Toggle->HandlePointerClick(Pointer(nullptr, PointerButton::Left));
        EXPECT_EQ(scene.dropdown->get_value(), c.value);
        EXPECT_EQ(g_Values, c.events);
        EXPECT_EQ(Utf8(scene.caption->get_text()), c.caption);
        EXPECT_TRUE(items[c.item]->m_Toggle->get_isOn()) << "the chosen item stays on while it fades";
        EXPECT_EQ(scene.dropdown->m_Blocker, nullptr) << "choosing hides";
        // The wait is needed as well as checked: a Show while the old list is fading would do
        // nothing, and the next case would click on an item of the old list. A result of -1 fails
        // here too.
        EXPECT_GT(FramesUntilHidden(scene.dropdown), 0);
    }
}

TEST_F(TextMeshDropdownTest, TheListFadesInAndReopeningWhileItHidesDoesNothing)
{
    DropdownScene scene = NewDropdown({"A", "B"});
    ASSERT_NE(scene.dropdown, nullptr);
    RunFrame(kFrameStep);
    scene.dropdown->HandleSubmit(nullptr);
    ASSERT_TRUE(scene.dropdown->IsExpanded());
    RazezAraruz::GameObject* list = scene.dropdown->m_ShownList;
    // Right after opening, the list is not yet opaque, which shows that there is a fade to wait
    // for.
    EXPECT_LT(ListAlpha(scene.dropdown), 1.0f);
    EXPECT_GT(FramesUntil([&] { return ListAlpha(scene.dropdown) == 1.0f; }, 60), 0);
    // Submitting while the list is open must keep the same list object and not build a second one.
    scene.dropdown->HandleSubmit(nullptr);
    EXPECT_EQ(scene.dropdown->m_ShownList, list) << "a shown list is not shown again";

    // A cancel that arrives at an item closes the dropdown's list, as the dropdown's own cancel
    // does.
    Items(scene.dropdown)[0]->HandleCancel(nullptr);
    EXPECT_TRUE(scene.dropdown->IsExpanded()) << "hiding waits for the fade";
    // Three frames are 0.05 s, a third of the fade, so the list is still on its way out when Show
    // is called.
    RunFrames(3, kFrameStep);
    scene.dropdown->Show();
    EXPECT_EQ(scene.dropdown->m_ShownList, list) << "reopening within 0.15 s does nothing";
    // The blocker went when hiding began, and the ignored Show must not make a new one.
    EXPECT_EQ(scene.dropdown->m_Blocker, nullptr);
    EXPECT_GT(FramesUntilHidden(scene.dropdown), 1);
    scene.dropdown->Show();
    EXPECT_TRUE(scene.dropdown->IsExpanded()) << "after the fade it shows again";
    // A different object from the one that faded out, so the list was built anew.
    EXPECT_NE(scene.dropdown->m_ShownList, list);
}

TEST_F(TextMeshDropdownTest, ADropdownHiddenWhileInactiveDestroysItsListAtOnceAndShowsAgain)
{
    struct Case
    {
        const char* name;
        std::function<void(DropdownScene&, bool)> setActive;
    };
    // A dropdown can be inactive in two ways, through its own enabled flag or through its object;
    // hiding must work the same in both.
    const Case cases[] = {
        {"behaviour disabled", [](DropdownScene& s, bool on) { s.dropdown->set_enabled(on); }},
        {"object inactive", [](DropdownScene& s, bool on) { s.dropdown->get_gameObject()->SetActive(on); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DropdownScene scene = NewDropdown({"A", "B"});
        ASSERT_NE(scene.dropdown, nullptr);
        scene.dropdown->Show();
        ASSERT_TRUE(scene.dropdown->IsExpanded());
        RazezAraruz::GameObject* list = scene.dropdown->m_ShownList;
        // Taken before hiding, because the dropdown empties its own list of items and the test
        // still has to check that they are destroyed.
        const std::vector<TMP_DropdownItem*> items = Items(scene.dropdown);
        ASSERT_EQ(items.size(), 2u);
        c.setActive(scene, false);
        // An inactive dropdown cannot wait for a fade, so the list, its items and the blocker must
        // be given up within this call.
        scene.dropdown->Hide();
        EXPECT_FALSE(scene.dropdown->IsExpanded()) << "hidden at once";
        EXPECT_TRUE(Items(scene.dropdown).empty());
        EXPECT_EQ(scene.dropdown->m_Blocker, nullptr);
        RunFrame(kFrameStep);
        EXPECT_FALSE(RazezAraruz::Object::op_Implicit(list)) << "destroyed at the frame's end";
        for (TMP_DropdownItem* item : items)
            EXPECT_FALSE(RazezAraruz::Object::op_Implicit(item));
        // Active again, the dropdown must not be held back by anything left from the hiding.
        c.setActive(scene, true);
        scene.dropdown->Show();
        EXPECT_TRUE(scene.dropdown->IsExpanded()) << "a later Show works";
        EXPECT_EQ(Items(scene.dropdown).size(), 2u);
        RazezAraruz::Object::DestroyImmediate(scene.canvas);
    }
}

TEST_F(TextMeshDropdownTest, ASecondHideDuringTheFadeLeavesALaterListShown)
{
    DropdownScene scene = NewDropdown({"A", "B"});
    ASSERT_NE(scene.dropdown, nullptr);
    scene.dropdown->Show();
    ASSERT_TRUE(scene.dropdown->IsExpanded());
    scene.dropdown->Hide();
    // A second Hide 0.1 s later: its wait ends 0.1 s after the first one's.
    RunFrames(6, kFrameStep);
    ASSERT_TRUE(scene.dropdown->IsExpanded());
    // The second hide, sent as a cancel while the first is still waiting.
    scene.dropdown->HandleCancel(nullptr);
    // The first wait ends at about frame 9 and takes the list away; the second still has about 6
    // frames to run when the list is opened again.
    ASSERT_GT(FramesUntilHidden(scene.dropdown), 0);
    scene.dropdown->Show();
    ASSERT_TRUE(scene.dropdown->IsExpanded());
    RazezAraruz::GameObject* reopened = scene.dropdown->m_ShownList;
    // Half a second, well past the end of the second wait, which must not take the new list or its
    // items with it.
    RunFrames(30, kFrameStep);
    EXPECT_EQ(scene.dropdown->m_ShownList, reopened);
    EXPECT_TRUE(RazezAraruz::Object::op_Implicit(reopened));
    EXPECT_EQ(Items(scene.dropdown).size(), 2u);
}

TEST_F(TextMeshDropdownTest, WithoutACanvasAboveOrWhenNotInteractableShowDoesNothingSilently)
{
    struct Case
    {
        const char* name;
        std::function<void(DropdownScene&)> spoil;
        // Whether Show gets as far as accepting the template before it gives up.
        bool templateChecked;
    };
    // The two cases stop at different points. Without a canvas the template has been checked and
    // accepted before the search for a canvas fails; a dropdown that is not interactable stops
    // before it looks at the template.
    const Case cases[] = {
        {"no canvas",
         [](DropdownScene& s)
         { RazezAraruz::Object::DestroyImmediate(s.canvas->GetComponent<RazezAraruz::Canvas>()); },
         true},
        {"not interactable", [](DropdownScene& s) { s.dropdown->set_interactable(false); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DropdownScene scene = NewDropdown({"A", "B"});
        ASSERT_NE(scene.dropdown, nullptr);
        c.spoil(scene);
        LogCapture log;
        scene.dropdown->Show();
        EXPECT_FALSE(scene.dropdown->IsExpanded());
        EXPECT_EQ(scene.dropdown->m_Blocker, nullptr);
        EXPECT_EQ(ErrorCount(log), 0u);
        EXPECT_EQ(scene.dropdown->m_ValidTemplate, c.templateChecked);
        if (c.templateChecked)
        {
            EXPECT_FALSE(scene.listTemplate->get_activeSelf()) << "a checked template is put away";
        }
        // The object is still there in both cases; the first one removed just its Canvas
        // component.
        RazezAraruz::Object::DestroyImmediate(scene.canvas);
    }
}

TEST_F(TextMeshDropdownTest, ACopyOfADropdownKeepsItsOptionsAndValue)
{
    DropdownScene scene = NewDropdown({"Low", "High"}, 1);
    ASSERT_NE(scene.dropdown, nullptr);
    LogCapture quiet;
    // The copy is made from the component, but the whole object is copied with it, so it is the
    // object that gets tracked.
    auto* copy = RazezAraruz::Object::Instantiate<TMP_Dropdown>(scene.dropdown);
    ASSERT_NE(copy, nullptr);
    Track(copy->get_gameObject());
    ASSERT_EQ(copy->get_options()->GetCount(), 2);
    // Two lists with equal entries: adding an option to the copy must not change the original.
    EXPECT_NE(copy->get_options(), scene.dropdown->get_options()) << "the copy has a list of its own";
    EXPECT_EQ(Utf8(copy->get_options()->GetItem(1)->get_text()), "High");
    EXPECT_EQ(copy->get_value(), 1);
}
} // namespace
} // namespace uitests

using uitests::TextMeshDropdownListener;

namespace uitests
{
// Outside the unnamed namespace, because the listener is declared in uitests itself and its
// members have to be defined in that same namespace.
#define SCRIPTING_MEMBERS_DEFINE TextMeshDropdownListener
#include "Managed/TextMesh/Dropdown/Tests/TextMeshDropdownListener.members.inc"
} // namespace uitests

// NewDropdown makes the listener from its class record and connects it by method name, so both the
// class and its members must be known to the scripting runtime.
SCRIPTING_CLASS(TextMeshDropdownListener, "TextMeshDropdownFixture", "TextMeshDropdownListener",
                enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Dropdown/Tests/TextMeshDropdownListener.members.inc"
}
