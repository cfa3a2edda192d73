// The recording fuzzer: libFuzzer's bytes are a recording file (one flag
// byte first), checked for the cartridge of recording_cartridge.h and, when
// it is taken, played back as the programs play one.  With the flag's bit
// 0 clear the file's identity (its magic, format and machine versions, the
// layout signature, the image's size and CRC-32) is set to this program's and its
// checksum sealed, so that mutations reach the counts, the battery save,
// the start state and the changes; with it set the bytes are checked as
// they are.  A recording that claims more frames is played for at most
// FUZZ_REPLAY_FRAMES.  Any read outside a buffer, undefined behaviour,
// leak or hang is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/frame_loop.h"
#include "host/machine.h"
#include "host/state/recording_format.h"
#include "host/state/recording_replay.h"
#include "host/state/save_state.h"
#include "memory/rom.h"
#include "memory/rtc.h"
#include "recording_cartridge.h"
#include "video/palette.h"

constexpr uint32_t FUZZ_REPLAY_FRAMES = 16;
constexpr uint8_t FUZZ_AS_GIVEN = 0x01;
constexpr size_t IDENTITY_SIZE = 28;  // the magic, the versions, the layout, the image: up to the clock's start

static std::vector<uint8_t> recording;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const std::vector<uint8_t> image = recording_fuzz_cartridge();
    machine_power_off();
    screen_pixel_format = PIXEL_FORMAT_RGB565;
    palette_compute_shades();
    rtc_time_source = rtc_emulated_time;
    rtc_emulated_epoch = 0;
    if (!rom_load_bytes(image.data(), image.size())) return 0;
    recording.assign(data + 1, data + size);
    if (!(data[0] & FUZZ_AS_GIVEN) && recording.size() >= RECORDING_HEADER_SIZE) {
        uint8_t header[RECORDING_HEADER_SIZE];
        recording_header_store(header, 0, 0, 0, 0, 0);
        std::copy(header, header + IDENTITY_SIZE, recording.begin());
        recording_seal(recording.data(), recording.size());
    }
    if (replay_open_bytes(recording.data(), recording.size())) return 0;
    rtc_emulated_epoch = replay_clock_epoch();
    machine_reset();
    replay_begin();
    uint32_t frames = replay_frames() < FUZZ_REPLAY_FRAMES ? replay_frames() : FUZZ_REPLAY_FRAMES;
    for (uint32_t presented = 0; presented <= frames;) {
        if (frame_loop_line()) {
            replay_frame_presented();
            ++presented;
        }
        replay_between_lines();
    }
    machine_power_off();
    return 0;
}
