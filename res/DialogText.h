// Texts of the classic dialogs (the save/load sheet, the screen-save dialog and its
// folder chooser), kept as UTF-8 and turned into CP932 with plat::Sjis where shown.
#pragma once

namespace res::dialog {

// The save/load sheet.
inline constexpr const char* kDataSheetCaption = "データ";
inline constexpr const char* kLoadTab = "   Load   ";
inline constexpr const char* kSaveTab = "   Save   ";
inline constexpr const char* kSlotLabelPrefix = "データ";  // + the slot number, two wide
inline constexpr const char* kNoData = " --- No Data --- ";
inline constexpr const char* kNoInfo = " *** No Info *** ";
inline constexpr const char* kYear = "年";
inline constexpr const char* kMonth = "月";
inline constexpr const char* kDay = "日";
inline constexpr const char* kApply = "適用";

// The screen-save dialog.
inline constexpr const char* kScreenSaveCaption = "画面保存";
inline constexpr const char* kSaveMethod = "保存方法";
inline constexpr const char* kAsWallpaper = "壁紙として保存";
inline constexpr const char* kInGameFolder = "ゲームフォルダに保存";
inline constexpr const char* kChooseFolder = "保存先指定";
inline constexpr const char* kBrowse = "参照";
inline constexpr const char* kLowerLeft = "左下";
inline constexpr const char* kLowerRight = "右下";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "ｷｬﾝｾﾙ";
// %s is the file's path.
inline constexpr const char* kOverwriteQuestion = "%s\n\rこのファイルは存在します．上書きますか？";
inline constexpr const char* kOverwriteCaption = "上書き確認";
inline constexpr const char* kWriteFailed = "画像ファイルを保存できませんでした。";
inline constexpr const char* kWallpaperFailed = "壁紙を設定できませんでした。";

// The folder chooser.
inline constexpr const char* kFolderCaption = "フォルダの参照";
inline constexpr const char* kFolderLabel = "フォルダ";
inline constexpr const char* kPlacesLabel = "ドライブ";
inline constexpr const char* kHomePlace = "ホーム";

}  // namespace res::dialog
