// A decoded sound: interleaved 16-bit PCM at its own rate, with its length.
// Clips load by address from the data root; an address with no sound file
// gets a generated placeholder (a short tone whose pitch follows a hash of
// the address, the same on every run) so every sound of the game is audible
// and has a length before any sound file exists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"

namespace engine {

enum class ClipKind : uint8_t {
    Effect,  // placeholder: one short blip
    Music,   // placeholder: a short looping phrase of four notes
};

class AudioClip : public Asset {
public:
    // `length` below 0: computed from the samples. A backend that only
    // measures files (the silent one) gives the length and no samples.
    AudioClip(std::string address, std::vector<int16_t> pcm, int frequency, int channels, bool placeholder,
              double length = -1.0);

    // Seconds.
    float length() const { return m_length; }
    int frequency() const { return m_frequency; }
    int channels() const { return m_channels; }
    int64_t frames() const { return m_channels > 0 ? static_cast<int64_t>(m_pcm.size()) / m_channels : 0; }
    bool isPlaceholder() const { return m_placeholder; }
    const std::vector<int16_t>& pcm() const { return m_pcm; }

    // Playback data of the backend that decoded it (owned, freed with the clip).
    std::shared_ptr<void> native;

private:
    std::vector<int16_t> m_pcm;
    int m_frequency;
    int m_channels;
    float m_length;
    bool m_placeholder;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

// The placeholder of an address: mono, 22050 Hz. Effects are 0.2 s, music
// 2 s; the pitch (and for music the notes) derive from an FNV-1a hash of the
// address.
AudioClipPtr MakePlaceholderClip(const std::string& address, ClipKind kind);
uint32_t HashAddress(const std::string& address);

// A RIFF/WAVE file image of 16-bit PCM (for backends that load from memory).
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& pcm, int frequency, int channels);

// Reads 8/16-bit PCM WAV data. Returns false (with a reason) for anything else.
bool DecodeWav(const std::vector<uint8_t>& bytes, std::vector<int16_t>& pcm, int& frequency, int& channels,
               std::string& error);

// Length in seconds read from a file's headers without decoding it: exact
// for WAV and Ogg Vorbis, estimated from the first frame's bit rate for MP3
// (exact for constant bit rates). Negative when unknown.
double MeasureSoundFile(const std::vector<uint8_t>& bytes);

}  // namespace engine
