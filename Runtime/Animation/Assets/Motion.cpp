/*
 * Forwards a motion's messages to the owners of the user lists linked with it. AddUser makes the
 * links, and MainThreadCleanup cuts them before the base class cleans up.
 */
#include "Runtime/Animation/Assets/Motion.h"

#include "Runtime/BaseClasses/MessageHandler.h"

IMPLEMENT_OBJECT_CLASS(Motion, kMotionClassID, "", kObjectClassAbstract)

Motion::Motion(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this, label) {}

void Motion::MainThreadCleanup()
{
    UserListClear(m_Users);
    Super::MainThreadCleanup();
}

void Motion::AddUser(UserList& user)
{
    UserListLink(user, m_Users);
}

void Motion::SendMessageToUsers(const MessageIdentifier& message)
{
    // The default-constructed data satisfies the send call; receivers get no value in it.
    MessageData data;
    UserListSendMessage(m_Users, message, data);
}

void NotifyMotionUsers(Motion& motion, const MessageIdentifier& message)
{
    motion.SendMessageToUsers(message);
}

bool Motion::RegisterMotionClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}
