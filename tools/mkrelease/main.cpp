/*
 * Hands the arguments and the standard streams to runMkrelease, whose result becomes the exit
 * status.
 */
#include <iostream>

#include "command_line.h"
#include "process_setup.h"
#include "program_arguments.h"

int main(int argc, char** argv)
{
    updater::setUpMkreleaseProcess();
    std::ios::sync_with_stdio(false);
    return updater::runMkrelease(updater::programArguments(argc, argv), std::cout, std::cerr);
}
