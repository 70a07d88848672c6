/*
 * Hands the command line to runKorvane, whose result becomes the exit code.
 */
#include "Run.h"

int main(int argc, char* argv[])
{
    return runKorvane(argc, argv);
}
