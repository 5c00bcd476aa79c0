/*
 * Stamps a generator call with its kind, value, serial and a steady-clock time, stores it in one
 * process-wide ring under a mutex, and then passes the same record to the observer if one is set.
 * The query functions take that same mutex and walk the ring from its oldest entry. The
 * class-availability flag is separate state, which recording never consults.
 */
#include "PlatformDependent/Linux/UIKit/Feedback/FeedbackGenerator.h"

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>

namespace uikit
{
namespace
{
// A ring of the most recent records in static storage: recording allocates nothing.
struct Journal
{
    std::mutex mutex;
    std::array<FeedbackRecord, kFeedbackJournalLimit> ring{};
    std::size_t first = 0; // the oldest record
    std::size_t count = 0;

    void Push(const FeedbackRecord& record)
    {
        // Until the ring is full, first is 0 and this is the next free slot. Once full, the index
        // comes back to first and replaces the oldest record: with first = 5 and count = 4096,
        // 4101 % 4096 = 5, and first then moves to 6.
        ring[(first + count) % kFeedbackJournalLimit] = record;
        if (count < kFeedbackJournalLimit)
            ++count;
        else
            first = (first + 1) % kFeedbackJournalLimit;
    }
    // i counts from the oldest record and must be below count; slots past that hold blank or
    // cleared records.
    const FeedbackRecord& At(std::size_t i) const { return ring[(first + i) % kFeedbackJournalLimit]; }
};

Journal& TheJournal()
{
    // Built on first use, so a generator called during another file's static initialization still
    // finds it.
    static Journal journal;
    return journal;
}

std::atomic<bool> g_ClassesAvailable{true};
std::atomic<std::uint32_t> g_NextSerial{1};

std::uint64_t Now()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}
} // namespace

// fetch_add returns the old value, so the first serial is 1. Relaxed order is enough because only
// uniqueness matters.
UIFeedbackGenerator::UIFeedbackGenerator() : m_Serial(g_NextSerial.fetch_add(1, std::memory_order_relaxed)) {}

void UIFeedbackGenerator::prepare()
{
    Record(FeedbackKind::Prepare, 0);
}

static FeedbackObserver g_Observer = nullptr;
static void* g_ObserverData = nullptr;

void UIFeedbackGenerator::Record(FeedbackKind kind, std::int32_t value) const
{
    const FeedbackRecord record{kind, value, m_Serial, Now()};
    {
        // This scope releases the mutex before the observer runs, so an observer may read the
        // journal without deadlocking.
        Journal& journal = TheJournal();
        std::lock_guard<std::mutex> lock(journal.mutex);
        journal.Push(record);
    }
    if (g_Observer != nullptr)
        g_Observer(record, g_ObserverData);
}

void SetFeedbackObserver(FeedbackObserver observer, void* userData)
{
    g_Observer = observer;
    g_ObserverData = userData;
}

void UINotificationFeedbackGenerator::notificationOccurred(UINotificationFeedbackType type)
{
    Record(FeedbackKind::Notification, static_cast<std::int32_t>(type));
}

void UISelectionFeedbackGenerator::selectionChanged()
{
    Record(FeedbackKind::Selection, 0);
}

void UIImpactFeedbackGenerator::impactOccurred()
{
    Record(FeedbackKind::Impact, static_cast<std::int32_t>(m_Style));
}

bool FeedbackGeneratorClassesAvailable()
{
    return g_ClassesAvailable.load(std::memory_order_relaxed);
}

void SetFeedbackGeneratorClassesAvailable(bool available)
{
    g_ClassesAvailable.store(available, std::memory_order_relaxed);
}

std::vector<FeedbackRecord> RecordedFeedback()
{
    Journal& journal = TheJournal();
    std::lock_guard<std::mutex> lock(journal.mutex);
    std::vector<FeedbackRecord> records;
    records.reserve(journal.count);
    for (std::size_t i = 0; i < journal.count; ++i)
        records.push_back(journal.At(i));
    return records;
}

std::size_t RecordedFeedbackCount(FeedbackKind kind)
{
    Journal& journal = TheJournal();
    std::lock_guard<std::mutex> lock(journal.mutex);
    std::size_t count = 0;
    for (std::size_t i = 0; i < journal.count; ++i)
        count += journal.At(i).kind == kind ? 1 : 0;
    return count;
}

void ClearRecordedFeedback()
{
    Journal& journal = TheJournal();
    std::lock_guard<std::mutex> lock(journal.mutex);
    // Old records stay in the ring, out of reach, until new ones overwrite them.
    journal.first = 0;
    journal.count = 0;
}
} // namespace uikit
