/*
 * Starts the XACT sound engine from files held in the game's archive and wraps the calls the game
 * makes on it. startUp creates the engine through an injectable factory, loads the global
 * settings, wave bank and sound bank into member buffers, sets the music and effects category
 * volumes and starts the menu music. A bank that is present but cannot be used ends start-up with
 * a fatal error, while no engine or no sound device lets the game run silent. The play, stop,
 * volume and variable calls check for an engine or sound bank first, so after a silent start they
 * do nothing. shutDown, also run by the destructor and at the start of startUp, releases the
 * engine and drops the buffers, so startUp may be called again.
 */
#include "game/app/GameAudio.h"

#include "engine/core/base/Report.h"
#include "engine/core/io/Stream.h"
#include "game/app/FatalError.h"
#include "platform/audio/FactEngine.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

const char* const kGlobalSettingsFile = "D:\\Zoprax9\\soundfx\\Win\\Zoprax9.xgs";
const char* const kWaveBankFile = "D:\\Zoprax9\\soundfx\\Win\\WaveBank.xwb";
const char* const kSoundBankFile = "D:\\Zoprax9\\soundfx\\Win\\SoundBank.xsb";

// Far beyond any bank of ours; a larger length is a damaged archive entry.
constexpr uint32_t kMaxBankBytes = 64u << 20;

// Outcome of readWhole: Missing lets start-up go on without that file, Damaged has already
// reported a fatal error, and Refused means an entry of unusable length or a short read.
enum class FileRead { Missing, Read, Refused, Damaged };

FileRead readWhole(Stream& archive, const char* name, std::vector<uint8_t>& bytes)
{
    // Cleared first so that every outcome but Read leaves bytes empty.
    bytes.clear();
    auto file = archive.clone();
    if (!file->openRead(name)) {
        // An entry the archive lists but cannot unpack is damage, not a
        // missing file: the game would otherwise play on without a word.
        if (!file->exists(name))
            return FileRead::Missing;
        reportFatalError(std::string("The game cannot start: the sound file \"") + name
                         + "\" is damaged in the game's data.");
        return FileRead::Damaged;
    }
    const uint32_t length = file->length;
    // Example: a zero-length entry, or one over 67,108,864 bytes, is refused with a warning before
    // any memory is reserved.
    if (length == 0 || length > kMaxBankBytes) {
        file->close();
        reportWarning((std::string(name) + ": sound file of unusable length").c_str(), "XACT");
        return FileRead::Refused;
    }
    bytes.resize(length);
    const uint32_t got = file->read(bytes.data(), length);
    file->close();
    // A short read is refused too, with bytes emptied so no partial bank reaches the engine.
    if (got != length) {
        bytes.clear();
        return FileRead::Refused;
    }
    return FileRead::Read;
}

// Ends start-up naming the sound file and why the engine would not take it:
// its own words when it gave any, else what the game saw.
bool bankFailed(const char* file, const std::string& reason)
{
    std::string why = xactTakeRefusal();
    if (why.empty())
        why = reason;
    reportFatalError(std::string("The game cannot start: XACT cannot use the sound file \"") + file + "\": " + why +
                     ".");
    return false;
}

std::string refusedWith(HRESULT result)
{
    char text[64];
    // Prints the HRESULT as eight hex digits; 64 bytes hold the whole sentence.
    std::snprintf(text, sizeof text, "the engine refused it (error 0x%08X)", unsigned(result));
    return text;
}

} // namespace

GameAudio::GameAudio(const float& musicVolume, const float& effectsVolume, EngineFactory createEngine)
    : m_musicVolume(musicVolume), m_effectsVolume(effectsVolume), m_createEngine(std::move(createEngine))
{
    // Without an injected factory the real XACT engine is created with no flags.
    if (!m_createEngine)
        m_createEngine = [](IXACT3Engine** engine) { return XACTCreateEngine(0, engine); };
    // The DSP settings point at the object's own matrix and delay arrays, which startUp fills once
    // the mix format is known.
    m_dsp.pMatrixCoefficients = m_matrix;
    m_dsp.pDelayTimes = m_delays;
}

GameAudio::~GameAudio()
{
    shutDown();
}

bool GameAudio::startUp(Stream& archive, const std::function<void(float)>& progress)
{
    auto step = [&](float p) {
        if (progress)
            progress(p);
    };
    // Any earlier engine is shut down first, so startUp can run more than once.
    shutDown();
    // No engine at all is not an error: the game runs silent, and progress still moves to 0.8.
    if (FAILED(m_createEngine(&m_engine)) || !m_engine) {
        m_engine = nullptr;
        step(0.8f);
        return true;
    }
    const FileRead settingsFile = readWhole(archive, kGlobalSettingsFile, m_globalSettings);
    // Damaged has already reported a fatal error; a missing or refused settings file only means
    // the engine starts without one.
    if (settingsFile == FileRead::Damaged)
        return false;
    const bool haveSettings = settingsFile == FileRead::Read;
    step(0.8f);
    XACT_RUNTIME_PARAMETERS params;
    params.lookAheadTime = 250;
    if (haveSettings) {
        params.pGlobalSettingsBuffer = m_globalSettings.data();
        params.globalSettingsBufferSize = DWORD(m_globalSettings.size());
    }
    if (FAILED(m_engine->Initialize(&params))) {
        // No sound device, or settings the engine refuses: the game runs silent.
        shutDown();
        return true;
    }

    step(0.85f);
    // Refusal text left by earlier calls is taken and dropped here, so bankFailed sees only what
    // the wave bank call leaves.
    xactTakeRefusal();
    switch (readWhole(archive, kWaveBankFile, m_waveBankFile)) {
    case FileRead::Missing:
        // A missing wave bank is passed over and start-up goes on.
        break;
    case FileRead::Damaged:
        return false;
    case FileRead::Read:
        if (const HRESULT made = m_engine->CreateInMemoryWaveBank(m_waveBankFile.data(),
                                                                  DWORD(m_waveBankFile.size()), 0, 0, &m_waveBank);
            FAILED(made))
            return bankFailed(kWaveBankFile, refusedWith(made));
        break;
    case FileRead::Refused:
        return bankFailed(kWaveBankFile, "its length is unusable");
    }
    step(0.9f);
    // The sound bank's cues name the settings' categories and variables;
    // without the settings file it is skipped like a missing file.
    const FileRead soundFile = readWhole(archive, kSoundBankFile, m_soundBankFile);
    if (soundFile == FileRead::Damaged)
        return false;
    if (soundFile == FileRead::Refused)
        return bankFailed(kSoundBankFile, "its length is unusable");
    if (soundFile == FileRead::Read && !haveSettings) {
        reportWarning("the sound bank needs the global settings file; playing no sounds", "XACT");
    } else if (soundFile == FileRead::Read) {
        xactTakeRefusal();
        const HRESULT made =
            m_engine->CreateSoundBank(m_soundBankFile.data(), DWORD(m_soundBankFile.size()), 0, 0, &m_soundBank);
        if (FAILED(made))
            return bankFailed(kSoundBankFile, refusedWith(made));
    }
    step(0.95f);

    // 3D positioning is optional: a failure only leaves m_has3D false.
    m_has3D = SUCCEEDED(XACT3DInitialize(m_engine, m_x3d));
    WAVEFORMATEXTENSIBLE mix;
    std::fill(std::begin(m_matrix), std::end(m_matrix), 0.0f);
    std::fill(std::begin(m_delays), std::end(m_delays), 0.0f);
    m_dsp.SrcChannelCount = 2;
    // The matrix holds 16 coefficients: two sources to at most eight speakers.
    m_dsp.DstChannelCount = SUCCEEDED(m_engine->GetFinalMixFormat(&mix)) ? std::min<UINT>(mix.Format.nChannels, 8) : 0;

    // getCategory gives 0xFFFF for an unknown name, and uint16_t(-1) from a missing engine is
    // 0xFFFF too; setCategoryVolume ignores that value.
    setCategoryVolume(uint16_t(getCategory("Music")), m_musicVolume);
    setCategoryVolume(uint16_t(getCategory("Default")), m_effectsVolume);
    // Without a sound bank there is no menu music to prepare.
    if (m_soundBank) {
        IXACT3Cue* music = nullptr;
        if (!cueExists(kMenuMusicCue))
            return bankFailed(kSoundBankFile, "it has no menu music (cue 21)");
        xactTakeRefusal();
        if (const HRESULT prepared = m_soundBank->Prepare(kMenuMusicCue, 0, 0, &music); FAILED(prepared) || !music)
            return bankFailed(kSoundBankFile, "its menu music (cue 21) cannot be prepared");
        music->Play();
    }
    setGlobalVariable(kMusicVariable, -1.0f);
    return true;
}

void GameAudio::shutDown()
{
    // The engine is shut down before the byte buffers are emptied, since the banks were built over
    // those buffers.
    if (m_engine) {
        m_engine->ShutDown();
        m_engine->Release();
    }
    m_engine = nullptr;
    m_soundBank = nullptr;
    m_waveBank = nullptr;
    m_has3D = false;
    m_globalSettings = {};
    m_waveBankFile = {};
    m_soundBankFile = {};
}

bool GameAudio::cueExists(uint32_t cue)
{
    XACTINDEX count = 0;
    // count is an XACTINDEX, at most 65535, so cue 65535 never passes.
    return m_soundBank && SUCCEEDED(m_soundBank->GetNumCues(&count)) && cue < count;
}

IXACT3Cue* GameAudio::playCue(uint32_t cue)
{
    // 65535, the bank's "no cue", is what the power-up tables give for silence.
    if (m_engine && !soundOff && cueExists(cue))
        m_soundBank->Play(XACTINDEX(cue), 0, 0, nullptr);
    return nullptr;
}

void GameAudio::stopCue(uint32_t cue)
{
    if (m_engine && cueExists(cue))
        m_soundBank->Stop(XACTINDEX(cue), XACT_FLAG_SOUNDBANK_STOP_IMMEDIATE);
}

void GameAudio::stopCategory(uint16_t category)
{
    if (m_engine && category != XACTCATEGORY_INVALID)
        m_engine->Stop(category, XACT_FLAG_ENGINE_STOP_IMMEDIATE);
}

void GameAudio::setCategoryPaused(int32_t which, bool pause)
{
    // Only categories 0 and 1 are handled: 0 is gated by the music volume, 1 by the effects
    // volume.
    if (!m_engine || (which != 0 && which != 1))
        return;
    const float gate = which == 0 ? m_musicVolume : m_effectsVolume;
    // A category whose volume is 0 stays paused even when asked to resume; e.g. effects at 0.0
    // with pause false still pauses category 1.
    m_engine->Pause(XACTCATEGORY(which), gate > 0.0f ? pause : true);
}

void GameAudio::setCategoryVolume(uint16_t category, float volume)
{
    if (m_engine && category != XACTCATEGORY_INVALID)
        m_engine->SetVolume(category, volume);
}

void GameAudio::setGlobalVariable(uint32_t index, float value)
{
    // Indexes at or above XACTVARIABLEINDEX_INVALID are dropped before the narrowing cast.
    if (m_engine && index < XACTVARIABLEINDEX_INVALID)
        m_engine->SetGlobalVariable(XACTVARIABLEINDEX(index), value);
}

int GameAudio::getCategory(const char* name)
{
    if (!m_engine)
        return -1;
    // The mask keeps the 16-bit category index that the volume and stop calls expect.
    return m_engine->GetCategory(name) & 0xFFFF;
}

void GameAudio::doWork()
{
    if (m_engine)
        m_engine->DoWork();
}
