#pragma once
// The phone's feedback generators, as a layer of our own: UINotificationFeedbackGenerator,
// UISelectionFeedbackGenerator and UIImpactFeedbackGenerator with the members the haptic plug-in
// calls. This host has no haptic hardware, so a generator records each call it is given (its kind,
// its type or style, which generator, when) in one process-wide journal that tests and tools read;
// nothing else happens, as on a device without a haptic engine.
//
// Whether the generator classes exist is a host setting: they do by default (as on every system
// whose UIKit has them); SetFeedbackGeneratorClassesAvailable(false) makes the host one without
// them, so a class test answers no. Generators made while the classes are absent still record.
//
// Threads: any; the journal is guarded by a lock, held only around its own changes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace uikit
{
enum class FeedbackKind : std::int32_t
{
    Prepare = 0,
    Notification = 1,
    Selection = 2,
    Impact = 3,
};

// UIKit's values.
enum class UINotificationFeedbackType : std::int32_t
{
    Success = 0,
    Warning = 1,
    Error = 2,
};
enum class UIImpactFeedbackStyle : std::int32_t
{
    Light = 0,
    Medium = 1,
    Heavy = 2,
};

struct FeedbackRecord
{
    FeedbackKind kind;
    std::int32_t value;        // the notification type or the impact style; 0 otherwise
    std::uint32_t generator;   // the generator's serial number (from 1, in order of creation)
    std::uint64_t nanoseconds; // monotonic time of the call
};

class UIFeedbackGenerator
{
public:
    UIFeedbackGenerator();
    virtual ~UIFeedbackGenerator() = default;
    UIFeedbackGenerator(const UIFeedbackGenerator&) = delete;
    UIFeedbackGenerator& operator=(const UIFeedbackGenerator&) = delete;

    // Readies the generator for a call soon (recorded).
    void prepare();
    std::uint32_t serial() const { return m_Serial; }

protected:
    void Record(FeedbackKind kind, std::int32_t value) const;

private:
    std::uint32_t m_Serial;
};

class UINotificationFeedbackGenerator : public UIFeedbackGenerator
{
public:
    void notificationOccurred(UINotificationFeedbackType type);
};

class UISelectionFeedbackGenerator : public UIFeedbackGenerator
{
public:
    void selectionChanged();
};

class UIImpactFeedbackGenerator : public UIFeedbackGenerator
{
public:
    explicit UIImpactFeedbackGenerator(UIImpactFeedbackStyle style) : m_Style(style) {}
    void impactOccurred();
    UIImpactFeedbackStyle style() const { return m_Style; }

private:
    UIImpactFeedbackStyle m_Style;
};

// The class test the platform answers (NSClassFromString(...) != nil).
bool FeedbackGeneratorClassesAvailable();
void SetFeedbackGeneratorClassesAvailable(bool available);

// A host's hardware for the feedback (the SDL backend's pad rumble): called with each record after
// it was journalled, on the caller's thread, outside the journal's lock. Null takes it away; set it
// while no generator is in use.
using FeedbackObserver = void (*)(const FeedbackRecord& record, void* userData);
void SetFeedbackObserver(FeedbackObserver observer, void* userData);

// The journal: a copy of the records so far, in call order; Clear empties it. It keeps the most
// recent kFeedbackJournalLimit records.
inline constexpr std::size_t kFeedbackJournalLimit = 4096;
std::vector<FeedbackRecord> RecordedFeedback();
std::size_t RecordedFeedbackCount(FeedbackKind kind);
void ClearRecordedFeedback();
} // namespace uikit
