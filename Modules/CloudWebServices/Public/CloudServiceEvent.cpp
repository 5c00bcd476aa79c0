#include "Modules/CloudWebServices/Public/CloudServiceEvent.h"

#include <cstdio>
#include <cstring>
#include <new>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Modules/CloudWebServices/Public/EventArchive.h"
#include "Runtime/Serialize/JSONParser.h"

namespace RazezAraruz::CloudWebService
{
namespace
{
// The event's Transfer as one nested object ("msg").
struct EventMessage
{
    CloudServiceEvent& event;
    void Transfer(JSONWrite& writer) { event.Transfer(writer); }
};
} // namespace

CloudServiceEvent::CloudServiceEvent(const char* name, uint32_t flags)
    : m_Name(name != nullptr ? name : ""), m_Flags(flags)
{
}

void CloudServiceEvent::TransferTimestamp(JSONWrite& writer)
{
    writer.Transfer(m_Timestamp, "ts");
}

void CloudServiceEvent::Transfer(JSONWrite& writer)
{
    TransferTimestamp(writer);
}

void CloudServiceEventWithParam::Transfer(JSONWrite& writer)
{
    const JSONValue& params = m_Params.GetRoot();
    JSONValue* current = writer.GetCurrentNode();
    if (params.IsObject() && params.MemberCount() > 0 && current != nullptr && current->IsObject())
    {
        if (!m_ParamMemberName.empty())
        {
            JSONValue copy(params, writer.GetAllocator());
            writer.AppendToNode(*current, m_ParamMemberName.c_str(), copy);
        }
        else
        {
            // The parameters join the current object; whatever it already holds stays.
            for (auto member = params.MemberBegin(); member != params.MemberEnd(); ++member)
            {
                JSONValue value(member->value, writer.GetAllocator());
                writer.AppendToNode(*current, member->name.GetString(), value);
            }
        }
    }
    TransferTimestamp(writer);
}

DataErrorEvent::DataErrorEvent() : CloudServiceEvent(kDataErrorEventName, kEventItemCloseBlock)
{
    m_Info.files[0].name = kEventsFileName;
    m_Info.files[1].name = kSessionFileName;
}

void DataErrorEvent::SetFailure(const core::string& archiveFolder, const core::string& blockName,
                                const EventBlockDeletionReport& report)
{
    m_Info.path = archiveFolder;
    m_Info.folder = blockName;
    m_Info.files[0].result = report.eventsDeleted ? 1 : 0;
    m_Info.files[0].locked = report.eventsLocked ? 1 : 0;
    m_Info.files[1].result = report.sessionDeleted ? 1 : 0;
    m_Info.files[1].locked = report.sessionLocked ? 1 : 0;
}

void DataErrorEvent::Transfer(JSONWrite& writer)
{
    TransferTimestamp(writer);
    core::string name(kDeleteFailedText);
    writer.Transfer(name, "name");
    writer.Transfer(m_Info, "custom_params");
}

struct EventTextWriter::Impl
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer{buffer};
};
EventTextWriter::EventTextWriter()
{
    static_assert(sizeof(Impl) <= sizeof(m_Storage) && alignof(Impl) <= 16, "the writer's storage holds it");
    new (m_Storage) Impl();
}
EventTextWriter::~EventTextWriter()
{
    Self().~Impl();
}
void EventTextWriter::StartObject()
{
    Self().writer.StartObject();
}
void EventTextWriter::EndObject()
{
    Self().writer.EndObject();
}
void EventTextWriter::Key(const char* name)
{
    Self().writer.Key(name, rapidjson::SizeType(std::strlen(name)));
}
void EventTextWriter::String(const char* text, size_t length)
{
    Self().writer.String(text, rapidjson::SizeType(length));
}
void EventTextWriter::Int(int32_t value)
{
    Self().writer.Int(value);
}
void EventTextWriter::Uint(uint32_t value)
{
    Self().writer.Uint(value);
}
void EventTextWriter::Int64(int64_t value)
{
    Self().writer.Int64(value);
}
void EventTextWriter::Uint64(uint64_t value)
{
    Self().writer.Uint64(value);
}
void EventTextWriter::Bool(bool value)
{
    Self().writer.Bool(value);
}
void EventTextWriter::Double(double value)
{
    char text[kJSONDoubleTextCapacity];
    const size_t length = FormatJSONDouble(value, text);
    Self().writer.RawValue(text, length, rapidjson::kNumberType);
}
const char* EventTextWriter::GetText() const
{
    return Self().buffer.GetString();
}
size_t EventTextWriter::GetSize() const
{
    return Self().buffer.GetSize();
}

void SerializeEvent(CloudServiceEvent& event, core::string& out, uint32_t version, const char* prefix)
{
    const bool prefixed = prefix != nullptr && prefix[0] != '\0';
    if (version != 0)
    {
        // An event that writes its own message skips the tree (its type text built on the stack).
        char type[256];
        const int length = std::snprintf(type, sizeof(type), "%s%s%s.v%u", prefixed ? prefix : "",
                                         prefixed ? "." : "", event.GetName().c_str(), version);
        const core::string& name = event.GetName();
        if (length > 0 && size_t(length) < sizeof(type) && std::strlen(name.c_str()) == name.size())
        {
            EventTextWriter direct;
            direct.StartObject();
            direct.Key("type");
            direct.String(type, size_t(length));
            direct.Key("msg");
            if (event.WriteMessage(direct))
            {
                direct.EndObject();
                out.assign(direct.GetText(), direct.GetSize());
                return;
            }
        }
    }
    JSONWrite writer;
    core::string type;
    if (version != 0)
    {
        char text[32];
        std::snprintf(text, sizeof(text), ".v%u", version);
        if (prefixed)
        {
            type = prefix;
            type += ".";
        }
        type += event.GetName();
        type += text;
        writer.Transfer(type, "type");
        EventMessage message{event};
        writer.Transfer(message, "msg");
    }
    else
    {
        type = event.GetName();
        writer.Transfer(type, "type");
        event.Transfer(writer);
    }
    writer.OutputToString(out, false);
}
} // namespace RazezAraruz::CloudWebService
