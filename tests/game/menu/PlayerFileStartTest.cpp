// The three player files at start-up and when saved, alike: a damaged one is
// kept aside and the player told where; one that cannot be read at all (no
// permission, a FIFO) or that cannot be kept aside is left as it is, told,
// and never saved over; a save that fails is told once per cause.
#include "game/app/Notices.h"
#include "game/app/Settings.h"
#include "game/menu/Highscores.h"
#include "game/menu/ProfileStore.h"
#include "support/PlayerFolderRig.h"
#include "support/RecordFixtures.h"
#include "support/WithoutFileOverride.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

struct Records {
    Settings settings;
    ProfileStore profiles;
    Highscores highscores;
};

struct Kind {
    const char* file;
    std::string damaged; // bytes the game refuses
    bool (*start)(Records&);
    bool (*save)(Records&);
};

const Kind kKinds[] = {
    {"settings.xml", "<settings version=\"0.3\"/>", [](Records& r) { return r.settings.loadOrReset(); },
     [](Records& r) { return r.settings.save(); }},
    {"profiles.dat", "not a profile file", [](Records& r) { return r.profiles.loadOrReset(); },
     [](Records& r) { return r.profiles.save(); }},
    // Zeros of the right size: every time would be 0 seconds.
    {"highscores.dat", std::string(18200, '\0'), [](Records& r) { return r.highscores.loadOrReset(); },
     [](Records& r) { return r.highscores.save(); }},
};

class PlayerFileStart : public ::testing::Test {
protected:
    void SetUp() override { clearNotices(); }
    void TearDown() override { clearNotices(); }
};

TEST_F(PlayerFileStart, ADamagedFileIsKeptAsideAndTheNoticeNamesTheCopy)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.file);
        PlayerFolderRig rig;
        rig.write(kind.file, kind.damaged);
        Records records;
        EXPECT_FALSE(kind.start(records));
        const std::string path = rig.file(kind.file).string();
        const std::vector<Notice> notices = takeNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].kind, Notice::Kind::Damaged);
        EXPECT_EQ(notices[0].name, kind.file);
        EXPECT_EQ(notices[0].path, path);
        EXPECT_EQ(notices[0].copy, path + ".bak");
        EXPECT_EQ(rig.read((std::string(kind.file) + ".bak").c_str()), kind.damaged);
        // Fresh records were written and load.
        EXPECT_NE(rig.read(kind.file), kind.damaged);
        Records again;
        EXPECT_TRUE(kind.start(again));
        EXPECT_FALSE(noticesPending());
    }
}

// What the player may not read, what is no file, and a damaged file in a
// folder where no copy can be made: told, left as it is, never saved over.
TEST_F(PlayerFileStart, AFileThatCannotBeReadOrKeptIsLeftAsItIs)
{
    enum Damage { Locked, Fifo, ReadOnlyFolder };
    const struct {
        const char* name;
        Damage damage;
        Notice::Kind kind;
        const char* why;
    } cases[] = {
        {"no permission to read", Locked, Notice::Kind::Unreadable, "Permission denied"},
        {"a FIFO", Fifo, Notice::Kind::Unreadable, "it is not a regular file"},
        {"damaged in a read-only folder", ReadOnlyFolder, Notice::Kind::Damaged, "Permission denied"},
    };
    for (const Kind& kind : kKinds)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.file) + ": " + c.name);
            PlayerFolderRig rig;
            const std::filesystem::path file = rig.file(kind.file);
            if (c.damage == Fifo) {
                std::filesystem::create_directories(rig.folder());
                ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
            } else {
                rig.write(kind.file, kind.damaged);
            }
            if (c.damage == Locked)
                ASSERT_EQ(chmod(file.c_str(), 0), 0);
            if (c.damage == ReadOnlyFolder)
                ASSERT_EQ(chmod(rig.folder().c_str(), 0500), 0);
            {
                WithoutFileOverride user;
                ASSERT_TRUE(user.ok());
                Records records;
                EXPECT_FALSE(kind.start(records));
                const std::vector<Notice> notices = takeNotices();
                ASSERT_EQ(notices.size(), 1u);
                EXPECT_EQ(notices[0].kind, c.kind);
                EXPECT_EQ(notices[0].path, file.string());
                EXPECT_EQ(notices[0].why, c.why);
                EXPECT_EQ(notices[0].copy, "");
                // Held back: no save replaces it, and none is told again.
                EXPECT_FALSE(kind.save(records));
                EXPECT_FALSE(noticesPending());
            }
            chmod(rig.folder().c_str(), 0700);
            chmod(file.c_str(), 0600);
            if (c.damage == Fifo) {
                EXPECT_TRUE(std::filesystem::is_fifo(file));
            } else {
                EXPECT_EQ(rig.read(kind.file), kind.damaged);
            }
            EXPECT_FALSE(std::filesystem::exists(file.string() + ".bak"));
        }
}

TEST_F(PlayerFileStart, AFailedSaveIsToldOncePerCauseAndKeepsTheOldFile)
{
    PlayerFolderRig rig;
    rig.write("blocker", "x");
    Records blocked;
    setenv("VORLUND_HOME", rig.file("blocker").c_str(), 1);
    for (const Kind& kind : kKinds)
        EXPECT_FALSE(kind.save(blocked)) << kind.file;
    std::vector<Notice> notices = takeNotices();
    ASSERT_EQ(notices.size(), 1u) << "three saves, one cause";
    EXPECT_EQ(notices[0].kind, Notice::Kind::NotSaved);
    EXPECT_EQ(notices[0].path, (rig.file("blocker") / "settings.xml").string());
    EXPECT_EQ(notices[0].why, "it is not a folder");

    // Another cause is told, and the file that was there stays.
    setenv("VORLUND_HOME", rig.folder().c_str(), 1);
    rig.write("profiles.dat", "old");
    ASSERT_EQ(chmod(rig.folder().c_str(), 0500), 0);
    {
        WithoutFileOverride user;
        ASSERT_TRUE(user.ok());
        Records readOnly;
        EXPECT_FALSE(readOnly.profiles.save());
        EXPECT_FALSE(readOnly.highscores.save());
    }
    chmod(rig.folder().c_str(), 0700);
    notices = takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].name, "profiles.dat");
    EXPECT_EQ(notices[0].why, "Permission denied");
    EXPECT_EQ(rig.read("profiles.dat"), "old");

    // Once the start has said that nothing will be saved, no save says more.
    noteSavesKnownToFail();
    setenv("VORLUND_HOME", (rig.file("blocker") / "deeper").c_str(), 1);
    Records quiet;
    EXPECT_FALSE(quiet.settings.save());
    EXPECT_FALSE(noticesPending());
}

} // namespace
