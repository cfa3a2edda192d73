// The layout that the states players already keep carry: the pieces' names
// and sizes in order, as their signature says.  The names are written in the
// table, so a variable renamed in the code leaves it as it is; a table
// changed on purpose (a piece added, resized, renamed) changes it and must
// come with a new format version.
#include <gtest/gtest.h>

#include <vector>

#include "host/state/save_state.h"
#include "support/machine_fixture.h"

namespace {

// The signature of the layout of format version 6, the one velkarn writes
// since the machine's timing (the system counter, the LCD's line, the OAM
// DMA copy, the clock's ticks, the sound length counters), the LCD cycles
// since the last frame (frames that end with the LCD restarted), the HALT
// bug's pending fetch and the VRAM DMA copy's blocks, state and hold of the
// CPU joined the state.
constexpr uint32_t STATE_VERSION_SAVED = 6;
constexpr uint32_t LAYOUT_OF_SAVED_STATES = 0x4d040460u;
constexpr size_t LAYOUT_OFFSET = 12;

TEST(StateLayout, StaysThatOfTheStatesAlreadySaved) {
    boot_blank();
    std::vector<uint8_t> state(state_size());
    state_save_bytes(state.data());
    EXPECT_EQ(state_get_le32(state.data() + STATE_VERSION_OFFSET), STATE_VERSION_SAVED);
    EXPECT_EQ(state_get_le32(state.data() + LAYOUT_OFFSET), LAYOUT_OF_SAVED_STATES) << std::hex
        << "0x" << state_get_le32(state.data() + LAYOUT_OFFSET);
}

}  // namespace
