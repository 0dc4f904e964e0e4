# Adds the bench-only programs to a build of the product without touching its
# own CMake files. Pass it when configuring the bench build:
#
#   cmake -S . -B build/bench -DCMAKE_PROJECT_updater_INCLUDE=$PWD/bench/product_hook.cmake
#
# It is read right after project(updater); the programs are added once the
# whole product is defined, so that they link its libraries as the updater does.
set(UPDATER_BENCH_DIR "${CMAKE_CURRENT_LIST_DIR}")
cmake_language(DEFER CALL include "${UPDATER_BENCH_DIR}/bench_programs.cmake")
