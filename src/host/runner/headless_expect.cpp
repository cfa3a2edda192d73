// The picture check: the reference is read before the cartridge runs, so
// that a missing or broken one is a bad argument and not a failed test;
// after the run the last frame is compared with it.  Monochrome cartridges
// compare by shade index, colour ones by the top five bits of each channel
// (headless_picture.h says why).
#include "host/runner/headless_expect.h"

#include <cstdio>
#include <string>

#include "host/runner/headless_options.h"
#include "host/runner/headless_picture.h"
#include "host/runner/headless_png.h"
#include "host/runner/headless_verdict.h"
#include "memory/rom.h"
#include "video/render.h"

constexpr size_t FRAME_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;

static rgb_picture reference;

bool expect_load_reference() {
    if (!settings.expect) return true;
    std::string reason;
    if (!png_read_rgb(settings.expect, reference, reason)) {
        std::fprintf(stderr, "velkarn-headless: cannot read the reference '%s': %s\n", settings.expect,
                     reason.c_str());
        return false;
    }
    return true;
}

void expect_check_picture(const uint16_t* native) {
    static uint8_t frame[FRAME_PIXELS * 3], differs[FRAME_PIXELS], marked[FRAME_PIXELS * 3];
    if (reference.width != SCREEN_WIDTH || reference.height != SCREEN_HEIGHT) {
        verdict_fail("the reference '" + std::string(settings.expect) + "' is " + std::to_string(reference.width) +
                     "x" + std::to_string(reference.height) + ", not 160x144");
        return;
    }
    frame_to_rgb(native, frame);
    picture_compare_mode mode = settings.expect_exact ? COMPARE_EXACT
                                : cart_colour_mode()  ? COMPARE_FIVE_BITS
                                                      : COMPARE_SHADE_INDEX;
    size_t count = picture_count_differences(frame, reference.rgb.data(), FRAME_PIXELS, mode, differs);
    std::string text = std::to_string(count) + " pixels differ from '" + settings.expect + "' (compared " +
                       picture_compare_mode_name(mode) + ")";
    if (count) verdict_fail(text);
    else verdict_note(text);
    if (!settings.diff) return;
    picture_mark_differences(frame, differs, FRAME_PIXELS, marked);
    verdict_check_written(settings.diff, png_write_rgb(settings.diff, marked, SCREEN_WIDTH, SCREEN_HEIGHT));
}
