/*
 * Turns the outcome of reading a player file at start-up into notices and a hold on saving.
 * refused runs once per failed read and sets m_held when the file must not be overwritten; save
 * then refuses to write.
 */
#include "game/app/PlayerFileState.h"

#include "game/app/Notices.h"

void PlayerFileState::refused(const char* name, const std::string& path, FileRead read, const std::string& why)
{
    // Cleared first so a missing or unreadable file reports no copy left from an earlier call.
    m_damagedCopy.clear();
    Notice notice;
    notice.name = name;
    notice.path = path;
    switch (read) {
    case FileRead::Missing:
        // A missing file is no problem worth telling: no notice, and saving stays allowed.
        return;
    case FileRead::Unreadable:
        m_held = true;
        notice.kind = Notice::Kind::Unreadable;
        notice.why = why;
        break;
    case FileRead::Read:
    case FileRead::TooLarge:
        notice.kind = Notice::Kind::Damaged;
        if (keepBackup(path, &m_damagedCopy, &notice.why))
            notice.copy = m_damagedCopy;
        else
            m_held = true; // the only copy of what the player had
        break;
    }
    postNotice(std::move(notice));
}

bool PlayerFileState::save(const char* name, const std::string& path, const std::string& bytes) const
{
    // Held back: returns false without a notice, since refused already told.
    if (m_held)
        return false;
    Notice notice;
    if (replaceFile(path, bytes.data(), bytes.size(), &notice.why))
        return true;
    notice.kind = Notice::Kind::NotSaved;
    notice.name = name;
    notice.path = path;
    postNotice(std::move(notice));
    return false;
}
