#pragma once
// The player's own files (settings, profiles, highscores) live in one folder
// outside the game's data: $VORLUND_HOME when set, else $XDG_DATA_HOME/vorlund
// when that is an absolute path, else ~/.local/share/vorlund. Only this
// module knows where that is. Saves replace a file whole: the bytes go to a
// temporary file beside it, are flushed to disk and renamed over the old
// one, so a crash mid-save leaves either the old file or the new one, never
// a torn one.
#include <cstddef>
#include <string>

// The files the game keeps in the player folder.
constexpr const char* kPlayerFileNames[] = {"settings.xml", "profiles.dat", "highscores.dat"};

// The player folder, without a trailing separator. It may not exist yet.
// Empty when no absolute folder can be found (no VORLUND_HOME, and neither
// XDG_DATA_HOME, HOME nor the user database names an absolute one): a
// relative folder would follow wherever the game was started from.
std::string playerFolder();
// The full path of one player file in that folder; empty without a folder.
std::string playerFilePath(const char* name);

// How reading a whole file went.
enum class FileRead {
    Read,
    Missing,    // no such file
    Unreadable, // there is something, but it cannot be read: no permission,
                // not a regular file (a folder, a FIFO, a device), an I/O error
    TooLarge,   // larger than the caller allows
};
// Reads a whole file. Anything that is not a regular file is refused before
// it is opened for reading (a FIFO would block the reader for ever). why,
// when given, gets the reason of anything but Read in words ("it is not a
// regular file", "Permission denied").
FileRead readFile(const std::string& path, std::string& bytes, size_t maxBytes, std::string* why = nullptr);
// readFile's Read as a truth value.
bool readWholeFile(const std::string& path, std::string& bytes, size_t maxBytes);
// Writes bytes to path by write-then-rename, creating the folder first when
// needed. False, with the old file untouched and the reason in why, when any
// step fails.
bool replaceFile(const std::string& path, const void* bytes, size_t count, std::string* why = nullptr);
// Keeps a file that failed to load beside it, under the first free name of
// path + ".bak", ".bak.2", ... ".bak.10": every damaged copy is kept, the
// oldest first. Ten are plenty for a player to notice; when all are taken
// the newest damaged copy replaces the tenth, so the first nine stay.
// False when there was nothing to keep or the rename failed (the reason in
// why); the name of the copy goes to kept when given.
bool keepBackup(const std::string& path, std::string* kept = nullptr, std::string* why = nullptr);
constexpr int kKeptDamagedCopies = 10;

// Whether the player folder can be written: creates it when missing and
// writes a probe file with the longest name a save uses. False with the
// reason (a sentence fragment such as "it is not a folder" or "Permission
// denied") when it cannot.
bool playerFolderWritable(std::string& why);
// Removes the temporary files that saves killed halfway left in the player
// folder, once they are older than a save can take. Answers how many.
int removeStaleTemporaries();
bool fileExists(const std::string& path);
// Why a file cannot be read: empty for a regular file that can be opened;
// else "it is missing", "it is a folder", "it is not a regular file" or the
// system's reason ("Permission denied", "Too many levels of symbolic links").
std::string fileProblem(const std::string& path);
