# The Exec value of a desktop entry that starts one program without
# arguments, by the same rules as core/common/desktop_entry_exec.h: the path
# quoted only when it holds a reserved character (then " ` $ \ take a
# backslash inside the quotes), "%" doubled, and the result spelled as a
# desktop entry string (backslash, line break, tab and carriage return
# escaped). A plain path stays as it is, so an opener that only splits the
# line at spaces (xdg-open on a desktop without a session name) starts it.
function(lumora_desktop_exec_value path out_var)
  set(reserved " \t\n\"'\\><~|&;$*?#()`")
  set(quote FALSE)
  if(path STREQUAL "")
    set(quote TRUE)
  endif()
  string(LENGTH "${path}" length)
  if(length GREATER 0)
    math(EXPR last "${length} - 1")
    foreach(i RANGE ${last})
      string(SUBSTRING "${path}" ${i} 1 c)
      string(FIND "${reserved}" "${c}" at)
      if(at GREATER -1)
        set(quote TRUE)
      endif()
    endforeach()
  endif()
  set(value "${path}")
  if(quote)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(REPLACE "`" "\\`" value "${value}")
    string(REPLACE "$" "\\$" value "${value}")
    set(value "\"${value}\"")
  endif()
  string(REPLACE "%" "%%" value "${value}")
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  set(${out_var} "${value}" PARENT_SCOPE)
endfunction()
