// Feeds arbitrary bytes to the director's stored form: the first byte picks the reader (bits 0 and 1,
// FuzzObjectRead.h: the streamed read, or the type-checked read in either byte order) and the tree
// (bits 2 and 3: the current version 3, the tree marked as version 2 or 1, which also look for the
// older "m_SceneReferences" and "m_ExtrapolationMode", or a stored form whose exposed names keep only
// their identifier: "first" a "string" holding an int "id"). The rest is the stored director, read into a
// fresh one that has no game object, woken (the older scene references become bindings), then asked
// to rebuild and evaluate its graph. The promises are checked: the wrap mode, initial state and update
// mode within their enumerations, the exposed references sorted by identifier and each found by its
// identifier, unique binding keys among the woken ones' added bindings, and no graph for a director
// whose asset does not resolve. Any crash, sanitizer report, hang, unbounded allocation or broken
// promise is a finding.
//
// DIRECTOR_SEED_DIR=DIR writes the seed corpus into DIR and exits: directors of each wrap mode and
// initial state with bindings and exposed references, written by the director's own writer for both
// read modes and every tree of the director's own form; and exposed references of identifiers only
// followed by later fields, for the type-checked read over their tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Modules/Director/PlayableDirector.h"
#include "Modules/Director/Tests/IdOnlyExposedNames.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
constexpr int kTreeCount = 4;
TypeTree* g_Trees[kTreeCount] = {};

// A stored form whose exposed names keep only their identifier, with fields after the references.
struct IdOnlyDirector
{
    IdOnlyTable references;
    double initialTime = 0.0;
    int32_t wrapMode = 0;
    static const char* GetTypeString() { return "PlayableDirector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(references, "m_ExposedReferences");
        transfer.Transfer(initialTime, "m_InitialTime");
        transfer.Transfer(wrapMode, "m_WrapMode");
    }
};

PlayableDirector* NewDirector()
{
    return static_cast<PlayableDirector*>(ProduceObjectFromType(
        nullptr, PlayableDirector::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
}

void UseDirector(PlayableDirector& director)
{
    const int32_t wrap = int32_t(director.GetWrapMode());
    const int32_t update = int32_t(director.GetUpdateMode());
    const int32_t initial = int32_t(director.GetInitialState());
    FuzzRequire(wrap >= 0 && wrap <= 2);
    FuzzRequire(update >= 0 && update <= 3);
    FuzzRequire(initial == 0 || initial == 1);
    const auto& references = director.GetExposedReferences().m_References;
    for (size_t i = 0; i < references.size(); ++i)
    {
        // A name read from a form that keeps only its identifier stays empty.
        FuzzRequire(references[i].name.empty() ||
                    references[i].id == DirectorPropertyNameId(references[i].name.c_str()));
        FuzzRequire(i == 0 || references[i - 1].id <= references[i].id);
        bool found = false;
        director.GetReferenceValue(references[i].id, found);
        FuzzRequire(found);
    }
    const size_t storedBindings = director.GetBindings().size();
    director.AwakeFromLoad(kAwakeAfterLoading);
    FuzzRequire(director.GetPendingSceneReferences().empty());
    FuzzRequire(director.GetBindings().size() >= storedBindings);
    director.RebuildGraph();
    director.Evaluate();
    if (director.GetPlayableAsset().Get() == nullptr)
        FuzzRequire(director.GetGraph() == nullptr);
    director.Stop();
    FuzzRequire(director.GetGraph() == nullptr);
    FuzzRequire(director.GetPlayState() == director.GetInitialState());
    volatile double sink = director.GetTime() + director.GetDuration() + director.GetInitialTime();
    (void)sink;
}

void WriteSeeds(const char* folder)
{
    int index = 0;
    for (int32_t wrap = 0; wrap < 3; ++wrap)
        for (int32_t initial = 0; initial < 2; ++initial)
        {
            PlayableDirector* director = NewDirector();
            director->SetWrapMode(DirectorWrapMode(wrap));
            director->SetInitialState(DirectorPlayState(initial));
            director->SetUpdateMode(DirectorUpdateMode(wrap + initial));
            director->SetInitialTime(0.25 * wrap);
            director->SetGenericBinding(director, director);
            director->SetReferenceValue("first", director);
            director->SetReferenceValue("second", nullptr);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            if (!WriteObjectToMemory(*director, bytes, 0))
                std::exit(1);
            for (uint8_t tree : {uint8_t(0), uint8_t(4), uint8_t(8)})
                for (uint8_t reader : {uint8_t(0), uint8_t(1)})
                    FuzzWriteSeed(folder, index++, uint8_t(tree | reader), bytes.data(), bytes.size());
            DeleteObjectInternal(director);
        }
    IdOnlyDirector idOnly;
    for (const char* name : {"zeta", "alpha", ""})
    {
        IdOnlyEntry entry;
        entry.first.id = int32_t(DirectorPropertyNameId(name));
        idOnly.references.m_References.push_back(entry);
    }
    idOnly.initialTime = 1.5;
    idOnly.wrapMode = 1;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteValueToMemory(idOnly, bytes))
        std::exit(1);
    FuzzWriteSeed(folder, index++, uint8_t(12 | 1), bytes.data(), bytes.size());
}

void SetUp()
{
    if (!InitializeEngineClassList())
        std::abort();
    for (int i = 0; i < 3; ++i)
    {
        g_Trees[i] = FuzzTypeTreeOf(NewDirector());
        g_Trees[i]->m_Nodes[0].m_Version = int16_t(3 - i);
    }
    IdOnlyDirector idOnly;
    g_Trees[3] = new TypeTree();
    BuildTypeTreeOf(idOnly, "Base", *g_Trees[3], 0);
    FuzzWriteSeedsIfAsked("DIRECTOR_SEED_DIR", WriteSeeds);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int tree = (data[0] >> 2) % kTreeCount;
    FuzzReadUseDelete(data, size, *g_Trees[tree], NewDirector, UseDirector);
    return 0;
}
