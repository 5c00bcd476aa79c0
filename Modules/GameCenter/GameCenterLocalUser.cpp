/*
 * Signs the local player in, answers questions about that player, and passes the kit's player
 * lists on to the managed platform class. A load starts as a shared LoadState holding its kind and
 * its final call. ProcessUsers announces the count, sends one record per user and asks for that
 * user's photo; the handler of the last photo runs the final call. Clear, record and image calls
 * are made directly from the kit's handlers, while final calls and the kit's sign-in answers are
 * queued for the player loop. The sign-in, run by HandleAuthentication, also moves the input focus
 * to and from the login view.
 */
#include "Modules/GameCenter/GameCenterLocalUser.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameKit/GameKit.h"
#include "Modules/GameCenter/GameCenterCore.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

namespace
{
constexpr int32_t kSmallPhotoSize = 0;

// Set while a login view has taken the player's focus, so that the focus is handed back just once.
// Atomic because the kit's handlers run on other threads.
std::atomic<bool> s_LoginViewPresented{false};

// Picks the set of managed methods a load reports to, such as "SetFriends" or "SetUser".
enum class LoadKind
{
    kUsers = 0,
    kFriends = 1,
};

// One load's count of finished photos and its final call.
struct LoadState
{
    LoadKind kind;
    // Written by ProcessUsers before it requests the first photo, because photo handlers on other
    // threads compare against it.
    int32_t total = 0;
    std::atomic<int32_t> photos{0};
    std::function<void()> userCallback;
};
using LoadRef = std::shared_ptr<LoadState>;
using IsFriendPredicate = std::function<bool(const gk::Player&)>;

// An empty text stays an empty managed string; null stands for a text that is not present.
ScriptingStringPtr ManagedText(const std::string& text, bool present)
{
    return present ? NewManagedString(text.c_str()) : nullptr;
}

// The handler's copy of `load` keeps the state alive until the last photo has come, long after the
// caller returned.
void LoadUserPhoto(const gk::Player& player, int32_t index, const LoadRef& load)
{
    gk::LoadPlayerPhoto(player, kSmallPhotoSize,
                        [load, index](const gk::Image* photo, const gk::Error* error)
                        {
                            ScriptingThreadAttachScope attach(ScriptingGetDomain());
                            // A failed photo still yields an image call and still counts below;
                            // otherwise the load would never reach its total.
                            ScriptingObjectPtr image = UserImageFromPhoto(photo, error != nullptr);
                            CallGameCenterMethod(load->kind == LoadKind::kFriends ? "SetFriendImage"
                                                                                  : "SetUserImage",
                                                 image, index);
                            // fetch_add returns the value before the addition: with a total of 3,
                            // just the handler that gets 2 sees 3. Reading the counter again
                            // instead could let two handlers see 3 and finish twice.
                            if (load->photos.fetch_add(1) + 1 == load->total)
                                load->userCallback();
                        });
}

// A null list counts as an empty one: the clear call with 0, then the final call.
void ProcessUsers(const std::vector<gk::Player>* users, const LoadRef& load,
                  const IsFriendPredicate& isFriend)
{
    ScriptingThreadAttachScope attach(ScriptingGetDomain());
    const int32_t count = users != nullptr ? static_cast<int32_t>(users->size()) : 0;
    load->total = count;
    const bool friends = load->kind == LoadKind::kFriends;
    CallGameCenterMethod(friends ? "ClearFriends" : "ClearUsers", count);
    for (int32_t i = 0; i < count; ++i)
    {
        const gk::Player& user = (*users)[static_cast<size_t>(i)];
        GcUserProfileData data;
        data.userName = ManagedText(user.alias, true);
        data.userID = ManagedText(user.playerID, true);
        data.isFriend = isFriend(user) ? 1 : 0;
        data.image = CreateBlankUserImage();
        CallGameCenterMethod(friends ? "SetFriends" : "SetUser", &data, i);
        // Requested after the record was sent, so the image for index i cannot arrive before
        // record i.
        LoadUserPhoto(user, i, load);
    }
    // Without users there is no photo handler to run the final call.
    if (count == 0)
        load->userCallback();
}

using FriendIdSet = std::vector<std::string>;

bool AlwaysFriend(const gk::Player&)
{
    return true;
}

void ProcessNonFriendUsers(const std::vector<gk::Player>* users, const LoadRef& load,
                           const std::vector<gk::Player>* friends)
{
    // The friends' identifiers, sorted byte-wise without duplicates, looked up by binary search.
    FriendIdSet ids;
    // Without a friends list the set stays empty and each user is reported as not a friend.
    if (friends != nullptr)
    {
        ids.reserve(friends->size());
        for (const gk::Player& f : *friends)
            ids.push_back(f.playerID);
    }
    std::sort(ids.begin(), ids.end());
    // unique() drops just neighbouring duplicates, so the sort has to come first: G:2, G:1, G:2
    // becomes G:1, G:2, G:2 and then G:1, G:2.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    ProcessUsers(users, load,
                 [ids](const gk::Player& player)
                 { return std::binary_search(ids.begin(), ids.end(), player.playerID); });
}

void LoadUserIds(const std::vector<std::string>& identifiers, const LoadRef& load)
{
    // An empty list finishes at once, even without the kit; a list with entries but no player
    // class gets no final call.
    if (identifiers.empty() || GKPlayerClass() == nullptr)
    {
        if (identifiers.empty())
            load->userCallback();
        return;
    }
    gk::LoadPlayersForIdentifiers(
        identifiers,
        [load](const std::vector<gk::Player>* players, const gk::Error* error)
        {
            // A failed look-up goes straight to the final call, with no clear call before it.
            if (players == nullptr || error != nullptr)
            {
                load->userCallback();
                return;
            }
            if (load->kind == LoadKind::kFriends)
            {
                ProcessUsers(players, load, &AlwaysFriend);
                return;
            }
            gk::LocalPlayer& local = gk::LocalPlayer::Shared();
            if (local.RespondsToLoadFriendPlayers())
            {
                // Copied because the friends arrive in a later handler, when this handler's list
                // may be gone.
                const std::vector<gk::Player> users = *players;
                // A failed friends load does not lose the users: they are sent with a null friends
                // list.
                local.LoadFriendPlayers(
                    [load, users](const std::vector<gk::Player>* friends, const gk::Error* friendsError)
                    { ProcessNonFriendUsers(&users, load, friendsError != nullptr ? nullptr : friends); });
                return;
            }
            ProcessUsers(players, load, [](const gk::Player& player) { return player.isFriend; });
        });
}

void HandleAuthentication(void* viewController, const gk::Error* error)
{
    // A view means the sign-in is still undecided, so nothing is answered here; the handler's next
    // call brings the outcome.
    if (viewController != nullptr)
    {
        s_LoginViewPresented = true;
        PresentGameCenterView(viewController);
        SetPlayerFocus(false);
        return;
    }
    if (s_LoginViewPresented.exchange(false))
        SetPlayerFocus(true);
    gk::LocalPlayer& local = gk::LocalPlayer::Shared();
    if (local.IsAuthenticated())
    {
        // Success is queued from the photo handler, after the image is stored, so the managed
        // callback already finds it. A photo error does not turn the answer into a failure.
        local.LoadPhoto(kSmallPhotoSize,
                        [](const gk::Image* photo, const gk::Error* photoError)
                        {
                            ScriptingThreadAttachScope attach(ScriptingGetDomain());
                            GcLocalUser& user = GetInstance();
                            ScriptingObjectPtr image = UserImageFromPhoto(photo, photoError != nullptr);
                            {
                                std::lock_guard<std::mutex> lock(user.m_UserImageMutex);
                                AcquireStrongGCHandle(user.m_UserImage, image);
                            }
                            QueueGameCenterMethod("AuthenticateCallbackWrapper", 1, nullptr);
                        });
        return;
    }
    QueueGameCenterMethod("AuthenticateCallbackWrapper", 0,
                          error != nullptr ? error->localizedDescription.c_str() : nullptr);
}
} // namespace

void GameCenterAuthenticate()
{
    GcLocalUser& user = GetInstance();
    if (!user.m_Supported)
    {
        CallGameCenterMethod("AuthenticateCallbackWrapper", 0, "GameCenter is not supported");
        return;
    }
    if (GameCenterGetAuthenticated())
    {
        CallGameCenterMethod("AuthenticateCallbackWrapper", 1, nullptr);
        return;
    }
    gk::LocalPlayer::Shared().SetAuthenticateHandler(&HandleAuthentication);
}

bool GameCenterGetAuthenticated()
{
    return GetInstance().m_Supported && gk::LocalPlayer::Shared().IsAuthenticated();
}

core::string GameCenterInternalUserName()
{
    return GetInstance().m_Supported ? core::string(gk::LocalPlayer::Shared().Alias().c_str())
                                     : core::string();
}

core::string GameCenterInternalUserID()
{
    return GetInstance().m_Supported ? core::string(gk::LocalPlayer::Shared().PlayerID().c_str())
                                     : core::string();
}

bool GameCenterGetIsUnderage()
{
    return GetInstance().m_Supported && gk::LocalPlayer::Shared().IsUnderage();
}

// An authenticated player keeps the same image between calls; otherwise each call makes a new
// blank one and replaces the kept handle.
ScriptingObjectPtr GameCenterGetUserImage()
{
    GcLocalUser& user = GetInstance();
    // Asked before the image's lock is taken: the question takes the record's lock.
    const bool authenticated = GameCenterGetAuthenticated();
    std::lock_guard<std::mutex> lock(user.m_UserImageMutex);
    if (authenticated)
        if (ScriptingObjectPtr image = GetGCHandleTarget(user.m_UserImage))
            return image;
    ScriptingObjectPtr image = CreateBlankUserImage();
    AcquireStrongGCHandle(user.m_UserImage, image);
    return image;
}

void GameCenterLoadFriends(ScriptingObjectPtr callback)
{
    auto load = std::make_shared<LoadState>();
    load->kind = LoadKind::kFriends;
    // The queued call shares this holder, which keeps the managed callback alive until the call
    // has run.
    GameCenterCallbackRef held = std::make_shared<GameCenterCallback>(callback);
    load->userCallback = [held] { QueueGameCenterMethod("TriggerFriendsCallbackWrapper", held, 1); };
    if (GKLocalPlayerClass() == nullptr)
        return;
    gk::LocalPlayer& local = gk::LocalPlayer::Shared();
    if (local.RespondsToLoadFriendPlayers())
        local.LoadFriendPlayers([load](const std::vector<gk::Player>* players, const gk::Error*)
                                { ProcessUsers(players, load, &AlwaysFriend); });
}

void GameCenterInternalLoadUsers(ScriptingArrayPtr identifiers, ScriptingObjectPtr callback)
{
    std::vector<std::string> ids;
    for (const core::string& id : StringArrayToNSArray(identifiers))
        ids.emplace_back(id.c_str(), id.size());
    auto load = std::make_shared<LoadState>();
    load->kind = LoadKind::kUsers;
    GameCenterCallbackRef held = std::make_shared<GameCenterCallback>(callback);
    load->userCallback = [held] { QueueGameCenterMethod("TriggerUsersCallbackWrapper", held); };
    LoadUserIds(ids, load);
}

void ResetGameCenterLoginView()
{
    s_LoginViewPresented = false;
}
