/*
 * Drives the game's menu without a player, for the menu tests. It mounts the packed data set once,
 * builds an Application on it, can seed the application's profile store with a profile and a
 * season, then opens a Menu and runs it frame by frame on its own clock. Clicks, combo choices,
 * slider drags and keys go in through the CEGUI context, aimed at the screen place of a window
 * found by its path. start must succeed before the profile helpers or openMenu, and frame and
 * settle need an open menu.
 */
#include "MenuRig.h"

#include "engine/core/io/DiskFile.h"
#include "game/app/FatalError.h"
#include "game/app/Gui.h"
#include "game/app/Notices.h"
#include "game/menu/ProfileStore.h"

#include <CEGUI/GUIContext.h>
#include <CEGUI/InputEvent.h>
#include <CEGUI/Window.h>
#include <CEGUI/widgets/ComboDropList.h>
#include <CEGUI/widgets/Combobox.h>
#include <CEGUI/widgets/ListboxItem.h>
#include <CEGUI/widgets/PushButton.h>
#include <CEGUI/widgets/Slider.h>
#include <CEGUI/widgets/Thumb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>

MenuRig::MenuRig(const std::string& name, Renderer* r) : folder(name), renderer(r)
{
    // The flag is static, so a value left by an earlier test would otherwise carry into this rig's
    // first menu.
    Menu::s_firstMenu = 1;
    // What an earlier rig of the process posted or reported is not this one's.
    clearNotices();
    clearFatalError();
}

MenuRig::~MenuRig()
{
    // The menu was built on app.get(), so it goes before the application.
    closeMenu();
    app.reset();
}

bool MenuRig::mount()
{
    if (m_mounted)
        return true;
    // The data set is read from bin/data.sar under the directory named by VORLUND_BINARY_DIR.
    const std::string path = std::string(std::getenv("VORLUND_BINARY_DIR")) + "/bin/data.sar";
    DiskFile disk("");
    // Mounted once per rig. A failed mount is tried again on the next start.
    m_mounted = archive.mount(disk, path.c_str());
    return m_mounted;
}

bool MenuRig::start(std::string& why, Stream* files)
{
    if (!mount()) {
        why = "cannot mount the packed data set";
        return false;
    }
    // A caller's stream replaces the archive as the source of every file the application and later
    // menus load.
    fileSystem = files ? files : &archive;
    // Each start builds a new Application and releases any earlier one.
    app = std::make_unique<Application>(renderer, makers);
    if (!app->init(fileSystem)) {
        why = "the application did not start";
        return false;
    }
    return true;
}

void MenuRig::addProfile()
{
    ProfileStore& store = *app->m_profileStore;
    store.setCurrentSlot(0);
    // Clears whatever the store held in slot 0 before the fields are written.
    store.resetSlot(0);
    store.setEmpty(0, 0);
    store.setName(0, "Ada", 0);
    store.setKart(0, "vela", 0);
    store.setKudos(0, 500, 0);
    store.stampCreation(0);
}

void MenuRig::addSeason()
{
    ProfileStore& store = *app->m_profileStore;
    const std::vector<KartInfo>& karts = app->m_config.karts();
    // Each race's finishing order, player by player.
    const int32_t ranks[3][7] = {{1, 0, 3, 2, 6, 4, 5}, {0, 2, 1, 4, 3, 6, 5}, {2, 1, 0, 3, 5, 4, 6}};
    // Points by place: first 10, last 2.
    const int32_t points[7] = {10, 8, 6, 5, 4, 3, 2};
    for (int32_t p = 0; p < 7; ++p) {
        // The computer players drive the karts the player did not take,
        // named after them.
        if (p > 0) {
            // With seven karts, players 1 to 6 take karts 3, 4, 5, 6, 0 and 1. Each is named by
            // its kart name with the first letter in capitals.
            std::string kart = karts[size_t(2 + p) % karts.size()].name;
            store.setKart(p, kart);
            // The cast to unsigned char keeps toupper defined for bytes above 127.
            kart[0] = char(std::toupper(static_cast<unsigned char>(kart[0])));
            store.setName(p, kart);
        }
        int32_t season = 0;
        for (int32_t race = 0; race < 3; ++race) {
            store.setRank(p, 0, race, ranks[race][p]);
            // Times grow by 2.25 s a place and 7 s a race, so place 0 in race 1 is 68.5 s.
            store.setTime(p, 0, race, 61.5f + 2.25f * float(ranks[race][p]) + float(race) * 7.0f);
            season += points[ranks[race][p]];
        }
        store.setSeasonPoints(p, 0, season);
        // Kudos fall by 40 per player, from 420 to 180.
        store.setKudos(p, 420 - 40 * p);
    }
    // Class 0's career stands at race 3, after the three recorded races.
    store.setLevel(0, 3);
    store.setEngine(0, 0, 2);
    store.setTires(0, 0, 1);
    store.setColor(0, 0, 3);
    store.setLogo(0, 0, 5);
}

void MenuRig::openMenu()
{
    menu = std::make_unique<Menu>(app.get(), renderer, &input);
    // Loads the screens from the same source start used, with the application's race setup.
    menu->load(fileSystem, app->m_raceSetup);
    app->closeLoadingScreen();
}

void MenuRig::closeMenu()
{
    // The destructor calls this too, so it tolerates an application that start never built.
    menu.reset();
    if (app)
        app->closeLoadingScreen();
}

int32_t MenuRig::frame(double seconds)
{
    // The clock moves before update, so the menu sees exactly `seconds` pass in each frame.
    clock.advanceSeconds(seconds);
    return menu->update();
}

int32_t MenuRig::settle(double step)
{
    int32_t answer = frame(step);
    // A connection under way is waited for in real time, the menu's clock
    // never ahead of the real one: the other side answers at its own pace,
    // and the menu's waits for it are measured on its clock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto last = std::chrono::steady_clock::now();
    // Example: with step 0.3 and 3 ms of real time between frames, the menu advances by 0.003 s,
    // not 0.3. The wait ends after 60 real seconds even if the menu is still connecting.
    while (menu->connecting() && last < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto now = std::chrono::steady_clock::now();
        answer = frame(std::min(step, std::chrono::duration<double>(now - last).count()));
        last = now;
    }
    // At most 40 frames of fade, which with step 0.3 is 12 s of menu time.
    for (int i = 0; i < 40 && menu->fading(); ++i)
        answer = frame(step);
    // The frame after the fade ends reports what a handler asked for.
    return menu->fading() ? answer : frame(step);
}

Menu* MenuRig::current() const
{
    if (menu)
        return menu.get();
    // Once the rig's own menu is gone, the application's menu counts while the application is in
    // its menu state. Anything there that is not a Menu gives null.
    return app && app->m_state == Application::StateMenu ? dynamic_cast<Menu*>(app->m_menu) : nullptr;
}

std::string MenuRig::shown() const
{
    const CEGUI::Window* screen = current() ? current()->shownScreen() : nullptr;
    // Empty when there is no menu or no screen shown.
    return screen ? screen->getName().c_str() : "";
}

CEGUI::Window* MenuRig::window(const std::string& path) const
{
    if (CEGUI::Window* w = current() ? current()->window(path) : nullptr)
        return w;
    // A window the menu does not look up (a layout's decoration).
    CEGUI::Window* root = gui::context().getRootWindow();
    return root && root->isChild(path) ? root->getChild(path) : nullptr;
}

void MenuRig::click(const std::string& path)
{
    CEGUI::Window* w = window(path);
    ASSERT_NE(w, nullptr) << path;
    // An ASSERT in this helper returns from click only. The test goes on and reports the failure.
    ASSERT_FALSE(input.m_guiBlocked) << "clicking " << path << " during a fade";
    const CEGUI::Rectf r = w->getUnclippedOuterRect().get();
    CEGUI::GUIContext& gui = gui::context();
    // The mouse comes from beside the window, so the GUI looks again at what
    // lies under it (a dialog may have opened under a resting mouse).
    const float x = (r.left() + r.right()) * 0.5f, y = (r.top() + r.bottom()) * 0.5f;
    gui.injectMousePosition(x + 1.0f, y);
    gui.injectMousePosition(x, y);
    gui.injectMouseButtonDown(CEGUI::LeftButton);
    gui.injectMouseButtonUp(CEGUI::LeftButton);
}

void MenuRig::doubleClick(const std::string& path)
{
    click(path);
    click(path);
}

void MenuRig::choose(const std::string& comboPath, uint32_t id)
{
    auto* combo = dynamic_cast<CEGUI::Combobox*>(window(comboPath));
    ASSERT_NE(combo, nullptr) << comboPath;
    CEGUI::ListboxItem* wanted = nullptr;
    // With repeated ids, the last matching item is chosen.
    for (size_t i = 0; i < combo->getItemCount(); ++i)
        if (combo->getListboxItemFromIndex(i)->getID() == id)
            wanted = combo->getListboxItemFromIndex(i);
    ASSERT_NE(wanted, nullptr) << comboPath << " has no entry " << id;
    CEGUI::GUIContext& gui = gui::context();
    const CEGUI::Rectf button = combo->getPushButton()->getUnclippedOuterRect().get();
    // A press just inside the drop button's top-left corner opens the list.
    gui.injectMousePosition(button.left() + 1.0f, button.top() + 1.0f);
    gui.injectMouseButtonDown(CEGUI::LeftButton);
    gui.injectMouseButtonUp(CEGUI::LeftButton);
    CEGUI::ComboDropList* list = combo->getDropList();
    ASSERT_TRUE(list->isVisible()) << comboPath << " did not open";
    // The entry's place: the first point down the list's middle that is it.
    const CEGUI::Rectf area = list->getUnclippedInnerRect().get();
    const float x = (area.left() + area.right()) * 0.5f;
    for (float y = area.top(); y < area.bottom(); y += 1.0f)
        if (list->getItemAtPoint(CEGUI::Vector2f(x, y)) == wanted) {
            // The press goes 2 px below the first row found, so it lands inside the item and not
            // on its edge.
            gui.injectMousePosition(x, y + 2.0f);
            gui.injectMouseButtonDown(CEGUI::LeftButton);
            gui.injectMouseButtonUp(CEGUI::LeftButton);
            return;
        }
    // Reached when the entry is scrolled out of the opened list or missing from it.
    FAIL() << comboPath << ": entry " << id << " is not in the open list";
}

void MenuRig::slide(const std::string& sliderPath, float value)
{
    auto* slider = dynamic_cast<CEGUI::Slider*>(window(sliderPath));
    ASSERT_NE(slider, nullptr) << sliderPath;
    CEGUI::Thumb* thumb = slider->getThumb();
    CEGUI::GUIContext& gui = gui::context();
    // The track's length in pixels, first guessed from the sizes, then
    // learnt from how far each drag moved the value.
    float pixelsPerUnit = (slider->getPixelSize().d_width - thumb->getPixelSize().d_width) / slider->getMaxValue();
    // At most four drags, stopping once the value is within 0.004 of the target.
    for (int drag = 0; drag < 4 && std::abs(slider->getCurrentValue() - value) > 0.004f; ++drag) {
        const CEGUI::Rectf r = thumb->getUnclippedOuterRect().get();
        const float x = (r.left() + r.right()) * 0.5f, y = (r.top() + r.bottom()) * 0.5f;
        const float before = slider->getCurrentValue();
        const float dx = (value - before) * pixelsPerUnit;
        gui.injectMousePosition(x + 1.0f, y);
        gui.injectMousePosition(x, y);
        gui.injectMouseButtonDown(CEGUI::LeftButton);
        gui.injectMousePosition(x + dx, y);
        gui.injectMouseButtonUp(CEGUI::LeftButton);
        const float moved = slider->getCurrentValue() - before;
        // A drag that moves nothing leaves the estimate unchanged.
        if (std::abs(moved) > 1e-4f)
            pixelsPerUnit = dx / moved;
    }
}

void MenuRig::key(uint32_t scanCode)
{
    ASSERT_FALSE(input.m_guiBlocked) << "a key during a fade";
    gui::context().injectKeyDown(CEGUI::Key::Scan(scanCode));
    gui::context().injectKeyUp(CEGUI::Key::Scan(scanCode));
}

void MenuRig::escape()
{
    // Marks key 0x01 in the rig's input state, which the menu was given at openMenu, instead of
    // injecting it into the GUI context.
    input.m_keys[0x01] = 1;
}
