// The lwo2 program on what a user may hand it: a sound object dumps with
// exit 0; a damaged one dumps as far as it goes and exits 1 naming the
// damage; a directory, a FIFO, a device, a huge file or one that is no object
// is refused with its real cause, without being read whole.
#include "tools/lib/Lwo2Writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string program()
{
    const char* dir = std::getenv("VORLUND_BINARY_DIR");
    return (fs::path(dir ? dir : ".") / "bin" / "lwo2").string();
}

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class Lwo2Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vorlund_lwo2_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The exit status and what the program printed on standard error.
    int run(const std::string& arguments, std::string& errors)
    {
        const fs::path log = m_dir / "stderr.txt";
        const std::string command = "'" + program() + "' " + arguments + " >/dev/null 2>'" + log.string() + "'";
        const int status = std::system(command.c_str());
        std::ifstream in(log);
        errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string quoted(const fs::path& p) const { return "'" + p.string() + "'"; }

    fs::path m_dir;
};

} // namespace

TEST_F(Lwo2Program, DumpExitsByWhatTheFileIs)
{
    writeFile(m_dir / "cube.lwo", lwo2Cube());
    std::vector<uint8_t> cut = lwo2Cube();
    cut.resize(cut.size() - 5);
    writeFile(m_dir / "cut.lwo", cut);
    std::vector<uint8_t> unformed = lwo2Cube();
    unformed[0] = 'X';
    writeFile(m_dir / "unformed.lwo", unformed);
    fs::create_directory(m_dir / "folder.lwo");
    ASSERT_EQ(mkfifo((m_dir / "fifo.lwo").c_str(), 0600), 0);
    // Sparse: the size costs no disk and, refused by its size or its first
    // bytes, no reading.
    fs::resize_file((writeFile(m_dir / "huge.lwo", {}), m_dir / "huge.lwo"), uint64_t(3) << 30);
    fs::resize_file((writeFile(m_dir / "zeros.lwo", {}), m_dir / "zeros.lwo"), uint64_t(64) << 20);
    const struct {
        std::string arguments;
        int status;
        const char* says; // "" for nothing on standard error
    } cases[] = {
        {"dump " + quoted(m_dir / "cube.lwo"), 0, ""},
        {"dump " + quoted(m_dir / "cut.lwo"), 1, "cut.lwo: damaged: SURF 42 at 266: truncated, 37 bytes left"},
        {"dump " + quoted(m_dir / "unformed.lwo"), 1, "not an LWO2 object: it starts with \"XORM\""},
        {"dump " + quoted(m_dir / "folder.lwo"), 1, "folder.lwo: is a directory"},
        {"dump " + quoted(m_dir / "fifo.lwo"), 1, "fifo.lwo: is a FIFO, not a regular file"},
        {"dump /dev/zero", 1, "/dev/zero: is a device, not a regular file"},
        {"dump " + quoted(m_dir / "huge.lwo"), 1, "huge.lwo: is too large: 3221225472 bytes"},
        {"dump " + quoted(m_dir / "zeros.lwo"), 1, "zeros.lwo: not an LWO2 object: it starts with \"\\x00"},
        {"dump " + quoted(m_dir / "missing.lwo"), 1, "missing.lwo: no such file"},
        {"build " + quoted(m_dir / "folder.lwo") + " " + quoted(m_dir / "out.lwo"), 1, "folder.lwo: is a directory"},
    };
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(run(c.arguments, errors), c.status) << c.arguments << "\n" << errors;
        if (*c.says)
            EXPECT_NE(errors.find(c.says), std::string::npos) << c.arguments << "\n" << errors;
        else
            EXPECT_EQ(errors, "") << c.arguments;
    }
}
