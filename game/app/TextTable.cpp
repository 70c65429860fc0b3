/*
 * Builds one id-to-text map per language from the XML text of a Texts.xml. Each "Take" element
 * with an integer id gets an entry in all five maps, taken from its child element named by that
 * language's tag. Either constructor fills the maps through parse. When no table comes out,
 * m_error says why. getText reads only the map of the public language index and returns the shared
 * empty m_default when the index or the entry is missing.
 */
#include "game/app/TextTable.h"

#include "engine/core/io/Stream.h"
#include "game/app/XmlText.h"

#include <cstring>
#include <memory>

namespace {

// Indexed by language number, so this order must match TextTable::language and the settings'
// language values.
const char* const kLanguageTags[TextTable::kLanguageCount] = {"DE", "EN", "FR", "SP", "IT"};

} // namespace

TextTable::TextTable(Stream* archive, const char* fileName)
{
    std::string text;
    // The archive is asked a second time only to tell a file that exists but cannot be read from
    // one that is missing.
    if (archive && fileName && readStreamText(*archive, fileName, text))
        parse(text);
    else if (archive && fileName && archive->exists(fileName))
        m_error = "it cannot be read";
    else
        m_error = "it is missing";
}

TextTable::TextTable(const std::string& xml)
{
    parse(xml);
}

void TextTable::parse(const std::string& xml)
{
    TiXmlDocument doc;
    if (!parseXmlText(doc, xml, &m_error))
        return;
    const TiXmlElement* root = doc.RootElement();
    if (!root || std::strcmp(root->Value(), "Texts") != 0) {
        m_error = "it has no root element \"Texts\"";
        return;
    }
    for (const TiXmlElement* take = root->FirstChildElement("Take"); take; take = take->NextSiblingElement("Take")) {
        int id = 0;
        // A take without a number cannot be asked for; it is left out.
        if (take->QueryIntAttribute("id", &id) != TIXML_SUCCESS)
            continue;
        for (int language = 0; language < kLanguageCount; ++language) {
            // A take with no usable child for a language still gets an empty entry, so hasText
            // reports true for it; of several same-tag children, the last one whose first child is
            // text wins.
            const char* found = "";
            for (const TiXmlElement* e = take->FirstChildElement(kLanguageTags[language]); e;
                 e = e->NextSiblingElement(kLanguageTags[language])) {
                const TiXmlNode* first = e->FirstChild();
                if (first && first->ToText())
                    found = first->Value();
            }
            // A later Take with the same id overwrites the earlier one.
            m_texts[language][id] = CEGUI::String(reinterpret_cast<const CEGUI::utf8*>(validUtf8(found).c_str()));
        }
    }
}

const CEGUI::String& TextTable::getText(int32_t id) const
{
    // language is a public field that nothing else checks, so it is bounded here.
    if (language >= uint32_t(kLanguageCount))
        return m_default;
    auto it = m_texts[language].find(id);
    return it == m_texts[language].end() ? m_default : it->second;
}

bool TextTable::hasText(uint32_t lang, int32_t id) const
{
    return lang < uint32_t(kLanguageCount) && m_texts[lang].count(id) != 0;
}

size_t TextTable::size(uint32_t lang) const
{
    return lang < uint32_t(kLanguageCount) ? m_texts[lang].size() : 0;
}
