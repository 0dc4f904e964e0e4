# The bench-only programs (see product_hook.cmake).

# The updater's window mode, unchanged (its module loaded from the program's
# own file), with a watcher that prints when the window has first been
# painted and ends the program there.
add_executable(startup_probe "${UPDATER_BENCH_DIR}/startup/startup_probe.cpp")
target_link_libraries(startup_probe PRIVATE window_module_loader Qt6::Widgets)

# The updater's file checksum as one command, timed against `cat`.
add_executable(checksum_file "${UPDATER_BENCH_DIR}/checksum/checksum_file.cpp")
target_link_libraries(checksum_file PRIVATE engine platform)
