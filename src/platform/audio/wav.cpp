/*
 * Turns WAV bytes into 16-bit samples and back, with file wrappers that put the path in front of
 * each error. Decoding first walks the chunks, checking the format and only noting where the
 * sample data lies, then converts the samples in one pass once both are known. Encoding writes one
 * fixed 44-byte header followed by the samples. Results reach the caller's output only after every
 * check has passed.
 */
#include "platform/audio/wav.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <span>
#include <system_error>

#include "platform/core/files.h"

namespace ny {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The tail that every standard WAVE sub-format GUID shares after its leading format tag.
constexpr std::array<std::uint8_t, 14> kGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// WAV numbers are little-endian. Assembling them byte by byte works on any host and at any
// alignment: bytes 44 AC (hex) give 0xAC44, 44100.
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) {
  // Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24 would
  // not fit a signed int.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
bool tag_is(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// Tags quoted in errors come from the file, so bytes outside printable ASCII become '?'.
std::string printable_tag(const std::uint8_t* p) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>(p[i]);
    s += (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}

struct Format {
  std::uint16_t tag = 0;  // kFormatPcm or kFormatFloat once resolved
  int channels = 0;
  int rate = 0;
  int bits = 0;
  int block_align = 0;
};

// The caller has already checked that `size` bytes are present at `p`. On failure `f` may be
// partly filled, so it must not be used.
bool parse_format(const std::uint8_t* p, std::uint32_t size, Format& f, std::string& error) {
  if (size < 16) {
    error = "format chunk is too short (" + std::to_string(size) + " bytes)";
    return false;
  }
  f.tag = u16(p);
  f.channels = u16(p + 2);
  const std::uint32_t rate = u32(p + 4);
  f.block_align = u16(p + 12);
  f.bits = u16(p + 14);
  if (f.tag == kFormatExtensible) {
    // 40 bytes are the 16 basic ones, a 2-byte extension length and the 22-byte extension itself.
    if (size < 40 || u16(p + 16) < 22) {
      error = "extensible format chunk is too short";
      return false;
    }
    // The GUID follows the extension length, the valid-bits field and the channel mask, at 16, 18
    // and 20. Its first two bytes hold the real format tag, which then passes the same checks as a
    // plain header's.
    const std::uint8_t* guid = p + 24;
    if (!std::equal(kGuidTail.begin(), kGuidTail.end(), guid + 2)) {
      error = "extensible format has an unknown sub-format";
      return false;
    }
    f.tag = u16(guid);
  }
  if (f.tag != kFormatPcm && f.tag != kFormatFloat) {
    error = "sample format " + std::to_string(f.tag) + " is not supported (only PCM and float)";
    return false;
  }
  if (f.channels != 1 && f.channels != 2) {
    error = std::to_string(f.channels) + " channels are not supported (only mono or stereo)";
    return false;
  }
  // Checked while still unsigned; the upper limit also guarantees that the cast to int below fits.
  if (rate == 0 || rate > 768000) {
    error = "sample rate " + std::to_string(rate) + " Hz is not valid";
    return false;
  }
  f.rate = static_cast<int>(rate);
  const bool bits_ok = f.tag == kFormatFloat ? f.bits == 32 : (f.bits == 8 || f.bits == 16);
  if (!bits_ok) {
    error = std::to_string(f.bits) + "-bit " + (f.tag == kFormatFloat ? "float" : "PCM") +
            " samples are not supported (only 8 or 16-bit PCM and 32-bit float)";
    return false;
  }
  // Sample conversion steps through the data with no gaps, so padded frames are refused here:
  // 16-bit stereo must say 2 * 16 / 8 = 4. This also keeps block_align above zero for the
  // remainder taken in decode_wav.
  if (f.block_align != f.channels * f.bits / 8) {
    error = "block size " + std::to_string(f.block_align) + " does not match " +
            std::to_string(f.channels) + " channels of " + std::to_string(f.bits) + " bits";
    return false;
  }
  return true;
}

std::int16_t from_float(float v) {
  // NaN would pass through the clamp unchanged, and lround has no defined result for it.
  if (!(v == v)) return 0;  // NaN
  v = std::clamp(v, -1.0f, 1.0f);
  // Scaling by 32767 keeps both ends in range: 1.0 gives 32767, -1.0 gives -32767, and 0.5 gives
  // 16383.5, rounded to 16384.
  return static_cast<std::int16_t>(std::lround(v * 32767.0f));
}

// Writes the low 16 bits, low byte first, and ignores the rest.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void put_tag(std::vector<std::uint8_t>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

}  // namespace

bool decode_wav(std::span<const std::uint8_t> bytes, PcmData& out, std::string& error) {
  const std::size_t size = bytes.size();
  const std::uint8_t* base = bytes.data();
  if (size < 12 || !tag_is(base, "RIFF") || !tag_is(base + 8, "WAVE")) {
    error = size < 12 ? "file is too short to be a WAV file (" + std::to_string(size) + " bytes)"
                      : std::string("not a RIFF/WAVE file");
    return false;
  }
  Format format;
  bool have_format = false;
  const std::uint8_t* data = nullptr;
  std::size_t data_size = 0;
  // The RIFF size field is often wrong in the wild; the chunks are bounded by the real length.
  std::size_t pos = 12;
  // Stops as soon as both chunks are found, so damage after them goes unnoticed. Fewer than 8
  // trailing bytes cannot hold a chunk header and are ignored.
  while (pos + 8 <= size && !(have_format && data)) {
    const std::uint8_t* chunk = base + pos;
    const std::uint32_t chunk_size = u32(chunk + 4);
    // Cannot wrap below zero, since the loop condition guarantees the 8 header bytes.
    const std::size_t left = size - pos - 8;
    if (chunk_size > left) {
      error = "chunk '" + printable_tag(chunk) + "' claims " + std::to_string(chunk_size) +
              " bytes but only " + std::to_string(left) + " remain (truncated file)";
      return false;
    }
    // The first chunk of each kind counts and later ones are skipped. Data may come before the
    // format, as only its place is recorded here.
    if (tag_is(chunk, "fmt ") && !have_format) {
      if (!parse_format(chunk + 8, chunk_size, format, error)) return false;
      have_format = true;
    } else if (tag_is(chunk, "data") && !data) {
      data = chunk + 8;
      data_size = chunk_size;
    }
    // An odd-sized chunk is followed by a pad byte: a size of 5 advances 8 + 5 + 1 = 14. If the
    // pad is absent at the end of the file, `pos` lands one past the end and the loop simply
    // stops.
    pos += 8 + static_cast<std::size_t>(chunk_size) + (chunk_size & 1u);  // chunks are word-aligned
  }
  if (!have_format) {
    error = "no format chunk";
    return false;
  }
  if (!data) {
    error = "no data chunk";
    return false;
  }
  if (data_size == 0) {
    error = "data chunk is empty";
    return false;
  }
  if (data_size % static_cast<std::size_t>(format.block_align) != 0) {
    error = "data chunk of " + std::to_string(data_size) + " bytes is not a whole number of " +
            std::to_string(format.block_align) + "-byte frames";
    return false;
  }
  // Counts samples over all channels, not frames: 400 bytes of 16-bit stereo are 200 samples in
  // 100 frames. Channels stay interleaved as in the file.
  const std::size_t count = data_size / static_cast<std::size_t>(format.bits / 8);
  PcmData pcm;
  pcm.channels = format.channels;
  pcm.sample_rate = format.rate;
  pcm.samples.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    switch (format.bits) {
      case 8:
        // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and
        // 255 becomes 32512.
        pcm.samples[i] = static_cast<std::int16_t>((data[i] - 128) * 256);
        break;
      case 16:
        pcm.samples[i] = static_cast<std::int16_t>(u16(data + 2 * i));
        break;
      default: {
        const std::uint32_t raw = u32(data + 4 * i);
        float v;
        // Copies the bit pattern; a pointer cast would break aliasing rules and might be
        // misaligned.
        std::memcpy(&v, &raw, sizeof v);
        pcm.samples[i] = from_float(v);
      }
    }
  }
  out = std::move(pcm);
  return true;
}

bool load_wav_file(const std::filesystem::path& path, PcmData& out, std::string& error) {
  const FileRead file = read_file_capped(path.string(), file_caps::kSound, "a sound file");
  if (!file.ok()) {
    error = path.string() + ": " + file.why;
    return false;
  }
  // A view into `file`, which must outlive the decoding.
  const std::span<const std::uint8_t> bytes(
      reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size());
  std::string why;
  if (!decode_wav(bytes, out, why)) {
    error = path.string() + ": " + why;
    return false;
  }
  return true;
}

std::vector<std::uint8_t> encode_wav(const PcmData& pcm) {
  if (!pcm_problem(pcm).empty()) return {};
  const std::uint64_t data_bytes = static_cast<std::uint64_t>(pcm.samples.size()) * 2u;
  // The RIFF size field is 32 bits and counts all that follows it: 4 for "WAVE", 24 for the format
  // chunk, 8 for the data header, then the samples. The samples take an even number of bytes, so
  // no pad is needed.
  if (data_bytes > 0xFFFFFFFFull - 36u) return {};
  const auto channels = static_cast<std::uint32_t>(pcm.channels);
  const auto rate = static_cast<std::uint32_t>(pcm.sample_rate);
  std::vector<std::uint8_t> out;
  out.reserve(44 + static_cast<std::size_t>(data_bytes));
  put_tag(out, "RIFF");
  put32(out, static_cast<std::uint32_t>(36 + data_bytes));
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put32(out, 16);
  put16(out, kFormatPcm);
  put16(out, channels);
  put32(out, rate);
  put32(out, rate * channels * 2);  // bytes per second
  put16(out, channels * 2);         // bytes per frame
  put16(out, 16);
  put_tag(out, "data");
  put32(out, static_cast<std::uint32_t>(data_bytes));
  for (std::int16_t s : pcm.samples) put16(out, static_cast<std::uint16_t>(s));
  return out;
}

bool save_wav_file(const std::filesystem::path& path, const PcmData& pcm, std::string& error) {
  // Asked here as well as in encode_wav, whose empty result carries no reason. Once this has
  // passed, an empty result can only mean the size limit.
  const std::string problem = pcm_problem(pcm);
  if (!problem.empty()) {
    error = path.string() + ": cannot write: the sound " + problem;
    return false;
  }
  const std::vector<std::uint8_t> bytes = encode_wav(pcm);
  if (bytes.empty()) {
    error = path.string() + ": cannot write: the sound is too long for a WAV file";
    return false;
  }
  std::string why;
  // The suffix becomes part of the temporary file's name, ahead of a random tag;
  // clear_stale_side_files finds leftovers only when given the same suffix.
  if (!replace_file(path.string(),
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                    why, ".part")) {
    error = path.string() + ": cannot write: " + why;
    return false;
  }
  return true;
}

}  // namespace ny
