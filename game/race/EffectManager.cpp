/*
 * Builds and runs the race's pooled particle effects. createRaceEffects first files each look from
 * the RaceLooks table under its surface key, loading its pictures through findOrLoadTexture. It
 * then makes one pool of emitters per effect type from GroundPools and CloudPool; a pool is made
 * only when its look is already filed, so looks must come first. spawn hands out the first idle
 * emitter of a type by switching its birth rate on, and update, fed the race clock, switches timed
 * ones off again by setting the rate back to zero. The nodes, renderers and emitters belong to the
 * scene; the manager's ParticleFxInstance records hold raw pointers to them.
 */
#include "game/race/EffectManager.h"

#include "engine/core/texture/FileTexture.h"
#include "engine/scene/MeshObject.h"
#include "engine/scene/ParticleEmitter.h"
#include "engine/scene/ParticleRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <iterator>

namespace {

// The race's particle looks, in the order it registers them.
const EffectManager::RaceLook RaceLooks[] = {
    {6, "D:\\Zoprax9\\textures_extras\\partikel_grass_01.bmp", 1.0f,
     "D:\\Zoprax9\\textures_extras\\partikel_grass_01_alpha.bmp", 0},
    {7, "D:\\Zoprax9\\textures_extras\\partikel_grass_02.bmp", 1.0f,
     "D:\\Zoprax9\\textures_extras\\partikel_grass_02_alpha.bmp", 0},
    {2, "D:\\Zoprax9\\textures_extras\\partikel_rauch_01.bmp", 1.0f,
     "D:\\Zoprax9\\textures_extras\\partikel_rauch_01_alpha.bmp", 0},
    {3, "D:\\Zoprax9\\textures_extras\\partikel_rauch_02.bmp", 1.0f,
     "D:\\Zoprax9\\textures_extras\\partikel_rauch_02_alpha.bmp", 0},
    {4, "D:\\Zoprax9\\textures_extras\\partikel_sand_01.bmp", 1.0f,
     "D:\\Zoprax9\\textures_extras\\partikel_sand_01_alpha.bmp", 0},
    {5, "D:\\Zoprax9\\textures_extras\\partikel_sand_02.bmp", 1.0f,
     "D:\\Zoprax9\\textures_extras\\partikel_sand_02_alpha.bmp", 0},
    {0, "D:\\Zoprax9\\textures_extras\\partikel_schnee_01.bmp", 1.0f,
     "D:\\Zoprax9\\textures_extras\\partikel_schnee_01_alpha.bmp", 0},
    {1, "D:\\Zoprax9\\textures_extras\\partikel_schnee_02.bmp", 1.0f,
     "D:\\Zoprax9\\textures_extras\\partikel_schnee_02_alpha.bmp", 0},
    {11, "X:\\Ormlib\\cartoon\\textures_fx\\partikel_wolke_0001.bmp", 0.8f, nullptr, 1},
};

// Effect type and the surface key of its look. The contact handlers ask for
// types 4 and 5 on snow, 6 and 7 on grass and 2 and 3 on sand; 0 and 1
// (smoke) and 8 (the cloud) have pools that nothing asks for yet.
constexpr int32_t GroundPools[][2] = {{4, 0}, {5, 1}, {2, 4}, {3, 5}, {6, 6}, {7, 7}, {0, 2}, {1, 3}};
// Type 8 uses surface key 11, the last RaceLooks entry, which has no alpha picture and a first
// flag of 1.
constexpr int32_t CloudPool[2] = {8, 11};

// Copies every value except rate and opacity. The rate stays in the instance and reaches the
// emitter only through spawn, and opacity goes to the renderer instead.
void configure(ParticleEmitter& emitter, const ParticleParams& p)
{
    emitter.m_limit = p.limit;
    emitter.m_generateBy = GeneratePerSecond;
    // Idle until a spawn gives the rate back.
    emitter.m_birthRate.m_value = 0.0f;
    emitter.m_life.m_value = p.life;
    emitter.m_lifeVariation.m_value = p.lifeVariation;
    std::copy(p.spread, p.spread + 3, emitter.m_nozzleSize);
    emitter.m_speedScale.m_value = p.speedScale;
    emitter.m_speedScaleVariation.m_value = p.speedScaleVariation;
    emitter.m_drag.m_value = p.drag;
    emitter.m_dragVariation.m_value = p.dragVariation;
    emitter.m_sizeStart.m_value = p.size;
    emitter.m_sizeVariation.m_value = p.sizeVariation;
    emitter.m_sizeRate = p.sizeRate;
    emitter.m_angleMin = p.angleMin;
    emitter.m_angleMax = p.angleMax;
    emitter.m_angleRate = p.angleRate;
    std::copy(p.drift, p.drift + 3, emitter.m_drift);
}

// Every value not set here keeps its ParticleParams member default, so drift stays zero and
// angleMin stays 0.
ParticleParams groundPuff()
{
    // Short puffs thrown back and up behind a wheel: a handful of quads
    // each, growing and turning as they slow down and fade out of life.
    ParticleParams p;
    p.limit = 10;
    // With a limit of 10, 150 births per second fill the pool in about a fifteenth of a second, so
    // a puff keeps to its cap while active. At 60 frames per second this is 2.5 births a frame,
    // counted as 2.
    p.rate = 150.0f;
    p.life = 0.45f;
    p.lifeVariation = 0.2f;
    // Wide in x and z and thin in y, so the births lie in a flat box at the wheel.
    p.spread[0] = p.spread[2] = 0.3f;
    p.spread[1] = 0.1f;
    p.speedScale = 2.0f;
    p.speedScaleVariation = 0.5f;
    p.drag = 2.5f;
    p.dragVariation = 1.0f;
    p.size = 0.35f;
    p.sizeVariation = 0.1f;
    p.sizeRate = 0.8f;
    p.angleMax = 360.0f;
    p.angleRate = 90.0f;
    // Under full opacity the puffs blend softly and hide nothing.
    p.opacity = 0.9f;
    return p;
}

ParticleParams cloud()
{
    ParticleParams p;
    // Large, slow, long-lived particles. At 75 per second the limit of 30 is reached in 0.4 s, and
    // each particle lives 2.5 s plus or minus 1 s.
    p.limit = 30;
    p.rate = 75.0f;
    p.life = 2.5f;
    p.lifeVariation = 1.0f;
    p.spread[0] = p.spread[1] = p.spread[2] = 1.0f;
    p.speedScale = 0.5f;
    p.drag = 0.5f;
    p.size = 1.5f;
    p.sizeVariation = 0.5f;
    p.sizeRate = 0.5f;
    p.angleMax = 360.0f;
    p.angleRate = 10.0f;
    p.opacity = 0.8f;
    return p;
}

} // namespace

// Returns the static table itself, which lives as long as the program, and writes its entry count
// into `count`.
const EffectManager::RaceLook* EffectManager::raceLooks(int32_t& count)
{
    count = int32_t(std::size(RaceLooks));
    return RaceLooks;
}

const ParticleParams EffectManager::GroundPuff = groundPuff();
const ParticleParams EffectManager::Cloud = cloud();

EffectManager::EffectManager(Stream* fileSystem, Application* application, SceneManager* sceneManager, Scene* scene)
    : m_fileSystem(fileSystem), m_application(application), m_sceneManager(sceneManager), m_scene(scene)
{
}

// The nodes, renderers and emitters are the scene's and go with it.
EffectManager::~EffectManager() = default;

// Returns null for a null or empty name or when there is no scene manager, so a look without an
// alpha picture keeps a null alpha texture. A texture already known under the name and flags is
// reused. Otherwise a new one is loaded, created, registered with the scene manager and preloaded,
// and the scene manager holds it from then on.
Texture* EffectManager::findOrLoadTexture(const char* name, uint32_t flags)
{
    if (!name || !*name || !m_sceneManager)
        return nullptr;
    if (Texture* known = m_sceneManager->findTexture(name, flags))
        return known;
    auto* texture = new FileTexture(m_sceneManager->m_renderer);
    texture->m_flags = 3 | flags;
    texture->load(m_fileSystem, name, 1);
    texture->create();
    m_sceneManager->addTexture(texture);
    texture->preload();
    return texture;
}

void EffectManager::createSurfaceEffect(int32_t key, const char* texture, float value, const char* alphaTexture,
                                        int32_t flag0, int32_t flag1, int32_t flag2, float factor0, float factor1)
{
    auto look = std::make_unique<SurfaceEffect>();
    look->texture = findOrLoadTexture(texture, TextureColour);
    // The alpha picture's brightness is the particles' transparency.
    look->alphaTexture = findOrLoadTexture(alphaTexture, TextureAlphaOnly);
    look->value = value;
    look->flags[0] = flag0;
    look->flags[1] = flag1;
    look->flags[2] = flag2;
    look->factors[0] = factor0;
    look->factors[1] = factor1;
    // Assigning replaces and frees any look filed earlier under the key. Existing pools are
    // unaffected because their renderers took the texture pointers when they were made.
    surfaces[key] = std::move(look);
}

void EffectManager::createParticleFx(int32_t type, int32_t surfaceKey, const ParticleParams& params, int32_t count)
{
    const auto look = surfaces.find(surfaceKey);
    // Counting the type before the loop lets one call put all of its `count` instances in, while
    // any later call for the same type adds nothing.
    if (count < 1 || !m_scene || instances.count(type) != 0 || look == surfaces.end())
        return;
    for (int32_t i = 0; i < count; ++i) {
        auto instance = std::make_unique<ParticleFxInstance>();
        auto renderer = std::make_unique<ParticleRenderer>(m_scene->m_renderer, look->second->texture,
                                                           look->second->alphaTexture, 1.0f);
        renderer->m_opacity.m_value = params.opacity;
        // The emitter never keeps more alive than its limit.
        renderer->m_capacity = params.limit;
        renderer->createBuffers();
        // Taken before the move two lines down, which leaves `renderer` empty.
        instance->renderer = renderer.get();
        // The node takes ownership of the renderer, and the scene's emitter list takes ownership
        // of the emitter. For example, createRaceEffects makes 8 x 28 = 224 ground instances plus
        // 5 clouds.
        instance->node = m_scene->addNullObject("particle_fx", m_scene->m_root);
        instance->node->m_deviceObject = std::move(renderer);
        auto emitter = std::make_unique<ParticleEmitter>(instance->node);
        configure(*emitter, params);
        instance->emitter = emitter.get();
        m_scene->m_emitters.push_back(std::move(emitter));
        instance->rate = params.rate;
        instances.emplace(type, std::move(instance));
    }
}

void EffectManager::createRaceEffects()
{
    for (const RaceLook& l : RaceLooks)
        createSurfaceEffect(l.key, l.texture, l.value, l.alphaTexture, l.flag0, 0, 0, 1.0f, 1.0f);
    for (const auto& [type, key] : GroundPools)
        createParticleFx(type, key, GroundPuff, GroundPoolSize);
    createParticleFx(CloudPool[0], CloudPool[1], Cloud, CloudPoolSize);
}

ParticleFxInstance* EffectManager::spawn(int32_t type, const Vector3& position, const Vector3& vector, float seconds,
                                         uint8_t timed)
{
    // Equal keys in a multimap keep their insertion order, so the lowest idle instance of the type
    // is always the one handed out. A type with no pool gives an empty range and returns null.
    const auto [first, last] = instances.equal_range(type);
    for (auto it = first; it != last; ++it) {
        ParticleFxInstance& fx = *it->second;
        if (fx.active)
            continue;
        fx.active = 1;
        fx.elapsed = 0.0f;
        // Calling spawn with 1.2 seconds gives 0.6 s of births.
        fx.duration = seconds * 0.5f;
        fx.timed = timed;
        const float at[3] = {position.x, position.y, position.z};
        fx.node->setPosition(at);
        fx.node->invalidateMatrices();
        // configure left the emitter idle at rate zero, so this line is what starts the births.
        fx.emitter->m_birthRate.m_value = fx.rate;
        fx.emitter->m_velocity[0].m_value = vector.x;
        fx.emitter->m_velocity[1].m_value = vector.y;
        fx.emitter->m_velocity[2].m_value = vector.z;
        return &fx;
    }
    return nullptr;
}

void EffectManager::update(double raceClock)
{
    // A clock that went back (a restarted race) ages nothing.
    const float dt = m_lastClock < 0.0 ? 0.0f : float(std::max(0.0, raceClock - m_lastClock));
    m_lastClock = raceClock;
    for (auto& [type, instance] : instances) {
        ParticleFxInstance& fx = *instance;
        // An untimed instance stays handed out, because update does not end it.
        if (!fx.active || !fx.timed)
            continue;
        fx.elapsed += dt;
        // The comparison is strict. With 0.3 s elapsed and a duration of 0.5, a dt of 0.25 brings
        // elapsed to 0.55 and ends the effect. A duration of 0 ends at the first update whose dt
        // is above zero.
        if (fx.elapsed > fx.duration) {
            fx.active = 0;
            fx.emitter->m_birthRate.m_value = 0.0f;
        }
    }
}
