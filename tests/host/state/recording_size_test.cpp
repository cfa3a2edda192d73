// The largest recording velkarn plays (256 MiB, some four billion frames of
// checkpoints) is held once while it plays, not twice: on a handheld the
// second copy alone runs out of memory.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>

#include "host/runner/headless_support.h"
#include "host/state/crc32.h"
#include "host/state/recording_format.h"
#include "host/state/state_pieces.h"
#include "support/scratch.h"

namespace {

using headless_test::cartridge;
using headless_test::read_bytes;
using headless_test::run;

constexpr size_t FRAMES_OFFSET = 48;
constexpr uint64_t LARGEST = uint64_t{256} << 20;

// A recording of the pass cartridge made by the runner, then stretched to
// frames frames: its header, battery save and changes, then a checkpoint of
// zeros for every 60 frames, the end CRC and the file's checksum, written
// as it goes so that the test holds none of it.  Returns the file's size.
uint64_t write_stretched(const std::string& made, const std::string& path, uint32_t frames) {
    std::vector<uint8_t> small = read_bytes(made);
    EXPECT_GE(small.size(), RECORDING_HEADER_SIZE + RECORDING_TAIL_SIZE);
    std::vector<uint8_t> head(small.begin(), small.end() - RECORDING_TAIL_SIZE);
    uint32_t small_frames = state_get_le32(&small[FRAMES_OFFSET]);
    head.resize(head.size() - 4 * (small_frames / RECORDING_CHECKPOINT_FRAMES));
    state_put_le32(&head[FRAMES_OFFSET], frames);
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    uint32_t crc = crc32_of(head.data(), head.size());
    uint64_t size = head.size();
    std::fwrite(head.data(), 1, head.size(), file);
    std::vector<uint8_t> zeros(1 << 20, 0);
    for (uint64_t left = uint64_t{4} * (frames / RECORDING_CHECKPOINT_FRAMES) + 4; left > 0;) {
        size_t part = left < zeros.size() ? static_cast<size_t>(left) : zeros.size();
        crc = crc32_update(crc, zeros.data(), part);
        std::fwrite(zeros.data(), 1, part, file);
        left -= part;
        size += part;
    }
    uint8_t checksum[4];
    state_put_le32(checksum, crc);
    std::fwrite(checksum, 1, 4, file);
    EXPECT_EQ(std::fclose(file), 0);
    return size + 4;
}

TEST(RecordingSize, TheLargestIsHeldOnce) {
    scratch_folder dir;
    std::string rom = cartridge("breakpoint_pass");
    ASSERT_EQ(run({"--frames", "2", "--record", dir.path("small.vkr"), rom}).status, 0);
    uint64_t head = read_bytes(dir.path("small.vkr")).size() - RECORDING_TAIL_SIZE;
    auto frames = static_cast<uint32_t>((LARGEST - head - RECORDING_TAIL_SIZE) / 4 * RECORDING_CHECKPOINT_FRAMES);
    uint64_t size = write_stretched(dir.path("small.vkr"), dir.path("huge.vkr"), frames);
    ASSERT_LE(size, LARGEST);
    ASSERT_GT(size, LARGEST - 1024);

    process_result result = run({"--replay", dir.path("huge.vkr"), "--frames", "1", rom});
    EXPECT_EQ(result.err.find("cannot replay"), std::string::npos) << result.err;
    rusage children = {};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    uint64_t peak = static_cast<uint64_t>(children.ru_maxrss) * 1024;
    EXPECT_LT(peak, size + size / 2) << "peak memory " << (peak >> 20) << " MiB for a recording of " << (size >> 20)
                                     << " MiB";
}

}  // namespace
