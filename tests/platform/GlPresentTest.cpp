#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/Direct3D9.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Window.h"
#include "support/DeviceReadBack.h"
#include "support/GlDeviceRig.h"
#include "support/GlRequirement.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct BackBufferFormat {
    const char* name;
    D3DFORMAT format;
};

std::ostream& operator<<(std::ostream& out, const BackBufferFormat& f)
{
    return out << f.name;
}

// The formats a windowed back buffer takes: the desktop's (asked for as
// unknown), and the two 32-bit ones by name.
const BackBufferFormat kFormats[] = {
    {"unknown", D3DFMT_UNKNOWN},
    {"x8r8g8b8", D3DFMT_X8R8G8B8},
    {"a8r8g8b8", D3DFMT_A8R8G8B8},
};

class GlPresent : public ::testing::TestWithParam<BackBufferFormat> {};

// Present turns the top-row-first back buffer over into the window, whose
// rows GL counts from the bottom: the top of the picture must arrive at the
// top of the window, and every pixel as it was drawn.
TEST_P(GlPresent, PictureArrivesRightWayUpPixelForPixel)
{
    selectD3D9Backend(D3D9Backend::Gl);
    HWND window = CreateWindowExA(0, testWindowClass(), "present", WS_OVERLAPPEDWINDOW, 0, 0, 32, 32, nullptr,
                                  nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOW);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferFormat = GetParam().format;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.hDeviceWindow = window;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    const HRESULT created =
        d3d ? d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device) : E_FAIL;
    if (FAILED(created)) {
        if (d3d)
            d3d->Release();
        DestroyWindow(window);
        selectD3D9Backend(D3D9Backend::Default);
        REQUIRE_GL(false, d3d ? "CreateDevice failed with " + std::to_string(created) : "no Direct3D object");
    }
    const D3DVIEWPORT9 top{0, 0, 32, 16, 0.0f, 1.0f};
    const D3DVIEWPORT9 bottom{0, 16, 32, 16, 0.0f, 1.0f};
    const D3DVIEWPORT9 corner{3, 5, 7, 2, 0.0f, 1.0f};
    device->SetViewport(&top);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    device->SetViewport(&bottom);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Let the window be mapped before anything lands in it.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    device->SetViewport(&top);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    // A small patch off every axis, so that a turned or shifted picture
    // does not match itself.
    device->SetViewport(&corner);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00C000, 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    const std::vector<D3DCOLOR> drawn = readBackBuffer(device, RECT{0, 0, 32, 32});
    const std::vector<D3DCOLOR> shown = readWindowPixels(32, 32);
    ASSERT_EQ(drawn.size(), 32u * 32u);
    ASSERT_EQ(shown.size(), 32u * 32u);
    EXPECT_EQ(shown[0 * 32 + 16] & 0xFFFFFF, 0xFF0000u) << "the top is not at the top";
    EXPECT_EQ(shown[31 * 32 + 16] & 0xFFFFFF, 0x0000FFu) << "the bottom is not at the bottom";
    EXPECT_EQ(shown[5 * 32 + 3] & 0xFFFFFF, 0x00C000u);
    EXPECT_EQ(shown[6 * 32 + 9] & 0xFFFFFF, 0x00C000u);
    int differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
        differing += (drawn[i] & 0xFFFFFF) != (shown[i] & 0xFFFFFF) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "pixels the window shows other than drawn";

    device->Release();
    d3d->Release();
    DestroyWindow(window);
    selectD3D9Backend(D3D9Backend::Default);
}

INSTANTIATE_TEST_SUITE_P(Formats, GlPresent, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// What a back buffer's alpha holds, as Direct3D has it: X8R8G8B8 has none
// of its own and reads as 1 (in blending and read back) whatever is drawn
// or cleared; A8R8G8B8 keeps what was written.
struct AlphaCase {
    const char* name;
    D3DFORMAT format;
    D3DCOLOR clear;
    D3DCOLOR drawn;
    // The quad is blended as source times destination alpha.
    bool byDestinationAlpha;
    D3DCOLOR expected;
};

std::ostream& operator<<(std::ostream& out, const AlphaCase& c)
{
    return out << c.name;
}

const AlphaCase kAlphaCases[] = {
    {"x8_cleared_with_alpha_0_reads_1", D3DFMT_X8R8G8B8, 0x00102030, 0, false, 0xFF102030},
    {"x8_drawn_with_alpha_0_reads_1", D3DFMT_X8R8G8B8, 0xFF000000, 0x00FF0000, false, 0xFFFF0000},
    {"x8_blends_by_destination_alpha_1", D3DFMT_X8R8G8B8, 0x00000000, 0x80FF0000, true, 0xFFFF0000},
    {"a8_keeps_the_cleared_alpha", D3DFMT_A8R8G8B8, 0x40102030, 0, false, 0x40102030},
    {"a8_keeps_the_drawn_alpha", D3DFMT_A8R8G8B8, 0xFF000000, 0x20FF0000, false, 0x20FF0000},
    {"a8_blends_by_its_destination_alpha", D3DFMT_A8R8G8B8, 0x00000000, 0x80FF0000, true, 0x00000000},
};

class GlBackBufferAlpha : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(GlBackBufferAlpha, ReadsAsDirect3DHasIt)
{
    const AlphaCase& c = GetParam();
    GlDeviceRig rig(c.format);
    REQUIRE_GL(rig.ready(), rig.failure());
    rig->Clear(0, nullptr, D3DCLEAR_TARGET, c.clear, 1.0f, 0);
    if (c.drawn) {
        rig->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        rig->SetRenderState(D3DRS_ALPHABLENDENABLE, c.byDestinationAlpha);
        rig->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTALPHA);
        rig->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        // Diffuse straight through, alpha too.
        rig->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        rig->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        rig->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        rig->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        ASSERT_EQ(rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.5f, c.drawn)), D3D_OK);
    }
    EXPECT_EQ(rig.pixel(8, 8), c.expected) << std::hex << "0x" << rig.pixel(8, 8);
}

INSTANTIATE_TEST_SUITE_P(Cases, GlBackBufferAlpha, ::testing::ValuesIn(kAlphaCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
