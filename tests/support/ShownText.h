#pragma once
// What a window shows of its text once the GUI has read its formatting: the
// characters of its text runs in order, lines ended by '\n', and whether
// everything is drawn as plain text in the window's own font and one colour
// (no picture, no other window, no font or colour of the text's choosing).
#include <CEGUI/Font.h>
#include <CEGUI/RenderedString.h>
#include <CEGUI/RenderedStringTextComponent.h>
#include <CEGUI/Window.h>

#include <algorithm>
#include <string>

struct ShownText {
    std::string text;
    bool plain = true;
};

namespace shown_text_detail {
// The runs and lines of a rendered string, which the library keeps to itself.
struct Components : CEGUI::RenderedString {
    static constexpr auto list = &Components::d_components;
    static constexpr auto lines = &Components::d_lines;
};
} // namespace shown_text_detail

inline ShownText shownText(const CEGUI::Window& window)
{
    ShownText out;
    const CEGUI::RenderedString& rendered = window.getRenderedString();
    // The colours the GUI starts every text with; the window tints them.
    const CEGUI::Colour white(0xFFFFFFFF);
    const auto& components = rendered.*shown_text_detail::Components::list;
    const auto& lines = rendered.*shown_text_detail::Components::lines;
    for (size_t line = 0; line < lines.size(); ++line) {
        if (line > 0)
            out.text += '\n';
        const size_t end = std::min(lines[line].first + lines[line].second, components.size());
        for (size_t i = lines[line].first; i < end; ++i) {
            const auto* run = dynamic_cast<const CEGUI::RenderedStringTextComponent*>(components[i]);
            if (!run) {
                out.plain = false;
                out.text += "<picture>";
                continue;
            }
            out.text += run->getText().c_str();
            if (run->getFont() && run->getFont() != window.getFont())
                out.plain = false;
            const CEGUI::ColourRect& colours = run->getColours();
            if (!(colours.d_top_left == white && colours.d_top_right == white && colours.d_bottom_left == white &&
                  colours.d_bottom_right == white))
                out.plain = false;
        }
    }
    return out;
}
