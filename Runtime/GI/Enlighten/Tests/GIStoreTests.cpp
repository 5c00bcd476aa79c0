// The per-system and per-probe-set records and the GI data store: working buffers made on demand,
// releases, the sorted hash sets, loading, committing and unloading.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "GIKit/Materials.h"
#include "Runtime/GI/Enlighten/Hash128SortedSet.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Runtime/GI/Enlighten/Tests/GIDataTestSupport.h"
#include "Runtime/Utilities/PublishedHashes.h"

using namespace GIKit;

namespace
{
// Adds sample data to the fixture. One hash names both a system and a probe set, so a test can
// load either or both after a single call.
class GIStore : public GIDataFixture
{
protected:
    SampleSystemFiles WriteSampleSystem(const Hash128& hash, int32_t width = 8, int32_t height = 8)
    {
        SampleSystemOptions options;
        // Ties the content to the hash, so hashes with different leading bytes are generated from
        // different seeds.
        options.seed = hash.u32[0];
        options.outputWidth = width;
        options.outputHeight = height;
        SampleSystemFiles files = MakeSampleSystem(options);
        WriteSystem(hash, files);
        WriteProbeSet(hash, files);
        return files;
    }
    // The scene pass's order for one system.
    bool LoadWholeSystem(RadiosityDataManager& store, const Hash128& hash)
    {
        return store.LoadSystemInputWorkspace(m_Folder, hash) && store.LoadSystemVisibility(m_Folder, hash) &&
               store.LoadSystemCore(m_Folder, hash) && store.LoadSystemMaterialData(m_Folder, hash);
    }
};

// Lays two numbers down in memory, first in bytes 0 to 7 and second in bytes 8 to 15, matching the
// two halves that Hash128Less compares.
Hash128 HashOf(uint64_t first, uint64_t second)
{
    Hash128 hash;
    std::memcpy(static_cast<void*>(&hash), &first, 8);
    std::memcpy(reinterpret_cast<uint8_t*>(&hash) + 8, &second, 8);
    return hash;
}

// Copies the elements in their stored order. Iterating does not sort, which lets a test see the
// set between an Erase and the next Find.
std::vector<Hash128> Items(const Hash128SortedSet& set)
{
    return std::vector<Hash128>(set.begin(), set.end());
}
} // namespace

// 0xFF is stored as FF 00 and 0x100 as 00 01, so comparing the bytes from the front would give the
// opposite of the number order expected here.
TEST(GIStoreHashSet, OrderReadsTheFirstEightBytesAsALittleEndianNumber)
{
    // Byte 7 outweighs byte 0; the second half only breaks ties.
    EXPECT_TRUE(Hash128Less(HashOf(0xFF, 0), HashOf(0x100, 0)));
    EXPECT_FALSE(Hash128Less(HashOf(0x100, 0), HashOf(0xFF, 0)));
    EXPECT_TRUE(Hash128Less(HashOf(5, 1), HashOf(5, 2)));
    EXPECT_TRUE(Hash128Less(HashOf(5, ~0ull), HashOf(6, 0)));
    // Equal hashes are not less than each other, as sorting needs from a strict ordering.
    EXPECT_FALSE(Hash128Less(HashOf(5, 2), HashOf(5, 2)));
}

TEST(GIStoreHashSet, EraseMovesTheLastAndTheNextFindSortsAgain)
{
    const Hash128 a = HashOf(1, 0), b = HashOf(2, 0), c = HashOf(3, 0);
    Hash128SortedSet set;
    set.Insert(c);
    set.Insert(a);
    set.Insert(b);
    // The second a is dropped by the time Find returns, which leaves b at index 1 of three.
    set.Insert(a);
    EXPECT_EQ(set.Find(b), 1u);
    EXPECT_EQ(Items(set), (std::vector<Hash128>{a, b, c}));
    // Erase fills the hole at index 0 with the last element, giving c, b. Nothing else is shifted,
    // but the set stays unsorted until a call needs the order.
    EXPECT_TRUE(set.Erase(a));
    EXPECT_TRUE(set.IsUnsorted());
    EXPECT_EQ(Items(set), (std::vector<Hash128>{c, b}));
    EXPECT_EQ(set.Find(c), 1u);
    EXPECT_EQ(Items(set), (std::vector<Hash128>{b, c}));
    EXPECT_FALSE(set.Erase(a));
    // A miss is reported as Size(), here 2; for the emptied set below the same rule gives 0.
    EXPECT_EQ(set.Find(a), set.Size());

    Hash128SortedSet one;
    one.Insert(a);
    EXPECT_TRUE(one.Erase(a));
    EXPECT_EQ(one.Size(), 0u);
    EXPECT_EQ(one.Find(a), 0u);
}

TEST(GIStoreHashSet, ContentHashFoldsTheSortedElements)
{
    Hash128SortedSet empty;
    EXPECT_EQ(empty.GetContentHash(), Hash128());

    const Hash128 h = HashOf(0x0123456789ABCDEFull, 0x1111);
    Hash128SortedSet single;
    single.Insert(h);
    // The hash starts from two zero halves. With one element it comes down to a single SpookyHash
    // call over that element's 16 bytes, which gives the expected value.
    uint64_t seed[2] = {0, 0};
    SpookyHashV2Hash128(&h, 16, &seed[0], &seed[1]);
    Hash128 expected;
    std::memcpy(&expected, seed, 16);
    EXPECT_EQ(single.GetContentHash(), expected);

    const Hash128 g = HashOf(7, 7);
    Hash128SortedSet forward, backward;
    forward.Insert(g);
    forward.Insert(h);
    backward.Insert(h);
    backward.Insert(g);
    // The repeated h must be dropped before hashing, or the two sets would differ.
    backward.Insert(h);
    EXPECT_EQ(forward.GetContentHash(), backward.GetContentHash());
    EXPECT_NE(forward.GetContentHash(), single.GetContentHash());
    // Erasing must not leave the earlier result in place: the set now holds h alone and has to
    // match the single-element value.
    forward.Erase(g);
    EXPECT_EQ(forward.GetContentHash(), expected);
}

TEST(GIStoreHashSet, DifferenceListsEachSidesOwnElementsAscending)
{
    Hash128SortedSet a, b;
    // Sorted, a is 1, 3, 5, 9 and b is 1, 4, 5, 10. The shared 1 and 5 drop out, leaving 3 and 9
    // for a, 4 and 10 for b.
    for (uint64_t v : {9, 1, 5, 3})
        a.Insert(HashOf(v, 0));
    for (uint64_t v : {4, 5, 1, 10})
        b.Insert(HashOf(v, 0));
    dynamic_array<Hash128> onlyInB, onlyInA;
    // The outputs come in the opposite order to the inputs: the elements found only in b are
    // first.
    Hash128SetDifference(a, b, onlyInB, onlyInA);
    EXPECT_EQ(std::vector<Hash128>(onlyInA.begin(), onlyInA.end()),
              (std::vector<Hash128>{HashOf(3, 0), HashOf(9, 0)}));
    EXPECT_EQ(std::vector<Hash128>(onlyInB.begin(), onlyInB.end()),
              (std::vector<Hash128>{HashOf(4, 0), HashOf(10, 0)}));

    Hash128SortedSet c;
    for (uint64_t v : {3, 5, 1, 9, 9})
        c.Insert(HashOf(v, 0));
    // The outputs still hold two elements each from the call above, so the empty results also show
    // that old contents are cleared. The doubled 9 in c makes no difference.
    Hash128SetDifference(a, c, onlyInB, onlyInA);
    EXPECT_EQ(onlyInA.size(), 0u);
    EXPECT_EQ(onlyInB.size(), 0u);
}

// The first getter that needs a working buffer makes all of them together: two textures, the
// material workspace, and the albedo and emissive buffers. Later getters find them made and
// allocate nothing.
TEST_F(GIStore, OneGetterMakesAllFiveBuffersOnce)
{
    const Hash128 hash = MakeTestHash(20);
    WriteSampleSystem(hash, 64, 32);
    // Declared before the store so that it is destroyed after it and still receives the store's
    // frees.
    TrackingKitAllocator kit;
    RadiosityDataManager store;
    ASSERT_TRUE(LoadWholeSystem(store, hash));
    RadiosityData* data = store.FindSystemData(hash);
    ASSERT_NE(data, nullptr);
    // The IfMade getters just look; this one must not set off the allocations counted below.
    EXPECT_EQ(data->GetAlbedoTextureDataIfMade(), nullptr);
    const size_t before = kit.allocations;
    ASSERT_NE(data->GetAlbedoBuffer(), nullptr);
    EXPECT_EQ(kit.allocations, before + 5);
    EXPECT_NE(data->dynamicMaterialWorkspace, nullptr);
    EXPECT_NE(data->emissiveBuffer, nullptr);
    uint8_t* emissive = data->GetEmissiveTextureDataIfMade();
    ASSERT_NE(emissive, nullptr);
    EXPECT_EQ(data->GetEmissiveTextureData(), emissive);
    EXPECT_EQ(data->GetAlbedoTextureData(), data->GetAlbedoTextureDataIfMade());
    EXPECT_NE(data->GetDynamicMaterialWorkspace(), nullptr);
    EXPECT_EQ(kit.allocations, before + 5);
    // 64 × 32 at level 0 is 32 × 16 at level 1.
    EXPECT_EQ(kit.sizesByText["width * height * sizeA 16"], std::vector<size_t>{2048});
    // 512 texels at 8 bytes each; the albedo texture above takes 4 bytes a texel, hence 2048.
    EXPECT_EQ(kit.sizesByText["width * height * sizeE 16"], std::vector<size_t>{4096});
    int32_t w = 0, h = 0;
    ASSERT_TRUE(data->GetOutputTextureSize(w, h));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    EXPECT_TRUE(std::all_of(emissive, emissive + 4096, [](uint8_t b) { return b == 0; }));
    // The buffers are the kit's: an albedo captured into the texture reaches the clusters.
    std::memset(data->GetAlbedoTextureData(), 255, 2048);
    // The last value is the row pitch in bytes: 32 * 4 = 128, and 16 such rows fill the 2048
    // bytes.
    TextureParams params{data->albedoTextureData, w, h, w * 4};
    EXPECT_TRUE(InitialiseAlbedoBufferFromTexture(data->dynamicMaterialWorkspace, data->materialData, params,
                                                  kGIMaterialTextureLevel, data->albedoBuffer));
    EXPECT_FLOAT_EQ(GetAlbedoBufferValues(data->albedoBuffer)[0], 1.0f);
    store.UnloadSystem(hash);
    EXPECT_EQ(kit.held, 0u);
}

// Core data is enough for the output size, where a width of 8 becomes 4 at the material level, but
// the buffers need material data. Without it each getter returns null and leaves no texture
// behind.
TEST_F(GIStore, ASystemWithoutMaterialDataNeverGetsBuffers)
{
    const Hash128 hash = MakeTestHash(21);
    WriteSampleSystem(hash);
    RadiosityDataManager store;
    ASSERT_TRUE(store.LoadSystemInputWorkspace(m_Folder, hash));
    ASSERT_TRUE(store.LoadSystemCore(m_Folder, hash));
    RadiosityData* data = store.FindSystemData(hash);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetAlbedoTextureData(), nullptr);
    EXPECT_EQ(data->GetEmissiveTextureData(), nullptr);
    EXPECT_EQ(data->GetDynamicMaterialWorkspace(), nullptr);
    EXPECT_EQ(data->GetAlbedoBuffer(), nullptr);
    EXPECT_EQ(data->GetEmissiveBuffer(), nullptr);
    EXPECT_EQ(data->GetAlbedoTextureDataIfMade(), nullptr);
    EXPECT_EQ(data->GetEmissiveTextureDataIfMade(), nullptr);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(data->GetOutputTextureSize(w, h));
    EXPECT_EQ(w, 4);
    store.UnloadSystem(hash);
}

TEST_F(GIStore, AFailedAttemptIsFreedByTheNextAndReleaseEmptiesTheRecord)
{
    const Hash128 hash = MakeTestHash(22);
    const SampleSystemFiles files = WriteSampleSystem(hash);
    TrackingKitAllocator kit;
    RadiosityDataManager store;
    ASSERT_TRUE(LoadWholeSystem(store, hash));
    RadiosityData* data = store.FindSystemData(hash);
    // Damage the input workspace: the material workspace is made, the cluster buffers are not.
    std::memset(static_cast<uint8_t*>(data->inputWorkspace->m_InputWorkspacePrecomp.m_DataStart) + 32, 0, 4);
    // Baseline after loading, so the growth below is what the failed attempt left behind.
    const size_t loaded = kit.held;
    EXPECT_FALSE(data->EnsureMaterialBuffers());
    EXPECT_NE(data->dynamicMaterialWorkspace, nullptr);
    EXPECT_EQ(data->albedoBuffer, nullptr);
    const size_t afterFirst = kit.held;
    EXPECT_GT(afterFirst, loaded);
    EXPECT_EQ(data->GetAlbedoBuffer(), nullptr);
    // The second attempt frees the leftovers and makes the same ones again, so the total stands
    // still instead of growing with each retry.
    EXPECT_EQ(kit.held, afterFirst);
    EXPECT_EQ(m_Log.Count("InputWorkspace is corrupt: m_InputWorkspacePrecomp"),
              4u); // two creates per attempt

    data->ReleaseRadiosityData();
    EXPECT_EQ(kit.held, 0u);
    RadiosityData empty;
    // A byte comparison takes in the whole record at once, so a pointer left set by the release
    // shows up.
    EXPECT_EQ(std::memcmp(data, &empty, sizeof(RadiosityData)), 0);
    // Releasing an empty record must change nothing; UnloadSystem below meets the record in that
    // state too.
    data->ReleaseRadiosityData();
    EXPECT_EQ(std::memcmp(data, &empty, sizeof(RadiosityData)), 0);
    store.UnloadSystem(hash);
}

TEST_F(GIStore, ADoubleLoadIsListedOnceAfterCommit)
{
    const Hash128 hash = MakeTestHash(23);
    WriteSampleSystem(hash);
    RadiosityDataManager store;
    ASSERT_TRUE(store.LoadSystemCore(m_Folder, hash));
    ASSERT_TRUE(store.LoadSystemCore(m_Folder, hash));
    // Size counts raw insertions here, duplicates included, because nothing has sorted the new
    // list yet.
    EXPECT_EQ(store.GetNewSystems().Size(), 2u);
    ASSERT_TRUE(store.LoadProbeSet(m_Folder, hash));
    store.CommitLoaded();
    EXPECT_EQ(store.GetNewSystems().Size(), 0u);
    // CommitLoaded moves the new hashes over, and after Normalise the repeat is gone. The record
    // itself was not doubled, as the count of 1 shows.
    store.GetLoadedSystems().Normalise();
    EXPECT_EQ(Items(store.GetLoadedSystems()), std::vector<Hash128>{hash});
    EXPECT_EQ(Items(store.GetLoadedProbeSets()), std::vector<Hash128>{hash});
    EXPECT_EQ(store.GetSystemRecordCount(), 1u);
    ProbeSetData* probes = store.FindProbeSetData(hash);
    ASSERT_NE(probes, nullptr);
    ASSERT_NE(probes->positions, nullptr);
    EXPECT_EQ(probes->positions->positions.size(), 4u);
    store.UnloadSystem(hash);
    store.UnloadProbeSet(hash);
    EXPECT_EQ(store.GetLoadedSystems().Size(), 0u);
    EXPECT_EQ(store.FindSystemData(hash), nullptr);
}

// No rgb file is written, so LoadSystemCore fails after the input workspace and visibility have
// been loaded. The record goes together with both, so that no half-loaded system can be found.
TEST_F(GIStore, AMissingRgbRemovesTheWholeRecord)
{
    const Hash128 hash = MakeTestHash(24);
    SampleSystemOptions options;
    const SampleSystemFiles files = MakeSampleSystem(options);
    Write(hash, "iws", files.iws);
    Write(hash, "vis", files.vis);
    Write(hash, "rsc", files.rsc);
    RadiosityDataManager store;
    ASSERT_TRUE(store.LoadSystemInputWorkspace(m_Folder, hash));
    ASSERT_TRUE(store.LoadSystemVisibility(m_Folder, hash));
    EXPECT_NE(store.FindSystemData(hash), nullptr);
    EXPECT_FALSE(store.LoadSystemCore(m_Folder, hash));
    EXPECT_EQ(store.FindSystemData(hash), nullptr);
    EXPECT_EQ(store.GetNewSystems().Size(), 0u);
    EXPECT_EQ(m_Log.Count("Failed opening GI file at relative path: '"), 1u);

    // A probe set whose positions are missing goes too.
    Write(hash, "rpc", files.rpc);
    EXPECT_FALSE(store.LoadProbeSet(m_Folder, hash));
    EXPECT_EQ(store.FindProbeSetData(hash), nullptr);
    EXPECT_EQ(store.GetProbeSetRecordCount(), 0u);
}

TEST_F(GIStore, UnloadingByWantedSetsAndByKitPresence)
{
    std::vector<Hash128> hashes;
    for (uint8_t i = 0; i < 4; ++i)
    {
        // Gives first bytes 30, 70, 110 and 150. Byte 7, the most significant in the ordering, is
        // 119 higher modulo 256: 149, 189, 229 and 13. Hash 3 therefore sorts before the others,
        // and index order is not sorted order.
        hashes.push_back(MakeTestHash(uint8_t(30 + i * 40)));
        WriteSampleSystem(hashes.back());
    }
    RadiosityDataManager store;
    for (const Hash128& hash : hashes)
    {
        ASSERT_TRUE(LoadWholeSystem(store, hash));
        ASSERT_TRUE(store.LoadProbeSet(m_Folder, hash));
    }
    store.CommitLoaded();

    // Equal content in another order: nothing goes.
    Hash128SortedSet wanted;
    for (auto it = hashes.rbegin(); it != hashes.rend(); ++it)
        wanted.Insert(*it);
    store.UnloadSystemsNotIn(wanted);
    store.UnloadProbeSetsNotIn(wanted);
    EXPECT_EQ(store.GetSystemRecordCount(), 4u);
    EXPECT_EQ(store.GetProbeSetRecordCount(), 4u);

    wanted.Erase(hashes[1]);
    store.UnloadSystemsNotIn(wanted);
    EXPECT_EQ(store.FindSystemData(hashes[1]), nullptr);
    EXPECT_EQ(store.GetSystemRecordCount(), 3u);
    // Systems and probe sets are dropped separately, even when they share a hash.
    EXPECT_EQ(store.GetProbeSetRecordCount(), 4u);

    // The kit holds systems 0 and 3 only; the others unload in ascending order.
    struct Presence
    {
        std::vector<Hash128> inKit;
        std::vector<Hash128> asked;
    } presence{{hashes[0], hashes[3]}, {}};
    // Captures nothing, so it converts to a plain function pointer; its state travels through the
    // user argument. Systems and probe sets share it, and with it the asked list.
    auto query = [](void* user, const Hash128& hash)
    {
        auto* p = static_cast<Presence*>(user);
        p->asked.push_back(hash);
        return std::find(p->inKit.begin(), p->inKit.end(), hash) != p->inKit.end();
    };
    store.SetKitPresenceQueries(query, query, &presence);
    store.UnloadUnusedSystems();
    EXPECT_TRUE(std::is_sorted(presence.asked.begin(), presence.asked.end(), Hash128LessFunction()));
    // Three, because hash 1 is already gone. This has to be checked before the probe sets are
    // queried, which adds to the same list.
    EXPECT_EQ(presence.asked.size(), 3u);
    EXPECT_NE(store.FindSystemData(hashes[0]), nullptr);
    EXPECT_EQ(store.FindSystemData(hashes[2]), nullptr);
    EXPECT_NE(store.FindSystemData(hashes[3]), nullptr);
    store.UnloadUnusedProbeSets();
    // Probe set 1 was still loaded, so this call drops two of four, 1 and 2.
    EXPECT_EQ(store.GetProbeSetRecordCount(), 2u);
    EXPECT_EQ(store.GetLoadedProbeSets().Size(), 2u);

    // Without a query nothing counts as held by the kit.
    store.SetKitPresenceQueries(nullptr, nullptr, nullptr);
    store.UnloadUnusedSystems();
    store.UnloadUnusedProbeSets();
    EXPECT_EQ(store.GetSystemRecordCount(), 0u);
    EXPECT_EQ(store.GetProbeSetRecordCount(), 0u);
    EXPECT_EQ(store.GetLoadedSystems().Size(), 0u);
}

TEST_F(GIStore, DestroyingTheStoreReleasesWhatIsLeft)
{
    const Hash128 hash = MakeTestHash(25);
    WriteSampleSystem(hash);
    TrackingKitAllocator kit;
    {
        RadiosityDataManager store;
        ASSERT_TRUE(LoadWholeSystem(store, hash));
        ASSERT_TRUE(store.LoadProbeSet(m_Folder, hash));
        ASSERT_NE(store.FindSystemData(hash)->GetEmissiveBuffer(), nullptr);
        // Makes sure there was something to release, or the zero below would prove nothing.
        EXPECT_GT(kit.held, 0u);
    }
    EXPECT_EQ(kit.held, 0u);
}
