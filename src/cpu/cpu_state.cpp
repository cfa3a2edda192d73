// The CPU's process-wide state: the register record, IME and its pending
// changes, the speed, the trace countdown and the trace file; the power-on
// values of cpu_reset and the return to process-start values.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cpu/cpu.h"
#include "cpu/cpu_ops.h"
#include "cpu/ops_install.h"
#include "cpu/serial.h"
#include "cpu/timer.h"
#include "memory/rom.h"

cpu_registers cpu_regs;
uint8_t ime;
uint8_t ei_pending;
uint32_t speed_shift;
int32_t trace_countdown;
FILE* trace_file;
uint8_t cpu_dead;

const char* trace_file_path = "./gbz80.txt";

// The trace file is created empty and never written; a failure to create it
// is not an error.  What already has the name is emptied only when it is a
// regular file of that one name: a symbolic link is not followed, and a
// file with another name as well (a hard link) is left alone, since either
// would otherwise empty whatever other file it stands for; a FIFO, device
// or folder is left alone too, without blocking on a FIFO or taking a
// terminal.  The file is opened without O_TRUNC, so nothing is emptied
// before those checks.  Started
// with a standard descriptor closed, the process would get that descriptor
// for the file, and whatever went to standard output or error would land
// in it: the descriptor is moved above them.
static FILE* open_trace_file() {
    if (!trace_file_path) return nullptr;
    int fd = open(trace_file_path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink > 1 || ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    if (fd <= STDERR_FILENO) {
        int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(fd);
        if (moved < 0) return nullptr;
        fd = moved;
    }
    FILE* stream = fdopen(fd, "w");
    if (!stream) close(fd);
    return stream;
}

// The values the boot ROM leaves; A tells a game which console it runs on.
// The system counter stands where the boot ROM leaves it, and no serial
// transfer runs.  cycle_counter, IME, IF, IE and KEY1 belong to others and
// are left alone.
void cpu_reset() {
    cpu_install_opcodes();
    cpu_regs.A = cart_colour_mode() ? 0x11 : 0x01;
    cpu_regs.C = 0x13;
    cpu_regs.E = 0xD8;
    cpu_regs.H = 0x01;
    cpu_regs.L = 0x4D;
    cpu_regs.F = 0xB0;
    cpu_regs.PC = 0x0100;
    speed_shift = 0;
    cpu_regs.B = 0x00;
    cpu_regs.D = 0x00;
    cpu_regs.SP = 0xFFFE;
    cpu_close_trace();
    trace_file = open_trace_file();
    cpu_regs.halted = 0;
    cpu_regs.halt_bug = 0;
    ei_pending = 0;
    cpu_regs.stopped = 0;
    cpu_dead = 0;
    cpu_attention = cpu_slice_cut = 0;
    timer_start(cpu_regs.cycle_counter, cart_colour_mode());
    serial_clear_state();
}

void cpu_close_trace() {
    if (trace_file) std::fclose(trace_file);
    trace_file = nullptr;
}

// The dispatch tables are left filled: they are the same after every reset.
void cpu_clear_state() {
    cpu_close_trace();
    cpu_regs = {};
    ime = ei_pending = cpu_dead = 0;
    speed_shift = 0;
    trace_countdown = 0;
    cpu_attention = cpu_slice_cut = 0;
    cpu_run_target = 0;
    cpu_deadline = 0;
}
