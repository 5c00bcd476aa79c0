#pragma once
// TextureStreamingManager: keeps in memory only the mip levels of streamable 2D textures that the
// cameras need, within the quality level's memory budget. It registers streamable textures and the
// renderers that use them, runs each frame from "EarlyUpdate/UpdateTextureStreamingManager", lets a
// job compute the wanted levels of one batch of renderers and fit them into the budget, and then asks
// a bounded number of textures per frame to change level.
//
// Seams: renderers derive from TextureStreamingRenderer (their bounds, their active state and the
// streamed textures they draw with texel densities); the cameras and the renderer enumeration come
// through TextureStreamingSceneHooks, which the scene's renderers install. Levels are changed through
// TextureStreamingTextureOps (by default the prepared upload leaving out top mips).
//
// Threads: every member runs on the main thread. The job reads a snapshot of the registration record
// and writes the results record (TextureStreamingData.h); main-thread changes copy a shared record
// first, so registering while the job runs is safe.

#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Streaming/TextureStreamingData.h"
#include "Runtime/Streaming/TextureStreamingJob.h"
#include "Runtime/Utilities/DynamicArray.h"

class Texture2D;

struct TextureStreamingTextureUse
{
    Texture2D* texture = nullptr;
    float metric = 1.0f;
};

// What a renderer gives mip streaming. The manager owns m_TextureStreamingIndex.
class TextureStreamingRenderer
{
public:
    virtual ~TextureStreamingRenderer() = default;
    // Game object active and renderer enabled.
    virtual bool IsStreamingActive() const = 0;
    virtual AABB GetStreamingWorldBounds() const = 0;
    // Appends every texture it draws with the texel density of its use (ComputeStreamingMetric).
    virtual void GatherStreamingTextures(dynamic_array<TextureStreamingTextureUse>& uses) const = 0;

    int32_t GetTextureStreamingIndex() const { return m_TextureStreamingIndex; }

private:
    friend class TextureStreamingManager;
    int32_t m_TextureStreamingIndex = -1;
};

using TextureStreamingRendererVisitor = void (*)(TextureStreamingRenderer& renderer, void* userData);
struct TextureStreamingSceneHooks
{
    // Every camera of the render manager's lists ("streamingMipmapsAddAllCameras").
    void (*gatherCameras)(dynamic_array<TextureStreamingCamera>& cameras) = nullptr;
    // Every renderer of the scene, for the first start.
    void (*forEachRenderer)(TextureStreamingRendererVisitor visit, void* userData) = nullptr;
};

struct TextureStreamingTextureOps
{
    // Starts loading the texture at a level; false when nothing was started.
    bool (*requestLevel)(Texture2D& texture, int level) = nullptr;
    // Whether the last request has finished.
    bool (*isRequestComplete)(const Texture2D& texture) = nullptr;
};

// The quality level's fields the manager reads each frame.
struct TextureStreamingSettings
{
    bool active = false;
    bool addAllCameras = true;
    float memoryBudget = 512.0f; // megabytes
    int renderersPerFrame = kStreamingDefaultRenderersPerBatch;
    int maxLevelReduction = 2;
    int maxFileIORequests = 1024;
};

// metric x scale / (tiling x x tiling y); 1 when the tiling product is at most 1e-6 or the result
// below 1e-6.
float ComputeStreamingMetric(float meshMetric, float scale, float tilingX, float tilingY);
// Megabytes to bytes, clamped to 0 ... 2^62 first (NaN is 0).
int64_t StreamingBudgetBytes(float megabytes);

class TextureStreamingManager
{
public:
    TextureStreamingManager();
    ~TextureStreamingManager();
    TextureStreamingManager(const TextureStreamingManager&) = delete;
    TextureStreamingManager& operator=(const TextureStreamingManager&) = delete;

    // ---- Registration ----
    void AddTexture(Texture2D& texture);
    void RemoveTexture(Texture2D& texture);
    void UpdateRenderer(TextureStreamingRenderer& renderer, bool forceRebuild = false);
    void RemoveRenderer(TextureStreamingRenderer& renderer);
    // A material of the renderer changed its textures.
    void OnMaterialTexturesChanged(TextureStreamingRenderer& renderer) { UpdateRenderer(renderer, true); }

    // ---- Settings ----
    void SetMemoryBudget(float megabytes);
    void SetActive(bool on);
    void SetRenderersPerFrame(int count);
    void SetTextureOps(const TextureStreamingTextureOps& ops) { m_TextureOps = ops; }

    // ---- Frame ----
    void Update(const TextureStreamingSettings& settings);
    // Waits for the job scheduled by the last update.
    void SyncJob();

    // ---- Queries ----
    bool IsStarted() const { return m_Started; }
    bool IsRunning() const;
    bool IsResetNeeded() const { return m_ResetNeeded; }
    int64_t GetMemoryBudget() const { return m_MemoryBudget; }
    bool IsActiveRequested() const { return m_Active; }
    int GetRenderersPerFrame() const { return m_RenderersPerBatch; }
    int64_t GetNonStreamedMemory() const { return m_NonStreamedMemory; }
    int GetNonStreamedCount() const { return int(m_NonStreamed.size()); }
    int GetStreamedCount() const;
    int GetRequestsInFlight() const { return m_RequestsInFlight; }
    // The loaded level of a streamed texture (0 when not streamed), and the level a texture starts at.
    int GetLoadedLevel(const Texture2D& texture) const;
    int GetRequestedLevel(const Texture2D& texture) const;
    int GetInitialLevel() const;
    // Snapshots for tests and tools (the records as the manager holds them).
    const TextureStreamingData& GetData() const { return *m_Data; }
    const TextureStreamingResults& GetResults() const { return *m_Results; }

private:
    void Start();
    void ResetWantedLevels();
    void CollectFinishedRequests();
    void RunReset(int maxRequests);
    void ApplyResults(int maxRequests);
    void UpdateRendererBatch(int batch);
    void RefreshRenderer(TextureStreamingRenderer& renderer, bool forceRebuild);
    void ScheduleJob(const TextureStreamingSettings& settings);
    bool RequestLevel(int index, int level);

    TextureStreamingData* m_Data = nullptr;
    TextureStreamingResults* m_Results = nullptr;
    dynamic_array<Texture2D*> m_NonStreamed;
    dynamic_array<int64_t> m_NonStreamedSizes; // as counted when each was added
    int64_t m_NonStreamedMemory = 0;
    dynamic_array<Texture2D*> m_Textures;                 // by streaming index
    dynamic_array<TextureStreamingRenderer*> m_Renderers; // by record index
    dynamic_array<TextureStreamingTextureUse> m_UseScratch;
    dynamic_array<StreamingSlot> m_SlotScratch;
    TextureStreamingJobData m_JobData;
    JobFence m_JobFence;
    int m_BatchIndex = 0;
    int m_RequestsInFlight = 0;
    int64_t m_MemoryBudget = 0;
    int m_MaxLevelReduction = 2;
    int m_MaxFileIORequests = 1024;
    int m_RenderersPerBatch = kStreamingDefaultRenderersPerBatch;
    bool m_Started = false;
    bool m_Active = false;
    bool m_ResetNeeded = false;
    TextureStreamingTextureOps m_TextureOps;
};

// The process-wide manager (null before start-up and after shutdown).
void CreateTextureStreamingManager();
void DestroyTextureStreamingManager();
TextureStreamingManager* GetTextureStreamingManagerPtr();
void SetTextureStreamingSceneHooks(const TextureStreamingSceneHooks& hooks);
// The hooks as installed, so one side can change its own and keep the other's.
TextureStreamingSceneHooks GetTextureStreamingSceneHooks();
// The player-loop step: the current quality level's settings, then the update.
void UpdateTextureStreamingManager();
// The top levels a streamed-mip texture that is loading now leaves out: the initial level while
// streaming runs, else 0. Any thread (the loading thread asks).
int GetTextureStreamingLoadLevelForNewTextures();
