/*
 * Hands the command line to Run and exits with its status.
 */
#include "driver/run.h"

int main(int argc, char** argv) { return javapage::Run(argc, argv); }
