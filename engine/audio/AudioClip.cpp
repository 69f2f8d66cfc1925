/*
 * Builds sound clips from samples, generates placeholder tones, converts between 16-bit samples
 * and WAVE bytes, and measures how long a sound file plays. It works on bytes already in memory
 * and opens no files. ParseWav finds the format and the sample data for both DecodeWav, which then
 * converts the samples, and MeasureSoundFile, which only needs their size. Parsing and decoding
 * report failure by returning false with an error text, measuring by returning -1.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

// A finite length of zero or more is taken as given, which serves clips without samples. Any other
// value means the length is computed from the frames, so 22050 frames at 22050 Hz give 1 second.
// The minimum of 1 for the rate keeps that division valid.
AudioClip::AudioClip(std::string address, std::vector<int16_t> pcm, int frequency, int channels, bool placeholder,
                     double length)
    : m_pcm(std::move(pcm)),
      m_frequency(std::max(frequency, 1)),
      m_channels(std::max(channels, 1)),
      m_placeholder(placeholder) {
    SetOrigin(std::move(address), {});
    if (length >= 0.0 && std::isfinite(length)) {
        m_length = static_cast<float>(length);
    } else {
        m_length = static_cast<float>(static_cast<double>(frames()) / m_frequency);
    }
}

// This is 32-bit FNV-1a, where unsigned overflow is part of the method. Bytes are taken as
// unsigned so that those above 127 are not sign-extended. A change here changes the sound of the
// placeholders.
uint32_t HashAddress(const std::string& address) {
    uint32_t h = 2166136261u;
    for (unsigned char c : address) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// The notes depend only on the address and kind, so a missing sound is the same in every run.
AudioClipPtr MakePlaceholderClip(const std::string& address, ClipKind kind) {
    constexpr int kRate = 22050;
    constexpr double kTwoPi = 6.283185307179586;
    uint32_t h = HashAddress(address);
    std::vector<int16_t> pcm;
    auto tone = [&](double freq, double seconds, double amplitude) {
        // A note of 0.2 s has 4410 samples and one of 0.5 s has 11025.
        int n = static_cast<int>(seconds * kRate);
        double phase = 0.0;
        for (int i = 0; i < n; ++i) {
            // Runs from 0 to just below 1 over the note, so the envelope scales with its duration.
            // The rise and the final fade each take 1/40 of it, or 5 ms of a 0.2 s note.
            double t = static_cast<double>(i) / n;
            // Short attack, exponential decay: a soft blip without clicks.
            double env = std::min(1.0, t * 40.0) * std::exp(-4.0 * t) * std::min(1.0, (1.0 - t) * 40.0);
            pcm.push_back(static_cast<int16_t>(std::lround(std::sin(phase) * env * amplitude * 32767.0)));
            phase += kTwoPi * freq / kRate;
            // Keeps the phase small without changing the sine. One subtraction is enough because
            // the highest note, about 1110 Hz, advances far less than a full turn per sample.
            if (phase > kTwoPi) phase -= kTwoPi;
        }
    };
    // Notes of a pentatonic scale over two octaves above 330 Hz.
    static const int kSteps[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
    // Twelve steps double the frequency, so step 0 is 330 Hz and step 12 is 660 Hz.
    auto note = [](int step) { return 330.0 * std::pow(2.0, step / 12.0); };
    if (kind == ClipKind::Effect) {
        // The 10 is the number of entries in kSteps, here and in the music branch, and must change
        // with the table.
        tone(note(kSteps[h % 10]), 0.2, 0.5);
    } else {
        // Each note uses the hash shifted down by another 8 bits, so the four can differ. Together
        // they last 2 seconds.
        for (int i = 0; i < 4; ++i) tone(note(kSteps[(h >> (i * 8)) % 10]), 0.5, 0.3);
    }
    return std::make_shared<AudioClip>(address, std::move(pcm), kRate, 1, true);
}

namespace {
// WAVE numbers are stored low byte first, so 0x1234 is written as 0x34, 0x12.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
// The top byte is made unsigned before the shift, as a value of 128 or more would not fit a signed
// int. Callers must make sure that four bytes are there.
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& pcm, int frequency, int channels) {
    std::vector<uint8_t> b;
    uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // Counts everything after this field: 4 bytes for "WAVE", 24 for the fmt chunk, 8 for the data
    // header, and the samples. For 100 samples that is 36 + 200 = 236.
    Put32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, static_cast<uint16_t>(channels));
    Put32(b, static_cast<uint32_t>(frequency));
    Put32(b, static_cast<uint32_t>(frequency * channels * 2));
    Put16(b, static_cast<uint16_t>(channels * 2));
    Put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, dataBytes);
    for (int16_t s : pcm) Put16(b, static_cast<uint16_t>(s));
    return b;
}

namespace {
struct WavInfo {
    int format = 0, channels = 0, rate = 0, bits = 0;
    size_t dataOffset = 0, dataSize = 0;
};

// Walks the chunks until it reaches the data, and only records what the header says. Whether the
// format is usable is for the caller to decide.
bool ParseWav(const std::vector<uint8_t>& bytes, WavInfo& info, std::string& error) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    size_t pos = 12;
    bool haveFmt = false;
    while (pos + 8 <= bytes.size()) {
        const uint8_t* c = bytes.data() + pos;
        uint32_t size = Get32(c + 4);
        size_t body = pos + 8;
        // Cannot wrap below zero, because the loop condition guarantees that the 8-byte chunk
        // header fits.
        size_t avail = bytes.size() - body;
        if (std::memcmp(c, "fmt ", 4) == 0) {
            if (size < 16 || avail < 16) {
                error = "WAVE fmt chunk is truncated";
                return false;
            }
            info.format = Get16(c + 8);
            info.channels = Get16(c + 10);
            info.rate = static_cast<int>(Get32(c + 12));
            info.bits = Get16(c + 22);
            haveFmt = true;
        } else if (std::memcmp(c, "data", 4) == 0) {
            if (!haveFmt) {
                error = "WAVE data before fmt";
                return false;
            }
            info.dataOffset = body;
            info.dataSize = std::min<size_t>(size, avail);  // a truncated file plays what it has
            return true;
        }
        // Compared before the position moves, so a chunk that claims more than the file holds ends
        // the search.
        if (size > avail) break;
        // Chunks start at even offsets, so one of 5 bytes is followed by a padding byte and takes
        // up 6.
        pos = body + size + (size & 1);
    }
    error = haveFmt ? "WAVE file has no data chunk" : "WAVE file has no fmt chunk";
    return false;
}
}  // namespace

// The samples, rate and channel count are written only once the format is accepted, so a failed
// call leaves them as they were.
bool DecodeWav(const std::vector<uint8_t>& bytes, std::vector<int16_t>& pcm, int& frequency, int& channels,
               std::string& error) {
    WavInfo w;
    if (!ParseWav(bytes, w, error)) return false;
    if (w.format != 1 || (w.bits != 16 && w.bits != 8) || w.channels < 1 || w.channels > 8 || w.rate < 1000 ||
        w.rate > 384000) {
        error = "unsupported WAVE format (only 8 or 16-bit PCM, 1 to 8 channels)";
        return false;
    }
    frequency = w.rate;
    channels = w.channels;
    pcm.clear();
    const uint8_t* d = bytes.data() + w.dataOffset;
    if (w.bits == 16) {
        size_t n = w.dataSize / 2;
        pcm.reserve(n);
        for (size_t i = 0; i < n; ++i) pcm.push_back(static_cast<int16_t>(Get16(d + 2 * i)));
    } else {
        pcm.reserve(w.dataSize);
        // 8-bit WAVE samples are unsigned with silence at 128. Thus 0 becomes -32768, 128 becomes
        // 0 and 255 becomes 32512.
        for (size_t i = 0; i < w.dataSize; ++i) pcm.push_back(static_cast<int16_t>((d[i] - 128) << 8));
    }
    // Drops an incomplete last frame, so 7 stereo samples become 6.
    pcm.resize(pcm.size() - pcm.size() % static_cast<size_t>(channels));
    return true;
}

namespace {

double MeasureOgg(const std::vector<uint8_t>& b) {
    // Rate from the Vorbis identification header, length from the granule
    // position (total samples) of the last page.
    const char kId[] = "\x01vorbis";
    auto end = b.begin() + static_cast<long>(std::min<size_t>(b.size(), 512));
    auto it = std::search(b.begin(), end, kId, kId + 7);
    if (it == end || static_cast<size_t>(end - it) < 16) return -1.0;
    // The rate follows the 7-byte identifier, a 4-byte version and 1 byte for the channels, hence
    // offset 12.
    uint32_t rate = Get32(&*(it + 12));
    if (rate == 0) return -1.0;
    // Searches backwards, so the first match is the last page. It starts 27 bytes from the end
    // because that is the smallest size of a page header.
    for (size_t pos = b.size() >= 27 ? b.size() - 27 : 0;; --pos) {
        if (b[pos] == 'O' && pos + 14 <= b.size() && std::memcmp(&b[pos], "OggS", 4) == 0) {
            uint64_t granule = 0;
            // The position is stored low byte first, so it is put together from its highest byte
            // down. A value of 441000 at 44100 Hz gives 10 seconds.
            for (int i = 7; i >= 0; --i) granule = (granule << 8) | b[pos + 6 + i];
            // All bits set means that no packet ends on this page, so it carries no length.
            if (granule == UINT64_MAX) return -1.0;
            return static_cast<double>(granule) / rate;
        }
        if (pos == 0) break;
    }
    return -1.0;
}

double MeasureMp3(const std::vector<uint8_t>& b) {
    size_t pos = 0;
    if (b.size() >= 10 && std::memcmp(b.data(), "ID3", 3) == 0) {
        // The tag size holds 7 bits per byte. Bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the
        // audio search starts at 267.
        pos = 10 + ((b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F));
    }
    static const int kRateV1L3[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kRateV2L3[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    for (; pos + 4 <= b.size(); ++pos) {
        if (b[pos] != 0xFF || (b[pos + 1] & 0xE0) != 0xE0) continue;
        int version = (b[pos + 1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        int layer = (b[pos + 1] >> 1) & 3;    // 1: layer III
        int rateIndex = b[pos + 2] >> 4;
        // Skips reserved versions, layers other than III, and the two bit rate indexes that name
        // no rate. The scan then goes on at the next byte.
        if (version == 1 || layer != 1 || rateIndex == 0 || rateIndex == 15) continue;
        int kbps = version == 3 ? kRateV1L3[rateIndex] : kRateV2L3[rateIndex];
        if (kbps <= 0) continue;
        // Applies the first frame's bit rate to the rest of the file, so 160000 bytes at 128
        // kbit/s give 10 seconds. For a file of varying bit rate this is only an estimate.
        return static_cast<double>(b.size() - pos) * 8.0 / (kbps * 1000.0);
    }
    return -1.0;
}

}  // namespace

// Chooses the method by the first bytes. MP3 has no single fixed signature, so it is tried for
// whatever is neither RIFF nor Ogg.
double MeasureSoundFile(const std::vector<uint8_t>& bytes) {
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        WavInfo w;
        std::string err;
        // Requiring at least one channel and 8 bits keeps the frame size below from being zero.
        // Formats that DecodeWav refuses, such as 24-bit samples, can still be measured here.
        if (!ParseWav(bytes, w, err) || w.channels < 1 || w.rate < 1 || w.bits < 8) return -1.0;
        size_t frameBytes = static_cast<size_t>(w.channels) * static_cast<size_t>(w.bits / 8);
        return static_cast<double>(w.dataSize / frameBytes) / w.rate;
    }
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return MeasureOgg(bytes);
    return MeasureMp3(bytes);
}

}  // namespace engine
