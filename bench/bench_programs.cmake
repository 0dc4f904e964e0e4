# The bench-only programs (see product_hook.cmake).

# The updater's window mode, unchanged, with a watcher that prints when the
# window has first been painted and ends the program there.
add_executable(startup_probe "${UPDATER_BENCH_DIR}/startup/startup_probe.cpp")
target_link_libraries(startup_probe PRIVATE app_window)

# The updater's file checksum as one command, timed against `cat`.
add_executable(checksum_file "${UPDATER_BENCH_DIR}/checksum/checksum_file.cpp")
target_link_libraries(checksum_file PRIVATE engine platform)
