// Feeds arbitrary bytes to the highscore reader as highscores.dat.
#include "game/menu/Highscores.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Highscores scores("/nonexistent/highscores.dat");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (scores.parse(bytes)) {
        // Every time it holds is the empty marker or a time (above 0 for a
        // race), so that a real result can still enter every table.
        for (int t = 0; t < Highscores::kTables; ++t)
            for (int32_t e = 0; e < HighscoreTable::kEntries; ++e) {
                const HighscoreEntry& entry = scores.tableAt(t).entry(e);
                if (!entry.isEmpty() &&
                    !(t == 0 ? HighscoreEntry::isTime(entry.time) : HighscoreEntry::isRaceTime(entry.time)))
                    __builtin_trap();
            }
        // A file that loads writes back to the same bytes, with
        // non-positive lengths as zero; it has no tail behind the last table.
        if (scores.serialize().size() > bytes.size())
            __builtin_trap();
        Highscores again("/nonexistent/highscores.dat");
        if (!again.parse(scores.serialize()) || again.serialize() != scores.serialize())
            __builtin_trap();
    }
    return 0;
}
