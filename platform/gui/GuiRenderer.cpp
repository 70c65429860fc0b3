// CEGUI's GL header brings GLEW, which must come before any other GL header.
#include <CEGUI/RendererModules/OpenGL/GLRenderer.h>

#include "platform/gui/GuiRenderer.h"

#include "platform/d3d9/DeviceBackend.h"
#include "platform/d3d9/Direct3DDevice9.h"

#include <CEGUI/RendererModules/Null/Renderer.h>
#include <CEGUI/GUIContext.h>
#include <CEGUI/GeometryBuffer.h>
#include <CEGUI/MouseCursor.h>
#include <CEGUI/System.h>
#include <CEGUI/Window.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

class NullGuiRenderer : public GuiRenderer {
public:
    NullGuiRenderer(int width, int height)
        : m_renderer(CEGUI::NullRenderer::create())
    {
        m_renderer.setDisplaySize(CEGUI::Sizef(float(width), float(height)));
    }
    ~NullGuiRenderer() override { CEGUI::NullRenderer::destroy(m_renderer); }
    CEGUI::Renderer& renderer() override { return m_renderer; }
    void render() override
    {
        if (CEGUI::System* system = CEGUI::System::getSingletonPtr())
            system->renderAllGUIContexts();
    }
    void setDisplaySize(int width, int height) override
    {
        m_renderer.setDisplaySize(CEGUI::Sizef(float(width), float(height)));
    }
    bool drawsPixels() const override { return false; }

private:
    CEGUI::NullRenderer& m_renderer;
};

// Everything of the context that either the device or CEGUI's renderer
// leaves changed and the other would trip over. The classic states go on
// GL's attribute stacks; the objects bound since GL 2 are not on them.
class SavedGlState {
public:
    SavedGlState()
    {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &m_vertexArray);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &m_arrayBuffer);
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &m_unpackBuffer);
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &m_packBuffer);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_readFramebuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &m_activeTexture);
        for (GLuint unit = 0; unit < m_samplers.size(); ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glGetIntegerv(GL_SAMPLER_BINDING, &m_samplers[unit]);
            // The device's sampler objects would override the filters and
            // wrapping of the GUI's textures.
            glBindSampler(unit, 0);
        }
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(0);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        // Fixed-function drawing clips against enabled planes; the device's
        // clip distances are those planes.
        for (int i = 0; i < 6; ++i)
            glDisable(GL_CLIP_DISTANCE0 + i);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_DEPTH_CLAMP);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_ALPHA_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    }
    ~SavedGlState()
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m_drawFramebuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(m_readFramebuffer));
        for (GLuint unit = 0; unit < m_samplers.size(); ++unit)
            glBindSampler(unit, GLuint(m_samplers[unit]));
        glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(m_packBuffer));
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(m_unpackBuffer));
        glBindVertexArray(GLuint(m_vertexArray));
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(m_arrayBuffer));
        glUseProgram(GLuint(m_program));
        glPopClientAttrib();
        glPopAttrib();
        glActiveTexture(GLenum(m_activeTexture));
    }
    SavedGlState(const SavedGlState&) = delete;
    SavedGlState& operator=(const SavedGlState&) = delete;

    GLuint deviceFramebuffer() const { return GLuint(m_drawFramebuffer); }

private:
    GLint m_program = 0;
    GLint m_vertexArray = 0;
    GLint m_arrayBuffer = 0;
    GLint m_unpackBuffer = 0;
    GLint m_packBuffer = 0;
    GLint m_drawFramebuffer = 0;
    GLint m_readFramebuffer = 0;
    GLint m_activeTexture = GL_TEXTURE0;
    std::array<GLint, 16> m_samplers {};
};

// Lays the GUI's picture over the device's render target. CEGUI draws as
// into a window, bottom row first, with colours already multiplied by their
// coverage; the device keeps its pictures top row first.
const char* const kOverlayVertex = R"(#version 330
out vec2 guiUv;
void main()
{
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    guiUv = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* const kOverlayFragment = R"(#version 330
uniform sampler2D gui;
in vec2 guiUv;
out vec4 colour;
void main()
{
    colour = texture(gui, guiUv);
}
)";

GLuint compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The part of the display the GUI draws on, as disjoint rectangles of whole
// cells in the GUI's pixels (top row first). A software rasteriser fills
// every pixel it is given: clearing the GUI's picture and laying it over the
// frame across the whole display cost two full-screen passes a frame, while
// a race's HUD covers a fifth of it. Outside these rectangles the picture
// would be empty, and laying an empty picture over the frame leaves it as it
// is, so the frame comes out the same.
class GuiArea {
public:
    struct Rect {
        int left, top, right, bottom;
    };

    // Whether the GUI may draw anywhere: a pointer, a window that draws
    // through a picture of its own (whose placement we do not follow), or
    // cover of most of the display.
    bool whole() const { return m_whole; }
    const std::vector<Rect>& rects() const { return m_rects; }

    void measure(const CEGUI::GUIContext& context, int width, int height, bool coverAll)
    {
        m_whole = false;
        m_rects.clear();
        m_columns = (width + kCell - 1) / kCell;
        m_rows = (height + kCell - 1) / kCell;
        m_width = width;
        m_height = height;
        m_cells.assign(size_t(m_columns) * size_t(m_rows), 0);
        if (coverAll || context.getMouseCursor().isVisible()) {
            m_whole = true;
            return;
        }
        if (CEGUI::Window* root = context.getRootWindow())
            mark(*root);
        if (m_whole)
            return;
        size_t covered = 0;
        for (uint8_t cell : m_cells)
            covered += cell;
        if (2 * covered > m_cells.size()) {
            m_whole = true;
            return;
        }
        collect();
    }

private:
    static constexpr int kCell = 32;

    // A window draws only inside its clipping rectangle. One that has no
    // renderer and no geometry (a plain container, the root) draws nothing
    // of its own; its children are looked at all the same.
    void mark(CEGUI::Window& window)
    {
        if (m_whole || !window.isVisible())
            return;
        if (window.getRenderingSurface()) {
            m_whole = true;
            return;
        }
        if (window.getWindowRenderer() || window.getGeometryBuffer().getVertexCount() > 0)
            markRect(window.getOuterRectClipper());
        for (size_t i = 0; i < window.getChildCount(); ++i)
            mark(*window.getChildAtIdx(i));
    }

    void markRect(const CEGUI::Rectf& r)
    {
        const int left = std::max(0, int(std::floor(r.left())));
        const int top = std::max(0, int(std::floor(r.top())));
        const int right = std::min(m_width, int(std::ceil(r.right())));
        const int bottom = std::min(m_height, int(std::ceil(r.bottom())));
        if (left >= right || top >= bottom)
            return;
        for (int row = top / kCell; row <= (bottom - 1) / kCell; ++row)
            for (int column = left / kCell; column <= (right - 1) / kCell; ++column)
                m_cells[size_t(row) * size_t(m_columns) + size_t(column)] = 1;
    }

    // Runs of marked cells along each row of cells, a run stretched down
    // over the rows below that hold the same run; a cell goes into exactly
    // one rectangle, so that no pixel is laid over the frame twice.
    void collect()
    {
        for (int row = 0; row < m_rows; ++row) {
            for (int column = 0; column < m_columns;) {
                if (!m_cells[size_t(row) * size_t(m_columns) + size_t(column)]) {
                    ++column;
                    continue;
                }
                int end = column;
                while (end < m_columns && m_cells[size_t(row) * size_t(m_columns) + size_t(end)])
                    ++end;
                int last = row + 1;
                while (last < m_rows && sameRun(last, column, end))
                    ++last;
                for (int r = row; r < last; ++r)
                    for (int c = column; c < end; ++c)
                        m_cells[size_t(r) * size_t(m_columns) + size_t(c)] = 0;
                m_rects.push_back({column * kCell, row * kCell, std::min(m_width, end * kCell),
                                   std::min(m_height, last * kCell)});
                column = end;
            }
        }
    }

    bool sameRun(int row, int begin, int end) const
    {
        const uint8_t* cells = &m_cells[size_t(row) * size_t(m_columns)];
        for (int c = begin; c < end; ++c)
            if (!cells[c])
                return false;
        return (begin == 0 || !cells[begin - 1]) && (end == m_columns || !cells[end]);
    }

    bool m_whole = false;
    std::vector<Rect> m_rects;
    std::vector<uint8_t> m_cells;
    int m_columns = 0, m_rows = 0, m_width = 0, m_height = 0;
};

class GlGuiRenderer : public GuiRenderer {
public:
    GlGuiRenderer(IDirect3DDevice9* device, int width, int height)
        : m_device(device), m_renderer(createRenderer(device, width, height))
    {
        m_renderer.enableExtraStateSettings(true);
        setDisplaySize(width, height);
    }
    ~GlGuiRenderer() override
    {
        const bool current = m_device->backend().beginForeignDraw();
        if (current) {
            glDeleteFramebuffers(1, &m_framebuffer);
            glDeleteTextures(1, &m_picture);
            glDeleteProgram(m_program);
            glDeleteVertexArrays(1, &m_vertexArray);
        }
        CEGUI::OpenGLRenderer::destroy(m_renderer);
        if (current)
            m_device->backend().endForeignDraw();
    }
    CEGUI::Renderer& renderer() override { return m_renderer; }
    bool drawsPixels() const override { return true; }
    void coverWholeDisplay(bool whole) override { m_coverWholeDisplay = whole; }

    void setDisplaySize(int width, int height) override
    {
        m_width = width > 0 ? width : 1;
        m_height = height > 0 ? height : 1;
        m_renderer.setDisplaySize(CEGUI::Sizef(float(m_width), float(m_height)));
        m_pictureWidth = 0; // made again at the next draw
    }

    void render() override
    {
        CEGUI::System* system = CEGUI::System::getSingletonPtr();
        if (!system || !m_device->backend().beginForeignDraw())
            return;
        {
            SavedGlState saved;
            m_area.measure(system->getDefaultGUIContext(), m_width, m_height, m_coverWholeDisplay);
            if (!m_area.whole() && m_area.rects().empty()) {
                // Nothing to draw; the GUI still takes its turn.
                system->renderAllGUIContexts();
            } else if (preparePicture()) {
                glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
                glViewport(0, 0, m_width, m_height);
                glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
                if (m_area.whole()) {
                    glDisable(GL_SCISSOR_TEST);
                    glClear(GL_COLOR_BUFFER_BIT);
                } else {
                    // The picture keeps CEGUI's orientation: bottom row first.
                    glEnable(GL_SCISSOR_TEST);
                    for (const GuiArea::Rect& r : m_area.rects()) {
                        glScissor(r.left, m_height - r.bottom, r.right - r.left, r.bottom - r.top);
                        glClear(GL_COLOR_BUFFER_BIT);
                    }
                    glDisable(GL_SCISSOR_TEST);
                }
                system->renderAllGUIContexts();
                overlay(saved.deviceFramebuffer());
            }
        }
        m_device->backend().endForeignDraw();
    }

private:
    static CEGUI::OpenGLRenderer& createRenderer(IDirect3DDevice9* device, int width, int height)
    {
        device->backend().beginForeignDraw();
        CEGUI::OpenGLRenderer& renderer = CEGUI::OpenGLRenderer::create(
            CEGUI::Sizef(float(width), float(height)), CEGUI::OpenGLRenderer::TTT_FBO);
        device->backend().endForeignDraw();
        return renderer;
    }

    // The GUI's own picture of the display's size, and the overlay program.
    bool preparePicture()
    {
        if (!m_program) {
            const GLuint vertex = compile(GL_VERTEX_SHADER, kOverlayVertex);
            const GLuint fragment = compile(GL_FRAGMENT_SHADER, kOverlayFragment);
            if (!vertex || !fragment) {
                glDeleteShader(vertex);
                glDeleteShader(fragment);
                return false;
            }
            m_program = glCreateProgram();
            glAttachShader(m_program, vertex);
            glAttachShader(m_program, fragment);
            glLinkProgram(m_program);
            glDeleteShader(vertex);
            glDeleteShader(fragment);
            GLint ok = 0;
            glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
            if (!ok) {
                glDeleteProgram(m_program);
                m_program = 0;
                return false;
            }
            glUseProgram(m_program);
            glUniform1i(glGetUniformLocation(m_program, "gui"), 0);
            glUseProgram(0);
            glGenVertexArrays(1, &m_vertexArray);
        }
        if (m_pictureWidth != m_width || m_pictureHeight != m_height) {
            if (!m_picture)
                glGenTextures(1, &m_picture);
            glBindTexture(GL_TEXTURE_2D, m_picture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            if (!m_framebuffer)
                glGenFramebuffers(1, &m_framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_picture, 0);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                return false;
            m_pictureWidth = m_width;
            m_pictureHeight = m_height;
        }
        return true;
    }

    void overlay(GLuint deviceFramebuffer)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, deviceFramebuffer);
        GLint width = m_width, height = m_height;
        // The device's render target may be smaller than the display (a
        // texture target); the picture is laid over its whole area.
        if (deviceFramebuffer) {
            GLint type = GL_NONE;
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
            if (type == GL_TEXTURE) {
                GLint name = 0, level = 0;
                glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                      GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
                glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                      GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &level);
                GLint cubeFace = 0;
                glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                      GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &cubeFace);
                // A level of a plain texture (the device's back buffer is
                // one); the texture unit's binding is put back by the saved
                // state.
                if (cubeFace == 0 && glIsTexture(GLuint(name))) {
                    glActiveTexture(GL_TEXTURE0);
                    glBindTexture(GL_TEXTURE_2D, GLuint(name));
                    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
                    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
                }
            } else if (type == GL_RENDERBUFFER) {
                GLint name = 0;
                glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                      GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
                GLint bound = 0;
                glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
                glBindRenderbuffer(GL_RENDERBUFFER, GLuint(name));
                glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
                glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
                glBindRenderbuffer(GL_RENDERBUFFER, GLuint(bound));
            }
        }
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        // The picture's colours are premultiplied; the target keeps its alpha.
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_picture);
        glUseProgram(m_program);
        glBindVertexArray(m_vertexArray);
        if (m_area.whole()) {
            glDrawArrays(GL_TRIANGLES, 0, 3);
            return;
        }
        // The target keeps the device's orientation, top row first, as the
        // GUI counts its rows; its size may differ from the display's.
        glEnable(GL_SCISSOR_TEST);
        const double sx = double(width) / double(m_width), sy = double(height) / double(m_height);
        for (const GuiArea::Rect& r : m_area.rects()) {
            const GLint left = GLint(std::floor(r.left * sx)), top = GLint(std::floor(r.top * sy));
            const GLint right = GLint(std::ceil(r.right * sx)), bottom = GLint(std::ceil(r.bottom * sy));
            glScissor(left, top, right - left, bottom - top);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        glDisable(GL_SCISSOR_TEST);
    }

    IDirect3DDevice9* m_device;
    CEGUI::OpenGLRenderer& m_renderer;
    int m_width = 1;
    int m_height = 1;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    GLuint m_picture = 0;
    GLuint m_framebuffer = 0;
    GLuint m_program = 0;
    GLuint m_vertexArray = 0;
    GuiArea m_area;
    bool m_coverWholeDisplay = false;
};

} // namespace

GuiRenderer* GuiRenderer::create(IDirect3DDevice9* device, int width, int height)
{
    if (device && device->backend().beginForeignDraw()) {
        device->backend().endForeignDraw();
        return new GlGuiRenderer(device, width, height);
    }
    return createNull(width, height);
}

GuiRenderer* GuiRenderer::createNull(int width, int height)
{
    return new NullGuiRenderer(width, height);
}
