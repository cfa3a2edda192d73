# Runs the demo headless with button presses and checks that it keeps going:
# no run meets an undefined opcode or ends abnormally, the picture changes
# while the demo runs, stays as it is while Start has paused it, and after a
# long stretch of every button combination the demo still runs.
#   cmake -DHEADLESS=velkarn-headless -DIMAGE=demo.gbc -DWORK_DIR=dir
#         -DPLAY=frame:buttons,... [-DEMULATOR=runner] -P check_demo.cmake
# EMULATOR runs the program when it is built for another machine.
file(MAKE_DIRECTORY ${WORK_DIR})

# The play (cartridge.cmake): one frame number and button set per press,
# each held for 5 frames.  Start at 280 pauses, at 360 resumes.
string(REPLACE "," ";" play "${PLAY}")

# run(<name> <frames> <presses...>): the picture after that many frames in
# WORK_DIR/<name>.png.
function(run name frames)
  set(press_options)
  foreach(press ${ARGN})
    list(APPEND press_options --press ${press})
  endforeach()
  execute_process(
    COMMAND ${EMULATOR} ${HEADLESS} --frames ${frames} --screenshot ${WORK_DIR}/${name}.png ${press_options} ${IMAGE}
    WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the demo run of ${frames} frames (${name}) ended with '${status}':\n${output}${errors}")
  endif()
  if(errors MATCHES "PC=")
    message(FATAL_ERROR "the demo met an undefined opcode in ${name}:\n${errors}")
  endif()
endfunction()

function(expect_pictures first relation second why)
  file(SHA256 ${WORK_DIR}/${first}.png a)
  file(SHA256 ${WORK_DIR}/${second}.png b)
  if(relation STREQUAL "differs" AND a STREQUAL b)
    message(FATAL_ERROR "the picture of ${first} is the same as that of ${second}: ${why}")
  elseif(relation STREQUAL "equals" AND NOT a STREQUAL b)
    message(FATAL_ERROR "the picture of ${first} differs from that of ${second}: ${why}")
  endif()
endfunction()

run(frame_200 200 ${play})
run(frame_300 300 ${play})
run(frame_340 340 ${play})
run(frame_420 420 ${play})
expect_pictures(frame_200 differs frame_300 "the demo should scroll and move")
expect_pictures(frame_300 equals frame_340 "Start should have paused the demo")
expect_pictures(frame_340 differs frame_420 "Start again should have resumed the demo")

# Every combination of the eight buttons, one every 10 frames (so each is a
# press of its own); Start is in half of them, an even number, so the demo
# ends up running.
set(mash)
set(names a b select start right left up down)
foreach(combination RANGE 1 255)
  set(buttons)
  foreach(bit RANGE 0 7)
    math(EXPR set "(${combination} >> ${bit}) & 1")
    if(set)
      list(GET names ${bit} name)
      list(APPEND buttons ${name})
    endif()
  endforeach()
  list(JOIN buttons + joined)
  math(EXPR frame "${combination} * 10")
  list(APPEND mash ${frame}:${joined})
endforeach()
run(mash_2600 2600 ${mash})
run(mash_2640 2640 ${mash})
expect_pictures(mash_2600 differs mash_2640 "the demo should still run after every button combination")
