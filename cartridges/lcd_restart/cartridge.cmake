velkarn_cartridge(NAME lcd_restart SOURCES lcd_restart/lcd_restart.s)
# No report over serial: the run of 600 frames must end, with status 0.
if(VELKARN_TESTS)
  get_property(lcd_restart_image GLOBAL PROPERTY VELKARN_CARTRIDGE_IMAGE_lcd_restart)
  add_test(NAME cart.lcd_restart COMMAND velkarn-headless --frames 600 ${lcd_restart_image})
  set_tests_properties(cart.lcd_restart PROPERTIES LABELS cartridges TIMEOUT 60)
endif()
