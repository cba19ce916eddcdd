// The command line is not read: the program behaves the same however started.
#include "host/run.hpp"

int main() { kalvo::host::run(); }
