/*
 * Tests the player file helpers: how the player folder is picked from environment variables and
 * the user database, replacing a file through a temporary one, size-bounded reads that say why
 * they failed, numbered backups, clearing away old temporaries, and a probe of whether the folder
 * can be written. EnvVar saves and restores one variable around each case so that cases do not
 * leak into each other. PlayerFolderRig supplies a scratch folder that playerFilePath resolves
 * into, and WithoutFileOverride lets permission checks bite even under root.
 */
#include "platform/files/PlayerFiles.h"

#include "support/PlayerFolderRig.h"
#include "support/WithoutFileOverride.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Sets or clears one environment variable for a scope.
class EnvVar {
public:
    // The old value is read before anything changes. A null value unsets the variable, while an
    // empty string sets it to empty; the cases below treat these two differently.
    EnvVar(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back exactly what the constructor found. In the loops below the three objects restore
    // in reverse order at the end of each case.
    ~EnvVar()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* m_name;
    // Empty when the variable was unset, so the destructor unsets it rather than setting it to an
    // empty string.
    std::optional<std::string> m_old;
};

TEST(PlayerFilesTest, TheFolderComesFromTheFirstVariableThatIsSet)
{
    // An empty variable counts as unset. XDG_DATA_HOME gets "/vorlund" appended, and HOME gets
    // "/.local/share/vorlund". For example {nullptr, "", "/h"} skips both empty and unset entries
    // and yields "/h/.local/share/vorlund".
    struct Case {
        const char* vorlundHome;
        const char* xdgDataHome;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/v/home", "/xdg", "/h", "/v/home"},
        {"", "/xdg", "/h", "/xdg/vorlund"},
        {nullptr, "/xdg", "/h", "/xdg/vorlund"},
        {nullptr, "", "/h", "/h/.local/share/vorlund"},
        {nullptr, nullptr, "/h", "/h/.local/share/vorlund"},
        // The XDG rules ignore a relative XDG_DATA_HOME; a relative folder
        // would follow wherever the game was started.
        {nullptr, "data", "/h", "/h/.local/share/vorlund"},
        {nullptr, "./data", "/h", "/h/.local/share/vorlund"},
        {"here", "/xdg", "/h", "here"}, // the player's own choice stands
    };
    for (const Case& c : cases) {
        EnvVar a("VORLUND_HOME", c.vorlundHome), b("XDG_DATA_HOME", c.xdgDataHome), h("HOME", c.home);
        EXPECT_EQ(playerFolder(), c.folder);
        // A file path is the folder, one slash, then the name.
        EXPECT_EQ(playerFilePath("settings.xml"), std::string(c.folder) + "/settings.xml");
    }
}

TEST(PlayerFilesTest, WithoutHomeTheUserDatabaseNamesTheFolder)
{
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const std::string expected = std::string(user->pw_dir) + "/.local/share/vorlund";
    // An unset, empty or relative HOME is passed over in favour of the password entry's home
    // directory.
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        EnvVar a("VORLUND_HOME", nullptr), b("XDG_DATA_HOME", nullptr), h("HOME", home);
        // If that directory is itself not absolute, no folder is found and the result is the empty
        // string.
        EXPECT_EQ(playerFolder(), user->pw_dir[0] == '/' ? expected : std::string()) << (home ? home : "unset");
    }
}

TEST(PlayerFilesTest, ReplaceCreatesTheFolderAndLeavesNoTemporaryFile)
{
    PlayerFolderRig rig;
    const std::string path = playerFilePath("profiles.dat");
    ASSERT_TRUE(replaceFile(path, "first", 5));
    ASSERT_TRUE(replaceFile(path, "second", 6));
    EXPECT_EQ(rig.read("profiles.dat"), "second");
    // Exactly one regular file afterwards shows that the temporary file of each save was renamed
    // into place.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(rig.folder()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1);

    std::string bytes;
    EXPECT_TRUE(readWholeFile(path, bytes, 6));
    EXPECT_EQ(bytes, "second");
    // On failure the output string is emptied, so no partial or stale bytes reach the caller.
    EXPECT_FALSE(readWholeFile(path, bytes, 5)); // larger than the caller allows
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(readWholeFile(rig.folder().string(), bytes, 100)); // a folder is no file

    // keepBackup moves the file aside rather than copying it: the original is gone, and a second
    // call fails because nothing is left to keep.
    EXPECT_TRUE(keepBackup(path));
    EXPECT_EQ(rig.read("profiles.dat.bak"), "second");
    EXPECT_FALSE(fileExists(path));
    EXPECT_FALSE(keepBackup(path));
}

TEST(PlayerFilesTest, AnUnwritableFolderFailsTheSaveAndKeepsTheOldFile)
{
    PlayerFolderRig rig;
    rig.write("blocker", "old");
    std::string why;
    // The parent of this path is a regular file, so the save fails before touching "blocker".
    EXPECT_FALSE(replaceFile((rig.file("blocker") / "x").string(), "new", 3, &why));
    EXPECT_EQ(why, "it is not a folder");
    EXPECT_EQ(rig.read("blocker"), "old");
    // An empty path stands for a player folder that could not be found.
    EXPECT_FALSE(replaceFile("", "new", 3, &why));
    EXPECT_EQ(why, "no player folder could be found");
}

// A write that fails halfway (a full disk, a file size limit) leaves the old
// file as it was and no temporary file, and says why.
TEST(PlayerFilesTest, AWriteThatFailsHalfwayKeepsTheOldFile)
{
    PlayerFolderRig rig;
    rig.write("profiles.dat", "old");
    const std::string path = rig.file("profiles.dat").string();
    const std::string big(64 * 1024, 'x');
    std::string why;
    {
        // Writing past the limit fails with EFBIG once the signal that would
        // end the process is ignored.
        struct sigaction ignore {}, before {};
        // Ignoring SIGXFSZ turns a write past the size limit into an EFBIG error instead of the
        // end of the process.
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &before);
        rlimit limit {}, old {};
        getrlimit(RLIMIT_FSIZE, &old);
        limit = old;
        // 4096 bytes is far below the 64 KiB being saved, so the write fails partway.
        limit.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const bool saved = replaceFile(path, big.data(), big.size(), &why);
        // Both limit and signal are restored before any check, so the later tests run as before.
        setrlimit(RLIMIT_FSIZE, &old);
        sigaction(SIGXFSZ, &before, nullptr);
        EXPECT_FALSE(saved);
    }
    EXPECT_EQ(why, "File too large");
    EXPECT_EQ(rig.read("profiles.dat"), "old");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(rig.folder()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

// Anything but a regular file is refused before it is opened, and says what
// it is; a file the player may not read says so and stays where it is.
TEST(PlayerFilesTest, ReadingSaysWhyAFileCannotBeRead)
{
    PlayerFolderRig rig;
    rig.write("plain", "bytes");
    rig.write("locked", "secret");
    // Mode 0 makes the file unreadable to its owner. WithoutFileOverride below is needed because
    // root would read it anyway.
    ASSERT_EQ(chmod(rig.file("locked").c_str(), 0), 0);
    ASSERT_EQ(mkfifo(rig.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(rig.file("folder"));
    std::filesystem::create_symlink("loop", rig.file("loop"));
    rig.write("blocker", "x");
    // Unlike replaceFile, a path beneath a regular file reads as missing. "loop" is a link to
    // itself, giving the system's too-many-links message. /dev/zero must be refused before it is
    // read.
    const struct {
        std::filesystem::path path;
        FileRead read;
        const char* why;
    } cases[] = {
        {rig.file("plain"), FileRead::Read, ""},
        {rig.file("missing"), FileRead::Missing, "it is missing"},
        {rig.file("blocker") / "settings.xml", FileRead::Missing, "it is missing"},
        {rig.file("folder"), FileRead::Unreadable, "it is a folder"},
        {rig.file("fifo"), FileRead::Unreadable, "it is not a regular file"},
        {"/dev/zero", FileRead::Unreadable, "it is not a regular file"},
        {rig.file("loop"), FileRead::Unreadable, "Too many levels of symbolic links"},
        {rig.file("locked"), FileRead::Unreadable, "Permission denied"},
    };
    WithoutFileOverride user;
    ASSERT_TRUE(user.ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        // Starts non-empty to prove that every failure clears it.
        std::string bytes = "stale";
        std::string why;
        EXPECT_EQ(readFile(c.path.string(), bytes, 100, &why), c.read);
        EXPECT_EQ(why, c.read == FileRead::Read ? "" : c.why);
        EXPECT_EQ(bytes, c.read == FileRead::Read ? "bytes" : "");
        // fileProblem gives the same reason as readFile, and the empty string for a readable file.
        EXPECT_EQ(fileProblem(c.path.string()), c.read == FileRead::Read ? "" : c.why);
    }
    std::string bytes;
    std::string why;
    // Five bytes against a four-byte limit; the reason names the limit.
    EXPECT_EQ(readFile(rig.file("plain").string(), bytes, 4, &why), FileRead::TooLarge);
    EXPECT_EQ(why, "it is larger than 4 bytes");
}

TEST(PlayerFilesTest, EveryDamagedCopyIsKeptUpToTen)
{
    PlayerFolderRig rig;
    const std::string path = playerFilePath("profiles.dat");
    // Traced: damage 1 goes to .bak, damages 2 to 9 go to .bak.2 to .bak.9, and 10, 11 and 12 each
    // overwrite .bak.10. So .bak.10 ends holding damage 12, and .bak.11 never appears.
    for (int damage = 1; damage <= 12; ++damage) {
        rig.write("profiles.dat", "damage " + std::to_string(damage));
        std::string kept;
        EXPECT_TRUE(keepBackup(path, &kept)) << damage;
        const std::string suffix = damage == 1 ? ".bak" : ".bak." + std::to_string(std::min(damage, 10));
        EXPECT_EQ(kept, path + suffix) << damage;
    }
    // The first nine stay as they were kept; the tenth place holds the newest.
    EXPECT_EQ(rig.read("profiles.dat.bak"), "damage 1");
    for (int n = 2; n <= 9; ++n)
        EXPECT_EQ(rig.read(("profiles.dat.bak." + std::to_string(n)).c_str()), "damage " + std::to_string(n));
    EXPECT_EQ(rig.read("profiles.dat.bak.10"), "damage 12");
    EXPECT_FALSE(fileExists(path + ".bak.11"));
    EXPECT_FALSE(fileExists(path));
}

// A save killed between its write and its rename leaves a temporary file;
// the next start clears the old ones away, and nothing else.
TEST(PlayerFilesTest, OldTemporaryFilesOfKilledSavesAreRemoved)
{
    PlayerFolderRig rig;
    // The removed ones are old and named after a save file plus ".tmp-" and six characters. Kept
    // are a recent one, one with another base name, one with seven characters, and ordinary files.
    const char* const oldOnes[] = {"settings.xml.tmp-a1B2c3", "profiles.dat.tmp-XXXXXX", "highscores.dat.tmp-000000"};
    const char* const kept[] = {"settings.xml.tmp-new123", "notes.txt.tmp-a1B2c3", "settings.xml.tmp-toolong7",
                                "settings.xml", "profiles.dat.bak"};
    for (const char* name : oldOnes)
        rig.write(name, "half a save");
    for (const char* name : kept)
        rig.write(name, "keep");
    std::filesystem::create_symlink(rig.file("settings.xml"), rig.file("profiles.dat.tmp-link12"));
    // Backdates files by an hour. The "new123" temporary is left out of the list below and so
    // stays recent.
    const timeval anHourAgo[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    for (const char* name : {"settings.xml.tmp-a1B2c3", "profiles.dat.tmp-XXXXXX", "highscores.dat.tmp-000000",
                             "notes.txt.tmp-a1B2c3", "settings.xml.tmp-toolong7", "settings.xml",
                             "profiles.dat.bak"})
        ASSERT_EQ(utimes(rig.file(name).c_str(), anHourAgo), 0) << name;
    // lutimes ages the link itself, not its target; the link still survives, so links are not
    // removed.
    ASSERT_EQ(lutimes(rig.file("profiles.dat.tmp-link12").c_str(), anHourAgo), 0);

    // Three is exactly the number of old temporaries.
    EXPECT_EQ(removeStaleTemporaries(), 3);
    for (const char* name : oldOnes)
        EXPECT_FALSE(std::filesystem::exists(rig.file(name))) << name;
    for (const char* name : kept) // the new one may belong to a save running now
        EXPECT_EQ(rig.read(name), "keep") << name;
    EXPECT_TRUE(std::filesystem::is_symlink(rig.file("profiles.dat.tmp-link12")));
}

TEST(PlayerFilesTest, AFolderThatCannotBeWrittenIsToldWithItsReason)
{
    PlayerFolderRig rig;
    std::string why;
    // The probe file is removed again after a successful check.
    EXPECT_TRUE(playerFolderWritable(why));
    EXPECT_TRUE(why.empty());
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(rig.folder()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 0) << "the probe is gone";

    rig.write("blocker", "x");
    const struct {
        std::filesystem::path home;
        const char* why;
    } cases[] = {
        {rig.file("blocker"), "it is not a folder"},
        {rig.file("blocker") / "vorlund", "Not a directory"},
    };
    for (const auto& c : cases) {
        setenv("VORLUND_HOME", c.home.c_str(), 1);
        EXPECT_FALSE(playerFolderWritable(why)) << c.home;
        EXPECT_EQ(why, c.why);
    }

    // A folder whose path leaves room for short names but not for the
    // temporary files of a save is found out at start.
    std::filesystem::path deep = rig.folder();
    // Components of at most 200 'd's keep each name under the 255-character limit while the path
    // grows to 4056 characters.
    while (deep.string().size() < 4096 - 40)
        deep /= std::string(std::min<size_t>(200, 4096 - 40 - deep.string().size()), 'd');
    std::filesystem::create_directories(deep);
    // home comes to 4095 − 23 = 4072 characters. A slash and a 19-character name make 4092, under
    // 4096, but a 23-character name would reach 4096 with no room for the terminating null.
    const std::string home = deep.string() + "/" + std::string(4095 - deep.string().size() - 1 - 23, 'h');
    ASSERT_LT(home.size() + 1 + 19, 4096u) << "a short name still fits";
    setenv("VORLUND_HOME", home.c_str(), 1);
    EXPECT_FALSE(playerFolderWritable(why));
    EXPECT_EQ(why, "File name too long");

    // A read-only folder, for a user without root's overrides.
    setenv("VORLUND_HOME", rig.folder().c_str(), 1);
    // Mode 0500 allows listing but not creating files.
    ASSERT_EQ(chmod(rig.folder().c_str(), 0500), 0);
    {
        WithoutFileOverride user;
        ASSERT_TRUE(user.ok());
        EXPECT_FALSE(playerFolderWritable(why));
        EXPECT_EQ(why, "Permission denied");
    }
    // Restores write access so the rig can delete its folder.
    chmod(rig.folder().c_str(), 0700);
}

} // namespace
