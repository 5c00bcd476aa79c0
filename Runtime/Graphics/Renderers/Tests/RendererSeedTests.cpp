// The serialized-file fuzz target's renderer seed: a file of the serialized-file writer holding
// three box renderers' stored forms (different material lists, modes, lightmap and sorting data).
// The test builds the file, compares it with the committed seed (leaving a fresh seed in its
// temporary folder when the format has moved) and reads each renderer back through the reader.
#ifdef SERIALIZED_FILE_SEEDS
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Graphics/Renderers/Tests/RendererTestKind.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Builds three renderers, writes them with SerializedFileWriter and compares the bytes with the
// committed file. The read-back starts only when both are equal, so what the reader is given is
// the same as fresh output. Each stored renderer is then read into a renderer with other values,
// and the fields set by NewRenderer are compared.
class RendererSeedTest : public RendererTestBase
{
protected:
    // The lightmap index and the layer mask follow from the material count, so they differ between
    // renderers too: 1 gives index 1 and mask 0x20, 3 gives 3 and 0x80.
    TestBoxRenderer* NewRenderer(int32_t materials, uint32_t castShadows, int16_t order)
    {
        auto* renderer =
            static_cast<TestBoxRenderer*>(NewObjectOfType(TestBoxRenderer::GetClassRuntimeType()));
        if (renderer == nullptr)
            return nullptr;
        renderer->SetMaterialCount(materials);
        renderer->SetCastShadows(castShadows);
        renderer->SetSortingOrder(order);
        renderer->m_RendererData.lightmapIndex = uint16_t(materials);
        renderer->m_RenderingLayerMask = 0x10u << materials;
        return renderer;
    }
};

TEST_F(RendererSeedTest, TheSerializedFileFuzzSeedIsTheWritersRendererFile)
{
    const char* const kSeed = "renderers-v17t";
    std::vector<TestBoxRenderer*> renderers = {NewRenderer(1, 0, -3), NewRenderer(3, 2, 0),
                                               NewRenderer(0, 3, 40)};
    SerializedFileWriterSettings settings;
    settings.formatVersion = 17;
    settings.typeTrees = true;
    settings.transferOptions = kTransferFileReferences;
    SerializedFileWriter writer(settings);
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        ASSERT_NE(renderers[i], nullptr);
        // Object IDs start at 1, in list order; the read loop has to use the same i + 1 to find
        // the matching renderer.
        writer.AddObject(int64_t(i + 1), writer.AddTypeForObject(*renderers[i]), *renderers[i]);
    }
    const std::vector<uint8_t> fresh = writer.Build();

    const std::string path = std::string(SERIALIZED_FILE_SEEDS) + "/" + kSeed;
    std::ifstream in(path, std::ios::binary);
    // A seed that cannot be opened gives an empty vector, which differs from the writer's output
    // and so also ends in the branch that writes a fresh one.
    const std::vector<uint8_t> committed{std::istreambuf_iterator<char>(in), {}};
    if (committed != fresh)
    {
        const std::string written = std::string(testing::TempDir()) + kSeed;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the failure is reported.
        std::ofstream(written, std::ios::binary)
            .write(reinterpret_cast<const char*>(fresh.data()), std::streamsize(fresh.size()));
        FAIL() << "the seed differs from the writer's output, which is in " << written;
    }

    SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
    ASSERT_EQ(SerializedFileInitializeRead(*reader, path.c_str(), ResourceImageGroup(),
                                           kSerializedFileCacheSize, 0),
              kSerializedFileOK);
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        SCOPED_TRACE(i);
        // The values 7, 1 and 1 match none of the stored renderers, whose counts are 1, 3 and 0,
        // shadow modes 0, 2 and 3 and orders -3, 0 and 40. A field that the read skipped would
        // therefore show as a difference.
        TestBoxRenderer* read = NewRenderer(7, 1, 1);
        ASSERT_NE(read, nullptr);
        bool checked = false;
        SerializedFileReadObject(*reader, int64_t(i + 1), ReadProduceMode::kProduceUnread, false, nullptr,
                                 &checked, *read);
        EXPECT_EQ(read->GetMaterialCount(), renderers[i]->GetMaterialCount());
        EXPECT_EQ(read->GetCastShadows(), renderers[i]->GetCastShadows());
        EXPECT_EQ(read->GetSortingOrder(), renderers[i]->GetSortingOrder());
        EXPECT_EQ(read->m_RendererData.lightmapIndex, renderers[i]->m_RendererData.lightmapIndex);
        EXPECT_EQ(read->m_RenderingLayerMask, renderers[i]->m_RenderingLayerMask);
    }
    SerializedFileRelease(reader);
}
} // namespace
#endif
