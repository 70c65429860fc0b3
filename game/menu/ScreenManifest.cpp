/*
 * Lists, for each menu layout file, the name its root window gets and the full paths of the
 * windows its screen looks up, and loads a layout against that list. The helpers under and rows
 * build those paths as root + "/" + name. makeManifests assembles every entry, and screenManifests
 * builds that list once on first use. screenManifest finds an entry by file name, and
 * loadScreenLayout loads the layout, renames and hides its root, and resolves each listed path
 * into a map. A screen's later lookups by path, directly or through LoadedScreen::row, therefore
 * only reach windows whose existence was checked at load.
 */
#include "game/menu/ScreenManifest.h"

#include "game/app/Gui.h"

#include <CEGUI/Exceptions.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

#include <cstdio>
#include <initializer_list>
#include <stdexcept>

namespace {

// root + "/" + each name.
std::vector<std::string> under(const std::string& root, std::initializer_list<const char*> names)
{
    // Paths keep the order of the names given.
    std::vector<std::string> out;
    for (const char* name : names)
        out.push_back(root + "/" + name);
    return out;
}

// The numbered series: for each number of [first, last] every pattern
// ("Lbl%02d") in turn, under the root.
std::vector<std::string> rows(const std::string& root, int first, int last, std::initializer_list<const char*> patterns)
{
    // Number-major order: rows("Lobby/ImgPlayerList", 1, 2, {"ImgKart%02d", "LblName%02d"}) gives
    // ImgKart01, LblName01, ImgKart02, LblName02. last is inclusive, and first greater than last
    // gives no paths.
    std::vector<std::string> out;
    for (int i = first; i <= last; ++i)
        for (const char* pattern : patterns) {
            // Each pattern must take exactly one int conversion; snprintf cuts a name longer than
            // 63 characters short instead of writing past the buffer.
            char name[64];
            std::snprintf(name, sizeof(name), pattern, i);
            out.push_back(root + "/" + name);
        }
    return out;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

std::vector<ScreenManifest> makeManifests()
{
    std::vector<ScreenManifest> all;
    // Entries are appended in the order below, which is the order screenManifest searches them.
    auto add = [&all](const char* layout, const char* root, std::vector<std::string> windows) {
        all.push_back({layout, root, std::move(windows)});
    };
    // w is reused: each assignment from under replaces its contents before more paths are
    // appended.
    std::vector<std::string> w;

    w = under("MainMenu", {"BtnMultiplayer", "BtnNewProfile", "BtnLoadProfile", "BtnHighscores", "BtnOptions",
                           "BtnCredits", "LblExit", "BtnExit", "LblVersion"});
    // Adds MainMenu/OptProfile01 through MainMenu/OptProfile05.
    append(w, rows("MainMenu", 1, 5, {"OptProfile%02d"}));
    add("MainMenu.layout", "MainMenu", w);
    add("Exit.layout", "Exit", under("Exit", {"LblMessage", "BtnYes", "BtnNo"}));
    add("Confirm.layout", "Confirm", under("Confirm", {"LblMessage", "BtnYes", "BtnNo"}));
    add("Profile.layout", "Profile",
        under("Profile", {"LblHeader", "LblOk", "BtnOk", "LblBack", "BtnBack", "ImgCharacter", "LblCharacter",
                          "BtnCharacterPrev", "BtnCharacterNext", "LblName", "EdtName", "LblAccel", "PrgAccel",
                          "LblSpeed", "PrgSpeed", "LblBrakes", "PrgBrakes", "LblGrip", "PrgGrip", "LblTurboTime",
                          "PrgTurboTime", "LblStrength", "PrgStrength"}));
    add("Singleplayer.layout", "Singleplayer",
        under("Singleplayer", {"LblHeader", "BtnCareer", "BtnSingleRace", "BtnLastManStanding", "LblBack", "BtnBack"}));
    add("SingleRace.layout", "SingleRace",
        under("SingleRace", {"LblHeader", "LblBack", "BtnBack", "LblStart", "BtnStart", "ImgKart", "ImgTrack",
                             "BtnTrackDec", "BtnTrackInc", "LblCcm", "BtnCcmDec", "BtnCcmInc", "LblLaps",
                             "BtnLapsDec", "BtnLapsInc"}));
    add("LastManStanding.layout", "LastManStanding",
        under("LastManStanding", {"LblHeader", "LblBack", "BtnBack", "LblStart", "BtnStart", "ImgKart", "ImgTrack",
                                  "BtnTrackDec", "BtnTrackInc", "LblCcm", "BtnCcmDec", "BtnCcmInc"}));
    add("Multiplayer.layout", "Multiplayer",
        under("Multiplayer", {"LblHeader", "BtnTwoPlayers", "BtnCreateGame", "BtnJoinGame", "LblBack", "BtnBack"}));
    // The header is the layout's own addition: a title over the dialog.
    add("Join.layout", "Join", under("Join", {"BtnOk", "BtnCancel", "LblHost", "EdtHost", "LblHeader"}));
    // MessageBox.layout is loaded with its root renamed Join_MessageBox, so its paths start with
    // that name.
    add("MessageBox.layout", "Join_MessageBox", under("Join_MessageBox", {"LblMessage", "BtnOk"}));
    add("TwoPlayers.layout", "TwoPlayers",
        under("TwoPlayers", {"LblHeader", "LblBack", "BtnBack", "LblStart", "BtnStart", "LblCcm", "BtnCcmDec",
                             "BtnCcmInc", "LblLaps", "BtnLapsDec", "BtnLapsInc", "LblGame", "BtnGameDec",
                             "BtnGameInc", "ImgTrack", "BtnTrackDec", "BtnTrackInc", "ImgKart1", "BtnKart1Dec",
                             "BtnKart1Inc", "ImgKart2", "BtnKart2Dec", "BtnKart2Inc", "EdtName1", "EdtName2"}));
    w = under("Lobby", {"LblBack", "BtnBack", "LblStart", "BtnStart", "LblCcm", "BtnCcmDec", "BtnCcmInc", "LblLaps",
                        "BtnLapsDec", "BtnLapsInc", "LblGame", "BtnGameDec", "BtnGameInc", "ImgTrack", "BtnTrackDec",
                        "BtnTrackInc", "ImgKart", "BtnKartDec", "BtnKartInc", "EdtName", "ImgPlayerList",
                        "ImgPlayerList/LblHost"});
    // Adds 18 paths, three for each of player list entries 01 to 06, nested under ImgPlayerList.
    append(w, rows("Lobby/ImgPlayerList", 1, 6, {"ImgKart%02d", "LblName%02d", "ImgReady%02d"}));
    w.push_back("Lobby/LblHeader");
    w.push_back("Lobby/LblMessage");
    add("Lobby.layout", "Lobby", w);
    w = under("Options", {"LblHeader", "BtnOk", "BtnReset", "BtnCancel", "CboLanguage", "LblTextureDetail",
                          "LblTextureDetailLow", "OptTextureDetailLow", "LblTextureDetailMedium",
                          "OptTextureDetailMedium", "LblTextureDetailHigh", "OptTextureDetailHigh",
                          "LblObjectDetail", "LblObjectDetailLow", "OptObjectDetailLow", "LblObjectDetailHigh",
                          "OptObjectDetailHigh", "LblMusicVolume", "SldMusicVolume", "LblSfxVolume", "SldSfxVolume",
                          "LblVideoMode", "CboVideoMode", "LblBrightness", "SldBrightness", "LblContrast",
                          "SldContrast", "LblGamma", "SldGamma", "LblLanguage", "CboLanguage"});
    add("Options.layout", "Options", w);
    // Options.layout and Options2.layout share one root name and one window list, so each of them
    // must contain every listed window.
    add("Options2.layout", "Options", w);
    w = under("HighscoresCareer", {"LblHeader", "BtnBack", "BtnGame01", "BtnGame02", "BtnGame03"});
    // Adds sixty paths: six labels and images for each of rank rows 01 to 10.
    append(w, rows("HighscoresCareer", 1, 10,
                   {"LblRank%02d", "ImgKart%02d", "LblName%02d", "LblTime%02d", "LblScore%02d", "LblRetries%02d"}));
    add("HighscoresCareer.layout", "HighscoresCareer", w);
    w = under("HighscoresSingle", {"LblHeader", "BtnBack", "BtnGame01", "BtnGame02", "BtnGame03", "BtnCcm01",
                                   "BtnCcm02", "BtnCcm03", "BtnLaps01", "BtnLaps02", "BtnLaps03"});
    append(w, rows("HighscoresSingle", 1, 9, {"BtnTrack%02d"}));
    append(w, rows("HighscoresSingle", 1, 10, {"LblRank%02d", "ImgKart%02d", "LblName%02d", "LblTime%02d"}));
    add("HighscoresSingle.layout", "HighscoresSingle", w);
    w = under("HighscoresLMS", {"LblHeader", "BtnBack", "BtnGame01", "BtnGame02", "BtnGame03", "BtnCcm01", "BtnCcm02",
                                "BtnCcm03"});
    append(w, rows("HighscoresLMS", 1, 3, {"BtnTrack%02d"}));
    append(w, rows("HighscoresLMS", 1, 10, {"LblRank%02d", "ImgKart%02d", "LblName%02d", "LblTime%02d"}));
    add("HighscoresLMS.layout", "HighscoresLMS", w);
    add("Credits.layout", "Credits", under("Credits", {"LblBack", "BtnBack", "LblHeader", "Lines"}));
    add("Language.layout", "Language", under("Language", {"BtnDE", "BtnEN", "BtnFR", "BtnSP", "BtnIT"}));
    add("Winning.layout", "Winning", under("Winning", {"LblText", "BtnOk"}));
    w = under("Career", {"LblBack", "BtnBack", "LblStart", "BtnStart", "BtnShop", "LblHeader", "LblKudos"});
    // Adds sixteen rows of track, game and rank labels.
    append(w, rows("Career", 1, 16, {"LblTrack%02d", "LblGame%02d", "LblRank%02d"}));
    add("Career.layout", "Career", w);
    w = under("Ranking", {"LblHeader", "LblBack", "BtnBack", "LblContinue", "BtnContinue"});
    // Adds rows 01 to 07, each with the five windows RankingScreen::fill writes.
    append(w, rows("Ranking", 1, 7, {"ImgKart%02d", "LblName%02d", "LblTime%02d", "LblPoints%02d", "LblKudos%02d"}));
    add("Ranking.layout", "Ranking", w);
    add("Shop.layout", "Shop",
        under("Shop", {"BtnBack", "ImgKart", "LblHeader", "LblKudos", "BtnColor", "BtnColorInc", "BtnColorDec",
                       "BtnLogo", "BtnLogoInc", "BtnLogoDec", "BtnEngine", "BtnSpoiler", "BtnTires", "BtnSideskirts",
                       "Confirm", "Confirm/LblMessage", "Confirm/BtnYes", "Confirm/BtnNo", "Denied",
                       "Denied/LblMessage", "Denied/BtnOk", "LblAccel", "PrgAccel", "LblSpeed", "PrgSpeed",
                       "LblBrakes", "PrgBrakes", "LblGrip", "PrgGrip", "LblTurboTime", "PrgTurboTime", "LblStrength",
                       "PrgStrength"}));
    return all;
}

} // namespace

const std::vector<ScreenManifest>& screenManifests()
{
    // A function-local static is built on the first call and initialised only once even across
    // threads. Every later call returns the same vector, so references handed out by
    // screenManifest stay valid.
    static const std::vector<ScreenManifest> all = makeManifests();
    return all;
}

const ScreenManifest& screenManifest(const std::string& layout)
{
    // Linear search on the exact file name; the first matching entry is returned.
    for (const ScreenManifest& screen : screenManifests())
        if (screen.layout == layout)
            return screen;
    // An unknown layout throws instead of returning a reference to nothing.
    throw std::out_of_range("no menu screen is loaded from " + layout);
}

LoadedScreen loadScreenLayout(const ScreenManifest& screen)
{
    LoadedScreen loaded;
    loaded.root = gui::loadLayout(screen.layout);
    // Layouts carry no name prefix: a screen loaded under another name (the
    // Join dialog's message box) has its root renamed, and every path below
    // follows.
    loaded.root->setName(screen.root);
    // Every screen starts hidden; showing it is left to the screen.
    loaded.root->hide();
    for (const std::string& path : screen.windows) {
        CEGUI::Window* window = nullptr;
        CEGUI_TRY
        {
            window = gui::find(loaded.root, path);
        }
        CEGUI_CATCH(const CEGUI::UnknownObjectException&)
        {
            // On a missing window, the freshly loaded tree is destroyed before the error is
            // thrown, so a failed load leaves no stray root. The new exception names both the
            // layout and the path.
            CEGUI::WindowManager::getSingleton().destroyWindow(loaded.root);
            CEGUI_THROW(CEGUI::UnknownObjectException("the layout " + screen.layout + " has no window " + path));
        }
        // The key is the full path exactly as listed, the same string screens pass to windows.at.
        loaded.windows[path] = window;
    }
    return loaded;
}

CEGUI::Window* LoadedScreen::row(const std::string& path, int number) const
{
    char digits[16];
    // "%02d" turns 1 into "01" and 12 into "12". at() throws std::out_of_range when the numbered
    // path was not in the manifest.
    std::snprintf(digits, sizeof(digits), "%02d", number);
    return windows.at(path + digits);
}
