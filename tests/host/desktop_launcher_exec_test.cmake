# The installed launcher's Exec value for install prefixes that need no
# quoting and for ones that do (cmake -P; fails with the cases that differ).
include(${CMAKE_CURRENT_LIST_DIR}/../../src/host/desktop_entry_exec.cmake)

function(expect path expected)
  lumora_desktop_exec_value("${path}" value)
  if(NOT value STREQUAL expected)
    message(SEND_ERROR "${path}: Exec=${value}, not Exec=${expected}")
  endif()
endfunction()

expect("/usr/lib/lumora-desk/lumora_desk" "/usr/lib/lumora-desk/lumora_desk")
expect("/opt/lumora_1.2+x,y=z@h:p/lumora_desk" "/opt/lumora_1.2+x,y=z@h:p/lumora_desk")
expect("/opt/100%/lumora_desk" "/opt/100%%/lumora_desk")
expect("/opt/Lumora Desk/lumora_desk" "\"/opt/Lumora Desk/lumora_desk\"")
expect("/home/ü 配信/lumora_desk" "\"/home/ü 配信/lumora_desk\"")
expect("/opt/a\tb/l" "\"/opt/a\\tb/l\"")
expect("/opt/a\nb/l" "\"/opt/a\\nb/l\"")
# " ` $ \ take a backslash inside the quotes, then every backslash is
# doubled for the string value.
expect("/opt/\"q\"/l" "\"/opt/\\\\\"q\\\\\"/l\"")
expect("/opt/`l`/l" "\"/opt/\\\\`l\\\\`/l\"")
expect("/opt/$HOME/l" "\"/opt/\\\\$HOME/l\"")
expect("/opt/back\\slash/l" "\"/opt/back\\\\\\\\slash/l\"")
expect("/opt/50% off/l" "\"/opt/50%% off/l\"")
foreach(c "'" ">" "<" "~" "|" "&" ";" "*" "?" "#" "(" ")")
  expect("/opt/a${c}b/l" "\"/opt/a${c}b/l\"")
endforeach()
