// Emulating allocates nothing: after start-up, hundreds of frames of a real
// cartridge with buttons changing make no heap allocation at all.  Under the
// sanitizers every malloc and free is seen through the allocator's hooks;
// without them through glibc's own entry points.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "host/frame_loop.h"
#include "host/runner/headless_breakpoint.h"
#include "host/runner/headless_options.h"
#include "host/runner/headless_serial.h"
#include "host/machine.h"
#include "host/player/player_sdl.h"
#include "host/state/rewind_ring.h"
#include "input/event_device.h"
#include "input/joypad.h"
#include "input/program_keys.h"
#include "memory/rom.h"
#include "support/machine_fixture.h"
#include "video/display.h"
#include "video/palette.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void note_allocation() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (its header is not shipped with g++).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                        void (*)(const volatile void*));
static void on_malloc(const volatile void*, size_t) { note_allocation(); }
static void on_free(const volatile void*) {}
static void install_counter() { __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free); }
#else
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* malloc(size_t size) {
    note_allocation();
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
    note_allocation();
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, size_t size) {
    note_allocation();
    return __libc_realloc(pointer, size);
}
static void install_counter() {}
#endif

namespace {

// after_line, if given, runs after every line, as the runner's poll does.
void run_frames(int frames, void (*after_line)()) {
    for (int frame = 0; frame < frames; ++frame) {
        joypad_set_state(frame % 40 < 20 ? 0xFF : static_cast<uint8_t>(~(JOY_A | JOY_RIGHT)));
        for (int line = 0; line < 154; ++line) {
            scanline_run();
            if (after_line) after_line();
        }
    }
}

// watch, if given, puts the headless runner's watches on the booted machine,
// and after_line takes what they saw after every line.
void expect_no_allocation(const std::vector<uint8_t>& image, void (*watch)() = nullptr,
                          void (*after_line)() = nullptr) {
    install_counter();
    screen_pixel_format = PIXEL_FORMAT_RGB565;
    palette_compute_shades();
    boot_image(image);
    if (watch) watch();
    run_frames(60, after_line);
    allocations = 0;
    counting = true;
    run_frames(300, after_line);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    machine_power_off();
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(file);
    }
    return bytes;
}

// The counter itself must see an allocation, or the tests below prove nothing.
TEST(NoAllocation, CounterSeesAnAllocation) {
    install_counter();
    allocations = 0;
    counting = true;
    void* volatile block = std::malloc(64);
    counting = false;
    std::free(block);
    EXPECT_EQ(allocations.load(), 1);
}

TEST(NoAllocation, WhileRunningAPublicTestCartridge) {
    PUBLIC_ROM_OR_SKIP(path, "cpu_instrs/cpu_instrs.gb");
    expect_no_allocation(read_file(path));
}

// The headless runner's watches allocate nothing either, with a cartridge
// that sends a byte and meets LD B,B over and over: the serial log for the
// JUnit report and the window searched for the --until text were reserved
// when the watch was installed.
TEST(NoAllocation, WhileTheRunnerWatchesSerialAndBreakpoints) {
    std::vector<uint8_t> image = make_image();
    // LD A,'x' ; LDH (SB),A ; LD A,0x81 ; LDH (SC),A ; LD B,B ; JR back to the start
    const std::vector<uint8_t> loop = {0x3E, 'x', 0xE0, 0x01, 0x3E, 0x81, 0xE0, 0x02, 0x40, 0x18, 0xF5};
    std::copy(loop.begin(), loop.end(), image.begin() + 0x100);
    settings.until = "never sent";
    settings.junit = "report.xml";
    expect_no_allocation(
        image,
        [] {
            serial_watch_install();
            breakpoint_install();
        },
        serial_watch_take);
    EXPECT_TRUE(breakpoint_hit);
    EXPECT_GT(serial_log().size(), 100000u) << "bytes were sent while counting";
}

TEST(NoAllocation, WhileRunningTheDemo) {
    std::vector<uint8_t> demo = read_file(build_path("cartridges/demo/demo.gbc"));
    ASSERT_FALSE(demo.empty()) << "the demo cartridge is built with the suite";
    expect_no_allocation(demo);
}

// The rewind ring takes its memory once: snapshots every four frames, with
// the ring full and dropping the oldest, and steps back, allocate nothing.
TEST(NoAllocation, WhileTakingRewindSnapshotsAndSteppingBack) {
    std::vector<uint8_t> demo = read_file(build_path("cartridges/demo/demo.gbc"));
    ASSERT_FALSE(demo.empty());
    install_counter();
    screen_pixel_format = PIXEL_FORMAT_RGB565;
    palette_compute_shades();
    boot_image(demo);
    rewind_open(size_t{1} << 20);
    auto play = [](int frames) {
        for (int done = 0; done < frames;) {
            joypad_set_state(done % 40 < 20 ? 0xFF : static_cast<uint8_t>(~(JOY_A | JOY_RIGHT)));
            if (frame_loop_line()) {
                rewind_frame_presented();
                ++done;
            }
            rewind_between_lines();
        }
    };
    play(60);
    allocations = 0;
    counting = true;
    play(600);
    for (int step = 0; step < 20; ++step) rewind_step_back();
    play(100);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_GT(rewind_snapshots(), 10u);
    rewind_close();
    machine_power_off();
}

#if VELKARN_SDL_PROGRAM
host_hooks player;
int player_frames;

// The player's frame, and a quit once the test has had its frames: fast
// forward for the first 48, a pause after 64 (three steps of the pause
// wait), then on to 80.
void player_frame() {
    player.present();
    ++player_frames;
    fast_forward_held = player_frames < 48;
    if (player_frames == 64) running = 0;
    if (player_frames == 80) host_request_quit();
}

void player_idle() {
    player.idle();
    static int idles;
    if (++idles == 3) running = 1;
}

// The SDL program's own part of each frame allocates nothing either: the
// presentation at the normal pace and in fast-forward, SDL's events, the
// status line's changes and the pause wait.
TEST(NoAllocation, WhileThePlayerPresentsPausesAndFastForwards) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::vector<uint8_t> demo = read_file(build_path("cartridges/demo/demo.gbc"));
    ASSERT_FALSE(demo.empty());
    boot_image(demo);
    video_open();
    input_use_fd(-1);
    player_install_hooks();
    player = frame_hooks;
    frame_hooks = {player_frame, player.poll, player_idle, player.requests};
    install_counter();
    allocations = 0;
    counting = true;
    running = 1;
    quit = 0;
    main_loop();
    counting = false;
    EXPECT_EQ(player_frames, 80);
    EXPECT_EQ(allocations.load(), 0);
}
#endif

}  // namespace
