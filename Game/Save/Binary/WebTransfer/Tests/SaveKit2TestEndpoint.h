#pragma once
// A save endpoint for the binary save kit's web transfer, served by a loopback HTTP server a test
// starts: files by name; "upload" keeps the data field, "download" answers the file or "E5",
// "delete" removes it (or answers "E5"), any other mode "E4". Every request's form is kept. Answer
// runs on the server's thread; the rest on any thread (one mutex).

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Game/Save/Json/Web/Tests/WebTestSupport.h"
#include "Tests/LoopbackHttpServer.h"

namespace enginetests
{
class SaveKit2TestEndpoint
{
public:
    LoopbackHttpResponse Answer(const LoopbackHttpRequest& request)
    {
        RecordedWebRequest recorded;
        recorded.method = request.method;
        recorded.headers = request.headers;
        recorded.body.assign(request.body.begin(), request.body.end());
        const bool multipart = request.Header("Content-Type").rfind("multipart/", 0) == 0;
        const FormFields fields = multipart ? MultipartFields(recorded) : UrlEncodedFields(request.body);
        std::map<std::string, std::string> form(fields.begin(), fields.end());
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Forms.push_back(form);
        const std::string name = form["webfilename"];
        const std::string mode = form["mode"];
        if (mode == "upload")
        {
            m_Files[name] = form["data"];
            return {200, {}, "OK"};
        }
        if (mode == "delete")
            return {200, {}, m_Files.erase(name) > 0 ? "OK" : "E5"};
        if (mode == "download")
        {
            auto found = m_Files.find(name);
            return {200, {}, found == m_Files.end() ? "E5" : found->second};
        }
        return {200, {}, "E4"};
    }
    void Put(const std::string& name, std::string bytes)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Files[name] = std::move(bytes);
    }
    bool Has(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Files.count(name) != 0;
    }
    // The file's bytes ("" when there is none).
    std::string File(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto found = m_Files.find(name);
        return found != m_Files.end() ? found->second : std::string();
    }
    std::map<std::string, std::string> LastForm()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Forms.empty() ? std::map<std::string, std::string>{} : m_Forms.back();
    }

private:
    std::mutex m_Mutex;
    std::map<std::string, std::string> m_Files;
    std::vector<std::map<std::string, std::string>> m_Forms;
};
} // namespace enginetests
