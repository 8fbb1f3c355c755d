// The confirmation screen: a yes/no question drawn as a picture over the frozen
// game picture. The kind chosen before opening selects the pictures: 1 quit,
// 2 return to the title, 3 the button-less quick-save notice that answers yes by
// itself two seconds after it appeared, 4 quick load, 0 (and any kind the script
// gives outside 0..4) the quit picture. The answer reaches the caller once, after
// the screen has closed, through its callback.
#pragma once

#include <array>
#include <cstdint>

#include "screens/SysScreen.h"
#include "screens/SysScreenMgr.h"

class CConfirmScreen : public CSysScreen {
public:
    static constexpr int kButtonYes = 0, kButtonNo = 1;
    static constexpr uint32_t kNoticeMs = 2000;
    static constexpr const char* kButtonsPicture = "kakunin.gg1";
    static constexpr const char* kHitMask = "kak_mask.GGD";
    // The picture of a kind (kinds outside 0..4 use kind 0's).
    static const char* PictureOf(int kind);

    explicit CConfirmScreen(CSysScreenMgr& mgr);

    void Reset() override;
    bool OnGameLoaded() override { return true; }
    void OnOpening() override;
    void OnRunning() override;
    uint32_t WakeDelay(uint32_t now) const override;
    void OnClosing() override;
    void OnRButtonDown(uint32_t flags, plat::POINT point) override;
    void OnLButtonDown(uint32_t flags, plat::POINT point) override;
    void OnEscKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnEnterKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnClick(int button) override;
    void DrawButtonNormal(int button, bool sound) override;
    void DrawButtonHover(int button, bool sound) override;
    void DrawButtonPressed(int button, bool sound) override;

    // Opens the screen for the current kind; false (and the screen reset) when a
    // picture, plane or the mask cannot be made. The text is kept, not drawn.
    virtual bool OpenWith(const char* text, ConfirmCallback onAnswer);

    // 1 yes, 0 no, -1 before the first answer; it stays readable after closing.
    int32_t result = -1;
    const char* Message() const { return message.data(); }
    // The kind the pictures are chosen by.
    int EffectiveKind() const { return kind >= 0 && kind <= 4 ? kind : 0; }

private:
    bool IsNotice() const { return EffectiveKind() == 3; }
    bool Build();
    void DrawLook(int button, int look);
    // The notice's answer once its time has come.
    void AutoAnswer();

    CSysScreenMgr& mgr;
    std::array<char, 256> message{};
    ConfirmCallback callback;
    std::array<ButtonImages, 2> buttons{};
    uint32_t noticeDeadline = 0;
    uint8_t noticeArmed = 0;
};
