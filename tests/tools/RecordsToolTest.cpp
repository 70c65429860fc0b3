// The records program end to end: decode and encode profiles.dat, dump
// highscores.dat, refuse what it cannot read.
#include "support/PlayerFolderRig.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

// Runs the tool through the shell; answers its exit status and output.
int run(const std::string& arguments, std::string* output = nullptr)
{
    // VORLUND_BINARY_DIR points at the build tree; when it is unset the tool is looked for under
    // bin in the current folder.
    const char* dir = std::getenv("VORLUND_BINARY_DIR");
    // Standard error is thrown away, so `output` holds only what the tool prints on standard
    // output; this is why the refusal cases can expect it to be empty.
    const std::string command = std::string(dir ? dir : ".") + "/bin/records " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[4096];
    // fread answers 0 once the pipe is drained, which ends the loop; each partial read is appended
    // by its own count.
    while (size_t got = fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, got);
    const int status = pclose(pipe);
    if (output)
        *output = text;
    // A run ended by a signal answers -1, which matches none of the expected exit codes 0, 1 or 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RecordsTool, EncodesDecodesAndDumps)
{
    PlayerFolderRig rig;
    const std::string plain = fixtures::profilesXml(fixtures::profileXml(2, "<player name=\"Ada\"/>"));
    rig.write("plain.xml", plain);
    const std::string profiles = rig.file("profiles.dat").string();
    // encode takes the plain text on standard input, fed here by a shell redirection.
    ASSERT_EQ(run("encode " + profiles + " < " + rig.file("plain.xml").string()), 0);
    // The stored bytes must differ from the plain text, and decode must then give it back byte for
    // byte.
    EXPECT_NE(rig.read("profiles.dat"), plain);
    std::string decoded;
    ASSERT_EQ(run("decode " + profiles, &decoded), 0);
    EXPECT_EQ(decoded, plain);

    rig.write("highscores.dat",
              fixtures::highscoreEntry("brisk", "Ada", 301.25f, 120, 2) + fixtures::emptyHighscores(909));
    std::string dump;
    ASSERT_EQ(run("dump " + rig.file("highscores.dat").string(), &dump), 0);
    EXPECT_NE(dump.find("Ada"), std::string::npos);
    EXPECT_NE(dump.find("301.250"), std::string::npos);

    rig.write("short.dat", fixtures::emptyHighscores(10));
    // A file of only 10 entries is refused with exit 1; an unknown command gets exit 2.
    EXPECT_EQ(run("dump " + rig.file("short.dat").string()), 1);
    EXPECT_EQ(run("decode " + rig.file("missing.dat").string()), 1);
    EXPECT_EQ(run("frobnicate x"), 2);
}

TEST(RecordsTool, RefusesWhatIsNoProfileAndCountsTheEntriesOfAFreshFile)
{
    PlayerFolderRig rig;
    rig.write("noise.dat", std::string("\x01\x02\x03") + " plainly no profile");
    rig.write("plain.xml", fixtures::profilesXml("")); // never scrambled: unscrambling makes it noise
    rig.write("highscores.dat", fixtures::emptyHighscores());
    rig.write("words.txt", "kart = brisk\n");
    rig.write("settings.xml", "<?xml version=\"1.0\" ?><settings version=\"0.4\"/>");
    // A profiles root carrying version 1.1 must be refused on encode.
    rig.write("newer.xml", fixtures::profilesXml("", " version=\"1.1\""));
    const std::string profiles = rig.file("profiles.dat").string();
    const std::string cases[] = {
        "decode " + rig.file("noise.dat").string(),
        "decode " + rig.file("plain.xml").string(),
        "decode " + rig.file("highscores.dat").string(),
        "encode " + profiles + " < " + rig.file("words.txt").string(),
        "encode " + profiles + " < " + rig.file("settings.xml").string(),
        "encode " + profiles + " < " + rig.file("newer.xml").string(),
    };
    for (const std::string& arguments : cases) {
        std::string output;
        EXPECT_EQ(run(arguments, &output), 1) << arguments;
        EXPECT_EQ(output, "") << arguments;
    }
    // None of the three refused encodes may leave profiles.dat behind.
    EXPECT_FALSE(std::filesystem::exists(profiles)) << "a refused text is never written";

    std::string dump;
    ASSERT_EQ(run("dump " + rig.file("highscores.dat").string(), &dump), 0);
    // 910 entries in 91 tables is 10 entries per table.
    EXPECT_EQ(dump, "0 of 910 entries filled in 91 tables\n");
}

// What is no file is refused before it is opened (a FIFO would hang the
// tool); a profile text the game would refuse for its size is not written;
// a highscore file of zeros is no highscore file.
TEST(RecordsTool, RefusesFifosOversizedProfilesAndZeros)
{
    PlayerFolderRig rig;
    // mkfifo does not create folders, so the rig's folder must exist first.
    std::filesystem::create_directories(rig.folder());
    ASSERT_EQ(mkfifo(rig.file("fifo").c_str(), 0600), 0);
    // 5u << 20 is 5242880 characters of date, enough to make the text too large to write.
    const std::string big = fixtures::profilesXml(fixtures::profileXml(
        0, "<player name=\"Ada\"/><creation><date>" + std::string(5u << 20, 'x') + "</date></creation>"));
    rig.write("big.xml", big);
    rig.write("zeros.dat", std::string(18200, '\0'));
    const std::string profiles = rig.file("profiles.dat").string();
    // Each of the four runs must exit 1 and print nothing on standard output.
    for (const std::string& arguments :
         {"decode " + rig.file("fifo").string(), "dump " + rig.file("fifo").string(),
          "encode " + profiles + " < " + rig.file("big.xml").string(), "dump " + rig.file("zeros.dat").string()}) {
        std::string output;
        EXPECT_EQ(run(arguments, &output), 1) << arguments;
        EXPECT_EQ(output, "") << arguments;
    }
    EXPECT_FALSE(std::filesystem::exists(profiles));
}

} // namespace
