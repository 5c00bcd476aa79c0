#pragma once
// Native plug-in interfaces: the registry through which plug-ins and engine modules find each other's
// interfaces by 16-byte identifier, the two interfaces the graphics core registers there (graphics and
// profiler callbacks), and the player-side state of rendering-extension plug-ins (their event and mask
// lists and the shader-compiler configure object).
//
// Everything handed to a plug-in is a table of plain function pointers whose order is an external
// interface; keep it.
//
// Threads: plug-ins may call every registry and interface function from any thread. Finds take the
// registry's lock for reading, adds for writing; the first registration of an identifier stays in
// force. The category and marker-created lists have four fixed slots each (the profiler's hooks
// point at them, so a slot never moves while registered). The rendering-extension lists and the
// configure object are the main thread's.
//
// The registry is a runtime static (memory label Permanent) made on first use or by the runtime-
// static walk, with the two built-in interfaces already in it; the profiler-callbacks state is one
// too (memory label Profiler). Interfaces are never removed while the registry lives.

#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct PluginInterfaceGuid
{
    uint64_t first = 0;
    uint64_t second = 0;
};
inline bool operator<(const PluginInterfaceGuid& a, const PluginInterfaceGuid& b)
{
    return a.first != b.first ? a.first < b.first : a.second < b.second;
}

struct PluginInterfaceTable
{
    void* (*FindInterface)(const PluginInterfaceGuid* guid);
    void (*AddInterface)(const PluginInterfaceGuid* guid, void* iface);
    void* (*FindInterfaceByHalves)(uint64_t first, uint64_t second);
    void (*AddInterfaceByHalves)(uint64_t first, uint64_t second, void* iface);
};

inline constexpr PluginInterfaceGuid kGraphicsPluginInterfaceGuid{0x7CBA0A9CA4DDB544ull,
                                                                  0x8C5AD4926EB17B11ull};
inline constexpr PluginInterfaceGuid kProfilerCallbacksPluginInterfaceGuid{0x572FDB38CE3C4B1Full,
                                                                           0xA6071A9A7C4F52D8ull};

using PluginDeviceEventCallback = void (*)(int eventType);
struct GraphicsPluginInterface
{
    int (*GetRendererType)();
    void (*AddDeviceEventCallback)(PluginDeviceEventCallback callback);
    void (*RemoveDeviceEventCallback)(PluginDeviceEventCallback callback);
    int (*ReservePluginEventIds)(int count);
};

// What category-created callbacks receive (valid only during the call).
struct PluginProfilerCategoryDesc
{
    uint16_t id;
    uint16_t flags; // always 0
    uint32_t color;
    const char* name;
};
// What named-record callbacks receive.
struct PluginProfilerNamedRecordDesc
{
    uint64_t id;
    const char* firstName;
    const char* secondName;
};

using PluginProfilerCategoryCallback = void (*)(const PluginProfilerCategoryDesc* desc, void* userData);
// The first argument is the profiler's marker record (ProfilerMarker), passed unchanged.
using PluginProfilerMarkerCallback = void (*)(const void* markerDesc, void* userData);
using PluginProfilerMarkerEventCallback = void (*)(const void* markerDesc, int eventType,
                                                   uint16_t metadataCount, const void* metadata,
                                                   void* userData);
using PluginProfilerFrameCallback = void (*)(void* userData);
using PluginProfilerNamedRecordCallback = void (*)(const PluginProfilerNamedRecordDesc* desc, void* userData);

// Every function answers 0 on success and -1 on failure (no profiler, a full list, nothing matched).
struct ProfilerCallbacksPluginInterface
{
    int (*AddCategoryCreatedCallback)(PluginProfilerCategoryCallback callback, void* userData);
    int (*RemoveCategoryCreatedCallback)(PluginProfilerCategoryCallback callback, void* userData);
    int (*AddMarkerCreatedCallback)(PluginProfilerMarkerCallback callback, void* userData);
    int (*RemoveMarkerCreatedCallback)(PluginProfilerMarkerCallback callback, void* userData);
    int (*AddMarkerEventCallback)(const void* marker, PluginProfilerMarkerEventCallback callback,
                                  void* userData);
    int (*RemoveMarkerEventCallback)(const void* marker, PluginProfilerMarkerEventCallback callback,
                                     void* userData);
    int (*AddFrameCallback)(PluginProfilerFrameCallback callback, void* userData);
    int (*RemoveFrameCallback)(PluginProfilerFrameCallback callback, void* userData);
    int (*AddNamedRecordCallback)(PluginProfilerNamedRecordCallback callback, void* userData);
    int (*RemoveNamedRecordCallback)(PluginProfilerNamedRecordCallback callback, void* userData);
};
inline constexpr int kPluginProfilerCallbackSlots = 4;

// The table handed to plug-ins; engine modules publish their own interfaces through its AddInterface.
PluginInterfaceTable* GetPluginInterfaces();

// The renderer type GetRendererType answers: 4 until a device-initialise event stores the device's.
void SetPluginRendererType(GfxDeviceRenderer renderer);
// Back to the start values (renderer 4, event IDs from 9); for tests.
void ResetGraphicsPluginStateForTests();

// Rendering-extension plug-ins. Nothing in this player adds entries; a plug-in loader would.
using RenderingExtEventFunction = void (*)(int event, void* data);
using RenderingExtQueryFunction = bool (*)(int query);
struct RenderingExtEventEntry
{
    void* owner = nullptr; // not read here
    RenderingExtEventFunction eventFn = nullptr;
    RenderingExtQueryFunction queryFn = nullptr;
};
struct RenderingExtMaskEntry
{
    void* owner = nullptr;
    void* reserved = nullptr;
    uint32_t primaryMask = 0;
    uint32_t secondaryMask = 0;
};
void AddRenderingExtEventEntry(const RenderingExtEventEntry& entry);
void AddRenderingExtMaskEntry(const RenderingExtMaskEntry& entry);
// Empties both lists (freeing them) and resets the configure object.
void ClearRenderingExtPlugins();

// Calls every eventFn in order with (event, data).
void SendPluginEvent(int event, void* data);
// Hands every eventFn to the current device's InsertPluginDataCallback with data (so a render thread
// runs it); nothing without a device.
void IssuePluginEventsThroughDevice(void* data);
enum class PluginQueryMode : int
{
    NoneAnswersTrue = 0,
    AnyAnswersTrue = 1,
    CallAll = 2,
};
// Every non-null queryFn is called. NoneAnswersTrue: true when none answered true; AnyAnswersTrue: true
// when one did; CallAll and other modes: false. An empty list answers false and calls nothing.
bool QueryPlugins(int query, PluginQueryMode mode);
// The query a camera's render rectangle asks: true makes an intermediate texture drawn whole in a
// stereo render.
inline constexpr int kPluginQueryWholeIntermediateTexture = 8;
// Bit below 32 set in some mask entry's secondary or primary mask; false for other bits.
bool AnyPluginHasSecondaryBit(uint8_t bit);
bool AnyPluginHasPrimaryBit(uint8_t bit);

// A set of 256 shader keywords: bit i of word w is keyword 32 * w + i.
struct ShaderKeywordSet
{
    uint32_t words[8] = {};
};
int CountKeywordBits(const ShaderKeywordSet& set);

class IDurezShaderCompilerExtPluginConfigure
{
public:
    virtual ~IDurezShaderCompilerExtPluginConfigure() = default;
    virtual void AddReservedKeyword(const char* keyword) = 0;
    virtual void AddPrimaryMask(uint32_t bits) = 0;
    virtual void AddSecondaryMask(uint32_t bits) = 0;
};

class DurezShaderCompilerExtPluginConfigure final : public IDurezShaderCompilerExtPluginConfigure
{
public:
    // Null is ignored. The keyword's index comes from the shader keyword registry (installed with
    // SetShaderKeywordIndexLookup); without one, or for an index outside the 256-bit set, the keyword
    // is refused with a logged error.
    void AddReservedKeyword(const char* keyword) override;
    void AddPrimaryMask(uint32_t bits) override { m_PrimaryMask |= bits; }
    void AddSecondaryMask(uint32_t bits) override { m_SecondaryMask |= bits; }

    const ShaderKeywordSet& GetReservedKeywords() const { return m_ReservedKeywords; }
    uint32_t GetPrimaryMask() const { return m_PrimaryMask; }
    uint32_t GetSecondaryMask() const { return m_SecondaryMask; }
    // Drops every reservation and mask (a new reservation serial).
    void Reset();

private:
    ShaderKeywordSet m_ReservedKeywords;
    uint32_t m_PrimaryMask = 0;
    uint32_t m_SecondaryMask = 0;
};
DurezShaderCompilerExtPluginConfigure& GetShaderCompilerExtPluginConfigure();
// True when the set shares a keyword with the configure object's reserved keywords.
bool IsKeywordSetReserved(const ShaderKeywordSet& set);
// Changes whenever the reserved keywords may have changed (a keyword reserved, a reset), so that a
// caller may remember an answer of IsKeywordSetReserved for as long as the serial stays the same.
// Inline: read on every pass application, where a call would cost what the remembering saves.
extern std::atomic<uint64_t> g_ReservedKeywordsSerial;
inline uint64_t ReservedKeywordsSerial()
{
    return g_ReservedKeywordsSerial.load(std::memory_order_acquire);
}

// The shader keyword registry's name-to-index look-up (creating the keyword when new; -1 on failure),
// installed by the shader system when it starts; null removes it.
using ShaderKeywordIndexLookup = int (*)(const char* keyword);
void SetShaderKeywordIndexLookup(ShaderKeywordIndexLookup lookup);
// The installed look-up, or null.
ShaderKeywordIndexLookup GetShaderKeywordIndexLookup();
