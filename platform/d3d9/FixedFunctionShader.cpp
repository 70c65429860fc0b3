/*
 * Builds GLSL 3.30 vertex and fragment shader source that reproduces Direct3D 9's fixed-function
 * pipeline for one key. vertexSource declares inputs from the key's vertex layout and moves the
 * position to clip space; pretransformed window coordinates are mapped back to clip space first.
 * It lights each vertex into ff_vDiffuse and ff_vSpecular, and writes each textured stage's
 * coordinates to ff_vTexN and the fog value to ff_vFog. fragmentSource reads those same varyings,
 * runs each stage's colour and alpha operation over current and temp, adds specular, then applies
 * the alpha test and fog. Both sources must be built from the same key so that their varyings
 * match; linearFogRange fills the ff_fogRange uniform that d3d_linearFog reads.
 */
#include "platform/d3d9/FixedFunctionShader.h"

#include <string>

// The formulas follow Direct3D 9's documented fixed-function pipeline: the
// lighting equations (ambient, diffuse, specular with the halfway vector,
// attenuation, spotlight factor), camera-space texture coordinate generation,
// texture transforms with D3DTTFF_COUNTn/PROJECTED, the texture stage
// operations, and linear fog.

namespace {

using Fields = FixedFunctionKey::Fields;

// Decimal text for splicing array indices, attribute locations and stage numbers into the GLSL
// source.
std::string num(int value)
{
    return std::to_string(value);
}

// Maps a material colour source to a GLSL expression: COLOR1 and COLOR2 name the vertex colour
// inputs, and any other value falls back to the given material uniform name.
const char* sourceColor(uint8_t source, const char* material)
{
    if (source == D3DMCS_COLOR1)
        return "in_diffuse";
    if (source == D3DMCS_COLOR2)
        return "in_specular";
    return material;
}

// Size of ff_lights. vertexSource indexes the array with directional lights first, then point
// lights, then spot lights, so the array is laid out in that order.
int lightCount(const Fields& k)
{
    return k.directionalLights + k.pointLights + k.spotLights;
}

// Direct3D pads a coordinate set to four components with a 1 after its last
// component and zeros beyond: (u, v) enters the texture matrix as
// (u, v, 1, 0), which is why 2D texture scrolls live in the third row.
std::string paddedTexCoord(const Fields& k, int set)
{
    // A coordinate set the vertex does not carry reads as all zeros.
    if (set >= k.vertex.texCoordCount)
        return "vec4(0.0)";
    std::string name = "in_texcoord" + num(set);
    // For example, a 2-component set 1 becomes vec4(in_texcoord1, 1.0, 0.0); a 4-component set
    // falls to the default and is used unchanged.
    switch (k.vertex.texCoordSize[set]) {
    case 1: return "vec4(" + name + ", 1.0, 0.0, 0.0)";
    case 2: return "vec4(" + name + ", 1.0, 0.0)";
    case 3: return "vec4(" + name + ", 1.0)";
    default: return name;
    }
}

// Emits the light struct, a uniform array sized to the key's total light count, and one function
// per light type that all feed ffAccumulate. It uses ffNormalize, so that function must already be
// in the source before this is called.
void appendLightFunctions(std::string& s, const Fields& k)
{
    s += "struct FfLight {\n"
         "    vec4 diffuse;\n"
         "    vec4 specular;\n"
         "    vec4 ambient;\n"
         "    vec3 position;   // camera space\n"
         "    vec3 direction;  // camera space; towards the light for directional lights\n"
         "    vec4 attenuation; // a0, a1, a2, range\n"
         "    vec3 spot;        // cos(theta / 2), cos(phi / 2), falloff\n"
         "};\n";
    // Only called when lightCount is above zero, since GLSL rejects an array of size zero.
    s += "uniform FfLight ff_lights[" + num(lightCount(k)) + "];\n";
    s += "uniform float ff_materialPower;\n";

    // One contribution: D3D adds the light's ambient, N.L-weighted diffuse and
    // (N.H)^P specular, each scaled by attenuation times spotlight factor.
    s += "void ffAccumulate(FfLight l, vec3 L, float factor, vec3 P, vec3 N,\n"
         "                  inout vec3 ambient, inout vec3 diffuse, inout vec3 specular)\n"
         "{\n"
         "    ambient += l.ambient.rgb * factor;\n"
         "    float nDotL = max(dot(N, L), 0.0);\n"
         "    diffuse += l.diffuse.rgb * (nDotL * factor);\n";
    if (k.specular) {
        // With a local viewer the eye vector runs from the vertex to the camera origin. Otherwise
        // it is a constant pointing back along -z, because the camera looks down +z.
        s += k.localViewer ? "    vec3 toEye = ffNormalize(-P);\n" : "    vec3 toEye = vec3(0.0, 0.0, -1.0);\n";
        // Specular only applies on the lit side. A non-positive N.H adds nothing, which also keeps
        // pow away from a negative base.
        s += "    if (nDotL > 0.0) {\n"
             "        float nDotH = dot(N, ffNormalize(toEye + L));\n"
             "        if (nDotH > 0.0)\n"
             "            specular += l.specular.rgb * (pow(nDotH, ff_materialPower) * factor);\n"
             "    }\n";
    }
    s += "}\n";

    s += "void ffDirectional(FfLight l, vec3 P, vec3 N, inout vec3 a, inout vec3 d, inout vec3 sp)\n"
         "{\n"
         "    ffAccumulate(l, l.direction, 1.0, P, N, a, d, sp);\n"
         "}\n";
    // Zero beyond the range; inside it, 1 / (a0 + a1*d + a2*d*d). Example: a0 = 1, a1 = 0, a2 =
    // 0.01 at d = 10 gives 1 / (1 + 1) = 0.5.
    s += "float ffAttenuation(FfLight l, float dist)\n"
         "{\n"
         "    if (dist > l.attenuation.w)\n"
         "        return 0.0;\n"
         "    return 1.0 / (l.attenuation.x + l.attenuation.y * dist + l.attenuation.z * dist * dist);\n"
         "}\n";
    // Dividing by the distance normalises the light vector, and 1e-30 guards a vertex that sits on
    // the light. A zero attenuation means the vertex is out of range, so the contribution is
    // skipped.
    s += "void ffPoint(FfLight l, vec3 P, vec3 N, inout vec3 a, inout vec3 d, inout vec3 sp)\n"
         "{\n"
         "    vec3 toLight = l.position - P;\n"
         "    float dist = length(toLight);\n"
         "    float att = ffAttenuation(l, dist);\n"
         "    if (att > 0.0)\n"
         "        ffAccumulate(l, toLight / max(dist, 1e-30), att, P, N, a, d, sp);\n"
         "}\n";
    // rho is the cosine between the spot axis and the ray from the light to the vertex. It gives 1
    // inside the inner cone, 0 outside the outer cone, and a power ramp in between. Example: inner
    // 0.9, outer 0.7, falloff 1, rho 0.8 gives (0.8 - 0.7) / (0.9 - 0.7) = 0.5.
    s += "void ffSpot(FfLight l, vec3 P, vec3 N, inout vec3 a, inout vec3 d, inout vec3 sp)\n"
         "{\n"
         "    vec3 toLight = l.position - P;\n"
         "    float dist = length(toLight);\n"
         "    float att = ffAttenuation(l, dist);\n"
         "    if (att <= 0.0)\n"
         "        return;\n"
         "    vec3 L = toLight / max(dist, 1e-30);\n"
         "    float rho = dot(-L, l.direction);\n"
         "    float spot;\n"
         "    if (rho > l.spot.x)\n"
         "        spot = 1.0;\n"
         "    else if (rho <= l.spot.y)\n"
         "        spot = 0.0;\n"
         "    else\n"
         "        spot = pow((rho - l.spot.y) / (l.spot.x - l.spot.y), l.spot.z);\n"
         "    if (spot > 0.0)\n"
         "        ffAccumulate(l, L, att * spot, P, N, a, d, sp);\n"
         "}\n";
}

// Emits d3d_linearFog and a wrapper over the ff_fogRange uniform. The caller must have declared
// ff_fogRange earlier in the source, as both vertexSource and fragmentSource do before they call
// this.
void appendFogFactor(std::string& s)
{
    s += FixedFunctionShader::kLinearFogFunction;
    s += "float ffFogFactor(float d)\n"
         "{\n"
         "    return d3d_linearFog(ff_fogRange, d);\n"
         "}\n";
}

// Turns a stage argument into a vec4 expression. The select bits pick the source, then the
// complement wraps it and the alpha replicate swizzles it last, so both together give (vec4(1.0) -
// x).aaaa. An unknown selection reads as white.
std::string argument(uint8_t arg, int stage)
{
    std::string value;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: value = "diffuse"; break;
    // Stage 0 has no earlier result, so CURRENT reads the interpolated diffuse colour there.
    case D3DTA_CURRENT: value = stage == 0 ? "diffuse" : "current"; break;
    case D3DTA_TEXTURE: value = "tex"; break;
    case D3DTA_TFACTOR: value = "ff_textureFactor"; break;
    case D3DTA_SPECULAR: value = "specular"; break;
    case D3DTA_TEMP: value = "temp"; break;
    default: value = "vec4(1.0)"; break;
    }
    if (arg & D3DTA_COMPLEMENT)
        value = "(vec4(1.0) - " + value + ")";
    if (arg & D3DTA_ALPHAREPLICATE)
        value = value + ".aaaa";
    return value;
}

// The operation on the arguments a0, a1, a2 (vec4s), written for the
// channels in `sw` ("rgb" or "a").
std::string operation(uint8_t op, const std::string& sw, int stage)
{
    // ch adds the swizzle, so with sw "rgb" the argument a1 becomes "a1.rgb".
    auto ch = [&](const char* v) { return std::string(v) + "." + sw; };
    const std::string a0 = ch("a0"), a1 = ch("a1"), a2 = ch("a2");
    // The alpha for BLENDCURRENTALPHA and the default pass-through; stage 0 uses diffuse, as in
    // argument().
    std::string currentAlpha = stage == 0 ? "diffuse.a" : "current.a";
    switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return a1 + " * " + a2 + " * 2.0";
    case D3DTOP_MODULATE4X: return a1 + " * " + a2 + " * 4.0";
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X: return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    // mix(a2, a1, t) equals a1*t + a2*(1 - t), which weights arg1 by the chosen alpha.
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", tex.a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", ff_textureFactor.a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", " + currentAlpha + ")";
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - tex.a)";
    // For these four operations the alpha channel passes arg1 through, and the colour form is
    // written out with explicit rgb swizzles on the full vec4 arguments.
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return sw == "a" ? a1 : "a1.rgb + a1.a * a2.rgb";
    case D3DTOP_MODULATECOLOR_ADDALPHA: return sw == "a" ? a1 : "a1.rgb * a2.rgb + a1.aaa";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return sw == "a" ? a1 : "(1.0 - a1.a) * a2.rgb + a1.rgb";
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return sw == "a" ? a1 : "(vec3(1.0) - a1.rgb) * a2.rgb + a1.aaa";
    // Only these two operations read a0, the third argument.
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP: return a0 + " * " + a1 + " + (1.0 - " + a0 + ") * " + a2;
    // Each channel is shifted from 0..1 to -0.5..0.5, and the factor 4 rescales the dot product.
    // Example: a1 = a2 = (1, 0.5, 0.5) gives 4 * 0.25 = 1.
    case D3DTOP_DOTPRODUCT3:
        return sw == "a" ? "clamp(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5), 0.0, 1.0)"
                         : "vec3(clamp(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5), 0.0, 1.0))";
    default:
        // Stage operations without a stage to take part in (bump mapping,
        // PREMODULATE) and a disabled alpha operation pass the current value.
        return sw == "a" ? currentAlpha : (stage == 0 ? "diffuse.rgb" : "current.rgb");
    }
}

// Chooses the sampler uniform's GLSL type; 2D is the fallback for any other kind.
std::string samplerType(FixedFunctionTextureKind kind)
{
    switch (kind) {
    case FixedFunctionTextureKind::Volume: return "sampler3D";
    case FixedFunctionTextureKind::Cube: return "samplerCube";
    default: return "sampler2D";
    }
}

// Builds the texture() call for stage s from its ff_vTexN varying. Cube maps sample by direction
// and ignore PROJECTED; the other kinds go through ffProject when the stage is projected.
std::string sampleExpression(const FixedFunctionKey::Stage& st, int s)
{
    std::string sampler = "ff_texture" + num(s);
    std::string t = "ff_vTex" + num(s);
    // PROJECTED divides by the last of the COUNTn components.
    const char* last[] = {"w", "x", "y", "z", "w"};
    // last[] is indexed by transformCount, which must be 0 to 4: 0 divides by w, COUNT2 by y,
    // COUNT3 by z and COUNT4 by w.
    std::string divisor = t + "." + last[st.transformCount];
    switch (st.textureKind) {
    case FixedFunctionTextureKind::Volume:
        return "texture(" + sampler + ", " + (st.projected ? "ffProject(" + t + ".xyz, " + divisor + ")" : t + ".xyz") + ")";
    case FixedFunctionTextureKind::Cube:
        return "texture(" + sampler + ", " + t + ".xyz)";
    default:
        return "texture(" + sampler + ", " + (st.projected ? "ffProject(" + t + ".xy, " + divisor + ")" : t + ".xy") + ")";
    }
}

} // namespace

// range.x holds the fog end and range.y the reciprocal of end minus start, so the factor is (end -
// d) / (end - start) clamped to 0..1. Example: start 10, end 50, d 30 gives 20 * 0.025 = 0.5.
const char* const FixedFunctionShader::kLinearFogFunction =
    "float d3d_linearFog(vec2 range, float d)\n"
    "{\n"
    "    return clamp((range.x - d) * range.y, 0.0, 1.0);\n"
    "}\n";

// Packs the fog start and end into the two values d3d_linearFog expects.
void FixedFunctionShader::linearFogRange(float start, float end, float out[2])
{
    out[0] = end;
    // When start equals end the scale is 0, so every distance yields factor 0, which is full fog
    // colour.
    out[1] = end != start ? 1.0f / (end - start) : 0.0f;
}

// Emits the vertex shader. Its declarations depend on the same key flags that fragmentSource
// tests, so the outputs it writes line up with the fragment inputs.
std::string FixedFunctionShader::vertexSource(const Fields& k)
{
    std::string s = "#version 330\n";
    // Pretransformed vertices carry window x, y, z and a reciprocal w in four components; all
    // others carry object-space xyz.
    s += "layout(location = " + num(kPositionLocation) + ") in " + (k.vertex.pretransformed ? "vec4" : "vec3")
         + " in_position;\n";
    if (k.vertex.hasNormal)
        s += "layout(location = " + num(kNormalLocation) + ") in vec3 in_normal;\n";
    if (k.vertex.hasDiffuse)
        s += "layout(location = " + num(kDiffuseLocation) + ") in vec4 in_diffuse;\n";
    if (k.vertex.hasSpecular)
        s += "layout(location = " + num(kSpecularLocation) + ") in vec4 in_specular;\n";
    // Set i takes location kTexCoordLocation + i, and its type follows its size, with size 1
    // declared as float.
    for (int i = 0; i < k.vertex.texCoordCount; ++i) {
        int size = k.vertex.texCoordSize[i];
        std::string type = size == 1 ? "float" : "vec" + num(size);
        s += "layout(location = " + num(kTexCoordLocation + i) + ") in " + type + " in_texcoord" + num(i) + ";\n";
    }

    s += "uniform mat4 ff_world;\n"
         "uniform mat4 ff_worldView;\n"
         "uniform mat4 ff_projection;\n"
         "uniform mat3 ff_normalMatrix;\n"
         "uniform vec4 ff_posFixup; // x, y: half-pixel shift per w; z: y sign\n";
    if (k.vertex.pretransformed)
        s += "uniform vec4 ff_screen; // viewport x, y; 2 / width, 2 / height\n";
    if (k.fog != FixedFunctionKey::FogNone)
        s += "uniform vec2 ff_fogRange; // end, 1 / (end - start)\n";
    if (k.clipPlanes)
        s += "uniform vec4 ff_clipPlanes[6];\n";
    // ff_textureMatrix is declared only when some textured stage has a transform count. It has
    // eight entries and is indexed by stage number.
    bool anyTransform = false;
    for (int st = 0; st < k.stageCount; ++st)
        anyTransform = anyTransform || (k.stages[st].usesTexture && k.stages[st].transformCount > 0);
    if (anyTransform)
        s += "uniform mat4 ff_textureMatrix[8];\n";
    if (k.lighting) {
        s += "uniform vec4 ff_globalAmbient;\n"
             "uniform vec4 ff_materialDiffuse;\n"
             "uniform vec4 ff_materialAmbient;\n"
             "uniform vec4 ff_materialSpecular;\n"
             "uniform vec4 ff_materialEmissive;\n";
    }

    // Diffuse and specular are always written; fog and per-stage coordinates are written only
    // under the conditions fragmentSource uses to declare them.
    s += "out vec4 ff_vDiffuse;\n"
         "out vec4 ff_vSpecular;\n";
    if (k.fog != FixedFunctionKey::FogNone)
        s += "out float ff_vFog;\n";
    for (int st = 0; st < k.stageCount; ++st)
        if (k.stages[st].usesTexture)
            s += "out vec4 ff_vTex" + num(st) + ";\n";

    // The 1e-30 floor keeps a zero vector at zero instead of dividing by zero.
    s += "vec3 ffNormalize(vec3 v)\n"
         "{\n"
         "    return v * inversesqrt(max(dot(v, v), 1e-30));\n"
         "}\n";
    // Light functions are emitted only when there are lights, which keeps the zero-sized array
    // out.
    if (k.lighting && lightCount(k) > 0)
        appendLightFunctions(s, k);
    if (k.fog == FixedFunctionKey::FogVertexLinear)
        appendFogFactor(s);

    s += "void main()\n{\n";
    // Example: with viewport x 0 and width 640, ff_screen.z is 2/640, so window x 0 maps to -1 and
    // x 640 to +1 before multiplying by w; y is flipped so the top row maps to +1.
    if (k.vertex.pretransformed) {
        // Window coordinates, top-left origin, and 1/w: back to clip space
        // through the viewport, so the shared epilogue below applies.
        s += "    float w = in_position.w != 0.0 ? 1.0 / in_position.w : 1.0;\n"
             "    vec4 clip = vec4(((in_position.x - ff_screen.x) * ff_screen.z - 1.0) * w,\n"
             "                     (1.0 - (in_position.y - ff_screen.y) * ff_screen.w) * w,\n"
             "                     in_position.z * w, w);\n"
             "    vec3 P = vec3(in_position.xy, w);\n";
        s += k.vertex.hasNormal ? "    vec3 N = in_normal;\n" : "    vec3 N = vec3(0.0);\n";
    } else {
        // The vector sits on the left of the matrix, which follows Direct3D's row-vector
        // convention; the normal matrix is applied the same way.
        s += "    vec4 cameraPos = vec4(in_position, 1.0) * ff_worldView;\n"
             "    vec3 P = cameraPos.xyz;\n";
        s += k.vertex.hasNormal ? "    vec3 N = in_normal * ff_normalMatrix;\n" : "    vec3 N = vec3(0.0);\n";
    }
    if (k.normalizeNormals)
        s += "    N = ffNormalize(N);\n";

    // Lights are called in the same directional, point, spot order that lightCount's layout
    // assumes, so index tracks each light's slot.
    if (k.lighting) {
        s += "    vec3 lightAmbient = vec3(0.0);\n"
             "    vec3 lightDiffuse = vec3(0.0);\n"
             "    vec3 lightSpecular = vec3(0.0);\n";
        int index = 0;
        for (int i = 0; i < k.directionalLights; ++i, ++index)
            s += "    ffDirectional(ff_lights[" + num(index) + "], P, N, lightAmbient, lightDiffuse, lightSpecular);\n";
        for (int i = 0; i < k.pointLights; ++i, ++index)
            s += "    ffPoint(ff_lights[" + num(index) + "], P, N, lightAmbient, lightDiffuse, lightSpecular);\n";
        for (int i = 0; i < k.spotLights; ++i, ++index)
            s += "    ffSpot(ff_lights[" + num(index) + "], P, N, lightAmbient, lightDiffuse, lightSpecular);\n";
        s += std::string("    vec4 Ca = ") + sourceColor(k.ambientSource, "ff_materialAmbient") + ";\n";
        s += std::string("    vec4 Cd = ") + sourceColor(k.diffuseSource, "ff_materialDiffuse") + ";\n";
        s += std::string("    vec4 Ce = ") + sourceColor(k.emissiveSource, "ff_materialEmissive") + ";\n";
        // Lit colour is material ambient times (global ambient + light ambient), plus material
        // diffuse times summed diffuse, plus emissive. Alpha comes from the diffuse source, and
        // the result is clamped to 0..1.
        s += "    vec3 lit = Ca.rgb * (ff_globalAmbient.rgb + lightAmbient) + Cd.rgb * lightDiffuse + Ce.rgb;\n"
             "    ff_vDiffuse = clamp(vec4(lit, Cd.a), 0.0, 1.0);\n";
        if (k.specular) {
            s += std::string("    vec4 Cs = ") + sourceColor(k.specularSource, "ff_materialSpecular") + ";\n";
            // Specular alpha is fixed at 1; fragmentSource only adds the rgb part.
            s += "    ff_vSpecular = vec4(clamp(Cs.rgb * lightSpecular, 0.0, 1.0), 1.0);\n";
        } else {
            s += "    ff_vSpecular = vec4(0.0);\n";
        }
    } else {
        s += k.vertex.hasDiffuse ? "    ff_vDiffuse = in_diffuse;\n" : "    ff_vDiffuse = vec4(1.0);\n";
        s += k.vertex.hasSpecular ? "    ff_vSpecular = in_specular;\n" : "    ff_vSpecular = vec4(0.0);\n";
    }

    // Stages without a texture produce no coordinate, and their ff_vTexN is not declared.
    for (int st = 0; st < k.stageCount; ++st) {
        const auto& stage = k.stages[st];
        if (!stage.usesTexture)
            continue;
        std::string source;
        switch (stage.texGen) {
        case FixedFunctionKey::TexGenCameraNormal: source = "vec4(N, 1.0)"; break;
        case FixedFunctionKey::TexGenCameraPosition: source = "vec4(P, 1.0)"; break;
        // A local viewer reflects the normalised vertex position, the eye-to-vertex ray; otherwise
        // the view ray is taken as +z.
        case FixedFunctionKey::TexGenReflection:
            source = k.localViewer ? "vec4(reflect(ffNormalize(P), ffNormalize(N)), 1.0)"
                                   : "vec4(reflect(vec3(0.0, 0.0, 1.0), ffNormalize(N)), 1.0)";
            break;
        default: source = paddedTexCoord(k, stage.texCoordSet); break;
        }
        // Screen-space vertices take their coordinates as they are: the
        // texture matrix applies to transformed vertices only.
        const std::string tex = "ff_vTex" + num(st);
        // The padded source becomes a row vector times the stage's matrix. A padded (u, v, 1, 0)
        // therefore picks up the matrix's third row as a translation.
        if (stage.transformCount > 0 && !k.vertex.pretransformed)
            s += "    " + tex + " = " + source + " * ff_textureMatrix[" + num(st) + "];\n";
        else
            s += "    " + tex + " = " + source + ";\n";
        // COUNT2 and COUNT3 hand the rasteriser that many components and
        // the rest read as 0 (COUNT1 without PROJECTED is no transform at
        // all: the key holds no count for it).
        if (stage.transformCount == 2 && !stage.projected)
            s += "    " + tex + " = vec4(" + tex + ".xy, 0.0, 0.0);\n";
        else if (stage.transformCount == 3 && !stage.projected)
            s += "    " + tex + " = vec4(" + tex + ".xyz, 0.0);\n";
    }

    // Vertex fog runs on the eye distance's magnitude: a view down -z is
    // fogged as one down +z.
    if (k.fog == FixedFunctionKey::FogVertexLinear)
        s += "    ff_vFog = ffFogFactor(abs(P.z));\n";

    // Planes are tested in world space: bit i of the mask enables plane i, and a negative distance
    // clips. GL only honours gl_ClipDistance[i] where GL_CLIP_DISTANCEi is enabled.
    if (k.clipPlanes) {
        s += "    vec4 worldPos = vec4(in_position, 1.0) * ff_world;\n";
        for (int i = 0; i < 6; ++i)
            if (k.clipPlanes & (1 << i))
                s += "    gl_ClipDistance[" + num(i) + "] = dot(worldPos, ff_clipPlanes[" + num(i) + "]);\n";
    }

    // Transformed vertices reach clip space through the projection; pretransformed ones already
    // built clip above.
    if (!k.vertex.pretransformed)
        s += "    vec4 clip = cameraPos * ff_projection;\n";
    // Table fog reads the depth value under an affine (orthographic)
    // projection and eye w under a perspective one.
    if (k.fog == FixedFunctionKey::FogTableLinear)
        s += "    ff_vFog = ff_projection[3] == vec4(0.0, 0.0, 0.0, 1.0) ? clip.z / clip.w : clip.w;\n";
    // The x and y fixups are scaled by w, so after the divide they become constant NDC offsets,
    // and z of ±1 keeps or flips y. Depth maps Direct3D's 0..w to GL's -w..w: z = 0 gives -w and z
    // = w gives w.
    s += "    gl_Position = vec4(clip.x + ff_posFixup.x * clip.w,\n"
         "                       ff_posFixup.z * clip.y + ff_posFixup.y * clip.w,\n"
         "                       2.0 * clip.z - clip.w,\n"
         "                       clip.w);\n";
    s += "}\n";
    return s;
}

// Emits the fragment shader. It evaluates the texture stages in order over running current, temp
// and tex values, then adds specular, applies the alpha test and fog, and writes location 0.
std::string FixedFunctionShader::fragmentSource(const Fields& k)
{
    std::string s = "#version 330\n";
    s += "in vec4 ff_vDiffuse;\n"
         "in vec4 ff_vSpecular;\n";
    if (k.fog != FixedFunctionKey::FogNone)
        s += "in float ff_vFog;\n";
    for (int st = 0; st < k.stageCount; ++st) {
        if (!k.stages[st].usesTexture)
            continue;
        s += "in vec4 ff_vTex" + num(st) + ";\n";
        s += "uniform " + samplerType(k.stages[st].textureKind) + " ff_texture" + num(st) + ";\n";
    }
    // Declared unconditionally because any stage argument or blend operation may reference
    // ff_textureFactor.
    s += "uniform vec4 ff_textureFactor;\n";
    if (k.fog != FixedFunctionKey::FogNone)
        s += "uniform vec3 ff_fogColor;\n"
             "uniform vec2 ff_fogRange;\n";
    // ff_alphaRef is compared against alpha scaled to 0..255, so it holds a value in that range.
    if (k.alphaFunc)
        s += "uniform float ff_alphaRef;\n";
    s += "layout(location = 0) out vec4 ff_fragColor;\n";
    // Table fog evaluates the factor per pixel from the interpolated depth or w, rather than per
    // vertex.
    if (k.fog == FixedFunctionKey::FogTableLinear)
        appendFogFactor(s);
    // ffProject is emitted only if some textured stage divides projectively, since
    // sampleExpression is the only caller.
    bool projected = false;
    for (int st = 0; st < k.stageCount; ++st)
        projected = projected || (k.stages[st].usesTexture && k.stages[st].projected);
    if (projected) {
        // The projective divide as Direct3D hardware does it in IEEE
        // arithmetic: a zero divisor sends a coordinate off to infinity in
        // its numerator's direction (a clamped sampler then takes the far
        // edge), and 0 / 0 reads as 0. GLSL leaves division by zero
        // undefined, and a sampler given an infinity may return anything, so
        // the quotient is kept within a range every sampler addresses
        // exactly.
        s += "vec2 ffProject(vec2 n, float q)\n"
             "{\n"
             "    return q != 0.0 ? clamp(n / q, -65536.0, 65536.0) : sign(n) * 65536.0;\n"
             "}\n"
             "vec3 ffProject(vec3 n, float q)\n"
             "{\n"
             "    return q != 0.0 ? clamp(n / q, -65536.0, 65536.0) : sign(n) * 65536.0;\n"
             "}\n";
    }

    // tex starts white, so a TEXTURE argument before any sample reads 1, and current starts as
    // diffuse.
    s += "void main()\n{\n"
         "    vec4 diffuse = ff_vDiffuse;\n"
         "    vec4 specular = ff_vSpecular;\n"
         "    vec4 current = diffuse;\n"
         "    vec4 temp = vec4(0.0);\n"
         "    vec4 tex = vec4(1.0);\n"
         "    vec4 a0, a1, a2;\n"
         "    vec4 result;\n";

    // Every stage up to stageCount runs, textured or not. An untextured stage leaves tex holding
    // the previous stage's sample.
    for (int st = 0; st < k.stageCount; ++st) {
        const auto& stage = k.stages[st];
        s += "    // stage " + num(st) + "\n";
        if (stage.usesTexture)
            s += "    tex = " + sampleExpression(stage, st) + ";\n";
        // The colour arguments fill a0 to a2 first. The alpha arguments then reuse the same
        // variables, so result.rgb has to be stored before they are reloaded.
        s += "    a0 = " + argument(stage.colorArg[0], st) + ";\n";
        s += "    a1 = " + argument(stage.colorArg[1], st) + ";\n";
        s += "    a2 = " + argument(stage.colorArg[2], st) + ";\n";
        // With DOTPRODUCT3 the alpha operation and alpha arguments are not evaluated for this
        // stage.
        if (stage.colorOp == D3DTOP_DOTPRODUCT3) {
            // The dot product lands in all four channels, alpha included.
            s += "    result = vec4(" + operation(stage.colorOp, "a", st) + ");\n";
        } else {
            s += "    result.rgb = " + operation(stage.colorOp, "rgb", st) + ";\n";
            s += "    a0 = " + argument(stage.alphaArg[0], st) + ";\n";
            s += "    a1 = " + argument(stage.alphaArg[1], st) + ";\n";
            s += "    a2 = " + argument(stage.alphaArg[2], st) + ";\n";
            s += "    result.a = " + operation(stage.alphaOp, "a", st) + ";\n";
        }
        // Each stage's output is clamped to 0..1. resultTemp sends it to temp, which leaves
        // current as it was for the next stage.
        s += std::string("    ") + (stage.resultTemp ? "temp" : "current") + " = clamp(result, 0.0, 1.0);\n";
    }

    s += "    vec4 color = current;\n";
    // Specular is added after all stages and saturates at 1 per channel; alpha is unaffected.
    if (k.specular)
        s += "    color.rgb = min(color.rgb + specular.rgb, vec3(1.0));\n";

    // An alphaFunc of zero emits no test.
    if (k.alphaFunc) {
        // Direct3D compares the alpha as an 8-bit value with D3DRS_ALPHAREF.
        const char* cmp = "false";
        // Comparison values not listed, ALWAYS among them, fall to the default and pass every
        // fragment.
        switch (k.alphaFunc) {
        case D3DCMP_NEVER: cmp = "false"; break;
        case D3DCMP_LESS: cmp = "alpha8 < ff_alphaRef"; break;
        case D3DCMP_EQUAL: cmp = "alpha8 == ff_alphaRef"; break;
        case D3DCMP_LESSEQUAL: cmp = "alpha8 <= ff_alphaRef"; break;
        case D3DCMP_GREATER: cmp = "alpha8 > ff_alphaRef"; break;
        case D3DCMP_NOTEQUAL: cmp = "alpha8 != ff_alphaRef"; break;
        case D3DCMP_GREATEREQUAL: cmp = "alpha8 >= ff_alphaRef"; break;
        default: cmp = "true"; break;
        }
        // Rounds to the nearest 8-bit step. Example: alpha 0.5 gives floor(127.5 + 0.5) = 128.
        s += "    float alpha8 = floor(color.a * 255.0 + 0.5);\n";
        s += std::string("    if (!(") + cmp + "))\n        discard;\n";
    }

    // A fog factor of 1 keeps the surface colour and 0 gives the fog colour; alpha is not fogged.
    if (k.fog == FixedFunctionKey::FogVertexLinear)
        s += "    color.rgb = mix(ff_fogColor, color.rgb, ff_vFog);\n";
    else if (k.fog == FixedFunctionKey::FogTableLinear)
        s += "    color.rgb = mix(ff_fogColor, color.rgb, ffFogFactor(ff_vFog));\n";

    // The alpha test runs before fog, so fog never changes which fragments are discarded.
    s += "    ff_fragColor = color;\n}\n";
    return s;
}
