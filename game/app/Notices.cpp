/*
 * Gathers problem notices in one process-wide board. postNotice prints each notice to standard
 * error at once and keeps it until the menu calls takeNotices. Repeated save failures with the
 * same reason are printed and kept only once per run, and none at all after noteSavesKnownToFail.
 */
#include "game/app/Notices.h"

#include <cstdio>
#include <set>

namespace {

struct Board {
    std::vector<Notice> pending;
    std::set<std::string> savesTold;
    bool savesKnownToFail = false;
};

Board& board()
{
    // One board for the whole process, made on first use, so notices can be posted before anything
    // else is set up.
    static Board b;
    return b;
}

void say(const Notice& n)
{
    switch (n.kind) {
    case Notice::Kind::Damaged:
        // An empty copy means keeping the damaged file aside failed; why then holds that failure.
        if (n.copy.empty())
            std::fprintf(stderr, "vorlund: %s is damaged and no copy of it could be kept (%s); it is left as it is "
                                 "and not saved\n", n.path.c_str(), n.why.c_str());
        else
            std::fprintf(stderr, "vorlund: %s is damaged; it was kept as %s\n", n.path.c_str(), n.copy.c_str());
        break;
    case Notice::Kind::Unreadable:
        std::fprintf(stderr, "vorlund: %s cannot be read (%s); it is left as it is and not saved\n", n.path.c_str(),
                     n.why.c_str());
        break;
    case Notice::Kind::NotSaved:
        std::fprintf(stderr, "vorlund: %s could not be saved (%s); the old file stays\n", n.path.c_str(),
                     n.why.c_str());
        break;
    case Notice::Kind::DataMissing:
        std::fprintf(stderr, "vorlund: \"%s\" of config.xml cannot be played: its file \"%s\" is missing from the "
                             "game's data\n", n.name.c_str(), n.path.c_str());
        break;
    }
}

} // namespace

void postNotice(Notice notice)
{
    Board& b = board();
    // insert reports false for a reason already told, so a second save failing for the same reason
    // is neither printed nor kept.
    if (notice.kind == Notice::Kind::NotSaved &&
        (b.savesKnownToFail || !b.savesTold.insert(notice.why).second))
        return;
    say(notice);
    b.pending.push_back(std::move(notice));
}

bool noticesPending()
{
    return !board().pending.empty();
}

std::vector<Notice> takeNotices()
{
    std::vector<Notice> taken;
    // The swap empties the board's list, so each notice is handed out once.
    taken.swap(board().pending);
    return taken;
}

void noteSavesKnownToFail()
{
    board().savesKnownToFail = true;
}

void clearNotices()
{
    // The whole board is replaced, which also forgets the reasons told and the saves-known-to-fail
    // flag.
    board() = Board();
}
