// The authoring level builder on the running engine: the grid of columns a rebuild lays out, the
// heights SetHeight shapes, the layout text read back through the cell parser, the facings' turns,
// the layer materials and icons, and the builds that cannot happen (no grid, no prefab, a type
// outside the block list, a grid too large).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Game/Board/BlockTypes.h"
#include "Game/Board/Board.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Board/LevelBuilder.h"
#include "Game/Board/Tests/BoardTestSupport.h"
#include "Game/Board/Tests/RenderStandIns.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace gametests
{
namespace
{
using namespace Game;
using RazezAraruz::Color;
using RazezAraruz::Vector3;

std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// Empty parts are kept, so positions survive: "a;;b" gives "a", "" and "b". Empty text gives one
// empty part, so the result has at least one entry.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;)
    {
        const std::string::size_type end = text.find(separator, start);
        // The length is worked out only when a separator was found; otherwise npos is passed on,
        // which makes substr take the rest of the text.
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The layout text as the level loader reads it: lines at '\n', cells at ';', parts at ',', each
// cell through BlockData's parser.
std::vector<BlockData> ParseLayout(const std::string& layout)
{
    std::vector<BlockData> cells;
    const std::vector<std::string> lines = Split(layout, '\n');
    for (std::size_t y = 0; y < lines.size(); ++y)
    {
        const std::vector<std::string> texts = Split(lines[y], ';');
        // A cell's x is its place in the line and its y is the line's number, so cells come out
        // row by row. An empty layout still gives one cell, made of a single empty part.
        for (std::size_t x = 0; x < texts.size(); ++x)
        {
            const std::vector<std::string> parts = Split(texts[x], ',');
            scripting::Array* array = scripting::ArrayNew(scripting::StringClass(),
                                                          static_cast<std::intptr_t>(parts.size()), nullptr);
            for (std::size_t i = 0; i < parts.size(); ++i)
                scripting::ArraySetReference(array, i, scripting::StringNew(parts[i].c_str()));
            BlockData data{};
            // The parse runs inside a catcher so that a managed exception becomes a test failure
            // naming the cell's text instead of ending the test.
            ScriptingExceptionPtr error = enginetests::CatchManaged(
                [&] { data.Construct(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), array); });
            // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
            // returns the cells. A cell that failed is still pushed, which keeps later cells at
            // their own index.
            EXPECT_EQ(error, nullptr)
                << "cell \"" << texts[x] << "\": " << enginetests::ExceptionMessage(error);
            cells.push_back(data);
        }
    }
    return cells;
}

// Each test starts from a configured builder that has not built anything: a 3 by 2 grid, heights
// -2 to 3, and a block list of two prefabs. Tests call Rebuild themselves, often after changing
// one of these settings.
class LevelBuilderTest : public BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be
        // checked here before the scene is used.
        if (HasFatalFailure())
            return;
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        builder = NewScript<LevelBuilder>("Builder");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use the
        // builder and its lists without checking them again.
        ASSERT_NE(builder, nullptr);
        ASSERT_NE(builder->m_Layers, nullptr);
        ASSERT_NE(builder->m_Columns, nullptr);
        builder->m_LayerPrefab = NewLayerPrefab();
        ASSERT_NE(builder->m_LayerPrefab, nullptr);

        auto* list = RazezAraruz::ScriptableObject::CreateInstance<BlockList>();
        Track(list);
        auto* palette = RazezAraruz::ScriptableObject::CreateInstance<ColorPalette>();
        Track(palette);
        palette->m_MainColor = kMain;
        // A prefab's place in this list is the type number that Rebuild takes, so types 0 and 1
        // exist and 7 does not. Both share one palette, whose main colour is kMain.
        for (const char* name : {"Floor prefab", "Other prefab"})
        {
            BoardBlock* prefab = NewBlock<FloorBlock>(name);
            ASSERT_NE(prefab, nullptr);
            prefab->m_DefaultPalette = palette;
            list->m_Blocks->Add(prefab);
        }
        builder->m_BlockList = list;
        // These sizes give the counts the tests expect: 3 × 2 = 6 columns, each with 3 - (-2) = 5
        // layers, 30 in all. The layers cover heights -2 to 2, so none stands at the maximum of 3.
        builder->m_SizeX = 3;
        builder->m_SizeZ = 2;
        builder->m_MinHeight = -2;
        builder->m_MaxHeight = 3;
    }

    // Makes an object carrying the script T and returns the script's managed instance, or null
    // when the object or the script could not be made. The cast relies on AddScript being given
    // T's own class.
    template <class T>
    T* NewScript(const char* name)
    {
        ::GameObject* gameObject = NewGameObject(name);
        if (gameObject == nullptr)
            return nullptr;
        MonoBehaviour* behaviour = AddScript(*gameObject, T::ManagedClass());
        return behaviour != nullptr ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
    }

    // A layer "prefab": a scene object with the layer script and a child icon object.
    BuilderLayer* NewLayerPrefab()
    {
        BuilderLayer* layer = NewScript<BuilderLayer>("Layer prefab");
        if (layer == nullptr)
            return nullptr;
        auto* icon = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(NewGameObject("Icon")));
        // The icon has to be a child of the prefab so that copying the prefab copies the icon too;
        // the icon test checks that each layer has its own.
        icon->get_transform()->SetParent(layer->get_transform(), false);
        layer->m_IconObject = icon;
        return layer;
    }

    // Columns are stored with z running fastest, so on the default grid the index is x * 2 + z:
    // column 3 is x = 1, z = 1.
    BuilderColumn* Column(std::int32_t index) { return builder->m_Columns->GetItem(index); }

    // Reads the layer's own switch, which is what showing or hiding a layer changes, whatever the
    // state of its parents.
    static bool Active(BuilderLayer* layer) { return layer->get_gameObject()->get_activeSelf(); }

    static constexpr Color kMain{0.2f, 0.4f, 0.6f, 1.0f};
    LevelBuilder* builder = nullptr;
};

TEST_F(LevelBuilderTest, ARebuildLaysOutAGridOfColumns)
{
    // The builder is moved away first so that its return to the origin can only come from the
    // rebuild.
    builder->get_transform()->set_position(Vector3{4.0f, 5.0f, 6.0f});
    builder->Rebuild(0);
    const Vector3 origin = builder->get_transform()->get_position();
    EXPECT_EQ(origin.x, 0.0f);
    EXPECT_EQ(origin.y, 0.0f);
    EXPECT_EQ(origin.z, 0.0f);
    ASSERT_EQ(builder->m_Columns->GetCount(), 6);
    ASSERT_EQ(builder->m_Layers->GetCount(), 30) << "six columns of |3 - -2| layers";
    EXPECT_EQ(builder->get_transform()->get_childCount(), 30);
    // The expected cell of each column in list order: z advances before x.
    const float expectedX[] = {0, 0, 1, 1, 2, 2};
    const float expectedZ[] = {0, 1, 0, 1, 0, 1};
    for (std::int32_t c = 0; c < 6; ++c)
    {
        SCOPED_TRACE("column " + std::to_string(c));
        BuilderColumn* column = Column(c);
        EXPECT_EQ(column->m_Position.x, expectedX[c]);
        // The column's position has two parts, and its y holds the grid's z.
        EXPECT_EQ(column->m_Position.y, expectedZ[c]);
        EXPECT_EQ(column->m_Type, 0);
        EXPECT_EQ(column->m_Facing, 0);
        EXPECT_EQ(column->m_MinHeight, -2);
        EXPECT_EQ(column->m_MaxHeight, 3);
        ASSERT_EQ(column->LayerCount(), 5);
        for (std::int32_t i = 0; i < 5; ++i)
        {
            BuilderLayer* layer = column->LayerAt(i);
            ASSERT_NE(layer, nullptr);
            EXPECT_NE(layer, builder->m_LayerPrefab);
            // Layers run upwards from the minimum height: index 0 is height -2 and index 4 is
            // height 2.
            EXPECT_EQ(layer->m_Height, i - 2);
            EXPECT_EQ(layer->m_Column, column);
            EXPECT_EQ(layer->get_transform()->get_parent(), builder->get_transform());
            const Vector3 position = layer->get_transform()->get_localPosition();
            // The grid is centred by taking off half its size, 3 / 2 = 1.5 in x and 2 / 2 = 1 in
            // z, so column 0 starts at x = -1.5 and the last one at 0.5.
            EXPECT_FLOAT_EQ(position.x, expectedX[c] - 1.5f);
            // A layer is 0.25 units tall and sits at its height times that: height -2 gives -0.5,
            // height 2 gives 0.5.
            EXPECT_FLOAT_EQ(position.y, -0.5f + 0.25f * static_cast<float>(i));
            EXPECT_FLOAT_EQ(position.z, expectedZ[c] - 1.0f);
            const Vector3 scale = layer->get_transform()->get_localScale();
            EXPECT_FLOAT_EQ(scale.y, 0.25f);
            EXPECT_FLOAT_EQ(scale.x, 1.0f);
            EXPECT_EQ(Active(layer), layer->m_Height <= 0) << "height 0 after the build";
            // The name ends with the layer's index, not its height, so "Layer 0,0,0" is the layer
            // at height -2.
            EXPECT_EQ(Utf8(layer->get_gameObject()->get_name()),
                      "Layer " + std::to_string(static_cast<int>(expectedX[c])) + "," +
                          std::to_string(static_cast<int>(expectedZ[c])) + "," + std::to_string(i));
        }
        EXPECT_EQ(column->TopHeight(), 0);
    }
    // Height 0 and facing 0 are left out of a cell's text, so a fresh column is written as its
    // type alone.
    EXPECT_EQ(Utf8(builder->ToString()), "0;0;0;0;0;0");
}

TEST_F(LevelBuilderTest, TheLayoutTextReadsBackAsTheShapedHeightsAndFacings)
{
    builder->Rebuild(1);
    struct Shape
    {
        std::int32_t height;
        std::int32_t facing;
    };
    // One shape per column, chosen to cover each way a cell is written: height alone, facing
    // alone, both, neither, and negative heights.
    const Shape shapes[] = {{2, 0}, {-1, 2}, {0, 3}, {0, 0}, {1, 1}, {-2, 4}};
    for (std::int32_t c = 0; c < 6; ++c)
    {
        // Columns come out of the rebuild with facing 0, so only the others need a new set-up. The
        // type stays 1, the number the grid was built with.
        if (shapes[c].facing != 0)
            Column(c)->Setup(1, kMain, shapes[c].facing, nullptr);
        Column(c)->SetHeight(shapes[c].height);
    }
    const std::string layout = Utf8(builder->ToString());
    // Facings 1, 2 and 3 are written as North, East and South, and 4 as its number. A height of 0
    // is dropped when nothing follows it ("1") but written when a facing does ("1,0,South"), since
    // the parts are read by position.
    EXPECT_EQ(layout, "1,2;1,-1,East;1,0,South;1;1,1,North;1,-2,4");
    const std::vector<BlockData> cells = ParseLayout(layout);
    // The loop below uses the cell index on the six shapes and on the columns, so a wrong count
    // has to stop the test here.
    ASSERT_EQ(cells.size(), 6u);
    for (std::size_t c = 0; c < cells.size(); ++c)
    {
        EXPECT_EQ(cells[c].Type, 1) << c;
        EXPECT_EQ(cells[c].Height, shapes[c].height) << c;
        EXPECT_EQ(cells[c].Facing, shapes[c].facing) << c;
        EXPECT_EQ(cells[c].Height, Column(static_cast<std::int32_t>(c))->TopHeight()) << c;
    }
}

TEST_F(LevelBuilderTest, SetHeightOutsideTheRangeChangesNothing)
{
    builder->Rebuild(0);
    BuilderColumn* column = Column(0);
    // The column starts from 1, not the built height 0, so a refused call that reset the column
    // would be noticed.
    column->SetHeight(1);
    ASSERT_EQ(column->TopHeight(), 1);
    // 4 and -3 lie just past the two ends of the range -2 to 3; 100 and -100 lie far outside it.
    for (std::int32_t outside : {4, -3, 100, -100})
    {
        column->SetHeight(outside);
        EXPECT_EQ(column->TopHeight(), 1) << outside;
        for (std::int32_t i = 0; i < column->LayerCount(); ++i)
            EXPECT_EQ(Active(column->LayerAt(i)), column->LayerAt(i)->m_Height <= 1) << outside;
    }
    // 3 is accepted although no layer has that height: the highest layer is at 2, so that is what
    // the column reports.
    column->SetHeight(3);
    EXPECT_EQ(column->TopHeight(), 2) << "the top of the range: every layer shows";
    column->SetHeight(-2);
    EXPECT_EQ(column->TopHeight(), -2);
}

TEST_F(LevelBuilderTest, AColumnWithEveryLayerHiddenReportsItsFirstLayer)
{
    builder->Rebuild(0);
    BuilderColumn* column = Column(3);
    // The layers are switched off directly because SetHeight cannot hide them all: the lowest
    // height it accepts, -2, still counts the first layer, and anything lower is refused.
    for (std::int32_t i = 0; i < column->LayerCount(); ++i)
        column->LayerAt(i)->get_gameObject()->SetActive(false);
    column->m_MinHeight = -9; // the first layer's own height counts, not the range
    EXPECT_EQ(column->TopHeight(), -2);
    // Layer 4 has height 2 itself, so the -2 it reports can only come from the column.
    EXPECT_EQ(column->LayerAt(4)->get_TopHeight(), -2) << "a layer asks its column";
    // A gap counts the last active layer, not the first hidden one.
    column->LayerAt(1)->get_gameObject()->SetActive(true);
    // Layers 1 and 3 now show, at heights -1 and 1, with layer 2 hidden between them. Stopping at
    // the gap would give -1.
    column->LayerAt(3)->get_gameObject()->SetActive(true);
    EXPECT_EQ(column->TopHeight(), 1);

    // Equal minimum and maximum heights give |5 - 5| = 0 layers, so with no layer to ask the
    // column falls back on its minimum, 5.
    BuilderColumn* empty = BuilderColumn::New(0, 0, 0, 5, 5);
    EXPECT_EQ(empty->TopHeight(), 5) << "a column without layers";
    EXPECT_EQ(Utf8(empty->ToString()), "0,5");
}

TEST_F(LevelBuilderTest, AZeroWideGridBuildsNothingAfterClearing)
{
    builder->Rebuild(0);
    ASSERT_EQ(builder->m_Layers->GetCount(), 30);
    // The ids are taken before the second rebuild, because the list is emptied by it and would no
    // longer lead to the old objects.
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < builder->m_Layers->GetCount(); ++i)
        ids.push_back(builder->m_Layers->GetItem(i)->get_gameObject()->GetInstanceID());
    builder->m_SizeX = 0;
    builder->Rebuild(0);
    EXPECT_EQ(builder->m_Layers->GetCount(), 0);
    EXPECT_EQ(builder->m_Columns->GetCount(), 0);
    EXPECT_EQ(builder->get_transform()->get_childCount(), 0);
    for (std::int32_t id : ids)
        EXPECT_FALSE(IsAlive(id)) << "destroyed at once";
    EXPECT_EQ(Utf8(builder->ToString()), "");
    // The conversion is the engine's own test for a live object. The prefab is not a child of the
    // builder, so clearing the children does not reach it.
    EXPECT_TRUE(RazezAraruz::Object::op_Implicit(builder->m_LayerPrefab)) << "the prefab stays";
}

TEST_F(LevelBuilderTest, ClearDestroysEveryChildAndForgetsTheColumns)
{
    builder->Rebuild(0);
    // This child is not in the layer list, so it goes away only if Clear walks the transform's
    // children and not just the list.
    auto* stray = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(NewGameObject("Stray")));
    stray->get_transform()->SetParent(builder->get_transform(), false);
    const std::int32_t strayID = stray->GetInstanceID();
    builder->Clear();
    EXPECT_FALSE(IsAlive(strayID));
    EXPECT_EQ(builder->get_transform()->get_childCount(), 0);
    EXPECT_EQ(builder->m_Layers->GetCount(), 0);
    EXPECT_EQ(builder->m_Columns->GetCount(), 0);
    builder->Rebuild(0);
    EXPECT_EQ(builder->m_Columns->GetCount(), 6) << "a rebuild starts its column list afresh";
    // Rebuilding over a standing grid must replace it: without the clearing step the counts would
    // grow to 12 columns and 60 layers.
    builder->Rebuild(0);
    EXPECT_EQ(builder->m_Columns->GetCount(), 6);
    EXPECT_EQ(builder->m_Layers->GetCount(), 30);
}

TEST_F(LevelBuilderTest, SelectBlockRebuildsWithThePrefabsIndex)
{
    BoardBlock* second = builder->m_BlockList->get_Item(1);
    EXPECT_EQ(builder->SelectBlock(second), 1);
    ASSERT_EQ(builder->m_Columns->GetCount(), 6);
    EXPECT_EQ(Column(0)->m_Type, 1);
    BoardBlock* stranger = NewBlock<FloorBlock>("Stranger");
    // The 0 returned for a block outside the list is also the index of the first prefab, so the
    // result alone cannot tell the two apart. The type still being 1 shows that no rebuild took
    // place.
    EXPECT_EQ(builder->SelectBlock(stranger), 0);
    EXPECT_EQ(Column(0)->m_Type, 1) << "nothing rebuilt";
}

TEST_F(LevelBuilderTest, BuildsThatCannotHappenBuildNothing)
{
    // The list holds two prefabs, so type 7 is out of range. Unlike the cases below, which log and
    // return, this one raises a managed exception.
    std::string error =
        enginetests::ExceptionClassName(enginetests::CatchManaged([&] { builder->Rebuild(7); }));
    EXPECT_EQ(error, "System.ArgumentOutOfRangeException");
    EXPECT_EQ(builder->m_Layers->GetCount(), 0) << "raised before any layer was made";
    EXPECT_EQ(builder->get_transform()->get_childCount(), 0);

    struct Case
    {
        const char* what;
        float sizeX;
        float sizeZ;
        std::int32_t minHeight;
        std::int32_t maxHeight;
        bool prefab;
        // The text expected in the log; null leaves the log unchecked for that row.
        const char* logged;
    };
    // The sizes are floats, so infinity and not-a-number can reach the builder. The tall range
    // spans 4294967295 layers, more than a 32-bit integer holds when signed. Its minimum is
    // written as a subtraction because 2147483648 does not fit an int literal.
    const Case cases[] = {
        {"no layer prefab", 3, 2, 0, 2, false, "no layer prefab"},
        {"a grid too wide", 1e9f, 2, 0, 2, true, "too large"},
        {"a grid of infinite depth", 2, INFINITY, 0, 2, true, "too large"},
        {"a height range too tall", 2, 2, -2147483647 - 1, 2147483647, true, "too large"},
        {"a not-a-number width", NAN, 2, 0, 2, true, nullptr},
    };
    BuilderLayer* prefab = builder->m_LayerPrefab;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        builder->m_SizeX = c.sizeX;
        builder->m_SizeZ = c.sizeZ;
        builder->m_MinHeight = c.minHeight;
        builder->m_MaxHeight = c.maxHeight;
        builder->m_LayerPrefab = c.prefab ? prefab : nullptr;
        // A new capture for each row, opened before the rebuild, so that a message from an earlier
        // row is not counted.
        LogCapture capture;
        builder->Rebuild(0);
        EXPECT_EQ(builder->m_Layers->GetCount(), 0);
        EXPECT_EQ(builder->m_Columns->GetCount(), 0);
        if (c.logged != nullptr)
        {
            EXPECT_EQ(capture.Count(c.logged), 1u);
        }
    }
    // The prefab and a valid 1 by 1 grid are put back first, and the heights 0 to 2 remain from
    // the last row, so the missing palette is the only thing left to stop the build.
    builder->m_LayerPrefab = prefab;
    builder->m_SizeX = 1;
    builder->m_SizeZ = 1;
    builder->m_BlockList->m_Blocks->GetItem(0)->m_DefaultPalette = nullptr;
    LogCapture capture;
    builder->Rebuild(0);
    EXPECT_EQ(builder->m_Layers->GetCount(), 0);
    EXPECT_EQ(capture.Count("has no palette"), 1u);
}

TEST_F(LevelBuilderTest, AColumnTurnsItsLayersByFacing)
{
    struct Case
    {
        std::int32_t facing;
        float yaw; // < 0: unchanged
    };
    // Facing 3 and the values outside 0 to 4 turn the layers to yaw 0, while facing 0 leaves them
    // alone, which the negative yaw marks.
    const Case cases[] = {{1, 180}, {2, 270}, {4, 90}, {3, 0}, {5, 0}, {-1, 0}, {0, -1}};
    builder->m_SizeX = 1;
    builder->m_SizeZ = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE("facing " + std::to_string(c.facing));
        builder->Rebuild(0);
        BuilderColumn* column = Column(0);
        // 45 degrees is not the yaw of any facing, so a layer that was turned to 0 can be told
        // from one that was not touched.
        for (std::int32_t i = 0; i < column->LayerCount(); ++i)
            column->LayerAt(i)->get_transform()->set_localEulerAngles(Vector3{0.0f, 45.0f, 0.0f});
        column->Setup(0, kMain, c.facing, nullptr);
        EXPECT_EQ(column->m_Facing, c.facing);
        for (std::int32_t i = 0; i < column->LayerCount(); ++i)
        {
            const float yaw = column->LayerAt(i)->get_transform()->get_localEulerAngles().y;
            EXPECT_NEAR(yaw, c.yaw < 0 ? 45.0f : c.yaw, 1e-3f);
        }
    }
}

TEST_F(LevelBuilderTest, TheIconShowsOnEveryLayerWhenThePrefabHasOne)
{
    RenderStandIns standIns;
    // The icon has to be on the prefab before the rebuild, since the build is what hands it to the
    // columns.
    builder->m_BlockList->m_Blocks->GetItem(0)->m_EditorIcon = standIns.NewSprite();
    builder->m_SizeX = 2;
    builder->m_SizeZ = 1;
    builder->Rebuild(0);
    ASSERT_EQ(builder->m_Layers->GetCount(), 10);
    for (std::int32_t i = 0; i < builder->m_Layers->GetCount(); ++i)
    {
        RazezAraruz::GameObject* icon = builder->m_Layers->GetItem(i)->m_IconObject;
        ASSERT_TRUE(RazezAraruz::Object::op_Implicit(icon)) << "the copy's own icon object";
        EXPECT_NE(icon, builder->m_LayerPrefab->m_IconObject);
        EXPECT_TRUE(icon->get_activeSelf());
    }
    // Setting up only column 0 again, with no icon, must hide its icons and leave those of column
    // 1 showing.
    Column(0)->Setup(0, kMain, 0, nullptr);
    for (std::int32_t i = 0; i < Column(0)->LayerCount(); ++i)
        EXPECT_FALSE(Column(0)->LayerAt(i)->m_IconObject->get_activeSelf()) << "no icon hides it";
    EXPECT_TRUE(Column(1)->LayerAt(0)->m_IconObject->get_activeSelf());
}

TEST_F(LevelBuilderTest, LayersWithARendererGetANewMaterialOfTheColour)
{
    RenderStandIns standIns;
    // The shader has to be registered before Setup looks for it; the next test covers what happens
    // when it is not there.
    standIns.AddShader(kBuilderShaderName);
    // The column is made by hand, without the builder: heights 0 to 2 give it two layer slots,
    // filled below with layers that have a renderer, which the fixture's prefab is not given.
    BuilderColumn* column = BuilderColumn::New(4, 7, 2, 0, 2);
    BuilderLayer* layers[2] = {NewScript<BuilderLayer>("A"), NewScript<BuilderLayer>("B")};
    for (std::int32_t i = 0; i < 2; ++i)
    {
        layers[i]->m_Height = i;
        layers[i]->m_Renderer = standIns.NewRenderer(nullptr);
        scripting::ArraySetReference(column->m_Layers, static_cast<std::size_t>(i), layers[i]);
    }
    // These components are exact in binary, so the colour can be compared with plain equality
    // after being written and read back.
    const Color color{0.5f, 0.25f, 0.125f, 1.0f};
    column->Setup(6, color, 0, nullptr);
    ASSERT_EQ(standIns.CreatedMaterials().size(), 2u) << "one material per layer";
    for (std::int32_t i = 0; i < 2; ++i)
    {
        // Materials are created in layer order, so the one at index i must be the one on layer i's
        // renderer.
        const StandInNative* material = standIns.CreatedMaterials()[static_cast<std::size_t>(i)];
        EXPECT_EQ(standIns.NativeOf(layers[i]->m_Renderer)->material, material);
        EXPECT_EQ(material->shader, standIns.ShaderNamed(kBuilderShaderName));
        RazezAraruz::Material* assigned = layers[i]->get_LayerMaterial();
        Color set{};
        ASSERT_TRUE(standIns.MaterialColor(assigned, RazezAraruz::kMainColorProperty, set));
        EXPECT_EQ(set.g, 0.25f);
        // The layer keeps no type or position here that the test gave it: both are read through
        // the column, which shows that Setup linked the two.
        EXPECT_EQ(layers[i]->get_Type(), 6);
        EXPECT_EQ(layers[i]->get_Position().x, 4.0f);
        EXPECT_EQ(layers[i]->get_Position().y, 7.0f);
    }
    RazezAraruz::Material* other = standIns.NewMaterial();
    layers[0]->set_LayerMaterial(other);
    EXPECT_EQ(layers[0]->get_LayerMaterial(), other);

    LogCapture capture;
    // A layer with neither column nor renderer answers -1 and null. The getter runs while the log
    // is captured, so the single message also shows that only the setter reports the missing
    // renderer.
    BuilderLayer* loose = NewScript<BuilderLayer>("Loose");
    EXPECT_EQ(loose->get_Type(), -1);
    EXPECT_EQ(loose->get_LayerMaterial(), nullptr);
    loose->set_LayerMaterial(other);
    EXPECT_EQ(capture.Count("BuilderLayer has no renderer"), 1u);
}

TEST_F(LevelBuilderTest, WithoutTheBuilderShaderTheLayersKeepTheirMaterials)
{
    RenderStandIns standIns;
    BuilderColumn* column = BuilderColumn::New(0, 0, 1, 0, 1);
    BuilderLayer* layer = NewScript<BuilderLayer>("A");
    layer->m_Renderer = standIns.NewRenderer(nullptr);
    scripting::ArraySetReference(column->m_Layers, 0, layer);
    LogCapture capture;
    column->Setup(0, kMain, 0, nullptr);
    EXPECT_TRUE(standIns.CreatedMaterials().empty());
    // Counting the writes also catches a null material being assigned, which comparing the
    // material alone could miss.
    EXPECT_EQ(standIns.NativeOf(layer->m_Renderer)->materialWrites, 0);
    EXPECT_EQ(capture.Count(kBuilderShaderName), 1u);
    EXPECT_EQ(layer->m_Column, column) << "the rest of the set-up still happens";
}
} // namespace
} // namespace gametests
