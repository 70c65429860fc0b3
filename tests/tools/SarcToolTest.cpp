// The sarc program end to end: pack a folder, list it, extract it again, and
// refuse bad input with a non-zero exit; a drive stands on disk as a folder of
// its letter, so the game's own archive unpacks and packs back to the same
// entries; start without the libraries it does not use.
#include "engine/core/archive/ArchiveFile.h"
#include "engine/core/io/DiskFile.h"
#include "tools/lib/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string sarcProgram()
{
    const char* dir = std::getenv("VORLUND_BINARY_DIR");
    return (fs::path(dir ? dir : ".") / "bin" / "sarc").string();
}

// What the program prints on stdout and stderr, run with `environment`.
std::string output(const std::string& environment, const std::string& arguments)
{
    std::string text;
    FILE* pipe = popen((environment + " '" + sarcProgram() + "' " + arguments + " 2>&1").c_str(), "r");
    if (!pipe)
        return text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    pclose(pipe);
    return text;
}

int run(const std::string& arguments)
{
    const int status = std::system((sarcProgram() + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry of the archive at `path` with its unpacked size, as the game's
// reader sees them; empty when it does not mount.
std::map<std::string, uint32_t> entrySizes(const fs::path& path)
{
    std::map<std::string, uint32_t> sizes;
    ArchiveFile archive;
    DiskFile disk("");
    if (!archive.mount(disk, path.string().c_str()))
        return sizes;
    for (int32_t i = 0; i < archive.entries().size; ++i)
        sizes[archive.entries().data[i].name] = archive.entries().data[i].unpackedSize;
    return sizes;
}

class SarcTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder of its own: other checkouts run these tests at the same time.
        std::string pattern = (fs::temp_directory_path() / "vorlund_sarc_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string quoted(const fs::path& p) const { return "'" + p.string() + "'"; }

    fs::path m_dir;
};

} // namespace

TEST_F(SarcTool, PacksListsAndExtractsAFolderInBothVersions)
{
    std::vector<uint8_t> text;
    for (int i = 0; i < 20000; ++i)
        text.push_back(uint8_t("kart track\n"[i % 11]));
    std::vector<uint8_t> noise(3000);
    uint32_t state = 1;
    for (uint8_t& b : noise)
        b = uint8_t((state = state * 1103515245u + 12345u) >> 24);
    const fs::path in = m_dir / "in";
    writeFile(in / "config.xml", text);
    writeFile(in / "Levels" / "Track1" / "noise.bin", noise);
    writeFile(in / "empty.dat", {});

    for (const char* version : {"0", "1"}) {
        const fs::path archive = m_dir / (std::string("data") + version + ".sar");
        const fs::path out = m_dir / (std::string("out") + version);
        ASSERT_EQ(run("pack " + quoted(archive) + " " + quoted(in) + " --version " + version), 0);
        EXPECT_EQ(run("list " + quoted(archive)), 0);
        ASSERT_EQ(run("extract " + quoted(archive) + " " + quoted(out)), 0);
        EXPECT_EQ(readFile(out / "config.xml"), text);
        EXPECT_EQ(readFile(out / "Levels" / "Track1" / "noise.bin"), noise);
        EXPECT_TRUE(fs::exists(out / "empty.dat"));
        const std::vector<uint8_t> bytes = readFile(archive);
        ASSERT_GE(bytes.size(), 8u);
        EXPECT_EQ(bytes[7], uint8_t(version[0] - '0'));
    }
}

TEST_F(SarcTool, OneLetterFolderPacksAsItsDrive)
{
    const fs::path in = m_dir / "in";
    writeFile(in / "D" / "Zoprax9" / "menu" / "Texts.xml", {'<', '/', '>'});
    writeFile(in / "config.xml", {'c'});
    writeFile(in / "d" / "lower.txt", {'l'});
    writeFile(in / "Dx" / "long.txt", {'x'});
    writeFile(in / "E", {'e'});
    const fs::path archive = m_dir / "data.sar";
    ASSERT_EQ(run("pack " + quoted(archive) + " " + quoted(in)), 0);
    const std::map<std::string, uint32_t> expected = {
        {"D:\\Zoprax9\\menu\\Texts.xml", 3}, {"Dx\\long.txt", 1}, {"E", 1}, {"config.xml", 1}, {"d\\lower.txt", 1}};
    EXPECT_EQ(entrySizes(archive), expected);

    const fs::path out = m_dir / "out";
    ASSERT_EQ(run("extract " + quoted(archive) + " " + quoted(out)), 0);
    EXPECT_EQ(readFile(out / "D" / "Zoprax9" / "menu" / "Texts.xml"), (std::vector<uint8_t>{'<', '/', '>'}));
    const fs::path again = m_dir / "again.sar";
    ASSERT_EQ(run("pack " + quoted(again) + " " + quoted(out)), 0);
    EXPECT_EQ(entrySizes(again), expected);
}

TEST_F(SarcTool, GameArchiveUnpacksAndPacksBackToTheSameEntries)
{
    const char* binary = std::getenv("VORLUND_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    const fs::path game = fs::path(binary) / "bin" / "data.sar";
    const std::map<std::string, uint32_t> entries = entrySizes(game);
    ASSERT_FALSE(entries.empty()) << game;
    ASSERT_TRUE(entries.count("D:\\Zoprax9\\menu\\Texts.xml")) << "the data set names files by drive";

    const fs::path out = m_dir / "out";
    ASSERT_EQ(run("extract " + quoted(game) + " " + quoted(out)), 0);
    const fs::path again = m_dir / "again.sar";
    ASSERT_EQ(run("pack " + quoted(again) + " " + quoted(out)), 0);
    EXPECT_EQ(entrySizes(again), entries);
}

TEST_F(SarcTool, RefusesBadInputWithANonZeroExit)
{
    writeFile(m_dir / "short.sar", {'S', 'A', 'R', 'C', 0, 0});
    writeFile(m_dir / "notes.txt", {'h', 'i'});
    ArchiveWriter writer;
    writer.addEntry("..\\escaped.txt", {'x'}, 0);
    writer.addEntry("safe.txt", {'y'}, 0);
    writeFile(m_dir / "escape.sar", writer.build(0));
    // "D\\x" would unpack as the folder D, which packs as the drive D:.
    ArchiveWriter driveless;
    driveless.addEntry("D\\x.txt", {'x'}, 0);
    driveless.addEntry("D:\\y.txt", {'y'}, 0);
    writeFile(m_dir / "driveless.sar", driveless.build(0));
    // Two host files for one entry: the drive's plain folder and its old spelling.
    writeFile(m_dir / "twice" / "D" / "x.txt", {'1'});
    writeFile(m_dir / "twice" / "D:" / "x.txt", {'2'});

    const std::string cases[] = {
        "",
        "frobnicate",
        "pack " + quoted(m_dir / "x.sar"),
        "pack " + quoted(m_dir / "x.sar") + " " + quoted(m_dir / "missing"),
        "pack " + quoted(m_dir / "x.sar") + " " + quoted(m_dir) + " --version 2",
        "pack " + quoted(m_dir / "x.sar") + " " + quoted(m_dir / "twice"),
        "list " + quoted(m_dir / "missing.sar"),
        "list " + quoted(m_dir / "short.sar"),
        "list " + quoted(m_dir / "notes.txt"),
        "extract " + quoted(m_dir / "escape.sar") + " " + quoted(m_dir / "out"),
        "extract " + quoted(m_dir / "driveless.sar") + " " + quoted(m_dir / "drive"),
    };
    for (const std::string& arguments : cases)
        EXPECT_NE(run(arguments), 0) << arguments;
    // The unsafe name is skipped; the rest of the archive still comes out.
    EXPECT_FALSE(fs::exists(m_dir / "escaped.txt"));
    EXPECT_TRUE(fs::exists(m_dir / "out" / "safe.txt"));
    EXPECT_FALSE(fs::exists(m_dir / "drive" / "D" / "x.txt"));
    EXPECT_TRUE(fs::exists(m_dir / "drive" / "D" / "y.txt"));
}

// Links already standing in the target folder lead outside it: a link in
// an entry's place is replaced by the entry's file, as is a second name of
// a file elsewhere, and a link standing for a folder is refused. Nothing
// outside the target is written.
TEST_F(SarcTool, ExtractNeverWritesThroughALink)
{
    writeFile(m_dir / "in" / "a.txt", {'a'});
    writeFile(m_dir / "in" / "b.txt", {'b'});
    writeFile(m_dir / "in" / "sub" / "c.txt", {'c'});
    writeFile(m_dir / "in" / "d.txt", {'d'});
    ASSERT_EQ(run("pack " + quoted(m_dir / "a.sar") + " " + quoted(m_dir / "in")), 0);
    const std::vector<uint8_t> precious{'k', 'e', 'e', 'p'};
    writeFile(m_dir / "outside" / "target.txt", precious);
    const fs::path out = m_dir / "out";
    fs::create_directories(out);
    fs::create_symlink("../outside/target.txt", out / "a.txt");
    fs::create_hard_link(m_dir / "outside" / "target.txt", out / "b.txt");
    fs::create_directory_symlink("../outside", out / "sub");
    const std::string said = output("", "extract " + quoted(m_dir / "a.sar") + " " + quoted(out));
    EXPECT_NE(said.find("cannot write sub/c.txt: sub is a symbolic link"), std::string::npos) << said;
    EXPECT_NE(run("extract " + quoted(m_dir / "a.sar") + " " + quoted(out)), 0);
    EXPECT_EQ(readFile(m_dir / "outside" / "target.txt"), precious);
    EXPECT_FALSE(fs::exists(m_dir / "outside" / "c.txt"));
    EXPECT_FALSE(fs::is_symlink(out / "a.txt"));
    EXPECT_EQ(readFile(out / "a.txt"), std::vector<uint8_t>{'a'});
    EXPECT_EQ(readFile(out / "b.txt"), std::vector<uint8_t>{'b'});
    EXPECT_EQ(readFile(out / "d.txt"), std::vector<uint8_t>{'d'});
    // No half-written file is left beside them.
    for (const fs::directory_entry& e : fs::directory_iterator(out))
        EXPECT_EQ(e.path().filename().string().rfind(".sarc-", 0), std::string::npos) << e.path();
}

// Entry names are the archive's bytes: control characters in them (C0, DEL,
// C1 in UTF-8 such as C2 9B, which a terminal takes as the start of a
// command, or C1 as a bare byte) are shown escaped and never become file
// names; the other entries still come out.
TEST_F(SarcTool, ControlCharactersInNamesAreEscapedAndNotExtracted)
{
    const struct {
        std::string name;
        std::string shown;
    } refused[] = {
        {"red\x1b[31m.txt", "\"red\\x1B[31m.txt\""},
        {"bell\x07.txt", "\"bell\\x07.txt\""},
        {"csi\xc2\x9b" "31m.txt", "\"csi\\xC2\\x9B31m.txt\""},
        {"bare\x9b" "31m.txt", "\"bare\\x9B31m.txt\""},
    };
    ArchiveWriter writer;
    for (const auto& r : refused)
        writer.addEntry(r.name, {'x'}, 0);
    writer.addEntry("plain.txt", {'z'}, 0);
    writer.addEntry("K\xc3\xbcrbis.txt", {'k'}, 0); // U+00FC, printable
    writeFile(m_dir / "names.sar", writer.build(0));
    const std::string listed = output("", "list " + quoted(m_dir / "names.sar"));
    for (const auto& r : refused)
        EXPECT_NE(listed.find(r.shown), std::string::npos) << listed;
    EXPECT_NE(listed.find("  plain.txt\n"), std::string::npos) << listed;
    for (const char* control : {"\x1b", "\x07", "\xc2\x9b", "\x9b"})
        EXPECT_EQ(listed.find(control), std::string::npos) << listed;

    const fs::path out = m_dir / "out";
    const std::string said = output("", "extract " + quoted(m_dir / "names.sar") + " " + quoted(out));
    for (const auto& r : refused)
        EXPECT_NE(said.find("skipping " + r.shown + ": its name holds control characters"), std::string::npos)
            << said;
    for (const char* control : {"\x1b", "\x07", "\xc2\x9b", "\x9b"})
        EXPECT_EQ(said.find(control), std::string::npos) << said;
    EXPECT_NE(run("extract " + quoted(m_dir / "names.sar") + " " + quoted(out)), 0);
    std::set<std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(out))
        files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"plain.txt", "K\xc3\xbcrbis.txt"}));
}

// A folder whose file names hold control characters is refused by pack,
// naming the file escaped, rather than packed into entries that extract
// would then refuse.
TEST_F(SarcTool, PackRefusesNamesWithControlCharacters)
{
    for (const std::string leaf : {"csi\xc2\x9b" "31m.txt", "bare\x9b.txt", "tab\t.txt", "esc\x1b.txt"}) {
        SCOPED_TRACE(leaf);
        const fs::path in = m_dir / "in";
        fs::remove_all(in);
        writeFile(in / "plain.txt", {'p'});
        writeFile(in / "sub" / leaf, {'x'});
        const fs::path archive = m_dir / "x.sar";
        const std::string said = output("", "pack " + quoted(archive) + " " + quoted(in));
        EXPECT_NE(said.find("its name holds control characters"), std::string::npos) << said;
        for (const char* control : {"\x1b", "\t", "\xc2\x9b", "\x9b"})
            EXPECT_EQ(said.find(control), std::string::npos) << said;
        EXPECT_NE(run("pack " + quoted(archive) + " " + quoted(in)), 0);
        EXPECT_FALSE(fs::exists(archive));
    }
}

// An archive that is a directory, a FIFO or a device, and a file too large
// for an entry, are named as such, before anything is read whole.
TEST_F(SarcTool, NamesWhatIsWrongWithTheFilesItIsGiven)
{
    ASSERT_EQ(mkfifo((m_dir / "fifo.sar").c_str(), 0600), 0);
    writeFile(m_dir / "tree" / "huge.bin", {});
    // Sparse: refused by its size, it costs no disk and no reading.
    fs::resize_file(m_dir / "tree" / "huge.bin", uint64_t(3) << 30);
    const struct {
        std::string arguments;
        std::string says;
    } cases[] = {
        {"list " + quoted(m_dir), m_dir.string() + ": is a directory"},
        {"list " + quoted(m_dir / "fifo.sar"), "fifo.sar: is a FIFO, not a regular file"},
        {"extract /dev/zero " + quoted(m_dir / "out"), "/dev/zero: is a device, not a regular file"},
        {"list " + quoted(m_dir / "missing.sar"), "missing.sar: no such file"},
        {"pack " + quoted(m_dir / "x.sar") + " " + quoted(m_dir / "tree"), "huge.bin: is too large: 3221225472 bytes"},
    };
    for (const auto& c : cases) {
        const std::string said = output("", c.arguments);
        EXPECT_NE(said.find(c.says), std::string::npos) << c.arguments << "\n" << said;
        EXPECT_NE(run(c.arguments), 0) << c.arguments;
    }
    EXPECT_FALSE(fs::exists(m_dir / "x.sar"));
}

TEST_F(SarcTool, StartsWithoutTheDisplaySoundAndGuiLibraries)
{
    // The dynamic loader lists what it would load at start-up, and stops.
    const std::string loaded = output("LD_TRACE_LOADED_OBJECTS=1", "");
    ASSERT_NE(loaded.find("libc.so"), std::string::npos) << loaded;
    for (const char* library : {"libSDL2", "libGL.so", "libGLEW", "libFAudio", "libCEGUI", "libpng"})
        EXPECT_EQ(loaded.find(library), std::string::npos) << library << " in\n" << loaded;
}
