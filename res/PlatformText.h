// Texts of the platform's own message box and property sheets (UTF-8; plat::Sjis gives the CP932 form).
#pragma once

namespace res {

inline constexpr const char* kButtonOk = "OK";
inline constexpr const char* kButtonCancel = "キャンセル";
inline constexpr const char* kButtonYes = "はい(Y)";
inline constexpr const char* kButtonNo = "いいえ(N)";
// The property sheets' third button.
inline constexpr const char* kButtonApply = "適用(A)";

}  // namespace res
