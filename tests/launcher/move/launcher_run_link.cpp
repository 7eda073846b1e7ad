// The end-to-end helpers of tests/launcher, shared with this test program.
#include "launcher/launcher_run.cpp"
