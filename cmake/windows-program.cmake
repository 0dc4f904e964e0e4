# updater_windows_resources(<target> <file name> <description> [CONSOLE] [WINDOW]
#                           [EXTRA <rc text>])
# Gives a Windows program its version resource (and, through EXTRA, resource
# lines of its own), and makes it a window program, which opens no console
# window when it starts; CONSOLE keeps it a console program. (A window program
# started from a console writes to that console: the updater attaches to it at
# start.) WINDOW gives it what the updater window needs (src/ui): its icon,
# which is also the program file's, the logo and the manifest.
function(updater_windows_resources target file_name description)
  cmake_parse_arguments(PARSE_ARGV 3 arg "CONSOLE;WINDOW" "" "EXTRA")
  set(RC_FILE_NAME ${file_name})
  get_filename_component(RC_INTERNAL_NAME ${file_name} NAME_WE)
  set(RC_DESCRIPTION ${description})
  string(JOIN "\n" RC_EXTRA ${arg_EXTRA})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${RC_INTERNAL_NAME}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  if(arg_WINDOW)
    target_link_libraries(${target} PRIVATE ui_resources)
  endif()
  if(NOT arg_CONSOLE)
    target_link_options(${target} PRIVATE -mwindows)
  endif()
endfunction()
