#pragma once
// What the player is told over the menu when something is wrong with his own
// files or with the game's data, but the game can still be played: a player
// file found damaged (and where its copy was kept), one that cannot be read
// at all, a save that failed, a level or kart whose files are missing.
// Whoever finds the problem posts a notice here, at any time (the settings
// load before anything can be shown); the menu shows what is pending over
// the next screen it brings up. Each notice also goes to standard error.
#include <string>
#include <vector>

struct Notice {
    enum class Kind {
        Damaged,     // a player file could not be read as one; copy: where it was kept,
                     // empty when it could not be kept (why says why)
        Unreadable,  // a player file cannot be read at all (why); it is left as it is
        NotSaved,    // a save failed (why); the old file stays
        DataMissing, // a level or kart of config.xml whose file the data lacks
    };
    Kind kind = Kind::Damaged;
    std::string name; // the player file's name ("profiles.dat"), or the level's or kart's
    std::string path; // the player file's path, or the missing data file
    std::string copy;
    std::string why;
};

// Posts a notice. A failed save is told once per cause in a run (a full disk
// fails every save after it alike), and not at all once the start has said
// that the player folder cannot be written.
void postNotice(Notice notice);
bool noticesPending();
// The pending notices, oldest first; they are no longer pending.
std::vector<Notice> takeNotices();
// Start-up has told the player that nothing will be saved.
void noteSavesKnownToFail();
// Forgets every notice and every cause told (tests).
void clearNotices();
