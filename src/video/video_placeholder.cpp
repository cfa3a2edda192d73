// PLACEHOLDER: LCD timing, palettes and renderers come with their issue.
#include "video/lcd.h"
#include "video/palette.h"
#include "video/render.h"
#include "memory/stores.h"

// Holds the display's shared state, from the line counter to the frame buffer, as globals that
// start at zero. The LCD functions touch only LCDC and the line counter, the palette and render
// functions leave that state alone, and colour conversion gives 0 both ways.
uint8_t ly_counter;
uint32_t lcd_last_mode;
pixel_format screen_pixel_format;
uint16_t dmg_shades[4], dmg_bg_palette[4], dmg_obj0_palette[4], dmg_obj1_palette[4];
uint8_t cgb_bg_palette_ram[64], cgb_obj_palette_ram[64];
uint16_t cgb_bg_colours[32], cgb_obj_colours[32];
uint8_t bg_palette_index, bg_palette_autoinc, obj_palette_index, obj_palette_autoinc;
uint16_t frame_buffer[SCREEN_WIDTH * SCREEN_HEIGHT];

// 0x91 is LCDC_DISPLAY_ON, LCDC_UNSIGNED_TILES and LCDC_BG_ON.
int lcd_reset() { io_regs[IO_LCDC] = 0x91; return 1; }
// The line moves on only in mode 0, and 153 wraps to 0.
void lcd_step(uint32_t mode) { if (mode == 0) ly_counter = (ly_counter + 1) % 154; }
void lcd_clear_state() { ly_counter = 0; }
uint16_t rgb_to_native(unsigned, unsigned, unsigned) { return 0; }
void native_to_rgb(uint16_t, uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0; }
void palette_compute_shades() {}
void decode_dmg_palettes() {}
void palette_index_write(palette_which, uint8_t) {}
void palette_data_write(palette_which, uint8_t) {}
void palette_clear_state() {}
void render_line_dmg() {}
void render_line_cgb() {}
void render_sprites(uint8_t, uint8_t) {}
void render_clear_state() {}
