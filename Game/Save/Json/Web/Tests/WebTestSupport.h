#pragma once
// Test support of the save kits' web requests, answered by the recording transport: a runner that
// takes a kit's coroutine to its end as the engine's coroutine runner does (a yielded enumerator runs
// nested, a yielded request operation or download object is waited for through web-request updates,
// at most 100 of them), and readers of the posted forms' fields.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/Runtime.h"

namespace enginetests
{
inline void RunWebCoroutine(scripting::Object* routine)
{
    ASSERT_NE(scripting::ObjectIsInstance(routine, scripting::CoroutineEnumerator::ManagedClass()), nullptr);
    auto* enumerator = static_cast<scripting::CoroutineEnumerator*>(routine);
    while (enumerator->MoveNext())
    {
        scripting::Object* current = enumerator->GetCurrent();
        if (current == nullptr)
            continue;
        if (scripting::ObjectIsInstance(current, scripting::CoroutineEnumerator::ManagedClass()) != nullptr)
        {
            RunWebCoroutine(current);
            continue;
        }
        if (auto* wait = static_cast<RazezAraruz::CustomYieldInstruction*>(
                scripting::ObjectIsInstance(current, RazezAraruz::CustomYieldInstruction::ManagedClass())))
        {
            int updates = 0;
            for (; updates < 100 && wait->MoveNext(); ++updates)
                DurezWebRequestUpdate();
            ASSERT_LT(updates, 100) << "the download never finished";
            continue;
        }
        ASSERT_NE(scripting::ObjectIsInstance(current, RazezAraruz::AsyncOperation::ManagedClass()), nullptr);
        auto* operation = static_cast<RazezAraruz::AsyncOperation*>(current);
        for (int update = 0; update < 100 && !operation->get_isDone(); ++update)
            DurezWebRequestUpdate();
        ASSERT_TRUE(operation->get_isDone());
    }
}

inline void RunWebCoroutine(scripting::IEnumerator* routine)
{
    RunWebCoroutine(reinterpret_cast<scripting::Object*>(routine));
}

using FormFields = std::vector<std::pair<std::string, std::string>>;

// A URL-encoded body's fields in order, names and values decoded.
inline FormFields UrlEncodedFields(const std::string& body)
{
    auto decode = [](const std::string& text)
    {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] == '+')
                out += ' ';
            else if (text[i] == '%' && i + 2 < text.size())
            {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
            else
                out += text[i];
        }
        return out;
    };
    FormFields fields;
    size_t start = 0;
    while (!body.empty())
    {
        const size_t end = body.find('&', start);
        const std::string part =
            body.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t equals = part.find('=');
        fields.emplace_back(decode(part.substr(0, equals)), decode(part.substr(equals + 1)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return fields;
}

// A multipart request's fields in order: each part's name and content.
inline FormFields MultipartFields(const RecordedWebRequest& request)
{
    const std::string type = request.Header("Content-Type");
    std::string boundary = type.substr(type.find("boundary=") + 9);
    if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"')
        boundary = boundary.substr(1, boundary.size() - 2);
    boundary = "--" + boundary;
    const std::string body = request.BodyText();
    FormFields fields;
    for (size_t at = body.find(boundary); at != std::string::npos;)
    {
        const size_t next = body.find(boundary, at + boundary.size());
        if (next == std::string::npos)
            break;
        const std::string part = body.substr(at + boundary.size() + 2, next - at - boundary.size() - 4);
        const size_t nameAt = part.find("name=\"") + 6;
        const std::string name = part.substr(nameAt, part.find('"', nameAt) - nameAt);
        fields.emplace_back(name, part.substr(part.find("\r\n\r\n") + 4));
        at = next;
    }
    return fields;
}
} // namespace enginetests
