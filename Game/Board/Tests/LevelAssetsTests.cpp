// The data assets: constructors' defaults, stored fields in order with their types, the menu
// entries, palette lookups (white out of range), unlocking (first-of-list, the unlock-all switch, a
// null first prerequisite), display names, world-palette fallback, the copy constructor, level
// lookup by name, the level list's cache and neighbours, the block list's indexer and name cache, and
// the authoring material palette over render stand-ins.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Board/BlockTypes.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Board/Tests/BoardTestSupport.h"
#include "Game/Board/Tests/RenderStandIns.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/SaveSystem.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScriptAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/Mono/Serialization/ScriptClassCommandCache.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace gametests
{
namespace
{
using Game::BlockList;
using Game::ColorPalette;
using Game::LevelData;
using Game::LevelList;
using Game::MaterialPalette;
using Game::MaterialPaletteEntry;
using Game::NotesAsset;
using Game::ViewFraming;
using Game::WorldData;
using Game::WorldPalette;
using RazezAraruz::Color;

std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// Exact, with no tolerance: the tests compare colours that are stored and read back, or defaults
// written as the same float constants. A difference in any component, alpha included, makes them
// unequal.
bool SameColor(Color a, Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

std::string Describe(Color c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

// The answer expected from a colour lookup that has no entry to give.
constexpr Color kWhite{1, 1, 1, 1};

// Copies a managed string array into native strings, so that whole results can be compared with ==
// and printed by the test macros.
std::vector<std::string> Strings(scripting::Array* array)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < scripting::ArrayLength(array); ++i)
        out.push_back(Utf8(static_cast<scripting::String*>(scripting::ArrayGetReference(array, i))));
    return out;
}

// Adds makers for data assets and a game root with save data to the board fixture. Tests build
// level lists with NewWorld and finish levels with Complete, which writes to the save system that
// the levels' completion checks depend on.
class LevelAssetsTest : public BoardTest
{
protected:
    // Makes the asset with CreateInstance and tracks it for tear-down. The EXPECT records a failed
    // creation under the class name but does not stop the test, so tests that read fields straight
    // away add an ASSERT_NE of their own.
    template <class T>
    T* NewAsset(const char* name = nullptr)
    {
        T* asset = RazezAraruz::ScriptableObject::CreateInstance<T>();
        EXPECT_TRUE(RazezAraruz::Object::op_Implicit(asset)) << scripting::ClassGetName(T::ManagedClass());
        Track(asset);
        // The object name matters here: WorldData::Find looks levels up by it, and a level without
        // a display name or list shows it.
        if (asset != nullptr && name != nullptr)
            asset->set_name(scripting::StringNew(name));
        return asset;
    }

    // The game root with its save data: a script on a game object of the test's (made on first
    // use, destroyed at tear-down), found by the assets as the game finds it.
    Game::GameRoot* Root()
    {
        // An existing root is reused as it is, so results stored earlier in a test survive further
        // calls. The save data are wiped only when a root is made.
        if (Game::GameRoot* root = Game::GameRoot::FindInstance())
            return root;
        GameObject* holder = NewGameObject("GameRoot");
        MonoBehaviour* behaviour =
            holder != nullptr ? AddScript(*holder, Game::GameRoot::ManagedClass()) : nullptr;
        // ASSERT macros need a function that returns void, so the failure is recorded with EXPECT
        // and the early return is written out.
        EXPECT_NE(behaviour, nullptr);
        if (behaviour == nullptr)
            return nullptr;
        auto* root = static_cast<Game::GameRoot*>(behaviour->GetInstance());
        // A fresh start: no results of an earlier test of this process.
        root->EnsureInitialized();
        // The order matters: the save system is fetched after EnsureInitialized, and loading after
        // the deletion picks up the emptied store, so memory and storage agree.
        root->get_SaveSystem()->DeleteAll();
        root->get_SaveSystem()->LoadLocal();
        // Levels reach the root through FindInstance. A root that it did not find would leave each
        // level looking uncompleted.
        EXPECT_EQ(Game::GameRoot::FindInstance(), root);
        return root;
    }
    // Root() makes the root on demand, so a test may complete a level without setting one up
    // first.
    void Complete(LevelData* level) { Root()->get_SaveSystem()->SetLevelResult(level, 0); }

    // A list of the given world number whose main levels are named <prefix>0, <prefix>1, ...
    LevelList* NewWorld(std::int32_t world, int mainCount, int extraCount = 0)
    {
        // World is the list's object name; the number in display names comes from m_WorldNumber
        // instead.
        LevelList* list = NewAsset<LevelList>("World");
        list->m_WorldNumber = world;
        for (int i = 0; i < mainCount + extraCount; ++i)
        {
            // The index runs on through the extra levels, so the number in a name is the level's
            // position in the combined list: NewWorld(4, 2, 1) gives W4L0, W4L1 and W4X2.
            const std::string name =
                "W" + std::to_string(world) + (i < mainCount ? "L" : "X") + std::to_string(i);
            LevelData* level = NewAsset<LevelData>(name.c_str());
            // The back reference is needed as well as membership: a level finds its predecessor,
            // its number and its fallback palette through m_LevelList.
            level->m_LevelList = list;
            (i < mainCount ? list->m_Levels : list->m_ExtraLevels)->Add(level);
        }
        return list;
    }
    // Goes through GetAllLevels, so the first call fills the list's cache. A level added to
    // m_Levels or m_ExtraLevels after that cannot be reached through At until InvalidateCache is
    // called.
    static LevelData* At(LevelList* list, std::int32_t index) { return list->GetAllLevels()->GetItem(index); }
};

// ---- Defaults ----

// One game root with a saved result before the first test, so the engine's first-use state of the
// save system (the device and data-folder answers it caches) is in every test's baseline.
class SaveWarmUp : public enginetests::WarmUpRun<LevelAssetsTest>
{
protected:
    void Exercise() override
    {
        // One main level is enough: Complete makes the root, loads the save data and stores a
        // result, along the same path as the tests.
        LevelList* list = NewWorld(1, 1);
        Complete(At(list, 0));
    }
};

// AddTestWarmUp is given a plain function, so the fixture object is made and dropped inside this
// one.
void WarmUpSave()
{
    SaveWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_SaveWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpSave);

TEST_F(LevelAssetsTest, ConstructorsGiveTheDocumentedDefaults)
{
    // The defaults are read from assets that nothing has touched since creation. ASSERT_NE comes
    // before the fields are read, because EXPECT would go on and follow a null pointer.
    ColorPalette* palette = NewAsset<ColorPalette>();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->m_Surface, 0);
    EXPECT_TRUE(SameColor(palette->m_MainColor, Color{0.2f, 0.8f, 0.2f, 1}))
        << Describe(palette->m_MainColor);
    EXPECT_TRUE(SameColor(palette->m_LightColor, Color{0.3f, 0.9f, 0.3f, 1}));
    EXPECT_TRUE(SameColor(palette->m_DarkColor, Color{0.1f, 0.4f, 0.1f, 1}));
    // A new palette starts with one white entry, not with an empty list, so index 0 already has a
    // stored colour that can be replaced.
    ASSERT_NE(palette->m_Colors, nullptr);
    ASSERT_EQ(palette->m_Colors->GetCount(), 1);
    EXPECT_TRUE(SameColor(palette->m_Colors->GetItem(0), kWhite));

    WorldPalette* world = NewAsset<WorldPalette>();
    ASSERT_NE(world, nullptr);
    EXPECT_TRUE(SameColor(world->m_BaseColor, kWhite));
    ASSERT_NE(world->m_BlockPalettes, nullptr);
    EXPECT_EQ(world->m_BlockPalettes->GetCount(), 0);
    // The first two interface colours start as opaque green and the others as opaque cyan: i = 1
    // gives (0, 1, 0, 1) and i = 2 gives (0, 1, 1, 1).
    for (std::int32_t i = 0; i < WorldPalette::kUiColorCount; ++i)
        EXPECT_TRUE(SameColor(world->GetUiColor(i), i < 2 ? Color{0, 1, 0, 1} : Color{0, 1, 1, 1}))
            << i << " " << Describe(world->GetUiColor(i));

    LevelData* level = NewAsset<LevelData>();
    ASSERT_NE(level, nullptr);
    // Empty and null are told apart: the text and the pointer are checked separately, so a
    // constructor that left the field null would fail the second check.
    EXPECT_EQ(Utf8(level->m_DisplayName), "");
    EXPECT_NE(level->m_DisplayName, nullptr);
    EXPECT_NE(level->m_SaveId, nullptr);
    EXPECT_EQ(Utf8(level->m_SaveId), "");
    ASSERT_NE(level->m_Prerequisites, nullptr);
    EXPECT_EQ(level->m_Prerequisites->GetCount(), 0);
    EXPECT_FALSE(level->m_AlwaysUnlocked);
    EXPECT_FALSE(level->m_UnlockedByPrevious);
    // Holds the records seen so far. Each new one is compared with all earlier ones, so each pair
    // is checked once: four records make 0 + 1 + 2 + 3 = 6 comparisons.
    std::vector<ViewFraming*> framings;
    for (std::int32_t i = 0; i < LevelData::kFramingCount; ++i)
    {
        ViewFraming* framing = level->GetFraming(i);
        ASSERT_NE(framing, nullptr) << i;
        EXPECT_EQ(framing->m_HorizontalOffset, 0);
        EXPECT_EQ(framing->m_VerticalOffset, 0);
        EXPECT_EQ(framing->m_SizeOffset, 0);
        EXPECT_EQ(framing->m_HeightOffset, 0);
        for (ViewFraming* other : framings)
            EXPECT_NE(other, framing) << "each device class has its own record";
        framings.push_back(framing);
    }
    // Both sides of the range give null instead of raising: -1 lies before the first record, and 4
    // is one past the last of the four.
    EXPECT_EQ(level->GetFraming(-1), nullptr);
    EXPECT_EQ(level->GetFraming(4), nullptr);

    LevelList* list = NewAsset<LevelList>();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->m_Levels, nullptr);
    ASSERT_NE(list->m_ExtraLevels, nullptr);
    // The two lists have to be separate objects; with a shared one, a main level would show up
    // among the extra levels too.
    EXPECT_NE(list->m_Levels, list->m_ExtraLevels);
    // Null means that the combined list has not been built. The constructor leaves it so, and
    // GetAllLevels fills it on its first call.
    EXPECT_EQ(list->m_AllLevels, nullptr);

    WorldData* worldData = NewAsset<WorldData>();
    ASSERT_NE(worldData, nullptr);
    ASSERT_NE(worldData->m_Levels, nullptr);
    EXPECT_EQ(worldData->m_Levels->GetCount(), 0);

    BlockList* blocks = NewAsset<BlockList>();
    ASSERT_NE(blocks, nullptr);
    ASSERT_NE(blocks->m_Blocks, nullptr);
    // A new list is dirty and has no cache, so the first GetNames call has to build the names.
    EXPECT_TRUE(blocks->m_Dirty);
    EXPECT_EQ(blocks->m_NameCache, nullptr);

    NotesAsset* notes = NewAsset<NotesAsset>();
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->m_Version, 1);
    EXPECT_EQ(Utf8(notes->m_Text0), "");
    EXPECT_EQ(Utf8(notes->m_Text1), "");
    EXPECT_NE(notes->m_Text0, nullptr);
}

// ---- Class records ----

struct ExpectedField
{
    const char* name;
    // Compared by identity, so a list field needs the record of exactly that List type; a list of
    // another element type does not match.
    scripting::ClassRecord* type;
    bool serialized; // stored with the asset
};

// The class's own fields, in order: name, type and whether the serializer takes them (public, or
// private with SerializeField, and not marked not-serialized).
void ExpectFields(scripting::ClassRecord* klass, const std::vector<ExpectedField>& expected)
{
    // Looked up by name in the core module, because the attributes below are compared by class
    // record. If the lookup gave null, private fields marked for storing would count as not
    // stored, so the next line stops on it.
    scripting::ClassRecord* serializeField = scripting::ClassFromName(
        scripting::ImageFind(RazezAraruz::kCoreModuleFileName), "RazezAraruz", "SerializeField");
    ASSERT_NE(serializeField, nullptr);
    const std::size_t count = scripting::ClassGetFieldCount(klass);
    // The loop uses one index for both lists, so a different count ends the check for this class.
    // ASSERT leaves only this helper; the calling test goes on with its next class.
    ASSERT_EQ(count, expected.size()) << scripting::ClassGetName(klass);
    // Offsets have to grow strictly from here, so the first field must also lie at an offset above
    // 0.
    std::size_t previousOffset = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        const ExpectedField& want = expected[i];
        const std::string where = std::string(scripting::ClassGetName(klass)) + "." + want.name;
        EXPECT_STREQ(scripting::FieldGetName(field), want.name) << where << " is field " << i;
        EXPECT_EQ(scripting::TypeGetClass(scripting::FieldGetType(field)), want.type) << where;
        const std::uint16_t flags = scripting::FieldGetFlags(field);
        // All bits of kFieldPublic have to be present, so an access level that shares only some of
        // them does not count as public.
        const bool isPublic = (flags & scripting::kFieldPublic) == scripting::kFieldPublic;
        bool marked = false;
        for (scripting::ClassRecord* attribute : field->m_Attributes)
            marked = marked || attribute == serializeField;
        // Being public or carrying SerializeField lets a field in, but the not-serialized flag
        // overrides both: a public field with that flag gives false.
        const bool serialized = (flags & scripting::kFieldNotSerialized) == 0 && (isPublic || marked);
        EXPECT_EQ(serialized, want.serialized) << where;
        EXPECT_GT(scripting::FieldGetOffset(field), previousOffset) << where << " lies in declared order";
        previousOffset = scripting::FieldGetOffset(field);
    }
}

TEST_F(LevelAssetsTest, StoredFieldsAreRegisteredInOrderWithTheirTypes)
{
    using scripting::ClassRecord;
    ClassRecord* color = scripting::ManagedClassOf<Color>::Get();
    ClassRecord* text = scripting::StringClass();
    ClassRecord* flag = scripting::BooleanClass();
    ClassRecord* integer = scripting::Int32Class();
    ClassRecord* single = scripting::SingleClass();
    ClassRecord* object = scripting::ObjectClass();
    // Shared by the prerequisites, the world's levels and the three lists of a LevelList, which
    // all hold LevelData references.
    ClassRecord* levels = scripting::List<LevelData*>::ManagedClass();

    ExpectFields(ViewFraming::ManagedClass(), {{"m_HorizontalOffset", single, true},
                                               {"m_VerticalOffset", single, true},
                                               {"m_SizeOffset", single, true},
                                               {"m_HeightOffset", single, true}});
    // ViewFraming is the type of four LevelData fields, so the serializable flag of the class
    // itself is checked besides its fields.
    EXPECT_NE(scripting::ClassGetFlags(ViewFraming::ManagedClass()) & scripting::kTypeSerializable, 0u);

    // Rows follow the declaration order. Adding, removing, moving or retyping a field in the class
    // makes this table fail, so the two have to change together. The last column is false for a
    // field that exists in the class but is not stored, here m_Unread1.
    ExpectFields(LevelData::ManagedClass(),
                 {{"m_LevelList", LevelList::ManagedClass(), true},
                  {"m_Preview", RazezAraruz::Texture::ManagedClass(), true},
                  {"m_Hint", RazezAraruz::MonoBehaviour::ManagedClass(), true},
                  {"m_DisplayName", text, true},
                  {"m_Layout", text, true},
                  {"m_Hand", text, true},
                  {"m_TabletFraming", ViewFraming::ManagedClass(), true},
                  {"m_DefaultFraming", ViewFraming::ManagedClass(), true},
                  {"m_PhoneFraming", ViewFraming::ManagedClass(), true},
                  {"m_SpareFraming", ViewFraming::ManagedClass(), true},
                  {"m_AlwaysUnlocked", flag, true},
                  {"m_UnlockedByPrevious", flag, true},
                  {"m_Prerequisites", levels, true},
                  {"m_EnvironmentPrefab", RazezAraruz::GameObject::ManagedClass(), true},
                  {"m_WorldPalette", WorldPalette::ManagedClass(), true},
                  {"m_Unread1", object, false},
                  {"m_SaveId", text, true},
                  {"m_SkipCompleteScreen", flag, true},
                  {"m_HasAchievement", flag, true},
                  {"m_AchievementId", text, true}});
    ExpectFields(WorldData::ManagedClass(), {{"m_Levels", levels, true}});
    // m_AllLevels is a cache built from m_Levels and m_ExtraLevels, so it is expected not to be
    // stored, though it has the same type as those two.
    ExpectFields(LevelList::ManagedClass(), {{"m_Unread0", object, false},
                                             {"m_WorldNumber", integer, true},
                                             {"m_Music", RazezAraruz::AudioClip::ManagedClass(), true},
                                             {"m_WorldPalette", WorldPalette::ManagedClass(), true},
                                             {"m_Bonus", flag, true},
                                             {"m_Levels", levels, true},
                                             {"m_ExtraLevels", levels, true},
                                             {"m_AllLevels", levels, false}});
    ExpectFields(WorldPalette::ManagedClass(),
                 {{"m_BaseColor", color, true},
                  {"m_BlockPalettes", scripting::List<ColorPalette*>::ManagedClass(), true},
                  {"m_UiColor0", color, true},
                  {"m_UiColor1", color, true},
                  {"m_UiColor2", color, true},
                  {"m_UiColor3", color, true},
                  {"m_UiColor4", color, true},
                  {"m_UiColor5", color, true},
                  {"m_UiColor6", color, true},
                  {"m_UiColor7", color, true}});
    ExpectFields(ColorPalette::ManagedClass(), {{"m_Surface", integer, true},
                                                {"m_MainColor", color, true},
                                                {"m_LightColor", color, true},
                                                {"m_DarkColor", color, true},
                                                {"m_Colors", scripting::List<Color>::ManagedClass(), true}});
    // Only the blocks themselves are stored. The name cache and its dirty flag are working state
    // that GetNames can rebuild from them.
    ExpectFields(BlockList::ManagedClass(),
                 {{"m_Blocks", scripting::List<Game::BoardBlock*>::ManagedClass(), true},
                  {"m_NameCache", scripting::ArrayClassOf(text, 1), false},
                  {"m_Dirty", flag, false}});
    ExpectFields(MaterialPaletteEntry::ManagedClass(),
                 {{"m_Name", text, true},
                  {"m_Flag", flag, true},
                  {"m_Color", color, true},
                  {"m_Index", integer, true},
                  {"m_Material", RazezAraruz::Material::ManagedClass(), true}});
    // The entries are kept in an array, not in a List, so the expected type is the array class of
    // MaterialPaletteEntry.
    ExpectFields(MaterialPalette::ManagedClass(),
                 {{"m_Entries", scripting::ArrayClassOf(MaterialPaletteEntry::ManagedClass(), 1), true}});
    ExpectFields(NotesAsset::ManagedClass(),
                 {{"m_Version", integer, true}, {"m_Text0", text, true}, {"m_Text1", text, true}});
}

TEST_F(LevelAssetsTest, TheMenuEntriesNameThePathAndFileName)
{
    struct Case
    {
        scripting::ClassRecord* klass;
        const char* menu;
        const char* file;
    };
    const Case cases[] = {
        {LevelData::ManagedClass(), "Vantorel/New Level", "NewLevel"},
        {LevelList::ManagedClass(), "Vantorel/Level List", "LevelList"},
        {WorldData::ManagedClass(), "Vantorel/New World", "NewWorld"},
        {ColorPalette::ManagedClass(), "Vantorel/New Palette", "NewPalette"},
        {WorldPalette::ManagedClass(), "Vantorel/New World Palette", "NewWorldPalette"},
        {BlockList::ManagedClass(), "Vantorel/Block List", "BlockList"},
    };
    for (const Case& c : cases)
    {
        // Makes sure that the class record is filled in before its attribute list is read.
        scripting::EnsureClassDescribed(c.klass);
        const std::vector<scripting::ClassRecord*>& attributes = c.klass->m_Attributes;
        // Counts the matches, so a class without the menu attribute fails at the end of the loop;
        // without the count it would pass with nothing checked. Two such attributes fail as well.
        std::size_t menus = 0;
        // Goes by index because the attribute's position in the list is also what
        // ClassNewAttributeInstance takes.
        for (std::size_t i = 0; i < attributes.size(); ++i)
        {
            if (attributes[i] != RazezAraruz::CreateAssetMenuAttribute::ManagedClass())
                continue;
            ++menus;
            scripting::Exception* exception = nullptr;
            auto* menu = static_cast<RazezAraruz::CreateAssetMenuAttribute*>(
                scripting::ClassNewAttributeInstance(c.klass, i, &exception));
            // An exception raised while the attribute is made comes back through the out
            // parameter, so it is checked before the instance is used.
            ASSERT_EQ(exception, nullptr) << c.menu;
            ASSERT_NE(menu, nullptr) << c.menu;
            EXPECT_EQ(Utf8(menu->get_menuName()), c.menu);
            EXPECT_EQ(Utf8(menu->get_fileName()), c.file);
            EXPECT_EQ(menu->get_order(), 0);
        }
        EXPECT_EQ(menus, 1u) << c.menu;
    }
}

// ---- Palettes ----

TEST_F(LevelAssetsTest, GetColorIsWhiteOutsideTheEntries)
{
    ColorPalette* palette = NewAsset<ColorPalette>();
    ASSERT_NE(palette, nullptr);
    const Color red{1, 0, 0, 1};
    const Color blue{0, 0, 1, 0.5f};
    // Index 0 already exists as the default white entry, so it is replaced and not added. After
    // the Add the list is red, blue, and the valid indexes are 0 and 1.
    palette->m_Colors->SetItem(0, red);
    palette->m_Colors->Add(blue);
    struct Case
    {
        std::int32_t index;
        Color expected;
    };
    // 2 is the first index past the end. The last two are the smallest and the largest int32, for
    // which a range check must not overflow. The smallest is written as a subtraction because
    // 2147483648 does not fit in an int.
    const Case cases[] = {
        {0, red}, {1, blue}, {-1, kWhite}, {2, kWhite}, {-2147483647 - 1, kWhite}, {2147483647, kWhite}};
    for (const Case& c : cases)
        EXPECT_TRUE(SameColor(palette->GetColor(c.index), c.expected))
            << c.index << " " << Describe(palette->GetColor(c.index));
    // A missing list counts as one without entries: even index 0 gives white, and nothing is
    // raised.
    palette->m_Colors = nullptr;
    EXPECT_TRUE(SameColor(palette->GetColor(0), kWhite)) << "no list";
}

TEST_F(LevelAssetsTest, GetPaletteFindsTheFirstLivePaletteOfTheSurface)
{
    WorldPalette* world = NewAsset<WorldPalette>();
    ColorPalette* first = NewAsset<ColorPalette>("first");
    ColorPalette* second = NewAsset<ColorPalette>("second");
    ColorPalette* other = NewAsset<ColorPalette>("other");
    ColorPalette* dead = NewAsset<ColorPalette>("dead");
    ASSERT_NE(dead, nullptr);
    first->m_Surface = 3;
    second->m_Surface = 3;
    other->m_Surface = 1;
    dead->m_Surface = 1;
    // Destroyed while the pointer is still held, so the list below gets an entry that is not null
    // and yet no longer stands for a live asset.
    RazezAraruz::Object::DestroyImmediate(dead);
    // The order is null, dead (1), first (3), other (1), second (3), with the surface in brackets.
    // A search for 3 passes null and dead and stops at first. A search for 1 passes dead and first
    // and gives other.
    world->m_BlockPalettes->Add(nullptr);
    world->m_BlockPalettes->Add(dead);
    world->m_BlockPalettes->Add(first);
    world->m_BlockPalettes->Add(other);
    world->m_BlockPalettes->Add(second);
    EXPECT_EQ(world->GetPalette(3), first);
    EXPECT_EQ(world->GetPalette(1), other) << "the destroyed palette is skipped";
    // Surface 0 is the default of a new palette, but each palette in the list was given another
    // value, so there is nothing to find.
    EXPECT_EQ(world->GetPalette(0), nullptr);
    // 8 is one past the last of the eight colours m_UiColor0 to m_UiColor7; like a block palette's
    // GetColor, the lookup answers white.
    EXPECT_TRUE(SameColor(world->GetUiColor(8), kWhite));
    EXPECT_TRUE(SameColor(world->GetUiColor(-1), kWhite));
}

// ---- Unlocking ----

TEST_F(LevelAssetsTest, TheFirstLevelOpenedByItsPredecessorIsLockedUntilCompletedOrUnlockedForAll)
{
    LevelList* list = NewWorld(1, 2);
    LevelData* first = At(list, 0);
    // The level is to be opened by its predecessor, but at position 0 it has none, so this rule
    // cannot open it.
    first->m_UnlockedByPrevious = true;
    // Fetched up front, since the unlock-all switch set below is a field of the root.
    Game::GameRoot* root = Root();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(first->IsUnlocked());
    root->m_UnlockAll = true;
    EXPECT_TRUE(first->IsUnlocked()) << "the unlock-all switch";
    // The switch acts only while it is on. It leaves no mark on the level, which is locked again
    // at the next check.
    root->m_UnlockAll = false;
    EXPECT_FALSE(first->IsUnlocked());
    // A result opens the level by itself: the switch is off again and there is still no
    // predecessor.
    Complete(first);
    EXPECT_TRUE(first->IsCompleted());
    EXPECT_TRUE(first->IsUnlocked()) << "a completed level";
}

TEST_F(LevelAssetsTest, UnlockingRules)
{
    // Each rule is tried on a level for which the other rules give nothing, so a pass can come
    // only from the rule under test.
    LevelList* list = NewWorld(1, 3);
    LevelData* first = At(list, 0);
    LevelData* second = At(list, 1);
    LevelData* third = At(list, 2);
    // Belongs to no list, so completing it later cannot open a level through the predecessor rule.
    LevelData* gate = NewAsset<LevelData>("Gate");
    ASSERT_NE(Root(), nullptr);

    third->m_UnlockedByPrevious = true;
    EXPECT_FALSE(third->IsUnlocked()) << "its predecessor is not completed";
    // Only the direct predecessor counts: first is still not completed here, and third opens all
    // the same.
    Complete(second);
    EXPECT_TRUE(third->IsUnlocked()) << "its predecessor is completed";
    // Being first in a list is not enough. Without a flag, a prerequisite or a result of its own,
    // a level stays locked.
    EXPECT_FALSE(first->IsUnlocked()) << "no rule opens it";
    first->m_AlwaysUnlocked = true;
    EXPECT_TRUE(first->IsUnlocked());

    LevelData* gated = NewAsset<LevelData>("Gated");
    // Only the first prerequisite decides. Once gate is completed, the null entry after it does
    // not hold the level back.
    gated->m_Prerequisites->Add(gate);
    gated->m_Prerequisites->Add(nullptr);
    EXPECT_FALSE(gated->IsUnlocked()) << "the first prerequisite is not completed";
    Complete(gate);
    EXPECT_TRUE(gated->IsUnlocked());

    // The null entry comes first this time. The second prerequisite, gated, is unlocked but not
    // completed, so it is the null that opens the level.
    LevelData* open = NewAsset<LevelData>("Open");
    open->m_Prerequisites->Add(nullptr);
    open->m_Prerequisites->Add(gated);
    EXPECT_TRUE(open->IsUnlocked()) << "a null first prerequisite unlocks";

    // The rules are alternatives. The level points to list but is not among its levels, so it has
    // no predecessor there; the completed gate opens it instead.
    LevelData* predecessorOrGate = NewAsset<LevelData>("Either");
    predecessorOrGate->m_UnlockedByPrevious = true;
    predecessorOrGate->m_LevelList = list;
    predecessorOrGate->m_Prerequisites->Add(gate);
    EXPECT_TRUE(predecessorOrGate->IsUnlocked()) << "not in its list's levels, yet its prerequisite is done";
}

TEST_F(LevelAssetsTest, WithoutAGameRootNothingIsCompleted)
{
    LevelData* level = NewAsset<LevelData>("Alone");
    // A root left over from an earlier test would be found here and could answer for the level, so
    // the test stops if there is one.
    ASSERT_EQ(Game::GameRoot::FindInstance(), nullptr);
    EXPECT_FALSE(level->IsCompleted());
    EXPECT_FALSE(level->IsUnlocked());
    // This flag needs no save data, so it opens the level even with no root.
    level->m_AlwaysUnlocked = true;
    EXPECT_TRUE(level->IsUnlocked());
}

// ---- Names and palettes of a level ----

TEST_F(LevelAssetsTest, DisplayNames)
{
    // World 4 with two main levels and one extra: the positions 0, 1 and 2 in the combined list
    // become "4-1", "4-2" and "4-3".
    LevelList* list = NewWorld(4, 2, 1);
    LevelData* stray = NewAsset<LevelData>("Stray");
    // Points to the list without being in it. The number then comes out as 0, as if the position
    // were -1.
    stray->m_LevelList = list;
    LevelData* loose = NewAsset<LevelData>("Loose");
    LevelData* named = NewAsset<LevelData>("Named");
    named->m_LevelList = list;
    // An own display name wins over the numbering; without it this level would read "4-0", like
    // stray.
    named->m_DisplayName = scripting::StringNew("The Bridge");
    LevelData* emptyNamed = NewAsset<LevelData>("EmptyNamed");
    // Null is treated like the empty default: both mean that there is no display name. With no
    // list either, the object name is what remains.
    emptyNamed->m_DisplayName = nullptr;

    struct Case
    {
        LevelData* level;
        const char* expected;
    };
    const Case cases[] = {
        {At(list, 0), "4-1"},  {At(list, 1), "4-2"},
        {At(list, 2), "4-3"}, // the extra level follows the main ones
        {stray, "4-0"},       // its list does not hold it
        {loose, "Loose"},     // no list: the object name
        {named, "The Bridge"}, {emptyNamed, "EmptyNamed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(c.level->GetDisplayName()), c.expected);
}

TEST_F(LevelAssetsTest, TheLevelsOwnPaletteWinsOverItsLists)
{
    LevelList* list = NewWorld(1, 1);
    LevelData* level = At(list, 0);
    WorldPalette* listPalette = NewAsset<WorldPalette>();
    WorldPalette* ownPalette = NewAsset<WorldPalette>();
    // Neither the level nor its list has a palette yet, and the answer is null, not a default
    // palette.
    EXPECT_EQ(level->GetWorldPalette(), nullptr);
    list->m_WorldPalette = listPalette;
    EXPECT_EQ(level->GetWorldPalette(), listPalette);
    level->m_WorldPalette = ownPalette;
    EXPECT_EQ(level->GetWorldPalette(), ownPalette);
    // The level's field still points to the destroyed palette, so a plain null test would return
    // it. The fallback needs a test of whether the palette is alive.
    RazezAraruz::Object::DestroyImmediate(ownPalette);
    EXPECT_EQ(level->GetWorldPalette(), listPalette) << "a destroyed override falls back";
    // With its own palette destroyed and no list to ask, the level has nothing left to answer
    // with.
    level->m_LevelList = nullptr;
    EXPECT_EQ(level->GetWorldPalette(), nullptr);
}

TEST_F(LevelAssetsTest, TheCopyConstructorSharesTheLevelsDataButNotItsNameOrPalette)
{
    LevelList* list = NewWorld(1, 1);
    LevelData* source = At(list, 0);
    // The source gets values that differ from the defaults, so a field that was copied can be told
    // from one that the copy constructor leaves alone.
    source->m_DisplayName = scripting::StringNew("Source");
    source->m_Layout = scripting::StringNew("1;1");
    source->m_Hand = scripting::StringNew("0,3");
    source->m_AlwaysUnlocked = true;
    source->m_UnlockedByPrevious = true;
    source->m_WorldPalette = NewAsset<WorldPalette>();
    source->m_SaveId = scripting::StringNew("kept apart");
    source->m_Prerequisites->Add(nullptr);

    LogCapture capture; // a copy made with its constructor may warn that it was not created as an asset
    // Allocated and then constructed by hand, because CreateInstance would run the default
    // constructor and not the copying one. It does not pass through NewAsset, so Track has to be
    // called here too.
    LevelData* copy = Game::NewObject<LevelData>();
    ScriptingExceptionPtr raised = enginetests::CatchManaged([&] { copy->ConstructCopy(source); });
    ASSERT_EQ(raised, nullptr) << enginetests::ExceptionMessage(raised);
    Track(copy);
    EXPECT_EQ(copy->m_LevelList, list);
    // Compares pointers, not text: the copy refers to the same string object as the source.
    EXPECT_EQ(copy->m_Layout, source->m_Layout);
    EXPECT_EQ(copy->m_Hand, source->m_Hand);
    // The framing records are shared, as is the prerequisite list below. A change made through the
    // copy, such as an added prerequisite, therefore shows in the source as well.
    for (std::int32_t i = 0; i < LevelData::kFramingCount; ++i)
        EXPECT_EQ(copy->GetFraming(i), source->GetFraming(i)) << "the same record " << i;
    EXPECT_TRUE(copy->m_AlwaysUnlocked);
    EXPECT_TRUE(copy->m_UnlockedByPrevious);
    EXPECT_EQ(copy->m_Prerequisites, source->m_Prerequisites) << "the same list";
    // These three stay at their defaults, although the source has a display name, a palette and a
    // save ID. Code that copies a level has to set them itself.
    EXPECT_EQ(Utf8(copy->m_DisplayName), "");
    EXPECT_EQ(copy->m_WorldPalette, nullptr);
    EXPECT_EQ(Utf8(copy->m_SaveId), "");

    // A null source is refused with an exception that names the parameter, instead of leaving a
    // half-filled copy to be used.
    LevelData* orphan = Game::NewObject<LevelData>();
    raised = enginetests::CatchManaged([&] { orphan->ConstructCopy(nullptr); });
    EXPECT_EQ(enginetests::ExceptionClassName(raised), "System.ArgumentNullException");
    EXPECT_EQ(enginetests::ExceptionParamName(raised), "other");
}

// ---- Worlds and level lists ----

TEST_F(LevelAssetsTest, FindLooksUpALevelByItsObjectName)
{
    WorldData* world = NewAsset<WorldData>();
    LevelData* a = NewAsset<LevelData>("Alpha");
    LevelData* b = NewAsset<LevelData>("Beta");
    LevelData* twin = NewAsset<LevelData>("Beta");
    LevelData* gone = NewAsset<LevelData>("Gone");
    // Destroyed but still added below, ahead of the live levels, so each search that succeeds has
    // to step over a null and a dead entry first.
    RazezAraruz::Object::DestroyImmediate(gone);
    world->m_Levels->Add(nullptr);
    world->m_Levels->Add(gone);
    world->m_Levels->Add(a);
    world->m_Levels->Add(b);
    world->m_Levels->Add(twin);
    // An empty or null name finds nothing; in particular it must not match the null or the
    // destroyed entry at the front.
    EXPECT_EQ(world->Find(scripting::StringNew("")), nullptr);
    EXPECT_EQ(world->Find(nullptr), nullptr);
    EXPECT_EQ(world->Find(scripting::StringNew("Alpha")), a);
    EXPECT_EQ(world->Find(scripting::StringNew("Beta")), b) << "the first of two";
    EXPECT_EQ(world->Find(scripting::StringNew("beta")), nullptr) << "names compare exactly";
    // The name given before the destruction no longer finds the level.
    EXPECT_EQ(world->Find(scripting::StringNew("Gone")), nullptr);
}

TEST_F(LevelAssetsTest, GetAllLevelsIsBuiltOnceUntilTheCacheIsInvalidated)
{
    LevelList* list = NewWorld(2, 2, 1);
    // Main levels come first and extra ones after them, each in the order of its own list: two and
    // one give the positions 0, 1 and 2.
    scripting::List<LevelData*>* all = list->GetAllLevels();
    ASSERT_EQ(all->GetCount(), 3);
    EXPECT_EQ(all->GetItem(0), list->m_Levels->GetItem(0));
    EXPECT_EQ(all->GetItem(1), list->m_Levels->GetItem(1));
    EXPECT_EQ(all->GetItem(2), list->m_ExtraLevels->GetItem(0));

    LevelData* late = NewAsset<LevelData>("Late");
    // Added straight to m_Levels, which does not tell the cache. Code that edits either list after
    // a GetAllLevels call has to call InvalidateCache, or the new level stays unknown to
    // GetAllLevels and GetPrevious.
    list->m_Levels->Add(late);
    EXPECT_EQ(list->GetAllLevels(), all) << "the same list on every call";
    EXPECT_EQ(all->GetCount(), 3) << "later changes do not reach the cache";
    EXPECT_EQ(list->GetPrevious(late), nullptr);

    // This only clears the field. The next GetAllLevels builds a new list object, so a caller that
    // kept the old one has to ask again.
    list->InvalidateCache();
    EXPECT_EQ(list->m_AllLevels, nullptr);
    scripting::List<LevelData*>* rebuilt = list->GetAllLevels();
    EXPECT_NE(rebuilt, all);
    ASSERT_EQ(rebuilt->GetCount(), 4);
    // The late level takes position 2, directly after the main levels, and pushes the extra level
    // from 2 to 3. Display numbers and predecessors depend on these positions, so they move with
    // them.
    EXPECT_EQ(rebuilt->GetItem(2), late);
    EXPECT_EQ(rebuilt->GetItem(3), list->m_ExtraLevels->GetItem(0));
}

TEST_F(LevelAssetsTest, GetPreviousIsTheEntryBeforeInAllLevels)
{
    LevelList* list = NewWorld(1, 2, 1);
    LevelData* stranger = NewAsset<LevelData>("Stranger");
    EXPECT_EQ(list->GetPrevious(At(list, 0)), nullptr) << "the first has none";
    EXPECT_EQ(list->GetPrevious(At(list, 1)), At(list, 0));
    EXPECT_EQ(list->GetPrevious(At(list, 2)), At(list, 1)) << "the extra level follows the last main one";
    // A level outside the list gives null just as the first level does, so a null answer does not
    // tell whether the level is in the list.
    EXPECT_EQ(list->GetPrevious(stranger), nullptr);
    EXPECT_EQ(list->GetPrevious(nullptr), nullptr);
}

TEST_F(LevelAssetsTest, CompletionOfAListSkipsMissingLevels)
{
    LevelList* list = NewWorld(1, 2, 1);
    ASSERT_NE(Root(), nullptr);
    LevelData* gone = NewAsset<LevelData>("Gone");
    RazezAraruz::Object::DestroyImmediate(gone);
    // One null among the main levels and one destroyed level among the extra ones. Counted as
    // levels they could never be completed, and the list would never be done. They are appended,
    // so At still finds the two real main levels at 0 and 1.
    list->m_Levels->Add(nullptr);
    list->m_ExtraLevels->Add(gone);
    EXPECT_FALSE(list->AllMainCompleted());
    Complete(At(list, 0));
    EXPECT_FALSE(list->AllMainCompleted());
    Complete(At(list, 1));
    EXPECT_TRUE(list->AllMainCompleted());
    // Main and extra levels are judged apart, and AllCompleted needs both: here the main ones are
    // done and the extra one is not.
    EXPECT_FALSE(list->AllExtraCompleted());
    EXPECT_FALSE(list->AllCompleted());
    // Taken from m_ExtraLevels directly, so the test does not depend on which position the missing
    // main entry leaves it in the combined list.
    Complete(list->m_ExtraLevels->GetItem(0));
    EXPECT_TRUE(list->AllExtraCompleted());
    EXPECT_TRUE(list->AllCompleted());

    // A list without levels counts as completed, since nothing in it is left to do.
    LevelList* empty = NewAsset<LevelList>();
    EXPECT_TRUE(empty->AllCompleted());
}

// ---- Block list ----

TEST_F(LevelAssetsTest, TheIndexerRaisesOutsideTheList)
{
    BlockList* blocks = NewAsset<BlockList>();
    Game::FloorBlock* floor = NewBlock<Game::FloorBlock>("FloorBlock");
    ASSERT_NE(floor, nullptr);
    blocks->m_Blocks->Add(floor);
    EXPECT_EQ(blocks->get_Item(0), floor);
    EXPECT_EQ(blocks->get_Count(), 1);
    EXPECT_EQ(blocks->IndexOf(floor), 0);
    EXPECT_EQ(blocks->IndexOf(nullptr), -1);
    // -1 lies before the list, 1 is the first index past its single entry, and 2147483647 is the
    // largest int32.
    for (std::int32_t index : {-1, 1, 2147483647})
    {
        ScriptingExceptionPtr raised = enginetests::CatchManaged([&] { blocks->get_Item(index); });
        EXPECT_EQ(enginetests::ExceptionClassName(raised), "System.ArgumentOutOfRangeException") << index;
    }
    // Without a list the count is 0, so index 0 is out of range too and raises the same exception
    // as any other bad index.
    blocks->m_Blocks = nullptr;
    EXPECT_EQ(blocks->get_Count(), 0);
    ScriptingExceptionPtr raised = enginetests::CatchManaged([&] { blocks->get_Item(0); });
    EXPECT_EQ(enginetests::ExceptionClassName(raised), "System.ArgumentOutOfRangeException") << "no list";
}

TEST_F(LevelAssetsTest, GetNamesDropsTheBlockWordAndIsCachedUntilMarkedDirty)
{
    BlockList* blocks = NewAsset<BlockList>();
    // All four are FloorBlock scripts, so the different results come from the game objects' names
    // and not from the class. In "BlockIceBlock" the word is dropped at both ends, which leaves
    // "Ice"; "Ramp" has nothing to drop.
    Game::FloorBlock* floor = NewBlock<Game::FloorBlock>("FloorBlock");
    Game::FloorBlock* twice = NewBlock<Game::FloorBlock>("BlockIceBlock");
    Game::FloorBlock* plain = NewBlock<Game::FloorBlock>("Ramp");
    Game::FloorBlock* gone = NewBlock<Game::FloorBlock>("GoneBlock");
    ASSERT_NE(gone, nullptr);
    blocks->m_Blocks->Add(floor);
    blocks->m_Blocks->Add(nullptr);
    blocks->m_Blocks->Add(twice);
    blocks->m_Blocks->Add(plain);
    blocks->m_Blocks->Add(gone);
    // Destroys the whole game object, and the script goes with it; the entry in m_Blocks stays
    // behind as a dead reference.
    RazezAraruz::Object::DestroyImmediate(gone->get_gameObject());

    scripting::Array* names = blocks->GetNames();
    // Missing blocks give an empty string and are not left out, so a name's index is also the
    // index of its block in m_Blocks.
    EXPECT_EQ(Strings(names), (std::vector<std::string>{"Floor", "", "Ice", "Ramp", ""}));
    EXPECT_FALSE(blocks->m_Dirty);
    EXPECT_EQ(blocks->GetNames(), names) << "the cache while clean";

    // The rename touches the game object and not the block list, so the cache does not notice it.
    // Code that renames a block has to call MarkDirty before it asks for the names.
    floor->get_gameObject()->set_name(scripting::StringNew("StoneBlock"));
    EXPECT_EQ(Strings(blocks->GetNames()), Strings(names)) << "a rename is not seen until marked dirty";
    blocks->MarkDirty();
    // The names are rebuilt into a new array, so an array kept from an earlier call is not the
    // current one any more.
    scripting::Array* fresh = blocks->GetNames();
    EXPECT_NE(fresh, names);
    EXPECT_EQ(Strings(fresh).front(), "Stone");

    BlockList* empty = NewAsset<BlockList>();
    EXPECT_EQ(scripting::ArrayLength(empty->GetNames()), 0u);
}

// ---- Material palette ----

class MaterialPaletteTest : public LevelAssetsTest
{
protected:
    void SetUp() override
    {
        LevelAssetsTest::SetUp();
        // The stand-ins' natives join the process-wide table, and their records live in standard
        // containers until the fixture goes.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }

    RenderStandIns standIns;
};

TEST_F(MaterialPaletteTest, EntriesAreAddedMovedAndRemoved)
{
    // Has to come before AddEntry, which makes the new entry's material from this shader.
    standIns.AddShader(Game::kMaterialPaletteShaderName);
    MaterialPalette* palette = NewAsset<MaterialPalette>();
    EXPECT_EQ(palette->get_Count(), 0);
    // AddEntry appends and answers the new entry's position. Its argument does not choose the
    // place: AddEntry(7) lands at 1.
    EXPECT_EQ(palette->AddEntry(0), 0);
    EXPECT_EQ(palette->AddEntry(7), 1);
    EXPECT_EQ(palette->AddEntry(0), 2);
    ASSERT_EQ(palette->get_Count(), 3);

    // Reads m_Entries on each call and does not keep the array, so it stays right if an operation
    // puts a new array in the field.
    auto entry = [&](std::int32_t i)
    {
        return static_cast<MaterialPaletteEntry*>(
            scripting::ArrayGetReference(palette->m_Entries, static_cast<std::size_t>(i)));
    };
    MaterialPaletteEntry* first = entry(0);
    EXPECT_EQ(Utf8(first->m_Name), Game::kMaterialPaletteEntryDefaultName);
    EXPECT_FALSE(first->m_Flag);
    EXPECT_TRUE(SameColor(first->m_Color, kWhite));
    EXPECT_EQ(first->m_Index, 0);
    ASSERT_TRUE(RazezAraruz::Object::op_Implicit(first->m_Material));
    const StandInNative* material = standIns.NativeOf(first->m_Material);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->shader, nullptr);
    EXPECT_EQ(material->shader->name, Game::kMaterialPaletteShaderName);

    // The entries are told apart by name from here on, because moves are checked through GetNames.
    entry(0)->m_Name = scripting::StringNew("a");
    entry(1)->m_Name = scripting::StringNew("b");
    entry(2)->m_Name = scripting::StringNew("c");
    struct Step
    {
        bool up;
        std::int32_t index;
        std::vector<std::string> after;
    };
    // Each step starts from the order that the one before left. Moves that have nowhere to go
    // change nothing: up from 0, -1 or 3, down from 2 or -1. The others run a b c, up 2 to a c b,
    // up 1 to c a b, down 0 to a c b, and down 1 back to a b c.
    const Step steps[] = {
        {true, 0, {"a", "b", "c"}},   {true, -1, {"a", "b", "c"}}, {true, 3, {"a", "b", "c"}},
        {true, 2, {"a", "c", "b"}},   {true, 1, {"c", "a", "b"}},  {false, 2, {"c", "a", "b"}},
        {false, -1, {"c", "a", "b"}}, {false, 0, {"a", "c", "b"}}, {false, 1, {"a", "b", "c"}},
    };
    for (const Step& step : steps)
    {
        if (step.up)
            palette->MoveUp(step.index);
        else
            palette->MoveDown(step.index);
        EXPECT_EQ(Strings(palette->GetNames()), step.after)
            << (step.up ? "MoveUp " : "MoveDown ") << step.index;
    }

    // Takes out b, and c closes the gap by moving from 2 to 1.
    palette->RemoveAt(1);
    EXPECT_EQ(Strings(palette->GetNames()), (std::vector<std::string>{"a", "c"}));
    // Unlike the moves, RemoveAt raises for an index outside the array. 2 was valid until the
    // removal above and is now the first one past the end.
    for (std::int32_t index : {-1, 2})
    {
        ScriptingExceptionPtr raised = enginetests::CatchManaged([&] { palette->RemoveAt(index); });
        EXPECT_EQ(enginetests::ExceptionClassName(raised), "System.IndexOutOfRangeException") << index;
    }
    // The refused removals have changed nothing.
    EXPECT_EQ(palette->get_Count(), 2);
}

TEST_F(MaterialPaletteTest, GetMaterialMakesAMissingMaterialAndSetsTheEntrysColour)
{
    standIns.AddShader(Game::kMaterialPaletteShaderName);
    MaterialPalette* palette = NewAsset<MaterialPalette>();
    palette->AddEntry(0);
    auto* entry = static_cast<MaterialPaletteEntry*>(scripting::ArrayGetReference(palette->m_Entries, 0));
    // Set after AddEntry has already made the material, so the colour can reach the material only
    // when GetMaterial applies it.
    entry->m_Color = Color{0.25f, 0.5f, 0.75f, 1};
    // Kept to show that GetMaterial hands out the existing material and does not make another.
    RazezAraruz::Material* made = entry->m_Material;
    RazezAraruz::Material* material = palette->GetMaterial(0);
    EXPECT_EQ(material, made);
    Color stored{};
    ASSERT_TRUE(standIns.MaterialColor(material, RazezAraruz::kMainColorProperty, stored));
    EXPECT_TRUE(SameColor(stored, entry->m_Color)) << Describe(stored);

    // Stands for an entry whose material is missing. GetMaterial then makes a new one, stores it
    // in the entry and gives it the entry's present colour.
    entry->m_Material = nullptr;
    entry->m_Color = Color{1, 0, 0, 1};
    RazezAraruz::Material* remade = palette->GetMaterial(0);
    ASSERT_TRUE(RazezAraruz::Object::op_Implicit(remade));
    EXPECT_NE(remade, made);
    EXPECT_EQ(entry->m_Material, remade);
    ASSERT_TRUE(standIns.MaterialColor(remade, RazezAraruz::kMainColorProperty, stored));
    EXPECT_TRUE(SameColor(stored, Color{1, 0, 0, 1}));

    // The palette has one entry, so 1 is the first index past the end.
    for (std::int32_t index : {-1, 1})
    {
        ScriptingExceptionPtr raised = enginetests::CatchManaged([&] { palette->GetMaterial(index); });
        EXPECT_EQ(enginetests::ExceptionClassName(raised), "System.IndexOutOfRangeException") << index;
    }
}

TEST_F(MaterialPaletteTest, AMissingShaderLeavesTheEntryWithoutAMaterialAndSaysSo)
{
    // No shader is registered in this test, so the lookup for the palette's material fails.
    MaterialPalette* palette = NewAsset<MaterialPalette>();
    // Opened before AddEntry, so that both attempts are counted below: one message from AddEntry,
    // and one from GetMaterial, which tries again because the entry still has no material.
    LogCapture capture;
    // The entry is added all the same; only its material is missing.
    EXPECT_EQ(palette->AddEntry(0), 0);
    auto* entry = static_cast<MaterialPaletteEntry*>(scripting::ArrayGetReference(palette->m_Entries, 0));
    EXPECT_EQ(entry->m_Material, nullptr);
    EXPECT_EQ(palette->GetMaterial(0), nullptr);
    EXPECT_EQ(capture.Count(Game::kMaterialPaletteShaderName), 2u) << "once per attempt";
}
} // namespace
} // namespace gametests

namespace gametests
{
namespace
{
// The engine's managed serialization reads the assets through the command lists it builds from the
// class records: every stored field, in order, with nested records and lists followed.
std::vector<std::string> SerializedFieldNames(scripting::ClassRecord* klass)
{
    // Builds the command cache for one class, copies the field names out of its type-tree list and
    // destroys the cache. The names are kept as std::string, so none of them points into the
    // destroyed cache. Without a cache or a list the result is empty, which then fails the
    // comparison in the test.
    std::vector<std::string> names;
    ScriptClassCommandCache* cache = CreateScriptClassCommandCache(klass, nullptr);
    if (cache == nullptr)
        return names;
    if (const SerializationCommandList* list = FindCommandList(*cache, kTypeTreeKey))
        for (std::size_t i = 0; i < list->commands.size(); ++i)
        {
            const SerializationCommand& command = list->commands[i];
            // A command may have no field name; it is skipped, so the result holds named fields
            // only.
            if (command.body.fieldName != nullptr)
                names.push_back(command.body.fieldName);
        }
    DestroyScriptClassCommandCache(cache);
    return names;
}

TEST_F(LevelAssetsTest, TheEngineSerializesTheStoredFieldsInOrder)
{
    const std::vector<std::string> framing = {"m_HorizontalOffset", "m_VerticalOffset", "m_SizeOffset",
                                              "m_HeightOffset"};
    std::vector<std::string> level = {"m_LevelList", "m_Preview", "m_Hint", "m_DisplayName", "m_Layout", "m_Hand"};
    // Each framing field is followed at once by the four fields of its record. That makes 4 × 5 =
    // 20 names, and with the 6 before and the 9 after them the level has 35.
    for (const char* name : {"m_TabletFraming", "m_DefaultFraming", "m_PhoneFraming", "m_SpareFraming"})
    {
        level.push_back(name);
        level.insert(level.end(), framing.begin(), framing.end());
    }
    // In the class m_Unread1 stands between m_WorldPalette and m_SaveId. It is not stored, so the
    // engine's list passes from one to the other.
    for (const char* name : {"m_AlwaysUnlocked", "m_UnlockedByPrevious", "m_Prerequisites",
                             "m_EnvironmentPrefab", "m_WorldPalette", "m_SaveId", "m_SkipCompleteScreen",
                             "m_HasAchievement", "m_AchievementId"})
        level.push_back(name);
    EXPECT_EQ(SerializedFieldNames(LevelData::ManagedClass()), level);
    // m_Unread0 at the front and the m_AllLevels cache at the end are absent, in line with the
    // false entries in the field table for this class.
    EXPECT_EQ(SerializedFieldNames(LevelList::ManagedClass()),
              (std::vector<std::string>{"m_WorldNumber", "m_Music", "m_WorldPalette", "m_Bonus", "m_Levels",
                                        "m_ExtraLevels"}));
    EXPECT_EQ(SerializedFieldNames(WorldData::ManagedClass()), std::vector<std::string>{"m_Levels"});
    // The palettes in m_BlockPalettes are assets of their own and are stored as references, so
    // none of their fields follow the list's name, unlike the framing records of a level.
    EXPECT_EQ(
        SerializedFieldNames(WorldPalette::ManagedClass()),
        (std::vector<std::string>{"m_BaseColor", "m_BlockPalettes", "m_UiColor0", "m_UiColor1", "m_UiColor2",
                                  "m_UiColor3", "m_UiColor4", "m_UiColor5", "m_UiColor6", "m_UiColor7"}));
    EXPECT_EQ(
        SerializedFieldNames(ColorPalette::ManagedClass()),
        (std::vector<std::string>{"m_Surface", "m_MainColor", "m_LightColor", "m_DarkColor", "m_Colors"}));
    EXPECT_EQ(SerializedFieldNames(BlockList::ManagedClass()), std::vector<std::string>{"m_Blocks"});
    // The entries are plain records held in the array, so their fields follow m_Entries. They
    // appear once, because the commands describe the element type and not the number of entries.
    EXPECT_EQ(
        SerializedFieldNames(MaterialPalette::ManagedClass()),
        (std::vector<std::string>{"m_Entries", "m_Name", "m_Flag", "m_Color", "m_Index", "m_Material"}));
    EXPECT_EQ(SerializedFieldNames(NotesAsset::ManagedClass()),
              (std::vector<std::string>{"m_Version", "m_Text0", "m_Text1"}));
}
} // namespace
} // namespace gametests
