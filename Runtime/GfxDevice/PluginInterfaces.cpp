/*
 * Serves native plug-ins: it hands them tables of function pointers and passes events, queries and
 * keyword reservations between them and the engine. A plug-in gets the interface table, looks up
 * an interface by its GUID in a locked registry, and calls the functions found there. Profiler
 * callbacks go through fixed slots whose addresses the profiler holds, so slots and hooks have to
 * be added and removed together. Rendering-extension plug-ins are kept apart in plain lists, which
 * the event and query functions walk in order of registration.
 */
#include "Runtime/GfxDevice/PluginInterfaces.h"

#include <atomic>
#include <climits>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Profiler/ProfilerMarkerRegistry.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
// ---- Graphics plug-in interface ----

constexpr int kInitialRendererType = int(GfxDeviceRenderer::Null);
constexpr int kFirstPluginEventId = 9;
// Written by SetPluginRendererType and read by plug-ins through GetRendererType; the release store
// and acquire load let a reader on another thread see what was written before the change.
std::atomic<int> g_RendererType{kInitialRendererType};
std::atomic<int> g_NextPluginEventId{kFirstPluginEventId};

int GetRendererType()
{
    return g_RendererType.load(std::memory_order_acquire);
}

void AddDeviceEventCallback(PluginDeviceEventCallback callback)
{
    if (callback != nullptr)
        GlobalCallbacksGet()[kGlobalCallbackGraphicsDeviceEvent].RegisterWith(callback);
}

void RemoveDeviceEventCallback(PluginDeviceEventCallback callback)
{
    if (callback != nullptr)
        GlobalCallbacksGet()[kGlobalCallbackGraphicsDeviceEvent].UnregisterWith(callback);
}

int ReservePluginEventIds(int count)
{
    if (count < 0)
    {
        ErrorString("ReservePluginEventIds: the count must not be negative");
        return -1;
    }
    int current = g_NextPluginEventId.load(std::memory_order_seq_cst);
    do
    {
        // Written as a subtraction so that the test itself cannot overflow; current + count could
        // exceed INT_MAX. A negative count has been refused above, which keeps INT_MAX - count in
        // range.
        if (current > INT_MAX - count)
        {
            ErrorString("ReservePluginEventIds: no plug-in event IDs are left");
            return -1;
        }
    } while (!g_NextPluginEventId.compare_exchange_weak(current, current + count, std::memory_order_seq_cst));
    return current + count;
}

// The entries are matched to the structure's members by position. The add and remove functions
// have the same type, so swapping them would still compile.
GraphicsPluginInterface g_GraphicsInterface = {&GetRendererType, &AddDeviceEventCallback,
                                               &RemoveDeviceEventCallback, &ReservePluginEventIds};

// ---- Profiler-callbacks plug-in interface ----

template <class Function>
struct CallbackSlot
{
    Function function = nullptr;
    void* userData = nullptr;
    bool used = false;
};

// Each list has four slots that never move: the profiler's hook for a slot holds its address. One
// mutex per list serialises its adds and removes (with the profiler's registration inside, so a
// remove never runs between a slot's claim and its hook's registration).
struct ProfilerCallbacksState
{
    // Withdraws the hooks still registered, since the profiler would otherwise keep addresses of
    // slots that are gone. If the marker registry no longer exists, there is nothing to withdraw
    // from.
    ~ProfilerCallbacksState();

    Mutex categoryLock;
    CallbackSlot<PluginProfilerCategoryCallback> categoryCallbacks[kPluginProfilerCallbackSlots];
    Mutex markerLock;
    CallbackSlot<PluginProfilerMarkerCallback> markerCallbacks[kPluginProfilerCallbackSlots];
};

RuntimeStatic<ProfilerCallbacksState> s_ProfilerCallbacks(kMemProfiler, "GfxDevice",
                                                          "ProfilerCallbacksRegistry");

// Translates the profiler's bare category number into the description a plug-in expects. The
// description lives on the stack, so a callback must copy what it wants to keep; the pointer is
// valid only during the call.
void CategoryHook(uint16_t category, void* userData)
{
    const auto* slot = static_cast<const CallbackSlot<PluginProfilerCategoryCallback>*>(userData);
    const ProfilerCategoryInfo* info = GetCategoryInfo(category);
    if (info == nullptr || slot->function == nullptr)
        return;
    const PluginProfilerCategoryDesc desc{category, 0, info->colour, info->name};
    slot->function(&desc, slot->userData);
}

// Unlike the category hook, this passes the marker's own address on, without building a
// description.
void MarkerHook(const ProfilerMarker& marker, void* userData)
{
    const auto* slot = static_cast<const CallbackSlot<PluginProfilerMarkerCallback>*>(userData);
    if (slot->function != nullptr)
        slot->function(&marker, slot->userData);
}

ProfilerCallbacksState::~ProfilerCallbacksState()
{
    ProfilerMarkerRegistry* profiler = GetProfilerMarkerRegistry();
    if (profiler == nullptr)
        return;
    for (auto& slot : categoryCallbacks)
        if (slot.used)
            profiler->RemoveCategoryListener(&CategoryHook, &slot);
    for (auto& slot : markerCallbacks)
        if (slot.used)
            profiler->RemoveMarkerCreatedListener(&MarkerHook, &slot);
}

// Shared by category and marker callbacks; the passed function performs the matching registration.
// The same pair can be added twice: it then takes two slots and is registered twice. With four
// slots, a fifth add gets -1 until one is removed.
template <class Function, class AddListener>
int AddToSlots(Mutex& lock, CallbackSlot<Function> (&slots)[kPluginProfilerCallbackSlots], Function function,
               void* userData, AddListener addListener)
{
    ProfilerMarkerRegistry* profiler = GetProfilerMarkerRegistry();
    if (profiler == nullptr || function == nullptr)
        return -1;
    Mutex::AutoLock guard(lock);
    for (auto& slot : slots)
        if (!slot.used)
        {
            slot.function = function;
            slot.userData = userData;
            slot.used = true;
            // The slot is filled in before its address is handed over, because the hook may run
            // from then on and has to find a complete pair.
            addListener(*profiler, &slot);
            return 0;
        }
    return -1;
}

// Frees at most one slot per call, so a pair added twice needs two removals. Both the function and
// the user data have to match. The result is 0 even when no slot matched; -1 only says that there
// is no marker registry.
template <class Function, class RemoveListener>
int RemoveFromSlots(Mutex& lock, CallbackSlot<Function> (&slots)[kPluginProfilerCallbackSlots],
                    Function function, void* userData, RemoveListener removeListener)
{
    ProfilerMarkerRegistry* profiler = GetProfilerMarkerRegistry();
    if (profiler == nullptr)
        return -1;
    Mutex::AutoLock guard(lock);
    for (auto& slot : slots)
        if (slot.used && slot.function == function && slot.userData == userData)
        {
            // The hook is withdrawn before the slot is given up, so no call reaches a reused slot.
            removeListener(*profiler, &slot);
            // Makes the slot free for the next add by putting back the defaults, with used false
            // and both pointers null.
            slot = CallbackSlot<Function>();
            break;
        }
    return 0;
}

int AddCategoryCreatedCallback(PluginProfilerCategoryCallback callback, void* userData)
{
    // The state may be unavailable, in which case Get returns null and the call is refused like
    // one made without a profiler. The other three slot functions do the same.
    ProfilerCallbacksState* state = s_ProfilerCallbacks.Get();
    if (state == nullptr)
        return -1;
    return AddToSlots(state->categoryLock, state->categoryCallbacks, callback, userData,
                      [](ProfilerMarkerRegistry& p, void* slot)
                      { p.AddCategoryListener(&CategoryHook, slot); });
}

int RemoveCategoryCreatedCallback(PluginProfilerCategoryCallback callback, void* userData)
{
    ProfilerCallbacksState* state = s_ProfilerCallbacks.Get();
    if (state == nullptr)
        return -1;
    return RemoveFromSlots(state->categoryLock, state->categoryCallbacks, callback, userData,
                           [](ProfilerMarkerRegistry& p, void* slot)
                           { p.RemoveCategoryListener(&CategoryHook, slot); });
}

int AddMarkerCreatedCallback(PluginProfilerMarkerCallback callback, void* userData)
{
    ProfilerCallbacksState* state = s_ProfilerCallbacks.Get();
    if (state == nullptr)
        return -1;
    return AddToSlots(state->markerLock, state->markerCallbacks, callback, userData,
                      [](ProfilerMarkerRegistry& p, void* slot)
                      { p.AddMarkerCreatedListener(&MarkerHook, slot); });
}

int RemoveMarkerCreatedCallback(PluginProfilerMarkerCallback callback, void* userData)
{
    ProfilerCallbacksState* state = s_ProfilerCallbacks.Get();
    if (state == nullptr)
        return -1;
    return RemoveFromSlots(state->markerLock, state->markerCallbacks, callback, userData,
                           [](ProfilerMarkerRegistry& p, void* slot)
                           { p.RemoveMarkerCreatedListener(&MarkerHook, slot); });
}

// The marker registry has no per-marker event hooks and there is no statistics module, so marker-event
// and named-record callbacks are refused as when the profiler is absent.
int AddMarkerEventCallback(const void*, PluginProfilerMarkerEventCallback, void*)
{
    return -1;
}

int RemoveMarkerEventCallback(const void*, PluginProfilerMarkerEventCallback, void*)
{
    return -1;
}

int AddNamedRecordCallback(PluginProfilerNamedRecordCallback, void*)
{
    return -1;
}

int RemoveNamedRecordCallback(PluginProfilerNamedRecordCallback, void*)
{
    return -1;
}

// Frame callbacks go straight to the marker registry with the plug-in's own pointer, so they use
// no slot and the limit of four does not apply to them.
int AddFrameCallback(PluginProfilerFrameCallback callback, void* userData)
{
    ProfilerMarkerRegistry* profiler = GetProfilerMarkerRegistry();
    if (profiler == nullptr || callback == nullptr)
        return -1;
    profiler->AddFrameListener(callback, userData);
    return 0;
}

int RemoveFrameCallback(PluginProfilerFrameCallback callback, void* userData)
{
    ProfilerMarkerRegistry* profiler = GetProfilerMarkerRegistry();
    if (profiler == nullptr)
        return -1;
    // Here, unlike the slot removals, the registry's answer is passed on: -1 is also returned when
    // it reports that nothing was removed.
    return profiler->RemoveFrameListener(callback, userData) ? 0 : -1;
}

// Adds and removes alternate and each pair shares one function type, so the compiler would not
// notice two swapped entries. The order has to follow the structure's declaration.
ProfilerCallbacksPluginInterface g_ProfilerCallbacksInterface = {
    &AddCategoryCreatedCallback, &RemoveCategoryCreatedCallback,
    &AddMarkerCreatedCallback,   &RemoveMarkerCreatedCallback,
    &AddMarkerEventCallback,     &RemoveMarkerEventCallback,
    &AddFrameCallback,           &RemoveFrameCallback,
    &AddNamedRecordCallback,     &RemoveNamedRecordCallback};

// ---- The interface registry ----

struct InterfaceRegistry
{
    // The engine's own interfaces are inserted before anything else can reach the map. As later
    // insertions never replace an entry, a plug-in cannot take over these two GUIDs.
    InterfaceRegistry()
    {
        map.emplace(kProfilerCallbacksPluginInterfaceGuid, &g_ProfilerCallbacksInterface);
        map.emplace(kGraphicsPluginInterfaceGuid, &g_GraphicsInterface);
    }
    ReadWriteLock lock;
    std::map<PluginInterfaceGuid, void*> map;
};

RuntimeStatic<InterfaceRegistry> s_InterfaceRegistry(kMemPermanent, "GfxDevice", "PluginInterfaceRegistry");

// The GUID comes as two 64-bit halves, so a caller needs no structure; FindInterface unpacks its
// structure and ends up here. The read lock lets look-ups run side by side while keeping them
// apart from an insertion.
void* FindInterfaceByHalves(uint64_t first, uint64_t second)
{
    InterfaceRegistry* registry = s_InterfaceRegistry.Get();
    if (registry == nullptr)
        return nullptr;
    ReadWriteLock::AutoReadLock guard(registry->lock);
    auto it = registry->map.find(PluginInterfaceGuid{first, second});
    return it != registry->map.end() ? it->second : nullptr;
}

// Takes the write lock because the insertion changes the tree that look-ups walk. The registry
// stores only the pointer, so the interface has to stay alive for as long as it can be looked up.
void AddInterfaceByHalves(uint64_t first, uint64_t second, void* iface)
{
    InterfaceRegistry* registry = s_InterfaceRegistry.Get();
    if (registry == nullptr)
        return;
    ReadWriteLock::AutoWriteLock guard(registry->lock);
    registry->map.emplace(PluginInterfaceGuid{first, second}, iface); // the first registration stays
}

void* FindInterface(const PluginInterfaceGuid* guid)
{
    return guid != nullptr ? FindInterfaceByHalves(guid->first, guid->second) : nullptr;
}

void AddInterface(const PluginInterfaceGuid* guid, void* iface)
{
    if (guid != nullptr)
        AddInterfaceByHalves(guid->first, guid->second, iface);
}

PluginInterfaceTable g_InterfaceTable = {&FindInterface, &AddInterface, &FindInterfaceByHalves,
                                         &AddInterfaceByHalves};

// ---- Rendering-extension plug-ins ----

std::vector<RenderingExtEventEntry> g_PluginEventList;
// The two lists and the configuration have no lock. Changes to them must not overlap with a walk,
// and a callback run from a walk must not add to or clear the list being walked.
std::vector<RenderingExtMaskEntry> g_PluginMaskList;
DurezShaderCompilerExtPluginConfigure g_PluginConfigure;
// Null until a look-up is installed; reserving a keyword fails until then, because a name cannot
// be turned into an index.
std::atomic<ShaderKeywordIndexLookup> g_KeywordLookup{nullptr};
// Matches the eight 32-bit words that IsKeywordSetReserved compares.
constexpr int kKeywordSetBits = 256;

// Dropped silently when there is no device, so the callback is then never run for this request.
void ForwardPluginDataCallback(GfxPluginDataCallback callback, void* data)
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().InsertPluginDataCallback(callback, data);
}
} // namespace

// Bumped by every change of the reserved keywords (ReservedKeywordsSerial).
std::atomic<uint64_t> g_ReservedKeywordsSerial{1};

// The table has static storage, so a plug-in may keep the pointer for as long as the program runs.
PluginInterfaceTable* GetPluginInterfaces()
{
    return &g_InterfaceTable;
}

void SetPluginRendererType(GfxDeviceRenderer renderer)
{
    g_RendererType.store(int(renderer), std::memory_order_release);
}

// Puts back only the renderer type and the event ID counter. Registered interfaces, callbacks and
// the rendering-extension lists stay as they are.
void ResetGraphicsPluginStateForTests()
{
    g_RendererType.store(kInitialRendererType);
    g_NextPluginEventId.store(kFirstPluginEventId);
}

void AddRenderingExtEventEntry(const RenderingExtEventEntry& entry)
{
    g_PluginEventList.push_back(entry);
}

void AddRenderingExtMaskEntry(const RenderingExtMaskEntry& entry)
{
    g_PluginMaskList.push_back(entry);
}

void ClearRenderingExtPlugins()
{
    // Swapping with an empty temporary also gives the memory back, whereas clear would keep the
    // capacity.
    std::vector<RenderingExtEventEntry>().swap(g_PluginEventList);
    std::vector<RenderingExtMaskEntry>().swap(g_PluginMaskList);
    g_PluginConfigure.Reset();
}

// Calls each plug-in directly, on the calling thread and before returning.
// IssuePluginEventsThroughDevice instead hands the functions to the device and has no event number
// to pass.
void SendPluginEvent(int event, void* data)
{
    for (const RenderingExtEventEntry& entry : g_PluginEventList)
        if (entry.eventFn != nullptr)
            entry.eventFn(event, data);
}

void IssuePluginEventsThroughDevice(void* data)
{
    // One request is inserted per entry, all with the same data pointer. Whoever passes it has to
    // keep the data valid until the device has run the callbacks.
    for (const RenderingExtEventEntry& entry : g_PluginEventList)
        if (entry.eventFn != nullptr)
            ForwardPluginDataCallback(entry.eventFn, data);
}

bool QueryPlugins(int query, PluginQueryMode mode)
{
    // With no plug-ins both modes answer false, even NoneAnswersTrue. That mode needs at least one
    // entry; an entry without a query function counts as not having answered true.
    if (g_PluginEventList.empty())
        return false;
    bool any = false;
    // The call stands left of the || on purpose: with the operands swapped, the first true answer
    // would keep the remaining functions from being called.
    for (const RenderingExtEventEntry& entry : g_PluginEventList)
        if (entry.queryFn != nullptr)
            any = entry.queryFn(query) || any; // every query function is called
    switch (mode)
    {
        case PluginQueryMode::NoneAnswersTrue:
            return !any;
        case PluginQueryMode::AnyAnswersTrue:
            return any;
        default:
            return false;
    }
}

bool AnyPluginHasSecondaryBit(uint8_t bit)
{
    // The argument is a bit number, and shifting a 32-bit one by 32 or more is undefined, so
    // larger numbers are answered before the loop. The same holds for AnyPluginHasPrimaryBit.
    if (bit >= 32)
        return false;
    for (const RenderingExtMaskEntry& entry : g_PluginMaskList)
        if ((entry.secondaryMask & (1u << bit)) != 0)
            return true;
    return false;
}

bool AnyPluginHasPrimaryBit(uint8_t bit)
{
    if (bit >= 32)
        return false;
    for (const RenderingExtMaskEntry& entry : g_PluginMaskList)
        if ((entry.primaryMask & (1u << bit)) != 0)
            return true;
    return false;
}

int CountKeywordBits(const ShaderKeywordSet& set)
{
    int count = 0;
    for (uint32_t word : set.words)
        count += __builtin_popcount(word);
    return count;
}

// The name is resolved to an index when it is reserved, and only the bit is kept. The look-up
// therefore has to be installed first, and installing another one later does not move bits already
// set.
void DurezShaderCompilerExtPluginConfigure::AddReservedKeyword(const char* keyword)
{
    if (keyword == nullptr)
        return;
    ShaderKeywordIndexLookup lookup = g_KeywordLookup.load(std::memory_order_acquire);
    const int index = lookup != nullptr ? lookup(keyword) : -1;
    // Rejects the -1 of a missing look-up as well as indices past the set, which would write
    // outside the words.
    if (index < 0 || index >= kKeywordSetBits)
    {
        ErrorStringMsg("Shader keyword '%s' cannot be reserved: it has no index in the keyword set", keyword);
        return;
    }
    // Index 37, for example, is bit 5 of word 1.
    m_ReservedKeywords.words[index / 32] |= 1u << (index % 32);
    // Raised after the bit is set, so code that sees the new number also finds the keyword.
    // Reserving the same keyword again raises it too, although the set stays the same.
    g_ReservedKeywordsSerial.fetch_add(1, std::memory_order_acq_rel);
}

void DurezShaderCompilerExtPluginConfigure::Reset()
{
    *this = DurezShaderCompilerExtPluginConfigure();
    // The serial is kept outside the object, so a reset moves it forward and does not set it back.
    // Anyone comparing it with a remembered value notices the emptied set.
    g_ReservedKeywordsSerial.fetch_add(1, std::memory_order_acq_rel);
}

DurezShaderCompilerExtPluginConfigure& GetShaderCompilerExtPluginConfigure()
{
    return g_PluginConfigure;
}

bool IsKeywordSetReserved(const ShaderKeywordSet& set)
{
    // Any shared bit answers; the hot path of every variant look-up, so nothing is counted.
    const ShaderKeywordSet& reserved = g_PluginConfigure.GetReservedKeywords();
    uint32_t shared = 0;
    // Collects the common bits of all eight words without leaving early. An empty reserved set
    // gives 0, so no variant then counts as reserved.
    for (int w = 0; w < 8; ++w)
        shared |= set.words[w] & reserved.words[w];
    return shared != 0;
}

// Passing null removes the look-up. The release store pairs with the acquire loads, so a thread
// that sees the pointer also sees what was set up before it was installed.
void SetShaderKeywordIndexLookup(ShaderKeywordIndexLookup lookup)
{
    g_KeywordLookup.store(lookup, std::memory_order_release);
}

ShaderKeywordIndexLookup GetShaderKeywordIndexLookup()
{
    return g_KeywordLookup.load(std::memory_order_acquire);
}
