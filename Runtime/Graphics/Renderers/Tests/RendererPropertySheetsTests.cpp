// A renderer's property overrides per material: the list that follows the material count, its
// references, and the sheets each of its node's submeshes draws with.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Renderers/Tests/RendererTestKind.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Tests/LogCapture.h"

namespace
{
// Uses reference counts to tell who holds a sheet: one from NewSheet counts 1 for the test, 1 more
// for a renderer slot or renderer-wide setting that holds it, and 1 more for a node entry that
// points at it. The tests set sheets on a box renderer, turn it into a node with BuildNode, read
// the sheets back through PropertiesFor and clear the queue, which gives the node's references
// back. The test's own reference lasts until TearDown, so a count can still be read after the
// renderer has been destroyed.
class RendererPropertySheetsTest : public RendererTestBase
{
protected:
    void TearDown() override
    {
        // Matches the one reference NewSheet kept per entry. A sheet that a renderer still holds
        // at this point keeps that renderer's reference.
        for (ShaderPropertySheet* sheet : sheets)
            sheet->Release();
        RendererTestBase::TearDown();
    }

    // A sheet holding one float; the test keeps one reference until its end.
    ShaderPropertySheet* NewSheet(float value)
    {
        ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemShader);
        // EXPECT with an explicit return, because the ASSERT macros of gtest return without a
        // value and so do not compile in a function that returns a pointer.
        EXPECT_NE(sheet, nullptr);
        if (sheet == nullptr)
            return nullptr;
        sheet->SetFloat(FastPropertyNameFromString("_Tint"), value);
        // The hash has to follow the last property change: a node with a single sheet takes its
        // propertiesKey from it, which the clearing test compares with GetHash.
        sheet->UpdateHash();
        sheets.push_back(sheet);
        return sheet;
    }

    // The renderer's node in a queue of one node; false when it made none.
    bool BuildNode(Renderer& renderer, RenderNodeQueue& queue)
    {
        // Makes slot 0 of an empty queue, the index AddAsRenderNode has to return below. A second
        // call on the same queue would append a node and no longer match 0, so each test passes a
        // new queue.
        queue.m_Nodes.push_back(RenderNode());
        // A fresh buffer per call, for two reasons: its pages come from the allocator of the queue
        // passed in, and m_UsedSize then counts what this one node took.
        pages = PagedBuffer();
        pages.m_Allocator = &queue.m_PageAllocator;
        RenderNodeSetup setup;
        setup.pages = &pages;
        return renderer.AddAsRenderNode(queue, setup) == 0;
    }

    // The sheets the node's submeshes 0 .. count - 1 draw with.
    static std::vector<const ShaderPropertySheet*> NodeSheets(const RenderNode& node, int32_t count)
    {
        // Null entries are kept in the list, so a submesh that draws without a sheet shows up as
        // nullptr at its own position.
        std::vector<const ShaderPropertySheet*> out;
        for (int32_t subMesh = 0; subMesh < count; ++subMesh)
            out.push_back(node.PropertiesFor(subMesh));
        return out;
    }

    // Holds one reference per entry, taken in NewSheet and released in TearDown.
    std::vector<ShaderPropertySheet*> sheets;
    // A member rather than a local of BuildNode, so that a test can read m_UsedSize once the node
    // is built.
    PagedBuffer pages;
};
} // namespace

// Three materials with a sheet of its own on material 1 only: submesh 1 draws with it, the others
// with the renderer-wide sheet (or none); the node holds one reference per entry until it is cleared.
TEST_F(RendererPropertySheetsTest, AMaterialsOwnSheetReachesOnlyItsSubMesh)
{
    for (bool withRendererWide : {false, true})
    {
        SCOPED_TRACE(withRendererWide ? "with a renderer-wide sheet" : "without a renderer-wide sheet");
        TestBoxRenderer* renderer = AddBoxRenderer("Three");
        ASSERT_NE(renderer, nullptr);
        ASSERT_TRUE(renderer->SetMaterialCount(3));
        ShaderPropertySheet* own = NewSheet(1.0f);
        ShaderPropertySheet* wide = withRendererWide ? NewSheet(2.0f) : nullptr;
        // In the run without a renderer-wide sheet this passes null, and the fallback entries of
        // the node are then expected to be null as well.
        renderer->SetCustomProperties(wide);
        ASSERT_TRUE(renderer->SetMaterialCustomProperties(1, own));
        EXPECT_TRUE(renderer->HasMaterialCustomProperties());
        EXPECT_EQ(renderer->GetMaterialCustomProperties(0), nullptr);
        EXPECT_EQ(renderer->GetMaterialCustomProperties(1), own);
        EXPECT_EQ(renderer->GetMaterialCustomProperties(2), nullptr);
        // One reference from the test and one from slot 1 of the renderer.
        EXPECT_EQ(own->GetRefCount(), 2);

        RenderNodeQueue queue(kMemRenderer);
        ASSERT_TRUE(BuildNode(*renderer, queue));
        const RenderNode& node = queue.GetNode(0);
        // With a renderer-wide sheet this reads wide, own, wide; without one, nullptr, own,
        // nullptr.
        EXPECT_EQ(NodeSheets(node, 3), (std::vector<const ShaderPropertySheet*>{wide, own, wide}));
        EXPECT_EQ(node.PropertiesFor(3), nullptr) << "past the materials";
        // A node with a sheet array leaves its single sheet and the key of that sheet empty. Code
        // that reads node.properties directly would miss the overrides and has to go through
        // PropertiesFor.
        EXPECT_EQ(node.properties, nullptr);
        EXPECT_EQ(node.propertiesKey, 0u);
        // The test, the renderer's slot 1 and the node's entry 1.
        EXPECT_EQ(own->GetRefCount(), 3);
        if (wide != nullptr)
        {
            // 1 for the test, 1 for the renderer and 2 for the node's entries 0 and 2, which gives
            // 4.
            EXPECT_EQ(wide->GetRefCount(), 4) << "the renderer's and one per entry that falls back";
        }
        // Has to come before the renderer is destroyed for the counts below to add up: it takes
        // own from 3 to 2 and wide from 4 to 2, which leaves the test and the renderer.
        RenderNodeQueueClear(queue, false);
        EXPECT_EQ(own->GetRefCount(), 2);
        if (wide != nullptr)
        {
            EXPECT_EQ(wide->GetRefCount(), 2);
        }
        DestroyObjectImmediately(&renderer->GetGameObject());
        EXPECT_EQ(own->GetRefCount(), 1) << "destruction releases the per-material sheets";
        if (wide != nullptr)
        {
            EXPECT_EQ(wide->GetRefCount(), 1);
        }
    }
}

// Shrinking the material list releases the sheets past the new count, growing it adds empty entries,
// and setting the count it already has changes nothing.
TEST_F(RendererPropertySheetsTest, TheSheetListFollowsTheMaterialCount)
{
    TestBoxRenderer* renderer = AddBoxRenderer("Resized");
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->SetMaterialCount(3));
    ShaderPropertySheet* second = NewSheet(1.0f);
    ShaderPropertySheet* third = NewSheet(2.0f);
    ASSERT_TRUE(renderer->SetMaterialCustomProperties(1, second));
    ASSERT_TRUE(renderer->SetMaterialCustomProperties(2, third));

    // Both sheets are at 2 here, one reference from the test and one from their slot; a list
    // rebuilt from nothing would drop third to 1.
    ASSERT_TRUE(renderer->SetMaterialCount(3));
    EXPECT_EQ(third->GetRefCount(), 2) << "the same count keeps every sheet";
    ASSERT_TRUE(renderer->SetMaterialCount(2));
    EXPECT_EQ(third->GetRefCount(), 1) << "the sheet past the new count is released";
    EXPECT_EQ(second->GetRefCount(), 2);
    // Slot 2 no longer exists after the shrink to 2, and reading it gives null rather than a stale
    // pointer.
    EXPECT_EQ(renderer->GetMaterialCustomProperties(2), nullptr);
    ASSERT_TRUE(renderer->SetMaterialCount(4));
    EXPECT_EQ(renderer->GetMaterialCustomProperties(1), second);
    // Slot 2 held third before the shrink. It comes back empty, so a sheet that was cut off does
    // not return when the list grows again.
    EXPECT_EQ(renderer->GetMaterialCustomProperties(2), nullptr) << "growing adds empty entries";
    EXPECT_EQ(renderer->GetMaterialCustomProperties(3), nullptr);

    RenderNodeQueue queue(kMemRenderer);
    ASSERT_TRUE(BuildNode(*renderer, queue));
    EXPECT_EQ(NodeSheets(queue.GetNode(0), 4),
              (std::vector<const ShaderPropertySheet*>{nullptr, second, nullptr, nullptr}));
    RenderNodeQueueClear(queue, false);

    // Zero is a valid count: it releases what is left, here second from slot 1, and the renderer
    // then reports no sheets at all.
    ASSERT_TRUE(renderer->SetMaterialCount(0));
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(renderer->GetMaterialCustomProperties(0), nullptr);
    EXPECT_FALSE(renderer->HasMaterialCustomProperties());

    // A shrink that leaves only materials without a sheet leaves the renderer with none: its node
    // holds the renderer-wide sheet alone.
    ASSERT_TRUE(renderer->SetMaterialCount(3));
    // Puts the only sheet in the last slot, so the shrink to 2 removes it while two materials
    // remain. HasMaterialCustomProperties must turn false although the list is not empty.
    ASSERT_TRUE(renderer->SetMaterialCustomProperties(2, third));
    ASSERT_TRUE(renderer->SetMaterialCount(2));
    EXPECT_FALSE(renderer->HasMaterialCustomProperties());
    EXPECT_EQ(third->GetRefCount(), 1);
    RenderNodeQueue plain(kMemRenderer);
    ASSERT_TRUE(BuildNode(*renderer, plain));
    // A null array, not an array of null entries, is what tells such a node from one with sheets
    // per submesh.
    EXPECT_EQ(plain.GetNode(0).subMeshProperties, nullptr);
    RenderNodeQueueClear(plain, false);
}

// A stored read that brings fewer materials releases the sheets past them, as setting the count does.
TEST_F(RendererPropertySheetsTest, AReadWithFewerMaterialsReleasesTheSheetsPastThem)
{
    TestBoxRenderer* source = AddBoxRenderer("OneMaterial");
    ASSERT_NE(source, nullptr);
    // The stored form has to hold fewer materials than the 3 of the renderer that reads it, or
    // nothing would be cut off.
    ASSERT_EQ(source->GetMaterialCount(), 1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, kTransferCopyState));

    TestBoxRenderer* renderer = AddBoxRenderer("ThreeMaterials");
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->SetMaterialCount(3));
    ShaderPropertySheet* first = NewSheet(1.0f);
    ShaderPropertySheet* last = NewSheet(2.0f);
    ASSERT_TRUE(renderer->SetMaterialCustomProperties(0, first));
    ASSERT_TRUE(renderer->SetMaterialCustomProperties(2, last));
    // Goes from 3 materials to 1: slot 2 disappears and last drops from 2 to 1, while slot 0
    // survives and first stays at 2. The read leaves the sheet of a surviving slot in place.
    ASSERT_TRUE(ReadObjectFromMemory(*renderer, bytes, kTransferCopyState));
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(last->GetRefCount(), 1);
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_EQ(renderer->GetMaterialCustomProperties(0), first);
}

// Clearing one material's sheet falls back to the renderer-wide one; clearing the last leaves the
// node with the renderer-wide sheet alone, as a renderer that never had one.
TEST_F(RendererPropertySheetsTest, ClearingTheSheetsFallsBackToTheRendererWideSheet)
{
    TestBoxRenderer* renderer = AddBoxRenderer("Cleared");
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->SetMaterialCount(2));
    ShaderPropertySheet* wide = NewSheet(3.0f);
    ShaderPropertySheet* a = NewSheet(1.0f);
    ShaderPropertySheet* b = NewSheet(2.0f);
    renderer->SetCustomProperties(wide);
    ASSERT_TRUE(renderer->SetMaterialCustomProperties(0, a));
    ASSERT_TRUE(renderer->SetMaterialCustomProperties(1, b));
    // Replacing releases the old sheet and takes a reference on the new one. As a now sits in both
    // slots it counts 3, the test plus two slots, and b is back at 1.
    ASSERT_TRUE(renderer->SetMaterialCustomProperties(1, a)) << "replacing one sheet by another";
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(a->GetRefCount(), 3);

    // Null is how a single slot is cleared. Slot 1 still holds a, so the renderer goes on
    // reporting sheets of its own.
    ASSERT_TRUE(renderer->SetMaterialCustomProperties(0, nullptr));
    EXPECT_TRUE(renderer->HasMaterialCustomProperties());
    RenderNodeQueue queue(kMemRenderer);
    ASSERT_TRUE(BuildNode(*renderer, queue));
    EXPECT_EQ(NodeSheets(queue.GetNode(0), 2), (std::vector<const ShaderPropertySheet*>{wide, a}));
    RenderNodeQueueClear(queue, false);

    // Removes the last sheet, which switches the node built next from an array to the single
    // properties pointer and its key.
    ASSERT_TRUE(renderer->SetMaterialCustomProperties(1, nullptr));
    EXPECT_FALSE(renderer->HasMaterialCustomProperties());
    EXPECT_EQ(a->GetRefCount(), 1);
    RenderNodeQueue plain(kMemRenderer);
    ASSERT_TRUE(BuildNode(*renderer, plain));
    const RenderNode& node = plain.GetNode(0);
    EXPECT_EQ(node.subMeshProperties, nullptr);
    EXPECT_EQ(node.properties, wide);
    EXPECT_EQ(node.propertiesKey, uint64_t(wide->GetHash()));
    // pages was reset by the second BuildNode, so the size covers this node alone: two materials,
    // two RenderNodeMaterialData.
    EXPECT_EQ(pages.m_UsedSize, 2 * sizeof(RenderNodeMaterialData))
        << "no sheet array, only the material data";
    RenderNodeQueueClear(plain, false);

    ASSERT_TRUE(renderer->SetMaterialCustomProperties(0, b));
    // Clears all slots in one call and gives b's reference back, from 2 to 1.
    renderer->ClearMaterialCustomProperties();
    EXPECT_FALSE(renderer->HasMaterialCustomProperties());
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(wide->GetRefCount(), 2) << "the renderer-wide sheet is not touched";
}

// Long material lists gather the node's sheets in temporary memory rather than on the stack; the
// node reads the same either side of that length.
TEST_F(RendererPropertySheetsTest, LongMaterialListsGiveEveryMaterialItsSheet)
{
    for (int32_t count : {499, 500, kRendererMaxMaterialSlots})
    {
        SCOPED_TRACE(count);
        TestBoxRenderer* renderer = AddBoxRenderer("Long");
        ASSERT_NE(renderer, nullptr);
        ASSERT_TRUE(renderer->SetMaterialCount(count));
        ShaderPropertySheet* wide = NewSheet(1.0f);
        ShaderPropertySheet* own = NewSheet(2.0f);
        renderer->SetCustomProperties(wide);
        // Placed in the last slot, so that a list cut short or shifted by one would show at count
        // - 2 or count - 1.
        ASSERT_TRUE(renderer->SetMaterialCustomProperties(count - 1, own));
        RenderNodeQueue queue(kMemRenderer);
        ASSERT_TRUE(BuildNode(*renderer, queue));
        const RenderNode& node = queue.GetNode(0);
        EXPECT_EQ(node.subMeshPropertyCount, count);
        EXPECT_EQ(node.PropertiesFor(0), wide);
        EXPECT_EQ(node.PropertiesFor(count - 2), wide);
        EXPECT_EQ(node.PropertiesFor(count - 1), own);
        // The test, the renderer and one per entry except the last: for 499 materials that is 2 +
        // 498 = 500.
        EXPECT_EQ(wide->GetRefCount(), 2 + (count - 1));
        RenderNodeQueueClear(queue, false);
        EXPECT_EQ(wide->GetRefCount(), 2);
        DestroyObjectImmediately(&renderer->GetGameObject());
        EXPECT_EQ(own->GetRefCount(), 1);
    }
}

// A refused index returns false, logs one message that names the index and the material count, and
// takes no reference on the sheet.
TEST_F(RendererPropertySheetsTest, AnIndexOutsideTheMaterialsIsRefused)
{
    TestBoxRenderer* renderer = AddBoxRenderer("Refused");
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->SetMaterialCount(3));
    ShaderPropertySheet* sheet = NewSheet(1.0f);
    struct Case
    {
        int32_t index;
        const char* message;
    };
    // With 3 materials the valid indices are 0 to 2, so -1 and 3 are the nearest on either side. 1
    // << 30 is 1073741824, which at 8 bytes per pointer is an offset of 2^33, more than 32 bits
    // can hold.
    const Case cases[] = {
        {-1, "Material index -1 is outside the renderer's 3 materials."},
        {3, "Material index 3 is outside the renderer's 3 materials."},
        {1 << 30, "Material index 1073741824 is outside the renderer's 3 materials."},
    };
    for (const Case& c : cases)
    {
        // Made anew per case, so the expected count of 1 does not include messages of an earlier
        // index.
        LogCapture capture;
        EXPECT_FALSE(renderer->SetMaterialCustomProperties(c.index, sheet)) << c.index;
        EXPECT_EQ(capture.Count(c.message), 1u) << c.index;
        EXPECT_EQ(renderer->GetMaterialCustomProperties(c.index), nullptr) << c.index;
    }
    EXPECT_FALSE(renderer->HasMaterialCustomProperties());
    EXPECT_EQ(sheet->GetRefCount(), 1);
}
