/*
 * Registers 2D textures and the renderers that draw them, then moves the textures between mip
 * levels from frame to frame under a memory budget. Each running update waits for the previous
 * job, marks finished loads, issues the level changes that job listed, refreshes one batch of
 * renderers and schedules the next job on that batch. Levels therefore follow the cameras with a
 * delay of at least one update. The registration record is made unique before it is written,
 * because a running job may hold the same record. When streaming is switched off, a reset brings
 * the textures to the master texture limit over as many updates as the request limit requires.
 */
#include "Runtime/Streaming/TextureStreamingManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureAsyncUpload.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
TextureStreamingManager* g_Manager = nullptr;
TextureStreamingSceneHooks g_SceneHooks;
// The one value here meant for other threads. Relaxed ordering is enough because it is a single
// number and no other data is published through it.
std::atomic<int> g_LoadLevelForNewTextures{0};

// UpdateRenderer can run many times between two frames and compacts at this higher fraction;
// Update checks once per frame against the lower one below.
constexpr float kRendererCompactFraction = 0.2f;
constexpr float kFrameCompactFraction = 0.1f;
constexpr float kMinStreamingMetric = 1e-6f;

bool RequestLevelThroughUpload(Texture2D& texture, int level)
{
    return StartPreparedUploadLimited(texture, level);
}

bool IsUploadRequestComplete(const Texture2D& texture)
{
    return IsPreparedUploadComplete(texture);
}

// Without stream data there is nothing to reload a level from, and with a single mip there is
// nothing to leave out. Textures failing the test are still counted, as non-streamed memory.
bool IsStreamable(const Texture2D& texture)
{
    return texture.GetDimension() == kTexDim2D && texture.GetStreamingMipmaps() &&
           texture.GetMipmapCount() > 1 && texture.GetStreamData().size != 0;
}

// Size of the full mip chain times the image count. The chain is capped at 2^40 bytes before the
// signed conversion, and an image count of 0 counts as 1.
int64_t TextureMemorySize(const Texture2D& texture)
{
    const TextureFormat format = texture.GetTextureFormat();
    const uint64_t chain = ComputeMipChainSize(texture.GetDataWidth(), texture.GetDataHeight(), format,
                                               texture.GetMipmapCount());
    return int64_t(std::min<uint64_t>(chain, uint64_t(1) << 40)) * std::max(1, texture.GetImageCount());
}
} // namespace

// A mesh metric of 8 with scale 2 and tiling 2 x 2 gives 8 * 2 / 4 = 4. Every fallback returns the
// neutral density 1.
float ComputeStreamingMetric(float meshMetric, float scale, float tilingX, float tilingY)
{
    const float tiling = tilingX * tilingY;
    // Written as a negated comparison so that a NaN product also takes the fallback, as do zero
    // and negative products.
    if (!(tiling > kMinStreamingMetric))
        return 1.0f;
    const float metric = meshMetric * scale / tiling;
    // NaN compares false with everything, so it needs its own test here.
    return metric < kMinStreamingMetric || std::isnan(metric) ? 1.0f : metric;
}

int64_t StreamingBudgetBytes(float megabytes)
{
    // Clamped in double first: a float from the quality settings or a script may be negative, NaN or
    // far beyond what 64 bits of bytes can count.
    constexpr double kMaxBytes = double(int64_t(1) << 62);
    // NaN must be replaced before the clamp, which would pass it on to the integer conversion. 512
    // megabytes become 536870912 bytes; an infinite value ends at 2^62, which a double holds
    // exactly.
    const double bytes = std::isnan(megabytes) ? 0.0 : double(megabytes) * 1024.0 * 1024.0;
    return int64_t(std::clamp(bytes, 0.0, kMaxBytes));
}

// ---- Lifetime ----

TextureStreamingManager::TextureStreamingManager()
    : m_Data(TextureStreamingData::Create()), m_Results(TextureStreamingResults::Create()),
      m_NonStreamed(kMemTextureStreaming), m_NonStreamedSizes(kMemTextureStreaming),
      m_Textures(kMemTextureStreaming), m_Renderers(kMemTextureStreaming), m_UseScratch(kMemTextureStreaming),
      m_SlotScratch(kMemTextureStreaming)
{
    m_TextureOps.requestLevel = &RequestLevelThroughUpload;
    m_TextureOps.isRequestComplete = &IsUploadRequestComplete;
    m_JobData.cameras = dynamic_array<TextureStreamingCamera>(kMemTextureStreaming);
}

TextureStreamingManager::~TextureStreamingManager()
{
    // The job works on m_JobData, a member of this object, so it has to end before anything is
    // torn down. This also drops the results reference taken for the job; the releases below drop
    // the manager's own.
    SyncJob();
    // Removed textures leave null slots in this array, while the non-streamed array is kept dense
    // and needs no null test.
    for (Texture2D* texture : m_Textures)
        if (texture != nullptr)
            texture->SetStreamingIndices(-1, -1);
    for (Texture2D* texture : m_NonStreamed)
        texture->SetStreamingIndices(-1, -1);
    for (TextureStreamingRenderer* renderer : m_Renderers)
        renderer->m_TextureStreamingIndex = -1;
    m_Data->Release();
    m_Results->Release();
    g_LoadLevelForNewTextures.store(0, std::memory_order_relaxed);
}

// ---- Registration ----

void TextureStreamingManager::AddTexture(Texture2D& texture)
{
    // Before Start nothing is registered; Start later finds the textures that already exist. An
    // index in either list means the texture is registered, so adding it twice changes nothing.
    if (!m_Started || texture.GetStreamingIndex() >= 0 || texture.GetNonStreamedIndex() >= 0)
        return;
    if (!IsStreamable(texture))
    {
        const int64_t size = TextureMemorySize(texture);
        texture.SetStreamingIndices(-1, int32_t(m_NonStreamed.size()));
        m_NonStreamed.push_back(&texture);
        m_NonStreamedSizes.push_back(size);
        // The size is stored beside the pointer so that removal subtracts exactly what was added
        // here, even if the texture's size or format has changed since.
        m_NonStreamedMemory += size;
        return;
    }
    MakeStreamingDataUnique(m_Data, false);
    // With a maximum reduction of 2 and a master limit of 0, the record starts at level 2 while
    // streaming runs and at 0 otherwise.
    const int initial = IsRunning() ? GetInitialLevel() : 0;
    const int index =
        m_Data->AddTexture(texture.GetDataWidth(), texture.GetDataHeight(), texture.GetTextureFormat(),
                           texture.GetStreamingMipmapsPriority(), initial);
    if (size_t(index) >= m_Textures.size())
        m_Textures.resize(size_t(index) + 1, nullptr);
    m_Textures[size_t(index)] = &texture;
    texture.SetStreamingIndices(index, -1);
}

void TextureStreamingManager::RemoveTexture(Texture2D& texture)
{
    const int streamed = texture.GetStreamingIndex();
    const int other = texture.GetNonStreamedIndex();
    texture.SetStreamingIndices(-1, -1);
    // The pointer comparison makes sure that the slot still belongs to this texture before it is
    // freed. The slot is set to null and not closed up, because renderer slots refer to textures
    // by this index.
    if (streamed >= 0 && size_t(streamed) < m_Textures.size() && m_Textures[size_t(streamed)] == &texture)
    {
        MakeStreamingDataUnique(m_Data, false);
        m_Data->FreeTexture(streamed);
        m_Textures[size_t(streamed)] = nullptr;
        return;
    }
    if (other < 0 || size_t(other) >= m_NonStreamed.size() || m_NonStreamed[size_t(other)] != &texture)
        return;
    m_NonStreamedMemory -= m_NonStreamedSizes[size_t(other)];
    const size_t last = m_NonStreamed.size() - 1;
    // The last entry fills the hole and is told its new index. Removing index 1 of 4 moves entry 3
    // to index 1; the two arrays must change together.
    if (size_t(other) != last)
    {
        m_NonStreamed[size_t(other)] = m_NonStreamed[last];
        m_NonStreamedSizes[size_t(other)] = m_NonStreamedSizes[last];
        m_NonStreamed[size_t(other)]->SetStreamingIndices(-1, other);
    }
    m_NonStreamed.pop_back();
    m_NonStreamedSizes.pop_back();
}

void TextureStreamingManager::UpdateRenderer(TextureStreamingRenderer& renderer, bool forceRebuild)
{
    if (!m_Started)
        return;
    if (m_Data->NeedsCompaction(kRendererCompactFraction))
        MakeStreamingDataUnique(m_Data, true);
    if (renderer.m_TextureStreamingIndex < 0)
    {
        MakeStreamingDataUnique(m_Data, false);
        // The record index must equal the position push_back gives the renderer, since batches and
        // removal look renderers up by record index.
        renderer.m_TextureStreamingIndex = m_Data->AddRenderer();
        m_Renderers.push_back(&renderer);
        forceRebuild = true;
    }
    RefreshRenderer(renderer, forceRebuild);
}

void TextureStreamingManager::RemoveRenderer(TextureStreamingRenderer& renderer)
{
    const int index = renderer.m_TextureStreamingIndex;
    renderer.m_TextureStreamingIndex = -1;
    if (index < 0 || size_t(index) >= m_Renderers.size() || m_Renderers[size_t(index)] != &renderer)
        return;
    MakeStreamingDataUnique(m_Data, false);
    // Returns the index of the record that was moved into the hole, or the same index if none
    // moved. m_Renderers repeats the move so both stay parallel, and the moved renderer learns its
    // new index.
    const int moved = m_Data->RemoveRenderer(index);
    if (moved != index)
    {
        m_Renderers[size_t(index)] = m_Renderers[size_t(moved)];
        m_Renderers[size_t(index)]->m_TextureStreamingIndex = index;
    }
    m_Renderers.pop_back();
}

// Brings one record up to date. Textures are gathered again only when the renderer is active and
// has just become so or a rebuild is due; the bounds are copied on every call, since renderers
// move without notice.
void TextureStreamingManager::RefreshRenderer(TextureStreamingRenderer& renderer, bool forceRebuild)
{
    MakeStreamingDataUnique(m_Data, false);
    const int index = renderer.m_TextureStreamingIndex;
    StreamingRendererRecord& record = m_Data->GetRenderer(index);
    const bool wasActive = record.IsActive();
    const bool active = renderer.IsStreamingActive();
    bool rebuild = forceRebuild || (record.flags & kStreamingRendererRebuild) != 0;
    if (active && (!wasActive || rebuild))
    {
        m_UseScratch.resize(0);
        renderer.GatherStreamingTextures(m_UseScratch);
        m_SlotScratch.resize(0);
        // Uses of null or non-streamed textures are dropped because they have no record for a slot
        // to point to.
        for (const TextureStreamingTextureUse& use : m_UseScratch)
            if (use.texture != nullptr && use.texture->GetStreamingIndex() >= 0)
                m_SlotScratch.push_back(StreamingSlot{use.texture->GetStreamingIndex(), use.metric});
        m_Data->SetRendererSlots(index, m_SlotScratch.data(), uint32_t(m_SlotScratch.size()));
        rebuild = false;
    }
    // GetRenderer again: the slot change may not move records, but keep the reference honest.
    StreamingRendererRecord& refreshed = m_Data->GetRenderer(index);
    // Keeps the slot count, which shares this field, and clears the state bits before they are set
    // again.
    refreshed.flags &= kStreamingRendererSlotCountMask;
    if (active)
        refreshed.flags |= kStreamingRendererActive;
    // A rebuild asked for while the renderer is inactive stays flagged, because no textures were
    // gathered for it above.
    if (rebuild)
        refreshed.flags |= kStreamingRendererRebuild;
    refreshed.bounds = renderer.GetStreamingWorldBounds();
}

// ---- Settings ----

bool TextureStreamingManager::IsRunning() const
{
    // A budget of 0 counts as switched off. m_Started stays true after the first start, so turning
    // streaming off and on again keeps the registrations.
    return m_Started && m_Active && m_MemoryBudget != 0 && GetGraphicsCaps().hasMipStreaming;
}

int TextureStreamingManager::GetInitialLevel() const
{
    return std::max(m_MaxLevelReduction, GetMasterTextureLimit());
}

void TextureStreamingManager::ResetWantedLevels()
{
    // The job writes the results: wait for it rather than copy a record that is being written.
    SyncJob();
    MakeStreamingResultsUnique(m_Results);
    m_Results->ResetLevels(uint8_t(std::clamp(GetMasterTextureLimit(), 0, 127)));
    // Update calls RunReset while this is set and streaming is not running.
    m_ResetNeeded = true;
}

void TextureStreamingManager::SetMemoryBudget(float megabytes)
{
    const int64_t bytes = StreamingBudgetBytes(megabytes);
    // Update calls this every frame, so the early return keeps an unchanged budget of 0 from
    // starting a reset each time.
    if (bytes == m_MemoryBudget)
        return;
    m_MemoryBudget = bytes;
    if (bytes == 0)
        ResetWantedLevels();
}

void TextureStreamingManager::SetActive(bool on)
{
    if (on == m_Active)
        return;
    // Set before Start, because AddTexture asks IsRunning for the initial level.
    m_Active = on;
    if (on && !m_Started)
        Start();
    else if (!on)
        ResetWantedLevels();
}

void TextureStreamingManager::SetRenderersPerFrame(int count)
{
    // The count is a divisor in Update, so zero and negative values are ignored and the previous
    // count stays.
    if (count > 0 && GetGraphicsCaps().hasMipStreaming)
        m_RenderersPerBatch = count;
}

void TextureStreamingManager::Start()
{
    // Must come first: AddTexture and UpdateRenderer return at once while it is false. Textures
    // are then registered before renderers, because a renderer's slots keep only textures that
    // already have a streaming index.
    m_Started = true;
    dynamic_array<Object*> textures(kMemTempAlloc);
    FindAllObjectsOfType(Texture2D::GetClassRuntimeType(), textures, ObjectSortMode::kByInstanceID);
    for (Object* object : textures)
        AddTexture(*static_cast<Texture2D*>(object));
    if (g_SceneHooks.forEachRenderer != nullptr)
        g_SceneHooks.forEachRenderer(
            [](TextureStreamingRenderer& renderer, void* manager)
            { static_cast<TextureStreamingManager*>(manager)->UpdateRenderer(renderer); },
            this);
}

// ---- Frame ----

void TextureStreamingManager::SyncJob()
{
    // Only after the fence may the main thread touch m_JobData or the results. Clearing the
    // pointer lets a second call release nothing; the data reference is not touched, as the job
    // releases that itself.
    SyncFence(m_JobFence);
    if (m_JobData.results != nullptr)
        m_JobData.results->Release();
    m_JobData.results = nullptr;
}

bool TextureStreamingManager::RequestLevel(int index, int level)
{
    Texture2D* texture = m_Textures[size_t(index)];
    if (texture == nullptr || m_TextureOps.requestLevel == nullptr ||
        !m_TextureOps.requestLevel(*texture, level))
        return false;
    // The record changes only once the load has been started. The loaded level stays as it was
    // until CollectFinishedRequests sees the request complete.
    MakeStreamingDataUnique(m_Data, false);
    m_Data->GetTexture(index).SetRequestedLevel(level);
    ++m_RequestsInFlight;
    return true;
}

void TextureStreamingManager::CollectFinishedRequests()
{
    if (m_RequestsInFlight == 0)
        return;
    // Recounted from zero, not decremented, so a texture removed during its load drops out too.
    // With 3 in flight, one finished and one removed, 1 remains.
    int stillLoading = 0;
    for (int i = 0; i < m_Data->GetTextureCount(); ++i)
    {
        const StreamingTextureRecord& record = m_Data->GetTexture(i);
        if (record.IsFree() || !record.HasRequestInFlight())
            continue;
        Texture2D* texture = m_Textures[size_t(i)];
        if (texture != nullptr && m_TextureOps.isRequestComplete != nullptr &&
            !m_TextureOps.isRequestComplete(*texture))
        {
            ++stillLoading;
            continue;
        }
        MakeStreamingDataUnique(m_Data, false);
        // Fetched again because making the data unique may have replaced the object that record
        // refers to.
        StreamingTextureRecord& changed = m_Data->GetTexture(i);
        changed.SetLoadedLevel(changed.GetRequestedLevel());
    }
    m_RequestsInFlight = stillLoading;
}

void TextureStreamingManager::RunReset(int maxRequests)
{
    const int target = std::clamp(GetMasterTextureLimit(), 0, 127);
    const int count = m_Data->GetTextureCount();
    // The order from the last job is used only if it covers the present number of textures;
    // otherwise plain index order serves.
    const bool sorted = int(m_Results->sortedOrder.size()) == count;
    int issued = 0;
    bool pending = false;
    for (int k = 0; k < count; ++k)
    {
        const int index = sorted ? m_Results->sortedOrder[size_t(k)] : k;
        const StreamingTextureRecord& record = m_Data->GetTexture(index);
        if (record.IsFree() || record.GetLoadedLevel() == target)
            continue;
        // Set even when a request is already in flight or the limit is reached, so the reset ends
        // only in an update that finds every remaining texture loaded at the target.
        pending = true;
        if (!record.HasRequestInFlight() && issued < maxRequests && RequestLevel(index, target))
            ++issued;
    }
    m_ResetNeeded = pending;
}

void TextureStreamingManager::ApplyResults(int maxRequests)
{
    const TextureStreamingResults& results = *m_Results;
    // The limit counts entries looked at, so a skipped entry uses up a place. With 10 changes and
    // a limit of 4, entries 0 to 3 are handled and the rest wait for a later job to list them
    // again.
    const int changes = std::min(maxRequests, results.changeCount);
    for (int k = 0; k < changes; ++k)
    {
        const int index = results.changeList[size_t(k)];
        // The list was built from an earlier snapshot, and textures may have been removed since,
        // so each index is checked against the present data.
        if (index < 0 || index >= m_Data->GetTextureCount() || size_t(index) >= results.entries.size() ||
            !m_Data->IsTextureInUse(index))
            continue;
        const StreamingTextureRecord& record = m_Data->GetTexture(index);
        const int budgeted = results.entries[size_t(index)].budgetedLevel;
        if (!record.HasRequestInFlight() && budgeted != record.GetLoadedLevel())
            RequestLevel(index, budgeted);
    }
    // Applied once: the next job writes a new list.
    MakeStreamingResultsUnique(m_Results);
    m_Results->changeCount = 0;
}

void TextureStreamingManager::UpdateRendererBatch(int batch)
{
    // With 500 renderers per batch and 1200 in all, batch 2 covers 1000 to 1199. The 64-bit
    // product cannot overflow for large settings.
    const int64_t first = int64_t(batch) * m_RenderersPerBatch;
    const int64_t last = std::min<int64_t>(first + m_RenderersPerBatch, int64_t(m_Renderers.size()));
    for (int64_t r = first; r < last; ++r)
        RefreshRenderer(*m_Renderers[size_t(r)], false);
}

void TextureStreamingManager::ScheduleJob(const TextureStreamingSettings& settings)
{
    const int master = GetMasterTextureLimit();
    // The reduction is never below the master limit: a setting of 2 with a master limit of 3 gives
    // 3.
    const int maxReduction = std::max(settings.maxLevelReduction, master);
    MakeStreamingResultsUnique(m_Results);
    m_Results->Prepare(m_Data->GetTextureCount(), m_Data->GetRendererCount(), m_RenderersPerBatch,
                       settings.maxFileIORequests, uint8_t(StreamingStartLevel(maxReduction, master)));
    m_JobData.batchIndex = m_BatchIndex;
    // Emptied each time so that no camera of an earlier frame remains; without addAllCameras the
    // job gets an empty list.
    m_JobData.cameras.resize(0);
    if (settings.addAllCameras && g_SceneHooks.gatherCameras != nullptr)
        g_SceneHooks.gatherCameras(m_JobData.cameras);
    m_JobData.memoryBudget = m_MemoryBudget;
    m_JobData.nonStreamedMemory = m_NonStreamedMemory;
    m_JobData.maxLevelReduction = maxReduction;
    m_JobData.masterTextureLimit = master;
    MakeStreamingDataUnique(m_Data, false);
    // Writes to the record, so it has to come after the copy check and before the job gets its
    // reference. From the Retain on, a main-thread change finds the record shared and copies it
    // first.
    m_Data->RefreshInUse();
    m_Data->Retain();
    m_JobData.data = m_Data;
    m_Results->Retain();
    m_JobData.results = m_Results;
    // Without a job queue the job runs here to its end; the next SyncJob still releases the
    // results reference.
    if (GetJobQueue() == nullptr)
        TextureStreamingJobFunc(&m_JobData);
    else
        ScheduleJobWithFence(m_JobFence, &TextureStreamingJobFunc, &m_JobData);
}

void TextureStreamingManager::Update(const TextureStreamingSettings& settings)
{
    SyncJob();
    // These settings come before SetActive, because the first activation registers textures at
    // once and their initial level depends on the reduction and the budget.
    m_MaxLevelReduction = settings.maxLevelReduction;
    m_MaxFileIORequests = settings.maxFileIORequests;
    SetRenderersPerFrame(settings.renderersPerFrame);
    SetMemoryBudget(settings.memoryBudget);
    SetActive(settings.active);
    if (!m_Started)
        return;
    CollectFinishedRequests();
    // With a limit of 1024 and 1000 loads in flight, 24 may start. The lower bound of 0 covers a
    // limit reduced below the number in flight.
    const int maxRequests = std::max(m_MaxFileIORequests - m_RequestsInFlight, 0);
    g_LoadLevelForNewTextures.store(IsRunning() ? GetInitialLevel() : 0, std::memory_order_relaxed);
    if (!IsRunning())
    {
        if (m_ResetNeeded)
            RunReset(maxRequests);
        return;
    }
    ApplyResults(maxRequests);
    if (m_Data->NeedsCompaction(kFrameCompactFraction))
        MakeStreamingDataUnique(m_Data, true);
    m_Results->CompactIfSparse(kFrameCompactFraction);
    // Rounds up: 1200 renderers at 500 per batch give 3. The minimum of 1 covers an empty list,
    // and the index wraps also when the number of batches has shrunk.
    const int batchCount =
        std::max(1, int((int64_t(m_Renderers.size()) + m_RenderersPerBatch - 1) / m_RenderersPerBatch));
    if (m_BatchIndex >= batchCount)
        m_BatchIndex = 0;
    // Runs before scheduling so the job's snapshot holds this frame's bounds for the batch it
    // works on.
    UpdateRendererBatch(m_BatchIndex);
    if (m_Data->GetTextureCount() > 0 && m_Data->GetRendererCount() > 0)
    {
        ScheduleJob(settings);
        ++m_BatchIndex;
    }
}

// ---- Queries ----

int TextureStreamingManager::GetStreamedCount() const
{
    // The record count includes freed slots, which are subtracted here.
    return m_Data->GetTextureCount() - m_Data->GetFreeTextureCount();
}

int TextureStreamingManager::GetLoadedLevel(const Texture2D& texture) const
{
    const int index = texture.GetStreamingIndex();
    if (index < 0 || index >= m_Data->GetTextureCount())
        return 0;
    return m_Data->GetTexture(index).GetLoadedLevel();
}

int TextureStreamingManager::GetRequestedLevel(const Texture2D& texture) const
{
    const int index = texture.GetStreamingIndex();
    if (index < 0 || index >= m_Data->GetTextureCount())
        return 0;
    return m_Data->GetTexture(index).GetRequestedLevel();
}

// ---- Process-wide ----

void CreateTextureStreamingManager()
{
    if (g_Manager == nullptr)
        g_Manager = NEW_WITH_LABEL(TextureStreamingManager, kMemTextureStreaming)();
}

void DestroyTextureStreamingManager()
{
    DeleteWithLabel(g_Manager, kMemTextureStreaming);
    g_Manager = nullptr;
}

TextureStreamingManager* GetTextureStreamingManagerPtr()
{
    return g_Manager;
}

void SetTextureStreamingSceneHooks(const TextureStreamingSceneHooks& hooks)
{
    // Replaces both hooks at once, so a caller that owns one must first read the present pair and
    // pass the other back.
    g_SceneHooks = hooks;
}

TextureStreamingSceneHooks GetTextureStreamingSceneHooks()
{
    return g_SceneHooks;
}

int GetTextureStreamingLoadLevelForNewTextures()
{
    return g_LoadLevelForNewTextures.load(std::memory_order_relaxed);
}

void UpdateTextureStreamingManager()
{
    TextureStreamingManager* manager = GetTextureStreamingManagerPtr();
    if (manager == nullptr)
        return;
    // Without a current quality level the defaults apply; active is false there, so streaming is
    // switched off.
    TextureStreamingSettings settings;
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (const QualitySetting* level = quality != nullptr ? quality->GetCurrent() : nullptr)
    {
        settings.active = level->streamingMipmapsActive;
        settings.addAllCameras = level->streamingMipmapsAddAllCameras;
        settings.memoryBudget = level->streamingMipmapsMemoryBudget;
        settings.renderersPerFrame = level->streamingMipmapsRenderersPerFrame;
        settings.maxLevelReduction = level->streamingMipmapsMaxLevelReduction;
        settings.maxFileIORequests = level->streamingMipmapsMaxFileIORequests;
    }
    manager->Update(settings);
}
