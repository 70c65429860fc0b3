// lwo2: looks into and makes LightWave LWO2 objects.
//
//   lwo2 dump FILE          the chunk and sub-chunk tree with sizes and counts;
//                           exits 1 when the object is cut short or
//                           contradicts itself, after showing what it holds
//   lwo2 build DESC OUT.lwo an object from a text description (see
//                           tools/lib/Lwo2Tools.h for the statements)
#include "tools/lib/HostFile.h"
#include "tools/lib/Lwo2Tools.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// An object is read whole, as the engine reads it, and no archive entry can
// hold more than this.
constexpr uint64_t kMaxObjectBytes = 0x7FFFFFFF;
// A description is a few lines a layer, point and face.
constexpr uint64_t kMaxDescriptionBytes = 256u << 20;

int usage()
{
    std::fprintf(stderr, "usage: lwo2 dump FILE\n       lwo2 build DESC OUT.lwo\n");
    return 2;
}

int dump(const char* path)
{
    std::vector<uint8_t> bytes;
    std::string why;
    // The header decides before the rest is read: a file that is no object
    // costs twelve bytes, whatever its size.
    if (!readHostFile(path, bytes, why, kMaxObjectBytes, 12, lwo2LooksLikeObject)) {
        std::fprintf(stderr, "lwo2: %s: %s\n", path, why.c_str());
        return 1;
    }
    std::vector<std::string> damage;
    std::fputs(lwo2Dump(bytes, &damage).c_str(), stdout);
    for (const std::string& problem : damage)
        std::fprintf(stderr, "lwo2: %s: damaged: %s\n", path, problem.c_str());
    return damage.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    if (command == "dump" && argc == 3)
        return dump(argv[2]);
    if (command == "build" && argc == 4) {
        std::vector<uint8_t> text;
        std::string error;
        if (!readHostFile(argv[2], text, error, kMaxDescriptionBytes)) {
            std::fprintf(stderr, "lwo2: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        std::vector<uint8_t> bytes;
        if (!lwo2Build(std::string(text.begin(), text.end()), bytes, error)) {
            std::fprintf(stderr, "lwo2: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        std::ofstream out(argv[3], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "lwo2: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    return usage();
}
