/*
 * Builds a windowed Direct3D device on the GL backend for pixel tests, and on destruction tears it
 * down in reverse order and puts the backend selection back to its default. The constructor
 * records the first failing step in m_failure and leaves m_device null. clear, pixel and drawList
 * use the device without checking it, so callers check ready() first.
 */
#include "GlDeviceRig.h"

#include "DeviceReadBack.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/Direct3D9.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/win/Window.h"

#include <cstdio>

GlDeviceRig::GlDeviceRig(D3DFORMAT backBufferFormat)
{
    // The backend is chosen before Direct3DCreate9 so that the device made below runs on GL; the
    // destructor switches back.
    selectD3D9Backend(D3D9Backend::Gl);
    HWND window = CreateWindowExA(0, testWindowClass(), "device rig", WS_OVERLAPPEDWINDOW, 0, 0, kSize, kSize,
                                  nullptr, nullptr, nullptr, nullptr);
    m_window = window;
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = kSize;
    pp.BackBufferHeight = kSize;
    pp.BackBufferFormat = backBufferFormat;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.hDeviceWindow = window;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // Only the first failing step is reported; the window and the Direct3D object, if made, are
    // still released by the destructor.
    if (!window) {
        m_failure = "no window";
    } else if (!m_d3d) {
        m_failure = "no Direct3D object";
    } else if (const HRESULT hr =
                   m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &m_device);
               FAILED(hr)) {
        char text[64];
        std::snprintf(text, sizeof text, "CreateDevice failed with 0x%08X", unsigned(hr));
        m_failure = text;
        // Set to null so that ready() is false after a failed CreateDevice.
        m_device = nullptr;
    }
    // Lighting is off so vertex colours reach the pixels as given, and culling is off so triangles
    // of either winding are drawn.
    if (m_device) {
        m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_device->SetFVF(kRigVertexFvf);
    }
}

GlDeviceRig::~GlDeviceRig()
{
    if (m_device)
        m_device->Release();
    if (m_d3d)
        m_d3d->Release();
    if (m_window)
        DestroyWindow(m_window);
    selectD3D9Backend(D3D9Backend::Default);
}

void GlDeviceRig::clear(D3DCOLOR colour, float z, DWORD stencil)
{
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, colour, z, stencil);
}

D3DCOLOR GlDeviceRig::pixel(int x, int y) const
{
    return readBackBufferPixel(m_device, x, y);
}

HRESULT GlDeviceRig::drawList(const std::vector<RigVertex>& vertices)
{
    // The count is whole triangles: seven vertices draw two, and the last vertex is ignored.
    return m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(vertices.size() / 3), vertices.data(),
                                     sizeof(RigVertex));
}

std::vector<RigVertex> GlDeviceRig::quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR diffuse,
                                         D3DCOLOR specular, float nz)
{
    auto v = [&](float x, float y, float u, float t) { return RigVertex{x, y, z, 0, 0, nz, diffuse, specular, u, t}; };
    // The corners a, b, c, d go around the rectangle, and the triangles a-b-c and a-c-d share the
    // diagonal a-c.
    const RigVertex a = v(x0, y1, 0, 0), b = v(x1, y1, 1, 0), c = v(x1, y0, 1, 1), d = v(x0, y0, 0, 1);
    return {a, b, c, a, c, d};
}
