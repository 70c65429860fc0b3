// The console's commands: one table of names, the words each needs and what
// it does to the race, its karts, the renderer or the tuning values. A
// command the table does not know, too few words or a word that is not the
// number it should be is answered in the log and changes nothing.
#include "game/app/DebugConsole.h"

#include "engine/core/render/Renderer.h"
#include "engine/core/texture/Texture.h"
#include "engine/lightwave/LwMesh.h"
#include "engine/lightwave/LwoFile.h"
#include "engine/lightwave/Surface.h"
#include "engine/scene/MeshObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/app/Application.h"
#include "game/app/RaceSetup.h"
#include "game/app/TuningValues.h"
#include "game/race/Kart.h"
#include "game/race/Race.h"

#include <ode/ode.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// Radians per degree, used by kartAngle: steerangle 45 stores about 0.785.
constexpr double kDegreesToRadians = 0.017453292519943295;

// help prints these one per line, in this order.
const char* const kHelp[] = {
    "bbox: toggle bounding boxes",
    "clear: clear screen",
    "gadgets: toggle gadgets",
    "light: toggle light",
    "scenestats: show some statistics",
    "restart: restarts the game",
    "quit: exit program",
    "wireframe: toggle wireframe mode",
    "cameraheight: set follow cam height",
    "cameradistance: set follow cam distance",
    "cameraspeedfactor: set camera speed factor",
    "forwardspeed: set the kart's forward max speed",
    "forwardforce: set the kart's forward max force",
    "brakeforce: set the kart's brakeforce",
    "slip: set the ground's slippery factor [0..1]",
    "drift: set the ground's driftfactor [0..1]",
    "driftexp: set the ground's driftexponent [0..1] drift = driftfactor * speed^driftexp",
    "mu: set the ground's fraction [0..10]",
    "spring <springforce> <damperforce>: set the kart's springfactors",
    "mass: kart's mass [default = 0.6]",
    "masswheels: wheel's mass [default = 0.1]",
    "masssuspensions: suspensions' mass [default = 0.05]",
    "finish: finish game and advance track",
    "wheelsERP: wheels collision parameters [range = 0..1, default = 1.0]",
    "wheelsCFM: wheels collision parameters [range = 0..1, default = 0.0]",
    "kartERP: kart collision parameters [range = 0..1, default = 1.0]",
    "kartCFM: kart collision parameters [range = 0..1, default = 0.0]",
    "steerspeed: turningspeed of the wheels in radians per 1/100sec [default = 0.05]",
    "steerangle: maximum angle the wheels can turn in degrees [default = 45]",
    "steeranglemin: minimum angle the wheels can turn in degrees [default = 45]",
    "colreset/colfloor/colwall: show/hide colmeshes",
    "kill: kill a kart",
    "powerup <kind>: give the kart a power-up [0..17, -1 = none]",
};

// A whole word as a finite number.
bool toFloat(const std::string& word, float& value)
{
    // errno is reset first because strtod only sets it on failure. The whole word must parse:
    // "1.5" passes, while "", "1.5x", "inf" and "nan" fail, and "1e39" fails the 3.0e38 bound,
    // which keeps the value inside float range before the cast.
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(parsed) || std::fabs(parsed) > 3.0e38)
        return false;
    value = float(parsed);
    return true;
}

bool toInt(const std::string& word, int32_t& value)
{
    errno = 0;
    char* end = nullptr;
    // Base 10 only, so "0x10" stops at the 'x' and fails. A value that fits a long but not 32
    // bits, such as 3000000000 on a 64-bit long, fails the range check.
    const long parsed = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = int32_t(parsed);
    return true;
}

const char* onOff(bool on)
{
    return on ? "on" : "off";
}

// The race's time since the start, for karts the console finishes; 0 before
// the start.
float elapsed(const Race& race)
{
    // A negative m_startTime means the race has not started.
    return race.m_startTime < 0.0f ? 0.0f : float(race.raceClock()) - race.m_startTime;
}

void markFinished(Race& race, Kart& kart)
{
    // The time is taken only on the first finish, so finish or kill on a kart that already
    // finished keeps its time.
    if (!kart.m_finished)
        kart.m_finishTime = elapsed(race);
    kart.m_finished = 1;
}

// Scales the body's mass to the total given (above 0, or ODE stops the
// program).
void setMass(SceneObject* object, float mass)
{
    if (!object || !object->m_body)
        return;
    dMass m;
    // dMassAdjust scales mass and inertia together: a body of 0.6 set to 1.2 has both doubled.
    dBodyGetMass(object->m_body, &m);
    dMassAdjust(&m, mass);
    dBodySetMass(object->m_body, &m);
}

void printTree(DebugConsole& console, const SceneObject* item, int depth)
{
    std::string line;
    // Each level adds "- " before a blank and the name, so depth 2 prints "- -  name".
    for (int d = 0; d < depth; ++d)
        line += "- ";
    console.print(line + " " + item->m_name);
    for (const SceneObject* child : item->m_children)
        printTree(console, child, depth + 1);
}

// What a command gets: the console, the race and the words typed.
struct ConsoleCommand {
    // The struct holds only references; it lives for one command's run.
    DebugConsole& console;
    Race& race;
    const std::vector<std::string>& words;

    void print(const std::string& text) const { console.print(text); }

    // The number in word i; false, with a message, when it is not one.
    bool number(size_t i, float& value) const
    {
        // Callers pass only indexes below words.size(), which runCommand's word-count check
        // guarantees.
        if (toFloat(words[i], value))
            return true;
        print(words[0] + ": \"" + words[i] + "\" is not a number");
        return false;
    }
    bool integer(size_t i, int32_t& value) const
    {
        if (toInt(words[i], value))
            return true;
        print(words[0] + ": \"" + words[i] + "\" is not a whole number");
        return false;
    }
    bool kartIndex(size_t i, int32_t& index) const
    {
        if (!integer(i, index))
            return false;
        // Valid indexes run from 0 to m_kartCount - 1: with 3 karts, "kart 3" prints "there is no
        // kart 3 (karts 0 to 2)".
        if (index >= 0 && index < race.m_kartCount)
            return true;
        print(words[0] + ": there is no kart " + words[i] + " (karts 0 to " + std::to_string(race.m_kartCount - 1) +
              ")");
        return false;
    }
    // The kart the kart commands act on: the one view 0 follows.
    Kart* selected() const
    {
        const int32_t index = race.m_viewKart[0];
        // An index for view 0 that lies outside the race's karts, or a null slot, counts as no
        // selection and prints once.
        Kart* kart = index >= 0 && index < race.m_kartCount ? race.m_karts[index] : nullptr;
        if (!kart)
            print(words[0] + ": no kart is selected");
        return kart;
    }

    // A kart value of that name from word 1.
    void kartValue(float Kart::*value) const
    {
        float v;
        // selected() runs first, so with no kart only its message prints and the word is never
        // parsed.
        if (Kart* kart = selected(); kart && number(1, v))
            kart->*value = v;
    }
    void kartAngle(float Kart::*value) const
    {
        float v;
        // The value is typed in degrees and stored in radians.
        if (Kart* kart = selected(); kart && number(1, v))
            kart->*value = float(double(v) * kDegreesToRadians);
    }
    // The bodies of one part of the selected kart get the mass from word 1.
    void kartMass(const std::function<void(Kart&, float)>& set) const
    {
        float mass;
        Kart* kart = selected();
        if (!kart || !number(1, mass))
            return;
        // Written as !(mass > 0) so that zero and negative masses are refused before ODE sees
        // them.
        if (!(mass > 0.0f)) {
            print(words[0] + ": a mass must be above 0");
            return;
        }
        set(*kart, mass);
    }
    void tuning(float& value) const
    {
        float v;
        if (number(1, v))
            value = v;
    }
    void cameraValue(float (Race::*values)[Race::kMaxViews], const char* done) const
    {
        float v;
        if (!number(1, v))
            return;
        // Every view gets the same value, not only view 0.
        for (float& value : race.*values)
            value = v;
        if (done)
            print(done);
    }
    void toggle(uint8_t* flag, const char* name) const
    {
        if (!flag) {
            // The toggle commands pass null when the race has no renderer.
            print(std::string(name) + ": no renderer");
            return;
        }
        *flag = *flag ? 0 : 1;
        print(std::string(name) + "(): " + onOff(*flag));
    }
    // Shows or hides one of the level's collision meshes through its
    // surface's transparency.
    void collisionMesh(const char* file, const char* surface) const
    {
        // The mesh is looked up as the level's object path followed by the file name. Any missing
        // link, from the level to the LightWave file, ends in the same message.
        const LevelInfo* level = race.m_app && race.m_setup ? race.m_app->findLevel(race.m_setup->level) : nullptr;
        MeshObject* object = level && race.m_scene ? race.m_scene->findObjectByName(level->objectPath + file) : nullptr;
        const auto* mesh = object ? dynamic_cast<const LwMesh*>(object->firstLodMesh()) : nullptr;
        const LwoFile* model = mesh ? mesh->file() : nullptr;
        if (!model) {
            print(words[0] + ": the level has no " + file);
            return;
        }
        // Tag surfaces are named as the model's name, "@", then the surface name.
        const std::string name = model->m_name + "@" + surface;
        for (Surface* s : model->m_tagSurfaces) {
            if (!s || s->m_name != name)
                continue;
            // The transparency is read at the race clock before its envelope is reset, so an
            // animated value is judged as it is now. Fully transparent (1.0) becomes 0.5 and
            // anything else becomes 1.0; only the first matching surface changes.
            const float now = s->m_transparency.evaluate(race.raceClock());
            s->m_transparency.m_envelope.reset();
            s->m_transparency.m_value = now == 1.0f ? 0.5f : 1.0f;
            return;
        }
        print(words[0] + ": " + file + " has no surface " + surface);
    }
};

struct CommandEntry {
    const char* name;
    // Words after the name that the command needs.
    size_t arguments;
    // Printed after "syntax:" when too few words are given; empty for commands that need no words.
    const char* syntax;
    // A null run marks clear, which runCommand handles itself.
    void (*run)(const ConsoleCommand& c);
};

// The commands that end a race wait for its start: a race over before it
// started would never show its results, and nothing would leave it.
bool raceStarted(const ConsoleCommand& c)
{
    if (c.race.m_started)
        return true;
    c.print(c.words[0] + ": the race has not started");
    return false;
}

// "win" and "loose": every kart finished, the selected one at 1.0 s and the
// others at 3540.0 s (or the other way round). In last man standing the kart
// that lasts longest wins, so there the selected kart's time and the
// others' change places.
void forceOutcome(const ConsoleCommand& c, bool win)
{
    if (!raceStarted(c))
        return;
    Kart* kart = c.selected();
    if (!kart)
        return;
    // Without a setup, the race counts as not last man standing.
    const bool lastManStanding = c.race.m_setup && c.race.m_setup->gameType == Race::LastManStanding;
    // The selected kart gets the early time when win and last man standing differ. In a race, win
    // gives it 1.0 s and the others 3540.0 s; in last man standing, win gives it 3540.0 s and the
    // others 1.0 s.
    const bool selectedFirst = win != lastManStanding;
    for (int32_t i = 0; i < c.race.m_kartCount; ++i) {
        // The loop also sets the selected kart, and the line after the loop overwrites its time.
        c.race.m_karts[i]->m_finishTime = selectedFirst ? 3540.0f : 1.0f;
        c.race.m_karts[i]->m_finished = 1;
    }
    kart->m_finishTime = selectedFirst ? 1.0f : 3540.0f;
}

// Each entry's arguments value is a minimum count of words after the name; extra words are
// ignored.
const CommandEntry kCommands[] = {
    {"help", 0, "", [](const ConsoleCommand& c) {
         for (const char* line : kHelp)
             c.print(line);
     }},
    {"quote", 0, "", [](const ConsoleCommand& c) {
         // Word 0 is the command name, and each later word prints on its own line, so quoted text
         // stays together.
         for (size_t i = 1; i < c.words.size(); ++i)
             c.print(c.words[i]);
     }},
    {"clear", 0, "", nullptr},
    {"scenestats", 0, "", [](const ConsoleCommand& c) {
         // The counts print as 0 when the race has no scene.
         const Scene* scene = c.race.m_scene;
         c.print("num Cameras: " + std::to_string(scene ? scene->cameraCount() : 0));
         c.print("num Objects: " + std::to_string(scene ? scene->objectCount() : 0));
         c.print("num Lights: " + std::to_string(scene ? scene->lightCount() : 0));
     }},
    {"quit", 0, "", [](const ConsoleCommand& c) { c.print("quit()"); }},
    {"view", 0, "", [](const ConsoleCommand& c) {
         // Its table count is 0, so it checks its own words and prints both the missing-words
         // message and the syntax message itself.
         if (c.words.size() < 3) {
             c.print("not enough arguments\nsyntax: view camera <cameraindex>");
             return;
         }
         int32_t index;
         if (c.words[1] != "camera") {
             c.print("syntax: view camera <cameraindex>");
         } else if (c.integer(2, index)) {
             const int32_t count = c.race.m_scene ? c.race.m_scene->cameraCount() : 0;
             // This only reports whether the index names one of the scene's cameras; no view
             // changes here.
             c.print(index >= 0 && index < count ? "changed view to camera x" : "camera does not exist");
         }
     }},
    {"wireframe", 0, "", [](const ConsoleCommand& c) {
         c.toggle(c.race.m_renderer ? &c.race.m_renderer->m_wireframe : nullptr, "wireframe");
     }},
    {"gadgets", 0, "", [](const ConsoleCommand& c) {
         c.toggle(c.race.m_renderer ? &c.race.m_renderer->m_drawGadgets : nullptr, "gadgets");
     }},
    {"bbox", 0, "", [](const ConsoleCommand& c) {
         c.toggle(c.race.m_renderer ? &c.race.m_renderer->m_drawBoundingBoxes : nullptr, "bbox");
     }},
    {"light", 0, "", [](const ConsoleCommand& c) {
         c.toggle(c.race.m_renderer ? &c.race.m_renderer->m_lightingEnabled : nullptr, "light");
     }},
    {"scenegraph", 0, "", [](const ConsoleCommand& c) {
         // Prints the tree recursively from depth 1, indented by printTree.
         if (c.race.m_scene && c.race.m_scene->m_root)
             printTree(c.console, c.race.m_scene->m_root, 1);
     }},
    {"sg2", 0, "", [](const ConsoleCommand& c) {
         if (!c.race.m_scene || !c.race.m_scene->m_root)
             return;
         std::vector<const SceneObject*> stack{c.race.m_scene->m_root};
         while (!stack.empty()) {
             const SceneObject* item = stack.back();
             stack.pop_back();
             c.print(item->m_name);
             // Children are pushed in reverse so that they pop in their stored order. This gives
             // the same depth-first order as scenegraph, without indentation.
             for (auto it = item->m_children.rbegin(); it != item->m_children.rend(); ++it)
                 stack.push_back(*it);
         }
     }},
    {"tl", 0, "", [](const ConsoleCommand& c) {
         // Lists the scene manager's texture names and skips null entries; nothing prints without
         // a scene manager.
         if (c.race.m_sceneManager)
             for (const Texture* texture : c.race.m_sceneManager->m_textures)
                 if (texture)
                     c.print(texture->m_name);
     }},
    {"mml", 0, "", [](const ConsoleCommand& c) {
         // The same listing for the loaded LightWave files' names.
         if (c.race.m_sceneManager)
             for (const LwoFile* file : c.race.m_sceneManager->m_lwoFiles)
                 if (file)
                     c.print(file->m_name);
     }},
    {"pos", 3, "pos <x> <y> <z>", [](const ConsoleCommand& c) {
         float x, y, z;
         // Acts on kart 0, not on the selected kart; setTransform gets the typed point and an
         // all-zero second vector.
         if (c.race.m_kartCount < 1 || !c.race.m_karts[0])
             c.print("pos: there is no kart 0");
         else if (c.number(1, x) && c.number(2, y) && c.number(3, z))
             c.race.m_karts[0]->setTransform({x, y, z}, {0.0f, 0.0f, 0.0f});
     }},
    {"freeflight", 0, "", [](const ConsoleCommand& c) {
         // Any mode other than FreeCamera switches to free, and free switches back to chase; only
         // view 0 changes.
         const bool on = c.race.m_cameraMode[0] != Race::FreeCamera;
         c.race.setCameraMode(0, on ? Race::FreeCamera : Race::ChaseCamera);
         c.print(std::string("freeflight(): ") + onOff(on));
     }},
    {"cameraheight", 1, "cameraheight <height>", [](const ConsoleCommand& c) {
         c.cameraValue(&Race::m_cameraHeight, "camera height set");
     }},
    {"cameradistance", 1, "cameradistance <distance>", [](const ConsoleCommand& c) {
         c.cameraValue(&Race::m_cameraDistance, "camera distance set");
     }},
    {"camerafov", 1, "camerafov <fov>", [](const ConsoleCommand& c) { c.cameraValue(&Race::m_cameraFov, nullptr); }},
    {"cameraspeedfactor", 1, "cameraspeedfactor <factor>", [](const ConsoleCommand& c) {
         // camerafov and cameraspeedfactor pass no message, so they set their values silently.
         c.cameraValue(&Race::m_cameraSpeedfactor, nullptr);
     }},
    {"singlestep", 0, "", [](const ConsoleCommand& c) { c.race.m_singleStep = c.race.m_singleStep ? 0 : 1; }},
    {"forwardspeed", 1, "forwardspeed <speed>", [](const ConsoleCommand& c) { c.kartValue(&Kart::m_forwardSpeed); }},
    {"forwardforce", 1, "forwardforce <force>", [](const ConsoleCommand& c) { c.kartValue(&Kart::m_forwardForce); }},
    {"backwardspeed", 1, "backwardspeed <speed>", [](const ConsoleCommand& c) { c.kartValue(&Kart::m_backwardSpeed); }},
    {"backwardforce", 1, "backwardforce <force>", [](const ConsoleCommand& c) { c.kartValue(&Kart::m_backwardForce); }},
    {"brakeforce", 1, "brakeforce <force>", [](const ConsoleCommand& c) { c.kartValue(&Kart::m_brakeForce); }},
    {"idleforce", 1, "idleforce <force>", [](const ConsoleCommand& c) { c.kartValue(&Kart::m_idleForce); }},
    {"slip", 1, "slip <factor>", [](const ConsoleCommand& c) { c.kartValue(&Kart::m_slip); }},
    {"drift", 1, "drift <factor>", [](const ConsoleCommand& c) { c.kartValue(&Kart::m_drift); }},
    {"driftexp", 1, "driftexp <exponent>", [](const ConsoleCommand& c) { c.kartValue(&Kart::m_driftExp); }},
    {"mu", 1, "mu <friction>", [](const ConsoleCommand& c) { c.kartValue(&Kart::m_mu); }},
    {"mass", 1, "mass <mass>", [](const ConsoleCommand& c) {
         // mass sets the chassis body only; masswheels and masssuspensions set every body of their
         // part to the same total.
         c.kartMass([](Kart& kart, float mass) { setMass(kart.m_chassis, mass); });
     }},
    {"masswheels", 1, "masswheels <mass>", [](const ConsoleCommand& c) {
         c.kartMass([](Kart& kart, float mass) {
             for (SceneObject* wheel : kart.m_wheel)
                 setMass(wheel, mass);
         });
     }},
    {"masssuspensions", 1, "masssuspensions <mass>", [](const ConsoleCommand& c) {
         c.kartMass([](Kart& kart, float mass) {
             for (SceneObject* suspension : kart.m_suspension)
                 setMass(suspension, mass);
         });
     }},
    {"finish", 0, "", [](const ConsoleCommand& c) {
         if (!raceStarted(c))
             return;
         // Every kart is marked finished, and karts that already finished keep their times through
         // markFinished.
         for (int32_t i = 0; i < c.race.m_kartCount; ++i)
             markFinished(c.race, *c.race.m_karts[i]);
     }},
    // The others are marked finished too, so that the results keep the
    // times given here rather than estimating them.
    {"win", 0, "", [](const ConsoleCommand& c) { forceOutcome(c, true); }},
    {"loose", 0, "", [](const ConsoleCommand& c) { forceOutcome(c, false); }},
    {"restart", 0, "", [](const ConsoleCommand& c) { c.race.start(); }},
    {"spring", 2, "spring <springforce> <damperforce>", [](const ConsoleCommand& c) {
         float spring, damper;
         // Both numbers must parse before setSpring runs, so a bad second word leaves the springs
         // unchanged.
         if (Kart* kart = c.selected(); kart && c.number(1, spring) && c.number(2, damper))
             kart->setSpring(spring, damper);
     }},
    {"kartERP", 1, "kartERP <value>", [](const ConsoleCommand& c) { c.tuning(kartERP); }},
    {"kartCFM", 1, "kartCFM <value>", [](const ConsoleCommand& c) { c.tuning(kartCFM); }},
    {"wheelsERP", 1, "wheelsERP <value>", [](const ConsoleCommand& c) { c.tuning(wheelsERP); }},
    {"wheelsCFM", 1, "wheelsCFM <value>", [](const ConsoleCommand& c) { c.tuning(wheelsCFM); }},
    {"kart", 1, "kart <index>", [](const ConsoleCommand& c) {
         int32_t index;
         // Changes view 0's kart, which is the kart every selected-kart command acts on from then
         // on.
         if (c.kartIndex(1, index))
             c.race.m_viewKart[0] = index;
     }},
    {"steerspeed", 1, "steerspeed <radians>", [](const ConsoleCommand& c) { c.kartValue(&Kart::m_steerSpeed); }},
    {"steerangle", 1, "steerangle <degrees>", [](const ConsoleCommand& c) { c.kartAngle(&Kart::m_steerAngle); }},
    {"steeranglemin", 1, "steeranglemin <degrees>", [](const ConsoleCommand& c) {
         c.kartAngle(&Kart::m_steerAngleMin);
     }},
    {"colreset", 0, "", [](const ConsoleCommand& c) { c.collisionMesh("colreset.lwo", "colreset"); }},
    {"colfloor", 0, "", [](const ConsoleCommand& c) {
         c.collisionMesh("colmesh_floor_fahrbahn.lwo", "colmesh floor fahrbahn");
     }},
    {"colwall", 0, "", [](const ConsoleCommand& c) { c.collisionMesh("colmesh.lwo", "colmesh"); }},
    // For trying the power-ups out: the selected kart holds the kind given.
    {"powerup", 1, "powerup <kind>", [](const ConsoleCommand& c) {
         int32_t kind;
         Kart* kart = c.selected();
         if (!kart || !c.integer(1, kind))
             return;
         // -1 is accepted as none; every other kind goes through Kart::validPowerup, and the
         // message names the range 0 to 17.
         if (kind != -1 && !Kart::validPowerup(kind)) {
             c.print("powerup: there is no power-up " + c.words[1] + " (0 to 17, -1 none)");
             return;
         }
         // The kind given replaces whatever power-up the kart held.
         kart->m_powerup = kind;
     }},
    {"kill", 1, "kill <kart>", [](const ConsoleCommand& c) {
         int32_t index;
         // The index is checked before the race start, so a bad index reports itself even before
         // the start.
         if (c.kartIndex(1, index) && raceStarted(c))
             markFinished(c.race, *c.race.m_karts[index]);
     }},
};

} // namespace

// Commands are found by exact, case-sensitive name, taking the first match in kCommands. run()
// never passes an empty list, and words[0] relies on that.
void DebugConsole::runCommand(const std::vector<std::string>& words)
{
    for (const CommandEntry& command : kCommands) {
        if (words[0] != command.name)
            continue;
        // The word count is checked before anything runs: "spring 5" has two words but needs
        // three, so it only prints the syntax.
        if (words.size() < command.arguments + 1) {
            print(std::string("not enough arguments\nsyntax: ") + command.syntax);
            return;
        }
        if (!command.run) {
            // clear is handled before the race check, so it works even when the console has no
            // race.
            clear();
            return;
        }
        if (!m_race) {
            print(words[0] + ": there is no race");
            return;
        }
        command.run(ConsoleCommand{*this, *m_race, words});
        return;
    }
    // An unknown name changes nothing; only this message is logged.
    print("unknown command \"" + words[0] + "\"; type \"help\" for the commands");
}
