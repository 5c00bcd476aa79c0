#include "Modules/CloudWebServices/Public/CloudServiceEvent.h"

#include <cstdio>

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

void SerializeEvent(CloudServiceEvent& event, core::string& out, uint32_t version, const char* prefix)
{
    JSONWrite writer;
    core::string type;
    if (version != 0)
    {
        char text[32];
        std::snprintf(text, sizeof(text), ".v%u", version);
        if (prefix != nullptr && prefix[0] != '\0')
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
