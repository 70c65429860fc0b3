// The XACT interfaces over FAudio's FACT. This file and Xact3D.cpp are the
// only places that call FAudio. FACT checks no index and parses banks without
// bounds, so every call is guarded here first: bank bytes by XactBankReader,
// cue indices by the sound bank's cue count and loaded wave banks, categories
// and variables by the engine's settings.
#include "platform/audio/FactEngine.h"

#include "platform/audio/Xact.h"
#include "platform/audio/XactBankReader.h"

#include <FACT.h>

#if defined(__SANITIZE_ADDRESS__)
// Defined under GCC's address sanitizer flag; the Clang branch below detects the same build
// through __has_feature, so either compiler turns on the leak-checker calls around engine
// creation.
#define VORLUND_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORLUND_LEAK_CHECK 1
#endif
#endif
#ifdef VORLUND_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The number of blocks FACT allocated through the allocator below and has not yet freed, read by
// xactLiveObjects; atomic so that allocations and frees from more than one thread keep the count
// exact.
std::atomic<long> g_liveObjects{0};

// Only a successful allocation counts, so a failed malloc leaves the number unchanged.
void* countedMalloc(size_t size)
{
    void* p = std::malloc(size);
    if (p)
        ++g_liveObjects;
    return p;
}

// A null pointer is ignored, keeping frees matched one to one with the counted allocations.
void countedFree(void* p)
{
    if (p) {
        --g_liveObjects;
        std::free(p);
    }
}

// Follows realloc's rules while keeping the count: a null block counts as a new allocation, size 0
// counts as a free, and a moved or resized block stays one live block. Example: malloc makes the
// count 1, growing the block leaves 1, realloc to size 0 brings it back to 0.
void* countedRealloc(void* p, size_t size)
{
    if (!p)
        return countedMalloc(size);
    if (size == 0) {
        countedFree(p);
        return nullptr;
    }
    return std::realloc(p, size);
}

std::mutex g_refusalLock;
// The latest reason a settings buffer or bank was refused, kept until xactTakeRefusal takes it;
// guarded by g_refusalLock.
std::string g_refusal;

// Every refusal goes to stderr, but only the last one is kept: an untaken earlier reason is
// overwritten.
void reportRefused(const char* what, const std::string& why)
{
    std::fprintf(stderr, "XACT: %s refused: %s\n", what, why.c_str());
    std::lock_guard<std::mutex> lock(g_refusalLock);
    g_refusal = why;
}

class FactEngine;
class FactSoundBank;

// The handle given out for one FACT cue; the sound bank's m_cues owns it, and Destroy frees both
// the FACT cue and this wrapper.
class FactCue final : public IXACT3Cue {
public:
    FactCue(FactSoundBank* bank, FACTCue* cue) : m_bank(bank), m_cue(cue) {}

    // Any nonzero FACT result is reported as the instance-limit error, whatever FACT's reason was.
    HRESULT Play() override { return FACTCue_Play(m_cue) == 0 ? S_OK : XACTENGINE_E_INSTANCELIMITFAILTOPLAY; }
    HRESULT Stop(DWORD flags) override
    {
        // Only the immediate-stop flag carries over, and FACT's result is ignored, so Stop always
        // reports success.
        FACTCue_Stop(m_cue, (flags & XACT_FLAG_CUE_STOP_IMMEDIATE) ? FACT_FLAG_STOP_IMMEDIATE : 0);
        return S_OK;
    }
    HRESULT GetState(DWORD* state) override
    {
        // Starts at 0 so that the caller gets 0 if FACT leaves the state unset.
        uint32_t s = 0;
        FACTCue_GetState(m_cue, &s);
        if (state)
            *state = s;
        return S_OK;
    }
    HRESULT GetProperties(XACT_CUE_INSTANCE_PROPERTIES* properties) override
    {
        if (!properties)
            return E_FAIL;
        FACTCueInstanceProperties* fact = nullptr;
        // FACT returns a block of its own; only four fields are copied into the XACT structure.
        if (FACTCue_GetProperties(m_cue, &fact) != 0 || !fact)
            return E_FAIL;
        properties->interactive = fact->cueProperties.interactive;
        properties->iaVariableIndex = fact->cueProperties.iaVariableIndex;
        properties->soundCategory = fact->activeVariationProperties.soundProperties.category;
        properties->soundPriority = fact->activeVariationProperties.soundProperties.priority;
        // Freeing through countedFree rather than free keeps g_liveObjects matched with the
        // countedMalloc that made the block.
        countedFree(fact); // allocated through the engine's allocator
        return S_OK;
    }
    HRESULT Destroy() override;

private:
    FactSoundBank* m_bank;
    FACTCue* m_cue;
};

// Keeps the reader's info for the bank, whose name and wave count findWaveBank and
// FactSoundBank::playable check before FACT plays from it.
class FactWaveBank final : public IXACT3WaveBank {
public:
    FactWaveBank(FactEngine* engine, FACTWaveBank* bank, XactWaveBankInfo info)
        : m_engine(engine), m_bank(bank), m_info(std::move(info))
    {
    }

    HRESULT GetNumWaves(XACTINDEX* count) override
    {
        // A wave count above 0xFFFF is reported as 0xFFFF rather than wrapping.
        if (count)
            *count = XACTINDEX(std::min<uint32_t>(m_info.waveCount, 0xFFFF));
        return S_OK;
    }
    HRESULT Destroy() override;

    const XactWaveBankInfo& info() const { return m_info; }
    FACTWaveBank* handle() const { return m_bank; }

private:
    FactEngine* m_engine;
    FACTWaveBank* m_bank;
    XactWaveBankInfo m_info;
};

class FactSoundBank final : public IXACT3SoundBank {
public:
    FactSoundBank(FactEngine* engine, FACTSoundBank* bank, XactSoundBankInfo info)
        : m_engine(engine), m_bank(bank), m_info(std::move(info))
    {
    }

    // The cue count comes from the bank's own parse, the same bound Stop and playable check
    // against.
    HRESULT GetNumCues(XACTINDEX* count) override
    {
        if (count)
            *count = m_info.cueCount;
        return S_OK;
    }
    HRESULT Prepare(XACTINDEX cue, DWORD flags, XACTTIME offset, IXACT3Cue** out) override;
    HRESULT Play(XACTINDEX cue, DWORD flags, XACTTIME offset, IXACT3Cue** out) override;
    HRESULT Stop(XACTINDEX cue, DWORD flags) override
    {
        // FACT checks no index, so an out-of-range cue stops here.
        if (cue >= m_info.cueCount)
            return XACTENGINE_E_INVALIDCUEINDEX;
        FACTSoundBank_Stop(m_bank, cue,
                           (flags & XACT_FLAG_SOUNDBANK_STOP_IMMEDIATE) ? FACT_FLAG_STOP_IMMEDIATE : 0);
        return S_OK;
    }
    HRESULT Destroy() override;

    // Erasing the entry deletes the FactCue, so this must be the last thing FactCue::Destroy does
    // with its own members.
    void forgetCue(FactCue* cue)
    {
        std::erase_if(m_cues, [cue](const auto& c) { return c.get() == cue; });
    }
    FACTSoundBank* handle() const { return m_bank; }

private:
    HRESULT playable(XACTINDEX cue) const;
    // The bank keeps ownership; the raw pointer returned stays valid until the cue's Destroy or
    // the bank's destruction.
    IXACT3Cue* keep(FACTCue* cue)
    {
        m_cues.push_back(std::make_unique<FactCue>(this, cue));
        return m_cues.back().get();
    }

    FactEngine* m_engine;
    FACTSoundBank* m_bank;
    XactSoundBankInfo m_info;
    // Cues handed out by Prepare or Play; FACT frees its side with the bank.
    std::vector<std::unique_ptr<FactCue>> m_cues;
};

class FactEngine final : public IXACT3Engine {
public:
    explicit FactEngine(FACTAudioEngine* engine) : m_engine(engine) {}

    // No reference count is kept: a single Release shuts the engine down if needed, releases the
    // FACT engine and deletes the wrapper, and it always returns 0.
    ULONG Release() override
    {
        if (m_initialized)
            ShutDown();
        FACTAudioEngine_Release(m_engine);
        delete this;
        return 0;
    }

    HRESULT Initialize(const XACT_RUNTIME_PARAMETERS* params) override
    {
        if (m_initialized)
            return XACTENGINE_E_ALREADYINITIALIZED;
        FACTRuntimeParameters fact;
        std::memset(&fact, 0, sizeof fact);
        // Cleared on each Initialize so that categories and variables from an earlier session
        // cannot pass the checks of this one.
        m_globals = {};
        if (params) {
            fact.lookAheadTime = params->lookAheadTime;
            if (params->pGlobalSettingsBuffer) {
                std::string error;
                // The settings buffer is parsed before any FAudio object exists, so a refused
                // buffer leaves nothing to clean up.
                if (!readXactGlobalSettings(static_cast<const uint8_t*>(params->pGlobalSettingsBuffer),
                                            params->globalSettingsBufferSize, m_globals, error)) {
                    reportRefused("global settings", error);
                    return XACTENGINE_E_INVALIDDATA;
                }
                fact.pGlobalSettingsBuffer = params->pGlobalSettingsBuffer;
                fact.globalSettingsBufferSize = params->globalSettingsBufferSize;
            }
        }
        // FACT makes its own FAudio and mastering voice when it is given
        // none, and when the voice cannot be made (no sound device) it
        // releases that FAudio but keeps the pointer, which its shut-down
        // then releases a second time. Both are made here instead, and the
        // engine is started only once they exist; it owns them from then on.
        FAudio* audio = nullptr;
        if (FAudioCreate(&audio, 0, FAUDIO_DEFAULT_PROCESSOR) != 0 || !audio)
            return E_FAIL;
        FAudioMasteringVoice* master = nullptr;
        if (FAudio_CreateMasteringVoice(audio, &master, FAUDIO_DEFAULT_CHANNELS, FAUDIO_DEFAULT_SAMPLERATE, 0, 0,
                                        nullptr) != 0) {
            // Only the FAudio object exists at this point, so only it is released.
            FAudio_Release(audio);
            return E_FAIL;
        }
        fact.pXAudio2 = audio;
        fact.pMasteringVoice = master;
        if (FACTAudioEngine_Initialize(m_engine, &fact) != 0) {
            // Refused before the engine took them.
            FAudioVoice_DestroyVoice(master);
            FAudio_Release(audio);
            return E_FAIL;
        }
        m_initialized = true;
        // With a settings buffer the category table comes from parsing it; without one it is
        // learned from FACT's defaults.
        if (!fact.pGlobalSettingsBuffer)
            learnDefaultCategories();
        return S_OK;
    }

    HRESULT ShutDown() override
    {
        if (!m_initialized)
            return XACTENGINE_E_NOTINITIALIZED;
        // The FACT engine is shut down first; clearing the lists then deletes every bank wrapper
        // and, with each sound bank, its cue wrappers, so no pointer handed out earlier may be
        // used afterwards.
        FACTAudioEngine_ShutDown(m_engine);
        m_soundBanks.clear();
        m_waveBanks.clear();
        m_initialized = false;
        return S_OK;
    }

    HRESULT DoWork() override
    {
        if (!m_initialized)
            return XACTENGINE_E_NOTINITIALIZED;
        FACTAudioEngine_DoWork(m_engine);
        return S_OK;
    }

    HRESULT CreateSoundBank(const void* buffer, DWORD size, DWORD flags, DWORD allocAttributes,
                            IXACT3SoundBank** out) override
    {
        // The output is cleared before any other check, so the caller sees null on every failure
        // past a missing pointer.
        if (!out)
            return E_FAIL;
        *out = nullptr;
        if (!m_initialized)
            return XACTENGINE_E_NOTINITIALIZED;
        XactSoundBankInfo info;
        std::string error;
        // The bank is read against the global settings, and the info it yields (cue count, wave
        // banks and waves needed) is what playable later checks.
        if (!buffer || !readXactSoundBank(static_cast<const uint8_t*>(buffer), size, m_globals, info, error)) {
            reportRefused("sound bank", buffer ? error : "no data");
            return XACTENGINE_E_INVALIDDATA;
        }
        FACTSoundBank* bank = nullptr;
        // A failure inside FACT is returned without a refusal reason, leaving any earlier one in
        // place.
        if (FACTAudioEngine_CreateSoundBank(m_engine, buffer, size, flags, allocAttributes, &bank) != 0)
            return XACTENGINE_E_INVALIDDATA;
        m_soundBanks.push_back(std::make_unique<FactSoundBank>(this, bank, std::move(info)));
        *out = m_soundBanks.back().get();
        return S_OK;
    }

    HRESULT CreateInMemoryWaveBank(const void* buffer, DWORD size, DWORD flags, DWORD allocAttributes,
                                   IXACT3WaveBank** out) override
    {
        if (!out)
            return E_FAIL;
        *out = nullptr;
        if (!m_initialized)
            return XACTENGINE_E_NOTINITIALIZED;
        XactWaveBankInfo info;
        std::string error;
        if (!buffer || !readXactWaveBank(static_cast<const uint8_t*>(buffer), size, info, error)) {
            reportRefused("wave bank", buffer ? error : "no data");
            return XACTENGINE_E_INVALIDDATA;
        }
        // Sound banks find their wave banks by name; FACT takes the first.
        if (findWaveBank(info.name)) {
            // Example: loading a second bank with the same name is refused here even though FACT
            // would accept it, because later lookups by name would only find the first.
            reportRefused("wave bank", "a wave bank named \"" + info.name + "\" is loaded already");
            return XACTENGINE_E_INVALIDDATA;
        }
        FACTWaveBank* bank = nullptr;
        if (FACTAudioEngine_CreateInMemoryWaveBank(m_engine, buffer, size, flags, allocAttributes, &bank) != 0)
            return XACTENGINE_E_INVALIDDATA;
        m_waveBanks.push_back(std::make_unique<FactWaveBank>(this, bank, std::move(info)));
        *out = m_waveBanks.back().get();
        return S_OK;
    }

    HRESULT GetFinalMixFormat(WAVEFORMATEXTENSIBLE* format) override
    {
        if (!m_initialized || !format)
            return XACTENGINE_E_NOTINITIALIZED;
        // Zeroed so that fields FACT leaves unset are copied as 0; the two structures differ in
        // type, hence the copy field by field.
        FAudioWaveFormatExtensible mix;
        std::memset(&mix, 0, sizeof mix);
        FACTAudioEngine_GetFinalMixFormat(m_engine, &mix);
        format->Format.wFormatTag = mix.Format.wFormatTag;
        format->Format.nChannels = mix.Format.nChannels;
        format->Format.nSamplesPerSec = mix.Format.nSamplesPerSec;
        format->Format.nAvgBytesPerSec = mix.Format.nAvgBytesPerSec;
        format->Format.nBlockAlign = mix.Format.nBlockAlign;
        format->Format.wBitsPerSample = mix.Format.wBitsPerSample;
        format->Format.cbSize = mix.Format.cbSize;
        format->wValidBitsPerSample = mix.Samples.wValidBitsPerSample;
        format->dwChannelMask = mix.dwChannelMask;
        return S_OK;
    }

    XACTCATEGORY GetCategory(const char* name) override
    {
        if (!m_initialized || !name)
            return XACTCATEGORY_INVALID;
        // FACT's index is passed through unchecked; the calls that take a category check it with
        // knownCategory.
        return FACTAudioEngine_GetCategory(m_engine, name);
    }

    HRESULT Stop(XACTCATEGORY category, DWORD flags) override
    {
        if (!knownCategory(category))
            return XACTENGINE_E_INVALIDCATEGORY;
        FACTAudioEngine_Stop(m_engine, category,
                             (flags & XACT_FLAG_ENGINE_STOP_IMMEDIATE) ? FACT_FLAG_STOP_IMMEDIATE : 0);
        return S_OK;
    }

    HRESULT SetVolume(XACTCATEGORY category, XACTVOLUME volume) override
    {
        if (!knownCategory(category))
            return XACTENGINE_E_INVALIDCATEGORY;
        FACTAudioEngine_SetVolume(m_engine, category, volume);
        return S_OK;
    }

    HRESULT Pause(XACTCATEGORY category, BOOL pause) override
    {
        if (!knownCategory(category))
            return XACTENGINE_E_INVALIDCATEGORY;
        FACTAudioEngine_Pause(m_engine, category, pause ? 1 : 0);
        return S_OK;
    }

    XACTVARIABLEINDEX GetGlobalVariableIndex(const char* name) override
    {
        if (!m_initialized || !name)
            return XACTVARIABLEINDEX_INVALID;
        return FACTAudioEngine_GetGlobalVariableIndex(m_engine, name);
    }

    HRESULT SetGlobalVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE value) override
    {
        // Checked as a write, so a read-only variable is refused here but can still be read.
        if (!globalVariable(index, true))
            return XACTENGINE_E_INVALIDVARIABLEINDEX;
        FACTAudioEngine_SetGlobalVariable(m_engine, index, value);
        return S_OK;
    }

    HRESULT GetGlobalVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE* value) override
    {
        if (!value || !globalVariable(index, false))
            return XACTENGINE_E_INVALIDVARIABLEINDEX;
        FACTAudioEngine_GetGlobalVariable(m_engine, index, value);
        return S_OK;
    }

    // A linear search by name; names are unique because CreateInMemoryWaveBank refuses a
    // duplicate.
    const FactWaveBank* findWaveBank(const std::string& name) const
    {
        for (const auto& bank : m_waveBanks)
            if (bank->info().name == name)
                return bank.get();
        return nullptr;
    }

    void destroyWaveBank(FactWaveBank* bank)
    {
        // The FACT bank is destroyed before the wrapper is erased, and erasing deletes the object
        // bank points to; a sound bank that plays from it then fails playable with
        // XACTENGINE_E_NOWAVEBANK.
        FACTWaveBank_Destroy(bank->handle());
        std::erase_if(m_waveBanks, [bank](const auto& b) { return b.get() == bank; });
    }

    void destroySoundBank(FactSoundBank* bank)
    {
        FACTSoundBank_Destroy(bank->handle());
        // Erasing the wrapper also deletes every FactCue in its m_cues.
        std::erase_if(m_soundBanks, [bank](const auto& b) { return b.get() == bank; });
    }

private:
    bool knownCategory(XACTCATEGORY category) const
    {
        // A category is known only when it indexes the table from the settings or from
        // learnDefaultCategories.
        return m_initialized && category < m_globals.categories.size();
    }

    // Only public global variables may be read, and only writable ones set:
    // FACT would read or write any slot it is given.
    bool globalVariable(XACTVARIABLEINDEX index, bool write) const
    {
        if (!m_initialized || index >= m_globals.variables.size())
            return false;
        // Example: a public variable flagged read-only passes for GetGlobalVariable but not for
        // SetGlobalVariable; a cue-instance variable fails both.
        const uint8_t access = m_globals.variables[index].accessibility;
        if (!(access & kXactVariablePublic) || (access & kXactVariableCueInstance))
            return false;
        return !write || !(access & kXactVariableReadOnly);
    }

    // Without a settings file FACT makes its own few categories and no
    // variables; learn which.
    void learnDefaultCategories()
    {
        for (const char* name : {"Global", "Default", "Music"}) {
            const uint16_t index = FACTAudioEngine_GetCategory(m_engine, name);
            // Each name FACT knows with an index below 64 is recorded; the table grows to index +
            // 1, leaving empty names in any gaps, so a Music category at index 2 makes the table
            // three entries long.
            if (index != FACTCATEGORY_INVALID && index < 64) {
                if (m_globals.categories.size() <= index)
                    m_globals.categories.resize(index + 1u);
                m_globals.categories[index] = name;
            }
        }
    }

    FACTAudioEngine* m_engine;
    bool m_initialized = false;
    XactGlobalInfo m_globals;
    std::vector<std::unique_ptr<FactWaveBank>> m_waveBanks;
    std::vector<std::unique_ptr<FactSoundBank>> m_soundBanks;
};

HRESULT FactCue::Destroy()
{
    FACTCue_Destroy(m_cue);
    // forgetCue deletes this object, so nothing after it may touch a member.
    m_bank->forgetCue(this);
    return S_OK;
}

HRESULT FactWaveBank::Destroy()
{
    m_engine->destroyWaveBank(this);
    return S_OK;
}

HRESULT FactSoundBank::Destroy()
{
    m_engine->destroySoundBank(this);
    return S_OK;
}

// A cue may start only when it exists and every wave bank this bank plays
// from is loaded with the waves it needs: FACT would follow a missing bank
// or wave without looking.
HRESULT FactSoundBank::playable(XACTINDEX cue) const
{
    if (cue >= m_info.cueCount)
        return XACTENGINE_E_INVALIDCUEINDEX;
    // wavesNeeded is read at the same index as waveBanks; a bank needing no waves is skipped even
    // when it is not loaded.
    for (size_t i = 0; i < m_info.waveBanks.size(); ++i) {
        if (m_info.wavesNeeded[i] == 0)
            continue;
        const FactWaveBank* bank = m_engine->findWaveBank(m_info.waveBanks[i]);
        // Example: a bank needing 10 waves from a wave bank whose loaded copy holds 8 is refused,
        // as is one whose wave bank is not loaded.
        if (!bank || bank->info().waveCount < m_info.wavesNeeded[i])
            return XACTENGINE_E_NOWAVEBANK;
    }
    return S_OK;
}

HRESULT FactSoundBank::Prepare(XACTINDEX cue, DWORD flags, XACTTIME offset, IXACT3Cue** out)
{
    if (!out)
        return E_FAIL;
    *out = nullptr;
    // Prepare requires an output pointer, unlike Play, and hands out a cue only after playable
    // passes.
    if (HRESULT hr = playable(cue); FAILED(hr))
        return hr;
    FACTCue* prepared = nullptr;
    if (FACTSoundBank_Prepare(m_bank, cue, flags, offset, &prepared) != 0 || !prepared)
        return E_FAIL;
    *out = keep(prepared);
    return S_OK;
}

HRESULT FactSoundBank::Play(XACTINDEX cue, DWORD flags, XACTTIME offset, IXACT3Cue** out)
{
    if (out)
        *out = nullptr;
    if (HRESULT hr = playable(cue); FAILED(hr))
        return hr;
    // With no output pointer the cue is played without a wrapper, and FACT's result is not
    // checked.
    if (!out) {
        // FACT owns a cue played without a handle and frees it once stopped.
        FACTSoundBank_Play(m_bank, cue, flags, offset, nullptr);
        return S_OK;
    }
    FACTCue* played = nullptr;
    if (FACTSoundBank_Play(m_bank, cue, flags, offset, &played) != 0 || !played)
        return E_FAIL;
    *out = keep(played);
    return S_OK;
}

} // namespace

std::string xactTakeRefusal()
{
    std::lock_guard<std::mutex> lock(g_refusalLock);
    std::string taken;
    // Swapping empties the stored reason, so each refusal is taken once; with none stored the
    // result is empty.
    taken.swap(g_refusal);
    return taken;
}

long xactLiveObjects()
{
    return g_liveObjects.load();
}

HRESULT XACTCreateEngine(DWORD creationFlags, IXACT3Engine** engine)
{
    // Only creates the engine; Initialize must succeed before banks, categories or variables can
    // be used.
    if (!engine)
        return E_FAIL;
    *engine = nullptr;
    FACTAudioEngine* fact = nullptr;
#ifdef VORLUND_LEAK_CHECK
    // FAudio never frees the two bank-list mutexes an engine makes here. The
    // leak checker is told to overlook what this one call allocates: the
    // name-based suppression needs the slow unwinder, which deadlocks in
    // programs whose GL driver compiles shaders.
    __lsan_disable();
#endif
    // The custom allocator routes every FACT allocation through the counted functions above, which
    // is what g_liveObjects and xactLiveObjects report.
    const bool created = FACTCreateEngineWithCustomAllocatorEXT(creationFlags, &fact, countedMalloc, countedFree,
                                                                countedRealloc) == 0;
#ifdef VORLUND_LEAK_CHECK
    __lsan_enable();
#endif
    if (!created || !fact)
        return E_FAIL;
    *engine = new FactEngine(fact);
    return S_OK;
}
