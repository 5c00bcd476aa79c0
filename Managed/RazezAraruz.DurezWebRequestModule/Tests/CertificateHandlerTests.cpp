// Certificate handlers: the base rejects every certificate; the engine's entry asks the handler's
// own class, so a handler overriding AcceptCertificate decides, and sees the bytes it was given.

#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace certificatetests
{
// Puts certificate bytes through managed handlers made from their class records, and checks who
// decides. The base handler answers false whatever it is given, while the judge class below
// accepts by first byte and keeps the array it saw in m_Seen. ValidateCertificateNative is the
// entry that has to reach the override. The fixture initializes the runtime before each test,
// since the handlers and byte arrays are managed objects.
inline constexpr const char* kAssembly = "CertificateHandlerTests.dll";

// The same member list is included three times, under the declare, define and register macros, so
// a member added to the list reaches all three places together.
struct CertificateJudge : RazezAraruz::Networking::CertificateHandler
{
    SCRIPTING_OBJECT(CertificateJudge, RazezAraruz::Networking::CertificateHandler)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezWebRequestModule/Tests/CertificateJudge.members.inc"
};

#define SCRIPTING_MEMBERS_DEFINE CertificateJudge
#include "Managed/RazezAraruz.DurezWebRequestModule/Tests/CertificateJudge.members.inc"
bool CertificateJudge::AcceptCertificate(scripting::Array* certificate)
{
    // Stored before the verdict is worked out, so a refused certificate is recorded as well.
    m_Seen = certificate;
    // The length test has to come first: an empty array has no element 0 to read.
    return scripting::ArrayLength(certificate) > 0 &&
           *static_cast<const unsigned char*>(scripting::ArrayElementAddress(certificate, 0)) == 0x30;
}
} // namespace certificatetests

SCRIPTING_CLASS(certificatetests::CertificateJudge, "WebRequestTests", "CertificateJudge",
                certificatetests::kAssembly)
{
    using namespace certificatetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezWebRequestModule/Tests/CertificateJudge.members.inc"
}

namespace
{
using certificatetests::CertificateJudge;
using RazezAraruz::Networking::CertificateHandler;

scripting::Array* Bytes(const std::string& bytes)
{
    return scripting::detail::NewByteArray(bytes.data(), bytes.size());
}

class CertificateHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Class records made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    }
};

TEST_F(CertificateHandlerTest, TheBaseHandlerRejectsEveryCertificate)
{
    auto* handler =
        static_cast<CertificateHandler*>(scripting::ObjectNew(CertificateHandler::ManagedClass()));
    EXPECT_EQ(handler->m_Ptr, nullptr) << "nothing native behind a managed handler";
    // The first case starts with 0x30, which the judge class would accept, so its refusal here
    // comes from the base handler itself.
    for (const std::string& certificate :
         {std::string("\x30\x82\x01\x0A", 4), std::string(), std::string("x")})
    {
        EXPECT_FALSE(handler->AcceptCertificate(Bytes(certificate)));
        EXPECT_FALSE(handler->ValidateCertificateNative(Bytes(certificate)));
    }
    // A null array is answered with false and does not raise.
    EXPECT_FALSE(handler->ValidateCertificateNative(nullptr));
    handler->Dispose();
    // A second Dispose must be harmless.
    handler->Dispose();
}

TEST_F(CertificateHandlerTest, TheEnginesEntryAsksTheHandlersOwnClass)
{
    auto* judge = static_cast<CertificateJudge*>(scripting::ObjectNew(CertificateJudge::ManagedClass()));
    scripting::Array* der = Bytes(std::string("\x30\x03\x02\x01\x07", 5));
    EXPECT_TRUE(judge->ValidateCertificateNative(der));
    EXPECT_EQ(judge->m_Seen, der) << "the bytes given, not a copy";
    scripting::Array* other = Bytes("-----BEGIN");
    EXPECT_FALSE(judge->ValidateCertificateNative(other));
    EXPECT_EQ(judge->m_Seen, other);
    // Called as the base's method, the override still answers.
    CertificateHandler* asBase = judge;
    // The base refuses everything, so true can come only from the override.
    EXPECT_TRUE(asBase->ValidateCertificateNative(der));
}
} // namespace
