#pragma once
// The VR splash screen: a camera and a textured quad in front of the viewer, shown for a fixed
// time while the first scene loads in the background, drifting after the head when asked, then
// faded out; the first scene is then activated and the device told that the splash is over.
//
// The VR device makes it when it takes the first scene over (EnsureSplashScreen) and runs Update
// once a frame from the device manager's per-frame step until it answers 0, then deletes it.
//
// Threads: the main thread only; the asynchronous first scene loads on the loading thread and is
// watched through its operation's state.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class AsyncOperation;
class GameObject;
class Texture;
class VRDevice;

// The record the device passes to the splash screen.
struct VRSplashSettings
{
    int32_t followHead = 0; // 1: on
    uint8_t loadAsynchronously = 0;
    float displayTime = 0.0f; // seconds
    ColorRGBAf backgroundColor{0.0f, 0.0f, 0.0f, 0.0f};
    float distance = 0.0f;
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    float fadeTime = 0.0f; // seconds
    uint8_t skipOnEscape = 0;
};

// The device's default settings: follow head as given, asynchronous, 4.5 s, 77/255 grey, distance 1.
VRSplashSettings MakeDefaultVRSplashSettings(bool followHead);

// The follow step's report: the camera's world rotation, the root's offset from the camera and the
// root's velocity (a shared zero vector on the first step).
using VRSplashFollowCallback = void (*)(const Quaternionf* headRotation, const Vector3f* offset,
                                        const Vector3f* velocity);

// Where the splash loads the first scene. By default the player's first-scene load (the synchronous
// one after unloading the current scene's objects); tests install their own (null restores the
// default). The asynchronous load answers an operation of which the splash owns one reference.
struct VRSplashSceneLoader
{
    AsyncOperation* (*loadAsynchronously)() = nullptr;
    void (*loadSynchronously)() = nullptr;
};
void SetVRSplashSceneLoader(const VRSplashSceneLoader* loader);

// The quad's width and height factors for a texture of the size, times the scale: the wider side
// is 1 and the other the ratio taken in floating point (2:1 gives (1, 0.5), 1:2 (0.5, 1)). False for
// a size below 1 on either side (no quad).
bool VRSplashQuadFactors(int32_t width, int32_t height, float scale, float& widthFactor, float& heightFactor);

// The follow step's interpolation state; the angle is in degrees between the root's and the
// camera's forward directions, dt in seconds.
struct VRSplashFollowState
{
    float amount = 0.0f;
    float speed = 0.0f;
};
// Advances the state: the speed accelerates by 0.05 per second toward the head beyond 7.5 degrees
// and brakes (by 0.05 x the angle) inside them, clamped to +/-0.05; the amount moves by the speed,
// 0 and 0.05 bounding it (at 0 the speed stops as well).
void VRSplashAdvanceFollow(VRSplashFollowState& state, float angle, float dt);
// The rotation without its roll (its z Euler angle set to 0).
Quaternionf VRSplashRemoveRoll(const Quaternionf& rotation);

class VRSplashScreen
{
public:
    // Builds the camera ("camera") and the root ("SplashRootObject"); the device, when given, is
    // offered the texture and told when the splash ends.
    VRSplashScreen(const VRSplashSettings& settings, VRDevice* device);
    // Releases the object only (and the load operation's reference when one is still held): the
    // scene objects belong to the scene and go with it.
    virtual ~VRSplashScreen();
    VRSplashScreen(const VRSplashScreen&) = delete;
    VRSplashScreen& operator=(const VRSplashScreen&) = delete;

    // 1 while the splash needs further frames, 0 once it is over.
    int32_t Update(VRSplashFollowCallback callback);

    // The texture choice and the quad (the first update runs it with no texture and scale 1): the
    // given texture, else the player settings' VR splash texture, else the built-in
    // "DurezSplash-cube.png". False when none is found or the texture has no size (no quad).
    bool SetUpTextureAndQuad(Texture* texture, float scale);
    // Fades the quad's vertex colours and the camera's background by 1 - e.
    void Fade(float e);

    GameObject* GetCamera() const;
    GameObject* GetRoot() const;
    GameObject* GetQuad() const;
    bool IsStarted() const { return m_Started; }
    bool IsShowing() const { return m_Showing; }
    double GetFadeStartTime() const { return m_FadeStart; }
    double GetEndTime() const { return m_FadeEnd; }
    const VRSplashFollowState& GetFollowState() const { return m_Follow; }
    const ColorRGBAf& GetBackgroundColor() const { return m_Background; }
    // The settings the splash was made with.
    const VRSplashSettings& GetSettings() const { return m_Settings; }

private:
    void FollowHead(VRSplashFollowCallback callback);
    void CreateQuad(Texture& texture, const Vector3f& position, const Vector3f& scale);
    void Finish();

    VRDevice* m_Device = nullptr;
    VRSplashSettings m_Settings;
    int32_t m_CameraID = 0;
    int32_t m_RootID = 0;
    int32_t m_QuadID = 0;
    int32_t m_MeshID = 0;
    int32_t m_MaterialID = 0;
    AsyncOperation* m_Load = nullptr;
    bool m_Started = false;
    bool m_Showing = true;
    bool m_LoadAsynchronously = false;
    double m_StartTime = 0.0;
    double m_DisplayTime = 0.0;
    double m_FadeTime = 0.0;
    float m_Distance = 0.0f;
    bool m_FollowHead = false;
    bool m_FirstFollowDone = false;
    VRSplashFollowState m_Follow;
    double m_LastFollowTime = 0.0;
    double m_FadeStart = 0.0;
    double m_FadeEnd = 0.0;
    ColorRGBAf m_Background{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_SkipOnEscape = false;
    Quaternionf m_TargetRotation{0.0f, 0.0f, 0.0f, 1.0f};
};
