/*
 * Reads pixels back for tests, either through the device's backend from its back buffer or
 * straight from the GL window, and provides a window class and a message drain for tests that make
 * windows. readWindowPixels saves the read framebuffer, pack buffer and pack layout settings it
 * changes, and puts them back before returning.
 */
#include "DeviceReadBack.h"

#include "platform/d3d9/DeviceBackend.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DSurface9.h"
#include "platform/win/MessageQueue.h"

#include <GL/glew.h>

#include <algorithm>

std::vector<D3DCOLOR> readBackBuffer(IDirect3DDevice9* device, const RECT& area)
{
    std::vector<D3DCOLOR> pixels;
    IDirect3DSurface9* backBuffer = nullptr;
    // With no back buffer the result is empty; the surface reference taken here is released below.
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)))
        return pixels;
    // A failed backend read may have filled part of the vector, so it is cleared to keep the rule
    // that failure gives an empty result.
    if (!device->backend().readPixels(backBuffer->storage(), area, pixels))
        pixels.clear();
    backBuffer->Release();
    return pixels;
}

D3DCOLOR readBackBufferPixel(IDirect3DDevice9* device, int x, int y)
{
    const std::vector<D3DCOLOR> pixels = readBackBuffer(device, RECT{x, y, x + 1, y + 1});
    // When nothing could be read, the constant 0xDEADBEEF is returned instead of a pixel.
    return pixels.empty() ? 0xDEADBEEF : pixels[0];
}

std::vector<D3DCOLOR> readWindowPixels(int width, int height)
{
    std::vector<D3DCOLOR> pixels;
    // A size outside 1..16384 gives an empty result before any GL call is made.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return pixels;
    GLint readFramebuffer = 0, packBuffer = 0, alignment = 4, rowLength = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    // Drops errors left by earlier GL calls, so the check after glReadPixels sees only its own
    // error.
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Packs rows tightly: four-byte pixels always meet a 4-byte alignment, and a row length of 0
    // means the width.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    pixels.assign(size_t(width) * size_t(height), 0);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    const bool read = glGetError() == GL_NO_ERROR;
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    if (!read)
        return {};
    // GL counts the window's rows from the bottom.
    for (int row = 0; row < height / 2; ++row)
        std::swap_ranges(pixels.begin() + ptrdiff_t(row) * width, pixels.begin() + ptrdiff_t(row + 1) * width,
                         pixels.begin() + ptrdiff_t(height - 1 - row) * width);
    return pixels;
}

namespace {
LRESULT testProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        // Destroying a window of this class posts WM_QUIT.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
} // namespace

const char* testWindowClass()
{
    // The class is registered on the first call only; later calls return the same name.
    static const char* name = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = testProcedure;
        wc.lpszClassName = "VorlundTest";
        RegisterClassExA(&wc);
        return "VorlundTest";
    }();
    return name;
}

void drainWindowMessages()
{
    MSG msg{};
    // Takes each posted message off the queue without translating or dispatching it.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}
