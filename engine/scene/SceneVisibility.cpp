/*
 * Decides which scene objects a camera sees and draws the lens flares of a camera's lights. Each
 * object's bounding box becomes eight clip-space corners in clipCorners, optionally bent by
 * warpCorners for lens distortion, and is then tested against the camera and the antiportals.
 * collectVisible walks the object tree, records what passes with a sort depth and widens a running
 * near and far depth; sortVisible orders those records. renderLensFlares updates each flare's
 * visibility, draws the lit flares with depth off, then issues their occlusion queries with depth
 * on.
 */
#include "engine/core/math/BoundingBox.h"

#include "engine/core/render/DeviceMatrix.h"
#include "engine/core/render/Renderer.h"
#include "engine/core/base/Report.h"
#include "engine/core/render/ShaderFloatParams.h"
#include "engine/core/render/ShaderIntParams.h"
#include "engine/scene/Antiportal.h"
#include "engine/scene/Camera.h"
#include "engine/scene/CollisionObject.h"
#include "engine/scene/LensFlare.h"
#include "engine/scene/Light.h"
#include "engine/scene/MeshObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ShadowPass.h"
#include "platform/d3d9/Direct3DDevice9.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float Pi = 3.14159265358979f;

// The renderable whose box decides visibility: the first level's mesh, or
// for a collision object without one its collision shape while the renderer
// shows those.
BoundingBox* boundsOf(MeshObject* object, const Renderer* renderer)
{
    if (BoundingBox* mesh = object->firstLodMesh())
        return mesh;
    // A collision object without a mesh falls back to its display shape only while the renderer
    // shows collision. computeBounds refreshes that shape's box before its corners are taken, and
    // a null display comes back as null, which callers treat as nothing to test.
    if (object->m_itemType == ItemCollision && renderer && renderer->m_collisionDisplay) {
        BoundingBox* display = object->extraDisplay();
        if (display)
            display->computeBounds();
        return display;
    }
    return nullptr;
}

} // namespace

void Scene::sortVisible(std::vector<VisibleRecord>& records)
{
    // Records with a zero flag go first, and each group is ordered by ascending depth. Flagged
    // records hold the negated far depth, so far depths 5 and 9 become -5 and -9, and 9 sorts
    // before 5: back to front. std::sort is not stable, so records with equal keys keep no
    // particular order.
    std::sort(records.begin(), records.end(), [](const VisibleRecord& a, const VisibleRecord& b) {
        if ((a.flag != 0) != (b.flag != 0))
            return a.flag == 0;
        return a.depth < b.depth;
    });
}

void Scene::warpCorners(float corners[32], float halfAngle)
{
    // The array holds eight corners of four floats (x, y, z, w). Afterwards c[0]/c[3] equals
    // atan(x/w)/halfAngle. clipCorners has already multiplied x by tan(halfAngle), so a corner on
    // the view's edge (original x/w of 1) gives atan(tan(halfAngle))/halfAngle = 1 and stays on
    // the edge. y and z are left untouched.
    for (int i = 0; i < 8; ++i) {
        float* c = corners + 4 * i;
        const float x = c[0], w = c[3];
        float s = std::sqrt(x * x + w * w);
        // Keeping w's sign keeps corners behind the eye behind it.
        if (w < 0.0f)
            s = -s;
        // A corner at the eye itself stays there rather than turning NaN.
        c[0] = s == 0.0f ? 0.0f : std::atan(x / w) * s / halfAngle;
        c[3] = s;
    }
}

void Scene::clipCorners(MeshObject* object, BoundingBox* box, const Matrix4& viewProjection, float corners[32],
                        double time) const
{
    Matrix4 toClip;
    Matrix4::multiply(toClip, object->getMatrix(time, true), viewProjection);
    // m_lensDistortion is read as a full angle in degrees; times Pi/360 it becomes the half angle
    // in radians, so 90 becomes about 0.785. Distortion is off for fixed-function rendering, for
    // values up to 0.0001 and during a shadow pass.
    const float halfAngle = m_renderer && !m_renderer->m_fixedFunction && m_renderer->m_lensDistortion > 0.0001f
                                    && !ShadowPass::active()
                                ? m_renderer->m_lensDistortion * Pi / 360.0f
                                : 0.0f;
    if (halfAngle > 0.0f) {
        const float widen = std::tan(halfAngle);
        // Scaling column 0 of all four rows widens the first clip coordinate by tan(halfAngle)
        // before warpCorners bends it.
        for (int r = 0; r < 4; ++r)
            toClip.at(r, 0) *= widen;
    }
    box->transformCorners(toClip, corners);
    if (halfAngle > 0.0f)
        warpCorners(corners, halfAngle);
}

bool Scene::inView(SceneItem* camera, MeshObject* object, double time)
{
    if (!camera || !object)
        return false;
    BoundingBox* box = object->firstLodMesh();
    // Without bounds there is nothing to test: it is drawn as before.
    if (!box)
        return true;
    if (!camera->m_projectionValid)
        camera->resetProjection(time);
    Matrix4 viewProjection;
    // The inverse camera matrix followed by the projection takes the box's world corners to clip
    // space.
    Matrix4::multiply(viewProjection, camera->getInvMatrix(time, true), camera->m_projection);
    float corners[32];
    clipCorners(object, box, viewProjection, corners, time);
    return !camera->isBoxOutside(corners);
}

void Scene::collectVisible(SceneItem* camera, SceneObject* node, const Matrix4& viewProjection,
                           const std::vector<Antiportal*>& antiportals, std::vector<VisibleRecord>& out,
                           float& nearDepth, float& farDepth, double time)
{
    // Only mesh and collision objects draw; every other item, and one the
    // game hides, just passes the walk on to its children.
    if (node->m_itemType == ItemMesh || node->m_itemType == ItemCollision) {
        auto* object = static_cast<MeshObject*>(node);
        BoundingBox* box = boundsOf(object, m_renderer);
        bool skip = !box;
        if (box) {
            // An object is not tested when the camera may not see it (unless the renderer shows
            // hidden objects), when it is hidden, when all three scale tracks are zero at this
            // time, or when its box's active reflection is this very camera.
            const bool hidden = object->m_unseenByCamera && !(m_renderer && m_renderer->m_showHiddenObjects);
            const bool flat = object->m_motion[ScaleX].evaluate(time) == 0.0f
                              && object->m_motion[ScaleY].evaluate(time) == 0.0f
                              && object->m_motion[ScaleZ].evaluate(time) == 0.0f;
            skip = hidden || object->m_hidden || flat || box->activeReflection() == camera;
        }
        if (!skip) {
            float corners[32];
            clipCorners(object, box, viewProjection, corners, time);
            bool visible = !camera->isBoxOutside(corners);
            for (size_t i = 0; visible && i < antiportals.size(); ++i) {
                if (antiportals[i]->occludesBox(corners))
                    visible = false;
            }
            if (visible) {
                // Depth is the fourth coordinate of the corners. nearDepth and farDepth only ever
                // move outward, so the caller seeds them before the walk and reads the range over
                // every visible object afterwards.
                float nearest = corners[3], farthest = corners[3];
                for (int i = 1; i < 8; ++i) {
                    nearest = std::min(nearest, corners[4 * i + 3]);
                    farthest = std::max(farthest, corners[4 * i + 3]);
                }
                nearDepth = std::min(nearDepth, nearest);
                farDepth = std::max(farDepth, farthest);
                // A nonzero depth-sort flag stores the negated far depth, which sortVisible turns
                // into back-to-front order.
                const uint8_t flag = box->depthSortFlag();
                out.push_back({object, flag ? -farthest : farthest, flag});
            }
        }
    }
    for (SceneObject* child : node->m_children)
        collectVisible(camera, child, viewProjection, antiportals, out, nearDepth, farDepth, time);
}

void Scene::renderLensFlares(SceneItem* camera, const std::vector<ReflectionView*>& visibleViews, double time)
{
    (void)visibleViews;
    // Flares belong to the outermost view of a real camera.
    if (m_renderDepth >= 2 || !m_renderer || camera->m_itemType != ItemCamera)
        return;
    auto* eye = static_cast<Camera*>(camera);
    std::vector<Light*> flared;
    bool anyVisible = false;
    for (SceneItem* item : m_lights) {
        if (item->m_itemType != ItemLight)
            continue;
        auto* light = static_cast<Light*>(item);
        if (!light->m_lensFlare)
            continue;
        // Every flare updates its visibility, even on a switched-off light, but only lights that
        // are on get drawn and queried. Nothing is drawn unless some update reported visible and
        // the renderer has flares and a device.
        if (light->m_lensFlare->updateVisibility(eye, m_antiportals, time))
            anyVisible = true;
        if (!light->m_switchedOff)
            flared.push_back(light);
    }
    IDirect3DDevice9* device = m_renderer->m_device;
    if (!anyVisible || !m_renderer->m_lensFlares || !device)
        return;

    if (m_renderer->m_shaderIntParams)
        *m_renderer->m_shaderIntParams->m_isFogEnabled = 0;
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    // The current cull mode is saved so that the last line can restore it.
    DWORD cullMode = D3DCULL_CCW;
    device->GetRenderState(D3DRS_CULLMODE, &cullMode);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    if (m_renderer->m_shaderFloatParams) {
        m_renderer->m_shaderFloatParams->m_world = Matrix4::identity();
        m_renderer->m_shaderFloatParams->m_transformsValid = false;
    }
    const D3DMATRIX identity = toD3D(Matrix4::identity());
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, m_renderer->m_colorWriteMask);
    // Source alpha over a destination factor of one adds the flare's light onto the frame.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    // Stage 0 multiplies texture colour and alpha by the texture factor; stage 1 is disabled,
    // which ends the chain.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    for (Light* light : flared)
        light->m_lensFlare->render(eye, time);

    // The queries draw with the depth test on while colour and depth writes are off, so they
    // change no pixels.
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_POINTSIZE, 0x40800000u); // 4.0f
    for (Light* light : flared)
        light->m_lensFlare->issueOcclusionQuery(eye, time);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, m_renderer->m_colorWriteMask);
    device->SetRenderState(D3DRS_CULLMODE, cullMode);
}
