#include "game/app/GuiResourceProvider.h"

#include "engine/core/io/Stream.h"

#include <CEGUI/Exceptions.h>
#include <CEGUI/String.h>

#include <cctype>

namespace {

bool endsWithNoCase(const std::string& name, const char* tail)
{
    const std::string t = tail;
    if (name.size() < t.size())
        return false;
    for (size_t i = 0; i < t.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - t.size() + i])) != t[i])
            return false;
    return true;
}

// The GUI library's JPEG decoder reads on past the end of its buffer when a
// file stops short of what its markers promise. A JPEG whose header segments
// all lie within the file and which ends in its end marker never sends the
// decoder past the end; anything else is refused as damaged first.
bool jpegFramingSound(const uint8_t* data, size_t size)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8 || data[size - 2] != 0xFF || data[size - 1] != 0xD9)
        return false;
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF)
            return false;
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length follows
            at += 2;
            continue;
        }
        if (marker == 0xD8 || marker == 0xD9)
            return false;
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
        if (length < 2 || length > size - at - 2)
            return false;
        if (marker == 0xDA) // the scan: entropy-coded data up to the end marker
            return true;
        at += 2 + length;
    }
    return false;
}

} // namespace

GuiResourceProvider::GuiResourceProvider(Stream* fileSystem) : m_file(fileSystem ? fileSystem->clone() : nullptr)
{
}

GuiResourceProvider::~GuiResourceProvider() = default;

void GuiResourceProvider::loadRawDataContainer(const CEGUI::String& fileName, CEGUI::RawDataContainer& output,
                                               const CEGUI::String& resourceGroup)
{
    const std::string path = std::string(kFolder) + fileName.c_str();
    const CEGUI::String shownPath(reinterpret_cast<const CEGUI::utf8*>(path.c_str()));
    m_lastFile = fileName.c_str();
    m_lastOutcome = Outcome::Read;
    if (!m_file || !m_file->openRead(path.c_str())) {
        // The archive lists an entry it could not unpack: damaged, not missing.
        m_lastOutcome = m_file && m_file->exists(path.c_str()) ? Outcome::Damaged : Outcome::Missing;
        CEGUI_THROW(CEGUI::InvalidRequestException(
            "GuiResourceProvider::loadRawDataContainer - "
            + CEGUI::String(m_lastOutcome == Outcome::Damaged ? "Damaged file " : "Couldn't open ") + shownPath));
    }
    const uint32_t size = m_file->length;
    uint8_t* buffer = size <= kMaxFileSize ? new uint8_t[size ? size : 1] : nullptr;
    if (!buffer || m_file->read(buffer, size) != size ||
        ((endsWithNoCase(m_lastFile, ".jpg") || endsWithNoCase(m_lastFile, ".jpeg")) &&
         !jpegFramingSound(buffer, size))) {
        delete[] buffer;
        m_file->close();
        m_lastOutcome = Outcome::Damaged;
        CEGUI_THROW(CEGUI::InvalidRequestException("GuiResourceProvider::loadRawDataContainer - Couldn't read "
                                                   + shownPath));
    }
    m_file->close();
    output.setData(buffer);
    output.setSize(size);
}

void GuiResourceProvider::unloadRawDataContainer(CEGUI::RawDataContainer& data)
{
    delete[] data.getDataPtr();
    data.setData(nullptr);
    data.setSize(0);
}

size_t GuiResourceProvider::getResourceGroupFileNames(std::vector<CEGUI::String>&, const CEGUI::String&,
                                                      const CEGUI::String&)
{
    return 0;
}

std::string GuiResourceProvider::failedFile(const std::string& stepFile) const
{
    const std::string& file = m_lastFile.empty() ? stepFile : m_lastFile;
    if (file.empty())
        return {};
    const std::string quoted = "the GUI file \"" + file + "\" ";
    if (m_lastFile.empty())
        return quoted + "is missing or damaged.";
    switch (m_lastOutcome) {
    case Outcome::Missing:
        return quoted + "is missing from the game's data.";
    case Outcome::Damaged:
        return quoted + "is damaged in the game's data.";
    case Outcome::Read:
        break;
    }
    return quoted + "is damaged.";
}
