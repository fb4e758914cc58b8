// Program entry: the front end owns the command line, the threads and the pipes.
#include "frontend/startup.h"

int main(int argc, char** argv) { return frontend::Main(argc, argv); }
