#pragma once
// ShaderScript::Program: one GPU program stage of a pass with its compiled variants, one SubProgram
// per keyword combination the shader was compiled for. Drawing with a set of enabled keywords picks
// the variant that fits best (matched keywords count one each, each keyword the variant has and the
// request lacks costs sixteen; the first of equal scores wins; failed variants are never picked),
// creates its GPU program the first time it is used and remembers variants that turned out unusable.
//
// Threads: selection may run on several threads. The program's spin word guards the variant arrays,
// the failed list and the variant cache (shared to look up, exclusive to change); GPU programs are
// stored with a compare-and-swap, so two threads creating one keep one. The reference count is
// atomic; the last Release destroys the program.
//
// PassFindSubPrograms searches a whole pass (six stage slots), retrying after failures, and falls back
// to the built-in error shader's programs, which the shader code provides (SetErrorShaderPrograms).

#include <atomic>
#include <cstdint>
#include <set>

#include <sparsehash/dense_hash_map>

#include "Runtime/GfxDevice/GpuParameterLayout.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Shaders/ShaderBatching.h"
#include "Runtime/Shaders/ShaderPlatformBlob.h"
#include "Runtime/Shaders/ShaderSpinLock.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class GpuProgram;
class ShaderPropertySheet;
struct SerializedSubProgram;

inline constexpr uint32_t kShaderKeywordSetHashSeed = 0x8F37154Bu;
inline constexpr int kSubProgramVertexAttributeSlots = 14;
inline constexpr int kPassProgramSlotCount = 6; // 0 none, 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain
inline constexpr int kPassMaxFailedRounds = 10;

bool operator==(const ShaderKeywordSet& a, const ShaderKeywordSet& b);
uint32_t HashKeywordSet(const ShaderKeywordSet& set);

namespace ShaderScript
{
class SubProgram;

// The platform blob a loaded shader's variants are built from when first used, with the shader's
// name (their GPU programs carry it). The loader makes one per load and holds it while it builds
// the runtime form; each variant left unbuilt holds it too (reference counted). The blob's bytes are
// freed once no variant is left unbuilt; the source itself goes with its last holder.
//
// Threads: variants may be built on several threads at once; the spin word guards the counts and
// the publishing of a built variant, never the parsing.
class SubProgramBlobSource
{
public:
    SubProgramBlobSource(const char* shaderName, int32_t shaderInstanceID);
    ~SubProgramBlobSource() = default; // through Release
    SubProgramBlobSource(const SubProgramBlobSource&) = delete;
    SubProgramBlobSource& operator=(const SubProgramBlobSource&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    ShaderPlatformBlob& Blob() { return m_Blob; }
    const ShaderPlatformBlob& Blob() const { return m_Blob; }
    const core::string& ShaderName() const { return m_ShaderName; }
    int32_t ShaderInstanceID() const { return m_ShaderInstanceID; }
    // Variants made from the blob and not built yet.
    size_t PendingCount() const;
    // The load that made the source is done with the blob: it is freed now unless a variant is
    // pending (it is kept from construction until then).
    void FinishLoad();

private:
    friend bool SubProgramEnsureBuilt(SubProgram& subProgram);
    friend class SubProgram;

    std::atomic<int32_t> m_RefCount{1};
    mutable ShaderSpinLock m_Lock; // guards m_Pending and m_Users
    size_t m_Pending = 0;
    size_t m_Users = 1; // the load and the builds reading the blob now
    ShaderPlatformBlob m_Blob;
    core::string m_ShaderName;
    int32_t m_ShaderInstanceID = 0;
};

// One compiled variant of one stage. A variant made at load from its blob entry may keep its code
// and parameter tables in the entry until first used (IsPending): SubProgramEnsureBuilt fills code,
// name and parameters then, exactly as a variant built at load has them; its keywords, program type,
// vertex inputs and batching data are there from the start.
class SubProgram
{
public:
    SubProgram();
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Keywords, program type and code of a serialized sub-program; the shader loader adds the
    // parameters (SubProgramCreate). handedCode, when given, is the source's code handed over (it is
    // left empty) instead of copied.
    static SubProgram* FromSerialized(const SerializedSubProgram& source, const char* name,
                                      dynamic_array<uint8_t>* handedCode = nullptr);

    ShaderKeywordSet keywords;
    int32_t gpuProgramType = 0;
    dynamic_array<uint8_t> code{kMemShader};
    core::string name;
    GpuParameterLayout parameters;
    int32_t vertexInputChannels = -1;
    int32_t vertexAttributeSlots[kSubProgramVertexAttributeSlots];
    std::atomic<GpuProgram*> gpuProgram{nullptr};
    SubProgramBatching batching; // filled by the shader's constant-layout analysis

    GpuProgram* GetGpuProgram() const { return gpuProgram.load(std::memory_order_acquire); }
    bool IsPending() const { return m_Pending.load(std::memory_order_acquire); }
    // The source a variant made pending holds until it goes (null for one built at load).
    const SubProgramBlobSource* BlobSource() const { return m_Source; }
    // Leaves the code and parameters in entry (offset and length in the source's blob) until
    // SubProgramEnsureBuilt; the variant holds a reference to source meanwhile.
    void KeepPending(SubProgramBlobSource& source, uint32_t entryOffset, uint32_t entryLength);

private:
    friend bool SubProgramEnsureBuilt(SubProgram& subProgram);
    void ForgetSource();

    SubProgramBlobSource* m_Source = nullptr;
    uint32_t m_EntryOffset = 0;
    uint32_t m_EntryLength = 0;
    std::atomic<bool> m_Pending{false};
};

// Builds a pending variant's code, name and parameters from its blob entry. Threads asking at once
// may each parse the entry; the first to finish publishes and the others' copies are dropped. True
// when the variant is built (false only for an entry that no longer reads, which leaves it empty).
bool SubProgramEnsureBuilt(SubProgram& subProgram);
// Creates the GPU program when missing (building the variant first); true when one exists afterwards.
bool SubProgramEnsureGpuProgram(SubProgram& subProgram);

enum class MatchStatus : int32_t
{
    Found = 0,
    Failed = 2, // the variant could not be used; the caller retries
};

class Program
{
public:
    Program(MemLabelId label, size_t expectedSubPrograms, int32_t programType);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    static Program* Create(MemLabelId label, size_t expectedSubPrograms, int32_t programType);

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // Takes ownership. A sub-program whose GPU program the device reports unsupported (not on the null
    // device) is recorded as failed and destroyed.
    void AddSubProgram(SubProgram* subProgram);
    void UpdateShadowVariantFlag();
    bool IsUsable() const;
    void AddFailedVariant(const ShaderKeywordSet& set);
    bool HasSubProgramWithSet(const ShaderKeywordSet* sets, size_t count) const;
    // Empties the cache, then removes (and deletes) every sub-program whose set is listed.
    void RemoveSubProgramsWithSets(const ShaderKeywordSet* sets, size_t count);
    // The matching rule over the sub-programs not failed; null when none.
    SubProgram* FindBestSubProgram(const ShaderKeywordSet& requested) const;
    // The cached search with lazy GPU program creation; a failed variant gives status Failed, the
    // request and the variant recorded as failed and the variant's set added to failedAccumulator.
    SubProgram* GetMatchingSubProgram(const ShaderKeywordSet& requested,
                                      dynamic_array<ShaderKeywordSet>& failedAccumulator,
                                      MatchStatus& status);
    void ClearVariantCache();

    size_t GetSubProgramCount() const;
    SubProgram* GetSubProgram(size_t index) const { return m_SubPrograms[index]; }
    dynamic_array<ShaderKeywordSet> GetFailedVariants() const;
    size_t GetCachedVariantCount() const;
    bool HasShadowVariants() const { return m_HasShadowVariants; }
    int32_t GetProgramType() const { return m_ProgramType; }
    int32_t fixedIndex = -1;

private:
    struct SetHash
    {
        size_t operator()(const ShaderKeywordSet& set) const { return HashKeywordSet(set); }
    };
    using VariantCache = google::dense_hash_map<ShaderKeywordSet, SubProgram*, SetHash>;
    bool IsFailedLocked(const ShaderKeywordSet& set) const;
    void AddFailedLocked(const ShaderKeywordSet& set);

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    mutable ShaderSpinLock m_Lock;
    dynamic_array<SubProgram*> m_SubPrograms;
    dynamic_array<ShaderKeywordSet> m_KeywordSets;
    dynamic_array<ShaderKeywordSet> m_FailedVariants;
    VariantCache m_VariantCache;
    int32_t m_ProgramType = 0;
    bool m_HasSubPrograms = false;
    bool m_HasShadowVariants = false;
};
} // namespace ShaderScript

// The programs of one pass as the search needs them.
struct ShaderPassPrograms
{
    ShaderScript::Program* programs[kPassProgramSlotCount] = {};
    ShaderSpinLock lock; // guards failedSets
    dynamic_array<ShaderKeywordSet> failedSets{kMemShader};
    bool unusable = false;
};

// The two sets of shader instance IDs that took the error fallback: without any failed round (the
// device cannot draw the variant at all) and in all other cases.
struct ShaderErrorFallbackSets
{
    std::set<int32_t> withoutFailures;
    std::set<int32_t> afterFailures;
};
ShaderErrorFallbackSets& GetShaderErrorFallbackSets();

// The error shader's six sub-programs (GPU programs created); false without an error shader.
using ErrorShaderProgramsProvider = bool (*)(ShaderScript::SubProgram* out[kPassProgramSlotCount]);
void SetErrorShaderPrograms(ErrorShaderProgramsProvider provider);

// A number that changes whenever a variant search may answer differently than before (variants added,
// failed or removed, a variant cache emptied, a program destroyed, the error shader's programs
// replaced); a remembered search result stays valid while it is unchanged.
uint64_t ShaderVariantGeneration();

// Fills out with the pass's sub-programs for the keyword set, retrying after failed variants and taking
// the error shader's programs after ten failed rounds or when the pass is left unusable.
void PassFindSubPrograms(ShaderPassPrograms& pass, int32_t shaderInstanceID, const ShaderKeywordSet& keywords,
                         ShaderScript::SubProgram* out[kPassProgramSlotCount]);
// XXHash32 of the pass pointer, the set and the current values each matching sub-program reads from sheet.
uint32_t ProgramsHashForKeywords(const ShaderPassPrograms& pass, const ShaderKeywordSet& keywords,
                                 const ShaderPropertySheet& sheet);
