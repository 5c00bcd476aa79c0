// The low-level networking module's shell (see NetworkTransport.h).
#include "Modules/Networking/NetworkTransport.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace net
{
namespace
{
// ShutdownTransport deletes this pointer, so a manager that is still set at shutdown must have
// been created with new.
NetTransportManager* g_Manager = nullptr;
NetModuleDefaults g_Defaults;
// The two scripting-handle records the module clears at start and releases at shutdown.
uint32_t g_ScriptingHandles[2] = {0, 0};

// The flag guards the one-time seeding and the mutex guards each later step of the generator,
// whose state is four words that must change together.
std::once_flag g_RandomSeeded;
XorShift128 g_Random;
std::mutex g_RandomMutex;

// Each slot is set to null but the vector keeps its length, so a second pass over it releases
// nothing.
void ReleaseAll(std::vector<NetPacket*>& packets)
{
    for (NetPacket*& packet : packets)
    {
        ReleasePacket(packet);
        packet = nullptr;
    }
}

// The module's start-up: its configuration words and handle records; its shutdown runs at process
// exit (the runtime-static walk's place) through this object's destructor.
struct ModuleStart
{
    ModuleStart()
    {
        g_Defaults.words[0] = 1;
        g_Defaults.words[1] = 0;
        g_Defaults.words[2] = 0;
        g_Defaults.words[3] = 0;
        g_ScriptingHandles[0] = 0;
        g_ScriptingHandles[1] = 0;
        RegisterSuspendHandler();
    }
    // Does nothing when no manager is set, for instance after an explicit ShutdownTransport.
    ~ModuleStart() { ShutdownTransport(); }
};
// Defined after the other globals here, so it is built after them and destroyed before them; the
// shutdown can still use them.
ModuleStart g_ModuleStart;
} // namespace

uint32_t NowMilliseconds()
{
    // The step through 64 bits matters because converting a double too large for uint32_t is
    // undefined, while narrowing an integer wraps. The result wraps after about 49.7 days:
    // 4294967.5 seconds gives 204. Compare times by unsigned difference, not by order.
    return static_cast<uint32_t>(static_cast<uint64_t>(GetSecondsSinceFirstCall() * 1000.0));
}

// A seed of 0 still gives y = 1, so the state is never all zero, from which the generator could
// only produce zeros.
XorShift128 XorShift128::Seeded(uint32_t t)
{
    XorShift128 r;
    r.x = t;
    r.y = 1812433253u * t + 1u;
    r.z = 88293849u * t + 1812433254u;
    r.w = 1790253981u * t + 1900727103u;
    return r;
}

uint32_t XorShift128::Next()
{
    // Must be computed before x is overwritten. With x = 1 and the other words 0, t is 2049 and
    // the result is 2049 ^ 8 = 2057.
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
}

uint32_t NextRandom()
{
    std::call_once(g_RandomSeeded,
                   [] { g_Random = XorShift128::Seeded(static_cast<uint32_t>(std::time(nullptr))); });
    std::lock_guard<std::mutex> lock(g_RandomMutex);
    return g_Random.Next();
}

// Types 1 to 4 grow by four bytes each; any other value, zero and negatives included, gets 6.
uint16_t HeaderSizeForAckType(int32_t ackType)
{
    switch (ackType)
    {
        case 1:
            return 12;
        case 2:
            return 16;
        case 3:
            return 20;
        case 4:
            return 24;
        default:
            return 6;
    }
}

// m_Packets owns the packets and m_Free only lists those available. Both are reserved in full, so
// handing packets back causes no reallocation. The pool pointer is what leads ReleasePacket back
// here.
NetPacketPool::NetPacketPool(size_t packets)
{
    m_Packets.reserve(packets);
    m_Free.reserve(packets);
    for (size_t i = 0; i < packets; ++i)
    {
        NetPacket* packet = new NetPacket();
        packet->pool = this;
        m_Packets.push_back(packet);
        m_Free.push_back(packet);
    }
}

// Deletes packets that are still handed out too, so holders must let go of theirs first.
NetPacketPool::~NetPacketPool()
{
    for (NetPacket* packet : m_Packets)
        delete packet;
}

// Returns null when the pool is used up; it never grows. The packet returned last is handed out
// first, with one reference owned by the caller. Other fields are not reset here and keep their
// earlier contents.
NetPacket* NetPacketPool::Acquire()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Free.empty())
        return nullptr;
    NetPacket* packet = m_Free.back();
    m_Free.pop_back();
    packet->references.store(1, std::memory_order_release);
    return packet;
}

size_t NetPacketPool::FreeCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Free.size();
}

void NetPacketPool::Return(NetPacket* packet)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Free.push_back(packet);
}

void AddPacketReference(NetPacket* packet)
{
    if (packet != nullptr)
        packet->references.fetch_add(1, std::memory_order_acq_rel);
}

// A packet acquired and then referenced once more has a count of 2, so the second release returns
// it. One without a pool is counted down but neither returned nor deleted.
void ReleasePacket(NetPacket* packet)
{
    if (packet == nullptr)
        return;
    // Exactly one release sees the count fall from 1 to 0; a release past 0 (a fault elsewhere)
    // returns nothing a second time.
    if (packet->references.fetch_sub(1, std::memory_order_acq_rel) == 1 && packet->pool != nullptr)
        packet->pool->Return(packet);
}

void ResetConnection(NetConnection& c, const NetHostConfig& config)
{
    // 1. Channels and the acknowledgement window.
    c.channelCount = config.channelCount;
    // Assigning resizes and overwrites in one step, so a changed window size takes effect and no
    // old entry survives.
    c.ackWindow.slots.assign(config.ackWindowSize, -1);
    c.ackWindow.start = 0;
    // 2. Counters and statistics.
    std::fill(std::begin(c.counters), std::end(c.counters), 0u);
    c.sequence = -1;
    // 3. The header.
    c.headerSize = HeaderSizeForAckType(config.ackType);
    // 4. The pending packet detached; activity set back.
    ReleasePacket(c.pending);
    c.pending = nullptr;
    const uint32_t now = NowMilliseconds();
    // This may wrap just after start-up, but the unsigned difference from now is still exactly
    // kLastActivityLeadMs.
    c.lastSend = now - kLastActivityLeadMs;
    c.lastReceive = now - kLastActivityLeadMs;
    // 5. Bits and identifier.
    std::memset(c.receiveBits, 0, sizeof(c.receiveBits));
    std::fill(std::begin(c.scratchBits), std::end(c.scratchBits), 0xFFFFFFFFu);
    c.connectionId = NextRandom();
    // 6. Fragments, times, buffers and state.
    c.fragmentTable.assign(config.fragmentEntries, 0u);
    c.fragmentFree = config.fragmentEntries * 8u;
    c.connectTime = NowMilliseconds();
    // Swapping with an empty vector gives up the storage, which clear() would keep.
    std::vector<uint8_t>().swap(c.handshake);
    c.reusable = true;
    uint32_t busy = c.busy.load(std::memory_order_relaxed);
    // Sets busy to 0 whatever it held; it does not wait for another holder to finish. A failed
    // exchange reloads the value and tries again.
    while (!c.busy.compare_exchange_weak(busy, 0u, std::memory_order_acq_rel, std::memory_order_relaxed))
    {
    }
    c.sendWindow.clear();
    c.channelState = kChannelStateReset;
    c.state = kConnectionStateReset;
}

// Drops every packet reference the connection holds. This has to happen while the pools still
// exist, because the last release puts the packet back into its pool.
void TeardownConnection(NetConnection& c)
{
    for (bool& link : c.linked)
        link = false;
    ReleasePacket(c.pending);
    c.pending = nullptr;
    for (NetPacket* packet : c.queued)
        ReleasePacket(packet);
    c.queued.clear();
    for (std::vector<NetPacket*>& window : c.reliableWindows)
        ReleaseAll(window);
    for (NetChannel& channel : c.channels)
    {
        ReleasePacket(channel.pending);
        channel.pending = nullptr;
        channel.flags &= ~NetChannel::kPendingPacketFlag;
        ReleaseAll(channel.sentSlots);
        ReleaseAll(channel.fragments);
    }
    // Comes last because replacing the channels discards their raw packet pointers without
    // releasing them.
    c.channels.assign(kChannelSlotsAfterReset, NetChannel{});
}

NetTransportManager::NetTransportManager(size_t packetsPerPool)
{
    for (int i = 0; i < 3; ++i)
        m_Pools.push_back(new NetPacketPool(packetsPerPool));
}

NetTransportManager::~NetTransportManager()
{
    Destroy();
}

void NetTransportManager::StartWorker()
{
    // Makes a repeated call harmless; assigning over a joinable std::thread would end the process.
    if (m_Worker.thread.joinable())
        return;
    // Cleared before the thread starts, as a flag left from an earlier stop would end the loop at
    // once.
    m_Worker.stop = false;
    m_Worker.thread = std::thread(
        [this]
        {
            while (!m_Worker.stop.load(std::memory_order_acquire))
                SemaphoreCounterWait(m_Worker.semaphore);
        });
}

// The manager owns the host, and the reference stays valid until Destroy. The list holds pointers,
// so adding more hosts does not move it.
NetHost& NetTransportManager::AddHost(const NetHostConfig& config)
{
    NetHost* host = new NetHost();
    host->config = config;
    m_Hosts.push_back(host);
    return *host;
}

NetConnection& NetTransportManager::AddConnection(NetHost& host)
{
    NetConnection* connection = new NetConnection();
    // Channels are sized from the host's configuration as it is now; a later change to it does not
    // resize them.
    connection->channels.resize(host.config.channelCount);
    host.connections.push_back(connection);
    return *connection;
}

void NetTransportManager::Destroy()
{
    if (state != kManagerStateWorkerStopped && m_Worker.thread.joinable())
    {
        // The flag is set before the semaphore is released, so the woken worker sees it and leaves
        // its loop. The join then ensures the thread is gone before the hosts are freed.
        m_Worker.stop.store(true, std::memory_order_release);
        m_Worker.wakeTime = NowMilliseconds();
        SemaphoreCounterRelease(m_Worker.semaphore, 1);
        m_Worker.thread.join();
    }
    for (NetHost* host : m_Hosts)
    {
        if (host->live)
        {
            NetPacket* packet = nullptr;
            while (host->outgoing.Dequeue(packet))
                ReleasePacket(packet);
            for (NetConnection* connection : host->connections)
                TeardownConnection(*connection);
        }
        for (NetConnection* connection : host->connections)
            delete connection;
        delete host;
    }
    m_Hosts.clear();
    state = 0;
    // Pools go last, since the releases above hand packets back to them. With both lists cleared,
    // the destructor's call after an explicit Destroy finds nothing left to free.
    for (NetPacketPool* pool : m_Pools)
        delete pool;
    m_Pools.clear();
}

NetTransportManager* GetTransportManager()
{
    return g_Manager;
}

void SetTransportManager(NetTransportManager* manager)
{
    // Only the pointer changes; an earlier manager is not deleted. Registering again matters after
    // ShutdownTransport, which removed the handler.
    g_Manager = manager;
    if (manager != nullptr)
        RegisterSuspendHandler();
}

bool IsSuspendHandlerRegistered()
{
    const CallbackArray& lifecycle = GlobalCallbacksGet()[kGlobalCallbackApplicationLifecycle];
    const auto handler = reinterpret_cast<CallbackFunction>(&OnApplicationSuspend);
    for (size_t i = 0; i < lifecycle.Count(); ++i)
    {
        const CallbackArrayEntry entry = lifecycle.EntryAt(i);
        // An entry with user data does not count as a match, because the handler is registered
        // without any.
        if (entry.function == handler && !entry.hasUserData)
            return true;
    }
    return false;
}

void RegisterSuspendHandler()
{
    if (!IsSuspendHandlerRegistered())
        GlobalCallbacksGet()[kGlobalCallbackApplicationLifecycle].RegisterWith<int32_t>(&OnApplicationSuspend);
}

void ShutdownTransport()
{
    if (g_Manager == nullptr)
        return;
    g_ScriptingHandles[0] = 0;
    g_ScriptingHandles[1] = 0;
    SetNetworkingInterface(nullptr);
    GlobalCallbacksGet()[kGlobalCallbackApplicationLifecycle].UnregisterWith<int32_t>(&OnApplicationSuspend);
    NetTransportManager* manager = g_Manager;
    // Cleared before the delete, so GetTransportManager and the suspend handler see null while the
    // manager is being destroyed.
    g_Manager = nullptr;
    delete manager;
}

void OnApplicationSuspend(int32_t event)
{
    // The notice is logged only for the suspend event, and only when a manager is set to run in
    // the background.
    if (event == kSuspendEvent && g_Manager != nullptr && g_Manager->runInBackground)
        LogString(kSuspendNotice);
}

const NetModuleDefaults& GetNetModuleDefaults()
{
    return g_Defaults;
}
} // namespace net
