/*
 * Follows a sound from file to voice: addresses become clips, clips become voices on a backend,
 * and voices end as time is fed in, either straight through Update or by Engine::Tick. The fixture
 * points the one shared AudioSystem at a temporary folder, where tests write small sound files. An
 * address that gives no readable file yields a generated placeholder clip, so a test can play
 * sounds without shipping any. Because the system is shared, tests reset it before use, and clips
 * or voice ids from one test mean nothing to the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class AudioTest : public ::testing::Test {
protected:
    // The reset comes first, so the data root set below applies to the fresh system.
    void SetUp() override {
        AudioSystem::ResetForTests();
        // The process id and test name together keep tests that run at the same time in separate
        // folders.
        root = fs::temp_directory_path() / ("audio_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root / "SFX");
        audio().SetDataRoot(root);
    }
    void TearDown() override {
        AudioSystem::ResetForTests();
        // With an error code remove_all does not throw, so a folder that cannot be deleted does
        // not fail the test.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    AudioSystem& audio() { return AudioSystem::Instance(); }
    // Writes a constant signal of the given length. The count is frames times channels: 0.5 s at
    // 8000 Hz in stereo is 4000 frames, so 8000 samples.
    void WriteWav(const std::string& rel, float seconds, int rate = 8000, int channels = 2) {
        std::vector<int16_t> pcm(static_cast<size_t>(seconds * rate) * channels, 1000);
        Write(rel, EncodeWav(pcm, rate, channels));
    }
    // Does not create folders: SetUp makes only SFX, so rel must lie in it or directly in the
    // root. Binary mode keeps the bytes unchanged on every platform.
    void Write(const std::string& rel, const std::vector<uint8_t>& bytes) {
        std::ofstream out(root / rel, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    fs::path root;
};

}  // namespace

TEST_F(AudioTest, PlaceholderIsDeterministicAndPitchFollowsTheAddress) {
    AudioClipPtr a = MakePlaceholderClip("SFX_Btn", ClipKind::Effect);
    AudioClipPtr b = MakePlaceholderClip("SFX_Btn", ClipKind::Effect);
    AudioClipPtr c = MakePlaceholderClip("SFX_Hit", ClipKind::Effect);
    EXPECT_TRUE(a->isPlaceholder());
    EXPECT_EQ(a->pcm(), b->pcm());
    EXPECT_NE(a->pcm(), c->pcm());
    EXPECT_EQ(HashAddress("SFX_Btn"), HashAddress("SFX_Btn"));
    EXPECT_NEAR(a->length(), 0.2f, 1e-3f);
    EXPECT_NEAR(MakePlaceholderClip("BGM_MainMenu", ClipKind::Music)->length(), 2.0f, 1e-3f);
    // Audible and not clipped.
    int16_t peak = 0;
    // Finds the loudest sample regardless of sign; the limits below place it between clearly
    // audible and full scale, 32767.
    for (int16_t s : a->pcm()) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
    EXPECT_GT(peak, 5000);
    EXPECT_LT(peak, 32767);
    // Starts and ends in silence (no click).
    EXPECT_EQ(a->pcm().front(), 0);
    EXPECT_LT(std::abs(a->pcm().back()), 200);
}

TEST_F(AudioTest, ClipsLoadByAddressWithOrWithoutExtensionAndAreCached) {
    WriteWav("SFX/SFX_Coin.wav", 0.5f);
    AudioClipPtr byName = audio().LoadClip("SFX/SFX_Coin");
    EXPECT_FALSE(byName->isPlaceholder());
    EXPECT_NEAR(byName->length(), 0.5f, 1e-4f);
    EXPECT_EQ(byName->address(), "SFX/SFX_Coin");
    // Pointer equality shows that the second call made no new clip.
    EXPECT_EQ(audio().LoadClip("SFX/SFX_Coin"), byName) << "cached";
    AudioClipPtr withExt = audio().LoadClip("SFX/SFX_Coin.wav");
    EXPECT_NEAR(withExt->length(), 0.5f, 1e-4f);
    audio().ReleaseClip("SFX/SFX_Coin");
    EXPECT_FALSE(audio().IsCached("SFX/SFX_Coin"));
    // byName still owns the old clip, so its memory cannot be reused and a different pointer
    // proves that the clip was loaded again.
    EXPECT_NE(audio().LoadClip("SFX/SFX_Coin"), byName);
}

TEST_F(AudioTest, MissingBadAndUnsafeAddressesGetPlaceholders) {
    // A RIFF/WAVE header with no chunks after it: the file is found but holds no format or
    // samples.
    Write("SFX/broken.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    fs::create_directories(root.parent_path() / "outside");
    struct Case {
        const char* address;
        const char* why;
    };
    const Case cases[] = {
        {"SFX/none", "no file"},
        {"SFX/broken.wav", "unreadable file"},
        {"../outside/secret.wav", "leaves the data root"},
        {"/etc/passwd", "absolute"},
        {"SFX\\x.wav", "backslash"},
        {"", "empty"},
    };
    // LoadClip never returns null for these rows; callers can play the result without checking,
    // and the positive length means such a voice will end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        AudioClipPtr clip = audio().LoadClip(c.address);
        ASSERT_NE(clip, nullptr);
        EXPECT_TRUE(clip->isPlaceholder());
        EXPECT_GT(clip->length(), 0.0f);
    }
    EXPECT_FALSE(audio().Resolve("../outside/secret.wav").has_value());
}

TEST_F(AudioTest, SilentBackendVoicesEndAfterTheirLength) {
    AudioClipPtr blip = audio().LoadClip("SFX/none");  // 0.2 s
    VoiceId once = audio().PlayOneShot(blip, 0.7f);
    VoiceId looped = audio().Play(blip, 1.0f, true);
    EXPECT_TRUE(audio().IsPlaying(once));
    // Two steps of 0.1 s reach the clip's 0.2 s exactly. The voice is alive after the first and
    // over after the second, while the looped one goes on.
    audio().Update(0.1f);
    EXPECT_TRUE(audio().IsPlaying(once));
    audio().Update(0.1f);
    EXPECT_FALSE(audio().IsPlaying(once));
    EXPECT_TRUE(audio().IsPlaying(looped));
    audio().Stop(looped);
    EXPECT_FALSE(audio().IsPlaying(looped));
    EXPECT_EQ(audio().backend().PlayingCount(), 0);
    EXPECT_FALSE(audio().IsPlaying(VoiceId{}));
    // A full backend refuses new voices instead of failing.
    audio().UseBackend(CreateSilentAudioBackend(2));
    blip = audio().LoadClip("SFX/none");
    EXPECT_TRUE(audio().PlayOneShot(blip).valid());
    EXPECT_TRUE(audio().PlayOneShot(blip).valid());
    EXPECT_FALSE(audio().PlayOneShot(blip).valid());
}

TEST_F(AudioTest, MusicIsOneTrackWithItsOwnVolume) {
    AudioClipPtr a = audio().LoadClip("BGM_MainMenu", ClipKind::Music);
    AudioClipPtr b = audio().LoadClip("BGM_Battle5", ClipKind::Music);
    VoiceId va = audio().PlayMusic(a, 0.7f);
    // Five seconds is longer than the 2 s placeholder, so the track can only still be playing
    // because it loops.
    audio().Update(5.0f);
    EXPECT_TRUE(audio().IsPlaying(va)) << "music loops";
    // Starting a track ends the one before it; the old voice id stops answering at once, without
    // an Update.
    VoiceId vb = audio().PlayMusic(b, 0.4f);
    EXPECT_FALSE(audio().IsPlaying(va));
    EXPECT_TRUE(audio().IsPlaying(vb));
    EXPECT_EQ(audio().musicClip(), b);
    audio().SetMusicVolume(0.0f);
    EXPECT_EQ(audio().musicVolume(), 0.0f);
    EXPECT_TRUE(audio().IsPlaying(vb)) << "muting keeps the track running";
    audio().ReleaseClip("BGM_Battle5");  // releasing the current track stops it first
    EXPECT_FALSE(audio().IsPlaying(vb));
    EXPECT_EQ(audio().musicClip(), nullptr);
}

TEST(AudioMeasureTest, LengthsFromHeaders) {
    // There are 44100 samples. Read as stereo at 22050 Hz they are 22050 frames, and as mono at
    // 44100 Hz they are 44100 frames, one second either way.
    std::vector<int16_t> pcm(22050 * 2, 0);
    EXPECT_NEAR(MeasureSoundFile(EncodeWav(pcm, 22050, 2)), 1.0, 1e-9);
    EXPECT_NEAR(MeasureSoundFile(EncodeWav(pcm, 44100, 1)), 1.0, 1e-9);

    // Ogg Vorbis: identification header with 48 kHz, last page at granule 96000.
    std::vector<uint8_t> ogg = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0};
    // An Ogg page header is 27 bytes, followed here by one byte of segment table, so the Vorbis
    // packet starts at offset 28.
    ogg.resize(28, 0);
    // The last four bytes are the sample rate, low byte first: 0x0000BB80 is 48000.
    const uint8_t id[] = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 2, 0x80, 0xBB, 0, 0};
    ogg.insert(ogg.end(), id, id + sizeof(id));
    ogg.resize(200, 0);
    // The granule position starts at byte 6, low byte first: 00 77 01 is 0x17700, or 96000
    // samples. Divided by 48000 that gives 2 s.
    std::vector<uint8_t> last = {'O', 'g', 'g', 'S', 0, 4, 0x00, 0x77, 0x01, 0, 0, 0, 0, 0};
    ogg.insert(ogg.end(), last.begin(), last.end());
    ogg.resize(ogg.size() + 20, 0);
    EXPECT_NEAR(MeasureSoundFile(ogg), 2.0, 1e-9);

    // MP3 at a constant 128 kbit/s: 16000 bytes per second.
    std::vector<uint8_t> mp3(32000, 0);
    mp3[0] = 0xFF;
    mp3[1] = 0xFB;  // MPEG-1 layer III
    mp3[2] = 0x90;  // 128 kbit/s, 44.1 kHz
    // 32000 bytes at 16000 bytes per second.
    EXPECT_NEAR(MeasureSoundFile(mp3), 2.0, 1e-9);

    // A negative length means the format was not recognised, which keeps it apart from a real
    // sound of length zero.
    EXPECT_LT(MeasureSoundFile({1, 2, 3}), 0.0);
    std::vector<int16_t> back;
    int rate = 0, ch = 0;
    std::string err;
    EXPECT_FALSE(DecodeWav({'R', 'I', 'F', 'F'}, back, rate, ch, err));
    EXPECT_FALSE(err.empty());
}

TEST_F(AudioTest, SdlMixerBackendOnTheDummyDriver) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string error;
    // The final 0 passed to setenv keeps a driver already chosen in the environment, so creation
    // can still fail; the test is then skipped, not failed.
    auto backend = CreateSdlMixerBackend(error);
    if (!backend) GTEST_SKIP() << "no SDL audio driver: " << error;
    // 0.75 s at 22050 Hz is 16537.5 frames, cut to 16537, so the length is a little under 0.75 s
    // and is compared with a tolerance.
    WriteWav("SFX/tone.wav", 0.75f, 22050, 1);
    audio().UseBackend(std::move(backend));
    EXPECT_STREQ(audio().backend().name(), "sdl2_mixer");
    AudioClipPtr tone = audio().LoadClip("SFX/tone");
    EXPECT_FALSE(tone->isPlaceholder());
    EXPECT_NEAR(tone->length(), 0.75f, 2e-3f);
    AudioClipPtr blip = audio().LoadClip("SFX/none");
    EXPECT_TRUE(blip->isPlaceholder());
    EXPECT_NEAR(blip->length(), 0.2f, 1e-3f);
    VoiceId v = audio().Play(tone, 0.5f, true);
    ASSERT_TRUE(v.valid());
    EXPECT_TRUE(audio().IsPlaying(v));
    VoiceId w = audio().PlayOneShot(blip, 1.0f);
    EXPECT_TRUE(audio().IsPlaying(w));
    audio().Stop(v);
    EXPECT_FALSE(audio().IsPlaying(v));
    VoiceId m = audio().PlayMusic(audio().LoadClip("BGM_MainMenu", ClipKind::Music), 0.7f);
    EXPECT_TRUE(audio().IsPlaying(m));
    // Covers the music track as well as the effect voices.
    audio().StopAll();
    EXPECT_FALSE(audio().IsPlaying(m));
    EXPECT_FALSE(audio().IsPlaying(v)) << "an old voice id never answers for a reused channel";
}

TEST(AudioFrameTest, VoicesRunOnRealFrameTimeThroughTheFrameLoop) {
    engine::ResetForTests();
    AudioSystem::ResetForTests();
    AudioSystem& audio = AudioSystem::Instance();
    VoiceId v = audio.PlayOneShot(MakePlaceholderClip("SFX_Btn", ClipKind::Effect));  // 0.2 s
    // Game time stands still from here on. The two ticks add up to 0.25 s of real time, which is
    // past the 0.2 s clip, so the voice ends all the same.
    Time::SetTimeScale(0.0f);
    Engine::Tick(0.1f);
    EXPECT_TRUE(audio.IsPlaying(v));
    Engine::Tick(0.15f);
    EXPECT_FALSE(audio.IsPlaying(v)) << "a paused game does not hold its sounds";
    engine::ResetForTests();
}

TEST_F(AudioTest, AsyncLoadsCompleteOnALaterFrameWithFileOrPlaceholder) {
    engine::ResetForTests();
    // Set again after the engine reset, so that the lookups below use this test's folder.
    audio().SetDataRoot(root);
    WriteWav("SFX/SFX_Async.wav", 0.25f);
    AudioClipPtr file, missing;
    audio().LoadClipAsync("SFX/SFX_Async", ClipKind::Effect, [&](AudioClipPtr c) { file = c; });
    audio().LoadClipAsync("SFX/Missing", ClipKind::Effect, [&](AudioClipPtr c) { missing = c; });
    EXPECT_EQ(file, nullptr);
    Engine::Tick(0.016f);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(missing, nullptr);
    EXPECT_NEAR(file->length(), 0.25f, 1e-4f);
    EXPECT_TRUE(missing->isPlaceholder());
    AudioClipPtr again;
    // Here the callback runs before LoadClipAsync returns, unlike the first load of the same clip.
    // Code that calls it must be ready for either order.
    audio().LoadClipAsync("SFX/SFX_Async", ClipKind::Effect, [&](AudioClipPtr c) { again = c; });
    EXPECT_EQ(again, file) << "a cached clip answers at once";
    // Through the asset system directly, once its loader is registered.
    RegisterAudioAssetLoader();
    // The asset system has its own root, apart from the one given to the audio system, so it must
    // be set too.
    Assets::SetRoot(root);
    auto asset = Assets::LoadNow<AudioClip>("SFX/SFX_Async");
    ASSERT_NE(asset, nullptr);
    EXPECT_NEAR(asset->length(), 0.25f, 1e-4f);
    engine::ResetForTests();
}

TEST(AudioSourceTest, SourcePlaysStopsMutesAndStopsWithItsObject) {
    engine::ResetForTests();
    AudioSystem& audio = AudioSystem::Instance();
    GameObject* go = GameObject::Create("music");
    auto* src = go->AddComponent<AudioSource>();
    src->SetClip(audio.LoadClip("BGM_MainMenu", ClipKind::Music));
    src->SetLoop(true);
    src->SetVolume(0.7f);
    src->Play();
    EXPECT_TRUE(src->isPlaying());
    // One-shots are counted apart from the source's main clip, so this does not replace the
    // looping music.
    src->PlayOneShot(audio.LoadClip("SFX_Btn"), 0.5f);
    EXPECT_EQ(src->playingOneShots(), 1);
    Engine::Tick(0.25f);
    EXPECT_EQ(src->playingOneShots(), 0) << "the 0.2 s shot ended";
    EXPECT_TRUE(src->isPlaying()) << "the looping clip goes on";
    src->SetMute(true);
    EXPECT_TRUE(src->isPlaying());
    go->SetActive(false);
    EXPECT_FALSE(src->isPlaying()) << "a disabled source is silent";
    // Set while the object is inactive: turning it on again is then enough to start the clip, with
    // no call to Play.
    src->SetPlayOnAwake(true);
    go->SetActive(true);
    EXPECT_TRUE(src->isPlaying());
    DestroyImmediate(go);
    // Nothing may keep sounding once the object is gone, as no component would be left to stop a
    // looping voice.
    EXPECT_EQ(audio.backend().PlayingCount(), 0);
    engine::ResetForTests();
}
