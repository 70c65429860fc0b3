#pragma once
// What start-up found of one player file, and its saves. A file that was read
// but is damaged is kept aside (the player is told where) and replaced by
// fresh records. A file that could not be read at all (no permission, not a
// regular file), or a damaged one that could not be kept aside, is left as
// it is: the game runs on fresh records without saving over it, and says so.
#include "platform/files/PlayerFiles.h"

#include <string>

class PlayerFileState {
public:
    // The start-up read of path gave no usable records: read says how it
    // went, why its reason; Read means the bytes were refused as damaged.
    void refused(const char* name, const std::string& path, FileRead read, const std::string& why);
    // Writes the file unless saving is held back. A failed save is told.
    bool save(const char* name, const std::string& path, const std::string& bytes) const;

    // Where the damaged file was kept; empty when none was.
    const std::string& damagedCopy() const { return m_damagedCopy; }
    // Saving is held back for this run, so the file is not replaced.
    bool held() const { return m_held; }

private:
    std::string m_damagedCopy;
    bool m_held = false;
};
