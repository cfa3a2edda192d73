// The memory file.  Every address is read through the bus, the way the CPU
// would read it at the end of the run: the banks then in place, echo RAM,
// 0xFF where nothing answers (the unusable area, registers that do not read
// back, disabled cartridge RAM), an MBC3 clock register where the cartridge
// selected one, JOYP's selected row.  That is the picture a script wants of "memory as the
// program saw it", and the bus is safe to read here: no read handler writes
// machine state, and the one that can move the machine on, DIV's (which
// brings the timer up to date, and a timer overflow can enter an interrupt
// that pushes onto the stack), does so only inside a CPU slice, and the run
// has ended between two slices.  The cartridge RAM after it is taken from
// the store itself, whatever bank or enable the cartridge left, so that all
// of it is seen.
#include "host/runner/headless_memory.h"

#include "memory/bus.h"
#include "memory/disk_file.h"
#include "memory/rom.h"
#include "memory/stores.h"

const char* memory_dump_write(const char* path) {
    static uint8_t space[0x10000];
    for (unsigned address = 0; address < sizeof space; ++address)
        space[address] = bus_read8(static_cast<uint16_t>(address));
    long ram = cart_ram_size(cart_type(), rom_image[0x149]);
    size_t ram_bytes = ram < 0 ? 0 : static_cast<size_t>(ram);
    const disk_part parts[] = {{space, sizeof space}, {ext_ram, ram_bytes}};
    return disk_write_file(path, parts, 2);
}
