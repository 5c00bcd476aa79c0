/*
 * Finds the shader variants that draw a pass for a set of enabled keywords and makes their GPU
 * programs on first use. PassFindSubPrograms asks each Program of the pass; GetMatchingSubProgram
 * answers from its cache, or scores the variants and creates the GPU program of the best. Variants
 * that fail are marked across the pass and removed, and the search repeats for a limited number of
 * rounds before the error shader's programs take over. Changes that can alter an answer bump a
 * shared generation counter. A Program owns its SubPrograms and guards its lists with m_Lock.
 */
#include "Runtime/Shaders/ShaderProgram.h"

#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/SerializedSubProgram.h"

bool operator==(const ShaderKeywordSet& a, const ShaderKeywordSet& b)
{
    return std::memcmp(a.words, b.words, sizeof(a.words)) == 0;
}

uint32_t HashKeywordSet(const ShaderKeywordSet& set)
{
    return XXH32(set.words, sizeof(set.words), kShaderKeywordSetHashSeed);
}

namespace
{
// The key that the variant cache keeps for its empty slots, so no request may have all 256 bits
// set.
ShaderKeywordSet AllOnes()
{
    ShaderKeywordSet set;
    for (uint32_t& word : set.words)
        word = 0xFFFFFFFFu;
    return set;
}

// The null device (and no device) never marks a variant as failed.
bool DeviceMarksFailures()
{
    return IsGfxDeviceCreated() && GetGfxDevice().GetRenderer() != GfxDeviceRenderer::Null;
}

void DeleteSubProgram(ShaderScript::SubProgram* subProgram)
{
    DeleteWithLabel(subProgram, kMemShader);
}

bool Contains(const ShaderKeywordSet* sets, size_t count, const ShaderKeywordSet& set)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (sets[i] == set)
            return true;
    }
    return false;
}

ErrorShaderProgramsProvider g_ErrorShaderPrograms = nullptr;
} // namespace

namespace
{
// Bumped by every change that can alter what a variant search answers (ShaderVariantGeneration).
std::atomic<uint64_t> g_VariantGeneration{1};
void BumpVariantGeneration()
{
    g_VariantGeneration.fetch_add(1, std::memory_order_acq_rel);
}
} // namespace

uint64_t ShaderVariantGeneration()
{
    return g_VariantGeneration.load(std::memory_order_acquire);
}

namespace ShaderScript
{
SubProgramBlobSource::SubProgramBlobSource(const char* shaderName, int32_t shaderInstanceID)
    : m_ShaderName(shaderName != nullptr ? shaderName : "", kMemShader), m_ShaderInstanceID(shaderInstanceID)
{
}

void SubProgramBlobSource::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(this, kMemShader);
}

size_t SubProgramBlobSource::PendingCount() const
{
    ShaderSharedLock lock(m_Lock);
    return m_Pending;
}

// Ends one loader's use of the blob. Users and pending variants are counted under one lock, so
// whichever count falls to zero last frees the bytes: with 1 user and 3 pending variants they
// outlive this call and go with the third variant.
void SubProgramBlobSource::FinishLoad()
{
    bool freeBytes;
    {
        ShaderExclusiveLock lock(m_Lock);
        freeBytes = --m_Users == 0 && m_Pending == 0;
    }
    if (freeBytes)
        m_Blob.Clear();
}

SubProgram::SubProgram()
{
    std::fill(std::begin(vertexAttributeSlots), std::end(vertexAttributeSlots), -1);
}

// Leaves the variant's data in the blob for later building. An earlier source is given back first.
// The pending flag is stored last, with release, so a thread that sees it set through an acquiring
// read also sees the source, offset and length.
void SubProgram::KeepPending(SubProgramBlobSource& source, uint32_t entryOffset, uint32_t entryLength)
{
    ForgetSource();
    source.AddRef();
    {
        ShaderExclusiveLock lock(source.m_Lock);
        ++source.m_Pending;
    }
    m_Source = &source;
    m_EntryOffset = entryOffset;
    m_EntryLength = entryLength;
    m_Pending.store(true, std::memory_order_release);
}

// Gives the source back; a variant still pending counts off its blob's readers first (the last one
// frees the blob's bytes).
void SubProgram::ForgetSource()
{
    if (m_Source == nullptr)
        return;
    bool freeBytes = false;
    if (m_Pending.exchange(false, std::memory_order_acq_rel))
    {
        ShaderExclusiveLock lock(m_Source->m_Lock);
        freeBytes = --m_Source->m_Pending == 0 && m_Source->m_Users == 0;
    }
    if (freeBytes)
        m_Source->m_Blob.Clear();
    // Comes last, as it may delete the source whose lock and blob were just used.
    m_Source->Release();
    m_Source = nullptr;
}

SubProgram::~SubProgram()
{
    ForgetSource();
    if (GpuProgram* program = gpuProgram.exchange(nullptr))
    {
        if (IsGfxDeviceCreated())
            GetGfxDevice().DestroyGpuProgram(program);
    }
}

// The caller owns the result until AddSubProgram takes it. handedCode, when given, is swapped in,
// which saves a copy and leaves the caller's array empty; without it m_ProgramData is copied.
SubProgram* SubProgram::FromSerialized(const SerializedSubProgram& source, const char* programName,
                                       dynamic_array<uint8_t>* handedCode)
{
    SubProgram* sub = NEW_WITH_LABEL(SubProgram, kMemShader)();
    sub->keywords = source.m_KeywordSet;
    sub->gpuProgramType = source.m_GpuProgramType;
    if (handedCode != nullptr)
        sub->code.swap(*handedCode);
    else
        sub->code.assign(source.m_ProgramData.begin(), source.m_ProgramData.end());
    sub->name = programName != nullptr ? programName : "";
    return sub;
}

namespace
{
bool ReflectedLayoutGiven(const GpuParameterLayout& layout)
{
    if (!layout.values.empty() || !layout.textures.empty() || !layout.constantBuffers.empty() ||
        !layout.buffers.empty() || !layout.randomWriteTextures.empty())
        return true;
    for (const BuiltinMatrixSlot& slot : layout.builtinMatrices)
        if (slot.index >= 0)
            return true;
    return false;
}
} // namespace

// True means that a GPU program is stored, not that it works: callers must still ask IsSupported.
// False means that there is no device or that it made no program; the code and name are kept then,
// so a later call can try again.
bool SubProgramEnsureGpuProgram(SubProgram& sub)
{
    if (sub.GetGpuProgram() != nullptr)
        return true;
    if (!IsGfxDeviceCreated())
        return false;
    SubProgramEnsureBuilt(sub);
    GfxDevice& device = GetGfxDevice();
    ShaderSource source;
    source.data = sub.code.data();
    source.size = sub.code.size();
    CreateGpuProgramOutput output;
    GpuProgram* created = device.CreateGpuProgram(sub.gpuProgramType, source, output);
    if (created == nullptr)
        return false;
    if (created->IsSupported())
        device.SetGpuProgramName(created, sub.name.c_str());
    for (int i = 0; i < kSubProgramVertexAttributeSlots && i < kGpuProgramSlotCount; ++i)
        created->slotIndices[i] = sub.vertexAttributeSlots[i];
    // A device that reflects its programs (OpenGL ES) answers the layout its values must follow:
    // uniform locations and the uniform cache's order, which the stored layout cannot know. It
    // replaces the stored one before the program is published, so a reader that sees the program
    // sees its layout. GPU programs are made on the device's thread.
    if (created->IsSupported() && ReflectedLayoutGiven(output.parameters))
        sub.parameters = std::move(output.parameters);
    GpuProgram* expected = nullptr;
    if (!sub.gpuProgram.compare_exchange_strong(expected, created, std::memory_order_acq_rel))
    {
        // Another thread stored one meanwhile.
        device.DestroyGpuProgram(created);
        return true;
    }
    sub.code.clear();
    sub.name = core::string();
    return true;
}

Program::Program(MemLabelId label, size_t expected, int32_t programType)
    : m_Label(label), m_SubPrograms(kMemDynamicArray), m_KeywordSets(kMemDynamicArray),
      m_FailedVariants(kMemDynamicArray), m_ProgramType(programType)
{
    m_SubPrograms.reserve(expected);
    m_KeywordSets.reserve(expected);
    m_VariantCache.set_empty_key(AllOnes());
}

Program::~Program()
{
    // Moves the generation before the variants go, so that an answer remembered under the old
    // number is known to be stale.
    BumpVariantGeneration();
    for (SubProgram* sub : m_SubPrograms)
        DeleteSubProgram(sub);
}

// Constructs in labelled memory, which is why Release runs the destructor by hand and frees with
// the same label; a plain delete would not match. Null when the allocation fails.
Program* Program::Create(MemLabelId label, size_t expected, int32_t programType)
{
    void* memory = MALLOC_ALIGNED(label, sizeof(Program), alignof(Program));
    return memory != nullptr ? new (memory) Program(label, expected, programType) : nullptr;
}

void Program::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied first, as m_Label is gone once the destructor has run.
    const MemLabelId label = m_Label;
    this->~Program();
    FREE_WITH_LABEL(label, this);
}

// Takes ownership of sub and may delete it at once: on a real device, a variant whose GPU program
// is unsupported leaves just its keyword set in the failed list. The caller must not rely on the
// pointer afterwards.
void Program::AddSubProgram(SubProgram* sub)
{
    if (sub == nullptr)
        return;
    m_HasSubPrograms = true;
    GpuProgram* gpu = sub->GetGpuProgram();
    if (gpu != nullptr && !gpu->IsSupported() && DeviceMarksFailures())
    {
        // Takes m_Lock itself, so this branch runs before the lock below.
        AddFailedVariant(sub->keywords);
        DeleteSubProgram(sub);
        return;
    }
    ShaderExclusiveLock lock(m_Lock);
    m_SubPrograms.push_back(sub);
    m_KeywordSets.push_back(sub->keywords);
    BumpVariantGeneration();
}

void Program::UpdateShadowVariantFlag()
{
    ShaderSharedLock lock(m_Lock);
    // Keyword indices 5 to 7 lie in word 0, so the mask is 0x20 + 0x40 + 0x80 = 0xE0. Adding or
    // removing variants does not refresh the flag; it describes the list as it was at the last
    // call.
    constexpr uint32_t kShadowBits = (1u << 5) | (1u << 6) | (1u << 7);
    m_HasShadowVariants =
        std::any_of(m_KeywordSets.begin(), m_KeywordSets.end(),
                    [](const ShaderKeywordSet& s) { return (s.words[0] & kShadowBits) != 0; });
}

bool Program::IsUsable() const
{
    ShaderSharedLock lock(m_Lock);
    return m_HasSubPrograms && !m_SubPrograms.empty();
}

// The caller must hold m_Lock, shared or exclusive; AddFailedLocked needs it exclusive because it
// may append.
bool Program::IsFailedLocked(const ShaderKeywordSet& set) const
{
    return Contains(m_FailedVariants.data(), m_FailedVariants.size(), set);
}

void Program::AddFailedLocked(const ShaderKeywordSet& set)
{
    if (IsFailedLocked(set))
        return;
    m_FailedVariants.push_back(set);
    BumpVariantGeneration();
}

void Program::AddFailedVariant(const ShaderKeywordSet& set)
{
    ShaderExclusiveLock lock(m_Lock);
    AddFailedLocked(set);
}

bool Program::HasSubProgramWithSet(const ShaderKeywordSet* sets, size_t count) const
{
    ShaderSharedLock lock(m_Lock);
    for (const ShaderKeywordSet& own : m_KeywordSets)
    {
        if (Contains(sets, count, own))
            return true;
    }
    return false;
}

void Program::ClearVariantCache()
{
    ShaderExclusiveLock lock(m_Lock);
    m_VariantCache.clear();
    BumpVariantGeneration();
}

void Program::RemoveSubProgramsWithSets(const ShaderKeywordSet* sets, size_t count)
{
    dynamic_array<SubProgram*> removed(kMemTempAlloc);
    {
        ShaderExclusiveLock lock(m_Lock);
        // The cache holds plain pointers to the variants, so it is emptied before some of them are
        // deleted.
        m_VariantCache.clear();
        BumpVariantGeneration();
        for (size_t i = 0; i < m_SubPrograms.size();)
        {
            if (!Contains(sets, count, m_KeywordSets[i]))
            {
                ++i;
                continue;
            }
            removed.push_back(m_SubPrograms[i]);
            // The last entry fills the gap in both arrays, which must stay parallel, and i stays
            // put so that the moved entry is tested too: removing a from [a, b, c] leaves [c, b]
            // and looks at c next.
            m_SubPrograms[i] = m_SubPrograms.back();
            m_KeywordSets[i] = m_KeywordSets.back();
            m_SubPrograms.pop_back();
            m_KeywordSets.pop_back();
        }
    }
    // Deleted after the lock is released, since a variant's destructor may call the graphics
    // device.
    for (SubProgram* sub : removed)
        DeleteSubProgram(sub);
}

// Searches past the cache and makes no GPU program. Null when there are no variants or all of them
// have failed.
SubProgram* Program::FindBestSubProgram(const ShaderKeywordSet& requested) const
{
    ShaderSharedLock lock(m_Lock);
    SubProgram* best = nullptr;
    int bestScore = INT_MIN;
    for (size_t i = 0; i < m_SubPrograms.size(); ++i)
    {
        const ShaderKeywordSet& s = m_KeywordSets[i];
        if (IsFailedLocked(s))
            continue;
        int matched = 0, extra = 0;
        for (int w = 0; w < 8; ++w)
        {
            matched += std::popcount(requested.words[w] & s.words[w]);
            extra += std::popcount(s.words[w] & ~requested.words[w]);
        }
        // A shared keyword adds 1 and a keyword that the request lacks costs 16. For the request
        // {11, 25}, variant {} scores 0, {25} scores 1, {11, 25} scores 2 and {11, 17, 25} scores
        // 2 - 16 = -14. A tie keeps the earlier variant, and one with extra keywords still wins
        // when nothing better is left.
        const int score = matched - 16 * extra;
        if (best == nullptr || score > bestScore)
        {
            best = m_SubPrograms[i];
            bestScore = score;
        }
    }
    return best;
}

// Looks in the cache under a shared lock, then scores the variants, then makes the GPU program
// with m_Lock released. A Failed status comes with the variant that failed rather than null, so
// callers must test the status before they use the result.
SubProgram* Program::GetMatchingSubProgram(const ShaderKeywordSet& requested,
                                           dynamic_array<ShaderKeywordSet>& failedAccumulator,
                                           MatchStatus& status)
{
    status = MatchStatus::Found;
    {
        ShaderSharedLock lock(m_Lock);
        if (fixedIndex == -1 && m_SubPrograms.empty())
            return nullptr;
        // A request with keywords a compiler extension claims reuses a cached result only when that
        // result was compiled with such keywords too.
        const bool pluginRequest = IsKeywordSetReserved(requested);
        const auto found = m_VariantCache.find(requested);
        if (found != m_VariantCache.end() &&
            (!pluginRequest || found->second == nullptr || IsKeywordSetReserved(found->second->keywords)))
            return found->second;
    }
    SubProgram* best = FindBestSubProgram(requested);
    if (best != nullptr)
    {
        const bool created = SubProgramEnsureGpuProgram(*best);
        const GpuProgram* gpu = best->GetGpuProgram();
        if ((!created || gpu == nullptr || !gpu->IsSupported()) && DeviceMarksFailures())
        {
            {
                ShaderExclusiveLock lock(m_Lock);
                // Both sets are marked because scoring skips a variant by its own set: a request
                // {11, 25} answered by variant {25} marks {11, 25} and {25}. The failure is not
                // cached, so the next search can pick another variant.
                AddFailedLocked(requested);
                AddFailedLocked(best->keywords);
            }
            if (!Contains(failedAccumulator.data(), failedAccumulator.size(), best->keywords))
                failedAccumulator.push_back(best->keywords);
            status = MatchStatus::Failed;
            return best;
        }
    }
    ShaderExclusiveLock lock(m_Lock);
    // A null answer is cached too, which spares later searches. If another thread cached the
    // request meanwhile, insert keeps the entry that is there.
    m_VariantCache.insert(std::make_pair(requested, best));
    return best;
}

size_t Program::GetSubProgramCount() const
{
    ShaderSharedLock lock(m_Lock);
    return m_SubPrograms.size();
}

dynamic_array<ShaderKeywordSet> Program::GetFailedVariants() const
{
    ShaderSharedLock lock(m_Lock);
    return m_FailedVariants;
}

size_t Program::GetCachedVariantCount() const
{
    ShaderSharedLock lock(m_Lock);
    return m_VariantCache.size();
}
} // namespace ShaderScript

ShaderErrorFallbackSets& GetShaderErrorFallbackSets()
{
    static ShaderErrorFallbackSets sets;
    return sets;
}

void SetErrorShaderPrograms(ErrorShaderProgramsProvider provider)
{
    BumpVariantGeneration();
    g_ErrorShaderPrograms = provider;
}

namespace
{
void TakeErrorFallback(int32_t shaderInstanceID, bool afterFailures,
                       ShaderScript::SubProgram* out[kPassProgramSlotCount])
{
    for (int i = 0; i < kPassProgramSlotCount; ++i)
        out[i] = nullptr;
    if (g_ErrorShaderPrograms != nullptr)
        g_ErrorShaderPrograms(out);
    ShaderErrorFallbackSets& sets = GetShaderErrorFallbackSets();
    (afterFailures ? sets.afterFailures : sets.withoutFailures).insert(shaderInstanceID);
}
} // namespace

// Take a request {25} where the programs of slots 1 and 2 both have working variants {} and {25},
// except that slot 2's {25} fails. {25} is marked in every program and the slots restart: slot 1
// still answers {25} from its cache, while slot 2 now gives {}. The removal step then drops {25}
// from both programs and empties their caches, so the next round gives {} in both slots.
void PassFindSubPrograms(ShaderPassPrograms& pass, int32_t shaderInstanceID, const ShaderKeywordSet& keywords,
                         ShaderScript::SubProgram* out[kPassProgramSlotCount])
{
    using ShaderScript::MatchStatus;
    int rounds = 0;
    bool markedForFallback = false;
    bool anyFailure = false;
    for (;;)
    {
        dynamic_array<ShaderKeywordSet> accumulator(kMemTempAlloc);
        bool failedThisSearch = false;
        int restarts = 0;
        for (int slot = 0; slot < kPassProgramSlotCount; ++slot)
        {
            out[slot] = nullptr;
            ShaderScript::Program* program = pass.programs[slot];
            if (program == nullptr)
                continue;
            MatchStatus status = MatchStatus::Found;
            out[slot] = program->GetMatchingSubProgram(keywords, accumulator, status);
            if (status != MatchStatus::Failed)
                continue;
            failedThisSearch = anyFailure = true;
            // A failure in one stage is marked in all of them, so that the stages move on to other
            // variants together.
            for (ShaderScript::Program* p : pass.programs)
            {
                if (p == nullptr)
                    continue;
                p->AddFailedVariant(keywords);
                for (const ShaderKeywordSet& set : accumulator)
                    p->AddFailedVariant(set);
            }
            if (restarts < kPassMaxFailedRounds - 1)
            {
                ++restarts;
                for (int i = 0; i < kPassProgramSlotCount; ++i)
                    out[i] = nullptr;
                slot = -1; // restart from the first slot
                continue;
            }
            markedForFallback = true; // the tenth failure: go on with the next slot
        }
        if (!failedThisSearch)
        {
            // A search after removals that meets no failure still leaves a pass whose programs ran out
            // of variants, or that was marked, without anything to draw: it takes the fallback too.
            if (pass.unusable || markedForFallback)
            {
                TakeErrorFallback(shaderInstanceID, true, out);
                return;
            }
            break;
        }
        // Move every program's failed sets to the pass and drop the sub-programs that hold them.
        dynamic_array<ShaderKeywordSet> failed(kMemTempAlloc);
        {
            // pass.lock is taken before a program's m_Lock (inside GetFailedVariants). Code that
            // needs both must keep this order, or two threads could deadlock.
            ShaderExclusiveLock lock(pass.lock);
            for (ShaderScript::Program* p : pass.programs)
            {
                if (p == nullptr)
                    continue;
                for (const ShaderKeywordSet& set : p->GetFailedVariants())
                {
                    if (!Contains(pass.failedSets.data(), pass.failedSets.size(), set))
                        pass.failedSets.push_back(set);
                }
            }
            failed = pass.failedSets;
        }
        ++rounds;
        bool removedAny = false;
        for (ShaderScript::Program* p : pass.programs)
        {
            if (p == nullptr || !p->HasSubProgramWithSet(failed.data(), failed.size()))
                continue;
            p->RemoveSubProgramsWithSets(failed.data(), failed.size());
            removedAny = true;
            if (!p->IsUsable())
                pass.unusable = true;
        }
        // Once the allowed rounds are used up, the pass takes the fallback even if some variants
        // are left.
        if (removedAny && rounds < kPassMaxFailedRounds)
            continue;
        if (removedAny || pass.unusable || markedForFallback)
        {
            TakeErrorFallback(shaderInstanceID, true, out);
            return;
        }
        break;
    }
    // A fragment program that needs a vertex program cannot be drawn when the vertex stage found
    // none: the pass takes the error shader, filed by whether failed rounds came first.
    const ShaderScript::SubProgram* fragment = out[2];
    const GpuProgram* fragmentGpu = fragment != nullptr ? fragment->GetGpuProgram() : nullptr;
    if (out[1] == nullptr && fragmentGpu != nullptr && fragmentGpu->kind == kGpuProgramKindNeedsVertexStage)
        TakeErrorFallback(shaderInstanceID, anyFailure, out);
}

// Sums up the pass, the keywords and the sheet's values for the best variants in one number. The
// pass's address is part of the input, so the result has meaning just within this run and while
// the pass exists, and at 32 bits different inputs can collide.
uint32_t ProgramsHashForKeywords(const ShaderPassPrograms& pass, const ShaderKeywordSet& keywords,
                                 const ShaderPropertySheet& sheet)
{
    GpuValuesBuffer buffer(kMemTempAlloc);
    const ShaderPassPrograms* address = &pass;
    buffer.resize_uninitialized(sizeof(address) + sizeof(keywords.words));
    std::memcpy(buffer.data(), &address, sizeof(address));
    std::memcpy(buffer.data() + sizeof(address), keywords.words, sizeof(keywords.words));
    for (ShaderScript::Program* program : pass.programs)
    {
        if (program == nullptr)
            continue;
        ShaderScript::SubProgram* sub = program->FindBestSubProgram(keywords);
        if (sub == nullptr)
            continue;
        // The next step reads the variant's parameters, so one still pending in its blob must be
        // built first.
        SubProgramEnsureBuilt(*sub);
        WriteParameterValuesFromSheet(sub->parameters, sheet, buffer);
    }
    return XXH32(buffer.data(), buffer.size(), kShaderKeywordSetHashSeed);
}
