/*
 * Holds the state and actions of a dialog that saves a picture as a BMP file and can make it the
 * desktop wallpaper. Choosing a destination puts a proposed file name into edit_, and OnOK takes
 * the path from there, composes the picture and writes it. Paths are kept in CP932 and turned into
 * UTF-8 where files are touched. OnInitDialog has to run first, as it sets the destination, the
 * corner and the first name.
 */
#include "dialogs/ScreenSaveDlg.h"

#include <cstdio>
#include <cstdlib>

#include "dialogs/ShotFiles.h"
#include "dialogs/ShotImage.h"
#include "dialogs/Wallpaper.h"
#include "graphics/GfxPackFile.h"
#include "graphics/Surface.h"
#include "platform/MessageBox.h"
#include "platform/Sjis.h"
#include "platform/TextCodec.h"
#include "platform/Types.h"
#include "res/DialogText.h"

namespace {

// An empty path stays empty; adding a slash would turn it into the root folder.
std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

std::string Fs(const std::string& cp932) { return plat::Cp932ToUtf8(cp932); }

bool AskOverwrite(const std::string& cp932Path) {
    const std::string& format = plat::Sjis(res::dialog::kOverwriteQuestion);
    // The text must contain %s. It is replaced by hand (at + 2 skips its two characters), so
    // percent signs in the path stay plain text.
    const size_t at = format.find("%s");
    const std::string text = format.substr(0, at) + cp932Path + format.substr(at + 2);
    return plat::MessageBox(text, plat::Sjis(res::dialog::kOverwriteCaption),
                            plat::MB_YESNO | plat::MB_ICONEXCLAMATION) == plat::IDYES;
}

void Say(const char* utf8) {
    plat::MessageBox(plat::Sjis(utf8), plat::Sjis(res::dialog::kScreenSaveCaption),
                     plat::MB_OK | plat::MB_ICONHAND);
}

// The field may be full to its last byte with no terminator, so the search also stops at the
// field's size.
std::string Name(const char (&field)[GrpOutRequest::kNameBytes]) {
    size_t n = 0;
    while (n < sizeof field && field[n] != '\0') ++n;
    return std::string(field, n);
}

}  // namespace

std::string FolderOfPath(const std::string& path) {
    // The slash is kept: /a/b.bmp gives /a/. Searching bytes works in CP932 because second bytes
    // start at 0x40, above the slash (0x2F).
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsPlainRequest(const GrpOutRequest& r) {
    return shot_files::IsPlainName(Name(r.prefix)) && shot_files::IsPlainName(Name(r.overlay)) &&
           shot_files::IsPlainName(Name(r.mask));
}

CScreenSaveDlg::CScreenSaveDlg(const std::string& gameFolder, const CSurface* picture,
                               const GrpOutRequest& request, CGfxPackFile* pack)
    : picture_(shot_image::CopySurface(picture)),
      pack_(pack),
      request_(request),
      gameFolder_(WithSlash(plat::Utf8ToCp932(gameFolder))) {
    confirmOverwrite = AskOverwrite;
    setWallpaper = [](const std::string& path) { return wallpaper::SetDesktopWallpaper(path); };
}

CScreenSaveDlg::~CScreenSaveDlg() = default;

// A value that is not an absolute path is ignored. XDG_DATA_HOME set to /data gives
// /data/backgrounds/; otherwise HOME is tried, and without either the result is empty.
std::string CScreenSaveDlg::WallpaperFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return WithSlash(data) + "backgrounds/";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return WithSlash(home) + ".local/share/backgrounds/";
    return {};
}

std::string CScreenSaveDlg::Propose(const std::string& cp932Folder) const {
    const std::string name = shot_files::ProposeFileName(Fs(cp932Folder), Name(request_.prefix),
                                                         request_.digits, request_.hexadecimal != 0);
    return plat::Utf8ToCp932(name);
}

void CScreenSaveDlg::OnInitDialog() {
    destination_ = kIdGameFolder;
    corner_ = kIdLowerLeft;
    edit_ = Propose(gameFolder_);
    remembered_ = edit_;
}

void CScreenSaveDlg::OnWallpaperRadio() {
    destination_ = kIdWallpaper;
    const std::string folder = WallpaperFolder();
    // Without a wallpaper folder the name is proposed in the game folder. remembered_ is left
    // alone, so the custom choice survives the switch.
    edit_ = Propose(folder.empty() ? gameFolder_ : plat::Utf8ToCp932(folder));
}

void CScreenSaveDlg::OnGameFolderRadio() {
    destination_ = kIdGameFolder;
    edit_ = Propose(gameFolder_);
}

void CScreenSaveDlg::OnCustomFolderRadio() {
    destination_ = kIdCustom;
    // A fresh name in the folder of the path the player had chosen last.
    const std::string folder = FolderOfPath(remembered_);
    if (!folder.empty()) remembered_ = Propose(folder);
    edit_ = remembered_;
}

std::string CScreenSaveDlg::BrowseStart() const { return Fs(edit_); }

void CScreenSaveDlg::OnBrowseChosen(const std::string& folder) {
    edit_ = Propose(WithSlash(plat::Utf8ToCp932(folder)));
    remembered_ = edit_;
}

// Without a pack or a name, the overlay and mask stay null and are passed on as such. A missing
// picture or a failed composition returns false before anything is written.
bool CScreenSaveDlg::SaveImage(const std::string& path) {
    if (!picture_) return false;
    std::unique_ptr<CSurface> overlay, mask;
    if (pack_) {
        const std::string overlayName = Name(request_.overlay), maskName = Name(request_.mask);
        if (!overlayName.empty()) overlay.reset(pack_->LoadImage(overlayName.c_str(), 0));
        if (!maskName.empty()) mask.reset(pack_->LoadImage(maskName.c_str(), 0));
    }
    const int corner = corner_ == kIdLowerRight ? 1 : 0;
    const shot_image::Position at = shot_image::GetOverlayPosition(picture_.get(), overlay.get(), corner);
    std::unique_ptr<CSurface> composed =
        shot_image::BlendOverlay(picture_.get(), at.x, at.y, overlay.get(), mask.get());
    return composed && shot_image::WriteBmpFile(path, composed.get());
}

CScreenSaveDlg::Outcome CScreenSaveDlg::OnOK() {
    Outcome outcome;
    const std::string cp932Path = edit_.substr(0, kMaxPath);
    const std::string path = Fs(cp932Path);
    const bool exists = shot_files::GetFileWriteTime(path).has_value();
    // The question is put only when the file exists. A refusal leaves written unset and shows no
    // error.
    if (!exists || confirmOverwrite(cp932Path)) {
        outcome.written = !path.empty() && SaveImage(path);
        if (!outcome.written) Say(res::dialog::kWriteFailed);
    }
    if (destination_ == kIdWallpaper) {
        // A refused overwrite does not stop this step: the file already there is then the one
        // handed to setWallpaper.
        outcome.wallpaperTried = true;
        // Only a file that is there can become the wallpaper.
        if (shot_files::GetFileWriteTime(path).has_value()) outcome.wallpaperSet = setWallpaper(path);
        if (!outcome.wallpaperSet) Say(res::dialog::kWallpaperFailed);
    }
    return outcome;
}
