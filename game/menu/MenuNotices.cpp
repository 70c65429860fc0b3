// The notices over the menu: player files found damaged or unreadable,
// saves that failed, parts of the game's data that are missing.
#include "game/menu/Menu.h"

#include "game/app/Gui.h"
#include "game/app/Notices.h"
#include "game/app/TextTable.h"
#include "game/app/Application.h"
#include "game/menu/Highscores.h"
#include "game/menu/ProfileStore.h"

#include <CEGUI/Window.h>

#include <cstring>

namespace {

constexpr int32_t kProfilesKeptText = 30100;
constexpr int32_t kHighscoresKeptText = 30110;
constexpr int32_t kSettingsKeptText = 30130;
constexpr int32_t kNoCopyText = 30140;
constexpr int32_t kUnreadableText = 30150;
constexpr int32_t kNotSavedText = 30160;
constexpr int32_t kDataMissingText = 30170;

// The box's panel, text and button while notices are shown: larger than
// the one-line messages need, so that paths and a few paragraphs fit.
const char* const kBoxParts[3] = {"Join_MessageBox/Box", "Join_MessageBox/LblMessage", "Join_MessageBox/BtnOk"};
const CEGUI::URect kNoticeAreas[3] = {
    {{0.1f, 0.0f}, {0.16f, 0.0f}, {0.9f, 0.0f}, {0.84f, 0.0f}},
    {{0.12f, 0.0f}, {0.19f, 0.0f}, {0.88f, 0.0f}, {0.72f, 0.0f}},
    {{0.41f, 0.0f}, {0.74f, 0.0f}, {0.59f, 0.0f}, {0.815f, 0.0f}},
};

// The text with %1 and %2 replaced by the two values (UTF-8 of any origin),
// in one pass: a value that holds a mark is not filled in again.
CEGUI::String fillIn(const CEGUI::String& text, const std::string& first, const std::string& second)
{
    const CEGUI::String values[2] = {gui::plainText(first), gui::plainText(second)};
    CEGUI::String out;
    for (size_t i = 0; i < text.length(); ++i) {
        if (text[i] == '%' && i + 1 < text.length() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            out += values[text[i + 1] - '1'];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

int32_t keptText(const std::string& name)
{
    if (name == ProfileStore::kFileName)
        return kProfilesKeptText;
    if (name == Highscores::kFileName)
        return kHighscoresKeptText;
    return kSettingsKeptText;
}

} // namespace

CEGUI::String Menu::noticeText(const std::vector<Notice>& notices, const TextTable& texts)
{
    CEGUI::String text;
    auto paragraph = [&text](const CEGUI::String& more) {
        if (!text.empty())
            text += "\n\n";
        text += more;
    };
    CEGUI::String missing;
    for (const Notice& n : notices)
        switch (n.kind) {
        case Notice::Kind::Damaged:
            if (n.copy.empty())
                paragraph(fillIn(texts.getText(kNoCopyText), n.path, n.why));
            else
                paragraph(texts.getText(keptText(n.name)) + "\n" + gui::plainText(n.copy));
            break;
        case Notice::Kind::Unreadable:
            paragraph(fillIn(texts.getText(kUnreadableText), n.path, n.why));
            break;
        case Notice::Kind::NotSaved:
            paragraph(fillIn(texts.getText(kNotSavedText), n.path, n.why));
            break;
        case Notice::Kind::DataMissing:
            missing += "\n" + gui::plainText(n.name + " (" + n.path + ")");
            break;
        }
    if (!missing.empty())
        paragraph(texts.getText(kDataMissingText) + missing);
    return text;
}

void Menu::showNotices(CEGUI::Window* over)
{
    if (!over)
        return;
    const std::vector<Notice> notices = takeNotices();
    CEGUI::Window* message = m_windows["Join_MessageBox/LblMessage"];
    m_messageFont = message->getProperty("Font");
    message->setProperty("Font", "Comic-18");
    for (int i = 0; i < 3; ++i) {
        CEGUI::Window* part = gui::find(kBoxParts[i]);
        m_messageAreas[i] = part->getArea();
        part->setArea(kNoticeAreas[i]);
    }
    message->setText(noticeText(notices, *m_textTable));
    m_messageUnder = over;
    openDialog(over, m_screens["Join_MessageBox"]);
}

void Menu::restoreMessageBox()
{
    if (m_messageFont.empty())
        return;
    m_windows["Join_MessageBox/LblMessage"]->setProperty("Font", m_messageFont);
    m_messageFont.clear();
    for (int i = 0; i < 3; ++i)
        gui::find(kBoxParts[i])->setArea(m_messageAreas[i]);
}
