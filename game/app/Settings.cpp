/*
 * Reads and writes the game's settings as a small versioned XML file. parse accepts a settings
 * document and repairs each value out of range with a fixed replacement, leaving values the file
 * lacks as they were. load and loadOrReset parse into a copy and assign only on success.
 * loadOrReset also falls back to defaults and writes them through the player file state.
 */
#include "game/app/Settings.h"

#include "engine/core/base/Report.h"
#include "game/app/XmlText.h"
#include "platform/files/PlayerFiles.h"

#include <cmath>
#include <cstdio>
#include <cstring>

Settings* g_settings = nullptr;

namespace {

// The file is a few hundred bytes; anything past this is not a settings file.
constexpr size_t kMaxFileBytes = 64 * 1024;

// A missing element leaves value as it was.
void readInt(const TiXmlElement* parent, const char* name, int32_t& value)
{
    if (const char* text = childText(parent, name))
        value = textToInt(text);
}

void readFloat(const TiXmlElement* parent, const char* name, float& value)
{
    if (const char* text = childText(parent, name))
        value = toFloat(textToDouble(text));
}

// NaN fails both comparisons, so it counts as out of range too.
void clampFloat(float& value, float replacement)
{
    if (!(value >= 0.0f && value <= 1.0f))
        value = replacement;
}

void clampInt(int32_t& value, int32_t low, int32_t high, int32_t replacement)
{
    // Any value outside low..high gets the fixed replacement, not the nearer bound.
    if (value < low || value > high)
        value = replacement;
}

void addText(TiXmlElement* parent, const char* name, const std::string& text)
{
    auto* element = new TiXmlElement(name);
    element->LinkEndChild(new TiXmlText(text));
    parent->LinkEndChild(element);
}

std::string formatInt(int32_t value)
{
    return std::to_string(value);
}

std::string formatFloat(float value)
{
    char text[64];
    // "%f" prints six decimals: 0.5 is written as "0.500000".
    std::snprintf(text, sizeof text, "%f", double(value));
    return text;
}

const char* formatBool(uint8_t value)
{
    return value ? "true" : "false";
}

} // namespace

void Settings::setDefaults()
{
    // The defaults keep this object's path and file state, so a reset still saves to the same
    // place with the same hold.
    Settings defaults;
    defaults.m_path = m_path;
    defaults.m_file = m_file;
    *this = defaults;
}

const std::string& Settings::path() const
{
    // Resolved once and cached: with no path set, the settings name in the player folder.
    if (m_resolvedPath.empty())
        m_resolvedPath = m_path.empty() ? playerFilePath(kFileName) : m_path;
    return m_resolvedPath;
}

bool Settings::parse(const std::string& text, std::string* error)
{
    TiXmlDocument doc;
    if (!parseXmlText(doc, text, error))
        return false;
    const TiXmlElement* root = doc.RootElement();
    if (!root || std::strcmp(root->Value(), "settings") != 0) {
        if (error)
            *error = "no root element \"settings\"";
        return false;
    }
    // A missing version attribute is accepted; only a different version is refused.
    const char* version = root->Attribute("version");
    if (version && std::strcmp(version, "0.4") != 0) {
        if (error)
            *error = std::string("settings version \"") + version + "\" is not 0.4";
        return false;
    }

    if (const char* text = childText(root, "gameversion"))
        gameversion = text;
    // Text that is no number at all is no language: the current one stays
    // (the default at start-up). A number outside the table is German.
    if (const char* text = childText(root, "language")) {
        // One sign may precede the digits: " -3" passes the check, is read as -3 and clamped to 0,
        // while "abc" leaves the language as it was.
        const char* digits = text + std::strspn(text, " \t\r\n");
        digits += *digits == '-' || *digits == '+';
        if (*digits >= '0' && *digits <= '9')
            language = textToInt(text);
    }
    clampInt(language, 0, 4, 0);
    if (const TiXmlElement* multi = root->FirstChildElement("multilanguage")) {
        const char* text = multi->GetText();
        // Only the exact text "false" turns it off; an empty element or any other text counts as
        // true.
        multilanguage = !(text && std::strcmp(text, "false") == 0);
    }

    const TiXmlElement* video = root->FirstChildElement("video");
    readInt(video, "width", width);
    // Only negative sizes are replaced: 0 passes unchanged.
    if (width < 0)
        width = 1024;
    readInt(video, "height", height);
    if (height < 0)
        height = 768;
    // A windowed text other than "true" or "false" keeps the current value.
    if (const char* text = childText(video, "windowed")) {
        if (std::strcmp(text, "true") == 0)
            windowed = 1;
        else if (std::strcmp(text, "false") == 0)
            windowed = 0;
    }
    readFloat(video, "brightness", brightness);
    clampFloat(brightness, 0.5f);
    readFloat(video, "contrast", contrast);
    clampFloat(contrast, 0.5f);
    readFloat(video, "gamma", gamma);
    clampFloat(gamma, 1.0f);

    const TiXmlElement* volume = root->FirstChildElement("volume");
    readFloat(volume, "music", musicVolume);
    clampFloat(musicVolume, 0.5f);
    readFloat(volume, "sfx", sfxVolume);
    clampFloat(sfxVolume, 0.5f);

    const TiXmlElement* detail = root->FirstChildElement("detail");
    readInt(detail, "texture", textureDetail);
    // Texture and shadow detail accept -2..0, and anything else becomes -1. Object detail below
    // accepts -1..1, and anything else becomes 0.
    clampInt(textureDetail, -2, 0, -1);
    readInt(detail, "shadow", shadowDetail);
    clampInt(shadowDetail, -2, 0, -1);
    readInt(detail, "object", objectDetail);
    clampInt(objectDetail, -1, 1, 0);
    return true;
}

std::string Settings::print() const
{
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    auto* root = new TiXmlElement("settings");
    root->SetAttribute("version", "0.4");
    doc.LinkEndChild(root);
    addText(root, "language", formatInt(language));
    addText(root, "gameversion", gameversion);
    addText(root, "multilanguage", formatBool(multilanguage));
    auto* video = new TiXmlElement("video");
    root->LinkEndChild(video);
    addText(video, "width", formatInt(width));
    addText(video, "height", formatInt(height));
    addText(video, "windowed", formatBool(windowed));
    addText(video, "brightness", formatFloat(brightness));
    addText(video, "contrast", formatFloat(contrast));
    addText(video, "gamma", formatFloat(gamma));
    auto* detail = new TiXmlElement("detail");
    root->LinkEndChild(detail);
    addText(detail, "texture", formatInt(textureDetail));
    addText(detail, "object", formatInt(objectDetail));
    addText(detail, "shadow", formatInt(shadowDetail));
    auto* volume = new TiXmlElement("volume");
    root->LinkEndChild(volume);
    addText(volume, "music", formatFloat(musicVolume));
    addText(volume, "sfx", formatFloat(sfxVolume));

    TiXmlPrinter printer;
    doc.Accept(&printer);
    return printer.Str();
}

// A missing or unreadable file returns false quietly, and a bad document adds a warning; neither
// posts a notice nor touches the file state.
bool Settings::load()
{
    std::string text;
    if (readFile(path(), text, kMaxFileBytes) != FileRead::Read)
        return false;
    // Read into a copy, so a file refused halfway changes nothing.
    Settings read = *this;
    std::string error;
    if (!read.parse(text, &error)) {
        reportWarning(("settings.xml: " + error).c_str(), "Settings");
        return false;
    }
    *this = read;
    return true;
}

bool Settings::save() const
{
    return m_file.save(kFileName, path(), print());
}

bool Settings::loadOrReset()
{
    std::string text;
    std::string why;
    const FileRead read = readFile(path(), text, kMaxFileBytes, &why);
    if (read == FileRead::Read) {
        // Read into a copy, so a file refused halfway changes nothing.
        Settings parsed = *this;
        if (parsed.parse(text, &why)) {
            *this = parsed;
            return true;
        }
        reportWarning(("settings.xml: " + why).c_str(), "Settings");
    }
    // A missing file posts nothing here. An unreadable file, or a damaged one that could not be
    // kept aside, holds saving, so the save below writes nothing.
    m_file.refused(kFileName, path(), read, why);
    setDefaults();
    // Writes the defaults, creating the file on a first run; its result is ignored because a
    // failure is already told.
    save();
    return false;
}
