#pragma once
// The input backend as an engine module: its registration adds a start-up and a shutdown step.
// Start-up publishes InputModuleInterfaceImpl (an object without data forwarding to the backend's
// operations) as the input module interface and installs the three input hooks of the player loop:
// "PreUpdate/NewInputUpdate" (the dynamic update), "FixedUpdate/NewInputFixedUpdate" (the fixed
// update) and the native input module's frame-started hook at the start of PostLateUpdate (the
// before-render update). Each hook follows the backend's update mask and the player's focus. It
// also hands the backend's updates to the managed input system (ManagedInputNotifications.h) unless
// a native update listener is installed already.
// Shutdown clears the hooks it installed and publishes null.
//
// Threads: main thread (module start-up, shutdown and the loop).

#include "Runtime/Interfaces/ModuleInterfaces.h"

class InputModuleInterfaceImpl final : public IInput
{
public:
    void Initialize() override;
    void Shutdown() override;
    void QueueDeviceConfigurationEvent(int32_t deviceId, double time) override;
    double GetInputTime() override;
    void SetStopped(int32_t value) override;
    void QueueInputEvent(const void* event, size_t length) override;
    void QueueValueEvent(uint32_t type, int32_t deviceId, double time, uint32_t value) override;
    void RemoveInputDevice(int32_t deviceId, double time) override;
    int32_t ReportNewInputDevice(const InputDeviceDescription& descriptor, InputDeviceCallbacks* callbacks) override;
};

// The module's start-up and shutdown (also run by tests directly).
void InputModuleStartup();
void InputModuleShutdown();

// The three hooks' bodies.
void InputModuleDynamicUpdate();
void InputModuleFixedUpdate();
void InputModuleBeforeRenderUpdate();
