/*
 * Wraps the CEGUI calls the game makes behind plain UTF-8 strings: each name or text goes through
 * text(), which repairs invalid bytes before building a CEGUI::String. Window lookups start either
 * at the default context's root or at a given layout root. Image helpers build "Set/Name"
 * references and add or remove images made from single picture files.
 */
#include "game/app/Gui.h"

#include "game/app/XmlText.h"

#include <CEGUI/Exceptions.h>
#include <CEGUI/GUIContext.h>
#include <CEGUI/ImageManager.h>
#include <CEGUI/Renderer.h>
#include <CEGUI/System.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

namespace gui {

CEGUI::String text(const std::string& utf8)
{
    // The repaired bytes are kept in a local so the pointer handed to the String constructor stays
    // valid for that call.
    const std::string valid = validUtf8(utf8.c_str());
    return CEGUI::String(reinterpret_cast<const CEGUI::utf8*>(valid.c_str()));
}

std::string escaped(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    // Only '\' and '[' gain a backslash, so "a[b\c" becomes "a\[b\\c"; UTF-8 lead and continuation
    // bytes are all 0x80 or above and never match.
    for (char c : utf8) {
        if (c == '\\' || c == '[')
            out += '\\';
        out += c;
    }
    return out;
}

CEGUI::String plainText(const std::string& utf8)
{
    return text(escaped(utf8));
}

CEGUI::String plainText(const CEGUI::String& text)
{
    CEGUI::String out;
    out.reserve(text.length());
    // Applies the rule of escaped() to each code point of a string that is already converted.
    for (size_t i = 0; i < text.length(); ++i) {
        if (text[i] == '\\' || text[i] == '[')
            out += '\\';
        out += text[i];
    }
    return out;
}

CEGUI::GUIContext& context()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

CEGUI::Window* find(const std::string& path)
{
    CEGUI::Window* root = context().getRootWindow();
    if (!root)
        CEGUI_THROW(CEGUI::UnknownObjectException("no GUI root window to find " + text(path) + " in"));
    return root->getChild(text(path));
}

CEGUI::Window* find(CEGUI::Window* layoutRoot, const std::string& path)
{
    // For "LoadingScreen/ProgressBar", first is "LoadingScreen" and "ProgressBar" is looked up
    // below the root. With no slash, substr(0, npos) is the whole path and the root itself is
    // returned.
    const size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    if (!layoutRoot || text(first) != layoutRoot->getName())
        CEGUI_THROW(CEGUI::UnknownObjectException("the layout has no window " + text(path)));
    if (slash == std::string::npos)
        return layoutRoot;
    return layoutRoot->getChild(text(path.substr(slash + 1)));
}

std::string image(const std::string& set, const std::string& name)
{
    return set + "/" + name;
}

CEGUI::Window* loadLayout(const std::string& fileName)
{
    return CEGUI::WindowManager::getSingleton().loadLayoutFromFile(text(fileName));
}

void addImageFromFile(const std::string& name, const std::string& fileName)
{
    CEGUI::ImageManager::getSingleton().addFromImageFile(text(name), text(fileName));
}

void destroyImageFromFile(const std::string& name)
{
    CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
    // Image and texture are each checked first, so a name that was never added removes nothing.
    if (images.isDefined(text(name)))
        images.destroy(text(name));
    CEGUI::Renderer* renderer = CEGUI::System::getSingleton().getRenderer();
    if (renderer->isTextureDefined(text(name)))
        renderer->destroyTexture(text(name));
}

bool isImageDefined(const std::string& name)
{
    return CEGUI::ImageManager::getSingleton().isDefined(text(name));
}

std::string imageOr(const std::string& set, const std::string& name, const std::string& fallback)
{
    const std::string wanted = image(set, name);
    // An empty name skips the lookup and yields "Set/Fallback"; the fallback itself is not
    // checked.
    return !name.empty() && isImageDefined(wanted) ? wanted : image(set, fallback);
}

} // namespace gui
