// Shader programs and variant matching: the scoring table, ties, failed sets, the cache and its
// emptying on removal, the pass search ending in the error shader after ten failures, the null device
// marking nothing, and selection on eight threads while failed variants are added.
#include "Runtime/Shaders/ShaderProgram.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GpuProgram.h"

namespace
{
using ShaderScript::MatchStatus;
using ShaderScript::Program;
using ShaderScript::SubProgram;

// Builds a keyword set straight from bit numbers, without the registry. Bit 40, for example, lands
// in word 40 / 32 = 1 as bit 40 % 32 = 8. Numbers must be non-negative and lie within the set's
// words, since nothing here checks them.
ShaderKeywordSet Set(std::initializer_list<int> bits)
{
    ShaderKeywordSet set;
    for (int bit : bits)
        set.words[bit / 32] |= 1u << (bit % 32);
    return set;
}

// The caller receives a heap object; Make hands it to a program through AddSubProgram, and the
// tests do not delete it themselves.
SubProgram* Variant(std::initializer_list<int> bits)
{
    SubProgram* sub = NEW_WITH_LABEL(SubProgram, kMemShader)();
    sub->keywords = Set(bits);
    sub->gpuProgramType = 5;
    return sub;
}

// Creates supported programs, or unsupported ones when asked; reports a real renderer unless null.
class ProgramDevice : public GfxDeviceNull
{
public:
    // The switches are read at creation time, so a test has to set failAll and kind before the
    // first selection that creates a program. Changing them later does not alter programs that
    // already exist.
    GpuProgram* CreateGpuProgram(int, const ShaderSource&, CreateGpuProgramOutput&) override
    {
        created.fetch_add(1);
        GpuProgram* program = new GpuProgram();
        program->notSupported = failAll;
        program->kind = kind;
        return program;
    }
    GfxDeviceRenderer GetRenderer() const override
    {
        return actsAsNull ? GfxDeviceRenderer::Null : GfxDeviceRenderer::OpenGLES3;
    }
    bool failAll = false;
    bool actsAsNull = false;
    int32_t kind = 0;
    // Atomic because selections on several threads can create programs at once. Tests read it to
    // tell a reused GPU program from a new one.
    std::atomic<int> created{0};
};

// The callback given to SetErrorShaderPrograms is a plain function and can carry no state, so the
// programs it hands out are kept here. Tests point these slots at local objects and must reset
// them before returning, or the pointers would dangle.
SubProgram* g_ErrorPrograms[kPassProgramSlotCount] = {};
bool ErrorPrograms(SubProgram* out[kPassProgramSlotCount])
{
    for (int i = 0; i < kPassProgramSlotCount; ++i)
        out[i] = g_ErrorPrograms[i];
    return true;
}

class ProgramTest : public ::testing::Test
{
protected:
    // The device is a member of the fixture, so the global pointer has to be cleared in TearDown
    // before the fixture is destroyed. Programs are released first, while the device is still set.
    void SetUp() override { SetGfxDevice(&device); }
    void TearDown() override
    {
        for (Program* p : programs)
            p->Release();
        SetGfxDevice(nullptr);
    }
    // Variants keep the order of the list, so GetSubProgram(i) is the i-th set passed in. The
    // pointer stays valid until TearDown releases it; tests must not release it as well.
    Program* Make(std::initializer_list<std::initializer_list<int>> variants)
    {
        Program* program = Program::Create(kMemShader, variants.size(), 1);
        for (const auto& bits : variants)
            program->AddSubProgram(Variant(bits));
        programs.push_back(program);
        return program;
    }
    ProgramDevice device;
    std::vector<Program*> programs;
};
} // namespace

TEST_F(ProgramTest, ScoringTiesAndFailedSets)
{
    // C is 40 so that it falls in the second word of the set and scoring has to look beyond the
    // first.
    constexpr int A = 1, B = 2, C = 40;
    const struct
    {
        const char* label;
        std::initializer_list<std::initializer_list<int>> variants;
        ShaderKeywordSet request;
        int winner; // index, -1 for none
    } cases[] = {
        {"best of {}, {A}, {A,B,C}", {{}, {A}, {A, B, C}}, Set({A, B}), 1},
        {"tie: the first wins", {{A}, {B}}, Set({A, B}), 0},
        {"extra keywords still selectable", {{A}}, Set({}), 0},
        {"exact match", {{A}, {A, B}, {A, B, C}}, Set({A, B, C}), 2},
        {"no variants", {}, Set({A}), -1},
    };
    // For the request {A, B}, {A, B, C} matches two keywords and {A} just one, yet {A} wins, so an
    // unrequested keyword costs more than a further match gains. It does not rule a variant out:
    // with {A} as the sole variant, an empty request still gets it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Program* program = Make(c.variants);
        SubProgram* best = program->FindBestSubProgram(c.request);
        EXPECT_EQ(best, c.winner < 0 ? nullptr : program->GetSubProgram(size_t(c.winner)));
    }
    // The sole variant is marked as failed, so the search has nothing left and answers null, where
    // an unfailed variant would have been chosen however badly it matched.
    Program* only = Make({{A}});
    only->AddFailedVariant(Set({A}));
    only->AddFailedVariant(Set({A})); // once
    EXPECT_EQ(only->GetFailedVariants().size(), 1u);
    EXPECT_EQ(only->FindBestSubProgram(Set({A})), nullptr);

    Program* shadows = Make({{}, {6}});
    shadows->UpdateShadowVariantFlag();
    EXPECT_TRUE(shadows->HasShadowVariants());
}

TEST_F(ProgramTest, CacheHitsUntilSubProgramsAreRemoved)
{
    Program* program = Make({{1}, {1, 2}});
    dynamic_array<ShaderKeywordSet> failed(kMemTempAlloc);
    MatchStatus status;
    SubProgram* first = program->GetMatchingSubProgram(Set({1, 2}), failed, status);
    EXPECT_EQ(status, MatchStatus::Found);
    EXPECT_EQ(first, program->GetSubProgram(1));
    ASSERT_NE(first->GetGpuProgram(), nullptr);
    EXPECT_TRUE(first->code.empty()); // released once the GPU program exists
    EXPECT_EQ(program->GetCachedVariantCount(), 1u);
    // The same request again gives the same sub program, and the creation count stays at 1, so no
    // second GPU program was made.
    EXPECT_EQ(program->GetMatchingSubProgram(Set({1, 2}), failed, status), first);
    EXPECT_EQ(device.created.load(), 1);
    // Removal empties the cache; the request is scored again.
    const ShaderKeywordSet removed[] = {Set({1, 2})};
    EXPECT_TRUE(program->HasSubProgramWithSet(removed, 1));
    // After this, first refers to a removed sub program and must not be used. The request {1, 2}
    // falls back to the remaining variant {1}, now checked as index 0; a stale cache entry would
    // still return the old pointer.
    program->RemoveSubProgramsWithSets(removed, 1);
    EXPECT_EQ(program->GetCachedVariantCount(), 0u);
    EXPECT_EQ(program->GetSubProgramCount(), 1u);
    EXPECT_EQ(program->GetMatchingSubProgram(Set({1, 2}), failed, status), program->GetSubProgram(0));
    // A program without variants answers null (and caches nothing).
    Program* empty = Make({});
    EXPECT_EQ(empty->GetMatchingSubProgram(Set({1}), failed, status), nullptr);
    EXPECT_FALSE(empty->IsUsable());
}

TEST_F(ProgramTest, FailuresOnARealDeviceAndNoneOnTheNullDevice)
{
    device.failAll = true;
    Program* program = Make({{1}, {2}});
    dynamic_array<ShaderKeywordSet> failed(kMemTempAlloc);
    MatchStatus status;
    // On failure the chosen variant is still returned, so a caller has to look at the status and
    // not just test for null. Its set is added to failed, and nothing is cached, so a later
    // request is scored afresh and moves on to {2}.
    SubProgram* sub = program->GetMatchingSubProgram(Set({1}), failed, status);
    EXPECT_EQ(status, MatchStatus::Failed);
    EXPECT_EQ(sub, program->GetSubProgram(0));
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0] == Set({1}));
    EXPECT_EQ(program->GetCachedVariantCount(), 0u);
    EXPECT_EQ(program->FindBestSubProgram(Set({1})), program->GetSubProgram(1)); // {1} is failed now

    // failAll stays on, so the program is still unsupported; just the reported renderer changes,
    // and that alone turns the result into Found with no failed set recorded.
    device.actsAsNull = true;
    Program* onNull = Make({{1}});
    // Emptied so that the last check sees what the second call adds, not the {1} left by the
    // first.
    failed.clear();
    EXPECT_EQ(onNull->GetMatchingSubProgram(Set({1}), failed, status), onNull->GetSubProgram(0));
    EXPECT_EQ(status, MatchStatus::Found);
    EXPECT_TRUE(onNull->GetFailedVariants().empty());
    EXPECT_TRUE(failed.empty());
}

TEST_F(ProgramTest, TenFailedRoundsEndInTheErrorShader)
{
    device.failAll = true;
    SubProgram errorVertex, errorFragment;
    g_ErrorPrograms[1] = &errorVertex;
    g_ErrorPrograms[2] = &errorFragment;
    SetErrorShaderPrograms(&ErrorPrograms);
    ShaderPassPrograms pass;
    // Twelve variants, more than the ten rounds, so the search stops at its limit and not because
    // it ran out of variants to try.
    std::initializer_list<std::initializer_list<int>> many = {{},  {1}, {2}, {3}, {4},  {5},
                                                              {6}, {7}, {8}, {9}, {10}, {11}};
    pass.programs[1] = Make(many);
    pass.programs[2] = Make(many);
    SubProgram* out[kPassProgramSlotCount] = {};
    PassFindSubPrograms(pass, 1234, Set({1, 2}), out);
    EXPECT_EQ(out[1], &errorVertex);
    EXPECT_EQ(out[2], &errorFragment);
    EXPECT_EQ(GetShaderErrorFallbackSets().afterFailures.count(1234), 1u);
    EXPECT_FALSE(pass.failedSets.empty());
    // Both error programs live on this test's stack, so the callback and the slots are cleared
    // before they go out of scope.
    SetErrorShaderPrograms(nullptr);
    g_ErrorPrograms[1] = g_ErrorPrograms[2] = nullptr;

    // With working programs the search ends with the matching variants and no fallback.
    device.failAll = false;
    ShaderPassPrograms good;
    good.programs[1] = Make({{}, {1}});
    good.programs[2] = Make({{1}});
    PassFindSubPrograms(good, 99, Set({1}), out);
    EXPECT_EQ(out[1], good.programs[1]->GetSubProgram(1));
    EXPECT_EQ(out[2], good.programs[2]->GetSubProgram(0));
    EXPECT_EQ(GetShaderErrorFallbackSets().afterFailures.count(99), 0u);
    // The fallback sets are global; without this reset, ids recorded here would still be present
    // in later tests.
    GetShaderErrorFallbackSets() = ShaderErrorFallbackSets();
}

// A fragment program of the kind that needs a vertex program takes the error shader when the vertex
// stage has nothing; other kinds, or a pass with a vertex variant, keep what they found.
TEST_F(ProgramTest, AFragmentProgramNeedingAVertexStageFallsBackWithoutOne)
{
    SubProgram errorVertex, errorFragment;
    g_ErrorPrograms[1] = &errorVertex;
    g_ErrorPrograms[2] = &errorFragment;
    SetErrorShaderPrograms(&ErrorPrograms);
    const struct
    {
        int32_t kind;
        bool withVertex;
        bool fallsBack;
    } cases[] = {
        {kGpuProgramKindNeedsVertexStage, false, true},
        {kGpuProgramKindNeedsVertexStage, true, false},
        {0, false, false},
    };
    // Each case takes a new id, 501 to 503, so that an id recorded by one case cannot satisfy the
    // counts of another.
    int32_t id = 500;
    for (const auto& c : cases)
    {
        // The device copies kind into a GPU program when it creates it, so this has to come before
        // the search.
        device.kind = c.kind;
        ShaderPassPrograms pass;
        // Make({{}}) gives one variant without keywords, which can be selected; Make({}) would
        // give a program with no variants.
        pass.programs[2] = Make({{}});
        if (c.withVertex)
            pass.programs[1] = Make({{}});
        SubProgram* out[kPassProgramSlotCount] = {};
        PassFindSubPrograms(pass, ++id, Set({}), out);
        EXPECT_EQ(out[2] == &errorFragment, c.fallsBack) << c.kind << " " << c.withVertex;
        EXPECT_EQ(GetShaderErrorFallbackSets().withoutFailures.count(id), c.fallsBack ? 1u : 0u);
        EXPECT_EQ(GetShaderErrorFallbackSets().afterFailures.count(id), 0u);
        if (!c.fallsBack)
        {
            EXPECT_EQ(out[2], pass.programs[2]->GetSubProgram(0));
        }
    }
    SetErrorShaderPrograms(nullptr);
    g_ErrorPrograms[1] = g_ErrorPrograms[2] = nullptr;
    GetShaderErrorFallbackSets() = ShaderErrorFallbackSets();
}

// Workers select, create GPU programs and fill the cache while another thread adds failed sets and
// empties that cache. The results are checked after the threads are joined.
TEST_F(ProgramTest, SelectionOnEightThreadsWhileFailedVariantsAreAdded)
{
    std::initializer_list<std::initializer_list<int>> variants = {{},  {1},    {2},    {1, 2},
                                                                  {3}, {1, 3}, {2, 3}, {1, 2, 3}};
    Program* program = Make(variants);
    std::atomic<bool> stop{false};
    std::atomic<int> selections{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&, t]
            {
                dynamic_array<ShaderKeywordSet> failed(kMemTempAlloc);
                for (int i = 0; i < 2000 && !stop.load(); ++i)
                {
                    MatchStatus status;
                    // The first bit cycles through 1 to 3, which the variants use, and the second
                    // through 4 to 19, which none of them has. That gives 48 different requests,
                    // so the cache receives many keys for few variants.
                    const ShaderKeywordSet request = Set({1 + (i + t) % 3, 4 + i % 16});
                    SubProgram* sub = program->GetMatchingSubProgram(request, failed, status);
                    if (sub != nullptr)
                        selections.fetch_add(1);
                }
            });
    std::thread adder(
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                // i % 100 and i / 100 together make 200 different sets: i = 50 gives {150, 200}
                // and i = 150 gives {150, 201}. No variant has these bits, so marking them as
                // failed takes none away from the workers.
                program->AddFailedVariant(Set({100 + i % 100, 200 + i / 100}));
                if (i % 50 == 0)
                    program->ClearVariantCache();
            }
        });
    adder.join();
    for (std::thread& thread : threads)
        thread.join();
    // A lost or doubled entry under concurrent adding would change this count.
    EXPECT_EQ(program->GetFailedVariants().size(), 200u);
    EXPECT_GT(selections.load(), 0);
    EXPECT_LE(device.created.load(), 8); // one GPU program per variant at most
}
