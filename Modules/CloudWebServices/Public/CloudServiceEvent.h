#pragma once
// Cloud service events: each is written to JSON text once, when it is queued; the text becomes the
// EventItem the event archive keeps and the data dispatcher sends. Transfer writes the event's
// fields into the writer's current object (the base writes only "ts"); SerializeEvent builds the
// whole compact text:
//   version not 0: {"type":"<prefix>.<name>.v<version>" (or "<name>.v<version>" without a
//                  prefix),"msg":{...Transfer...}}
//   version 0:     {"type":"<name>",...Transfer...}
// An event with parameters writes them as a member of its parameter member name, or, with no such
// name, as members of the current object beside what is already there (so an unversioned event
// keeps its "type"). DataErrorEvent reports a block folder that could not be deleted.
// Threads: an event is built, serialized and destroyed by one thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialize/JSONWrite.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace RazezAraruz::CloudWebService
{
struct EventBlockDeletionReport;

// A compact JSON text written straight through (the same text the JSON writer's tree gives for the
// same calls): events that can write their message this way skip building the tree.
class EventTextWriter
{
public:
    EventTextWriter();
    ~EventTextWriter();
    EventTextWriter(const EventTextWriter&) = delete;
    EventTextWriter& operator=(const EventTextWriter&) = delete;

    void StartObject();
    void EndObject();
    void Key(const char* name);
    void String(const char* text, size_t length);
    void Int(int32_t value);
    void Uint(uint32_t value);
    void Int64(int64_t value);
    void Uint64(uint64_t value);
    void Bool(bool value);
    // The engine's number text (FormatJSONDouble).
    void Double(double value);
    const char* GetText() const;
    size_t GetSize() const;

private:
    struct Impl;
    Impl& Self() { return *reinterpret_cast<Impl*>(m_Storage); }
    const Impl& Self() const { return *reinterpret_cast<const Impl*>(m_Storage); }
    // The writer lives in place (no allocation of its own; its text buffer grows as it needs).
    alignas(16) unsigned char m_Storage[192];
};

class CloudServiceEvent
{
public:
    CloudServiceEvent(const char* name, uint32_t flags);
    virtual ~CloudServiceEvent() = default;
    CloudServiceEvent(const CloudServiceEvent&) = delete;
    CloudServiceEvent& operator=(const CloudServiceEvent&) = delete;

    virtual void Transfer(JSONWrite& writer);
    // Writes the whole message object as Transfer's members would give it and answers true, or
    // writes nothing and answers false (the default: the message is built through Transfer).
    virtual bool WriteMessage(EventTextWriter&) { return false; }

    const core::string& GetName() const { return m_Name; }
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    uint64_t GetTimestamp() const { return m_Timestamp; }
    void SetTimestamp(uint64_t timestamp) { m_Timestamp = timestamp; }
    const core::string& GetParamMemberName() const { return m_ParamMemberName; }
    void SetParamMemberName(const core::string& name) { m_ParamMemberName = name; }

protected:
    void TransferTimestamp(JSONWrite& writer);

    core::string m_Name;
    uint32_t m_Flags = 0;
    uint64_t m_Timestamp = 0;
    core::string m_ParamMemberName;
};

class CloudServiceEventWithParam : public CloudServiceEvent
{
public:
    CloudServiceEventWithParam(const char* name, uint32_t flags) : CloudServiceEvent(name, flags) {}

    // The parameter object: producers add their parameters with its Transfer calls.
    JSONWrite& GetParams() { return m_Params; }
    void Transfer(JSONWrite& writer) override;

private:
    JSONWrite m_Params;
};

struct FileResultRecord
{
    core::string name;
    int32_t result = 0;
    int32_t locked = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(result, "result");
        transfer.Transfer(locked, "locked");
    }
};

struct DeleteFailureInfo
{
    core::string path;
    core::string folder;
    dynamic_array<FileResultRecord> files{2, kMemDynamicArray};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(folder, "folder");
        transfer.TransferArray(files, "files");
    }
};

inline constexpr const char* kDataErrorEventName = "error";
inline constexpr const char* kDeleteFailedText = "delete_failed";

class DataErrorEvent : public CloudServiceEvent
{
public:
    DataErrorEvent();
    // The archive folder, the block folder's name and what its deletion ran into: "e" first, "s"
    // second; a result is 1 when the file is gone, locked 1 when it was found locked.
    void SetFailure(const core::string& archiveFolder, const core::string& blockName,
                    const EventBlockDeletionReport& report);
    DeleteFailureInfo& GetInfo() { return m_Info; }
    void Transfer(JSONWrite& writer) override;

private:
    DeleteFailureInfo m_Info;
};

// The event as one compact JSON object, replacing out's content.
void SerializeEvent(CloudServiceEvent& event, core::string& out, uint32_t version, const char* prefix);
} // namespace RazezAraruz::CloudWebService
