// Texts of the platform's own message box (UTF-8; plat::Sjis gives the CP932 form).
#pragma once

namespace res {

inline constexpr const char* kButtonOk = "OK";
inline constexpr const char* kButtonCancel = "キャンセル";
inline constexpr const char* kButtonYes = "はい(Y)";
inline constexpr const char* kButtonNo = "いいえ(N)";

}  // namespace res
