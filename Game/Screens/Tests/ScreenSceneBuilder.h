#pragma once
// Interface scenes built in code on a running engine outside the screens' own test fixture (the
// player started over the level pack, the screens' benchmark): game objects with rect transforms,
// canvas groups, interface scripts and the templates the hand view needs. The data the engine runs
// on must list the interface module (a canvas group in its scene brings it), or canvas groups have
// no managed class.
//
// Every helper returns null when a step failed; the caller checks what it keeps. Managed results are
// kept by the scene's game objects; callers hold them on the stack only.
//
// Threads: main thread only.

#include "Game/Screens/CardView.h"
#include "Game/Screens/HandView.h"
#include "Game/Screens/HudScreen.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace screenbuilder
{
using RazezAraruz::GameObject;
using RazezAraruz::RectTransform;
using RazezAraruz::Vector2;

// A new active game object under the parent when given (local position kept), as its wrapper.
inline GameObject* NewObject(const char* name, GameObject* parent = nullptr)
{
    ::GameObject* native = CreateGameObjectWithComponentsFlags(name, true, 0, "Transform", nullptr);
    if (native == nullptr)
        return nullptr;
    auto* wrapper = static_cast<GameObject*>(ManagedObjectForNative(native));
    if (parent != nullptr)
        wrapper->get_transform()->SetParent(parent->get_transform(), false);
    return wrapper;
}

// A game object with a rect transform of the size.
inline GameObject* Rect(const char* name, GameObject* parent = nullptr, Vector2 size = {100.0f, 100.0f})
{
    GameObject* gameObject = NewObject(name, parent);
    if (gameObject == nullptr)
        return nullptr;
    auto* rect = static_cast<RectTransform*>(
        gameObject->AddComponent(RazezAraruz::Object::TypeOf(RectTransform::ManagedClass())));
    if (rect != nullptr)
        rect->set_sizeDelta(size);
    return gameObject;
}

// The script T on the game object, made as adding a script component makes it.
template <class T>
T* AddScriptTo(GameObject* gameObject)
{
    auto* native = gameObject != nullptr ? static_cast<::GameObject*>(NativePtrFromManagedObject(gameObject)) : nullptr;
    MonoBehaviour* behaviour = native != nullptr ? AddScriptBehaviourOfClass(*native, T::ManagedClass()) : nullptr;
    return behaviour != nullptr ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
}

inline RazezAraruz::CanvasGroup* AddGroupTo(GameObject* gameObject)
{
    return gameObject != nullptr ? gameObject->AddComponent<RazezAraruz::CanvasGroup>() : nullptr;
}

// A rect with a canvas group and the panel script T.
template <class T>
T* Panel(const char* name, GameObject* parent, Vector2 size = {100.0f, 100.0f})
{
    GameObject* gameObject = Rect(name, parent, size);
    if (gameObject == nullptr || AddGroupTo(gameObject) == nullptr)
        return nullptr;
    return AddScriptTo<T>(gameObject);
}

// A rect with a canvas group, the interface Button and the button script T.
template <class T>
T* ButtonOf(const char* name, GameObject* parent)
{
    GameObject* gameObject = Rect(name, parent);
    if (gameObject == nullptr || AddGroupTo(gameObject) == nullptr ||
        AddScriptTo<RazezAraruz::UI::Button>(gameObject) == nullptr)
        return nullptr;
    return AddScriptTo<T>(gameObject);
}

// A rect under the parent carrying the graphic T.
template <class T>
T* GraphicOf(const char* name, GameObject* parent)
{
    return AddScriptTo<T>(Rect(name, parent));
}

inline RazezAraruz::Sprite* NewSprite()
{
    return static_cast<RazezAraruz::Sprite*>(scripting::ObjectNew(RazezAraruz::Sprite::ManagedClass()));
}

// A head-up button: its panel, the palette button inside and its fader.
inline Game::HudButton* NewHudButton(const char* name, GameObject* parent)
{
    auto* hud = Panel<Game::HudButton>(name, parent);
    if (hud == nullptr)
        return nullptr;
    hud->m_Button = ButtonOf<Game::PaletteButton>("Button", hud->get_gameObject());
    hud->m_Fader = hud->get_gameObject()->GetComponent<RazezAraruz::CanvasGroup>();
    return hud;
}

// A card view template with its badges, texts, images and background sets.
inline Game::CardView* NewCardTemplate(const char* name, GameObject* parent)
{
    auto* view = Panel<Game::CardView>(name, parent);
    if (view == nullptr)
        return nullptr;
    GameObject* holder = view->get_gameObject();
    AddScriptTo<RazezAraruz::UI::Button>(holder);
    view->m_FirstBadge = Rect("FirstBadge", holder);
    view->m_FirstText = GraphicOf<TextMesh::TMP_UIText>("FirstText", view->m_FirstBadge);
    view->m_SecondBadge = Rect("SecondBadge", holder);
    view->m_SecondText = GraphicOf<TextMesh::TMP_UIText>("SecondText", view->m_SecondBadge);
    view->m_Background = GraphicOf<RazezAraruz::UI::Image>("Background", holder);
    view->m_Frame = GraphicOf<RazezAraruz::UI::Image>("Frame", holder);
    view->m_NormalImage = GraphicOf<RazezAraruz::UI::Image>("Normal", holder);
    view->m_SelectedImage = GraphicOf<RazezAraruz::UI::Image>("Selected", holder);
    for (Game::UICardViewBGSet* set : {&view->m_FirstOnlySet, &view->m_SecondOnlySet, &view->m_BothSet})
        *set = Game::UICardViewBGSet{NewSprite(), NewSprite(), NewSprite(), NewSprite()};
    return view;
}

// The hand view "Hand" with its row, slot and card templates, parent and multi-card button; active,
// so its start (following the running loader) comes with the next frame.
inline Game::HandView* NewHand()
{
    GameObject* holder = Rect("Hand", nullptr, {750.0f, 300.0f});
    if (holder == nullptr)
        return nullptr;
    holder->SetActive(false);
    AddGroupTo(holder);
    auto* hand = AddScriptTo<Game::HandView>(holder);
    if (hand == nullptr)
        return nullptr;
    hand->m_SlotRow = Rect("Row", holder)->get_transform();
    hand->m_SlotTemplate = AddScriptTo<Game::CardLayout>(Rect("Slot", holder));
    hand->m_CardParent = Rect("Cards", holder)->get_transform();
    hand->m_NarrowCardTemplate = NewCardTemplate("Narrow", holder);
    hand->m_WideCardTemplate = NewCardTemplate("Wide", holder);
    hand->m_MultiCardButton = NewHudButton("Multi", holder);
    hand->m_DealCurve = RazezAraruz::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    holder->SetActive(true);
    return hand;
}
} // namespace screenbuilder
