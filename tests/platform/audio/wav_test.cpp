/*
 * Builds WAV files byte by byte and checks that the codec reads, writes and refuses them as
 * expected. The small writers append little-endian fields to a byte vector, fmt_chunk and chunk
 * wrap them as chunks, and riff joins the chunks under one header, so a test can break one field
 * and leave the rest valid. Round-trip tests take seeded noise from make_pcm through encode or
 * save and back. The damage tests feed cut, altered and random bytes to decode_wav, which must
 * either give a usable sound or return false with a reason. Tests that touch the disk work in
 * temp_dir and remove it at their end.
 */
#include "platform/audio/wav.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/audio/synth.h"

namespace ny {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as RIFF wants: 44100 is 0xAC44 and goes out as 44 AC. Bits above the sixteenth
// are dropped by the cast, so larger values must go through put32.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, which with put16 gives full little-endian order: 176400 is 0x0002B110 and
// becomes 10 B1 02 00.
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// Copies exactly four characters and no terminator, so a shorter name needs its padding written
// out, as in "fmt " with its trailing space.
void tag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

// The defaults describe a valid mono 16-bit format, so a test changes just the field it is about.
struct FmtFields {
  std::uint16_t format = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
  int block_align = -1;  // -1: the right value
};

Bytes fmt_chunk(const FmtFields& f) {
  Bytes b;
  tag(b, "fmt ");
  put32(b, 16);
  put16(b, f.format);
  put16(b, f.channels);
  put32(b, f.rate);
  // Bytes per frame: 2 channels of 16 bits give 2 * 16 / 8 = 4. The byte rate below is computed
  // from the same value, so a forced block_align of 3 also changes that field, to 24000 at 8000
  // Hz.
  const std::uint32_t align =
      f.block_align >= 0 ? static_cast<std::uint32_t>(f.block_align) : f.channels * f.bits / 8u;
  put32(b, f.rate * align);
  put16(b, align);
  put16(b, f.bits);
  return b;
}

// The size field holds the payload's own length, while an odd payload gets one uncounted zero byte
// so that the next chunk starts at an even offset. Three bytes of payload declare 3 and take 4 + 4
// + 3 + 1 = 12 bytes in all.
Bytes chunk(const char* id, const Bytes& payload) {
  Bytes b;
  tag(b, id);
  put32(b, static_cast<std::uint32_t>(payload.size()));
  b.insert(b.end(), payload.begin(), payload.end());
  if (payload.size() % 2) b.push_back(0);
  return b;
}

Bytes riff(std::initializer_list<Bytes> chunks) {
  Bytes body;
  tag(body, "WAVE");
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b;
  tag(b, "RIFF");
  // The RIFF size counts the WAVE tag and the chunks but not the eight bytes of tag and size in
  // front of them.
  put32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes le16(std::initializer_list<std::int16_t> v) {
  Bytes b;
  // The cast keeps the two's complement bits, so -2 is written as 0xFFFE, bytes FE FF.
  for (std::int16_t s : v) put16(b, static_cast<std::uint16_t>(s));
  return b;
}

// The same seed gives the same samples, so a failing case can be run again. At least one sample is
// needed, because front() and back() on an empty vector are undefined. With exactly one sample the
// second assignment wins and it ends as 32767.
PcmData make_pcm(int channels, int rate, std::size_t frames, std::uint64_t seed) {
  synth::Rng rng(seed);
  PcmData pcm;
  pcm.channels = channels;
  pcm.sample_rate = rate;
  for (std::size_t i = 0; i < frames * static_cast<std::size_t>(channels); ++i) {
    pcm.samples.push_back(static_cast<std::int16_t>(rng.next() & 0xFFFF));
  }
  pcm.samples.front() = -32768;  // the extremes survive too
  pcm.samples.back() = 32767;
  return pcm;
}

// The process id in the name keeps test processes that run at the same time out of each other's
// files. Within one process every call gives the same directory, and create_directories accepts
// one that already exists.
std::filesystem::path temp_dir() {
  auto dir = std::filesystem::temp_directory_path() /
             ("ny_wav_test_" + std::to_string(static_cast<long>(::getpid())));
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(Wav, EncodedSoundsDecodeToTheSameSamples) {
  struct Case {
    int channels;
    int rate;
    std::size_t frames;
  };
  for (const Case& c :
       {Case{1, 22050, 1}, Case{1, 22050, 999}, Case{2, 44100, 1000}, Case{2, 8000, 3}}) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.frames) + " frames");
    const PcmData pcm = make_pcm(c.channels, c.rate, c.frames, c.frames);
    const Bytes bytes = encode_wav(pcm);
    // The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for the data
    // chunk's tag and size. 1000 stereo frames are 2000 samples, so 4044 bytes in total.
    ASSERT_EQ(bytes.size(), 44 + pcm.samples.size() * 2);
    PcmData back;
    std::string error;
    ASSERT_TRUE(decode_wav(bytes, back, error)) << error;
    EXPECT_EQ(back.channels, c.channels);
    EXPECT_EQ(back.sample_rate, c.rate);
    EXPECT_EQ(back.samples, pcm.samples);
  }
}

TEST(Wav, SavedFilesLoadBackAndLeaveNoTemporaryBehind) {
  const auto dir = temp_dir();
  const auto path = dir / "round.wav";
  const PcmData pcm = make_pcm(2, 22050, 500, 7);
  std::string error;
  ASSERT_TRUE(save_wav_file(path, pcm, error)) << error;
  PcmData back;
  ASSERT_TRUE(load_wav_file(path, back, error)) << error;
  EXPECT_EQ(back.samples, pcm.samples);
  EXPECT_EQ(back.channels, 2);
  // A leftover .part file would mean that the save did not finish by moving or removing its
  // temporary.
  EXPECT_FALSE(std::filesystem::exists(dir / "round.wav.part"));
  std::filesystem::remove_all(dir);
}

TEST(Wav, ReadsEightBitFloatAndExtensibleFormats) {
  // 8-bit PCM is unsigned around 128.
  {
    FmtFields f;
    f.bits = 8;
    const Bytes bytes = riff({fmt_chunk(f), chunk("data", Bytes{0, 128, 255})});
    PcmData pcm;
    std::string error;
    ASSERT_TRUE(decode_wav(bytes, pcm, error)) << error;
    // Each 8-bit step is worth 256: (0 - 128) * 256 = -32768 and (255 - 128) * 256 = 32512, so the
    // top value stays short of 32767.
    EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{-32768, 0, 32512}));
  }
  // 32-bit float, clamped to full scale; NaN reads as silence.
  {
    FmtFields f;
    f.format = 3;
    f.bits = 32;
    Bytes data;
    for (float v : {0.0f, 0.5f, -1.0f, 2.0f, std::nanf("")}) {
      std::uint32_t raw;
      // Copies the bit pattern, since a conversion to an integer would turn 0.5 into 0.
      std::memcpy(&raw, &v, 4);
      put32(data, raw);
    }
    PcmData pcm;
    std::string error;
    ASSERT_TRUE(decode_wav(riff({fmt_chunk(f), chunk("data", data)}), pcm, error)) << error;
    // Full scale is 32767 on both sides: 0.5 * 32767 = 16383.5 rounds to 16384, and -1.0 gives
    // -32767, not -32768.
    EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{0, 16384, -32767, 32767, 0}));
  }
  // WAVE_FORMAT_EXTENSIBLE with a PCM sub-format, as OpenAL Soft's file writer makes.
  {
    Bytes fmt;
    put16(fmt, 0xFFFE);
    put16(fmt, 2);
    put32(fmt, 44100);
    put32(fmt, 44100 * 4);
    put16(fmt, 4);
    put16(fmt, 16);
    // The extension size counts the bytes that follow it: 2 + 4 + 16 = 22.
    put16(fmt, 22);
    put16(fmt, 16);
    put32(fmt, 3);
    const std::uint8_t guid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    fmt.insert(fmt.end(), guid, guid + 16);
    PcmData pcm;
    std::string error;
    ASSERT_TRUE(
        decode_wav(riff({chunk("fmt ", fmt), chunk("data", le16({1, -2, 3, -4}))}), pcm, error))
        << error;
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.frames(), 2u);
    EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{1, -2, 3, -4}));
  }
}

TEST(Wav, SkipsUnknownAndOddSizedChunksWhereverTheyAre) {
  // The data comes before its format, so the decoder cannot interpret samples as it meets them.
  // The 3-byte and 1-byte chunks carry a padding byte; a reader that ignored it would look for the
  // next chunk's tag one byte too early.
  const Bytes bytes = riff({chunk("LIST", Bytes{1, 2, 3}), chunk("data", le16({5, 6})),
                            chunk("junk", Bytes{9}), fmt_chunk(FmtFields{})});
  PcmData pcm;
  std::string error;
  ASSERT_TRUE(decode_wav(bytes, pcm, error)) << error;
  EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{5, 6}));
  EXPECT_EQ(pcm.sample_rate, 8000);
}

TEST(Wav, RejectsDamagedFilesWithAReason) {
  auto fmt_with = [](auto change) {
    FmtFields f;
    change(f);
    return fmt_chunk(f);
  };
  const Bytes good_data = chunk("data", le16({1, 2, 3, 4}));
  // Written by hand because fmt_chunk always makes 16 bytes; this one honestly declares 8, so the
  // chunk is whole but too small for the fields.
  Bytes short_fmt;
  tag(short_fmt, "fmt ");
  put32(short_fmt, 8);
  put32(short_fmt, 0);
  put32(short_fmt, 0);
  Bytes truncated = riff({fmt_chunk(FmtFields{}), good_data});
  // The size fields stay as they were, so the data chunk still declares 8 bytes while 5 are left.
  truncated.resize(truncated.size() - 3);
  Bytes bad_guid = riff({chunk("fmt ",
                               [] {
                                 Bytes fmt;
                                 put16(fmt, 0xFFFE);
                                 put16(fmt, 1);
                                 put32(fmt, 8000);
                                 put32(fmt, 16000);
                                 put16(fmt, 2);
                                 put16(fmt, 16);
                                 put16(fmt, 22);
                                 put16(fmt, 16);
                                 put32(fmt, 4);
                                 for (int i = 0; i < 16; ++i) fmt.push_back(0x42);
                                 return fmt;
                               }()),
                         good_data});
  struct Case {
    const char* what;
    Bytes bytes;
    const char* reason;
  };
  // Each reason is a fragment that must occur in the error text. The RIFX entry has 12 bytes,
  // enough to get past the length check to the tags. The partial frame is 6 bytes of data in
  // blocks of 4, one and a half frames.
  const std::vector<Case> cases = {
      {"nothing", {}, "too short"},
      {"a few bytes", {'R', 'I', 'F', 'F'}, "too short"},
      {"another format", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a RIFF/WAVE"},
      {"no format", riff({good_data}), "no format chunk"},
      {"no data", riff({fmt_chunk(FmtFields{})}), "no data chunk"},
      {"empty data", riff({fmt_chunk(FmtFields{}), chunk("data", {})}), "data chunk is empty"},
      {"short format", riff({short_fmt, good_data}), "format chunk is too short"},
      {"ADPCM", riff({fmt_with([](FmtFields& f) { f.format = 2; }), good_data}), "sample format 2"},
      {"surround", riff({fmt_with([](FmtFields& f) { f.channels = 6; }), good_data}), "6 channels"},
      {"no channels", riff({fmt_with([](FmtFields& f) { f.channels = 0; }), good_data}),
       "0 channels"},
      {"24-bit", riff({fmt_with([](FmtFields& f) { f.bits = 24; }), good_data}), "24-bit"},
      {"zero rate", riff({fmt_with([](FmtFields& f) { f.rate = 0; }), good_data}), "sample rate 0"},
      {"wrong block size", riff({fmt_with([](FmtFields& f) { f.block_align = 3; }), good_data}),
       "block size 3"},
      {"partial frame",
       riff({fmt_with([](FmtFields& f) { f.channels = 2; }), chunk("data", le16({1, 2, 3}))}),
       "whole number"},
      {"cut short", truncated, "truncated"},
      {"unknown sub-format", bad_guid, "unknown sub-format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PcmData pcm;
    // A marker value that must still be there after the failure, which shows that decode_wav
    // leaves its output alone until it has succeeded.
    pcm.samples = {42};
    std::string error;
    EXPECT_FALSE(decode_wav(c.bytes, pcm, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(pcm.samples, std::vector<std::int16_t>{42}) << "a failed read changed its output";
  }
}

TEST(Wav, EveryTruncationAndRandomDamageIsHandled) {
  const Bytes good = encode_wav(make_pcm(2, 22050, 64, 3));
  PcmData pcm;
  std::string error;
  // 64 stereo frames make a 300-byte file, so this tries lengths 0 to 299; the full length is left
  // out because it is valid.
  for (std::size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(decode_wav(std::span(good.data(), n), pcm, error)) << "prefix of " << n;
    EXPECT_FALSE(error.empty());
  }
  // Flipped bytes anywhere, and chunk soup after a valid RIFF header: either a clean rejection
  // or a playable sound, never a crash (AddressSanitizer watches the reads).
  synth::Rng rng(99);
  for (int round = 0; round < 3000; ++round) {
    Bytes bytes = good;
    // Even rounds overwrite one to seven bytes of a good file. Odd rounds keep its first 12 bytes,
    // so the tags still match, and fill the rest, up to 79 bytes, with noise.
    if (round % 2 == 0) {
      for (int k = 0; k < 1 + round % 7; ++k) {
        bytes[rng.next() % bytes.size()] = static_cast<std::uint8_t>(rng.next());
      }
    } else {
      bytes.resize(12 + rng.next() % 80);
      for (std::size_t i = 12; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(rng.next());
      // Random bytes would hardly ever spell a known tag, so about half of these rounds are given
      // one to get the format parsing exercised. The 20 bytes leave room for the tag and its size.
      if (rng.unit() < 0.5 && bytes.size() >= 20) std::memcpy(bytes.data() + 12, "fmt ", 4);
    }
    // Cleared so that text from an earlier round cannot pass for this round's reason.
    error.clear();
    PcmData out;
    if (decode_wav(bytes, out, error)) {
      EXPECT_EQ(pcm_problem(out), "");
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(Wav, FileErrorsNameThePath) {
  const auto dir = temp_dir();
  PcmData pcm;
  std::string error;
  EXPECT_FALSE(load_wav_file(dir / "missing.wav", pcm, error));
  EXPECT_NE(error.find("missing.wav"), std::string::npos) << error;

  {
    // The inner block closes the stream, which puts the text on disk before it is loaded. At 19
    // characters it is long enough to fail on its tags and not on its length.
    std::ofstream junk(dir / "junk.wav", std::ios::binary);
    junk << "this is not a sound";
  }
  EXPECT_FALSE(load_wav_file(dir / "junk.wav", pcm, error));
  EXPECT_NE(error.find("junk.wav: not a RIFF/WAVE file"), std::string::npos) << error;

  EXPECT_FALSE(save_wav_file(dir / "no_such_dir" / "x.wav", make_pcm(1, 8000, 4, 1), error));
  EXPECT_NE(error.find("x.wav: cannot write"), std::string::npos) << error;

  PcmData bad;
  bad.channels = 3;
  bad.samples = {1, 2, 3};
  EXPECT_FALSE(save_wav_file(dir / "bad.wav", bad, error));
  EXPECT_NE(error.find("3 channels"), std::string::npos) << error;
  // The bad channel count must be refused before the target file is created.
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.wav"));
  EXPECT_TRUE(encode_wav(bad).empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ny
