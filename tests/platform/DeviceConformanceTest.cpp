// Fixed-function scenarios through the device on GL, each answered as
// Direct3D 9 answers it: every row sets its states with the device's own
// calls, draws, and names the pixel it expects at one place of the 16x16
// back buffer.
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DSurface9.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "platform/d3d9/Direct3DVolumeTexture9.h"
#include "support/GlDeviceRig.h"
#include "support/GlRequirement.h"
#include "tests/platform/FixedFunctionTestRig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Colours are A8R8G8B8 words with alpha in the top byte. The test compares all four bytes of the
// pixel, so a scenario's expected alpha matters as much as its colour.
constexpr D3DCOLOR kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
// kFog is the fog colour that linearFog sets and that fogged blends towards. kColour is the vertex
// colour of most quads, and fogged blends it in the fog rows.
constexpr D3DCOLOR kFog = 0xFF2040FF, kColour = 0xFFFF8000;

// SetRenderState takes a DWORD, so float states such as fog start and end must be passed as the
// float's bit pattern rather than a converted integer. For example, 1.0f goes in as 0x3F800000.
DWORD bits(float value)
{
    DWORD b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

// Linear blend of `colour` towards the fog colour by fog factor f.
D3DCOLOR fogged(D3DCOLOR colour, float f)
{
    // Alpha is fixed at 0xFF and only the blue, green and red bytes (shifts 0, 8, 16) are blended,
    // with f = 1 giving the colour and f = 0 the fog. Example: fogged(kColour, 0.5) gives red
    // 127.5 + 16 + 0.5 = 144 (0x90), green 64 + 32 + 0.5 = 96 (0x60) and blue 0 + 127.5 + 0.5 =
    // 128 (0x80), so 0xFF906080.
    D3DCOLOR out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const float c = float((colour >> shift) & 0xFF), fog = float((kFog >> shift) & 0xFF);
        // The 0.5 rounds to the nearest byte before the conversion truncates.
        out |= D3DCOLOR(f * c + (1 - f) * fog + 0.5f) << shift;
    }
    return out;
}

// Identity with x, y and z scaled on the diagonal and z moved through _43, the translation row of
// Direct3D's row-vector matrices. A point at z = 3 with sz = 0 and tz = 0.5 ends at z = 0.5.
D3DMATRIX scaleTranslate(float sx, float sy, float sz, float tz)
{
    D3DMATRIX m = FixedFunctionTestRig::identity();
    m._11 = sx;
    m._22 = sy;
    m._33 = sz;
    m._43 = tz;
    return m;
}

// Right-handed perspective: the camera looks down -z.
D3DMATRIX perspectiveRh(float zn, float zf)
{
    // With _34 = -1 the clip w is -z. Depth runs from 0 at z = -zn to 1 at z = -zf: at z = -zn the
    // two z terms cancel, and at z = -zf clip z equals zf over w = zf. With perspectiveRh(1, 100)
    // and a quad at z = -15, w is 15.
    D3DMATRIX m{};
    m._11 = 1;
    m._22 = 1;
    m._33 = zf / (zn - zf);
    m._34 = -1;
    m._43 = zn * zf / (zn - zf);
    return m;
}

// Orthographic: z from 0 to 100 maps onto depth 0 to 1.
D3DMATRIX orthographic()
{
    // x and y are scaled by 0.1, so the quads from -20 to 20 reach past the clip square on every
    // side. A quad at z = 50 sits at depth 0.5, and one at 90 at depth 0.9.
    return scaleTranslate(0.1f, 0.1f, 0.01f, 0);
}

// Creates a single-level managed texture and returns it holding one reference, or nullptr if
// creation or locking fails. texels must hold width × height colours, row after row. lockFlags
// lets a row lock with D3DLOCK_DISCARD.
IDirect3DTexture9* argbTexture(IDirect3DDevice9* d, UINT width, UINT height, const std::vector<D3DCOLOR>& texels,
                               DWORD lockFlags = 0)
{
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(d->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
        return nullptr;
    D3DLOCKED_RECT locked{};
    // A failed lock releases the new texture, so nothing is left for the caller to free.
    if (FAILED(texture->LockRect(0, &locked, nullptr, lockFlags))) {
        texture->Release();
        return nullptr;
    }
    for (UINT y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &texels[y * width], width * 4);
    texture->UnlockRect(0);
    return texture;
}

// Textures made by a scenario, released when the row is done.
struct Held {
    // One reference per kept texture, each released in the destructor. keep returns its argument
    // so a creation call can sit inside SetTexture, and it skips null so a failed creation adds
    // nothing to release.
    std::vector<IDirect3DBaseTexture9*> textures;
    ~Held()
    {
        for (IDirect3DBaseTexture9* t : textures)
            t->Release();
    }
    template <class T>
    T* keep(T* texture)
    {
        if (texture)
            textures.push_back(texture);
        return texture;
    }
};

// Field order matches D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1: screen position with rhw, then
// colour, then one two-component coordinate.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};

// A screen-space quad over the whole 16x16 target at depth z.
HRESULT drawScreenQuad(IDirect3DDevice9* d, float z, D3DCOLOR diffuse, float u = 0.25f, float v = 0.5f)
{
    // Direct3D 9 puts pixel centres at whole coordinates. Edges at -0.5 and 15.5 therefore run
    // along pixel borders, and all 256 pixels are covered.
    const float lo = -0.5f, hi = 15.5f;
    // Strip order is top-left, top-right, bottom-left, bottom-right. Every vertex has the same u
    // and v, so the whole quad samples one point. The default 0.25, 0.5 falls in the first texel
    // of a 2x1 texture.
    const ScreenVertex quad[4] = {{lo, lo, z, 1, diffuse, u, v}, {hi, lo, z, 1, diffuse, u, v},
                                  {lo, hi, z, 1, diffuse, u, v}, {hi, hi, z, 1, diffuse, u, v}};
    d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    return d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
}

// One texture coordinate set of `size` components, all vertices alike.
HRESULT drawWithCoordinates(IDirect3DDevice9* d, const std::vector<float>& coordinate)
{
    // Each vertex has room for four components, but the FVF declares only coordinate.size() of
    // them; the stride of sizeof(Vertex) skips the rest. coordinate must therefore hold at most
    // four floats.
    struct Vertex {
        float x, y, z;
        float t[4];
    };
    Vertex corner[4];
    // With identity transforms, corners at ±1.5 reach past the clip square, so the quad covers
    // every pixel at depth 0.5.
    const float xy[4][2] = {{-1.5f, 1.5f}, {1.5f, 1.5f}, {-1.5f, -1.5f}, {1.5f, -1.5f}};
    for (int i = 0; i < 4; ++i) {
        corner[i] = Vertex{xy[i][0], xy[i][1], 0.5f, {0, 0, 0, 0}};
        std::memcpy(corner[i].t, coordinate.data(), coordinate.size() * sizeof(float));
    }
    // Sizes 1, 3 and 4 are declared as such. Any other count is declared as two components.
    const DWORD size = coordinate.size() == 1   ? D3DFVF_TEXCOORDSIZE1(0)
                       : coordinate.size() == 3 ? D3DFVF_TEXCOORDSIZE3(0)
                       : coordinate.size() == 4 ? D3DFVF_TEXCOORDSIZE4(0)
                                                : D3DFVF_TEXCOORDSIZE2(0);
    d->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1 | size);
    return d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, corner, sizeof(Vertex));
}

// Stage 0 passes the texture's colour and alpha through untouched. Clamp addressing on all three
// axes sends coordinates outside 0 to 1 to edge texels, which the zero-divisor rows rely on. The
// zero-matrix volume row switches back to wrap after calling this.
void textureOnly(IDirect3DDevice9* d)
{
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    for (D3DSAMPLERSTATETYPE a : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW})
        d->SetSamplerState(0, a, D3DTADDRESS_CLAMP);
}

// table picks pixel (table) fog over per-vertex fog. The factor is f = (end - d) / (end - start),
// where d is the eye distance for vertex fog and the depth for these orthographic table rows.
void linearFog(IDirect3DDevice9* d, bool table, float start, float end)
{
    d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    d->SetRenderState(D3DRS_FOGCOLOR, kFog);
    d->SetRenderState(D3DRS_FOGSTART, bits(start));
    d->SetRenderState(D3DRS_FOGEND, bits(end));
    d->SetRenderState(table ? D3DRS_FOGTABLEMODE : D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
}

// name is also the gtest parameter name, so it must be unique and made only of letters, digits and
// underscores. x and y pick the back-buffer pixel that is read.
struct Scenario {
    const char* name;
    // Sets the states and draws; the rig starts cleared to black with
    // identity transforms and Direct3D's default states.
    std::function<void(GlDeviceRig&, IDirect3DDevice9*, Held&)> run;
    int x, y;
    D3DCOLOR expected;
};

// gtest finds this by argument-dependent lookup, so a failing row prints its name instead of its
// raw bytes.
void PrintTo(const Scenario& s, std::ostream* os)
{
    *os << s.name;
}

// Each row runs on a fresh rig in DrawsAsDirect3DDoes, so no row sees states left by another.
const Scenario kScenarios[] = {
    // Texture stages without a texture pass the current colour on.
    {"untextured_default_stages_show_the_vertex_colour",
     [](GlDeviceRig& rig, IDirect3DDevice9*, Held&) { rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.5f, kColour)); },
     8, 8, kColour},
    {"untextured_second_stage_passes_the_first_on",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         // Stage 0 outputs the blue texture factor.
         d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
         d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
         d->SetRenderState(D3DRS_TEXTUREFACTOR, kBlue);
         // Stage 1 asks for a blend of texture and diffuse, yet no texture is bound there. The
         // expected blue is stage 0's output, not the orange vertex colour.
         d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDTEXTUREALPHA);
         d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
         d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.5f, kColour));
     },
     8, 8, kBlue},
    {"textured_stage_modulates",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held& held) {
         // The default stage 0 modulates texture by diffuse. A grey 0x80 texel times kColour gives
         // red 0x80, green 0x80 × 0x80 / 0xFF ≈ 0x40 and blue 0, so 0xFF804000.
         d->SetTexture(0, held.keep(argbTexture(d, 1, 1, {0xFF808080})));
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.5f, kColour));
     },
     8, 8, 0xFF804000},
    {"untextured_lit_shows_the_material",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         // No light is enabled, so only the emissive term reaches the pixel. Its 0.2, 0.4 and 0.6
         // scale to 0x33, 0x66 and 0x99, and the orange vertex colour does not show.
         D3DMATERIAL9 material{};
         material.Diffuse = {1, 1, 1, 1};
         material.Emissive = {0.2f, 0.4f, 0.6f, 0};
         d->SetMaterial(&material);
         d->SetRenderState(D3DRS_LIGHTING, TRUE);
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.5f, kColour));
     },
     8, 8, 0xFF336699},
    // A world matrix that squashes z away still lights the quad.
    {"singular_world_still_lights",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         // Scaling z by zero leaves the world matrix with no inverse. The translation moves the
         // quad's z of 3 to 0.5, inside the depth range. The expected 0x80 is the light's full 0.5
         // with the normal facing it, 0.5 × 255 rounded.
         const D3DMATRIX world = scaleTranslate(1, 1, 0, 0.5f);
         d->SetTransform(D3DTS_WORLD, &world);
         D3DMATERIAL9 material{};
         material.Diffuse = {1, 1, 1, 1};
         d->SetMaterial(&material);
         D3DLIGHT9 light{};
         light.Type = D3DLIGHT_DIRECTIONAL;
         light.Diffuse = {0.5f, 0.5f, 0.5f, 1};
         light.Direction = {0, 0, 1};
         d->SetLight(0, &light);
         d->LightEnable(0, TRUE);
         d->SetRenderState(D3DRS_LIGHTING, TRUE);
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 3.0f));
     },
     8, 8, 0xFF808080},
    // A projective world matrix turns normals by the inverse transpose of
    // the whole matrix: here (0, 0, -1) becomes (-2, 0, -1), normalised,
    // and the light falls on it at a slant (0.5 x 0.447 = 0x39).
    {"projective_world_lights_by_the_whole_inverse_transpose",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         D3DMATRIX world = scaleTranslate(1, 1, 1, 2);
         // _14 = 1 makes each vertex's w equal x + 1. Across the quad's x from -0.5 to 0.5, w runs
         // from 0.5 to 1.5.
         world._14 = 1;
         d->SetTransform(D3DTS_WORLD, &world);
         D3DMATERIAL9 material{};
         material.Diffuse = {1, 1, 1, 1};
         d->SetMaterial(&material);
         D3DLIGHT9 light{};
         light.Type = D3DLIGHT_DIRECTIONAL;
         light.Diffuse = {0.5f, 0.5f, 0.5f, 1};
         light.Direction = {0, 0, 1};
         d->SetLight(0, &light);
         d->LightEnable(0, TRUE);
         d->SetRenderState(D3DRS_LIGHTING, TRUE);
         // Normalising is what brings the turned normal to unit length before the slant is
         // counted.
         d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
         rig.drawList(GlDeviceRig::quad(-0.5f, -0.5f, 0.5f, 0.5f, -1.5f));
     },
     8, 8, 0xFF393939},
    // Fog of both kinds.
    {"vertex_fog_looking_down_negative_z",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         // The camera looks down -z, so culling is off to keep the quad's winding from dropping
         // it. The quad at z = -15 is 15 from the eye, halfway between start 10 and end 20: f =
         // (20 - 15) / (20 - 10) = 0.5.
         const D3DMATRIX projection = perspectiveRh(1, 100);
         d->SetTransform(D3DTS_PROJECTION, &projection);
         d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
         linearFog(d, false, 10, 20);
         rig.drawList(GlDeviceRig::quad(-15, -15, 15, 15, -15, kColour));
     },
     8, 8, fogged(kColour, 0.5f)},
    {"table_fog_start_equal_to_end_fogs_from_there",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         const D3DMATRIX projection = FixedFunctionTestRig::perspective(1.5707964f, 1, 1, 100);
         d->SetTransform(D3DTS_PROJECTION, &projection);
         // Start and end are both 15, and the quad at 20 lies past them, so it takes the full fog
         // colour.
         linearFog(d, true, 15, 15);
         rig.drawList(GlDeviceRig::quad(-20, -20, 20, 20, 20, kColour));
     },
     8, 8, kFog},
    {"vertex_fog_start_equal_to_end_fogs_nearer_too",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         const D3DMATRIX projection = FixedFunctionTestRig::perspective(1.5707964f, 1, 1, 100);
         d->SetTransform(D3DTS_PROJECTION, &projection);
         // The quad at 10 is nearer than the shared start and end of 15, yet full fog is expected,
         // unlike the table row above.
         linearFog(d, false, 15, 15);
         rig.drawList(GlDeviceRig::quad(-10, -10, 10, 10, 10, kColour));
     },
     8, 8, kFog},
    {"table_fog_reversed_fogs_the_near_side",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         const D3DMATRIX projection = orthographic();
         d->SetTransform(D3DTS_PROJECTION, &projection);
         // Depth 0.5 gives f = (0.2 - 0.5) / (0.2 - 0.8) = 0.5, half fogged, even though start
         // lies beyond end.
         linearFog(d, true, 0.8f, 0.2f);
         rig.drawList(GlDeviceRig::quad(-20, -20, 20, 20, 50, kColour));
     },
     8, 8, fogged(kColour, 0.5f)},
    {"table_fog_reversed_leaves_past_the_start_clear",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         const D3DMATRIX projection = orthographic();
         d->SetTransform(D3DTS_PROJECTION, &projection);
         linearFog(d, true, 0.8f, 0.2f);
         // Depth 0.9 gives f = (0.2 - 0.9) / (0.2 - 0.8) ≈ 1.17, which clamps to 1, so there is no
         // fog.
         rig.drawList(GlDeviceRig::quad(-20, -20, 20, 20, 90, kColour));
     },
     8, 8, kColour},
    {"table_fog_orthographic_reads_depth",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         const D3DMATRIX projection = orthographic();
         d->SetTransform(D3DTS_PROJECTION, &projection);
         // Depth 0.5 gives f = (0.75 - 0.5) / (0.75 - 0.25) = 0.5.
         linearFog(d, true, 0.25f, 0.75f);
         rig.drawList(GlDeviceRig::quad(-20, -20, 20, 20, 50, kColour));
     },
     8, 8, fogged(kColour, 0.5f)},
    // Alpha test, blending, depth, stencil and clip planes.
    {"alpha_test_discards",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         // Vertex alpha 0x7F is one short of the 0x80 reference under GREATEREQUAL, so every pixel
         // is discarded and black remains.
         d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
         d->SetRenderState(D3DRS_ALPHAREF, 0x80);
         d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.5f, 0x7FFF8000));
     },
     8, 8, kBlack},
    {"additive_blend",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         // A blue background plus red under ONE, ONE gives magenta. Alpha 0xFF + 0xFF saturates at
         // 0xFF.
         rig.clear(kBlue);
         d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
         d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
         d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.5f, kRed));
     },
     8, 8, 0xFFFF00FF},
    {"nearer_quad_wins_the_depth_test",
     [](GlDeviceRig& rig, IDirect3DDevice9*, Held&) {
         // Green at 0.25 is drawn first. The later red at 0.75 lies behind it and fails the depth
         // test, so draw order alone does not decide the pixel.
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.25f, kGreen));
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.75f, kRed));
     },
     8, 8, kGreen},
    {"stencil_keeps_unmarked_pixels",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         // Every pixel still holding stencil 0 fails NOTEQUAL 0, so the red quad writes nothing.
         d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
         d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
         d->SetRenderState(D3DRS_STENCILREF, 0);
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.5f, kRed));
     },
     8, 8, kBlack},
    {"clip_plane_cuts_the_quad",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         // The plane keeps points with y of at least 0.5, the top quarter of the target. Pixel 8,8
         // lies below that, so it stays black.
         const float plane[4] = {0, 1, 0, -0.5f};
         d->SetClipPlane(0, plane);
         d->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.5f, kRed));
     },
     8, 8, kBlack},
    // Screen-space vertices outside 0..1 without a depth test are clamped.
    {"pretransformed_beyond_far_drawn_without_z_test",
     [](GlDeviceRig&, IDirect3DDevice9* d, Held&) {
         d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
         drawScreenQuad(d, 1.5f, kGreen);
     },
     8, 8, kGreen},
    {"pretransformed_before_near_drawn_without_z_test",
     [](GlDeviceRig&, IDirect3DDevice9* d, Held&) {
         d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
         drawScreenQuad(d, -0.5f, kGreen);
     },
     8, 8, kGreen},
    // Clears and viewports.
    {"clear_count_zero_with_rectangles_clears_nothing",
     [](GlDeviceRig&, IDirect3DDevice9* d, Held&) {
         // A rectangle pointer with a count of zero clears nothing, so red never lands.
         const D3DRECT rect{0, 0, 16, 16};
         EXPECT_EQ(d->Clear(0, &rect, D3DCLEAR_TARGET, kRed, 1, 0), D3D_OK);
     },
     8, 8, kBlack},
    {"clear_count_without_rectangles_clears_everything",
     [](GlDeviceRig&, IDirect3DDevice9* d, Held&) {
         // A null rectangle list clears the whole target despite the count of 2. Pixel 3,12, far
         // from the centre, shows the reach.
         EXPECT_EQ(d->Clear(2, nullptr, D3DCLEAR_TARGET, kRed, 1, 0), D3D_OK);
     },
     3, 12, kRed},
    {"viewport_past_the_target_is_cut_to_it",
     [](GlDeviceRig&, IDirect3DDevice9* d, Held&) {
         // The viewport runs from 8 to 24 on a 16-pixel target, and SetViewport still has to
         // answer D3D_OK. The clear then covers the in-target part, pixels 8 to 15.
         const D3DVIEWPORT9 viewport{8, 8, 16, 16, 0, 1};
         EXPECT_EQ(d->SetViewport(&viewport), D3D_OK);
         d->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1, 0);
     },
     15, 15, kRed},
    {"viewport_past_the_target_clears_only_its_part",
     [](GlDeviceRig&, IDirect3DDevice9* d, Held&) {
         const D3DVIEWPORT9 viewport{8, 8, 16, 16, 0, 1};
         d->SetViewport(&viewport);
         d->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1, 0);
     },
     7, 7, kBlack},
    // Past the target the viewport still maps as asked: the top-left
    // quarter of the clip square lands on the target's lower-right quarter.
    {"viewport_past_the_target_maps_as_asked",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         // Clip x from -1 to 0 maps onto pixels 8 to 16, and clip y from 1 to 0 onto rows 8 to 16.
         // Pixel 14,14 is therefore inside the red.
         const D3DVIEWPORT9 viewport{8, 8, 16, 16, 0, 1};
         EXPECT_EQ(d->SetViewport(&viewport), D3D_OK);
         rig.drawList(GlDeviceRig::quad(-1, 0, 0, 1, 0.5f, kRed));
     },
     14, 14, kRed},
    {"viewport_past_the_target_draws_nothing_outside_it",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         const D3DVIEWPORT9 viewport{8, 8, 16, 16, 0, 1};
         d->SetViewport(&viewport);
         // The quad fills the whole viewport, but pixel 7,7 lies outside it and must stay black.
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.5f, kRed));
     },
     7, 7, kBlack},
    // MinZ above MaxZ (0.5 to 0.0) is no range turned round: depth stays in
    // a sliver above MinZ, so z 1 lands just above 0.5, not at 0, and passes
    // a GREATER test against a buffer cleared to 0 ...
    {"viewport_min_above_max_keeps_depth_above_min",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         // Depth is cleared to 0, so only a depth above 0 passes GREATER. If z 1 had landed at 0,
         // the corner pixel would stay black.
         rig.clear(kBlack, 0.0f);
         const D3DVIEWPORT9 viewport{0, 0, 16, 16, 0.5f, 0.0f};
         EXPECT_EQ(d->SetViewport(&viewport), D3D_OK);
         d->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 1.0f, kGreen));
     },
     0, 15, kGreen},
    // ... where a later draw at depth 0.4 through a whole range covers it ...
    {"viewport_min_above_max_writes_depth_near_min",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         // Red at z 1 writes a depth just above 0.5. Green at 0.4, drawn through the full range,
         // passes LESS only because that depth is above 0.4; a written 0 would have blocked it.
         const D3DVIEWPORT9 reversed{0, 0, 16, 16, 0.5f, 0.0f};
         d->SetViewport(&reversed);
         d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 1.0f, kRed));
         const D3DVIEWPORT9 whole{0, 0, 16, 16, 0.0f, 1.0f};
         d->SetViewport(&whole);
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.4f, kGreen));
     },
     15, 0, kGreen},
    // ... and nearer z still wins within the sliver.
    {"viewport_min_above_max_keeps_depth_order",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         const D3DVIEWPORT9 viewport{0, 0, 16, 16, 0.5f, 0.0f};
         d->SetViewport(&viewport);
         d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
         // Both quads land inside the sliver. Green at 0.1 must still pass LESS against red's 0.9.
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.9f, kRed));
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.1f, kGreen));
     },
     8, 8, kGreen},
    {"viewport_min_equal_to_max_still_orders_depth",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held&) {
         // Even with no depth range at all, green at 0.1 must come out in front of red at 0.9.
         const D3DVIEWPORT9 viewport{0, 0, 16, 16, 0.5f, 0.5f};
         d->SetViewport(&viewport);
         d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.9f, kRed));
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.1f, kGreen));
     },
     8, 8, kGreen},
    // Locks and render targets.
    {"managed_texture_locked_with_discard_is_updated",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held& held) {
         // EXPECT_NE rather than ASSERT_NE: a null texture fails the row but the draw still runs.
         IDirect3DTexture9* texture = held.keep(argbTexture(d, 1, 1, {kGreen}, D3DLOCK_DISCARD));
         EXPECT_NE(texture, nullptr);
         d->SetTexture(0, texture);
         textureOnly(d);
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.5f));
     },
     8, 8, kGreen},
    {"x8r8g8b8_target_reads_destination_alpha_as_one",
     [](GlDeviceRig& rig, IDirect3DDevice9* d, Held& held) {
         // The target is cleared to 0x00000000, so alpha 0 is stored. Because X8R8G8B8 has no
         // alpha channel, DESTALPHA must read 1 and the red comes through whole; reading 0 would
         // give black.
         IDirect3DTexture9* target = nullptr;
         ASSERT_EQ(d->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
                   D3D_OK);
         held.keep(target);
         IDirect3DSurface9* back = nullptr;
         IDirect3DSurface9* surface = nullptr;
         d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
         target->GetSurfaceLevel(0, &surface);
         d->SetRenderTarget(0, surface);
         d->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1, 0);
         // Source times destination alpha: red where that alpha reads 1.
         d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
         d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTALPHA);
         d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.5f, kRed));
         d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
         // The back buffer is restored before the two references from GetBackBuffer and
         // GetSurfaceLevel are released. The held target's own reference keeps its surface alive.
         d->SetRenderTarget(0, back);
         surface->Release();
         back->Release();
         d->SetTexture(0, target);
         textureOnly(d);
         rig.drawList(GlDeviceRig::quad(-2, -2, 2, 2, 0.5f));
         // The target is unbound here before Held releases it at the end of the row.
         d->SetTexture(0, nullptr);
     },
     8, 8, kRed},
    // Texture transforms.
    {"pretransformed_vertices_ignore_the_texture_transform",
     [](GlDeviceRig&, IDirect3DDevice9* d, Held& held) {
         // A 2x1 texture, red left and blue right. u = 0.25 stays in the red texel, because
         // screen-space vertices skip the transform.
         d->SetTexture(0, held.keep(argbTexture(d, 2, 1, {kRed, kBlue})));
         textureOnly(d);
         D3DMATRIX shift = FixedFunctionTestRig::identity();
         shift._31 = 0.5f; // u + 0.5 through the third row
         d->SetTransform(D3DTS_TEXTURE0, &shift);
         d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
         drawScreenQuad(d, 0.5f, 0xFFFFFFFF, 0.25f, 0.5f);
     },
     8, 8, kRed},
    {"transformed_vertices_take_the_texture_transform",
     [](GlDeviceRig&, IDirect3DDevice9* d, Held& held) {
         d->SetTexture(0, held.keep(argbTexture(d, 2, 1, {kRed, kBlue})));
         textureOnly(d);
         D3DMATRIX shift = FixedFunctionTestRig::identity();
         shift._31 = 0.5f;
         d->SetTransform(D3DTS_TEXTURE0, &shift);
         d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
         // The same shift moves u from 0.25 to 0.75, into the blue texel.
         drawWithCoordinates(d, {0.25f, 0.5f});
     },
     8, 8, kBlue},
    {"projected_alone_divides_by_the_fourth",
     [](GlDeviceRig&, IDirect3DDevice9* d, Held& held) {
         d->SetTexture(0, held.keep(argbTexture(d, 2, 1, {kRed, kBlue})));
         textureOnly(d);
         d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED);
         drawWithCoordinates(d, {0.6f, 0.5f, 0.0f, 4.0f}); // u = 0.15
     },
     8, 8, kRed},
    // A zero divisor sends the coordinate to infinity in its numerator's
    // direction: clamped, the far corner's texel (white with alpha 0), not
    // the near corner's transparent black.
    {"projected_by_a_zero_fourth_takes_the_far_edge",
     [](GlDeviceRig&, IDirect3DDevice9* d, Held& held) {
         // Texels are stored row by row: (0,0) transparent black, (1,0) red, (0,1) blue, (1,1)
         // white with alpha 0. Both coordinates go to +infinity, so clamping takes (1,1). The
         // expected alpha of 0 is checked too.
         d->SetTexture(0, held.keep(argbTexture(d, 2, 2, {0x00000000, kRed, kBlue, 0x00FFFFFF})));
         textureOnly(d);
         const D3DMATRIX identity = FixedFunctionTestRig::identity();
         d->SetTransform(D3DTS_TEXTURE0, &identity);
         d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED);
         drawWithCoordinates(d, {0.6f, 0.5f, 0.0f, 0.0f});
     },
     8, 8, 0x00FFFFFF},
    {"projected_by_a_zero_fourth_goes_the_numerators_way",
     [](GlDeviceRig&, IDirect3DDevice9* d, Held& held) {
         d->SetTexture(0, held.keep(argbTexture(d, 2, 2, {kGreen, kRed, kBlue, 0x00FFFFFF})));
         textureOnly(d);
         d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED);
         // Clamping then picks column 0, row 1: the blue texel.
         drawWithCoordinates(d, {-0.6f, 0.5f, 0.0f, 0.0f}); // u to -infinity, v to +infinity
     },
     8, 8, kBlue},
    // COUNT1 without PROJECTED is taken as the transform switched off: v
    // and w go on.
    {"count1_keeps_the_second_coordinate",
     [](GlDeviceRig&, IDirect3DDevice9* d, Held& held) {
         // A 1x2 texture, red on top and blue below. v = 0.75 falls in the lower texel.
         d->SetTexture(0, held.keep(argbTexture(d, 1, 2, {kRed, kBlue})));
         textureOnly(d);
         const D3DMATRIX identity = FixedFunctionTestRig::identity();
         d->SetTransform(D3DTS_TEXTURE0, &identity);
         d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT1);
         drawWithCoordinates(d, {0.5f, 0.75f});
     },
     8, 8, kBlue},
    {"count1_on_a_volume_keeps_the_third_coordinate",
     [](GlDeviceRig&, IDirect3DDevice9* d, Held& held) {
         IDirect3DVolumeTexture9* volume = nullptr;
         // A 1x1x2 volume: slice 0 is red, and slice 1, SlicePitch bytes on, is blue. w = 0.9
         // falls in slice 1.
         ASSERT_EQ(d->CreateVolumeTexture(1, 1, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
         held.keep(volume);
         D3DLOCKED_BOX box{};
         ASSERT_EQ(volume->LockBox(0, &box, nullptr, 0), D3D_OK);
         std::memcpy(box.pBits, &kRed, 4);
         std::memcpy(static_cast<uint8_t*>(box.pBits) + box.SlicePitch, &kBlue, 4);
         volume->UnlockBox(0);
         d->SetTexture(0, volume);
         textureOnly(d);
         const D3DMATRIX identity = FixedFunctionTestRig::identity();
         d->SetTransform(D3DTS_TEXTURE0, &identity);
         d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT1);
         drawWithCoordinates(d, {0.5f, 0.5f, 0.9f});
     },
     8, 8, kBlue},
    // ... and the matrix does not apply: a zero matrix leaves a volume's
    // coordinate where the vertex names it (white), not at the first texel
    // (green) nor at any other (black). Wrapped, as by default: a
    // coordinate the matrix had sent to 0 would take a far-side texel too.
    {"count1_with_a_zero_matrix_on_a_volume_takes_the_vertexs_texel",
     [](GlDeviceRig&, IDirect3DDevice9* d, Held& held) {
         IDirect3DVolumeTexture9* volume = nullptr;
         ASSERT_EQ(d->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
         held.keep(volume);
         D3DLOCKED_BOX box{};
         ASSERT_EQ(volume->LockBox(0, &box, nullptr, 0), D3D_OK);
         for (int z = 0; z < 2; ++z)
             for (int y = 0; y < 2; ++y)
                 for (int x = 0; x < 2; ++x) {
                     // Only texel (1,1,1) is white and (0,0,0) green; each of the six others is
                     // black. Coordinates of 0.75 each fall in texel 1 on every axis.
                     const D3DCOLOR texel = x && y && z ? 0xFFFFFFFF : x || y || z ? kBlack : kGreen;
                     std::memcpy(static_cast<uint8_t*>(box.pBits) + z * box.SlicePitch + y * box.RowPitch + x * 4,
                                 &texel, 4);
                 }
         volume->UnlockBox(0);
         d->SetTexture(0, volume);
         textureOnly(d);
         for (D3DSAMPLERSTATETYPE a : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW})
             d->SetSamplerState(0, a, D3DTADDRESS_WRAP);
         D3DMATRIX zero{};
         d->SetTransform(D3DTS_TEXTURE0, &zero);
         d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT1);
         drawWithCoordinates(d, {0.75f, 0.75f, 0.75f});
     },
     8, 8, 0xFFFFFFFF},
};

// An empty fixture; each row of kScenarios becomes one instance of DrawsAsDirect3DDoes.
class DeviceConformance : public ::testing::TestWithParam<Scenario> {};

TEST_P(DeviceConformance, DrawsAsDirect3DDoes)
{
    // Each row builds its own GlDeviceRig, so no device state carries from one scenario to the
    // next.
    GlDeviceRig rig;
    REQUIRE_GL(rig.ready(), rig.failure());
    const Scenario& s = GetParam();
    // Black is the common start. Rows that need another background clear again themselves.
    rig.clear(kBlack);
    {
        // The inner scope releases the row's textures only after stage 0 is unbound, and before
        // the pixel is read.
        Held held;
        s.run(rig, rig.device(), held);
        rig->SetTexture(0, nullptr);
    }
    // Each of the four bytes may differ by up to 2 to absorb rounding between GL and Direct3D. For
    // example, 0xFF915F80 against an expected 0xFF906080 passes.
    const D3DCOLOR got = rig.pixel(s.x, s.y);
    for (int shift = 0; shift < 32; shift += 8)
        EXPECT_LE(std::abs(int((got >> shift) & 0xFF) - int((s.expected >> shift) & 0xFF)), 2)
            << std::hex << "got 0x" << got << " expected 0x" << s.expected;
}

// Test names come from Scenario::name, so two rows with the same name would collide.
INSTANTIATE_TEST_SUITE_P(Scenarios, DeviceConformance, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
