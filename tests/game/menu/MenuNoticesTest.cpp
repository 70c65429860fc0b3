// The notices' message: a paragraph a player file in the current language,
// with the file, the cause and the kept copy filled in, and one paragraph
// for everything the game's data lacks.
#include "game/app/Notices.h"
#include "game/app/TextTable.h"
#include "game/menu/Menu.h"

#include <CEGUI/String.h>
#include <gtest/gtest.h>

namespace {

// Each Take id holds a text per language; only 30100 and 30150 have a German entry, which the
// German case relies on. %1 and %2 are the marks noticeText fills, and 30150 uses %1 twice to
// prove every mark is filled, not just the first.
const char* const kTexts = R"(<Texts>
  <Take id="30100"><EN>Profiles kept.</EN><DE>Profile kopiert.</DE></Take>
  <Take id="30110"><EN>Highscores kept.</EN></Take>
  <Take id="30130"><EN>Settings kept.</EN></Take>
  <Take id="30140"><EN>%1 no copy (%2).</EN></Take>
  <Take id="30150"><EN>%1 unreadable (%2), %1 left.</EN><DE>%1 unlesbar (%2).</DE></Take>
  <Take id="30160"><EN>%1 not saved (%2).</EN></Take>
  <Take id="30170"><EN>Missing:</EN></Take>
</Texts>)";

// Damaged notices keep the order they arrived in. Missing data is gathered into one "Missing:"
// paragraph at the end, each line giving the name and then the path. A cause of "%1" is left as
// written. Brackets and backslashes are escaped, and a byte that is not UTF-8 becomes U+FFFD.
TEST(MenuNotices, EachNoticeIsAParagraphWithItsFileCauseAndCopy)
{
    using Kind = Notice::Kind;
    const struct {
        const char* name;
        std::vector<Notice> notices;
        // The table's language index: 0 picks the DE texts and 1 the EN ones.
        uint32_t language;
        std::string text;
    } cases[] = {
        {"kept copies, in the order they came",
         {{Kind::Damaged, "highscores.dat", "/h/highscores.dat", "/h/highscores.dat.bak", ""},
          {Kind::Damaged, "profiles.dat", "/h/profiles.dat", "/h/profiles.dat.bak.3", ""},
          {Kind::Damaged, "settings.xml", "/h/settings.xml", "/h/settings.xml.bak", ""}},
         1,
         "Highscores kept.\n/h/highscores.dat.bak\n\nProfiles kept.\n/h/profiles.dat.bak.3\n\nSettings kept.\n"
         "/h/settings.xml.bak"},
        {"no copy", {{Kind::Damaged, "profiles.dat", "/h/profiles.dat", "", "Permission denied"}}, 1,
         "/h/profiles.dat no copy (Permission denied)."},
        {"unreadable, every mark filled", {{Kind::Unreadable, "settings.xml", "/h/settings.xml", "", "a FIFO"}}, 1,
         "/h/settings.xml unreadable (a FIFO), /h/settings.xml left."},
        {"in German", {{Kind::Unreadable, "settings.xml", "/h/settings.xml", "", "x"}}, 0,
         "/h/settings.xml unlesbar (x)."},
        {"not saved", {{Kind::NotSaved, "profiles.dat", "/h/profiles.dat", "", "No space left on device"}}, 1,
         "/h/profiles.dat not saved (No space left on device)."},
        {"missing data in one paragraph, last",
         {{Kind::DataMissing, "harbour", "D:\\Zoprax9\\levels\\harbour\\harbour.lws", "", ""},
          {Kind::NotSaved, "settings.xml", "/h/settings.xml", "", "%1"},
          {Kind::DataMissing, "vela", "D:\\Zoprax9\\karts\\vela.lws", "", ""}},
         1,
         // The window would read a backslash as escaping the next character.
         "/h/settings.xml not saved (%1).\n\nMissing:\nharbour (D:\\\\Zoprax9\\\\levels\\\\harbour\\\\harbour.lws)\n"
         "vela (D:\\\\Zoprax9\\\\karts\\\\vela.lws)"},
        {"a bracket is no formatting tag", {{Kind::NotSaved, "x", "/h/[colour='FFFF0000']x", "", "y"}}, 1,
         "/h/\\[colour='FFFF0000']x not saved (y)."},
        {"bytes that are no UTF-8 in a path", {{Kind::NotSaved, "x", "/h/\xff.dat", "", "y"}}, 1,
         "/h/\xEF\xBF\xBD.dat not saved (y)."},
    };
    // One table serves every case; only its language is switched between them.
    TextTable texts{std::string(kTexts)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        texts.language = c.language;
        // The CEGUI::String is compared as UTF-8 bytes, which is how the replacement character
        // appears as \xEF\xBF\xBD.
        EXPECT_EQ(std::string(Menu::noticeText(c.notices, texts).c_str()), c.text);
    }
}

// Of two NotSaved notices for the same file with the same cause, only the first is kept, while a
// different cause or a Damaged notice still gets through.
TEST(MenuNotices, AFailedSaveIsPostedOncePerCause)
{
    // The queue is reached through free functions, so anything posted earlier in the run is
    // cleared to keep the count at three.
    clearNotices();
    for (const char* why : {"No space left on device", "No space left on device", "File name too long"})
        postNotice({Notice::Kind::NotSaved, "profiles.dat", "/h/profiles.dat", "", why});
    postNotice({Notice::Kind::Damaged, "profiles.dat", "/h/profiles.dat", "/h/profiles.dat.bak", ""});
    const std::vector<Notice> notices = takeNotices();
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].why, "No space left on device");
    EXPECT_EQ(notices[1].why, "File name too long");
    EXPECT_EQ(notices[2].kind, Notice::Kind::Damaged);
    // takeNotices hands over the queue and empties it.
    EXPECT_FALSE(noticesPending());
    // Leaves the shared queue empty for later tests.
    clearNotices();
}

} // namespace
