#pragma once
// The low-level networking module's shell: the transport's records and the rules that reset and tear
// them down, its clock and random numbers, its one-producer one-consumer queue and counted packets,
// the notice on application suspension and the module's shutdown. Nothing here creates a transport
// manager (no scripting interface starts one), so the module global stays null in the product and
// the records and rules run on managers and connections the tests make. All its memory is labelled
// Rudo.
//
// - NowMilliseconds: the engine clock's seconds × 1000, truncated to 32 bits.
// - NextRandom: xorshift128; the process's generator is seeded once, from the wall-clock seconds t:
//   x = t, y = 1812433253·t + 1, z = 88293849·t + 1812433254, w = 1790253981·t + 1900727103.
// - Packets count their references; the last release returns a packet to its pool's free list.
// - NetQueue: one producer, one consumer; a node comes from the queue's recycled nodes when the
//   consumer has passed one, else it is allocated and counted; the element count is atomic.
// - A connection's reset (when dropped or reused): the host's channel count and a fresh
//   acknowledgement window (every slot -1); counters cleared, the sequence word -1; the header size by
//   acknowledgement type (1: 12, 2: 16, 3: 20, 4: 24, else 6); the pending packet detached; the last
//   send and receive NowMilliseconds - 1500; the receive bits cleared, the scratch bits all set; a new
//   random connection identifier; the fragment table cleared (free count entries × 8); the connect
//   time now; the handshake buffer freed; reusable; busy 0; the send window cleared; the channel state
//   255 and the state 3.
// - Its teardown (before a reset): unlinked; its pending and queued packets, each channel's pending
//   packet, sent slots and fragments released; the channels reset (count 256, slots cleared).
// - The manager's destruction: the worker stopped unless the state is 2; every live host's
//   connections torn down and its packets returned; the pools and hosts freed; the state cleared.
//
// Threads: the worker thread and the main thread share packets and queues (atomic counts, a queue
// per direction); a connection's busy word is cleared with a compare-and-swap loop; the rest is the
// main thread's.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Threads/CountingSemaphore.h"

namespace net
{
inline constexpr const char* kSuspendNotice = "Network layer will still work after application suspends";
inline constexpr int32_t kSuspendEvent = 1;
inline constexpr uint32_t kLastActivityLeadMs = 1500;
inline constexpr size_t kReceiveBitBytes = 132;
inline constexpr size_t kScratchBitWords = 512 / 32;
inline constexpr uint32_t kChannelSlotsAfterReset = 256;
inline constexpr uint8_t kChannelStateReset = 255;
inline constexpr uint32_t kConnectionStateReset = 3;
inline constexpr uint8_t kManagerStateWorkerStopped = 2;

uint32_t NowMilliseconds();

struct XorShift128
{
    uint32_t x = 0, y = 0, z = 0, w = 0;
    static XorShift128 Seeded(uint32_t t);
    uint32_t Next();
};
// The process's generator (seeded on first use).
uint32_t NextRandom();

// The header size of an acknowledgement type.
uint16_t HeaderSizeForAckType(int32_t ackType);

// One producer, one consumer (see above).
template <typename T>
class NetQueue
{
public:
    NetQueue() : m_Head(new Node{}), m_Tail(m_Head), m_First(m_Head), m_HeadCopy(m_Head) { ++m_Allocated; }
    ~NetQueue()
    {
        Node* node = m_First;
        while (node != nullptr)
        {
            Node* next = node->next.load(std::memory_order_relaxed);
            delete node;
            node = next;
        }
    }
    NetQueue(const NetQueue&) = delete;
    NetQueue& operator=(const NetQueue&) = delete;

    // Producer.
    void Enqueue(const T& value)
    {
        Node* node = TakeNode();
        node->next.store(nullptr, std::memory_order_relaxed);
        node->value = value;
        m_Tail->next.store(node, std::memory_order_seq_cst);
        m_Tail = node;
        m_Count.fetch_add(1, std::memory_order_seq_cst);
    }
    // Consumer; false when empty.
    bool Dequeue(T& out)
    {
        Node* next = m_Head.load(std::memory_order_relaxed)->next.load(std::memory_order_seq_cst);
        if (next == nullptr)
            return false;
        out = next->value;
        m_Head.store(next, std::memory_order_seq_cst);
        m_Count.fetch_sub(1, std::memory_order_seq_cst);
        return true;
    }
    int32_t Count() const { return m_Count.load(std::memory_order_seq_cst); }
    // Nodes allocated so far (the producer's view).
    size_t Allocated() const { return m_Allocated; }

private:
    struct Node
    {
        std::atomic<Node*> next{nullptr};
        T value{};
    };
    // A node the consumer has passed, else a new one.
    Node* TakeNode()
    {
        if (m_First != m_HeadCopy)
            return Pop();
        m_HeadCopy = m_Head.load(std::memory_order_seq_cst);
        if (m_First != m_HeadCopy)
            return Pop();
        ++m_Allocated;
        return new Node{};
    }
    Node* Pop()
    {
        Node* node = m_First;
        m_First = m_First->next.load(std::memory_order_relaxed);
        return node;
    }

    std::atomic<Node*> m_Head; // consumer's: the last node taken (a dummy)
    Node* m_Tail;              // producer's
    Node* m_First;             // producer's: the oldest node, recycled from here up to m_HeadCopy
    Node* m_HeadCopy;
    std::atomic<int32_t> m_Count{0};
    size_t m_Allocated = 0;
};

class NetPacketPool;

struct NetPacket
{
    std::atomic<int32_t> references{0};
    NetPacketPool* pool = nullptr;
    uint32_t size = 0;
};

// A pool of packets made up front; a packet leaves with one reference and comes back when its count
// falls below 1. Any thread.
class NetPacketPool
{
public:
    explicit NetPacketPool(size_t packets);
    ~NetPacketPool();
    NetPacketPool(const NetPacketPool&) = delete;
    NetPacketPool& operator=(const NetPacketPool&) = delete;

    // Null when none is free.
    NetPacket* Acquire();
    size_t FreeCount() const;
    size_t Capacity() const { return m_Packets.size(); }

private:
    friend void ReleasePacket(NetPacket* packet);
    void Return(NetPacket* packet);

    std::vector<NetPacket*> m_Packets;
    mutable std::mutex m_Mutex;
    std::vector<NetPacket*> m_Free;
};
void AddPacketReference(NetPacket* packet);
// Drops one reference (null does nothing); at 0 the packet goes back to its pool.
void ReleasePacket(NetPacket* packet);

struct NetAckWindow
{
    std::vector<int32_t> slots;
    uint32_t start = 0;
};

struct NetChannel
{
    static constexpr uint32_t kPendingPacketFlag = 1u << 4;
    uint32_t flags = 0;
    NetPacket* pending = nullptr;
    std::vector<NetPacket*> sentSlots;
    std::vector<NetPacket*> fragments;
};

struct NetHostConfig
{
    uint8_t channelCount = 1;
    int32_t ackType = 1;
    uint32_t ackWindowSize = 32;
    uint32_t fragmentEntries = 16;
    // Channels whose windows hold stored reliable packets.
    std::vector<bool> reliableChannels;
};

struct NetConnection
{
    bool linked[3] = {false, false, false};
    NetAckWindow ackWindow;
    std::vector<NetChannel> channels;
    uint32_t channelCount = 0;
    // The reliable windows' stored packets, ring order from each window's start.
    std::vector<std::vector<NetPacket*>> reliableWindows;
    NetPacket* pending = nullptr;
    std::deque<NetPacket*> queued;
    std::vector<uint32_t> fragmentTable;
    uint32_t fragmentFree = 0;
    std::atomic<uint32_t> busy{0};
    uint32_t lastSend = 0, lastReceive = 0, connectTime = 0;
    uint32_t connectionId = 0;
    uint16_t headerSize = 0;
    uint32_t state = 0;
    uint8_t channelState = 0;
    uint32_t counters[8] = {};
    int32_t sequence = 0;
    uint8_t receiveBits[kReceiveBitBytes] = {};
    uint32_t scratchBits[kScratchBitWords] = {};
    std::vector<uint8_t> handshake;
    bool reusable = false;
    std::vector<uint32_t> sendWindow;
};

void ResetConnection(NetConnection& connection, const NetHostConfig& config);
void TeardownConnection(NetConnection& connection);

struct NetHost
{
    bool live = true;
    NetHostConfig config;
    std::vector<NetConnection*> connections;
    NetQueue<NetPacket*> outgoing;
};

// The worker: its thread waits on the semaphore until stopped.
struct NetWorker
{
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> wakeTime{0};
    CountingSemaphore semaphore{1 << 20};
    std::thread thread;
};

class NetTransportManager
{
public:
    explicit NetTransportManager(size_t packetsPerPool);
    ~NetTransportManager();
    NetTransportManager(const NetTransportManager&) = delete;
    NetTransportManager& operator=(const NetTransportManager&) = delete;

    void StartWorker();
    // The host and its connections stay the manager's.
    NetHost& AddHost(const NetHostConfig& config);
    NetConnection& AddConnection(NetHost& host);
    NetPacketPool& GetPool(size_t index) { return *m_Pools[index]; }

    uint8_t state = 0;
    bool runInBackground = false;

private:
    void Destroy();

    NetWorker m_Worker;
    std::vector<NetHost*> m_Hosts;
    std::vector<NetPacketPool*> m_Pools;
};

// The module global (null unless a test sets one; the module then owns it). Setting a manager
// (re)registers the suspend handler.
NetTransportManager* GetTransportManager();
void SetTransportManager(NetTransportManager* manager);
// The module's shutdown (its runtime static's destroy): with a manager, the player-loop slot and the
// scripting handles cleared, the suspend handler taken off the application's life-cycle list, the
// manager destroyed and freed, the global cleared.
void ShutdownTransport();
// The application's life-cycle handler (kGlobalCallbackApplicationLifecycle, registered by the
// module's start): event 1 (suspended) with a manager that runs in the background logs
// kSuspendNotice.
void OnApplicationSuspend(int32_t event);
// Puts OnApplicationSuspend on the life-cycle list once (no second entry when it is there).
void RegisterSuspendHandler();
bool IsSuspendHandlerRegistered();

// The module's default configuration words, set by its start-up.
struct NetModuleDefaults
{
    uint32_t words[4] = {};
};
const NetModuleDefaults& GetNetModuleDefaults();
} // namespace net
